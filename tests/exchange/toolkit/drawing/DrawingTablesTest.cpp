// The drawing record and its tables: cursors, finding, adding and deleting records and classes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DrawingTables.h"
#include "DrawingTestSupport.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "HandleIndex.h"
#include "TempStream.h"
#include "ToolkitTestSupport.h"

using namespace toolkit;
using toolkittest::H;
using toolkittest::TestDrawing;

namespace {

using toolkit::Handle;

// Exercises the drawing record and its tables, from allocation to deletion. Records go in through
// the add calls, which also enter their handles in an index shared by the tables and the entities,
// so a handle taken once is refused the next time. Reads go through a cursor for each table, which
// a rewind sets to the start. Failures return 0 or null, and several also leave a code in the
// toolkit context for the test to read. The last tests need no drawing and check descriptor tables
// and default records.
class DrawingTablesTest : public ::testing::Test {
 protected:
  std::vector<std::string> LinetypeNames() {
    std::vector<std::string> names;
    LinetypeRecord record;
    RewindLinetypes(drawing_.get());
    while (GetNextLinetype(drawing_.get(), &record)) names.push_back(record.name);
    return names;
  }

  toolkittest::StartedToolkit toolkit_;
  TestDrawing drawing_;
};

TEST_F(DrawingTablesTest, ANewDrawingHasItsListsAndNoFile) {
  EXPECT_EQ(drawing_->noFile, 1);
  for (i16 number : drawing_->classNumbers) EXPECT_EQ(number, 0);
  for (StorageList* list : drawing_->lists) EXPECT_NE(list, nullptr);
  EXPECT_EQ(drawing_->index.root, nullptr);
  EXPECT_EQ(gToolkitContext->error, 0);
  // Refused allocations leave no drawing: the record first, then each of the twelve lists.
  const long live = ToolkitLiveBlocks();
  // With 0 successes the drawing record itself fails. With 1 to 12 the record is made and the list
  // of that number fails, after the ones before it already exist. Those have to be freed again,
  // which the unchanged block count shows.
  for (long successes = 0; successes <= 12; ++successes) {
    SCOPED_TRACE(successes);
    FailToolkitAllocAfter(successes);
    EXPECT_EQ(AllocDrawing(), nullptr);
    FailToolkitAllocAfter(-1);
    EXPECT_EQ(gToolkitContext->error, successes == 0 ? kErrNoMemoryForDrawing : kErrNoMemoryList);
    EXPECT_EQ(ToolkitLiveBlocks(), live);
  }
}

TEST_F(DrawingTablesTest, CursorsFindByHandleAndByName) {
  for (auto [name, handle] : {std::pair{"0", 0x10}, std::pair{"WALLS", 0x11}, std::pair{"DOORS", 0x12}})
    ASSERT_EQ(AddLayerRecord(drawing_.get(), toolkittest::Layer(name, u64(handle))), 1);
  ASSERT_EQ(AddLinetypeRecord(drawing_.get(), toolkittest::Linetype("CONTINUOUS", 0x20)), 1);
  EXPECT_EQ(CountLayers(drawing_.get()), 3);

  LayerRecord record{};
  RewindLayers(drawing_.get());
  ASSERT_EQ(GetNextLayer(drawing_.get(), &record), 1);
  Handle found{};
  // A name that differs only in case finds nothing, and the cursor stays.
  EXPECT_EQ(FindLayerByName(drawing_.get(), "walls", &found), 0);
  EXPECT_EQ(found, Handle{});
  // The cursor was just after "0". The search has to go on to DOORS, the third layer, and still
  // the next read gives WALLS.
  EXPECT_EQ(FindLayerByName(drawing_.get(), "DOORS", &found), 1);
  EXPECT_EQ(found, H(0x12));
  ASSERT_EQ(GetNextLayer(drawing_.get(), &record), 1);
  EXPECT_STREQ(record.name, "WALLS");
  // Find-by-handle leaves the cursor after the record, and refuses a record of another table.
  ASSERT_EQ(FindLayerByHandle(drawing_.get(), H(0x10), &record), 1);
  EXPECT_STREQ(record.name, "0");
  ASSERT_EQ(GetNextLayer(drawing_.get(), &record), 1);
  EXPECT_STREQ(record.name, "WALLS");
  record.colour = 99;
  // 0x20 belongs to a linetype, so the index knows it but the layer look-up must not accept it.
  // The marker colour 99 shows that a refused find writes nothing to the record's colour.
  EXPECT_EQ(FindLayerByHandle(drawing_.get(), H(0x20), &record), 0);
  EXPECT_EQ(record.colour, 99);
  GetNextLayer(drawing_.get(), &record);
  EXPECT_EQ(GetNextLayer(drawing_.get(), &record), 0) << "past the last record";
  EXPECT_STREQ(record.name, "DOORS");

  CurrentRecordHandles current{};
  // A handle is put in ucs beforehand. The drawing has no UCS records, so the call must clear the
  // field and not merely skip it.
  current.ucs = H(5);
  EXPECT_EQ(SelectCurrentRecords(drawing_.get(), &current), 1);
  EXPECT_EQ(current.layer, H(0x10));
  EXPECT_EQ(current.linetype, H(0x20));
  EXPECT_EQ(current.ucs, Handle{});
}

TEST_F(DrawingTablesTest, TheUcsCursor) {
  EXPECT_EQ(CountUcss(drawing_.get()), 0);
  UcsRecord record{};
  RewindUcss(drawing_.get());
  EXPECT_EQ(GetNextUcs(drawing_.get(), &record), 0);
  for (auto [name, handle] : {std::pair{"FRONT", 0x30}, std::pair{"SIDE", 0x31}}) {
    UcsRecord ucs{};
    std::strcpy(ucs.name, name);
    ucs.handle = H(u64(handle));
    ASSERT_EQ(AddUcsRecord(drawing_.get(), ucs), 1);
  }
  EXPECT_EQ(CountUcss(drawing_.get()), 2);
  EXPECT_EQ(RewindUcss(drawing_.get()), 1);
  std::vector<std::string> names;
  while (GetNextUcs(drawing_.get(), &record)) names.push_back(record.name);
  EXPECT_EQ(names, (std::vector<std::string>{"FRONT", "SIDE"}));
  RewindUcss(drawing_.get());
  ASSERT_EQ(GetNextUcs(drawing_.get(), &record), 1);
  // The record now holds FRONT with handle 0x30, and serves below as the duplicate.
  EXPECT_EQ(record.handle, H(0x30));
  // A second record of the same Handle is refused.
  EXPECT_EQ(AddUcsRecord(drawing_.get(), record), 0);
  EXPECT_EQ(CountUcss(drawing_.get()), 2);
}

TEST_F(DrawingTablesTest, ByBlockAndByLayerStayLast) {
  // Handles run from 0x30 for A to 0x34 for C. B arrives after BYBLOCK, and C after both special
  // names, so they have to be put in ahead of these and not at the end of the list.
  u64 handle = 0x30;
  for (const char* name : {"A", "BYBLOCK", "B", "BYLAYER", "C"})
    ASSERT_EQ(AddLinetypeRecord(drawing_.get(), toolkittest::Linetype(name, handle++)), 1);
  EXPECT_EQ(LinetypeNames(), (std::vector<std::string>{"A", "B", "C", "BYBLOCK", "BYLAYER"}));
  // A Handle already in the drawing is refused and noted; nothing changes.
  EXPECT_EQ(AddLinetypeRecord(drawing_.get(), toolkittest::Linetype("D", 0x30)), 0);
  EXPECT_EQ(gToolkitContext->error, kErrHandlePresent);
  EXPECT_EQ(gToolkitContext->errorDetail[1], 0x30);
  EXPECT_EQ(LinetypeNames().size(), 5u);
}

TEST_F(DrawingTablesTest, DeletingNeedsARecordOfTheTable) {
  // Each delete call reports an empty table and a missing record by different codes. The first
  // loop runs while both tables are empty, the second when each holds one record.
  struct Case {
    i16 (*remove)(Drawing*, const Handle&);
    i32 empty, missing;
  } cases[] = {{DeleteLinetype, kErrLinetypeTableEmpty, kErrLinetypeMissing},
               {DeleteBlockHeader, kErrBlockHeaderTableEmpty, kErrBlockHeaderMissing}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.remove(drawing_.get(), H(0x40)), 0);
    EXPECT_EQ(gToolkitContext->error, c.empty);
  }
  // A linetype with reactors, a block holding an entity with extended data and reactors: the
  // delete takes every stream with it (the leak checker sees any left) and the entity's index
  // entry too.
  const u8 reactor[8] = {0, 0, 0, 0, 0, 0, 0, 0x50};
  LinetypeRecord dashed = toolkittest::Linetype("DASHED", 0x40);
  dashed.reactorCount = 1;
  dashed.reactors = TempStreamFromBytes(reactor, sizeof reactor);
  // The record is passed with its stream pointer, and the stream goes with it: the test does not
  // free it, the delete below does.
  AddLinetypeRecord(drawing_.get(), dashed);
  toolkittest::AddBlock(drawing_.get(), "DOOR", 0x41);
  EntityHeader line = EntityHeaderTemplate();
  EntityData data{};
  line.type = kEntityLine;
  line.handle = H(0x42);
  line.xdata = TempStreamFromBytes(reactor, sizeof reactor);
  line.reactorCount = 1;
  line.reactors = TempStreamFromBytes(reactor, sizeof reactor);
  // The entity goes into the block's own list, so deleting block 0x41 has to go through that list
  // to drop 0x42 from the index.
  ASSERT_EQ(AddEntity(drawing_.get(), GetBlockEntityList(drawing_.get(), H(0x41)), line, data), 1);
  ASSERT_NE(HandleIndexLookup(&drawing_->index, H(0x42)), nullptr);
  for (const Case& c : cases) {
    EXPECT_EQ(c.remove(drawing_.get(), H(0x99)), 0);
    EXPECT_EQ(gToolkitContext->error, c.missing);
  }
  EXPECT_EQ(CountLinetypes(drawing_.get()), 1);
  EXPECT_EQ(CountBlockHeaders(drawing_.get()), 1);
  EXPECT_EQ(DeleteBlockHeader(drawing_.get(), H(0x41)), 1);
  EXPECT_EQ(DeleteLinetype(drawing_.get(), H(0x40)), 1);
  EXPECT_EQ(gToolkitContext->error, 0);
  BlockHeader header{};
  EXPECT_EQ(FindBlockHeaderByHandle(drawing_.get(), H(0x41), &header), 0);
  EXPECT_EQ(HandleIndexLookup(&drawing_->index, H(0x40)), nullptr);
  EXPECT_EQ(HandleIndexLookup(&drawing_->index, H(0x42)), nullptr);
}

TEST_F(DrawingTablesTest, ClassesAreNumberedFrom500) {
  EXPECT_EQ(NextClassNumber(drawing_.get()), 500);
  EXPECT_EQ(AddClass(drawing_.get(), "ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", "ObjectDBX", 0, 0, 0), 500);
  EXPECT_EQ(AddClass(drawing_.get(), "LWPOLYLINE", "AcDbPolyline", "ObjectDBX", 0, 1, 0), 501);
  // The record name decides: the other texts differ, yet nothing is added. The result 1 cannot be
  // mistaken for a new class number, since those start at 500.
  EXPECT_EQ(AddClass(drawing_.get(), "LWPOLYLINE", "other", "other", 1, 1, 1), 1) << "a name already declared";
  EXPECT_EQ(ClassListCount(drawing_.get()), 2);
  EXPECT_EQ(drawing_->classNumbers[kClassLwPolyline], 501);

  ClassRecord hatch{};
  hatch.number = 503;
  std::snprintf(hatch.recordName, sizeof hatch.recordName, "HATCH");
  EXPECT_EQ(AddClassRecord(drawing_.get(), hatch), 1);
  EXPECT_EQ(drawing_->classNumbers[kClassHatch], 503);
  // Numbering goes on from 503 and not from the count of records: three records would give 500 + 3
  // = 503, which HATCH already has.
  EXPECT_EQ(NextClassNumber(drawing_.get()), 504);
  ClassNameToNumber(drawing_.get(), "hatch", 600);
  EXPECT_EQ(drawing_->classNumbers[kClassHatch], 503);
  // IMAGEDEF_REACTOR is not taken for IMAGEDEF.
  ClassNameToNumber(drawing_.get(), "IMAGEDEF_REACTOR", 510);
  EXPECT_EQ(drawing_->classNumbers[kClassImageDefReactor], 510);
  EXPECT_EQ(drawing_->classNumbers[kClassImageDef], 0);

  ClassRecord record{};
  ClassListRewind(drawing_.get());
  ASSERT_EQ(ClassListNext(drawing_.get(), &record), 1);
  EXPECT_STREQ(record.className, "AcDbDictionaryWithDefault");
}

TEST(TableRecords, DescriptorTablesAreSortedAndSearchable) {
  for (int kind = 0; kind < kTableKindCount; ++kind) {
    SCOPED_TRACE(TableKindName(kind));
    int count = 0;
    const GroupDescriptor* rows = GroupDescriptors(kind, &count);
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i) {
      // Codes rise strictly, so none occurs twice, and the address compared below can belong to
      // one row only.
      if (i > 0) {
        EXPECT_LT(rows[i - 1].code, rows[i].code);
      }
      EXPECT_EQ(FindGroupDescriptor(kind, rows[i].code), &rows[i]);
    }
    EXPECT_EQ(FindGroupDescriptor(kind, 999), nullptr);
  }
  EXPECT_STREQ(TableKindName(9), "BLOCK_RECORD");
  // The handle of a dimension style is group 105; group 5 is its arrow block.
  EXPECT_EQ(FindGroupDescriptor(kTableDimStyle, 105)->offset, offsetof(DimStyleRecord, handle));
  EXPECT_EQ(FindGroupDescriptor(kTableDimStyle, 5)->offset, offsetof(DimStyleRecord, dimblk));
  // The element is the index within an array field: group 22 is the Y that goes with the X of
  // group 12, hence index 1.
  EXPECT_EQ(FindGroupDescriptor(kTableVport, 22)->element, 1);
}

TEST(TableRecords, DefaultViewAndViewportRecords) {
  const VportRecord& vport = DefaultVportRecord();
  EXPECT_EQ(vport.viewCentre[0], 6.21);
  EXPECT_EQ(vport.viewCentre[1], 9.02);
  EXPECT_EQ(vport.viewHeight, 18.04);
  EXPECT_EQ(vport.aspectRatio, 0.688564);
  EXPECT_EQ(vport.circleZoom, 100);
  EXPECT_EQ(vport.fastZoom, 1);
  EXPECT_EQ(vport.ucsIcon, 1);
  EXPECT_EQ(vport.lensLength, 50.0);
  EXPECT_EQ(vport.upperRight[0], 1.0);
  EXPECT_EQ(vport.upperRight[1], 1.0);
  EXPECT_EQ(vport.snapSpacing[0], 1.0);
  EXPECT_EQ(vport.snapSpacing[1], 1.0);
  EXPECT_EQ(vport.viewDirection[2], 1.0);
  const ViewRecord& view = DefaultViewRecord();
  EXPECT_EQ(view.height, 1.0);
  EXPECT_EQ(view.width, 1.0);
  EXPECT_EQ(view.lensLength, 50.0);
  EXPECT_EQ(view.direction[0], 0.0);
  EXPECT_EQ(view.direction[2], 1.0);
}

// A missing name comes in two forms: an empty string for a code inside the range that names no
// entity, such as 18, and null outside the range, as for 0 and 36. A caller may look at the first
// character only when the code is known to be in range.
TEST(EntityRecords, ThirtyFiveNamesByCode) {
  EXPECT_STREQ(EntityTypeName(1), "LINE");
  EXPECT_STREQ(EntityTypeName(18), "");
  for (int code : {32, 33, 34}) EXPECT_STREQ(EntityTypeName(code), "");
  EXPECT_STREQ(EntityTypeName(23), "DIMENSION");
  EXPECT_STREQ(EntityTypeName(35), "BODY");
  EXPECT_EQ(EntityTypeName(36), nullptr);
  EXPECT_EQ(EntityTypeName(0), nullptr);
  const EntityHeader& header = EntityHeaderTemplate();
  // These defaults matter to the packed form of entities: a header value equal to its default is
  // left out of the node and filled in again on reading.
  EXPECT_EQ(header.colour, 256);
  EXPECT_EQ(header.extrusion[2], 1.0);
  EXPECT_EQ(header.linetypeScale, 1.0);
}

}  // namespace
