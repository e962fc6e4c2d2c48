// R12-family entity records as the writer assembles them: the head, the common fields the
// entity flags announce, the type fields and option bits, the CRC of AC1009, the owner offset a
// SEQEND carries and the viewport numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Crc16.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "DwgR12EntityRecords.h"
#include "EntityRecords.h"
#include "OutputFile.h"
#include "ToolkitContext.h"
#include "WriterTestSupport.h"

namespace {

using namespace toolkit;
using toolkittest::WriteSession;

// Words are stored low byte first: the bytes 02 01 read as 0x0102. The casts to u8 keep a char
// above 0x7F from being sign-extended into the high byte.
u16 WordAt(const std::string& bytes, std::size_t at) { return u16(u8(bytes[at]) | u8(bytes[at + 1]) << 8); }
u32 LongAt(const std::string& bytes, std::size_t at) {
  return u32(WordAt(bytes, at)) | u32(WordAt(bytes, at + 2)) << 16;
}
double DoubleAt(const std::string& bytes, std::size_t at) {
  double value;
  // Copied rather than read through a cast pointer, because the doubles sit at odd offsets such as
  // 9.
  std::memcpy(&value, bytes.data() + at, 8);
  return value;
}

// A session writing entity records of one version, with the slots of an entity on layer 3 and
// BYLAYER.
class Records {
 public:
  // The session is built first. The slots then set are global state that the writer reads in place
  // of looking up tables, so a test that wants other values must change them after construction.
  explicit Records(i16 code, u8 handles = 0) : session_(code) {
    Drawing* context = session_.context();
    SetOutputVersion(context, code, context->header->acadver);
    context->r12.handlesFlag = handles;
    context->r12.viewportNumber = 1;
    EntityScratch& slots = gToolkitContext->entity;
    slots.layerIndex = 3;
    slots.linetypeIndex = kByLayerNew;
    slots.textStyleIndex = 0;
    slots.blockIndex = 0;
    slots.dimStyleIndex = -1;
  }
  // Writes the entity; the offset its record starts at.
  long Write(const EntityHeader& header, const EntityData& data) {
    // The position is taken before writing, so it is the offset of the record's first byte in the
    // string that Bytes returns later.
    const long at = std::ftell(session_.context()->output);
    EXPECT_EQ(DwgR12WriteEntity(session_.context(), header, data), 1);
    return at;
  }
  // Goes through the session's Closed, so it comes last in a test, after the writes and any look
  // at the context.
  std::string Bytes() { return session_.Closed(); }
  Drawing* context() { return session_.context(); }

 private:
  WriteSession session_;
};

EntityHeader Header(i16 type) {
  EntityHeader header = EntityHeaderTemplate();
  header.type = type;
  return header;
}

// The one record of an entity written alone.
std::string One(i16 code, const EntityHeader& header, const EntityData& data, u8 handles = 0,
                const std::function<void()>& slots = nullptr) {
  // The order matters: the constructor resets the slots, so the callback has to run after it and
  // before the write.
  Records records(code, handles);
  if (slots) slots();
  records.Write(header, data);
  return records.Bytes();
}

// The record's type fields: after the head, and for AC1009 before the CRC, given the bytes of
// the common fields.
std::string Fields(const std::string& record, std::size_t common, bool crc) {
  // The head is 8 bytes: type, flags, then words for the length, the layer and the options. A flat
  // AC1009 line of 42 bytes thus leaves 42 - 8 - 2 = 32 bytes of fields.
  return record.substr(8 + common, record.size() - 8 - common - (crc ? 2 : 0));
}

// Expected coordinates as raw bytes in the host's order, to be compared directly with the record.
std::string Doubles(std::initializer_list<double> values) {
  std::string bytes;
  for (double v : values) bytes.append(reinterpret_cast<const char*>(&v), 8);
  return bytes;
}

TEST(DwgR12EntityRecord, Lines) {
  EntityData flat{}, raised{};
  flat.line = LineData{{1, 2, 0}, {3, 4, 0}};
  raised.line = LineData{{1, 2, 5}, {3, 4, 0}};
  const EntityHeader line = Header(kEntityLine);

  // From AC1009 the flag 0x04 means that z is left out because it is 0 at both ends: 8 + 4 doubles
  // + 2 = 42 bytes. The raised line clears the flag and stores six doubles. In the AC1004 case
  // below the same bit has the opposite sense and announces an elevation.
  std::string record = One(kVersionAC1009, line, flat);
  EXPECT_EQ(u8(record[0]), kEntityLine);
  EXPECT_EQ(u8(record[1]), 0x04);
  EXPECT_EQ(WordAt(record, 2), record.size());
  EXPECT_EQ(WordAt(record, 4), 3);
  EXPECT_EQ(Fields(record, 0, true), Doubles({1, 2, 3, 4}));

  record = One(kVersionAC1009, line, raised);
  EXPECT_EQ(u8(record[1]), 0x00);
  EXPECT_EQ(Fields(record, 0, true), Doubles({1, 2, 5, 3, 4, 0}));

  // Before AC1006 the start z is the elevation; the end z is not written.
  record = One(kVersionAC1004, line, raised);
  EXPECT_EQ(u8(record[1]), 0x04);
  EXPECT_EQ(WordAt(record, 2), record.size());
  EXPECT_EQ(Fields(record, 0, false), Doubles({5, 1, 2, 3, 4}));
}

TEST(DwgR12EntityRecord, CommonFields) {
  EntityData point{};
  point.point.location[0] = 1;
  EntityHeader header = Header(kEntityPoint);
  header.colour = 0;
  // Colour 0: the flag and the byte; 256: neither.
  std::string record = One(kVersionAC1006, header, point);
  // Masked, because the point's z of 0 sets flag 0x04 as well.
  EXPECT_EQ(u8(record[1]) & 0x01, 0x01);
  EXPECT_EQ(u8(record[8]), 0);
  header.colour = 256;
  record = One(kVersionAC1006, header, point);
  EXPECT_EQ(u8(record[1]) & 0x01, 0);
  // Head plus x and y only. The z of 0 is dropped, and AC1006 adds no CRC.
  EXPECT_EQ(record.size(), 8u + 16);

  // BYBLOCK: one byte 255 before AC1009, the word 32766 in AC1009.
  const auto byBlock = [] { gToolkitContext->entity.linetypeIndex = kByBlockNew; };
  // The colour is still 256 and takes no byte, so the linetype is the first common field, at
  // offset 8.
  record = One(kVersionAC1006, header, point, 0, byBlock);
  EXPECT_EQ(u8(record[1]), 0x02 | 0x04);
  EXPECT_EQ(u8(record[8]), 255);
  record = One(kVersionAC1009, header, point, 0, byBlock);
  EXPECT_EQ(WordAt(record, 8), 32766);

  // Handles: the significant bytes with their count; none with HANDLING 0.
  header.handle = HandleFromValue(0x2A5);
  record = One(kVersionAC1009, header, point, 1);
  EXPECT_EQ(u8(record[1]) & 0x20, 0x20);
  // A count of 2, then 02 and A5. The Handle's high byte comes first, unlike the words of the
  // record.
  EXPECT_EQ(record.substr(8, 3), std::string("\x02\x02\xA5", 3));
  record = One(kVersionAC1009, header, point, 0);
  EXPECT_EQ(u8(record[1]) & 0x20, 0);
  EXPECT_EQ(record.size(), 8u + 16 + 2);

  // AC1009 ends with the CRC from 0xC0C1 over everything before it, counted in the length.
  header.thickness = 2.5;
  header.flags = kEntityPaperSpace;
  record = One(kVersionAC1009, header, point, 1);
  EXPECT_EQ(WordAt(record, 2), record.size());
  EXPECT_EQ(WordAt(record, record.size() - 2), Crc16(kObjectCrcSeed, record.data(), u32(record.size() - 2)));
  // The extra flags, the Handle, the thickness and the omitted z, in that order of bits.
  EXPECT_EQ(u8(record[1]), 0x40 | 0x20 | 0x08 | 0x04);
  EXPECT_EQ(u8(record[8]), 0x04);  // the extra flags: a paper-space word follows
  EXPECT_EQ(DoubleAt(record, 9), 2.5);
  // After the head come the extra flags at 8, the thickness at 9 to 16 and the three Handle bytes
  // at 17 to 19, so the paper-space word is at 20.
  EXPECT_EQ(WordAt(record, 9 + 8 + 3), 1);
  // AC1006 has no CRC and no paper-space word.
  record = One(kVersionAC1006, header, point, 1);
  // Head, thickness, Handle and two coordinates make 35 bytes. Both the word and the extra-flags
  // byte that announces it are absent.
  EXPECT_EQ(record.size(), 8u + 8 + 3 + 16);
}

TEST(DwgR12EntityRecord, PolylineAndInsertOwnersReachTheirSeqend) {
  for (bool inBlocks : {false, true}) {
    SCOPED_TRACE(inBlocks);
    Records records(kVersionAC1009);
    Drawing* context = records.context();
    // The filler moves the polyline to offset 100, so a wrongly stored 0 would show, and there is
    // room to subtract a block section start of 40.
    const std::string filler(100, 'x');
    WriteBytes(filler.data(), u16(filler.size()), context);
    // Inside blocks the owner offset counts from the start of the block section: the SEQEND must
    // hold 100 - 40 = 60 there and 100 otherwise.
    context->r12.inBlocks = inBlocks;
    context->r12.blocksStart = inBlocks ? 40 : 0;
    EntityData data{};
    // The writer remembers where the polyline began until a SEQEND uses it, so this sequence of
    // writes is what is being tested.
    const long polyline = records.Write(Header(kEntityPolyline), data);
    records.Write(Header(kEntityVertex), data);
    records.Write(Header(kEntityVertex), data);
    const long seqend = records.Write(Header(kEntitySeqEnd), data);
    // A SEQEND with nothing pending, and an INSERT without attributes, carry no offset.
    data.insert.block = toolkit::Handle{};
    const long insert = records.Write(Header(kEntityInsert), data);
    const long lone = records.Write(Header(kEntitySeqEnd), data);
    const std::string bytes = records.Bytes();
    // Head, the four-byte owner offset and the CRC. The lone SEQEND below lacks the offset, which
    // shows that the first one used up the pending owner.
    EXPECT_EQ(WordAt(bytes, std::size_t(seqend) + 2), 8 + 4 + 2);
    EXPECT_EQ(LongAt(bytes, std::size_t(seqend) + 8), u32(polyline - (inBlocks ? 40 : 0)));
    // Bit 0x80 would announce that attributes follow the INSERT.
    EXPECT_EQ(u8(bytes[std::size_t(insert) + 1]) & 0x80, 0);
    EXPECT_EQ(WordAt(bytes, std::size_t(lone) + 2), 8 + 2);
  }
}

TEST(DwgR12EntityRecord, TypeFields) {
  // One entity per case: `options` is the word at offset 6 of the head and `fields` the exact
  // bytes after the head, without the CRC.
  struct Case {
    const char* name;
    i16 code;
    i16 type;
    std::function<void(EntityData&)> fill;
    u16 options;
    std::string fields;
  };
  // Fields at their default values are left out and the options say which ones are present. In the
  // 3D face only the second corner has a z other than 0, so bit 0x02 is set and that corner alone
  // takes three doubles.
  const std::vector<Case> cases = {
      {"polyface face", kVersionAC1009, kEntityVertex,
       [](EntityData& e) {
         // A location that must not reach the file: the expected bytes hold just the three
         // indices, with -3 as FD FF.
         e.vertex.location[0] = 9;
         e.vertex.faceCount = 3;
         e.vertex.faces[0] = 1;
         e.vertex.faces[1] = 2;
         e.vertex.faces[2] = -3;
       },
       0x4000 | 0x20 | 0x40 | 0x80, std::string("\x01\x00\x02\x00\xFD\xFF", 6)},
      {"text aligned at the origin, AC1009", kVersionAC1009, kEntityText,
       [](EntityData& e) {
         e.text.options.height = 2;
         e.text.options.xScale = 1;
         // A vertical alignment makes AC1009 write the alignment point even though it is 0, 0,
         // followed by the alignment byte. In the expected bytes the literal is split before the
         // A, since the hex escape would otherwise swallow it as another digit.
         e.text.options.vertical = 2;
         std::strcpy(e.text.text, "A");
       },
       0x40 | 0x100, Doubles({0, 0, 2}) + std::string("\x01\x00" "A", 3) + Doubles({0, 0}) + "\x02"},
      {"text aligned at the origin, AC1006", kVersionAC1006, kEntityText,
       [](EntityData& e) {
         e.text.options.height = 2;
         e.text.options.xScale = 1;
         // The same text in AC1006 loses its alignment: the options are 0 and the record ends with
         // the string.
         e.text.options.vertical = 2;
         std::strcpy(e.text.text, "A");
       },
       0, Doubles({0, 0, 2}) + std::string("\x01\x00" "A", 3)},
      {"insert scaled in x and arrayed", kVersionAC1009, kEntityInsert,
       [](EntityData& e) {
         // Only the x scale and the column count differ from 1, so they alone follow the block
         // index and the insertion point. The y and z scales, the rotation and the row count are
         // left out.
         e.insert.scale[0] = 2;
         e.insert.scale[1] = e.insert.scale[2] = 1;
         e.insert.rows = 1;
         e.insert.columns = 3;
       },
       0x01 | 0x10, std::string("\x00\x00", 2) + Doubles({0, 0, 2}) + std::string("\x03\x00", 2)},
      {"circle", kVersionAC1002, kEntityCircle, [](EntityData& e) { e.circle = CircleData{{1, 2, 0}, 3}; }, 0,
       Doubles({1, 2, 3})},
      {"3D face, AC1004", kVersionAC1004, kEntity3dFace,
       [](EntityData& e) { e.face = FaceData{{{0, 0, 0}, {1, 0, 2}, {1, 1, 0}, {0, 1, 0}}, 0}; }, 0x02,
       Doubles({0, 0, 1, 0, 2, 1, 1, 0, 1})},
      {"linear dimension, AC1009", kVersionAC1009, kEntityDimension,
       [](EntityData& e) {
         // The definition point keeps its z, and the points in between are written although they
         // are 0. The rotation is the last of the twelve doubles.
         e.dimension.definition[2] = 1;
         e.dimension.rotation = 0.5;
       },
       0x08 | 0x10 | 0x100,
       std::string("\x00\x00", 2) + Doubles({0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0.5})},
      {"shape", kVersionAC1009, kEntityShape,
       [](EntityData& e) {
         e.shape.size = 1;
         e.shape.number = 7;
         e.shape.xScale = 1;
       },
       0x02, Doubles({0, 0, 1}) + std::string("\x07\x00", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntityData data{};
    c.fill(data);
    const std::string record = One(c.code, Header(c.type), data);
    EXPECT_EQ(WordAt(record, 6), c.options);
    // No common fields are expected, since the header has no Handle, thickness or colour of its
    // own to write. The two CRC bytes are cut off from AC1009 on.
    EXPECT_EQ(Fields(record, 0, c.code >= kVersionAC1009), c.fields);
  }
}

TEST(DwgR12EntityRecord, ViewportsAreNumberedAndTheirOffsetsKept) {
  Records records(kVersionAC1009);
  EntityData data{};
  data.viewport.width = 4;
  std::vector<long> at;
  for (int i = 0; i < 200; ++i) at.push_back(records.Write(Header(kEntityViewport), data));
  const DwgR12HeaderState& r12 = records.context()->r12;
  // Fatal on a mismatch, so the loop below does not compare offsets that were not recorded. The
  // state is read before Bytes closes the session.
  ASSERT_EQ(r12.viewportCount, 200);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(r12.viewportOffsets[i], at[std::size_t(i)]);
  const std::string bytes = records.Bytes();
  // The number is a word 40 bytes into the type fields and counts from 1, so the viewport at index
  // 199 carries 200.
  for (int i : {0, 1, 2, 199}) EXPECT_EQ(WordAt(bytes, std::size_t(at[std::size_t(i)]) + 8 + 40), i + 1);
}

}  // namespace
