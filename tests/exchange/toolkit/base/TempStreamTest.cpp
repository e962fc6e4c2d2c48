// Temporary streams: chunks of 4096 bytes, reads across them, seeks, strings and typed values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StorageList.h"
#include "TempStream.h"
#include "ToolkitMemory.h"
#include "ToolkitTestSupport.h"

using namespace toolkit;

namespace {

using toolkit::Handle;

// Shared by all tests; a test that checks the reasons clears it first to see just its own.
std::vector<i16>& gReasons = toolkittest::CallbackReasons::reasons;

std::string Pattern(std::size_t n) {
  std::string bytes(n, '\0');
  // i * 13 alone repeats after 256 bytes, which would make all chunks of 4096 alike. Adding i /
  // 4096 shifts each chunk: byte 0 is 0 and byte 4096 is 1, so a read from the wrong chunk shows.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = char(i * 13 + i / 4096);
  return bytes;
}

class TempStreamTest : public ::testing::Test {
 protected:
  TempStreamTest() { toolkittest::CallbackReasons::Install(); }
  ~TempStreamTest() override {
    FailToolkitAllocAfter(-1);
    // Frees whichever record is held at the end, so a test that replaces the record must store the
    // new one in record_.
    TempStreamFree(record_);
  }
  // Writes the bytes in pieces of at most `piece`, to a new content or after the old one.
  void Write(const std::string& bytes, bool append = false, std::size_t piece = 1000) {
    // Opening for writing starts the content anew, while appending goes on behind the stored
    // bytes. The record stays the same in both cases.
    TempStream* stream = append ? TempStreamOpenAppend(record_) : TempStreamOpenWrite(record_);
    ASSERT_NE(stream, nullptr);
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      const std::size_t n = std::min(piece, bytes.size() - at);
      ASSERT_EQ(TempStreamWrite(stream, bytes.data() + at, i16(n)), 1);
    }
    ASSERT_EQ(TempStreamCloseWrite(stream), 1);
  }
  // Collects whole pieces only. A read that cannot be filled fails and adds nothing, so a length
  // that is no multiple of piece loses its remainder here.
  std::string ReadAll(std::size_t piece) {
    TempStream* stream = TempStreamOpenRead(record_);
    std::string bytes;
    std::vector<char> buffer(piece);
    while (TempStreamRead(stream, buffer.data(), u16(piece))) bytes.append(buffer.data(), piece);
    // Holds after a short last read too: the read fails, yet the stream stands at its end.
    EXPECT_EQ(TempStreamTell(stream), TempStreamStoredLength(record_));
    TempStreamCloseRead(stream);
    return bytes;
  }
  // Counts the chunks stored in the record; bytes kept in the record's own block do not appear
  // here.
  i32 Chunks() const { return ListCount(record_->chunks); }

  toolkittest::StartedToolkit toolkit_;
  TempStream* record_ = TempStreamNew();
};

TEST_F(TempStreamTest, FullChunksAreStoredAtOnceAndTheLastHoldsTheRest) {
  TempStream* stream = TempStreamOpenWrite(record_);
  const std::string page = Pattern(4096);
  ASSERT_EQ(TempStreamWrite(stream, page.data(), 4096), 1);
  EXPECT_EQ(ListCount(stream->chunks), 1);
  // The full chunk has moved to the list and its buffer starts again at 0, while the length still
  // counts the stored bytes.
  EXPECT_EQ(stream->position, 0);
  EXPECT_EQ(TempStreamLength(stream), 4096);
  TempStreamCloseWrite(stream);
  EXPECT_EQ(Chunks(), 1) << "closing adds no empty chunk";

  const std::string bytes = Pattern(10000);
  Write(bytes);
  EXPECT_EQ(Chunks(), 3);  // 4096, 4096 and 1808
  // Not 14096: the page written before was replaced.
  EXPECT_EQ(TempStreamStoredLength(record_), 10000);
  Write("0123456789", true);
  EXPECT_EQ(Chunks(), 3);  // 4096, 4096 and 1818
  EXPECT_EQ(TempStreamStoredLength(record_), 10010);
  EXPECT_EQ(ReadAll(10010), bytes + "0123456789");
  // Byte by byte, and a last chunk that was full, appended to.
  Write(page);
  TempStream* more = TempStreamOpenAppend(record_);
  for (char c : std::string("xyz")) TempStreamWriteByte(more, u8(c));
  TempStreamCloseAppend(more);
  // The page filled its chunk exactly, so the three bytes needed a second one.
  EXPECT_EQ(Chunks(), 2);
  EXPECT_EQ(ReadAll(1), page + "xyz");
}

TEST_F(TempStreamTest, ARecordMadeFromBytesReadsAsAWrittenOne) {
  // The sizes stand on both sides of the 4096 bytes that one block may keep.
  for (std::size_t n : {std::size_t(0), std::size_t(48), std::size_t(4096), std::size_t(4097), std::size_t(10000)}) {
    SCOPED_TRACE(n);
    const std::string bytes = Pattern(n);
    TempStreamFree(record_);
    // Taken after the old record is freed, so the count below covers the new record alone.
    const long live = ToolkitLiveBlocks();
    record_ = TempStreamFromBytes(bytes.data(), u32(n));
    ASSERT_NE(record_, nullptr);
    // Up to one chunk's bytes stay in the record's own block.
    if (n <= 4096) {
      EXPECT_EQ(ToolkitLiveBlocks(), live + 1);
      EXPECT_EQ(Chunks(), 0);
    } else {
      // Rounds up: 4097 bytes give 8192 / 4096 = 2 chunks, and 10000 give 14095 / 4096 = 3.
      EXPECT_EQ(Chunks(), i32((n + 4095) / 4096));
    }
    EXPECT_EQ(TempStreamStoredLength(record_), i32(n));
    if (n) {
      EXPECT_EQ(ReadAll(1), bytes);
      EXPECT_EQ(ReadAll(n), bytes);
    }
  }
  // Memory running out at any of its blocks keeps nothing.
  for (std::size_t n : {std::size_t(100), std::size_t(10000)}) {
    const std::string bytes = Pattern(n);
    const long live = ToolkitLiveBlocks();
    // Lets 0 to 4 allocations succeed before one fails, so each early block gets its turn. Once
    // the record is made in spite of the limit, it is only freed.
    for (long successes = 0; successes < 5; ++successes) {
      FailToolkitAllocAfter(successes);
      TempStream* made = TempStreamFromBytes(bytes.data(), u32(n));
      FailToolkitAllocAfter(-1);
      if (made) {
        TempStreamFree(made);
        continue;
      }
      EXPECT_EQ(ToolkitLiveBlocks(), live);
    }
  }
}

// A record keeping its bytes in its own block reads, seeks, patches, is appended to and rewritten
// as any other.
TEST_F(TempStreamTest, BytesKeptInTheRecordsBlockWorkAsChunks) {
  const std::string bytes = Pattern(3000);
  TempStreamFree(record_);
  record_ = TempStreamFromBytes(bytes.data(), 3000);
  TempStream* stream = TempStreamOpenRead(record_);
  // 3000 is the end itself: seeking there is allowed, but no byte can be read.
  for (i32 offset : {2999, 0, 1500, 3000}) {
    SCOPED_TRACE(offset);
    ASSERT_EQ(TempStreamSeek(stream, offset), 1);
    EXPECT_EQ(TempStreamTell(stream), offset);
    u8 byte = 0;
    EXPECT_EQ(TempStreamReadByte(stream, &byte), offset < 3000 ? 1 : 0);
    if (offset < 3000) {
      EXPECT_EQ(char(byte), bytes[std::size_t(offset)]);
    }
  }
  TempStreamCloseRead(stream);
  std::string expected = bytes;
  ASSERT_EQ(TempStreamPatch(record_, 10, "PQ", 2), 1);
  expected.replace(10, 2, "PQ");
  EXPECT_EQ(ReadAll(3000), expected);
  // Appending moves the bytes into chunks first, past the first chunk's end.
  const std::string more = Pattern(2000);
  Write(more, true, 333);
  // 3000 + 2000 bytes fill one chunk of 4096 and leave 904 for the second. The pieces of 333 do
  // not line up with that boundary, so one of them is split.
  EXPECT_EQ(Chunks(), 2);
  EXPECT_EQ(ReadAll(1), expected + more);
  // A short stream written as usual is remade in one block, and reads alike.
  Write("abcdef");
  // The result may be another record than the one passed in, so it has to replace record_.
  record_ = TempStreamCompact(record_);
  EXPECT_EQ(Chunks(), 0);
  EXPECT_EQ(ReadAll(6), "abcdef");
  EXPECT_EQ(TempStreamCompact(record_), record_) << "already in one block";
  // Rewritten, it takes chunks again.
  Write(more);
  EXPECT_EQ(Chunks(), 1);
  EXPECT_EQ(ReadAll(2000), more);
  // A longer stream stays as it is.
  Write(Pattern(5000));
  // 5000 bytes are more than one block may keep, so the same record comes back.
  EXPECT_EQ(TempStreamCompact(record_), record_);
  EXPECT_EQ(ReadAll(5000), Pattern(5000));
}

TEST_F(TempStreamTest, ReadsSeeksAndTellsAcrossChunks) {
  const std::string bytes = Pattern(10000);
  Write(bytes, false, 777);
  EXPECT_EQ(ReadAll(1), bytes);
  std::string threes = ReadAll(3);
  // 3333 reads of 3 bytes give 9999.
  EXPECT_EQ(threes, bytes.substr(0, 9999));  // the last read, of one byte short, fails

  TempStream* stream = TempStreamOpenRead(record_);
  char buffer[5000];
  // A single read that crosses from the first chunk into the second at 4096.
  ASSERT_EQ(TempStreamRead(stream, buffer, 5000), 1);
  EXPECT_EQ(TempStreamTell(stream), 5000);
  // Both sides of the first boundary, the last bytes of the second chunk and of the stream, and
  // jumps backwards as well as forwards.
  for (i32 offset : {4095, 4096, 0, 8191, 9999, 5000, 4097}) {
    SCOPED_TRACE(offset);
    ASSERT_EQ(TempStreamSeek(stream, offset), 1);
    EXPECT_EQ(TempStreamTell(stream), offset);
    u8 byte = 0;
    ASSERT_EQ(TempStreamReadByte(stream, &byte), 1);
    EXPECT_EQ(char(byte), bytes[std::size_t(offset)]);
  }
  // The end is a valid position and one byte further is not.
  EXPECT_EQ(TempStreamSeek(stream, 10000), 1);
  u8 byte = 0x55;
  EXPECT_EQ(TempStreamReadByte(stream, &byte), 0);
  EXPECT_EQ(byte, 0x55) << "a read with nothing remaining leaves the destination";
  EXPECT_EQ(TempStreamSeek(stream, 10001), 0);
  // A byte given back is read again, also when it ended a chunk.
  TempStreamSeek(stream, 4095);
  TempStreamReadByte(stream, &byte);
  TempStreamUnreadByte(stream, byte);
  EXPECT_EQ(TempStreamTell(stream), 4095);
  u8 again = 0;
  TempStreamReadByte(stream, &again);
  EXPECT_EQ(again, byte);
  TempStreamCloseRead(stream);
  // Opened for reading and closed, the stream keeps its content and reads from the start.
  EXPECT_EQ(TempStreamStoredLength(record_), 10000);
  EXPECT_EQ(ReadAll(10000), bytes);
}

TEST_F(TempStreamTest, PatchingCrossesChunkBoundaries) {
  std::string bytes = Pattern(9000);
  Write(bytes);
  const std::string patch(200, 'P');
  // Bytes 4000 to 4199: 96 fall in the first chunk and 104 in the second.
  EXPECT_EQ(TempStreamPatch(record_, 4000, patch.data(), 200), 1);
  bytes.replace(4000, 200, patch);
  EXPECT_EQ(ReadAll(9000), bytes);
  // 8900 + 200 passes the length of 9000, and the patch is refused whole, not cut to the 100 bytes
  // that would fit.
  EXPECT_EQ(TempStreamPatch(record_, 8900, patch.data(), 200), 0) << "beyond the end: nothing written";
  EXPECT_EQ(ReadAll(9000), bytes);
}

TEST_F(TempStreamTest, StringsAndTypedValues) {
  TempStream* stream = TempStreamOpenWrite(record_);
  TempStreamWriteString(stream, "");
  TempStreamWriteString(stream, "text");
  // Only the low 16 bits are stored, so 0x2345 is read back.
  TempStreamPutShort(stream, 0x12345);
  TempStreamPutLong(stream, -7);
  TempStreamPutDouble(stream, 2.5);
  const double point[3] = {1, 2, 3};
  TempStreamPutPoint(stream, point);
  TempStreamWriteHandle(stream, HandleFromValue(0xA1F));
  TempStreamPutShort(stream, 5);  // a stored length of limit + 1
  TempStreamWrite(stream, "abcde", 5);
  TempStreamPutShort(stream, -1);
  TempStreamCloseWrite(stream);
  // A string takes two bytes of length and its characters without a terminator: 2 for the empty
  // one, 6 for "text". The 7 is the length 5 with its five bytes.
  EXPECT_EQ(TempStreamStoredLength(record_), 2 + 6 + 2 + 4 + 8 + 24 + 8 + 7 + 2);

  stream = TempStreamOpenRead(record_);
  // Four characters, the limit passed to the reads, and the terminator.
  char text[5] = {'#', '#', '#', '#', '#'};
  ASSERT_EQ(TempStreamReadString(stream, text, 4), 1);
  EXPECT_STREQ(text, "");
  ASSERT_EQ(TempStreamReadString(stream, text, 4), 1);
  EXPECT_STREQ(text, "text");
  i16 s = 0;
  i32 l = 0;
  double d = 0, p[3] = {};
  Handle h{};
  EXPECT_EQ(TempStreamGetShort(stream, &s), 1);
  EXPECT_EQ(s, 0x2345);
  EXPECT_EQ(TempStreamGetLong(stream, &l), 1);
  EXPECT_EQ(l, -7);
  EXPECT_EQ(TempStreamGetDouble(stream, &d), 1);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(TempStreamGetPoint(stream, p), 1);
  EXPECT_EQ(p[2], 3.0);
  EXPECT_EQ(TempStreamReadHandle(stream, &h), 1);
  EXPECT_EQ(HandleValue(h), 0xA1Fu);
  gReasons.clear();
  EXPECT_EQ(TempStreamReadString(stream, text, 4), 0);
  // The refused read took only the two length bytes, so the five characters are stepped over by
  // hand to reach the next length, -1, which is refused as well.
  TempStreamSeek(stream, TempStreamTell(stream) + 5);
  EXPECT_EQ(TempStreamReadString(stream, text, 4), 0);
  EXPECT_EQ(gReasons, (std::vector<i16>{kReasonLengthOutOfRange, kReasonLengthOutOfRange}));
  EXPECT_EQ(TempStreamGetShort(stream, &s), 0);
  EXPECT_EQ(s, 0) << "a Get form clears its destination";
  TempStreamCloseRead(stream);
}

TEST_F(TempStreamTest, NoStreamAndNoMemory) {
  Handle h{};
  EXPECT_EQ(TempStreamReadHandle(nullptr, &h), 0);
  EXPECT_EQ(gToolkitContext->error, kErrNoStreamToRead);
  EXPECT_EQ(TempStreamWriteHandle(nullptr, h), 0);
  EXPECT_EQ(gToolkitContext->error, kErrNoStreamToWrite);
  // Cleared because the next call must set the same number again; a leftover one would pass the
  // check unnoticed.
  gToolkitContext->error = 0;
  EXPECT_EQ(TempStreamWrite16(nullptr, h.bytes), 0);
  EXPECT_EQ(gToolkitContext->error, kErrNoStreamToWrite);
  EXPECT_EQ(TempStreamOpenRead(nullptr), nullptr);
  EXPECT_EQ(TempStreamFree(nullptr), 0);

  Write(Pattern(5000));
  const long live = ToolkitLiveBlocks();
  // Fails the first block of the opening and then the second; in the later case the block already
  // taken must be given back.
  for (long successes : {0L, 1L}) {
    FailToolkitAllocAfter(successes);
    EXPECT_EQ(TempStreamOpenRead(record_), nullptr);
    FailToolkitAllocAfter(-1);
    EXPECT_EQ(gToolkitContext->error, kErrNoMemoryStreamOpen);
    EXPECT_EQ(ToolkitLiveBlocks(), live);
  }
  // A chunk that cannot be stored fails the write with the storage's number.
  TempStream* stream = TempStreamOpenAppend(record_);
  const std::string page = Pattern(4096);
  FailToolkitAllocAfter(0);
  EXPECT_EQ(TempStreamWrite(stream, page.data(), 4096), 0);
  FailToolkitAllocAfter(-1);
  EXPECT_EQ(gToolkitContext->error, kErrNoMemoryChunk);
  TempStreamCloseWrite(stream);
  // The failed write leaves the record with its old 5000 bytes, including the 904 of the chunk
  // that was being filled.
  EXPECT_EQ(ReadAll(5000), Pattern(5000));
}

}  // namespace
