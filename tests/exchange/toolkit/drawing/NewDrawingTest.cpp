// New drawings, their default records and objects, entity defaults and closing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Drawing.h"
#include "DrawingTables.h"
#include "EntityLists.h"
#include "HeaderRecord.h"
#include "NewDrawing.h"
#include "Objects.h"
#include "TempStream.h"
#include "ToolkitMemory.h"
#include "ToolkitTestSupport.h"

using namespace toolkit;

namespace {

using toolkit::Handle;

// A new drawing closed when the test ends.
struct NewOne {
  // With no table passed, the drawing numbers its own records. Declare a NewOne after the
  // StartedToolkit: locals are destroyed in reverse, so the drawing is then closed while the
  // toolkit still runs. A null drawing may reach the destructor, because CloseDrawing accepts null
  // and returns 0.
  explicit NewOne(const Handle* handles = nullptr) : drawing(NewDrawing(handles)) {}
  ~NewOne() { CloseDrawing(drawing); }
  Drawing* drawing;
};

// Walks the linetypes with the position kept in the drawing, so it rewinds first and leaves that
// position at the end. The names come back in list order, which the caller compares too.
std::vector<std::string> LinetypeNames(Drawing* drawing) {
  std::vector<std::string> names;
  LinetypeRecord record;
  RewindLinetypes(drawing);
  while (GetNextLinetype(drawing, &record)) names.push_back(record.name);
  return names;
}

TEST(NewDrawing, ItsDefaultRecordsClassesAndObjects) {
  toolkittest::StartedToolkit toolkit;
  NewOne one;
  Drawing* drawing = one.drawing;
  ASSERT_NE(drawing, nullptr);
  EXPECT_EQ(LinetypeNames(drawing), (std::vector<std::string>{"CONTINUOUS", "BYBLOCK", "BYLAYER"}));
  EXPECT_EQ(ClassListCount(drawing), 15);
  ClassRecord record{};
  ClassListRewind(drawing);
  std::vector<std::string> classes;
  // Class numbers must run from 500 without a gap in list order, so the fifteen classes end at
  // 514.
  i16 number = 500;
  while (ClassListNext(drawing, &record)) {
    EXPECT_EQ(record.number, number++);
    classes.push_back(record.recordName);
  }
  EXPECT_EQ(classes.front(), "LWPOLYLINE");
  EXPECT_EQ(classes.back(), "OBJECT_PTR");
  EXPECT_EQ(HatchClassNumber(drawing), 503);
  EXPECT_EQ(LwPolylineClassNumber(drawing), 500);

  // The objects: the named object dictionary, "ACAD_GROUP", "ACAD_MLINESTYLE", "STANDARD".
  ASSERT_EQ(CountObjects(drawing), 4);
  // One header and one data record are reused for the four objects; each GetNextObject call
  // overwrites them, so the checks on an object must come before the next call.
  ObjectHeader header{};
  ObjectData data{};
  RewindObjects(drawing);
  GetNextObject(drawing, &header, &data);
  EXPECT_EQ(header.handle, drawing->namedObjectDictionary);
  // The count of 2 matches the group dictionary and the multiline style dictionary that follow in
  // the list.
  EXPECT_EQ(data.dictionary.count, 2);
  GetNextObject(drawing, &header, &data);
  EXPECT_EQ(header.handle, drawing->groupDictionary);
  EXPECT_EQ(header.reactorCount, 1);
  GetNextObject(drawing, &header, &data);
  EXPECT_EQ(header.handle, drawing->mlineStyleDictionary);
  GetNextObject(drawing, &header, &data);
  // An assertion rather than an expectation, since the mlineStyle part of the data is meaningful
  // just for this type.
  ASSERT_EQ(header.type, kObjectMlineStyle);
  EXPECT_STREQ(data.mlineStyle.name, "STANDARD");
  EXPECT_EQ(drawing->header->current.mlineStyle, header.handle);
  // The style's elements are kept in a stream as raw MlineElement structures, so they are read
  // back with the size of the structure, first offset 0.5 and then -0.5.
  TempStream* elements = TempStreamOpenRead(data.mlineStyle.elements);
  MlineElement element{};
  for (double offset : {0.5, -0.5}) {
    ASSERT_EQ(TempStreamRead(elements, &element, sizeof element), 1);
    EXPECT_EQ(element.colour, 256);
    EXPECT_EQ(element.linetype, 0x7FFF);
    EXPECT_EQ(element.offset, offset);
  }
  // Closes the reading side alone; the stream still belongs to the style in the drawing.
  TempStreamCloseRead(elements);

  // The current records.
  Handle found{};
  FindLayerByName(drawing, "0", &found);
  EXPECT_EQ(drawing->header->current.layer, found);
  FindLinetypeByName(drawing, "CONTINUOUS", &found);
  EXPECT_EQ(drawing->header->current.linetype, found);
  // Without a table the Handles count on from 1, the counter one past the last.
  EXPECT_EQ(HandleValue(drawing->controls[0]), 1u);
  EXPECT_EQ(drawing->header->handseed, drawing->handSeed);
  // A lower bound, so that adding a default record does not break the test; the exact value is
  // compared with the header's copy above.
  EXPECT_GT(HandleValue(drawing->handSeed), 28u);
  DimStyleRecord style{};
  RewindDimStyles(drawing);
  ASSERT_EQ(GetNextDimStyle(drawing, &style), 1);
  EXPECT_EQ(style.dimasz, 0.18);
  EXPECT_EQ(style.dimexo, 0.0625);
  EXPECT_EQ(style.dimaltf, 25.4);
  EXPECT_EQ(style.dimdec, 4);
  EXPECT_STREQ(style.dimblk, "");
  TextStyleRecord text{};
  RewindTextStyles(drawing);
  GetNextTextStyle(drawing, &text);
  // The dimension style refers to its text style by handle, and that must be the handle of the
  // first text style in the drawing.
  EXPECT_EQ(style.dimtxsty, text.handle);
}

// The counter must follow the largest handle in the table, not the last one: entry 7 holds 0x2A,
// which makes the next free handle 0x2B.
TEST(NewDrawing, ATableOfHandlesSetsTheCounter) {
  toolkittest::StartedToolkit toolkit;
  Handle handles[kDefaultHandleCount];
  // Entry i gets the value i + 3, so a handle found later tells which entry it came from.
  for (int i = 0; i < kDefaultHandleCount; ++i) handles[i] = HandleFromValue(u64(i + 3));
  handles[7] = HandleFromValue(0x2A);
  NewOne one(handles);
  ASSERT_NE(one.drawing, nullptr);
  EXPECT_EQ(HandleValue(one.drawing->handSeed), 0x2Bu);
  // 19 is 16 + 3, so the BYBLOCK linetype takes entry 16 of the table. Reordering the default
  // handles would show here.
  EXPECT_EQ(HandleValue(one.drawing->byBlockLinetype), 19u);
}

// Needs neither a started toolkit nor a drawing: the default header and the descriptor tables are
// read directly.
TEST(NewDrawing, TheDefaultHeader) {
  const HeaderRecord& header = DefaultHeaderRecord();
  EXPECT_EQ(header.extmin[0], 1e20);
  EXPECT_EQ(header.extmin[2], 1e20);
  EXPECT_EQ(header.dwgcodepage, 12);
  EXPECT_EQ(header.treedepth, 3020);
  EXPECT_EQ(header.viewctr[0], 6.591288);
  EXPECT_EQ(header.viewctr[1], 4.579184);
  EXPECT_EQ(header.viewsize, 9.158369);
  EXPECT_EQ(header.plimmax[0], 12.0);
  EXPECT_EQ(header.plimmax[1], 9.0);
  EXPECT_STREQ(header.acadver, "AC1012");
  EXPECT_STREQ(header.menu, "acad");
  EXPECT_EQ(header.unnamedReal, 0.5);
  int count = 0;
  const HeaderDescriptor* rows = HeaderDescriptors(&count);
  ASSERT_EQ(count, 173);
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      // Strictly ascending strcmp order also rules out a name that appears twice.
      EXPECT_LT(std::strcmp(rows[i - 1].name, rows[i].name), 0);
    }
    // Compares addresses, so the lookup has to return the row inside the table itself and not an
    // equal row elsewhere.
    EXPECT_EQ(FindHeaderDescriptor(rows[i].name), &rows[i]);
  }
  // Two variable names may share one field: these two rows have the same offset, so a value stored
  // through one name is seen through the other.
  EXPECT_EQ(FindHeaderDescriptor("PROXYGRAPHICS")->offset, FindHeaderDescriptor("SAVEIMAGES")->offset);
  EXPECT_EQ(FindHeaderDescriptor("NOTAVARIABLE"), nullptr);
  EXPECT_EQ(FindContextNameDescriptor("DIMSTYLE")->lengthOrElement, 32);
}

TEST(NewDrawing, EntityDefaults) {
  toolkittest::StartedToolkit toolkit;
  NewOne one;
  EntityHeader header{};
  EntityData data;
  // Filled with a non-zero pattern, so that the zeros expected below, such as the start angle and
  // the rotation, must have been written by SetEntityDefaults.
  std::memset(&data, 0x55, sizeof data);
  header.type = kEntityArc;
  SetEntityDefaults(one.drawing, &header, &data);
  EXPECT_EQ(data.arc.radius, 1.0);
  EXPECT_EQ(data.arc.startAngle, 0.0);
  // Two pi rounded to 13 decimals. The comparison is exact, so a full-precision 2 * pi would not
  // match.
  EXPECT_EQ(data.arc.endAngle, 6.2831853071796);
  EXPECT_EQ(header.linetype, one.drawing->byLayerLinetype);
  EXPECT_EQ(header.colour, 256);
  // The same data is used again without clearing it, so the insert defaults must replace whatever
  // the arc call and the fill pattern left.
  header.type = kEntityInsert;
  SetEntityDefaults(one.drawing, &header, &data);
  EXPECT_EQ(data.insert.scale[0], 1.0);
  EXPECT_EQ(data.insert.scale[2], 1.0);
  EXPECT_EQ(data.insert.rows, 1);
  EXPECT_EQ(data.insert.columns, 1);
  EXPECT_EQ(data.insert.rotation, 0.0);
}

// A first run counts the allocations of one NewDrawing; then the call is repeated with each of
// them refused in turn, and the number of live blocks must return to where it was.
TEST(NewDrawing, EveryAllocationFailureLeavesNothing) {
  toolkittest::StartedToolkit toolkit;
  const long before = ToolkitAllocCount();
  Drawing* made = NewDrawing(nullptr);
  const long allocations = ToolkitAllocCount() - before;
  CloseDrawing(made);
  // Taken after the first drawing is closed, so it counts what the toolkit itself holds and is the
  // level each failed attempt must come back to.
  const long live = ToolkitLiveBlocks();
  for (long k = 0; k < allocations; ++k) {
    SCOPED_TRACE(k);
    // Lets k allocations succeed and refuses the next one. With k = 13 the drawing and its twelve
    // lists (1 + 12) are made and the fourteenth allocation fails.
    FailToolkitAllocAfter(k);
    Drawing* drawing = NewDrawing(nullptr);
    // A value of -1 switches the refusals off, before the checks and any closing run.
    FailToolkitAllocAfter(-1);
    if (drawing) {
      // A failure the drawing does not need (none should be).
      ADD_FAILURE() << "a refused allocation went unnoticed";
      CloseDrawing(drawing);
    }
    EXPECT_NE(gToolkitContext->error, 0);
    EXPECT_EQ(ToolkitLiveBlocks(), live);
  }
  FailToolkitAllocAfter(13);  // the header record, after the drawing and its twelve lists
  EXPECT_EQ(NewDrawing(nullptr), nullptr);
  FailToolkitAllocAfter(-1);
  EXPECT_EQ(gToolkitContext->error, kErrNoMemoryNewDrawing);
}

// Builds streams and lists at each level CloseDrawing has to walk: a block's own entity list and
// xdata, and the model space and paper space lists.
TEST(NewDrawing, ClosingFreesEveryBlocksEntitiesOnce) {
  toolkittest::StartedToolkit toolkit;
  Drawing* drawing = NewDrawing(nullptr);
  ASSERT_NE(drawing, nullptr);
  // An ordinary block with entities and streams, and entities in both layouts.
  StoredBlockHeader stored{};
  std::strcpy(stored.header.name, "DOOR");
  stored.header.handle = HandleFromValue(0x900);
  stored.extra.entities = ListNew();
  stored.extra.xdata = TempStreamNew();
  // Once the record is stored, its entity list and xdata stream belong to the drawing; the test
  // does not free them and leaves that to CloseDrawing.
  ASSERT_NE(StoreTableRecord(stored.header.handle, &drawing->index, &stored, sizeof stored, drawing->lists[kListBlock],
                             kAtFront, nullptr),
            nullptr);
  // Runs on across the three lists, so the nine entities get the distinct handles 0x1000 to
  // 0x1008.
  u64 handle = 0x1000;
  for (StorageList* list : {stored.extra.entities, drawing->modelSpace, drawing->paperSpace}) {
    for (int i = 0; i < 3; ++i) {
      EntityHeader header = EntityHeaderTemplate();
      header.type = kEntitySpline;
      header.handle = HandleFromValue(handle++);
      // Each spline brings two streams, its xdata here and its geometry below, and both pass to
      // the drawing with AddEntity.
      header.xdata = TempStreamNew();
      EntityData data{};
      data.spline.geometry = TempStreamNew();
      ASSERT_EQ(AddEntity(drawing, list, header, data), 1);
    }
  }
  EXPECT_EQ(CloseDrawing(drawing), 1);
  EXPECT_EQ(CloseDrawing(nullptr), 0);
}

}  // namespace
