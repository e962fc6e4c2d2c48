// Groups: membership and counts, the box, corner drags, flips, copies, cuts, the writers and
// drawing while the view moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BlockTestSupport.h"
#include "CGroup.h"
#include "VLPolyline.h"
#include "VLViewTransform.h"
#include "ViewDrawingFlags.h"

namespace {

using blocktest::CubePtr;
using blocktest::Dragged;
using modeltest::ExpectNear;
using modeltest::ObjectDeleter;
using modeltest::VertexAt;
using GroupPtr = std::unique_ptr<CGroup, ObjectDeleter>;

// A member that tells what reached it: its name in Radiance output, extrusions, draws, and a
// cut that it answers from fixed choices.
class Probe : public VLUser3DObject {
 public:
  // The type is assigned after MakeBlock, so the argument has the last word on typeCode while the
  // geometry stays a block's. The log is borrowed and must outlive the probe and its copies and
  // pieces; the tests declare it before the group for that reason.
  explicit Probe(std::vector<std::string>* log, SInt16 type = kObjectTypeBlock) : log_(log) {
    modeltest::MakeBlock(this);
    typeCode = type;
  }
  void WriteRadiance(std::FILE*, std::FILE*, VLArray*, SInt32*, const char* objectName, D3TMaterialList*) override {
    log_->push_back(std::string("radiance ") + objectName);
  }
  void Extrude(double height) override { log_->push_back("extrude " + std::to_string(height)); }
  void Draw(VLViewTransform*, Rect*) override { log_->push_back("draw"); }
  Boolean IsCrossedBy(CTrimmer*) override { return cut; }
  Boolean LiesInFrontOf(CTrimmer*) override { return inFront; }
  // Without a cut both lists stay untouched. With one, each list gains a new probe that shares the
  // log and has both flags at false, and whoever owns the list's contents must dispose of it.
  Boolean TrimWith(CTrimmer*, VLArray* front, VLArray* back) override {
    if (!cut) return false;
    front->AppendPointer(new Probe(log_));
    back->AppendPointer(new Probe(log_));
    return true;
  }
  // A null target is replaced by a new Probe before the base copies into it, because the cast
  // below needs the result to be a Probe. The flags are carried over by hand since the base class
  // does not know them.
  VLUser3DObject* MakeCopy(VLUser3DObject* target) override {
    auto* copy = static_cast<Probe*>(VLUser3DObject::MakeCopy(target ? target : new Probe(log_)));
    copy->cut = cut;
    copy->inFront = inFront;
    return copy;
  }
  bool cut = false;
  bool inFront = false;

 private:
  std::vector<std::string>* log_;
};

// The group takes over the objects, so callers pass released pointers and do not dispose of them
// afterwards. The array only carries the pointers into MakeFromObjects and is gone on return.
GroupPtr GroupOf(std::vector<VLUser3DObject*> objects) {
  VLArray list(VLArray::kPointerSize);
  for (VLUser3DObject* object : objects) list.AppendPointer(object);
  GroupPtr group(new CGroup);
  group->MakeFromObjects(&list);
  return group;
}

// Gives up ownership at once: the result has to go into a group, or it leaks.
VLUser3DObject* Block(const Vector3d& from, const Vector3d& to) { return Dragged(from, to).release(); }

TEST(Groups, CountMembersAtEveryLevel) {
  GroupPtr three = GroupOf({Block({0, 0, 0}, {1, 1, 1}), Block({2, 0, 0}, {3, 1, 1}), Block({4, 0, 0}, {5, 1, 1})});
  // CountObjects includes the group itself, so three blocks give 1 + 3 = 4, while the leaf count
  // leaves groups out.
  EXPECT_EQ(three->CountObjects(), 4);
  EXPECT_EQ(three->CountLeafObjects(), 3);
  GroupPtr nested = GroupOf({three.release(), Block({0, 2, 0}, {1, 3, 1})});
  // The outer group counts 1, the inner one 1 + 3 and the extra block 1, which makes 6. The leaves
  // are 3 + 1 = 4.
  EXPECT_EQ(nested->CountObjects(), 6);
  EXPECT_EQ(nested->CountLeafObjects(), 4);
  GroupPtr empty(new CGroup);
  empty->IGroup();
  EXPECT_EQ(empty->CountObjects(), 1);
  EXPECT_EQ(empty->CountLeafObjects(), 0);
  // A box has corners 0 to 7, so 8 is the first number past the end and has no opposite. Valid
  // corners are answered even for a group without members.
  EXPECT_EQ(empty->OppositeCorner(8), -1);
  EXPECT_EQ(empty->OppositeCorner(2), 4);
}

TEST(Groups, TheBoxSpansTheMembersAndFollowsTheirEdits) {
  GroupPtr group = GroupOf({Block({0, 0, 0}, {1, 2, 3}), Block({4, -1, 0}, {5, 0, 1})});
  EXPECT_EQ(group->typeCode, kObjectTypeGroup);
  // Corner 0 is the low end on each axis and corner 6 the high end. The low y of -1 comes from the
  // second block and the high y of 2 from the first, so neither block alone gives the box.
  ExpectNear(VertexAt(group.get(), 0), {0, -1, 0}, 0);
  ExpectNear(VertexAt(group.get(), 6), {5, 2, 3}, 0);
  const Vector3d offset{1, 1, 1};
  group->Move(&offset);
  ExpectNear(VertexAt(group.get(), 0), {1, 0, 1}, 0);
  // The move has to reach the members as well as the box: the second block's low corner goes from
  // (4, -1, 0) to (5, 0, 1).
  ExpectNear(VertexAt(group->MemberList()[1], 0), {5, 0, 1}, 0);
  // Its faces point out.
  ExpectNear(modeltest::Normal(group.get(), 5), {0, 0, 1}, 1e-12);
  // Taking the members out leaves an empty group and hands the list over.
  VLArray* taken = nullptr;
  group->TakeMembers(&taken);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->GetNumItems(), 2);
  EXPECT_EQ(group->MemberCount(), 0);
  // VLArray counts from 1, hence the loop bounds. The members now belong to the test, which
  // disposes of each before deleting the list.
  for (long i = 1; i <= taken->GetNumItems(); ++i) static_cast<VLUser3DObject*>(taken->PointerAt(i))->Dispose();
  delete taken;
  VLArray* none = taken;
  group->TakeMembers(&none);
  // A group with no members left answers with null, not with an empty list, so a caller must check
  // before using the result.
  EXPECT_EQ(none, nullptr);
}

TEST(Groups, ACornerDragScalesAndAFlatAxisExtrudesInstead) {
  GroupPtr group = GroupOf({Block({0, 0, 0}, {1, 2, 3}), Block({1, 0, 0}, {2, 2, 3})});
  SInt16 corner = 6;
  const Vector3d start = VertexAt(group.get(), 6), to{4, 4, 6};
  // The first call puts the drag at the corner's present place and the second brings it to the
  // target. Corner 0 stays fixed, so the box (2, 2, 3) pulled to (4, 4, 6) scales by 2 on each
  // axis, and the first block's corner (1, 2, 3) lands on (2, 4, 6).
  group->StretchToHandle(&corner, &start, nullptr, false);
  group->StretchToHandle(&corner, &to, nullptr, true);
  ExpectNear(VertexAt(group.get(), 6), {4, 4, 6}, 1e-12);
  ExpectNear(VertexAt(group->MemberList()[1], 6), {4, 4, 6}, 1e-12);
  ExpectNear(VertexAt(group->MemberList()[0], 6), {2, 4, 6}, 1e-12);

  // Flat along z: the polyline members are extruded by the drag, nothing divides by zero.
  std::vector<std::string> log;
  // The polyline type is what makes this probe a candidate for extrusion. Its Extrude only logs
  // the height, so the rectangle itself gains none.
  auto* flat = new Probe(&log, kObjectTypePolyline);
  modeltest::MakeFlatRectangle(flat);
  GroupPtr sheet = GroupOf({flat});
  // The corner goes in by address, so it is set again before a new drag instead of trusting what
  // the last one left.
  corner = 6;
  const Vector3d top = VertexAt(sheet.get(), 6), up{top.x, top.y, 2.5};
  sheet->StretchToHandle(&corner, &top, nullptr, false);
  sheet->StretchToHandle(&corner, &up, nullptr, true);
  EXPECT_EQ(log, std::vector<std::string>{"extrude 2.500000"});
  // One infinite or NaN coordinate makes the sum non-finite, so a single test covers all three.
  for (const Vector3d& v : modeltest::Vertices(sheet.get())) EXPECT_TRUE(std::isfinite(v.x + v.y + v.z));
}

TEST(Groups, PullingAFlatGroupUpExtrudesItsOutlines) {
  auto* outline = new VLPolyline;
  outline->InitStorage();
  const Vector3d points[4] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
  // The second argument is false only for the first point, which has no predecessor to connect to.
  for (int i = 0; i < 4; ++i) outline->BuildGeometry(nullptr, i > 0, &points[i], -1, nullptr);
  outline->closed = 1;
  outline->BuildOutlineEdges(false);
  GroupPtr group = GroupOf({outline});
  SInt16 corner = 6;
  const Vector3d start = VertexAt(group.get(), 6), up{2, 1, 1.25};
  group->StretchToHandle(&corner, &start, nullptr, false);
  group->StretchToHandle(&corner, &up, nullptr, true);
  // The polyline turns into an extrusion in place, so the raw pointer still reaches the group's
  // member. Four sides and two caps make the 6 faces.
  EXPECT_EQ(outline->typeCode, kObjectTypeExtrusion);
  EXPECT_EQ(outline->faceCount, 6);
  ExpectNear(VertexAt(group.get(), 6), {2, 1, 1.25}, 1e-12);
}

TEST(Groups, FlippingMirrorsMembersAndKeepsTheBoxOutward) {
  GroupPtr group = GroupOf({Block({0, 0, 0}, {1, 2, 3}), Block({3, 0, 0}, {4, 1, 1})});
  group->Flip(1, 0.0, 4.0);  // x mirrored about 0, then moved by 4
  // Each x becomes 4 - x, and vertices keep their numbers: corner 0 of the second block goes from
  // x = 3 to x = 1, which is now its high side.
  ExpectNear(VertexAt(group->MemberList()[1], 0), {1, 0, 0}, 1e-12);
  double lo[3], hi[3];
  group->GetBounds(&lo[0], &lo[1], &lo[2], &hi[0], &hi[1], &hi[2]);
  EXPECT_EQ(lo[0], 0);
  EXPECT_EQ(hi[0], 4);
  // Mirroring one axis reverses the winding of the corners. The normal worked out from the
  // vertices is therefore compared with the stored plane's x part, the one a flip in x would turn
  // round.
  for (SInt16 f = 0; f < 6; ++f) {
    const Vector3d n = modeltest::Normal(group.get(), f);
    group->SetArrayPointers();
    EXPECT_NEAR(n.x, group->faces[f].a, 1e-12) << f;
  }
}

TEST(Groups, AGroupFarOutHasItsMembersExtent) {
  // Both blocks lie wholly at negative x and y, so a maximum that started from 0 would stay there
  // instead of reaching -4e6 + 6 and -3.9e6 + 2.
  GroupPtr group = GroupOf(
      {Block({-4e6, -3.9e6, 0}, {-4e6 + 1, -3.9e6 + 2, 3}), Block({-4e6 + 5, -3.9e6, 0}, {-4e6 + 6, -3.9e6 + 1, 1})});
  double lo[3], hi[3];
  group->GetBounds(&lo[0], &lo[1], &lo[2], &hi[0], &hi[1], &hi[2]);
  EXPECT_EQ((std::vector<double>{lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]}),
            (std::vector<double>{-4e6, -3.9e6, 0, -4e6 + 6, -3.9e6 + 2, 3}));
}

TEST(Groups, MaterialIdsAreCommonOrNone) {
  const struct {
    std::vector<SInt32> ids;
    SInt32 group;
  } cases[] = {{{4, 5}, 0}, {{4, 4}, 4}, {{}, 0}};
  for (const auto& c : cases) {
    std::vector<VLUser3DObject*> blocks;
    for (SInt32 id : c.ids) {
      blocks.push_back(Block({0, 0, 0}, {1, 1, 1}));
      blocks.back()->materialId = id;
    }
    GroupPtr group = GroupOf(blocks);
    // Zero is the answer both when the members disagree, as 4 and 5 do, and when there are none to
    // ask.
    EXPECT_EQ(group->GetMaterialIndex(), c.group);
  }
}

TEST(Groups, CopiesHoldCopiesOfTheMembers) {
  GroupPtr group = GroupOf({Block({0, 0, 0}, {1, 2, 3}), GroupOf({Block({5, 5, 5}, {6, 6, 6})}).release()});
  GroupPtr copy(static_cast<CGroup*>(group->MakeCopy(nullptr)));
  ASSERT_NE(copy, nullptr);
  // Outer group, block, inner group and its block make 4, so the nested group was copied along
  // with its contents.
  EXPECT_EQ(copy->CountObjects(), 4);
  EXPECT_NE(copy->MemberList()[0], group->MemberList()[0]);
  EXPECT_EQ(modeltest::Vertices(copy->MemberList()[0]), modeltest::Vertices(group->MemberList()[0]));
  EXPECT_EQ(modeltest::Vertices(copy.get()), modeltest::Vertices(group.get()));
}

TEST(Groups, WriteMembersLastToFirstThenTheGroupRecord) {
  GroupPtr group = GroupOf({Block({0, 0, 0}, {1, 1, 1}), Block({2, 0, 0}, {3, 1, 1}), Block({4, 0, 0}, {5, 1, 1})});
  const std::string text = modeltest::WrittenText([&](std::FILE* file) { group->WriteText(file, 1.0); });
  const std::vector<VLUser3DObject*> members = group->MemberList();
  std::string expected;
  // Each member is written alone to build the expected text, which ties the test to the order and
  // the group record but not to the format of a block.
  for (int i = 2; i >= 0; --i) expected += modeltest::WriteBody(members[std::size_t(i)], 1.0);
  expected += "\nGroup:\nPrevious 3 objects\nName: \n";
  EXPECT_EQ(text, expected);
}

TEST(Groups, RadianceNamesCarryTheMembersNumbers) {
  modeltest::ShownPhase phase;
  std::vector<std::string> log;
  GroupPtr group = GroupOf({new Probe(&log), GroupOf({new Probe(&log), new Probe(&log)}).release()});
  group->phase = 1;
  group->MemberList()[1]->phase = 1;
  // A member's name is its group's name, an underscore and its position from 1. The inner group is
  // second and receives box_2, which it passes on as box_2_1 and box_2_2. The probes use only the
  // name, so the other arguments can be null.
  group->WriteRadiance(nullptr, nullptr, nullptr, nullptr, "box", nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"radiance box_1", "radiance box_2_1", "radiance box_2_2"}));
}

TEST(Groups, ACutSplitsTheCutMembersAndSortsTheOthers) {
  std::vector<std::string> log;
  auto* cut = new Probe(&log);
  auto* before = new Probe(&log);
  auto* behind = new Probe(&log);
  cut->cut = true;
  before->inFront = true;
  GroupPtr group = GroupOf({cut, before, behind});
  VLArray front(VLArray::kPointerSize), back(VLArray::kPointerSize);
  // The probes answer from their flags and never look at the trimmer, so null will do. Each side
  // receives one group, not loose members.
  ASSERT_TRUE(group->TrimWith(nullptr, &front, &back));
  ASSERT_EQ(front.GetNumItems(), 1);
  ASSERT_EQ(back.GetNumItems(), 1);
  auto* frontGroup = static_cast<VLUser3DObject*>(front.PointerAt(1));
  auto* backGroup = static_cast<VLUser3DObject*>(back.PointerAt(1));
  EXPECT_EQ(frontGroup->CountObjects(), 3);  // a group of the piece and the whole member
  EXPECT_EQ(backGroup->CountObjects(), 3);
  // The source keeps its three members and is cut again after both pieces are disposed of, so the
  // pieces must hold copies of the whole members.
  EXPECT_EQ(group->MemberCount(), 3);
  frontGroup->Dispose();
  backGroup->Dispose();

  // Nothing cut: no pieces.
  cut->cut = false;
  VLArray noFront(VLArray::kPointerSize), noBack(VLArray::kPointerSize);
  EXPECT_FALSE(group->TrimWith(nullptr, &noFront, &noBack));
  EXPECT_EQ(noFront.GetNumItems() + noBack.GetNumItems(), 0);
}

// Projected for an exporter, a group (nested or not) is as wide as its members' projections: its
// own box is not projected, and its screen points are the pane's.
TEST(Groups, ProjectedBoundsAreTheMembers) {
  VLUser3DObject* a = Block({0, 0, 0}, {4, 2, 3});
  VLUser3DObject* b = Block({6, 1, 0}, {7, 5, 3});
  // The empty inner group comes first to show that a member without a projection adds nothing to
  // the bounds.
  GroupPtr group = GroupOf({GroupOf({}).release(), a, b});
  VLViewTransform view;
  SetScale4x4(&view.viewMatrix, 10, 10, 10);
  group->ProjectVertices(&view);
  Rect got, ra, rb;
  group->GetProjectedBounds(&got);
  a->GetProjectedBounds(&ra);
  b->GetProjectedBounds(&rb);
  EXPECT_EQ(std::vector<SInt16>({got.top, got.left, got.bottom, got.right}),
            std::vector<SInt16>({std::min(ra.top, rb.top), std::min(ra.left, rb.left), std::max(ra.bottom, rb.bottom),
                                 std::max(ra.right, rb.right)}));
  // The members reach from x = 0 to x = 7, and at a scale of 10 that is 70 pixels.
  EXPECT_EQ(got.right - got.left, 70);
  // Releasing leaves the old pointer null and the outer group as owner, so the comparison below
  // relies on the rectangle already stored in got.
  GroupPtr outer = GroupOf({group.release()});
  outer->ProjectVertices(&view);
  Rect again;
  outer->GetProjectedBounds(&again);
  EXPECT_EQ(std::vector<SInt16>({again.top, again.left, again.bottom, again.right}),
            std::vector<SInt16>({got.top, got.left, got.bottom, got.right}));
}

TEST(Groups, WhileTheViewMovesOnlyTheFrameIsDrawn) {
  modeltest::ShownPhase phase;
  std::vector<std::string> log;
  GroupPtr group = GroupOf({new Probe(&log), new Probe(&log)});
  group->phase = 1;
  VLViewTransform view;
  const UInt8 saved = gInteractiveDrawing;
  gInteractiveDrawing = 1;
  group->Draw(&view, nullptr);
  // The flag is global, so it is put back before any check, and the second draw then runs with the
  // earlier value and reaches both members.
  gInteractiveDrawing = saved;
  EXPECT_TRUE(log.empty());
  group->Draw(&view, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"draw", "draw"}));
}

}  // namespace
