// The paged input file: its pages, its end flag, its seeks and its lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "BufferedFile.h"
#include "TempFolder.h"

using namespace toolkit;

namespace {

// Counts what the layer asks of the descriptor, and can make every read fail.
struct DescriptorCounter {
  static inline int reads = 0, seeks = 0;
  static inline bool failReads = false;
  static long Read(int descriptor, void* buffer, unsigned long count) {
    ++reads;
    return failReads ? -1 : long(::read(descriptor, buffer, count));
  }
  static long long Seek(int descriptor, long long offset) {
    ++seeks;
    return ::lseek(descriptor, off_t(offset), SEEK_SET);
  }
};
const DescriptorCalls kCounting{DescriptorCounter::Read, DescriptorCounter::Seek};

std::vector<int> gHookCodes;
void RecordHook(int code) { gHookCodes.push_back(code); }

class BufferedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DescriptorCounter::reads = DescriptorCounter::seeks = 0;
    DescriptorCounter::failReads = false;
    gHookCodes.clear();
    SetDescriptorCallsForTesting(&kCounting);
    SetBufferedFileErrorHook(RecordHook);
  }
  void TearDown() override {
    for (BufferedFile* file : open_) BufferedFileClose(file);
    SetDescriptorCallsForTesting(nullptr);
    SetBufferedFileErrorHook(nullptr);
  }
  BufferedFile* Open(const std::string& bytes) {
    BufferedFile* file = BufferedFileOpen(folder_.Write("input", bytes).c_str());
    if (file) open_.push_back(file);
    return file;
  }
  // The byte at each file offset: distinct enough that a byte read from the wrong place shows.
  static std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = char((i * 7 + i / 8192) & 0xFF);
    return bytes;
  }
  // Every line of the file, as ReadLine gives them, with the end flag after each.
  static std::vector<std::pair<std::string, int>> Lines(BufferedFile* file, u32 capacity) {
    std::vector<std::pair<std::string, int>> lines;
    std::vector<char> buffer(capacity + 1, '#');
    while (char* end = BufferedFileReadLine(buffer.data(), capacity, file)) {
      lines.emplace_back(std::string(buffer.data(), std::size_t(end - buffer.data())), BufferedFileAtEnd(file));
      if (lines.size() > 100) break;
    }
    return lines;
  }

  vltest::TempFolder folder_;
  std::vector<BufferedFile*> open_;
};

TEST_F(BufferedFileTest, OnlyAFileWithBytesOpens) {
  EXPECT_EQ(Open(""), nullptr);
  EXPECT_EQ(BufferedFileOpen(folder_.Path("missing").c_str()), nullptr);
  EXPECT_EQ(BufferedFileOpen(folder_.Root().c_str()), nullptr);  // a folder
  BufferedFile* file = Open("x");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(BufferedFileLength(file), 1u);
  EXPECT_EQ(BufferedFileAtEnd(file), 0);
}

TEST_F(BufferedFileTest, TheEndFlagIsSetPastTheLastByteAndClearedByASeekBack) {
  BufferedFile* file = Open("abc");
  ASSERT_NE(file, nullptr);
  std::string got;
  for (int i = 0; i < 3; ++i) got += char(BufferedFileGetByte(file));
  EXPECT_EQ(got, "abc");
  EXPECT_EQ(BufferedFileAtEnd(file), 0);
  BufferedFileGetByte(file);
  EXPECT_EQ(BufferedFileAtEnd(file), 1);
  BufferedFileSeek(file, 1, 0);
  EXPECT_EQ(BufferedFileAtEnd(file), 0);
  EXPECT_EQ(BufferedFileGetByte(file), 'b');
  // Relative and backwards.
  BufferedFileSeek(file, -2, 1);
  EXPECT_EQ(BufferedFileTell(file), 0u);
  EXPECT_EQ(BufferedFileGetByte(file), 'a');
}

TEST_F(BufferedFileTest, AShortReadAnswersTheWholeItemsCopiedAndSetsTheEndFlag) {
  BufferedFile* file = Open(Pattern(10));
  ASSERT_NE(file, nullptr);
  unsigned char items[16] = {};
  EXPECT_EQ(BufferedFileRead(items, 4, 4, file), 2u);  // 10 bytes: two whole items of 4
  EXPECT_EQ(BufferedFileAtEnd(file), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(items), 10), Pattern(10));
  BufferedFileSeek(file, 0, 0);
  EXPECT_EQ(BufferedFileRead(items, 5, 2, file), 2u);
  EXPECT_EQ(BufferedFileAtEnd(file), 0);
  EXPECT_EQ(BufferedFileRead(items, 0, 2, file), 0u);
}

TEST_F(BufferedFileTest, ReadsAcrossPagesDeliverTheFileInOrder) {
  const std::string bytes = Pattern(3 * kPageSize + 100);
  BufferedFile* file = Open(bytes);
  ASSERT_NE(file, nullptr);
  std::string got(bytes.size(), '\0');
  std::size_t at = 0;
  for (u32 piece : {1u, 8191u, 8193u, 5000u}) {
    ASSERT_EQ(BufferedFileRead(got.data() + at, 1, piece, file), piece);
    at += piece;
  }
  while (at < bytes.size()) got[at++] = char(BufferedFileGetByte(file));
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(BufferedFileAtEnd(file), 0);
  BufferedFileGetByte(file);
  EXPECT_EQ(BufferedFileAtEnd(file), 1);
  // A sequential read never positions the descriptor.
  EXPECT_EQ(DescriptorCounter::seeks, 0);
}

// Reads into several pages at once, each piece at most `limit` bytes (a short read before the
// end), or fails every call after spoiling the pages it was given.
struct PageReader {
  static inline int calls = 0;
  static inline long limit = 1 << 30;
  static inline bool fail = false;
  static long ReadPages(int descriptor, u8* const* buffers, int count, unsigned long pageSize) {
    ++calls;
    if (fail) {
      for (int i = 0; i < count; ++i) std::memset(buffers[i], '?', pageSize);
      return -1;
    }
    long got = 0;
    for (int i = 0; i < count && got < limit; ++i) {
      const long n = long(::read(descriptor, buffers[i], std::min<unsigned long>(pageSize, limit - got)));
      if (n < 0) return -1;
      got += n;
      if (n < long(pageSize)) break;
    }
    return got;
  }
};
const DescriptorCalls kWithPages{DescriptorCounter::Read, DescriptorCounter::Seek, PageReader::ReadPages};

// Reading on past a page's end loads the next pages in the same call; what is delivered, the
// end and the seeks back are as page by page, whether the system's reads come whole or short,
// and a failing read of several pages leaves the page to the ordinary load.
TEST_F(BufferedFileTest, ReadingOnLoadsThePagesAheadInOneCall) {
  const std::string bytes = Pattern(10 * kPageSize + 123);
  const std::size_t pages = bytes.size() / kPageSize + 1;
  for (const long limit : {1L << 30, 5000L, long(kPageSize) + 1}) {
    for (const bool fail : {false, true}) {
      SCOPED_TRACE("limit " + std::to_string(limit) + (fail ? ", failing" : ""));
      SetDescriptorCallsForTesting(&kWithPages);
      PageReader::calls = 0;
      PageReader::limit = limit;
      PageReader::fail = fail;
      BufferedFile* file = Open(bytes);
      ASSERT_NE(file, nullptr);
      DescriptorCounter::reads = DescriptorCounter::seeks = 0;
      std::string got;
      for (int c = BufferedFileGetByte(file); !BufferedFileAtEnd(file); c = BufferedFileGetByte(file)) got += char(c);
      EXPECT_EQ(got, bytes);
      if (!fail) {
        EXPECT_EQ(DescriptorCounter::seeks, 0);
      }
      // The open's page alone, then the rest kPagesReadAhead at a time; the short last read is
      // asked again for the rest of its page, and the end is one more read.
      if (!fail && limit > long(bytes.size())) {
        EXPECT_EQ(DescriptorCounter::reads + PageReader::calls,
                  int((pages - 1 + kPagesReadAhead - 1) / kPagesReadAhead + 2));
      }
      // Back to every page in turn, the latest first (those still kept): each holds its own bytes.
      for (std::size_t back = 1; back <= pages; ++back) {
        const std::size_t page = pages - back, at = page * kPageSize + 100;
        BufferedFileSeek(file, i32(at), 0);
        if (at < bytes.size()) {
          EXPECT_EQ(char(BufferedFileGetByte(file)), bytes[at]) << page;
        }
      }
      BufferedFileSeek(file, 0, 0);
      std::string again(bytes.size(), '\0');
      EXPECT_EQ(BufferedFileRead(again.data(), 1, u32(again.size()), file), u32(again.size()));
      EXPECT_EQ(again, bytes);
      SetDescriptorCallsForTesting(&kCounting);
    }
  }
  PageReader::fail = false;
}

TEST_F(BufferedFileTest, ASeekInsideTheCurrentPageLeavesTheDescriptorAlone) {
  const std::string bytes = Pattern(2 * kPageSize);
  BufferedFile* file = Open(bytes);
  ASSERT_NE(file, nullptr);
  const int reads = DescriptorCounter::reads, seeks = DescriptorCounter::seeks;
  BufferedFileSeek(file, 5000, 0);
  BufferedFileSeek(file, -4000, 1);
  EXPECT_EQ(BufferedFileTell(file), 1000u);
  EXPECT_EQ(char(BufferedFileGetByte(file)), bytes[1000]);
  BufferedFileSeek(file, kPageSize - 1, 0);
  EXPECT_EQ(char(BufferedFileGetByte(file)), bytes[kPageSize - 1]);
  EXPECT_EQ(DescriptorCounter::reads, reads);
  EXPECT_EQ(DescriptorCounter::seeks, seeks);
}

TEST_F(BufferedFileTest, RandomAccessReplacesTheLeastRecentlyUsedPage) {
  const std::string bytes = Pattern(12 * kPageSize);
  BufferedFile* file = Open(bytes);
  ASSERT_NE(file, nullptr);
  // Visits a page and answers whether the descriptor had to read it.
  auto visit = [&](int page) {
    const int before = DescriptorCounter::reads;
    BufferedFileSeek(file, page * kPageSize + 17, 0);
    EXPECT_EQ(char(BufferedFileGetByte(file)), bytes[std::size_t(page) * kPageSize + 17]) << page;
    return DescriptorCounter::reads != before;
  };
  for (int page = 1; page < kPageCount; ++page) EXPECT_TRUE(visit(page));  // page 0 came with the open
  EXPECT_FALSE(visit(0));
  EXPECT_FALSE(visit(1));
  EXPECT_TRUE(visit(8));   // replaces page 2, used longest ago
  EXPECT_FALSE(visit(1));
  EXPECT_FALSE(visit(0));
  EXPECT_TRUE(visit(2));   // read again; replaces page 3
  EXPECT_TRUE(visit(3));
  EXPECT_FALSE(visit(8));
}

TEST_F(BufferedFileTest, AReadTheDescriptorAlwaysRefusesEndsTheFileAfterBoundedTries) {
  BufferedFile* file = Open(Pattern(3 * kPageSize));
  ASSERT_NE(file, nullptr);
  DescriptorCounter::failReads = true;
  const int reads = DescriptorCounter::reads;
  unsigned char buffer[100];
  BufferedFileSeek(file, 2 * kPageSize, 0);
  EXPECT_EQ(BufferedFileRead(buffer, 1, sizeof buffer, file), 0u);
  EXPECT_EQ(BufferedFileAtEnd(file), 1);
  EXPECT_EQ(DescriptorCounter::reads - reads, kPageReadAttempts);
  EXPECT_EQ(gHookCodes, std::vector<int>(kPageReadAttempts, 1));
  // The page is not kept as empty: once the descriptor reads again, so does the file.
  DescriptorCounter::failReads = false;
  BufferedFileSeek(file, 2 * kPageSize, 0);
  EXPECT_EQ(BufferedFileRead(buffer, 1, sizeof buffer, file), sizeof buffer);
}

// Reading past the end keeps an empty page for the end; reaching it again after a seek back
// must find the end there too, not a byte that was never read (which once overwrote the line end).
TEST_F(BufferedFileTest, TheLastLineReadAgainAfterASeekBackEndsTheFileAgain) {
  BufferedFile* file = Open("0\nA\n");
  ASSERT_NE(file, nullptr);
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    BufferedFileSeek(file, 2, 0);
    EXPECT_EQ(Lines(file, 100), (std::vector<std::pair<std::string, int>>{{"A\n", 0}, {"", 1}}));
    EXPECT_EQ(BufferedFileTell(file), 4u);
  }
  BufferedFileSeek(file, 0, 0);
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += char(BufferedFileGetByte(file));
  EXPECT_EQ(bytes, "0\nA\n");
}

TEST_F(BufferedFileTest, EachLineEndEndsOneLineAndKeepsItsFirstCharacter) {
  struct Case {
    const char* bytes;
    std::vector<std::pair<std::string, int>> lines;  // text, end flag after it
  } cases[] = {
      {"a\rb", {{"a\r", 0}, {"b", 1}}},
      {"a\nb", {{"a\n", 0}, {"b", 1}}},
      {"a\r\nb", {{"a\r", 0}, {"b", 1}}},
      {"a\n\rb", {{"a\n", 0}, {"b", 1}}},
      {"a\n\nb", {{"a\n", 0}, {"\n", 0}, {"b", 1}}},
      {"a\r\n\r\nb\n", {{"a\r", 0}, {"\r", 0}, {"b\n", 0}, {"", 1}}},
      // A last line ended by a lone CR is read normally; the next call gives an empty line and
      // the end; the call after that nothing.
      {"last\r", {{"last\r", 0}, {"", 1}}},
      {"x", {{"x", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    BufferedFile* file = Open(c.bytes);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Lines(file, 100), c.lines);
    char buffer[8];
    EXPECT_EQ(BufferedFileReadLine(buffer, sizeof buffer, file), nullptr);
  }
}

TEST_F(BufferedFileTest, ALineLongerThanTheCapacityComesInPiecesWithNothingLost) {
  BufferedFile* file = Open("0123456789\nz");
  ASSERT_NE(file, nullptr);
  using Lines = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(this->Lines(file, 5), (Lines{{"0123", 0}, {"4567", 0}, {"89\n", 0}, {"z", 1}}));
  // A capacity that holds no byte of text gives no line and reads nothing.
  file = Open("ab");
  char buffer[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(BufferedFileReadLine(buffer, 1, file), nullptr);
  EXPECT_EQ(BufferedFileReadLine(buffer, 0, file), nullptr);
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(BufferedFileTell(file), 0u);
}

TEST_F(BufferedFileTest, LinesAndLinePairsAcrossPageBoundaries) {
  // Line ends fall on the last byte of a page and pairs straddle the boundary.
  std::string bytes(kPageSize - 1, 'a');
  bytes += "\r\nb\n";
  bytes += std::string(kPageSize - 3, 'c');
  bytes += "\n\rd";
  BufferedFile* file = Open(bytes);
  ASSERT_NE(file, nullptr);
  const auto lines = Lines(file, 3 * kPageSize);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].first, std::string(kPageSize - 1, 'a') + "\r");
  EXPECT_EQ(lines[1].first, "b\n");
  EXPECT_EQ(lines[2].first, std::string(kPageSize - 3, 'c') + "\n");
  EXPECT_EQ(lines[3], std::make_pair(std::string("d"), 1));
}

TEST_F(BufferedFileTest, SkippingALineTakesWhatReadingItWouldAndCopiesNothing) {
  std::string acrossPages(kPageSize - 1, 'a');
  acrossPages += "\r\nb\n" + std::string(kPageSize - 3, 'c') + "\n\rd";
  const std::string inputs[] = {"a\rb", "a\r\nb", "a\n\rb", "a\r\n\r\nb\n", "last\r", "x", "0123456789\nz", acrossPages};
  for (const std::string& bytes : inputs) {
    for (const u32 capacity : {5u, 100u, u32(3 * kPageSize)}) {
      SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 20)) + " capacity " + std::to_string(capacity));
      BufferedFile* reader = Open(bytes);
      BufferedFile* skipper = Open(bytes);
      ASSERT_NE(reader, nullptr);
      ASSERT_NE(skipper, nullptr);
      std::vector<char> buffer(capacity + 1);
      for (int line = 0; line < 100; ++line) {
        const char* end = BufferedFileReadLine(buffer.data(), capacity, reader);
        u8 lineEnd = 1;
        const i32 skipped = BufferedFileSkipLine(capacity, skipper, &lineEnd);
        if (!end) {
          EXPECT_EQ(skipped, -1);
          break;
        }
        const std::size_t length = std::size_t(end - buffer.data());
        ASSERT_EQ(skipped, i32(length));
        const char last = length ? buffer[length - 1] : 0;
        EXPECT_EQ(lineEnd, last == '\r' || last == '\n' ? u8(last) : 0);
        EXPECT_EQ(BufferedFileTell(skipper), BufferedFileTell(reader));
        EXPECT_EQ(BufferedFileAtEnd(skipper), BufferedFileAtEnd(reader));
      }
    }
  }
}

TEST_F(BufferedFileTest, APushedBackByteIsReadNext) {
  const std::string bytes = Pattern(kPageSize + 10);
  BufferedFile* file = Open(bytes);
  ASSERT_NE(file, nullptr);
  BufferedFileSeek(file, kPageSize, 0);  // the first byte of the second page
  const int c = BufferedFileGetByte(file);
  EXPECT_EQ(BufferedFileUnreadByte(c, file), 1);
  EXPECT_EQ(BufferedFileGetByte(file), c);
  // At the start of a page the byte goes back into the page before.
  BufferedFileSeek(file, kPageSize, 0);
  EXPECT_EQ(BufferedFileUnreadByte(bytes[kPageSize - 1], file), 1);
  EXPECT_EQ(BufferedFileTell(file), u32(kPageSize - 1));
  EXPECT_EQ(char(BufferedFileGetByte(file)), bytes[kPageSize - 1]);
  BufferedFileSeek(file, 0, 0);
  EXPECT_EQ(BufferedFileUnreadByte('x', file), 0);
}

TEST_F(BufferedFileTest, ASeekBeyondTheEndFindsTheEndAtTheNextRead) {
  BufferedFile* file = Open("abc");
  ASSERT_NE(file, nullptr);
  // Inside the first page the end shows only at the read; a page beyond the file (a negative
  // offset is one, offsets being unsigned) is found empty at once.
  for (const auto& [target, endAtOnce] : {std::pair{10, 0}, std::pair{3 * kPageSize, 1}, std::pair{-1, 1}}) {
    SCOPED_TRACE(target);
    BufferedFileSeek(file, target, 0);
    EXPECT_EQ(BufferedFileAtEnd(file), endAtOnce);
    BufferedFileGetByte(file);
    EXPECT_EQ(BufferedFileAtEnd(file), 1);
    BufferedFileSeek(file, 2, 0);
    EXPECT_EQ(BufferedFileGetByte(file), 'c');
  }
}

}  // namespace
