// The R12-family header block written and read back through its one layout: the block's length
// and constants by version, the fields the writer maps, and the header lengths at which the
// reader takes the late fields.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "BufferedFile.h"
#include "Crc16.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "DwgR12HeaderBlock.h"
#include "DwgR12HeaderLayout.h"
#include "DwgR12HeaderUnpack.h"
#include "ToolkitContext.h"
#include "WriterTestSupport.h"

namespace {

using namespace toolkit;
using toolkittest::WriteSession;

// The bytes are joined low byte first, so 0F 00 gives 15. Each goes through u8 before the shift,
// because a plain char of 0x80 or more may be negative and would fill the high bits. The caller
// must make sure that offset + 1 lies inside the string.
u16 WordAt(const std::string& bytes, std::size_t offset) {
  return u16(u8(bytes[offset]) | u8(bytes[offset + 1]) << 8);
}
// Copies the eight bytes instead of casting the pointer, since offsets such as 0x251 are not
// aligned for a double. The value comes out right only where the host stores doubles in the file's
// byte order.
double DoubleAt(const std::string& bytes, std::size_t offset) {
  double value;
  std::memcpy(&value, bytes.data() + offset, 8);
  return value;
}

// Gives every field of the layout, and the variables placed by hand, a value of its own.
void FillDistinct(HeaderRecord* header) {
  int count = 0;
  const R12HeaderField* fields = R12HeaderFields(&count);
  for (int i = 0; i < count; ++i) {
    // The table holds the place of a member as a byte offset into HeaderRecord, so a field is
    // filled through raw bytes and the branch on its kind has to pick the right width.
    u8* value = reinterpret_cast<u8*>(header) + fields[i].member;
    const R12HeaderField& field = fields[i];
    if (field.kind == kR12Text) {
      // Field 12 gets "T12". The copy takes the terminating zero too, because the read-back test
      // compares text up to and including it.
      std::string text = "T" + std::to_string(i);
      std::memcpy(value, text.c_str(), text.size() + 1);
    } else if (field.kind == kR12Word) {
      const i16 word = i16(100 + i);
      std::memcpy(value, &word, 2);
    } else if (field.kind == kR12Byte) {
      *value = u8(i);
    } else if (field.kind == kR12Date) {
      // A date is two 32-bit halves. Field 3 gets 2450003 and 3000, so swapped halves or a
      // neighbouring date would show up.
      const i32 halves[2] = {2450000 + i, 1000 * i};
      std::memcpy(value, halves, 8);
    } else {
      // The field's size tells how many doubles it holds. With i = 10 and three doubles the values
      // are 10.25, 10.5 and 10.75, so a swapped pair of coordinates is noticed as well as a
      // swapped field.
      for (u32 k = 0; k < R12FieldSize(field) / 8; ++k) {
        const double d = i + 0.25 * (k + 1);
        std::memcpy(value + 8 * k, &d, 8);
      }
    }
  }
  // These give useri 7 to 11 and userr 1.5 to 5.5. The threshold rows rely on two of them:
  // useri[0] is 7 and userr[4] is 5.5.
  for (int i = 0; i < 5; ++i) {
    header->useri[i] = i16(7 + i);
    header->userr[i] = 1.5 + i;
  }
  // At 26 characters the name is longer than the 14 that fit the first menu piece, so it has to be
  // split on writing and joined again on reading.
  std::strcpy(header->menu, "ACAD-MENU-WITH-A-LONG-NAME");
  header->mirrtext = 1;
  header->worldview = 0;
  header->visretain = 1;
  header->dwgcodepage = 30;
  // Handling must be on for the seed to reach the block: with handling 0 the writer stores eight
  // zero bytes in its place.
  header->handling = 1;
  header->handseed = HandleFromValue(0x2A5);
}

// A written block and the drawing that reads it back.
struct Block {
  std::string bytes;
  std::string path;
};

Block Write(WriteSession& session, i16 code, const HeaderRecord& header) {
  Drawing* context = session.context();
  SetOutputVersion(context, code, context->header->acadver);
  EXPECT_EQ(DwgR12WriteHeaderBlock(context, &header), 1);
  // Braced initialisers run from left to right, so the session is closed and its bytes are taken
  // before the path is handed out for reading.
  return {session.Closed(), session.path()};
}

// Puts a drawing into the state in which DwgR12UnpackHeader expects it: version and header length
// set, the first kR12HeaderRestStart bytes in the shared input buffer, the file standing right
// after them, and the first menu piece already in the record. The buffer is global, so a Reading
// must be unpacked before the next one is built.
class Reading {
 public:
  Reading(const Block& block, i16 code, i32 headerLength) : drawing_(std::make_unique<Drawing>()) {
    drawing_->version = code;
    drawing_->r12.headerLength = headerLength;
    // Starts from zeros, so a variable the reader leaves alone reads as 0 and can be told from one
    // it sets to a default, such as worldview 1.
    header_ = {};
    // The header reader has read up to USERI and left the file there.
    std::memcpy(gToolkitContext->inputBuffer, block.bytes.data(), kR12HeaderRestStart);
    drawing_->file = BufferedFileOpen(block.path.c_str());
    EXPECT_NE(drawing_->file, nullptr);
    BufferedFileSeek(drawing_->file, kR12HeaderRestStart, SEEK_SET);
    std::memcpy(header_.menu, block.bytes.data() + kR12OffsetMenuStart, kR12MenuFirstPart);
  }
  // The body runs before drawing_ is destroyed, so the file pointer is still there to be closed.
  ~Reading() { BufferedFileClose(drawing_->file); }
  i16 Unpack(u32 rest) { return DwgR12UnpackHeader(drawing_.get(), &header_, rest); }
  Drawing* drawing() { return drawing_.get(); }
  HeaderRecord header_;

 private:
  std::unique_ptr<Drawing> drawing_;
};

// The count of bytes the reader still has to fetch: the version's whole block less the part
// already in the input buffer.
u32 RestOf(i16 code) { return kR12HeaderBlockLengths[code] - kR12HeaderRestStart; }

TEST(DwgR12HeaderLayout, FieldsDoNotOverlapAndFitTheirVersion) {
  int count = 0;
  const R12HeaderField* fields = R12HeaderFields(&count);
  for (int i = 0; i < count; ++i) {
    const u32 end = fields[i].offset + R12FieldSize(fields[i]);
    // The field is measured against the block of the first version that has it, so a late field
    // may not lean on the length of a later version.
    EXPECT_LE(end, kR12HeaderBlockLengths[fields[i].firstCode]) << "field at " << fields[i].offset;
    // Fields may touch or leave a gap. The same check holds the table to ascending offsets, since
    // a field placed before its predecessor would fail it.
    if (i + 1 < count) { EXPECT_LE(end, fields[i + 1].offset) << "field at " << fields[i].offset; }
  }
}

TEST(DwgR12HeaderBlock, LengthsConstantsAndCrcByVersion) {
  for (i16 code = 0; code <= kVersionAC1009; ++code) {
    SCOPED_TRACE(code);
    WriteSession session(code);
    HeaderRecord header = *session.context()->header;
    // Gives the last user real a value that can be recognised: in AC1002 it is the final eight
    // bytes of the block.
    header.userr[4] = 9.75;
    const Block block = Write(session, code, header);
    // This has to stop the test, because the fixed offsets below would reach past the end of a
    // shorter string.
    ASSERT_EQ(block.bytes.size(), kR12HeaderBlockLengths[code]);
    EXPECT_EQ(block.bytes.substr(0, 6), kVersionStrings[code]);
    // Indexed by version code from 0, so a version added to the loop needs its byte here too.
    constexpr u8 kVersionBytes[] = {0x72, 0x7A, 0x81, 0xA0, 0xCD};
    EXPECT_EQ(u8(block.bytes[0x11]), kVersionBytes[code]);
    EXPECT_EQ(WordAt(block.bytes, 0x14C), 15);
    EXPECT_EQ(WordAt(block.bytes, 0x317), 100);
    EXPECT_EQ(DoubleAt(block.bytes, 0x251), code <= kVersionAC1004 ? 1.0 : 0.0);
    if (code == kVersionAC1002) { EXPECT_EQ(DoubleAt(block.bytes, block.bytes.size() - 8), 9.75); }
    if (code == kVersionAC1009) {
      // The sum covers the block without its own last two bytes. It is run from 0 and then XORed
      // with kR12HeaderCrcSeed, which is the form the writer stores.
      const u16 crc = Crc16(0, block.bytes.data(), u32(block.bytes.size() - 2)) ^ kR12HeaderCrcSeed;
      EXPECT_EQ(WordAt(block.bytes, block.bytes.size() - 2), crc);
    }
  }
}

TEST(DwgR12HeaderBlock, EveryVariableReadsBackUnchanged) {
  for (i16 code = 0; code <= kVersionAC1009; ++code) {
    SCOPED_TRACE(code);
    WriteSession session(code);
    HeaderRecord written = *session.context()->header;
    FillDistinct(&written);
    // These indexes belong to the drawing and not to the header record, so FillDistinct does not
    // reach them and they are set on the writing context.
    session.context()->r12.currentLinetype = 5;
    session.context()->r12.currentUcs = 2;
    session.context()->r12.currentDimStyle = 3;
    session.context()->r12.currentPaperUcs = 4;
    session.context()->r12.located[kLocatedUcs] = {105, 2, 4000};
    const Block block = Write(session, code, written);
    // A header length of 300 lies above the highest threshold tested below, 205, so the late
    // fields of each version are taken.
    Reading reading(block, code, 300);
    ASSERT_EQ(reading.Unpack(RestOf(code)), 1);
    const HeaderRecord& read = reading.header_;
    int count = 0;
    const R12HeaderField* fields = R12HeaderFields(&count);
    for (int i = 0; i < count; ++i) {
      // Passes over the fields before kR12HeaderUnpackStart, which this reader does not fill, and
      // those the version does not have. Both would still be zero in the record read.
      if (fields[i].offset < kR12HeaderUnpackStart || code < fields[i].firstCode || code > fields[i].lastCode) continue;
      const u8* a = reinterpret_cast<const u8*>(&written) + fields[i].member;
      const u8* b = reinterpret_cast<const u8*>(&read) + fields[i].member;
      // Text is compared through its terminator, four bytes for "T12", because what follows the
      // terminator is not part of the value. Other kinds are compared over their full size.
      const u32 size = fields[i].kind == kR12Text ? u32(std::strlen(reinterpret_cast<const char*>(a)) + 1)
                                                  : R12FieldSize(fields[i]);
      EXPECT_EQ(std::memcmp(a, b, size), 0) << "field at 0x" << std::hex << fields[i].offset;
    }
    EXPECT_STREQ(read.menu, written.menu);
    EXPECT_EQ(std::memcmp(read.useri, written.useri, sizeof read.useri), 0);
    EXPECT_EQ(std::memcmp(read.userr, written.userr, sizeof read.userr), 0);
    EXPECT_EQ(reading.drawing()->r12.currentLinetype, 5);
    if (code >= kVersionAC1004) { EXPECT_EQ(read.mirrtext, 1); }
    if (code >= kVersionAC1006) {
      EXPECT_EQ(read.worldview, 0);
      EXPECT_EQ(read.handling, 1);
      EXPECT_EQ(read.handseed, written.handseed);
      EXPECT_EQ(reading.drawing()->handSeed, written.handseed);
      EXPECT_EQ(reading.drawing()->r12.currentUcs, 2);
      EXPECT_EQ(reading.drawing()->r12.located[kLocatedUcs].start, 4000);
      // The code page is stored from AC1009 on; an AC1006 block gives 0 although 30 was set before
      // writing.
      EXPECT_EQ(read.dwgcodepage, code == kVersionAC1009 ? 30 : 0);
    }
    if (code == kVersionAC1006) { EXPECT_EQ(reading.drawing()->r12.ac1006Field, 0); }
    if (code == kVersionAC1009) {
      EXPECT_EQ(read.visretain, 1);
      EXPECT_EQ(reading.drawing()->r12.currentDimStyle, 3);
      EXPECT_EQ(reading.drawing()->r12.currentPaperUcs, 4);
      EXPECT_EQ(reading.drawing()->r12.blockCrc, WordAt(block.bytes, kR12OffsetCrc));
    }
  }
}

TEST(DwgR12HeaderBlock, ByLayerLinetypeIsWrittenByVersionAndReadAsOne) {
  for (i16 code : {kVersionAC1006, kVersionAC1009}) {
    WriteSession session(code);
    session.context()->r12.currentLinetype = kByLayerNew;
    const Block block = Write(session, code, *session.context()->header);
    // The same by-layer index goes out as 256 in AC1006 and as 32767 in AC1009. The reader has to
    // turn both back into kByLayerNew, or later code would take 256 for an ordinary linetype
    // index.
    EXPECT_EQ(WordAt(block.bytes, kR12OffsetLinetype), code == kVersionAC1006 ? 256 : 32767);
    Reading reading(block, code, 300);
    ASSERT_EQ(reading.Unpack(RestOf(code)), 1);
    EXPECT_EQ(reading.drawing()->r12.currentLinetype, kByLayerNew);
  }
}

TEST(DwgR12HeaderBlock, HandleSeedMenuAndFixedZeros) {
  WriteSession session(kVersionAC1009);
  HeaderRecord header = *session.context()->header;
  header.handling = 0;
  // A seed other than zero, so the zeros expected below can come only from handling being off.
  header.handseed = HandleFromValue(0x1234);
  std::strcpy(header.menu, "ABCDEFGHIJKLMNOPQRS");
  const Block block = Write(session, kVersionAC1009, header);
  EXPECT_EQ(block.bytes.substr(kR12OffsetHandseed, 8), std::string(8, '\0'));
  // Of the 19 letters, A to N fill the first piece, a zero byte follows at kR12OffsetMenuEnd, and
  // the remaining five go to kR12OffsetMenuRest with a terminator.
  EXPECT_EQ(block.bytes.substr(kR12OffsetMenuStart, 14), "ABCDEFGHIJKLMN");
  EXPECT_EQ(block.bytes[kR12OffsetMenuEnd], 0);
  // The length 6 is given because a string built from the literal alone would stop before the zero
  // byte that is to be checked.
  EXPECT_EQ(block.bytes.substr(kR12OffsetMenuRest, 6), std::string("OPQRS\0", 6));
}

// One row per threshold of the reader: the header length below and at it.
TEST(DwgR12UnpackHeader, HeaderLengthThresholds) {
  struct Row {
    i16 code;
    i32 length;
    // The value written to the block. The row that stores 2 expects 0 back, so a stored value
    // other than 0 and 1 is not passed through.
    i16 mirrtextStored;
    void (*check)(Reading&, const Block&);
  };
  const Row rows[] = {
      {kVersionAC1002, 104, 0, [](Reading& r, const Block&) {
         EXPECT_EQ(r.header_.useri[0], 0);
         EXPECT_EQ(r.header_.userr[4], 0.0);
         // Below the threshold the user variables are not just ignored: the rest of the block is
         // not read, and the file stays where it was.
         EXPECT_EQ(BufferedFileTell(r.drawing()->file), kR12HeaderRestStart);
       }},
      {kVersionAC1002, 105, 0, [](Reading& r, const Block&) {
         EXPECT_EQ(r.header_.useri[0], 7);
         EXPECT_EQ(r.header_.userr[4], 5.5);
       }},
      {kVersionAC1004, 80, 1, [](Reading& r, const Block&) {
         EXPECT_EQ(r.header_.mirrtext, 0);
         EXPECT_EQ(r.drawing()->r12.mirrtextPresent, 0);
       }},
      {kVersionAC1004, 81, 1, [](Reading& r, const Block&) {
         EXPECT_EQ(r.header_.mirrtext, 1);
         EXPECT_EQ(r.drawing()->r12.mirrtextPresent, 1);
       }},
      {kVersionAC1004, 81, 2, [](Reading& r, const Block&) { EXPECT_EQ(r.header_.mirrtext, 0); }},
      {kVersionAC1006, 159, 1, [](Reading& r, const Block&) {
         // The block stores 0, so the 1 found here is the reader's default for a header too short
         // to hold the variable.
         EXPECT_EQ(r.header_.worldview, 1);
         // 777 is the last number of the Vport entry set in the loop below. At length 160 the same
         // field reads 0.
         EXPECT_EQ(r.drawing()->r12.ac1006Field, 777);
       }},
      {kVersionAC1006, 160, 1, [](Reading& r, const Block&) {
         EXPECT_EQ(r.header_.worldview, 0);
         EXPECT_EQ(r.drawing()->r12.ac1006Field, 0);
       }},
      {kVersionAC1009, 204, 1, [](Reading& r, const Block&) { EXPECT_EQ(r.header_.visretain, 0); }},
      {kVersionAC1009, 205, 1, [](Reading& r, const Block&) { EXPECT_EQ(r.header_.visretain, 1); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.code) + " at " + std::to_string(row.length));
    WriteSession session(row.code);
    HeaderRecord header = *session.context()->header;
    FillDistinct(&header);
    // Must follow FillDistinct, which sets mirrtext to 1 for every row.
    header.mirrtext = row.mirrtextStored;
    session.context()->r12.located[kLocatedVport] = {249, 1, 777};
    const Block block = Write(session, row.code, header);
    Reading reading(block, row.code, row.length);
    reading.header_.visretain = 0;
    ASSERT_EQ(reading.Unpack(RestOf(row.code)), 1);
    row.check(reading, block);
  }
}

TEST(DwgR12UnpackHeader, Refusals) {
  WriteSession session(kVersionAC1009);
  session.context()->r12.located[kLocatedVx] = {43, 1, 5000};
  const Block block = Write(session, kVersionAC1009, *session.context()->header);
  {
    Reading reading(block, kVersionAC1009, 300);
    reading.drawing()->r12.firstFlag = 1;
    EXPECT_EQ(reading.Unpack(RestOf(kVersionAC1009)), 0);
    EXPECT_EQ(gToolkitContext->error, kErrR12HeaderBlock);
  }
  {
    Reading reading(block, kVersionAC1009, 300);
    // The same block is accepted once firstFlag is left alone, which shows that the flag caused
    // the refusal above.
    EXPECT_EQ(reading.Unpack(RestOf(kVersionAC1009)), 1);
  }
  {
    // A rest that does not fit the read buffer reads nothing.
    Reading reading(block, kVersionAC1009, 300);
    // The rest is placed behind the bytes already in the buffer, so a rest as long as the whole
    // buffer cannot fit. The unchanged file position shows that the size is checked before the
    // read.
    EXPECT_EQ(reading.Unpack(kInputBufferSize), 0);
    EXPECT_EQ(gToolkitContext->error, kErrR12HeaderBlock);
    EXPECT_EQ(BufferedFileTell(reading.drawing()->file), kR12HeaderRestStart);
  }
  {
    // A file that ends inside the block.
    Reading reading(block, kVersionAC1009, 300);
    // The block itself is whole. Starting at 0x600 while asking for the usual count makes the read
    // run out of bytes.
    BufferedFileSeek(reading.drawing()->file, 0x600, SEEK_SET);
    EXPECT_EQ(reading.Unpack(RestOf(kVersionAC1009)), 0);
    EXPECT_EQ(gToolkitContext->error, kErrR12HeaderBlock);
  }
}

}  // namespace
