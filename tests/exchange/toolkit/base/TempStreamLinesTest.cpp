// Text lines and chunks read back from a temporary stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempStream.h"
#include "TempStreamLines.h"
#include "ToolkitTestSupport.h"

using namespace toolkit;

namespace {

// A stream holding the bytes, open for reading; freed with the holder.
struct ReadStream {
  // The writer has to be closed before the reader is opened, so that the reader finds all the
  // bytes.
  explicit ReadStream(const std::string& bytes) {
    record = TempStreamNew();
    TempStream* writer = TempStreamOpenWrite(record);
    for (std::size_t at = 0; at < bytes.size(); at += 30000) {
      // The length is passed as an i16, at most 32767, so longer input goes in pieces: 70000 bytes
      // as 30000, 30000 and 10000.
      const std::size_t n = std::min<std::size_t>(30000, bytes.size() - at);
      TempStreamWrite(writer, bytes.data() + at, i16(n));
    }
    TempStreamCloseWrite(writer);
    stream = TempStreamOpenRead(record);
  }
  ~ReadStream() {
    // The reader works on the record's content, so it is closed before the record is freed.
    TempStreamCloseRead(stream);
    TempStreamFree(record);
  }
  TempStream* record = nullptr;
  TempStream* stream = nullptr;
};

TEST(TempStreamLines, LinesByTheirEnds) {
  toolkittest::StartedToolkit toolkit;
  struct Case {
    std::string bytes;
    u32 capacity;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\nb", 16, {"a", "b"}},
      {"a\r\nb\r\n", 16, {"a", "b"}},
      {"a\n\rb", 16, {"a", "b"}},
      {"a\n\nb", 16, {"a", "", "b"}},     // an empty line is kept
      {"a\r\rb\n", 16, {"a", "", "b"}},
      {"abcdefgh\n", 4, {"abc", "def", "gh"}},  // bounded by the buffer, nothing lost
      {"", 16, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    ReadStream input(c.bytes);
    std::vector<std::string> lines;
    // Filled with '#', so that a line left without its terminator would show. With a capacity of
    // 4, three characters fit beside the terminator.
    std::vector<char> buffer(c.capacity, '#');
    while (ReadTextLine(input.stream, buffer.data(), c.capacity) == 1 && lines.size() < 20) lines.push_back(buffer.data());
    EXPECT_EQ(lines, c.lines);
  }
  char small[1];
  ReadStream input("x\n");
  // One byte has room only for the terminator, so no line is read although one is waiting.
  EXPECT_EQ(ReadTextLine(input.stream, small, 1), 0);
  EXPECT_EQ(ReadTextLine(nullptr, small, 1), 0);
}

TEST(TempStreamLines, ChunksOfAtMost256Bytes) {
  toolkittest::StartedToolkit toolkit;
  std::string bytes(600, 'x');
  // Marks the first byte of the second chunk; finding it at chunk[0] below proves that no byte was
  // skipped or repeated.
  bytes[256] = 'y';
  ReadStream input(bytes);
  // One byte more than a chunk, for the terminator that std::string(chunk) relies on.
  char chunk[kStreamChunkSize + 1];
  std::vector<std::size_t> sizes;
  while (ReadStreamChunk(input.stream, chunk) == 1) sizes.push_back(std::string(chunk).size());
  // 600 bytes are 256 + 256 + 88.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{256, 256, 88}));
  ReadStream again(bytes);
  ASSERT_EQ(ReadStreamChunk(again.stream, chunk), 1);
  ASSERT_EQ(ReadStreamChunk(again.stream, chunk), 1);
  EXPECT_EQ(chunk[0], 'y');
  EXPECT_EQ(ReadStreamChunk(nullptr, chunk), 0);
}

}  // namespace
