// The bit writer's codes as bits, its buffer passing, modular chars, object frames, extended
// data and proxies.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BitWriter.h"
#include "Crc16.h"
#include "DwgFormat.h"
#include "ObjectFrames.h"
#include "ProxyEncoding.h"
#include "TempStream.h"
#include "WriterTestSupport.h"
#include "XDataStream.h"

using namespace toolkit;
using toolkittest::Bits;
using toolkittest::BitsOf;
using toolkittest::WriteSession;

namespace {

using toolkit::Handle;

class BitWriterTest : public ::testing::Test {
 protected:
  // The writer lives in the session's context, so State() shows its current position and buffer
  // without ending the write.
  void SetUp() override { BeginBitWriter(session_.context(), 0); }
  const BitWriterState& State() const { return session_.context()->writer; }
  WriteSession session_;
};

// Numbers begin with two bits: 10 for zero, 01 for a single byte and 00 for the full value, low
// byte first. A short also has 11 for 256, which a long must spell out. For doubles 01 means 1.0,
// and -0.0 is written in full to keep its sign bit.
TEST_F(BitWriterTest, CodesAsBits) {
  // A handle's first byte has the code in its high half and the byte count in its low half, so
  // 0x42 is code 4 with two bytes. Relative handles use 6 for one above, 8 for one below, and A or
  // C with the distance: 0x1200 - 0x10 = 0x11F0 gives A2 11 F0. An equal handle falls back to code
  // 4 with no bytes, since there is no distance to store.
  struct Case {
    const char* name;
    std::function<void()> write;
    std::string bits;
  } cases[] = {
      {"short 0", [] { WriteBitShort(0); }, "10"},
      {"short 256", [] { WriteBitShort(256); }, "11"},
      {"short 255", [] { WriteBitShort(255); }, "01" + BitsOf({0xFF})},
      {"short 257", [] { WriteBitShort(257); }, "00" + BitsOf({0x01, 0x01})},
      {"short -1", [] { WriteBitShort(u16(-1)); }, "00" + BitsOf({0xFF, 0xFF})},
      {"long 255", [] { WriteBitLong(255); }, "01" + BitsOf({0xFF})},
      {"long 256", [] { WriteBitLong(256); }, "00" + BitsOf({0, 1, 0, 0})},
      {"long -1", [] { WriteBitLong(u32(-1)); }, "00" + BitsOf({0xFF, 0xFF, 0xFF, 0xFF})},
      {"double 1.0", [] { WriteBitDouble(1.0); }, "01"},
      {"double 0.0", [] { WriteBitDouble(0.0); }, "10"},
      {"double -0.0", [] { WriteBitDouble(-0.0); }, "00" + BitsOf({0, 0, 0, 0, 0, 0, 0, 0x80})},
      {"null handle, code 5", [] { WriteBitHandle(Handle{}, 5); }, BitsOf({0x50})},
      {"handle 0x1A2B", [] { WriteBitHandle(HandleFromValue(0x1A2B), 4); }, BitsOf({0x42, 0x1A, 0x2B})},
      {"reference kind 3", [] { WriteBitHandleRef(HandleRef{HandleFromValue(7), 3}); }, BitsOf({0x51, 7})},
      {"the next handle", [] { WriteBitHandleRelative(HandleFromValue(9), HandleFromValue(8), 4); }, BitsOf({0x60})},
      {"the previous handle", [] { WriteBitHandleRelative(HandleFromValue(7), HandleFromValue(8), 4); }, BitsOf({0x80})},
      {"its own handle", [] { WriteBitHandleRelative(HandleFromValue(8), HandleFromValue(8), 4); }, BitsOf({0x40})},
      {"null against 1", [] { WriteBitHandleRelative(Handle{}, HandleFromValue(1), 4); }, BitsOf({0x80})},
      {"null against 2", [] { WriteBitHandleRelative(Handle{}, HandleFromValue(2), 4); }, BitsOf({0x40})},
      {"far above", [] { WriteBitHandleRelative(HandleFromValue(0x1200), HandleFromValue(0x10), 4); },
       BitsOf({0xA2, 0x11, 0xF0})},
      {"far below", [] { WriteBitHandleRelative(HandleFromValue(0x1200), HandleFromValue(0x1210), 4); },
       BitsOf({0xC1, 0x10})},
      {"text", [] { WriteBitText("AB"); }, "01" + BitsOf({2, 'A', 'B'})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case from an empty buffer, so the bits compared are those of one write.
    BeginBitWriter(session_.context(), 0);
    c.write();
    EXPECT_EQ(Bits(State()), c.bits);
  }
}

// Seven bits go into each byte, lowest group first, with 0x80 set while more follow. In the last
// byte 0x40 is the sign, which leaves it six bits of value: 64 therefore needs a second byte, C0
// 00, while -1 fits in 41. For 1000 the low seven bits are 0x68, giving E8, and the rest is 7.
TEST_F(BitWriterTest, ModularChars) {
  struct Case {
    i32 value;
    std::vector<u8> bytes;
  } cases[] = {{64, {0xC0, 0x00}}, {-1, {0x41}}, {127, {0xFF, 0x00}}, {-64, {0xC0, 0x40}}, {0, {0x00}},
               {1000, {0xE8, 0x07}}};
  for (const Case& c : cases) {
    u8 buffer[8];
    const int n = EncodeModularChar(buffer, c.value);
    EXPECT_EQ(std::vector<u8>(buffer, buffer + n), c.bytes) << c.value;
  }
  u8 buffer[10];
  // Handles have no sign, so the last byte keeps all seven bits: 300 = 2 * 128 + 44 gives AC 02. A
  // null handle still takes one zero byte.
  EXPECT_EQ(EncodeModularHandle(buffer, HandleFromValue(300)), 2);
  EXPECT_EQ(buffer[0], 0xAC);
  EXPECT_EQ(buffer[1], 0x02);
  EXPECT_EQ(EncodeModularHandle(buffer, Handle{}), 1);
  EXPECT_EQ(buffer[0], 0);
}

TEST_F(BitWriterTest, TheFullBufferIsPassedOnAtTheNextBit) {
  std::vector<u8> bytes(kBitBufferSize, 0x5A);
  ASSERT_EQ(WriteBitBytes(bytes.data(), u16(bytes.size())), 1);
  EXPECT_EQ(State().flushCount, 0) << "the 16384th byte is written, the buffer not yet passed on";
  EXPECT_EQ(State().mask, 1) << "its last byte is full";
  // The mask stays on the last bit written, so a full buffer is noticed only when one more bit
  // needs room. That write moves the 16384 bytes to the spill stream.
  WriteBitRawChar(0x5A);
  EXPECT_EQ(State().flushCount, 1);
  ASSERT_NE(State().spill, nullptr);
  EXPECT_EQ(TempStreamLength(State().spillWriter), i32(kBitBufferSize));
  // At a bit offset too: after 3 bits, 16383 bytes leave the last byte 3 bits short.
  BeginBitWriter(session_.context(), 0);
  for (int i = 0; i < 3; ++i) WriteBit(1);
  WriteBitBytes(bytes.data(), u16(bytes.size() - 1));
  // 3 bits, 16383 bytes and these 5 bits make exactly 16384 bytes, so the buffer is full but must
  // still be in place.
  for (int i = 0; i < 5; ++i) WriteBit(0);
  EXPECT_EQ(State().flushCount, 0);
  WriteBit(1);
  EXPECT_EQ(State().flushCount, 1);
  // The bit that forced the buffer on becomes the top bit of the new first byte, and the seven
  // below it must be clear.
  EXPECT_EQ(State().buffer[0], 0x80);
}

// The codes as a plain bit string, one bit at a time, for comparison with the writer's words.
struct BitString {
  std::string bits;
  // Most significant bit first, the order in which the writer fills a byte.
  void Put(std::uint64_t value, int count) {
    for (int b = count - 1; b >= 0; --b) bits += (value >> b) & 1 ? '1' : '0';
  }
  void Bytes(const u8* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) Put(p[i], 8);
  }
  // Bytes go from the lowest up, but the bits within each stay most significant first: 0x1234 is
  // written as 34 and then 12.
  void Little(std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) Put((value >> (8 * i)) & 0xFF, 8);
  }
  // A two-bit code, then the value's bytes when it has no shorter form.
  void Short(u16 v) {
    if (v == 0 || v == 256) return Put(v == 0 ? 2 : 3, 2);
    Put(v < 256 ? 1 : 0, 2);
    Little(v, v < 256 ? 1 : 2);
  }
  void Long(u32 v) {
    if (v == 0) return Put(2, 2);
    Put(v < 256 ? 1 : 0, 2);
    Little(v, v < 256 ? 1 : 4);
  }
  // Not for -0.0: it compares equal to 0.0 and would get the short code here, while the writer
  // spells it out. The mixed test produces no negative doubles.
  void Double(double d) {
    if (d == 0.0 || d == 1.0) return Put(d == 0.0 ? 2 : 1, 2);
    Put(0, 2);
    Little(std::bit_cast<std::uint64_t>(d), 8);
  }
};

TEST_F(BitWriterTest, MixedWritesAcrossBufferEndsGiveTheBitsOneAtATimeWould) {
  // Every kind of write at every bit offset, over more than three buffers so that words and
  // runs meet each buffer's end at many offsets.
  std::uint64_t seed = 0x9E3779B97F4A7C15u;
  // A xorshift generator with a fixed seed, so each run makes the same writes and a failure can be
  // repeated. The seed must not be 0, as the sequence would then stay at 0.
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  std::vector<u8> run(300);
  BitString expected;
  StartObjectBits(session_.context());
  // A buffer holds 131072 bits, so the loop runs to at least 398216 bits, a little past the third
  // buffer's end.
  while (expected.bits.size() < 3 * 8 * std::size_t(kBitBufferSize) + 5000) {
    const std::uint64_t r = next();
    const u32 value = u32(r >> 16);
    switch (r % 9) {
      case 0:
        WriteBit(int(value & 1));
        expected.Put(value & 1, 1);
        break;
      case 1: {
        // Takes the byte form, the 256 code and an arbitrary value in turn by thirds. Random
        // 16-bit values alone would hardly ever reach the two short forms.
        const u16 v = u16(value % 3 == 0 ? value & 0xFF : value % 3 == 1 ? 256 : value);
        WriteBitShort(v);
        expected.Short(v);
        break;
      }
      case 2: {
        const u32 v = value % 2 ? value : value & 0xFF;
        WriteBitLong(v);
        expected.Long(v);
        break;
      }
      case 3: {
        // A quarter of the values are 0.0 and a quarter 1.0, so that the two-bit codes come up as
        // often as the full form.
        const double d = value % 4 == 0 ? 0.0 : value % 4 == 1 ? 1.0 : double(r) / 7.0;
        WriteBitDouble(d);
        expected.Double(d);
        break;
      }
      case 4: {
        const double d = double(r) * 1e-3;
        WriteBitRawDouble(d);
        expected.Little(std::bit_cast<std::uint64_t>(d), 8);
        break;
      }
      case 5:
        WriteBitRawLong(value);
        expected.Little(value, 4);
        break;
      case 6:
        WriteBitRawChar(u8(value));
        expected.Put(u8(value), 8);
        break;
      case 7: {
        // Lengths run from 0 to 299, so an empty run, which must add no bits, is covered too.
        const std::size_t n = value % run.size();
        for (std::size_t i = 0; i < n; ++i) run[i] = u8(next());
        WriteBitBytes(run.data(), u16(n));
        expected.Bytes(run.data(), n);
        break;
      }
      default: {
        // The shift of 0 to 63 bits varies the number of significant bytes, so that short handles
        // turn up as well as full ones.
        const Handle h = HandleFromValue(next() >> (value % 64));
        const int n = HandleSignificantBytes(h);
        WriteBitHandle(h, u8(value % 16));
        expected.Put(u8((value % 16) << 4 | n), 8);
        expected.Bytes(h.bytes + 8 - n, std::size_t(n));
        break;
      }
    }
  }
  // The flush closes the object: it joins the buffers already passed on with the last one and adds
  // the size and the CRC.
  ASSERT_EQ(FlushObject(session_.context()), 1);
  const std::string file = session_.Closed();
  // Two size words (the object passes 32767 bytes), the object's bytes, the CRC.
  const std::size_t bytes = (expected.bits.size() + 7) / 8;
  ASSERT_EQ(file.size(), 4 + bytes + 2);
  // The unused bits of the last byte are expected to be zeros, so the model is padded to whole
  // bytes in the same way.
  expected.bits.resize(bytes * 8, '0');
  BitString written;
  written.Bytes(reinterpret_cast<const u8*>(file.data()) + 4, bytes);
  EXPECT_EQ(written.bits, expected.bits);
}

// ---- Object frames ----

class ObjectFramesTest : public ::testing::Test {
 protected:
  WriteSession session_;
};

// The bytes of an object of n bytes.
std::string Filler(u32 n) {
  std::string bytes(n, '\0');
  // As 31 is odd, the pattern passes through all 256 byte values before it repeats, so a lost or
  // shifted byte shows up in the comparison.
  for (u32 i = 0; i < n; ++i) bytes[i] = char(i * 31 + 7);
  return bytes;
}

// Writes an object of those bytes and frames it; the file.
std::string Framed(WriteSession& session, const std::string& bytes) {
  StartObjectBits(session.context());
  // The writer takes a 16-bit count, so larger objects go in pieces: 70000 bytes as 30000, 30000
  // and 10000.
  for (std::size_t at = 0; at < bytes.size(); at += 30000)
    WriteBitBytes(bytes.data() + at, u16(std::min<std::size_t>(30000, bytes.size() - at)));
  EXPECT_EQ(FlushObject(session.context()), 1);
  return session.Closed();
}

// The first size word holds 15 bits, and its top bit says that a second word follows with the
// rest. 40000 is 32768 + 7232, so the words are 7232 + 0x8000 = 40000 and 1. 70000 is 2 * 32768 +
// 4464, giving 4464 + 0x8000 = 37232 and 2.
TEST(ObjectFrames, SmallAndLargeObjectsAreFramedWithTheirSizeAndCrc) {
  struct Case {
    u32 size;
    std::vector<u16> words;
  } cases[] = {{100, {100}}, {40000, {40000, 1}}, {70000, {37232, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    WriteSession session;
    const std::string expected = Filler(c.size);
    const std::string file = Framed(session, expected);
    const std::size_t head = 2 * c.words.size();
    ASSERT_EQ(file.size(), head + c.size + 2);
    for (std::size_t i = 0; i < c.words.size(); ++i)
      EXPECT_EQ(u16(u8(file[2 * i]) | u8(file[2 * i + 1]) << 8), c.words[i]);
    EXPECT_EQ(file.substr(head, c.size), expected);
    // The CRC runs over the size words as well as the object's bytes, and is stored low byte
    // first.
    const u16 crc = Crc16(kObjectCrcSeed, file.data(), u32(head + c.size));
    EXPECT_EQ(u16(u8(file[head + c.size]) | u8(file[head + c.size + 1]) << 8), crc);
  }
}

TEST_F(ObjectFramesTest, AByteBoundaryCountsTheByteAndAnEmptyByteDoesNot) {
  StartObjectBits(session_.context());
  for (int i = 0; i < 8; ++i) WriteBit(1);  // mask 1: the byte is full
  FlushObject(session_.context());
  StartObjectBits(session_.context());
  for (int i = 0; i < 9; ++i) WriteBit(1);
  FlushObject(session_.context());
  const std::string file = session_.Closed();
  // The first frame is 2 size bytes, 1 data byte and 2 CRC bytes. The second starts at offset 5,
  // where its size must read 2 because the ninth bit opens another byte.
  ASSERT_EQ(file.size(), 2 + 1 + 2 + 2 + 2 + 2u);
  EXPECT_EQ(file[0], 1);
  EXPECT_EQ(file[5], 2);
}

TEST_F(ObjectFramesTest, TheBitSizeGoesIntoTheReservedField) {
  BeginObject(session_.context(), 0x31, HandleFromValue(0x2A), 0, nullptr, nullptr, true);
  WriteBitRawChar(0xFF);
  MarkHandleStream(session_.context());
  // The size is taken at the mark: 10 bits of type, 16 of handle, 2 for no extended data, 1 for no
  // graphics, the 32 reserved and 8 of data make 69. The handle written next lies behind the mark
  // and is not counted.
  EXPECT_EQ(session_.context()->writer.objectBitSize, u32(10 + 16 + 2 + 1 + 32 + 8));
  WriteBitHandle(HandleFromValue(1), 4);
  FlushObject(session_.context());
  const std::string file = session_.Closed();
  // type 0x31 ("01" and the byte), handle 0x01 0x2A, no extended data "10", no graphics "0", then
  // the reserved 32 bits: 63 little-endian, most significant bit first.
  const std::string expected = "01" + BitsOf({0x31}) + BitsOf({0x01, 0x2A}) + "10" + "0" + BitsOf({69, 0, 0, 0}) +
                               BitsOf({0xFF}) + BitsOf({0x41, 0x01});
  std::string bits;
  // Leaves out the two size bytes in front and the two CRC bytes behind.
  for (std::size_t i = 2; i + 2 < file.size(); ++i)
    for (int b = 7; b >= 0; --b) bits += (u8(file[i]) >> b) & 1 ? '1' : '0';
  // The object has 69 + 16 = 85 bits in 11 bytes, so only the leading bits are compared and the 3
  // bits of padding are left aside.
  EXPECT_EQ(bits.substr(0, expected.size()), expected);
}

XDataGroup Group(i16 code) {
  XDataGroup group{};
  group.code = code;
  return group;
}

TEST_F(ObjectFramesTest, ExtendedDataInBinaryGroups) {
  // Each group starts with its code less 1000 in one byte, 0x46 for 1070. Under versions 5 and 6 a
  // string has two more bytes between its length and its text, which version 4 lacks. A brace
  // becomes 0 for opening and 1 for closing. The expected strings are given explicit lengths
  // because they contain zero bytes.
  struct Case {
    i16 version;
    u8 kind;
    XDataGroup group;
    std::string bytes;
  } cases[] = {
      {5, 0, [] { auto g = Group(1000); std::strcpy(g.value.text, "AB"); return g; }(), std::string("\0\x02\0\x0C" "AB", 6)},
      {6, 0, [] { auto g = Group(1000); std::strcpy(g.value.text, "AB"); return g; }(), std::string("\0\x02\0\x1E" "AB", 6)},
      {4, 0, [] { auto g = Group(1000); std::strcpy(g.value.text, "AB"); return g; }(), std::string("\0\x02" "AB", 4)},
      {6, 0, [] { auto g = Group(1002); g.value.text[0] = '}'; return g; }(), std::string("\x02\x01", 2)},
      {6, 0, [] { auto g = Group(1002); g.value.text[0] = '{'; return g; }(), std::string("\x02\x00", 2)},
      {6, 0, [] { auto g = Group(1070); g.value.word = 0x1234; return g; }(), std::string("\x46\x34\x12", 3)},
      {6, 0, [] { auto g = Group(1003); g.value.handle = HandleFromValue(0x10); return g; }(),
       std::string("\x03\0\0\0\0\0\0\0\x10", 9)},
      {6, 1, [] { return Group(1001); }(), std::string("\x01\x04" "ACAD", 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    session_.context()->outputVersion = c.version;
    session_.context()->dxf = c.kind;
    // Used by the last case alone, whose group has no value: with `dxf` set, a 1001 is written
    // with the name held in the context.
    std::strcpy(gToolkitContext->xdataApplicationName, "ACAD");
    // Encoding appends to a shared buffer, so without the reset each case would also see the
    // groups of those before it.
    ResetXDataBuffer();
    ASSERT_EQ(EncodeXDataGroup(session_.context(), c.group), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(gToolkitContext->writeObjectBuffer), XDataBufferLength()),
              c.bytes);
  }
}

// Each 1001 starts a new block, and its handle goes into the block's head and not among the
// groups.
TEST_F(ObjectFramesTest, ExtendedDataOfTwoApplicationsMakesTwoBlocks) {
  TempStream* xdata = TempStreamNew();
  TempStream* writer = TempStreamOpenWrite(xdata);
  XDataGroup group = Group(1001);
  group.value.handle = HandleFromValue(0x12);
  WriteXDataGroup(writer, &group);
  group = Group(1070);
  group.value.word = 5;
  WriteXDataGroup(writer, &group);
  group = Group(1001);
  group.value.handle = HandleFromValue(0x13);
  WriteXDataGroup(writer, &group);
  group = Group(1040);
  group.value.real = 1.0;
  WriteXDataGroup(writer, &group);
  TempStreamCloseWrite(writer);
  BeginBitWriter(session_.context(), 0);
  WriteExtendedData(xdata, session_.context());
  TempStreamFree(xdata);
  const std::string bits = Bits(session_.context()->writer);
  // A block is its size as a bit short, the handle with code 5, then the groups. The size covers
  // the groups only: 3 for the 1070 with its word, 9 for the 1040 with its 8-byte double. The
  // closing 10 is a size of zero, which ends the list.
  const std::string expected = "01" + BitsOf({3}) + BitsOf({0x51, 0x12, 0x46, 5, 0}) + "01" + BitsOf({9}) +
                               BitsOf({0x51, 0x13, 0x28, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}) + "10";
  EXPECT_EQ(bits, expected);
}

TEST(ProxyEncoding, BitsCountsAndStreams) {
  WriteSession session;
  Drawing* drawing = session.context();
  // Starts at -1 so that the 0 expected below must have been stored by the call.
  i32 bits = -1;
  ASSERT_EQ(BeginProxyEncoding(drawing), 1);
  TempStream* empty = EndProxyEncoding(drawing, &bits);
  EXPECT_EQ(bits, 0);
  // An encoding with no values still yields a stream, of length 0, which the caller has to free
  // like the others.
  EXPECT_EQ(TempStreamStoredLength(empty), 0);
  TempStreamFree(empty);

  BeginProxyEncoding(drawing);
  ProxyWriteShort(0);
  TempStream* stream = EndProxyEncoding(drawing, &bits);
  EXPECT_EQ(bits, 2);
  ASSERT_EQ(TempStreamStoredLength(stream), 1);
  TempStream* reader = TempStreamOpenRead(stream);
  u8 byte = 0;
  TempStreamReadByte(reader, &byte);
  // Only the top two bits belong to the value, the code 10 for zero; the mask leaves the padding
  // out of the check.
  EXPECT_EQ(byte & 0xC0, 0x80);
  TempStreamCloseRead(reader);
  TempStreamFree(stream);

  BeginProxyEncoding(drawing);
  ProxyWriteHandle(HandleFromValue(0x1A2B));
  stream = EndProxyEncoding(drawing, &bits);
  // One byte of code and count and two of handle make 24 bits. The 0x42 below shows that a proxy's
  // handle is written with code 4.
  EXPECT_EQ(bits, 24);
  reader = TempStreamOpenRead(stream);
  u8 bytes[3];
  TempStreamRead(reader, bytes, 3);
  EXPECT_EQ(std::vector<u8>(bytes, bytes + 3), (std::vector<u8>{0x42, 0x1A, 0x2B}));
  TempStreamCloseRead(reader);
  TempStreamFree(stream);
}

}  // namespace
