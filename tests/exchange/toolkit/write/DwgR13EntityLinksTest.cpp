// Object type numbers and the owner, previous, next and sub-entity handles of R13/R14 entities.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DrawingTestSupport.h"
#include "DwgR13EntityLinks.h"
#include "DwgR13WriteState.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "SaveDrawing.h"
#include "WriterTestSupport.h"

using namespace toolkit;
using toolkittest::H;
using toolkittest::TestDrawing;
using toolkittest::WriteSession;
using toolkit::Handle;

namespace {

using toolkit::Handle;

TEST(DwgR13ObjectTypeTest, TypesFromTheEntityAndItsData) {
  struct Case {
    const char* name;
    i16 type;
    void (*fill)(EntityData&);
    i16 expected;
  } cases[] = {
      {"INSERT 1 x 1", kEntityInsert, [](EntityData& d) { d.insert.rows = d.insert.columns = 1; }, 7},
      {"INSERT 2 columns", kEntityInsert, [](EntityData& d) { d.insert.rows = 1, d.insert.columns = 2; }, 8},
      {"VERTEX 0xC0", kEntityVertex, [](EntityData& d) { d.vertex.flags = 0xC0; }, 13},
      {"VERTEX 0x80", kEntityVertex, [](EntityData& d) { d.vertex.flags = 0x80; }, 10},
      {"VERTEX 0x60", kEntityVertex, [](EntityData& d) { d.vertex.flags = 0x60; }, 11},
      {"VERTEX 0x40", kEntityVertex, [](EntityData& d) { d.vertex.flags = 0x40; }, 12},
      {"VERTEX with faces", kEntityVertex, [](EntityData& d) { d.vertex.flags = 0x20, d.vertex.faceCount = 3; }, 14},
      {"POLYLINE polyface", kEntityPolyline, [](EntityData& d) { d.polyline.flags = 0x58; }, 29},
      {"POLYLINE mesh", kEntityPolyline, [](EntityData& d) { d.polyline.flags = 0x18; }, 30},
      {"POLYLINE 3D", kEntityPolyline, [](EntityData& d) { d.polyline.flags = 0x08; }, 16},
      {"POLYLINE 2D", kEntityPolyline, [](EntityData& d) { d.polyline.flags = 0x01; }, 15},
      {"DIMENSION 0x26", kEntityDimension, [](EntityData& d) { d.dimension.type = 0x26; }, 20},
      {"DIMENSION radius", kEntityDimension, [](EntityData& d) { d.dimension.type = 4; }, 25},
      {"DIMENSION 7", kEntityDimension, [](EntityData& d) { d.dimension.type = 7; }, 21},
      {"3DLINE", kEntity3dLine, [](EntityData&) {}, 19},
      {"MLINE", kEntityMLine, [](EntityData&) {}, 47},
      {"a class", 503, [](EntityData&) {}, 503},
  };
  for (const Case& c : cases) {
    EntityData data{};
    c.fill(data);
    EXPECT_EQ(DwgR13ObjectType(c.type, data), c.expected) << c.name;
  }
}

class EntityLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitDwgR13WriteState(&state_), 1);
    session_.context()->r13 = &state_;
    block_ = ListNew();
  }
  void TearDown() override {
    FreeEntityList(drawing_.get(), block_);
    ListFree(block_);
    FreeDwgR13WriteState(&state_);
    session_.context()->r13 = nullptr;
  }
  void Add(i16 type, u64 handle, i16 flags = 0) {
    EntityHeader header = EntityHeaderTemplate();
    EntityData data{};
    header.type = type;
    header.handle = H(handle);
    if (type == kEntityVertex) data.vertex.flags = flags;
    if (type == kEntityPolyline) data.polyline.flags = flags;
    if (type == kEntityEllipse) header.type = kEntityEllipse;
    ASSERT_EQ(AddEntity(drawing_.get(), block_, header, data), 1);
  }
  struct Links {
    u64 handle;
    i16 type;
    u64 owner, previous, next;
    i16 mode;
  };
  // Prepares every entity of the block, as the file writer walks it, up to the ENDBLK.
  std::vector<Links> Walk(i16 version = 6) {
    session_.context()->outputVersion = version;
    state_.currentBlock = H(0x100);
    state_.chain = Handle{};
    std::vector<Links> out;
    EntityHeader header;
    static EntityData data;
    RewindEntityList(block_);
    while (GetNextEntity(block_, &header, &data)) {
      if (header.type == kEntityEndBlock) break;
      if (!EntityFitsVersion(&header, &data, drawing_.get(), session_.context())) continue;
      i16 mode = -1;
      DwgR13PrepareEntityLinks(drawing_.get(), session_.context(), block_, &header, data, &mode);
      out.push_back({HandleValue(header.handle), header.type, HandleValue(state_.owner), HandleValue(state_.previous),
                     HandleValue(state_.next), mode});
      if (header.type == 15) ranges_.assign(state_.vertexRange, state_.vertexRange + 3);
    }
    return out;
  }
  WriteSession session_;
  TestDrawing drawing_;
  DwgR13WriteState state_{};
  StorageList* block_ = nullptr;
  std::vector<Handle> ranges_;
};

TEST_F(EntityLinksTest, APolylineChainInABlock) {
  // LINE a, POLYLINE p, VERTEX c and d, SEQEND s, LINE b, ENDBLK.
  Add(kEntityLine, 0xA);
  Add(kEntityPolyline, 0xB);
  Add(kEntityVertex, 0xC);
  Add(kEntityVertex, 0xD);
  Add(kEntitySeqEnd, 0xE);
  Add(kEntityLine, 0xF);
  Add(kEntityEndBlock, 0x10);
  const std::vector<Links> links = Walk();
  ASSERT_EQ(links.size(), 6u);
  const Links expected[] = {
      {0xA, 19, 0x100, 0, 0xB, 0},   {0xB, 15, 0x100, 0xA, 0xF, 0}, {0xC, 10, 0xB, 0, 0xD, 0},
      {0xD, 10, 0xB, 0xC, 0, 0},     {0xE, 6, 0xB, 0, 0, 0},        {0xF, 19, 0x100, 0xB, 0, 0},
  };
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(links[i].handle, expected[i].handle);
    EXPECT_EQ(links[i].type, expected[i].type) << i;
    EXPECT_EQ(links[i].owner, expected[i].owner) << i;
    EXPECT_EQ(links[i].previous, expected[i].previous) << i;
    EXPECT_EQ(links[i].next, expected[i].next) << i;
    EXPECT_EQ(links[i].mode, expected[i].mode) << i;
  }
  ASSERT_EQ(ranges_.size(), 3u);
  EXPECT_EQ(ranges_[0], H(0xC));
  EXPECT_EQ(ranges_[1], H(0xD));
  EXPECT_EQ(ranges_[2], H(0xE));
}

TEST_F(EntityLinksTest, TheChainPassesOverWhatTheTargetCannotHold) {
  // An ELLIPSE is an R13 type: an AC1012 target holds it, but skip the SHAPE without a shape.
  Add(kEntityLine, 0xA);
  {
    EntityHeader header = EntityHeaderTemplate();
    EntityData data{};
    header.type = kEntityShape;
    header.handle = H(0xB);
    data.shape.number = 255;
    ASSERT_EQ(AddEntity(drawing_.get(), block_, header, data), 1);
  }
  Add(kEntityLine, 0xC);
  Add(kEntityEndBlock, 0xD);
  const std::vector<Links> links = Walk(5);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].next, 0xCu);
  EXPECT_EQ(links[1].previous, 0xAu);
}

TEST_F(EntityLinksTest, ASeqEndRightAfterItsPolylineIsOwnedByIt) {
  Add(kEntityPolyline, 0xA);
  Add(kEntitySeqEnd, 0xB);
  Add(kEntityLine, 0xC);
  const std::vector<Links> links = Walk();
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(ranges_[0], Handle{});
  EXPECT_EQ(ranges_[1], Handle{});
  EXPECT_EQ(ranges_[2], H(0xB));
  EXPECT_EQ(links[1].owner, 0xAu);
  EXPECT_EQ(links[1].mode, 0);
  EXPECT_EQ(links[2].owner, 0x100u);
  EXPECT_EQ(links[2].previous, 0xAu);
}

TEST_F(EntityLinksTest, APolylinesNextEntityWhenItsChainHoldsAnotherEntityOrHasNoSeqEnd) {
  // A LINE among the vertices is the POLYLINE's next entity; without a SEQEND nothing follows.
  Add(kEntityPolyline, 0xA);
  Add(kEntityVertex, 0xB);
  Add(kEntityLine, 0xC);
  Add(kEntityVertex, 0xD);
  Add(kEntitySeqEnd, 0xE);
  Add(kEntityLine, 0xF);
  std::vector<Links> links = Walk();
  ASSERT_FALSE(links.empty());
  EXPECT_EQ(links[0].next, 0xCu);
  EXPECT_EQ(ranges_[2], H(0xE));
  FreeEntityList(drawing_.get(), block_);
  Add(kEntityPolyline, 0x20);
  Add(kEntityVertex, 0x21);
  Add(kEntityVertex, 0x22);
  links = Walk();
  ASSERT_FALSE(links.empty());
  EXPECT_EQ(links[0].next, 0u);
  EXPECT_EQ(ranges_[1], H(0x22));
  EXPECT_EQ(ranges_[2], Handle{});
}

TEST_F(EntityLinksTest, LayoutListsGiveTheirOwnerModes) {
  EntityHeader header = EntityHeaderTemplate();
  EntityData data{};
  header.type = kEntityLine;
  header.handle = H(0x20);
  ASSERT_EQ(AddEntity(drawing_.get(), drawing_->paperSpace, header, data), 1);
  RewindEntityList(drawing_->paperSpace);
  GetNextEntity(drawing_->paperSpace, &header, &data);
  i16 mode = -1;
  DwgR13PrepareEntityLinks(drawing_.get(), session_.context(), drawing_->paperSpace, &header, data, &mode);
  EXPECT_EQ(mode, 1);
  FreeEntityList(drawing_.get(), drawing_->paperSpace);
}

}  // namespace
