// Every bit code written by the bit writer and read back by the bit reader at each of the eight
// bit offsets, and what the reader makes of codes the writer does not make.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "BitReader.h"
#include "BitWriter.h"
#include "BufferedFile.h"
#include "Drawing.h"
#include "ObjectMap.h"
#include "StreamBitReader.h"
#include "TempStream.h"
#include "ToolkitTestSupport.h"
#include "WriterTestSupport.h"

using namespace toolkit;
using toolkittest::WriteSession;

namespace {

using toolkit::Handle;

// The bytes the writer holds, as a stream.
TempStream* BufferAsStream(const BitWriterState& state) {
  // The caller owns the returned stream and frees it after closing any reader opened on it.
  TempStream* record = TempStreamNew();
  TempStream* writer = TempStreamOpenWrite(record);
  // Counts the finished bytes before the cursor, plus the current one when it is partly filled,
  // which a mask other than 256 shows. Twelve written bits give 1 + 1 = 2 bytes.
  const i32 n = i32(state.cursor - state.buffer) + (state.mask != 256 ? 1 : 0);
  // The stream takes an i16 length, at most 32767, so the buffer goes over in pieces: 40000 bytes
  // would go as 16000, 16000 and 8000.
  for (i32 at = 0; at < n; at += 16000) TempStreamWrite(writer, state.buffer + at, i16(std::min(16000, n - at)));
  TempStreamCloseWrite(writer);
  return record;
}

// Reads from bytes given by hand.
class HandBytes {
 public:
  // Copies the bytes to a stream and opens the drawing's bit reader on it. The Read calls take no
  // reader argument, so one HandBytes at a time is in use, each in its own scope.
  HandBytes(Drawing* drawing, const std::vector<u8>& bytes) : drawing_(drawing) {
    record_ = TempStreamNew();
    TempStream* writer = TempStreamOpenWrite(record_);
    TempStreamWrite(writer, bytes.data(), i16(bytes.size()));
    TempStreamCloseWrite(writer);
    OpenStreamBitReader(drawing_, record_);
  }
  // The reader is closed before the stream it reads from is freed.
  ~HandBytes() {
    CloseStreamBitReader(drawing_);
    TempStreamFree(record_);
  }

 private:
  Drawing* drawing_;
  TempStream* record_;
};

// One value as a pair of actions. The stream carries no marks between values, so the reads must
// run in the same order as the writes.
struct Code {
  const char* name;
  std::function<void()> write;
  std::function<bool()> readBack;  // true when the value read is the one written
};

TEST(BitCodes, EveryCodeReadsBackAtEveryBitOffset) {
  const Handle base = HandleFromValue(0x1000);
  std::vector<Code> codes;
  // 0 and 256 have two-bit codes of their own, 10 and 11; 255 and 257 lie next to 256, and 0xFFFF
  // is the largest value.
  for (u16 v : {0, 256, 255, 257, 0xFFFF})
    codes.push_back({"short", [v] { WriteBitShort(v); }, [v] { return ReadBitShort() == v; }});
  for (u32 v : {0u, 255u, 256u, 0xFFFFFFFFu, 70000u})
    codes.push_back({"long", [v] { WriteBitLong(v); }, [v] { return ReadBitLong() == v; }});
  for (double v : {0.0, 1.0, 3.25, -2.5e10, std::numeric_limits<double>::min()})
    codes.push_back({"double", [v] { WriteBitDouble(v); }, [v] {
                       // Starts at a value that is not in the list, so a read that stores nothing
                       // is noticed.
                       double d = -1;
                       ReadBitDouble(&d);
                       // Compares the bits rather than the numbers, because -0.0 would otherwise
                       // pass for 0.0.
                       return std::memcmp(&d, &v, 8) == 0;
                     }});
  codes.push_back({"raw char", [] { WriteBitRawChar(0xA5); }, [] { return ReadBitRawChar() == 0xA5; }});
  codes.push_back({"raw long", [] { WriteBitRawLong(0x01020304); }, [] { return ReadBitRawLong() == 0x01020304u; }});
  codes.push_back({"raw double", [] { WriteBitRawDouble(-7.5); }, [] {
                     double d = 0;
                     ReadBitRawDouble(&d);
                     return d == -7.5;
                   }});
  codes.push_back({"2D point", [] { const double p[2] = {1.5, -2}; WriteBit2dPoint(p); }, [] {
                     double p[2];
                     ReadBitRaw2dPoint(p);
                     return p[0] == 1.5 && p[1] == -2;
                   }});
  codes.push_back({"3D point", [] { const double p[3] = {0, 1, 9.5}; WriteBit3dPoint(p); }, [] {
                     double p[3];
                     ReadBit3dPoint(p);
                     return p[0] == 0 && p[1] == 1 && p[2] == 9.5;
                   }});
  codes.push_back({"text", [] { WriteBitText("hello, text"); }, [] {
                     char text[32];
                     // The limit of 31 counts characters and leaves the last byte of the buffer
                     // for the closing zero.
                     ReadBitText(text, 31);
                     return std::string(text) == "hello, text";
                   }});
  const std::string long40(40, 'q');
  codes.push_back({"40 bytes", [&] { WriteBitBytes(long40.data(), 40); }, [&] {
                     char bytes[40];
                     ReadBitBytes(bytes, 40);
                     // Raw bytes get no closing zero, so the length is given when the string is
                     // built.
                     return std::string(bytes, 40) == long40;
                   }});
  codes.push_back({"handle", [] { WriteBitHandle(HandleFromValue(0xABCDEF), 5); }, [] {
                     Handle h{};
                     // The result is the number of bytes the handle took: 0xABCDEF needs three.
                     return ReadBitHandle(&h) == 3 && HandleValue(h) == 0xABCDEF;
                   }});
  codes.push_back({"reference", [] { WriteBitHandleRef(HandleRef{HandleFromValue(0x77), 4}); }, [] {
                     HandleRef r{{}, -1};
                     ReadBitHandleRef(&r);
                     return HandleValue(r.handle) == 0x77 && r.kind == 4;
                   }});
  // Targets around the base 0x1000: the base itself, one above, one below, further away on both
  // sides, one wider than 32 bits, and the null handle.
  for (std::uint64_t target : {0x1000ull, 0x1001ull, 0xFFFull, 0x2000ull, 0x10ull, 0x123456789ull, 0ull})
    codes.push_back({"relative", [=] { WriteBitHandleRelative(HandleFromValue(target), base, 3); }, [=] {
                       Handle h{};
                       ReadBitHandleRelative(base, &h);
                       // The object's own handle goes out as the bare code, which names no object.
                       return HandleValue(h) == (target == 0x1000 ? 0 : target);
                     }});

  WriteSession session;
  Drawing* drawing = session.context();
  for (int offset = 0; offset < 8; ++offset) {
    SCOPED_TRACE(offset);
    // Starts the writer afresh, so that the padding below alone decides the bit offset.
    BeginBitWriter(drawing, 0);
    // Padding of 0 to 7 alternating bits moves each code after it by that many bits. The reader
    // must find the same bits first, or the rest would be out of step.
    for (int i = 0; i < offset; ++i) WriteBit(i & 1);
    for (const Code& code : codes) code.write();
    WriteBit(1);  // a last bit, so that nothing reads past the data
    TempStream* stream = BufferAsStream(drawing->writer);
    ASSERT_EQ(OpenStreamBitReader(drawing, stream), 1);
    for (int i = 0; i < offset; ++i) EXPECT_EQ(ReadBit(), i & 1);
    for (const Code& code : codes) EXPECT_TRUE(code.readBack()) << code.name;
    EXPECT_EQ(ReadBit(), 1);
    // Checked before the next read, which goes beyond the written bits and gives 0, whether it
    // falls in the unused part of the last byte or past the end.
    EXPECT_FALSE(BitReaderFailed());
    EXPECT_EQ(ReadBit(), 0);
    CloseStreamBitReader(drawing);
    TempStreamFree(stream);
  }
}

// Each block feeds the reader chosen bytes, including codes and values that the round trip above
// does not produce.
TEST(BitCodes, WhatTheReaderMakesOfCodesGivenByHand) {
  WriteSession session;
  Drawing* drawing = session.context();
  {
    // Read in pairs of bits: 11 is 256, 10 is 0, and 00 announces a full long for which just two
    // bits are left.
    HandBytes bytes(drawing, {0b11100000});
    EXPECT_EQ(ReadBitShort(), 256);
    EXPECT_EQ(ReadBitShort(), 0);
    EXPECT_EQ(ReadBitLong(), 0u) << "prefix 00 needs four more bytes";
    EXPECT_TRUE(BitReaderFailed());
  }
  // Stored doubles whose exponent bits are all zero or all one read as +0.0.
  const double smallestNormal = std::numeric_limits<double>::min();
  // Minus zero and the denormal have a zero exponent; the infinities and the NaN have one with all
  // bits set.
  const std::vector<double> cleaned = {-0.0, std::numeric_limits<double>::denorm_min(),
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(),
                                       std::numeric_limits<double>::quiet_NaN()};
  for (double value : cleaned) {
    std::vector<u8> raw(8);
    std::memcpy(raw.data(), &value, 8);
    HandBytes bytes(drawing, raw);
    double d = -1;
    ReadBitRawDouble(&d);
    // The sign is checked separately, since -0.0 compares equal to 0.0.
    EXPECT_EQ(std::signbit(d), false);
    EXPECT_EQ(d, 0.0);
  }
  {
    std::vector<u8> raw(8);
    // The smallest normal number has exponent bits of 1, the first value that must come through
    // unchanged.
    std::memcpy(raw.data(), &smallestNormal, 8);
    HandBytes bytes(drawing, raw);
    double d = 0;
    ReadBitRawDouble(&d);
    EXPECT_EQ(d, smallestNormal);
  }
  // The high half of the first byte is the kind and the low half the number of bytes after it.
  // From base 0x100, 0x60 adds one (0x101), 0x80 takes one away (0xFF), 0xA1 0x05 adds five
  // (0x105), 0xC1 0x05 subtracts five (0xFB), and 0x41 0x07 is the handle 7 itself. The three
  // forms without a usable target give 0.
  struct Relative {
    std::vector<u8> bytes;
    std::uint64_t result;
  } relatives[] = {
      {{0x60}, 0x101}, {{0x80}, 0xFF}, {{0xA1, 0x05}, 0x105}, {{0xC1, 0x05}, 0xFB},
      {{0x41, 0x07}, 0x07}, {{0x40}, 0}, {{0x20}, 0}, {{0x50}, 0},
  };
  for (const Relative& r : relatives) {
    HandBytes bytes(drawing, r.bytes);
    // A non-zero start shows that a result of 0 was really written.
    Handle h = HandleFromValue(0x5555);
    ReadBitHandleRelative(HandleFromValue(0x100), &h);
    EXPECT_EQ(HandleValue(h), r.result) << int(r.bytes[0]);
  }
  {
    HandBytes bytes(drawing, {0x00, 0x42, 0x12, 0x34});
    Handle h = HandleFromValue(9);
    // The byte 0x00 has length 0, so the handle is cleared and 0 returned. The next, 0x42, has
    // length 2, and its bytes 0x12 0x34 are taken high byte first.
    EXPECT_EQ(ReadBitHandle(&h), 0);
    EXPECT_EQ(h, Handle{});
    EXPECT_EQ(ReadBitHandle(&h), 2);
    EXPECT_EQ(HandleValue(h), 0x1234u);
  }
  {
    // Three raw bytes at the start of a window are its first three bytes.
    HandBytes bytes(drawing, {1, 2, 3, 4, 5, 6, 7, 8});
    u8 three[3];
    ReadBitBytes(three, 3);
    EXPECT_EQ(std::vector<u8>(three, three + 3), (std::vector<u8>{1, 2, 3}));
  }
}

// Reasons passed to the error callback, kept in a global because the callback is a plain function.
// Clear it before each part that counts reports.
std::vector<i16> gReasons;
i16 Record(i16 reason) {
  gReasons.push_back(reason);
  return 0;
}

TEST(BitCodes, OverLongFieldsAreCutAndCounted) {
  WriteSession session;
  Drawing* drawing = session.context();
  gToolkitContext->errorCallback = Record;
  gReasons.clear();
  BeginBitWriter(drawing, 0);
  WriteBitText("abcdefghij");
  // The low half, 10, is the length. The handle is put together from raw bytes because eight is
  // the most a Handle value holds.
  WriteBitRawChar(0x0A);  // a handle of ten bytes
  const u8 ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  WriteBitBytes(ten, 10);
  WriteBitRawChar(0x77);
  TempStream* stream = BufferAsStream(drawing->writer);
  OpenStreamBitReader(drawing, stream);
  char text[5];
  // Four characters are kept and the other six read past, so the handle after them is found at its
  // proper place.
  ReadBitText(text, 4);
  EXPECT_STREQ(text, "abcd");
  Handle h{};
  // The first eight of the ten bytes make the handle, and 8 is returned rather than the stored
  // length.
  EXPECT_EQ(ReadBitHandle(&h), 8);
  EXPECT_EQ(HandleValue(h), 0x0102030405060708u);
  EXPECT_EQ(ReadBitRawChar(), 0x77) << "the rest of each field is skipped";
  // One report for the text and one for the handle; cutting a field does not fail the reader.
  EXPECT_EQ(gReasons, (std::vector<i16>{kReasonLengthOutOfRange, kReasonLengthOutOfRange}));
  CloseStreamBitReader(drawing);
  TempStreamFree(stream);
  // A text longer than the data that holds it fails the reader without reading on.
  {
    HandBytes bytes(drawing, {0x3F, 0xC0, 'a'});  // "00", length 0xFF 0x00 (255), then one byte
    // Holds some text beforehand, so the empty result shows that the reader clears the buffer when
    // it fails.
    char buffer[300] = "unchanged";
    ReadBitText(buffer, 299);
    EXPECT_TRUE(BitReaderFailed());
    EXPECT_STREQ(buffer, "");
  }
  // Modular chars from a file: 41, C0 00, FF 00, and one of seven bytes.
  const std::string path = session.folder().Write("modular", std::string("\x41\xC0\x00\xFF\x00\x81\x81\x81\x81\x81\x81\x01", 12));
  BufferedFile* file = BufferedFileOpen(path.c_str());
  ASSERT_NE(file, nullptr);
  int count = 0;
  // In the last byte of a number 0x40 is the sign and the six bits below it the value, so 0x41 is
  // minus 1, and one byte was used.
  EXPECT_EQ(ReadFileModularChar(file, &count), -1);
  EXPECT_EQ(count, 1);
  // 0x80 says that another byte follows. 0xC0 therefore gives seven plain bits, 0x40, and the
  // closing 0x00 adds nothing but a positive sign: 64. Likewise 0xFF 0x00 is 127.
  EXPECT_EQ(ReadFileModularChar(file, &count), 64);
  EXPECT_EQ(ReadFileModularChar(file, &count), 127);
  gReasons.clear();
  // Seven bytes are too many for the number: the result is 0 and the length is reported through
  // the callback.
  EXPECT_EQ(ReadFileModularChar(file, &count), 0);
  EXPECT_EQ(gReasons, std::vector<i16>{kReasonLengthOutOfRange});
  BufferedFileClose(file);
}

}  // namespace
