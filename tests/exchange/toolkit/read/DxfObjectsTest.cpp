// Objects of a DXF OBJECTS section read into object headers and data, from small snippets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "DrawingTables.h"
#include "DwgFormat.h"
#include "DxfGroups.h"
#include "DxfObjects.h"
#include "DxfTestSupport.h"
#include "ObjectRecords.h"
#include "Objects.h"
#include "StreamBitReader.h"
#include "TableRecords.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "ToolkitTestSupport.h"
#include "Refusal.h"

using namespace toolkit;
using toolkittest::Ascii;
using toolkittest::DxfInput;

namespace {

using Reader = i16 (*)(Drawing*, ObjectHeader*, ObjectData*, u8*);

// One object read from the snippet (followed by the section's end), its streams freed after.
struct ObjectRead {
  // The snippet must start with the object's own group 0. Members are initialised in declaration
  // order, so input, header and hasXData are ready when the body runs. Only data has no
  // initialiser, so it is cleared here before the reader sees it.
  ObjectRead(const std::string& snippet, Reader reader) : input(snippet + "0\nENDSEC\n") {
    std::memset(&data, 0, sizeof data);
    result = reader(input.get(), &header, &data, &hasXData);
  }
  ~ObjectRead() {
    // Streams are freed only after a non-zero result; on 0 the caller is taken to own nothing. The
    // body of a destructor runs before the members are destroyed, so the drawing behind input
    // still exists at this point.
    if (result) FreeObjectStreams(input.get(), &header, &data);
  }
  // The object's end is left for the next read.
  bool AtSectionEnd() {
    // DxfGroupIs takes no drawing: it tests the group read last, whichever input that came from,
    // so the read has to come directly before it. The check consumes the ENDSEC group, so it can
    // hold only once per object and belongs at the end of a test.
    return DxfReadGroup(input.get()) == 1 && DxfGroupIs(0, "ENDSEC");
  }
  DxfInput input;
  ObjectHeader header{};
  ObjectData data;
  u8 hasXData = 0;
  i16 result = -1;
};

// Drains a stored stream into a vector through a read handle of its own; the record stays with its
// owner. A stream that cannot be opened gives an empty vector, which is why callers assert the
// size before they copy from the result.
std::vector<u8> Bytes(TempStream* record) {
  std::vector<u8> bytes;
  TempStream* stream = TempStreamOpenRead(record);
  if (!stream) return bytes;
  u8 byte = 0;
  while (TempStreamReadByte(stream, &byte)) bytes.push_back(byte);
  TempStreamCloseRead(stream);
  return bytes;
}

TEST(DxfObjects, TheKindOfTheNextObject) {
  // Declared first so that it is destroyed last: locals go in reverse order, and the inputs and
  // reads declared below it still need the toolkit while they are torn down.
  toolkittest::StartedToolkit toolkit;
  const std::pair<const char*, i16> cases[] = {
      {"ENDSEC", 0},      {"DICTIONARY", kObjectDictionary}, {"MLINESTYLE", kObjectMlineStyle},
      {"CLASS", kObjectClassKind}, {"GROUP", kObjectGroup}, {"ACAD_PROXY_OBJECT", kObjectProxyRead},
      {"SOMETHING_ELSE", kObjectProxyRead},
  };
  for (const auto& [name, kind] : cases) {
    SCOPED_TRACE(name);
    DxfInput input(Ascii({{0, name}}));
    // An unknown name gets the same kind as ACAD_PROXY_OBJECT and is not refused here. Whether
    // such an object can be read is settled later by DxfReadObject, which returns 0 for a name
    // that no class declares.
    EXPECT_EQ(DxfNextObjectKind(input.get()), kind);
    ASSERT_EQ(DxfReadGroup(input.get()), 1);  // the input is left where it was
    EXPECT_TRUE(DxfGroupIs(0, name));
  }
  DxfInput input(Ascii({{0, "XRECORD"}}));
  // The kind of an XRECORD is not a constant like the others but a class number looked up in the
  // drawing, so both sides must ask the same input.
  EXPECT_EQ(DxfNextObjectKind(input.get()), XRecordClassNumber(input.get()));
  DxfInput empty(Ascii({{999, "nothing but a comment"}}));
  // The comment group is passed over and the input then ends, which gives 0, the same answer as
  // ENDSEC.
  EXPECT_EQ(DxfNextObjectKind(empty.get()), 0);
}

TEST(DxfObjects, ADictionaryWithThreeEntriesAndItsReactors) {
  toolkittest::StartedToolkit toolkit;
  // Handle A occurs twice on purpose: inside the braces it is a reactor, after them it is the
  // owner. The extended data sits between the second and third entries to show that entries after
  // it are still collected, and the last entry uses 360 where the others use 350.
  ObjectRead read(Ascii({{0, "DICTIONARY"},
                         {5, "C"},
                         {102, "{ACAD_REACTORS"},
                         {330, "A"},
                         {102, "}"},
                         {330, "A"},
                         {100, "AcDbDictionary"},
                         {3, "ACAD_GROUP"},
                         {350, "D"},
                         {3, std::string(80, 'n')},
                         {350, "E"},
                         {1001, "ACAD"},
                         {3, "third"},
                         {360, "F"}}),
                  DxfReadDictionary);
  ASSERT_EQ(read.result, 1);
  EXPECT_EQ(read.header.type, kObjectDictionary);
  EXPECT_EQ(HandleValue(read.header.handle), 0xCu);
  // One, not two: the 330 after the closing brace is not counted as a reactor.
  EXPECT_EQ(read.header.reactorCount, 1);
  EXPECT_EQ(read.hasXData, 1);
  EXPECT_EQ(read.data.dictionary.count, 3);
  // An entry takes 72 bytes, a 64-byte name field and an 8-byte handle, so three entries make 3 *
  // 72 = 216.
  EXPECT_EQ(TempStreamStoredLength(read.data.dictionary.entries), 216);
  TempStream* stream = TempStreamOpenRead(read.data.dictionary.entries);
  DictionaryEntry entry{};
  // Entries have no index and come back in file order, so the three reads have to follow one
  // another on the same open stream.
  ASSERT_EQ(ReadDictionaryEntry(stream, &entry), 1);
  EXPECT_STREQ(entry.name, "ACAD_GROUP");
  EXPECT_EQ(HandleValue(entry.handle), 0xDu);
  ASSERT_EQ(ReadDictionaryEntry(stream, &entry), 1);
  // Of the 80 characters 63 are kept, which leaves the last byte of the 64-byte field for the
  // terminating null.
  EXPECT_EQ(std::string(entry.name), std::string(63, 'n'));  // cut to its field
  ASSERT_EQ(ReadDictionaryEntry(stream, &entry), 1);
  EXPECT_EQ(HandleValue(entry.handle), 0xFu);
  TempStreamCloseRead(stream);
  EXPECT_TRUE(read.AtSectionEnd());
}

TEST(DxfObjects, Groups) {
  toolkittest::StartedToolkit toolkit;
  ObjectRead read(Ascii({{0, "GROUP"},
                         {5, "30"},
                         {330, "D"},
                         {100, "AcDbGroup"},
                         {300, std::string(70, 'd')},
                         {70, "1"},
                         {340, "2A"},
                         {340, "2B"}}),
                  DxfReadGroupObject);
  ASSERT_EQ(read.result, 1);
  // With no group 71 in the snippet the reader has to supply the value itself, and it supplies 1
  // even though data was cleared to 0 beforehand.
  EXPECT_EQ(read.data.group.selectable, 1);  // no group 71
  EXPECT_EQ(read.data.group.unnamed, 1);
  EXPECT_EQ(std::string(read.data.group.description), std::string(63, 'd'));
  // Only the two 340 references are members; the 330 before the subclass marker is the owner and
  // is not counted.
  EXPECT_EQ(read.data.group.count, 2);
  // Two members at 8 bytes a handle, stored back to back.
  EXPECT_EQ(TempStreamStoredLength(read.data.group.handles), 16);
  EXPECT_TRUE(read.AtSectionEnd());
}

TEST(DxfObjects, MultilineStyleElementsAndTheirLinetypes) {
  toolkittest::StartedToolkit toolkit;
  // A new drawing's linetypes: CONTINUOUS, BYBLOCK, BYLAYER; a third record after them.
  const std::string snippet = Ascii({{0, "MLINESTYLE"},
                                     {5, "18"},
                                     {330, "17"},
                                     {100, "AcDbMlineStyle"},
                                     {2, "Walls"},
                                     {70, "0"},
                                     {3, "two lines"},
                                     {62, "256"},
                                     {51, "90.0"},
                                     {52, "90.0"},
                                     {71, "4"},
                                     {49, "0.5"},
                                     {62, "1"},
                                     {6, "BYLAYER"},
                                     {49, "-0.5"},
                                     {62, "2"},
                                     {6, "DASHED"},
                                     {6, "NOSUCHTYPE"},
                                     {49, "0.25"},
                                     {62, "3"},
                                     {62, "4"},
                                     {6, "BYBLOCK"},
                                     {49, "0"}});
  // The linetype has to be in the drawing before the style is read, because names are resolved to
  // places in the list during the read. The drawing exists only once ObjectRead has built its
  // input, hence the wrapper around the reader. It captures nothing, so it converts to the plain
  // function pointer Reader.
  ObjectRead read(snippet, [](Drawing* drawing, ObjectHeader* h, ObjectData* d, u8* x) {
    LinetypeRecord record{};
    std::strcpy(record.name, "DASHED");
    record.handle = toolkit::Handle{{0, 0, 0, 0, 0, 0, 0, 0x70}};
    // Returning 0 makes a failed setup show up at the assertion on result, and ObjectRead then
    // frees nothing.
    if (!AddLinetypeRecord(drawing, record)) return i16(0);
    return DxfReadMlineStyle(drawing, h, d, x);
  });
  ASSERT_EQ(read.result, 1);
  const MlineStyleData& style = read.data.mlineStyle;
  // The style's name is turned to upper case, while the description keeps its letters as written.
  EXPECT_STREQ(style.name, "WALLS");
  EXPECT_STREQ(style.description, "two lines");
  // The file gives angles in degrees and the record holds radians: 90 becomes pi / 2. The
  // tolerance allows for rounding in the conversion.
  EXPECT_NEAR(style.startAngle, 1.5707963267948966, 1e-12);
  // A 49 does not simply open a new element. The third 6 (NOSUCHTYPE) stands before the third 49
  // (0.25), yet both land in elements[2]; likewise the fourth 62 and the fourth 6 stand before the
  // fourth 49. The 62 with value 256, ahead of the count in 71, belongs to the style and not to an
  // element.
  EXPECT_EQ(style.elementCount, 4);
  const std::vector<u8> bytes = Bytes(style.elements);
  // The exact size is asserted first because the copy below takes its length from the vector and
  // the array has room for four elements only.
  ASSERT_EQ(bytes.size(), 4 * sizeof(MlineElement));
  MlineElement elements[4];
  std::memcpy(elements, bytes.data(), bytes.size());
  const int linetypes = CountLinetypes(read.input.get());
  // Three linetypes of the new drawing plus DASHED. The unknown NOSUCHTYPE must not have added a
  // record.
  ASSERT_EQ(linetypes, 4);
  // BYLAYER; the linetype named; a name the drawing lacks taken as BYLAYER; BYBLOCK.
  EXPECT_EQ(elements[0].linetype, kByLayerNew);
  EXPECT_EQ(elements[0].offset, 0.5);
  EXPECT_EQ(elements[0].colour, 1);
  EXPECT_EQ(elements[1].offset, -0.5);
  EXPECT_EQ(elements[2].linetype, kByLayerNew);
  EXPECT_EQ(elements[2].colour, 3);
  EXPECT_EQ(elements[3].linetype, kByBlockNew);
  EXPECT_EQ(elements[3].offset, 0.0);
  // The named linetype's place in the list.
  LinetypeRecord record{};
  // GetNextLinetype goes on from a position kept with the drawing, so the list is rewound before
  // counting places from 0.
  RewindLinetypes(read.input.get());
  int place = 0, dashedPlace = -1;
  while (GetNextLinetype(read.input.get(), &record) == 1) {
    if (std::strcmp(record.name, "DASHED") == 0) dashedPlace = place;
    ++place;
  }
  // An ordinary linetype is stored as its zero-based place in the drawing's list, built-in
  // linetypes included, and not as a handle or a name.
  EXPECT_EQ(elements[1].linetype, dashedPlace);
  EXPECT_TRUE(read.AtSectionEnd());
}

TEST(DxfObjects, XRecordsInTheirStoredForm) {
  toolkittest::StartedToolkit toolkit;
  ObjectRead read(Ascii({{0, "XRECORD"}, {5, "40"}, {100, "AcDbXrecord"}, {1, "abc"}, {1071, "5"}}),
                  DxfReadObject);
  ASSERT_EQ(read.result, 1);
  EXPECT_EQ(read.header.type, XRecordClassNumber(read.input.get()));
  // The text is stored without a terminating null, and the 1071 group leaves no bytes here: it
  // counts as extended data, which hasXData reports below.
  EXPECT_EQ(Bytes(read.data.xrecord.data), (std::vector<u8>{1, 0, 3, 0, 0xC0, 'a', 'b', 'c'}));
  // The size is in bits: the 8 stored bytes give 8 * 8 = 64.
  EXPECT_EQ(read.data.xrecord.dataSize, 64);
  EXPECT_EQ(read.hasXData, 1);

  // Every stored kind comes back as written; codes outside the stored ranges are passed over.
  ObjectRead all(Ascii({{0, "XRECORD"},
                        {5, "41"},
                        {100, "AcDbXrecord"},
                        {10, "1"},
                        {20, "2"},
                        {30, "3"},
                        {40, "2.5"},
                        {70, "-3"},
                        {90, "70000"},
                        {310, "0AFF"},
                        {330, "1F"},
                        {999, "a comment"},
                        {210, "4"}}),
                 DxfReadObject);
  ASSERT_EQ(all.result, 1);
  // Ten groups after the subclass marker become six items: 10, 20 and 30 merge into one point,
  // while 999 and 210 are dropped. Which member of item.value holds the result depends on the
  // code, so the checks follow the order of the snippet.
  TempStream* stream = TempStreamOpenRead(all.data.xrecord.data);
  GroupItem item{};
  ASSERT_EQ(ReadGroupItem(stream, &item), 1);
  EXPECT_EQ(item.code, 10);
  EXPECT_EQ(item.value.point[2], 3.0);
  ASSERT_EQ(ReadGroupItem(stream, &item), 1);
  EXPECT_EQ(item.value.real, 2.5);
  ASSERT_EQ(ReadGroupItem(stream, &item), 1);
  EXPECT_EQ(item.value.word, -3);
  ASSERT_EQ(ReadGroupItem(stream, &item), 1);
  EXPECT_EQ(item.value.longWord, 70000);
  ASSERT_EQ(ReadGroupItem(stream, &item), 1);
  // Two hex digits make one byte, so "0AFF" gives the two bytes 0x0A and 0xFF.
  EXPECT_EQ(item.binaryLength, 2);
  EXPECT_EQ(item.value.bytes[1], 0xFF);
  ASSERT_EQ(ReadGroupItem(stream, &item), 1);
  EXPECT_EQ(HandleValue(item.value.handle), 0x1Fu);
  // The end of the stream straight after the 330 item shows that neither the comment nor the 210
  // group was stored.
  EXPECT_EQ(ReadGroupItem(stream, &item), 0);
  TempStreamCloseRead(stream);
  EXPECT_TRUE(all.AtSectionEnd());
}

TEST(DxfObjects, DictionaryVariablesAndSpatialFilters) {
  toolkittest::StartedToolkit toolkit;
  ObjectRead variable(Ascii({{0, "DICTIONARYVAR"}, {5, "50"}, {330, "4F"}, {100, "DictionaryVariables"},
                             {71, "3"}, {7, "value"}}),
                      DxfReadObject);
  ASSERT_EQ(variable.result, 1);
  EXPECT_EQ(variable.data.dictionaryVar.schema, 3);
  EXPECT_STREQ(variable.data.dictionaryVar.value, "value");

  std::vector<std::pair<int, std::string>> groups = {
      {0, "SPATIAL_FILTER"}, {5, "60"}, {330, "5F"}, {100, "AcDbFilter"}, {100, "AcDbSpatialFilter"}, {70, "4"},
      {10, "1"}, {20, "2"}, {10, "3"}, {20, "4"}, {10, "5"}, {20, "6"}, {10, "7"}, {20, "8"},
      {210, "0"}, {220, "0"}, {230, "1"}, {11, "0"}, {21, "0"}, {31, "0"}, {71, "1"}, {72, "0"}, {73, "0"}};
  // The values are simply 0 to 23, so a number found in a matrix tells which group it came from.
  for (int k = 0; k < 24; ++k) groups.push_back({40, std::to_string(k)});
  std::string snippet;
  for (const auto& [code, value] : groups) snippet += std::to_string(code) + "\n" + value + "\n";
  ObjectRead filter(snippet, DxfReadObject);
  ASSERT_EQ(filter.result, 1);
  const SpatialFilterData& data = filter.data.spatialFilter;
  EXPECT_EQ(data.count, 4);
  const std::vector<u8> bytes = Bytes(data.boundary);
  // Four corners with two coordinates of 8 bytes: 4 * 2 * 8 = 64.
  ASSERT_EQ(bytes.size(), 64u);
  double values[8];
  std::memcpy(values, bytes.data(), 64);
  // Corners are stored as x, y pairs in file order, which the snippet numbers 1 to 8.
  for (int k = 0; k < 8; ++k) EXPECT_EQ(values[k], k + 1.0);
  // Column by column: value k at row k mod 4, column k div 4.
  EXPECT_EQ(data.inverse[1][0], 1.0);
  // Value 4 starts the second column, 4 mod 4 = 0 and 4 div 4 = 1. A reader going row by row would
  // put 4 at [1][1] instead.
  EXPECT_EQ(data.inverse[0][1], 4.0);
  // The first twelve values fill inverse and the next twelve fill clip, so its last cell is 12 + 2
  // * 4 + 3 = 23.
  EXPECT_EQ(data.clip[3][2], 23.0);
  EXPECT_TRUE(filter.AtSectionEnd());
}

TEST(DxfObjects, ProxiesAndDeclaredClasses) {
  toolkittest::StartedToolkit toolkit;
  ObjectRead proxy(Ascii({{0, "ACAD_PROXY_OBJECT"},
                          {5, "70"},
                          {100, "AcDbProxyObject"},
                          {90, "499"},
                          {91, "520"},
                          {93, "9999"},
                          {310, "0102"},
                          {330, "A"},
                          {340, "B"},
                          {94, "0"}}),
                   DxfReadObject);
  ASSERT_EQ(proxy.result, 1);
  // The type comes from group 91 of the object, not from the ACAD_PROXY_OBJECT name.
  EXPECT_EQ(proxy.header.type, 520);
  // Group 93 claims 9999 bits but group 310 supplies two bytes, so the size is cut to 2 * 8 = 16
  // bits.
  EXPECT_EQ(proxy.data.proxy.dataSize, 16);  // never more than the data holds
  EXPECT_EQ(proxy.data.proxy.identifierCount, 2);
  const std::vector<u8> identifiers = Bytes(proxy.data.proxy.identifiers);
  // Each reference takes 9 bytes, the 8-byte handle and then one byte for its kind. The kind bytes
  // are therefore at 8 and 9 + 8 = 17: 1 for the 330 reference and 2 for the 340 one.
  ASSERT_EQ(identifiers.size(), 18u);
  EXPECT_EQ(identifiers[8], 1);
  EXPECT_EQ(identifiers[17], 2);
  EXPECT_TRUE(proxy.AtSectionEnd());

  // An object of a declared class: re-encoded as a proxy bit stream.
  ObjectRead declared(Ascii({{0, "MY_OBJECT"}, {5, "71"}, {100, "AcDbMine"}, {70, "3"}, {330, "1C"}}),
                      [](Drawing* drawing, ObjectHeader* h, ObjectData* d, u8* x) {
                        // The class must be declared in the drawing before the read; without it
                        // MY_OBJECT would be refused like NOT_DECLARED below.
                        if (!AddClass(drawing, "MY_OBJECT", "AcDbMine", "Mine", 0, 499, 0)) return i16(0);
                        return DxfReadObject(drawing, h, d, x);
                      });
  ASSERT_EQ(declared.result, 1);
  EXPECT_EQ(declared.header.type, kObjectDeclaredClass);
  EXPECT_EQ(declared.data.proxy.identifierCount, 1);
  Drawing* drawing = declared.input.get();
  // The StreamBitRead calls take no reader argument, so they all work on the one opened here. It
  // has to be closed before the next stream is opened.
  ASSERT_EQ(OpenStreamBitReader(drawing, declared.data.proxy.data), 1);
  u32 value = 0;
  StreamBitReadLong(&value);
  EXPECT_EQ(value, 499u);
  StreamBitReadLong(&value);
  // MY_OBJECT was the last class added, so its number is one below the next free number.
  EXPECT_EQ(value, u32(NextClassNumber(drawing) - 1));
  u16 code = 0;
  char text[64] = {};
  // After the two longs come code and value pairs, and the code decides how its value must be
  // read. One wrong width would shift everything after it, so the reads below have to follow the
  // snippet exactly.
  StreamBitReadShort(&code);
  EXPECT_EQ(code, 100);
  StreamBitReadText(text);
  EXPECT_STREQ(text, "AcDbMine");
  StreamBitReadShort(&code);
  EXPECT_EQ(code, 70);
  StreamBitReadShort(&code);
  EXPECT_EQ(code, 3);
  // The reference's code stays in the data (its handle goes with the references).
  StreamBitReadShort(&code);
  EXPECT_EQ(code, 330);
  StreamBitReadShort(&code);
  // A code of 0 ends the data.
  EXPECT_EQ(code, 0);
  CloseStreamBitReader(drawing);
  EXPECT_TRUE(declared.AtSectionEnd());

  // Another program's object opens with its owner reference, not a subclass marker: the
  // reference is taken like any other, not as a text.
  ObjectRead owned(Ascii({{0, "MY_OBJECT"}, {5, "73"}, {330, "1C"}, {100, "AcDbMine"}, {70, "4"}}),
                   [](Drawing* input, ObjectHeader* h, ObjectData* d, u8* x) {
                     if (!AddClass(input, "MY_OBJECT", "AcDbMine", "Mine", 0, 499, 0)) return i16(0);
                     return DxfReadObject(input, h, d, x);
                   });
  ASSERT_EQ(owned.result, 1);
  EXPECT_EQ(owned.data.proxy.identifierCount, 1);
  ASSERT_EQ(OpenStreamBitReader(owned.input.get(), owned.data.proxy.data), 1);
  StreamBitReadLong(&value);
  StreamBitReadLong(&value);
  // No value is read after 330 because its handle is kept with the references. If the reader had
  // written one, the next short would not be 100.
  const u16 codes[] = {330, 100};
  for (u16 expected : codes) {
    StreamBitReadShort(&code);
    EXPECT_EQ(code, expected);
    if (code == 100) StreamBitReadText(text);
  }
  EXPECT_STREQ(text, "AcDbMine");
  CloseStreamBitReader(owned.input.get());

  // A name neither known nor declared: nothing read, nothing kept.
  ObjectRead unknown(Ascii({{0, "NOT_DECLARED"}, {5, "72"}, {102, "{ACAD_REACTORS"}, {330, "1"}, {102, "}"}}),
                     DxfReadObject);
  // The name is refused before any group is consumed: the next read still returns the object's own
  // group 0, and its reactors have not been touched.
  EXPECT_EQ(unknown.result, 0);
  ASSERT_EQ(DxfReadGroup(unknown.input.get()), 1);
  EXPECT_TRUE(DxfGroupIs(0, "NOT_DECLARED"));
}

TEST(DxfObjects, AFileEndingInsideAnObject) {
  toolkittest::StartedToolkit toolkit;
  const std::pair<std::string, Reader> cases[] = {
      {Ascii({{0, "DICTIONARY"}, {5, "C"}, {3, "A"}}), DxfReadDictionary},
      {Ascii({{0, "GROUP"}, {5, "C"}, {340, "A"}}), DxfReadGroupObject},
      {Ascii({{0, "MLINESTYLE"}, {5, "C"}, {2, "S"}, {71, "2"}, {49, "0.5"}}), DxfReadMlineStyle},
      {Ascii({{0, "XRECORD"}, {5, "C"}, {102, "{ACAD_REACTORS"}, {330, "1"}}), DxfReadObject},
      {Ascii({{0, "ACAD_PROXY_OBJECT"}, {5, "C"}, {310, "00"}}), DxfReadObject},
  };
  for (const auto& [bytes, reader] : cases) {
    SCOPED_TRACE(bytes);
    // DxfInput is used directly because ObjectRead would append an ENDSEC, and these snippets must
    // run out in the middle of an object.
    DxfInput input(bytes);
    ObjectHeader header{};
    ObjectData data;
    std::memset(&data, 0, sizeof data);
    u8 hasXData = 0;
    // Cleared for each case so that an error left by the previous reader cannot satisfy the check
    // below.
    gToolkitContext->error = 0;
    // Each reader must return 0 although it has already taken in part of the object. No
    // FreeObjectStreams follows, in keeping with ObjectRead, which frees only after success.
    EXPECT_EQ(reader(input.get(), &header, &data, &hasXData), 0);
    EXPECT_EQ(gToolkitContext->error, kErrDxfNoEof) << vlcore::LastRefusal();
  }
}

TEST(DxfObjects, TheStartOfTheSection) {
  toolkittest::StartedToolkit toolkit;
  const std::string head = Ascii({{0, "SECTION"}, {2, "OBJECTS"}});
  DxfInput input(head + Ascii({{0, "DICTIONARY"}}));
  // Until the drawing knows where its objects begin there is nowhere to go, and the answer is 0.
  EXPECT_EQ(DxfStartObjects(input.get()), 0);
  // The offset is that of the first byte after the section's name group, so the next group read is
  // the first object and not the section head.
  input->dxfObjectsStart = u32(head.size());
  ASSERT_EQ(DxfStartObjects(input.get()), 1);
  EXPECT_EQ(DxfNextObjectKind(input.get()), kObjectDictionary);
}

}  // namespace
