// Proxy data written by the proxy encoder and read back through the stream bit reader, and raw
// bytes copied from it into a stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BitReader.h"
#include "ProxyEncoding.h"
#include "StreamBitReader.h"
#include "TempStream.h"
#include "WriterTestSupport.h"

using namespace toolkit;
using toolkittest::WriteSession;

namespace {

using toolkit::Handle;

// Values are read back in the order they were written, since nothing in the stream's bits says
// which kind of value follows.
TEST(StreamReader, AProxyReadsBackValueForValue) {
  WriteSession session;
  Drawing* drawing = session.context();
  ASSERT_EQ(BeginProxyEncoding(drawing), 1);
  ProxyWriteLong(498);
  ProxyWriteLong(501);
  ProxyWriteShort(-2);
  ProxyWriteDouble(0.125);
  const double point[3] = {1, 2, 3};
  ProxyWrite3dPoint(point);
  ProxyWriteText("proxy");
  ProxyWriteHandle(HandleFromValue(0x1A2B));
  i32 bits = 0;
  TempStream* stream = EndProxyEncoding(drawing, &bits);
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(OpenStreamBitReader(drawing, stream), 1);
  u32 l = 0;
  u16 s = 0;
  double d = 0, p[3] = {};
  char text[16];
  Handle h{};
  StreamBitReadLong(&l);
  EXPECT_EQ(l, 498u);
  StreamBitReadLong(&l);
  EXPECT_EQ(l, 501u);
  // The reader fills an unsigned short, so -2 shows as 0xFFFE until it is cast back to i16.
  StreamBitReadShort(&s);
  EXPECT_EQ(i16(s), -2);
  StreamBitReadDouble(&d);
  EXPECT_EQ(d, 0.125);
  StreamBitRead3dPoint(p);
  EXPECT_EQ(p[2], 3.0);
  StreamBitReadText(text);
  EXPECT_STREQ(text, "proxy");
  StreamBitReadHandle(&h);
  EXPECT_EQ(HandleValue(h), 0x1A2Bu);
  // `bits` counts the bits written, while the stream holds whole bytes. After the last value only
  // the padding of the final byte is left, fewer than 8 bits.
  EXPECT_EQ(BitsRemaining(), std::uint64_t(TempStreamStoredLength(stream)) * 8 - std::uint64_t(bits));
  CloseStreamBitReader(drawing);
  TempStreamFree(stream);
  EXPECT_EQ(OpenStreamBitReader(drawing, nullptr), 0);
  EXPECT_EQ(gToolkitContext->error, kErrNoStreamToRead);
}

// Once i * 3 reaches 256, an even pair takes 2 + 34 bits and an odd one 10 + 34. Both leave 4 bits
// over a whole byte, so successive pairs start at alternating offsets. The total comes to about
// 200 KB, many times the bit writer's buffer.
TEST(StreamReader, ALargeProxyKeepsEveryBit) {
  WriteSession session;
  Drawing* drawing = session.context();
  ASSERT_EQ(BeginProxyEncoding(drawing), 1);
  // 100 KB and more of values, at shifting bit offsets.
  for (i32 i = 0; i < 40000; ++i) {
    ProxyWriteShort(i16(i & 1));
    ProxyWriteLong(i * 3);
  }
  i32 bits = 0;
  TempStream* stream = EndProxyEncoding(drawing, &bits);
  ASSERT_NE(stream, nullptr);
  EXPECT_GT(TempStreamStoredLength(stream), 100 * 1024);
  ASSERT_EQ(OpenStreamBitReader(drawing, stream), 1);
  for (i32 i = 0; i < 40000; ++i) {
    ASSERT_EQ(ReadBitShort(), u16(i & 1)) << i;
    ASSERT_EQ(ReadBitLong(), u32(i * 3)) << i;
  }
  EXPECT_FALSE(BitReaderFailed());
  // Raw bytes into another stream.
  CloseStreamBitReader(drawing);
  // The loop above used up the values, so the stream is opened afresh to have 3000 bytes to copy.
  OpenStreamBitReader(drawing, stream);
  TempStream* copy = TempStreamNew();
  TempStream* writer = TempStreamOpenWrite(copy);
  EXPECT_EQ(TempStreamCopyFromBitStream(writer, 3000), 1);
  TempStreamCloseWrite(writer);
  EXPECT_EQ(TempStreamStoredLength(copy), 3000);
  // A gigabyte is asked of roughly 200 KB, so the copy has to answer 0.
  EXPECT_EQ(TempStreamCopyFromBitStream(nullptr, 1u << 30), 0) << "more than the data holds";
  CloseStreamBitReader(drawing);
  TempStreamFree(copy);
  TempStreamFree(stream);
}

}  // namespace
