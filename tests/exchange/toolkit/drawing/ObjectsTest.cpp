// The OBJECTS list, its items, block reference lists and the shared operations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Drawing.h"
#include "DrawingTables.h"
#include "DrawingTestSupport.h"
#include "EntityLists.h"
#include "NewDrawing.h"
#include "Objects.h"
#include "TempStream.h"
#include "ToolkitTestSupport.h"
#include "XDataStream.h"

using namespace toolkit;

namespace {

using toolkit::Handle;

// Exercises the OBJECTS list of a new drawing through handles: objects are added, read back into
// separate records, updated and deleted, and a refused call is checked through both its return
// value and the context's error number. The fixture gives each of its tests a started toolkit and
// a fresh drawing. Streams inside an object are opened for reading, walked from the front and
// closed again, while the drawing goes on owning them. The last test needs no drawing and checks
// arrow names, case-blind comparison and ellipse angles.
class ObjectsTest : public ::testing::Test {
 protected:
  ObjectsTest() : drawing_(NewDrawing(nullptr)) {}
  ~ObjectsTest() override { CloseDrawing(drawing_); }
  // Must stay declared before drawing_: members are initialised in declaration order, so the
  // toolkit is started before NewDrawing runs, and it is destroyed after the destructor body has
  // closed the drawing.
  toolkittest::StartedToolkit toolkit_;
  Drawing* drawing_;
};

TEST_F(ObjectsTest, AddFindUpdateAndDelete) {
  ObjectHeader header{};
  ObjectData data{};
  header.type = kObjectGroup;
  // The type has to be set first, because the defaults written depend on it.
  ObjectRecordDefaults(drawing_, &header, &data);
  EXPECT_EQ(data.group.selectable, 1);
  header.handle = HandleFromValue(0x500);
  std::strcpy(data.group.description, "a group");
  data.group.count = 3;
  ASSERT_EQ(AddObject(drawing_, header, data), 1);
  ObjectHeader back{};
  ObjectData out{};
  ASSERT_EQ(FindObjectByHandle(drawing_, header.handle, &back, &out), 1);
  EXPECT_EQ(back.type, kObjectGroup);
  EXPECT_STREQ(out.group.description, "a group");
  EXPECT_EQ(out.group.count, 3);
  // Another type: refused, nothing changed.
  ObjectHeader other = header;
  // Same handle, different type: UpdateObject finds the stored object but refuses to turn it into
  // another kind.
  other.type = kObjectDictionary;
  EXPECT_EQ(UpdateObject(drawing_, other, data), 0);
  EXPECT_EQ(gToolkitContext->error, kErrObjectTypeMismatch);
  data.group.count = 4;
  EXPECT_EQ(UpdateObject(drawing_, header, data), 1);
  // Read again from the drawing, so the new count is known to be in the stored object and not just
  // in the local copy.
  FindObjectByHandle(drawing_, header.handle, &back, &out);
  EXPECT_EQ(out.group.count, 4);
  // A layer is no object.
  Handle layer{};
  FindLayerByName(drawing_, "0", &layer);
  // The handle does exist in the drawing, but it belongs to a table record, so deleting it as an
  // object reports that none was found.
  EXPECT_EQ(DeleteObjectByHandle(drawing_, layer), 0);
  EXPECT_EQ(gToolkitContext->error, kErrObjectNotFound);
  EXPECT_EQ(DeleteObjectByHandle(drawing_, header.handle), 1);
  EXPECT_EQ(FindObjectByHandle(drawing_, header.handle, &back, &out), 0);
}

// Writes two items around a refused one, checks the raw bytes of the first, then rewinds and reads
// the items back.
TEST_F(ObjectsTest, GroupItemsInTheirStoredForm) {
  TempStream* record = TempStreamNew();
  TempStream* writer = TempStreamOpenWrite(record);
  GroupItem item{};
  item.code = 1;
  std::strcpy(item.value.text, "AB");
  ASSERT_EQ(WriteGroupItem(writer, item), 1);
  item.code = 1071;
  // An unsupported code is refused before anything reaches the stream: the reads below find the
  // text item followed directly by the real.
  EXPECT_EQ(WriteGroupItem(writer, item), 0);
  EXPECT_EQ(gToolkitContext->error, kErrObjects165);
  item.code = 40;
  item.value.real = 2.5;
  WriteGroupItem(writer, item);
  TempStreamCloseWrite(writer);
  TempStream* reader = TempStreamOpenRead(record);
  u8 bytes[7];
  TempStreamRead(reader, bytes, 7);
  // The text item is the code 1 and the length 2, each as two bytes with the low byte first, then
  // the byte 0xC0 and the two characters without a closing zero, seven bytes in all.
  EXPECT_EQ(std::vector<u8>(bytes, bytes + 7), (std::vector<u8>{1, 0, 2, 0, 0xC0, 'A', 'B'}));
  TempStreamRewind(reader);
  GroupItem back{};
  // The closing zero is not stored, so the reader has to add it; without it the text would read
  // back as "AB######".
  std::memset(back.value.text, '#', 8);
  ASSERT_EQ(ReadGroupItem(reader, &back), 1);
  EXPECT_EQ(back.code, 1);
  EXPECT_STREQ(back.value.text, "AB");
  ASSERT_EQ(ReadGroupItem(reader, &back), 1);
  EXPECT_EQ(back.value.real, 2.5);
  // The end of the stream gives a plain 0, which ends a reading loop; a null reader also gives 0
  // but sets an error.
  EXPECT_EQ(ReadGroupItem(reader, &back), 0);
  TempStreamCloseRead(reader);
  TempStreamFree(record);
  EXPECT_EQ(ReadGroupItem(nullptr, &back), 0);
  EXPECT_EQ(gToolkitContext->error, kErrNoStreamToRead);
}

TEST_F(ObjectsTest, BlockReferenceListsHoldTheirInserts) {
  ListNode* block = toolkittest::AddBlock(drawing_, "XREF", 0x600, 4);
  toolkittest::AddBlock(drawing_, "PLAIN", 0x601);
  ASSERT_NE(block, nullptr);
  // Makes the dictionary 0x610 and the ID buffer 0x611. The block is not among the arguments, so
  // the next line ties the dictionary to it by hand.
  ASSERT_EQ(BuildBlockReferenceLists(drawing_, HandleFromValue(0x610), HandleFromValue(0x611)), 1);
  BlockHeaderOf(block)->header.xdict = HandleFromValue(0x610);
  // The insert's handle comes first, then the handle of the block it refers to.
  EXPECT_EQ(AppendBlockReference(drawing_, HandleFromValue(0x700), HandleFromValue(0x600)), 1);
  EXPECT_EQ(AppendBlockReference(drawing_, HandleFromValue(0x701), HandleFromValue(0x600)), 1);
  ObjectHeader header{};
  ObjectData data{};
  ASSERT_EQ(FindObjectByHandle(drawing_, HandleFromValue(0x611), &header, &data), 1);
  // The ID buffer's type is a class number looked up in this drawing's class list, not a fixed
  // constant like the dictionary's.
  EXPECT_EQ(header.type, IdBufferClassNumber(drawing_));
  EXPECT_EQ(header.reactorCount, 1);
  ASSERT_EQ(data.idBuffer.count, 2);
  TempStream* reader = TempStreamOpenRead(data.idBuffer.handles);
  Handle first{}, second{};
  TempStreamReadHandle(reader, &first);
  TempStreamReadHandle(reader, &second);
  TempStreamCloseRead(reader);
  // The buffer keeps the order in which the references were appended.
  EXPECT_EQ(HandleValue(first), 0x700u);
  EXPECT_EQ(HandleValue(second), 0x701u);
  ASSERT_EQ(FindObjectByHandle(drawing_, HandleFromValue(0x610), &header, &data), 1);
  reader = TempStreamOpenRead(data.dictionary.entries);
  DictionaryEntry entry{};
  ReadDictionaryEntry(reader, &entry);
  TempStreamCloseRead(reader);
  EXPECT_STREQ(entry.name, "ACAD_BLKREFS");
  // A block without the flag keeps no list.
  const i32 objects = CountObjects(drawing_);
  // Still a success: there is nothing to record, and the unchanged object count shows that no list
  // was made. An unknown block, as in the last call, gives 0.
  EXPECT_EQ(AppendBlockReference(drawing_, HandleFromValue(0x702), HandleFromValue(0x601)), 1);
  EXPECT_EQ(CountObjects(drawing_), objects);
  EXPECT_EQ(AppendBlockReference(drawing_, HandleFromValue(0x702), HandleFromValue(0x999)), 0);
}

TEST_F(ObjectsTest, DimensionStyleOverrides) {
  DimStyleRecord style{};
  RewindDimStyles(drawing_);
  GetNextDimStyle(drawing_, &style);
  EntityHeader entity = EntityHeaderTemplate();
  DimOverrides result{};
  // Without xdata the result is simply the values of the style itself.
  ASSERT_EQ(ReadDimStyleOverrides(drawing_, entity, &result, style.handle), 1);
  EXPECT_EQ(result.dimscale, 1.0);
  EXPECT_EQ(result.dimasz, 0.18);
  EXPECT_EQ(result.dimgap, 0.09);
  EXPECT_EQ(ReadDimStyleOverrides(drawing_, entity, &result, HandleFromValue(0x9999)), 0);
  // An "ACAD" DSTYLE list.
  Handle acad{};
  ASSERT_EQ(FindAppIdByName(drawing_, "ACAD", &acad), 1);
  entity.xdata = TempStreamNew();
  TempStream* writer = TempStreamOpenWrite(entity.xdata);
  // Appends one group, zeroed first so that the bytes a filler does not set are defined.
  auto put = [&](i16 code, auto fill) {
    XDataGroup group{};
    group.code = code;
    fill(group);
    WriteXDataGroup(writer, &group);
  };
  // The application is named by the handle of its record, not by its text.
  put(1001, [&](XDataGroup& g) { g.value.handle = acad; });
  put(1000, [](XDataGroup& g) { std::strcpy(g.value.text, "DSTYLE"); });
  put(1002, [](XDataGroup& g) { g.value.text[0] = '{'; });
  // Overrides come in pairs: a 1070 group with the variable's code, then a group with its value.
  // Here 40 sets dimscale to 2.0, 41 sets dimasz to 0.5 and 147 sets dimgap to 0.25.
  const std::vector<std::pair<i16, double>> reals = {{40, 2.0}, {41, 0.5}, {147, 0.25}};
  for (auto [code, value] : reals) {
    // The init capture makes a copy with its own name, since a structured binding cannot be
    // captured directly before C++20.
    put(1070, [code = code](XDataGroup& g) { g.value.word = code; });
    put(1040, [value = value](XDataGroup& g) { g.value.real = value; });
  }
  // These values are words, so code and value are both 1070 groups and the reader can tell them
  // apart by position alone: 77 sets dimtad to 1 and 176 sets dimclrd to 3.
  for (auto [code, value] : std::vector<std::pair<i16, i16>>{{77, 1}, {176, 3}, {173, 1}}) {
    put(1070, [code = code](XDataGroup& g) { g.value.word = code; });
    put(1070, [value = value](XDataGroup& g) { g.value.word = value; });
  }
  // Code 7 takes a text value, the arrow's name, from which arrowCode 5 follows as in
  // DimArrowCode.
  put(1070, [](XDataGroup& g) { g.value.word = 7; });
  put(1000, [](XDataGroup& g) { std::strcpy(g.value.text, "_OPEN90"); });
  put(1002, [](XDataGroup& g) { g.value.text[0] = '}'; });
  TempStreamCloseWrite(writer);
  ASSERT_EQ(ReadDimStyleOverrides(drawing_, entity, &result, style.handle), 1);
  // The entity was never added to the drawing, so the test frees its stream.
  TempStreamFree(entity.xdata);
  EXPECT_EQ(result.dimscale, 2.0);
  EXPECT_EQ(result.dimasz, 0.5);
  EXPECT_EQ(result.dimgap, 0.25);
  EXPECT_EQ(result.dimtad, 1);
  EXPECT_EQ(result.dimclrd, 3);
  EXPECT_STREQ(result.arrowName, "_OPEN90");
  EXPECT_EQ(result.arrowCode, 5);
}

TEST(SharedOperations, ArrowsNamesAndEllipses) {
  u16 code = 0;
  EXPECT_EQ(DimArrowCode("_OPEN90", &code), 5);
  EXPECT_EQ(DimArrowCode("_open", &code), 8);
  EXPECT_EQ(DimArrowCode("", &code), 0);
  EXPECT_EQ(CompareNameNoCase("Layer", "LAYER"), 0);
  EXPECT_NE(CompareNameNoCase("Layer", "LAYERS"), 0);
  // The letters are compared in one case and the difference is an unsigned 16-bit value: 'A'
  // before 'B' is -1, which wraps to 0xFFFF.
  EXPECT_EQ(CompareCharNoCase('a', 'B'), 0xFFFF);
  EXPECT_EQ(CompareCharNoCase('c', 'B'), 1);
  // With an axis ratio of 1 the ellipse is a circle, where parameter and angle agree, sign
  // included.
  for (double t : {0.0, 0.5, 2.0, -1.0}) EXPECT_NEAR(EllipseParamToAngle(t, 1.0), t, 1e-12);
  EXPECT_NEAR(EllipseAngleToParam(EllipseParamToAngle(0.7, 0.3), 0.3), 0.7, 1e-12);
}

}  // namespace
