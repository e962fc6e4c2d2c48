// The start of an R13/R14 file and its header variables section, read back bit by bit.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BitReader.h"
#include "Crc16.h"
#include "DrawingTestSupport.h"
#include "DwgR13FileWriter.h"
#include "DwgR13Header.h"
#include "DwgR13TestSupport.h"
#include "DxfTextSupport.h"
#include "EntityLists.h"
#include "HeaderRecord.h"
#include "ObjectFrames.h"

using namespace toolkit;
using toolkittest::BitsBack;
using toolkittest::H;
using toolkittest::LittleU16;
using toolkittest::LittleU32;
using toolkittest::NewDrawingFixture;
using toolkittest::R13Session;
using toolkittest::ReadCodedHandle;

namespace {

using toolkit::Handle;

// Writes the file start and header of a new drawing; the bytes.
std::vector<u8> WriteNewHeader(R13Session& session, Drawing* source, const HeaderRecord* header = nullptr) {
  Drawing* context = session.context();
  *context->header = header ? *header : *source->header;
  // The header section refers to the control objects, layouts and linetypes by handle and takes
  // them from the context, so they must be filled in before the write. The tests then compare what
  // they read with the source.
  std::memcpy(context->controls, source->controls, sizeof context->controls);
  context->modelSpaceBlock = source->modelSpaceBlock;
  context->paperSpaceBlock = source->paperSpaceBlock;
  context->byLayerLinetype = source->byLayerLinetype;
  context->byBlockLinetype = source->byBlockLinetype;
  // An arbitrary handle for the dictionary, which the session's empty context does not have yet.
  context->namedObjectDictionary = H(0x99);
  EXPECT_EQ(DwgR13WriteHeader(source, context, *context->header), 1);
  return session.Bytes();
}

TEST(DwgR13HeaderTest, FileStartByVersion) {
  for (i16 code : {i16(5), i16(6)}) {
    R13Session session(code);
    NewDrawingFixture source;
    const std::vector<u8> bytes = WriteNewHeader(session, source.get());
    const std::string version(bytes.begin(), bytes.begin() + 6);
    EXPECT_EQ(version, code == 5 ? "AC1012" : "AC1014");
    EXPECT_EQ(bytes[11], 4);
    EXPECT_EQ(bytes[12], 1);
    EXPECT_EQ(LittleU16(bytes, 19), u16(source->header->dwgcodepage));
    const u32 locators = LittleU32(bytes, 21);
    EXPECT_EQ(locators, code == 5 ? 4u : 5u);
    // The locators start at byte 25 and take nine bytes each, the first of them the record's own
    // number.
    for (u32 i = 0; i < locators; ++i) EXPECT_EQ(bytes[25 + 9 * i], i);
    // Everything after the locators lies 9 bytes later for R14.
    const std::size_t sentinel = code == 5 ? 0x3F : 0x48;
    EXPECT_EQ(std::memcmp(&bytes[sentinel], kR13FileHeaderSentinel, 16), 0) << code;
    EXPECT_EQ(std::memcmp(&bytes[sentinel + 16], kR13HeaderBegin, 16), 0) << code;
    // The recorded start is that of the opening sentinel, and the size includes both sentinels. As
    // nothing has been written after the header yet, it reaches to the end of the bytes.
    EXPECT_EQ(session.state().headerStart, sentinel + 16);
    EXPECT_EQ(session.state().headerSize, bytes.size() - (sentinel + 16));
  }
}

// Checks the frame around the section first, then reads every field. The bit stream has no
// markers, so a field too many or too few shifts all that follows; the known values on the way and
// the few bits left at the end show that the layout is in step.
TEST(DwgR13HeaderTest, SectionIsSizedCheckedAndReadsBack) {
  R13Session session(6);
  NewDrawingFixture source;
  HeaderRecord header = *source->header;
  header.handseed = H(0x1234);
  header.ltscale = 1.0;
  header.orthomode = 1;
  header.attdia = 1;
  header.current.layer = H(0x10);
  const std::vector<u8> bytes = WriteNewHeader(session, source.get(), &header);
  // Skips the sentinel, so that begin is the position of the size field.
  const std::size_t begin = session.state().headerStart + 16;
  const u32 n = LittleU32(bytes, begin);
  // The size n counts the data alone: before it stand four bytes of size, after it two of check
  // value and 16 of sentinel.
  ASSERT_EQ(begin + 4 + n + 2 + 16, bytes.size());
  // The check value starts from 0xC0C1 and covers the size field as well as the data, hence 4 + n
  // bytes.
  EXPECT_EQ(LittleU16(bytes, begin + 4 + n), Crc16(0xC0C1, &bytes[begin], 4 + n));
  EXPECT_EQ(std::memcmp(&bytes[begin + 4 + n + 2], kR13HeaderEnd, 16), 0);

  BitsBack back(&bytes[begin + 4], n);
  double real = 0;
  ReadBitDouble(&real);
  EXPECT_EQ(real, 412148564080.0);
  for (int i = 0; i < 3; ++i) {
    ReadBitDouble(&real);
    EXPECT_EQ(real, 1.0);
  }
  char text[600];
  for (int i = 0; i < 4; ++i) ReadBitText(text, sizeof text);
  EXPECT_EQ(ReadBitLong(), 24u);
  EXPECT_EQ(ReadBitLong(), 0u);
  EXPECT_EQ(ReadBitShort(), 0);
  Handle handle{};
  EXPECT_EQ(ReadCodedHandle(&handle), 5);
  EXPECT_EQ(handle, Handle{});  // no paper-space viewports
  // The third bit of the first flag byte and the fourth of the third are always 0.
  EXPECT_EQ(ReadBitRawChar(), 0xD6 | 0x08);
  EXPECT_EQ(ReadBitRawChar(), 0x20 | 0x10 | 0x01);          // BLIPMODE, USRTIMER, ATTREQ
  EXPECT_EQ(ReadBitRawChar(), 0x80 | 0x40 | 0x20 | 0x08 | 0x01);  // ... TILEMODE, DELOBJ
  ReadBit();
  ReadBit();
  for (int i = 0; i < 12 + 5 + 14; ++i) ReadBitShort();
  // Default BD values of 1.0 take their two-bit form.
  const std::uint64_t before = BitsRemaining();
  ReadBitDouble(&real);
  EXPECT_EQ(real, 1.0);
  // The two-bit form stands for 1.0 by itself; a double stored in full would take 2 + 64 = 66
  // bits.
  EXPECT_EQ(before - BitsRemaining(), 2u);
  for (int i = 0; i < 8 + 5 + 7; ++i) ReadBitDouble(&real);
  ReadBitText(text, sizeof text);
  EXPECT_STREQ(text, "acad");
  for (int i = 0; i < 8; ++i) ReadBitLong();
  ReadBitShort();
  // The seed is written with code 0, unlike the references around it, because it names no object.
  EXPECT_EQ(ReadCodedHandle(&handle), 0);
  EXPECT_EQ(handle, H(0x1234));
  EXPECT_EQ(ReadCodedHandle(&handle), 5);
  EXPECT_EQ(handle, H(0x10));
  for (int i = 0; i < 4; ++i) ReadCodedHandle(&handle);
  double point[3];
  // The same run of points, limits and one handle is stored twice, once for each space.
  for (int space = 0; space < 2; ++space) {
    for (int i = 0; i < 3; ++i) ReadBit3dPoint(point);
    ReadBitRaw2dPoint(point);
    ReadBitRaw2dPoint(point);
    ReadBitDouble(&real);
    for (int i = 0; i < 3; ++i) ReadBit3dPoint(point);
    ReadCodedHandle(&handle);
  }
  ReadBitRawChar();
  // Fifteen fields, of which numbers 0, 1, 2, 5, 6 and 10 are single bits and the other nine whole
  // bytes. The casts to void give both branches one type.
  for (int i = 0; i < 15; ++i) (i < 3 || i == 5 || i == 6 || i == 10) ? void(ReadBit()) : void(ReadBitRawChar());
  for (int i = 0; i < 6; ++i) ReadBitShort();
  ReadCodedHandle(&handle);
  for (int i = 0; i < 17; ++i) ReadBitDouble(&real);
  for (int i = 0; i < 5; ++i) ReadBitText(text, sizeof text);
  for (int i = 0; i < 3; ++i) ReadBitShort();
  // The control handles follow the order of the controls array, all with the owner code 3.
  for (int i = 0; i < kControlHandleCount; ++i) {
    EXPECT_EQ(ReadCodedHandle(&handle), 3);
    EXPECT_EQ(handle, source->controls[i]) << i;
  }
  // The codes of the last eight handles: the third is an owner reference, the others are pointers.
  const int codes[] = {5, 5, 3, 5, 5, 5, 5, 5};
  for (int code : codes) EXPECT_EQ(ReadCodedHandle(&handle), code);
  EXPECT_FALSE(BitReaderFailed());
  EXPECT_LT(BitsRemaining(), 8u);  // only the last byte's padding is left
}

// The current viewport is looked up in two steps: the listed viewport with status 1 is found, then
// its handle is translated to that of its entity header through vxPairs. With fewer than two
// viewports the result is null.
TEST(DwgR13HeaderTest, CurrentViewportOnlyFromTwoOrMoreListed) {
  R13Session session(6);
  toolkittest::TestDrawing drawing;
  auto addViewport = [&](u64 handle, i16 status) {
    EntityHeader header = EntityHeaderTemplate();
    EntityData data{};
    header.type = kEntityViewport;
    header.handle = H(handle);
    header.flags = kEntityPaperSpace;
    data.viewport.status = status;
    data.viewport.identifier = status;
    ASSERT_EQ(AddEntity(drawing.get(), drawing->paperSpace, header, data), 1);
  };
  // Each pair is a viewport and its entity header. The first has no viewport, so there is one pair
  // more than viewports.
  Handle pairs[3][2] = {{Handle{}, H(0x40)}, {H(0x20), H(0x41)}, {H(0x21), H(0x42)}};
  session.state().vxPairs = pairs;
  session.state().vxCount = 3;
  addViewport(0x20, 1);
  EXPECT_EQ(DwgR13FindCurrentViewport(drawing.get(), session.context()), Handle{});  // a single one
  addViewport(0x21, 2);
  // Viewport 0x20 has status 1, and its pair gives 0x41; the result is also kept in the state.
  EXPECT_EQ(DwgR13FindCurrentViewport(drawing.get(), session.context()), H(0x41));
  EXPECT_EQ(session.state().currentViewport, H(0x41));
  // Without a translation the null handle keeps the section in step.
  session.state().vxCount = 1;
  // With the count at 1 just the pair without a viewport is searched, so 0x20 is not found.
  EXPECT_EQ(DwgR13FindCurrentViewport(drawing.get(), session.context()), Handle{});
  // The pairs are a local array that ends before the session does, so the state must not keep
  // pointing to it.
  session.state().vxPairs = nullptr;
  session.state().vxCount = 0;
}

TEST(DwgR13HeaderTest, AHeaderBeyondTheBitBufferFailsAndWritesNoSection) {
  R13Session session(6);
  NewDrawingFixture source;
  HeaderRecord header = *source->header;
  Drawing* context = session.context();
  *context->header = header;
  // Texts of the header are short; a section cannot pass the buffer with them, so shrink the
  // view of the buffer instead by writing a long run before the section is measured.
  StartObjectBits(context);
  // 20,000 bytes are more than the bit buffer takes, so the overflow has happened before the
  // section is measured.
  for (int i = 0; i < 20000; ++i) WriteBitRawChar(0xAA);
  EXPECT_EQ(DwgR13WriteSizedSection(context), 0);
  EXPECT_EQ(gToolkitContext->error, kErrR13Sections);
  // Not even a sentinel or size is written, as the failure is noticed before the output starts.
  EXPECT_TRUE(session.Bytes().empty());
}

}  // namespace

namespace {

// The second header's handle records: record number to the handle, read from its section.
std::map<int, Handle> SecondHeaderRecords(const std::vector<u8>& bytes, int locators) {
  std::map<int, Handle> records;
  // Skips the sentinel and the size field, 20 bytes in all.
  BitsBack back(&bytes[16 + 4], bytes.size() - 20);
  ReadBitLong();
  for (int i = 0; i < 12; ++i) ReadBitRawChar();
  for (int i = 0; i < 4; ++i) ReadBit();
  for (int i = 0; i < 4; ++i) ReadBitRawChar();
  // The caller passes the number of locators, 4 for R13 and 5 for R14, since it decides where the
  // records begin.
  for (int i = 0; i < locators; ++i) {
    ReadBitRawChar();
    ReadBitLong();
    ReadBitLong();
  }
  const int count = ReadBitShort();
  for (int r = 0; r < count; ++r) {
    const int n = ReadBitRawChar();
    const int number = ReadBitRawChar();
    Handle handle{};
    // The bytes come high first and are set to the right in the eight of a handle: for 0x1234, n
    // is 2 and they go to bytes 6 and 7. With n 0 the handle stays null.
    for (int i = 0; i < n && i < 8; ++i) handle.bytes[8 - n + i] = ReadBitRawChar();
    records[number] = handle;
  }
  return records;
}

TEST(DwgR13SecondHeaderTest, DictionariesNotFoundAreNullRecords) {
  for (i16 code : {i16(5), i16(6)}) {
    R13Session session(code);
    NewDrawingFixture source;
    // The writer takes the control handles and the named object dictionary from the context, and
    // the seed and two more dictionaries as arguments.
    std::memcpy(session.context()->controls, source->controls, sizeof source->controls);
    session.context()->namedObjectDictionary = H(0x99);
    ASSERT_EQ(DwgR13WriteSecondHeader(source.get(), session.context(), H(0x1234), Handle{}, Handle{}), 1);
    const std::vector<u8> bytes = session.Bytes();
    const std::map<int, Handle> records = SecondHeaderRecords(bytes, code == 5 ? 4 : 5);
    // The map is keyed by record number, so 14 entries also mean 14 different numbers.
    ASSERT_EQ(records.size(), 14u);
    EXPECT_EQ(records.at(0), H(0x1234));
    EXPECT_EQ(records.at(1), source->controls[kControlBlockRecord]);
    EXPECT_EQ(records.at(11), H(0x99));
    // The two dictionaries passed as null keep their records, with no handle bytes, so the count
    // stays at 14.
    EXPECT_EQ(records.at(12), Handle{});
    EXPECT_EQ(records.at(13), Handle{});
    // The size field counts itself, the data, the check value and, for R14, eight zeros.
    EXPECT_EQ(bytes.size(), 16 + LittleU32(bytes, 16) + 16) << code;
  }
}

}  // namespace
