// Starting and ending the toolkit: each start leaves a complete context or none, and nothing
// behind when it ends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CodePages.h"
#include "InitDataWriter.h"
#include "Refusal.h"
#include "ShapeFonts.h"
#include "SupportFiles.h"
#include "TempFolder.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"
#include "ToolkitTestSupport.h"

using namespace toolkit;
using toolkittest::FileBytes;
using toolkittest::ProgramInitDataPath;

namespace {

// The toolkit's Handle, not the platform's memory handle.
using toolkit::Handle;

std::vector<i16>& gCallbackReasons = toolkittest::CallbackReasons::reasons;

class LifeCycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCallbackReasons.clear();
    SetMemoryErrorCallback(toolkittest::CallbackReasons::Record);
    liveBlocks_ = ToolkitLiveBlocks();
  }
  void TearDown() override {
    FailToolkitAllocAfter(-1);
    SetMemoryErrorCallback(nullptr);
    SetInitStreamCallbacks(nullptr);
    if (gToolkitContext) TermToolkit();
    EXPECT_EQ(ToolkitLiveBlocks(), liveBlocks_) << "every block the toolkit took is given back";
  }
  // A start from a file of these bytes: its result, and the number it gave when it failed.
  std::pair<i16, i16> StartWith(const std::string& bytes) {
    i16 error = -1;
    const i16 result = InitToolkit(folder_.Write("adinit.dat", bytes).c_str(), 0, &error);
    return {result, error};
  }
  // An init data file of the program's fonts with `pages` code pages.
  static std::string WithCodePages(int pages) {
    InitDataContent content{};
    content.header = "test G";
    content.codePages.resize(std::size_t(pages));
    for (int i = 0; i < pages; ++i) content.codePages[std::size_t(i)].id = u16(i);
    const std::vector<u8> bytes = EncodeInitData(content);
    return std::string(bytes.begin(), bytes.end());
  }

  vltest::TempFolder folder_;
  long liveBlocks_ = 0;
};

TEST_F(LifeCycleTest, TheProgramsInitDataGivesACompleteContext) {
  i16 error = -1;
  ASSERT_EQ(InitToolkit(ProgramInitDataPath().c_str(), 0, &error), 1);
  EXPECT_EQ(error, -1) << "nothing is written on success";
  const ToolkitContext& context = *gToolkitContext;
  EXPECT_EQ(context.error, 0);
  EXPECT_EQ(context.outputFileBufferSize, 4096);
  EXPECT_EQ(context.dxf.mode, 0);
  EXPECT_EQ(context.dxf.realRounding, 5e-7);
  EXPECT_EQ(context.dxf.angleRounding, 8.726646259971667e-09);
  EXPECT_EQ(context.dxf.digits, 6);
  EXPECT_STREQ(context.dxf.integerFormat, "%6d");
  EXPECT_STREQ(context.dxf.realFormat, "%.6f");
  EXPECT_STREQ(context.dxf.exponentFormat, "%.6lE");
  EXPECT_EQ(context.dxf.scale, 1000000.0);
  EXPECT_TRUE(context.inputBuffer && context.outputBuffer && context.readObjectBuffer && context.writeObjectBuffer);
  EXPECT_EQ(context.findFile, DefaultFindFile);
  EXPECT_EQ(context.errorCallback, toolkittest::CallbackReasons::Record);
  EXPECT_EQ(context.notice, nullptr);
  EXPECT_EQ(context.loadProgress, nullptr);
  EXPECT_EQ(context.entityRead, nullptr);
  EXPECT_EQ(context.nullHandle, Handle{});
  EXPECT_EQ(context.handleOne, (Handle{{0, 0, 0, 0, 0, 0, 0, 1}}));
  EXPECT_EQ(context.handleOneCopy, context.handleOne);
  EXPECT_EQ(context.initDataLoaded, 1);

  struct Expected {
    const char* name;
    u16 entries, size;
    const ShapeIndexEntry* index;
    const u8* image;
  } expected[2] = {{"SIMPLEX.SHX", 100, 4998, context.initData.fontAIndex, context.initData.fontAImage},
                   {"GDT.SHX", 103, 4832, context.initData.fontBIndex, context.initData.fontBImage}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(expected[i].name);
    const ShapeFont* font = context.builtinFonts[i];
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->fileName, expected[i].name);
    EXPECT_STREQ(font->secondName, "");
    EXPECT_EQ(font->flags, 4);
    const std::vector<u16> values(font->values, font->values + 6);
    EXPECT_EQ(values, (std::vector<u16>{21, 6, 0, 258, expected[i].entries, 2}));
    EXPECT_EQ(font->indexCount, expected[i].entries);
    EXPECT_EQ(font->index, expected[i].index);
    ASSERT_EQ(font->partCount, 1);
    EXPECT_EQ(font->parts[0].start, 0u);
    EXPECT_EQ(font->parts[0].size, expected[i].size);
    EXPECT_EQ(font->parts[0].bytes, expected[i].image);
  }
  EXPECT_EQ(TermToolkit(), 1);
  EXPECT_EQ(gToolkitContext, nullptr);
}

TEST_F(LifeCycleTest, TheInitDataIsReadInItsLayout) {
  toolkittest::StartedToolkit toolkit;
  ASSERT_TRUE(toolkit.started());
  const InitData& data = gToolkitContext->initData;
  // Each font's index gives its shapes the numbers 1, 2, ... and where their names begin.
  for (int i : {0, 2, 99}) {
    const ShapeIndexEntry& entry = data.fontAIndex[i];
    EXPECT_EQ(entry.number, i + 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.fontAImage + entry.value)), "SIMPLEX-" + std::to_string(i + 1));
  }
  const ShapeIndexEntry& last = data.fontBIndex[102];
  EXPECT_EQ(last.number, 103);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.fontBImage + last.value)), "GDT-103");
  ASSERT_EQ(data.codePageCount, 3);
  EXPECT_EQ(std::vector<u16>(data.codePageIds, data.codePageIds + 3), (std::vector<u16>{1, 2, 30}));
  EXPECT_EQ(data.singleByteTables[0][0x41], 0x41);
  EXPECT_EQ(data.singleByteTables[0][0xE9], 0xFFFD);
  EXPECT_EQ(data.singleByteTables[1][0xE9], 0xE9);
  EXPECT_EQ(data.singleByteTables[2][0x80], 0x20AC);
  EXPECT_EQ(data.pairCounts[2], 0);
  EXPECT_EQ(data.firstDoubleByteTables[2], nullptr);
}

TEST_F(LifeCycleTest, RefusedStartsLeaveNoContext) {
  const std::string program = FileBytes(ProgramInitDataPath());
  ASSERT_FALSE(program.empty());
  const std::size_t headerEnd = program.find('\0');
  std::string notG = program;
  notG[headerEnd - 1] = 'H';
  std::string noHeader = program;
  noHeader.erase(0, headerEnd);  // the 0 byte comes first

  struct Case {
    const char* name;
    std::string bytes;
    i16 error;
  } cases[] = {
      {"a header not ending in G", notG, kErrInitDataHeader},
      {"an empty header", noHeader, kErrInitDataHeader},
      {"more than 50 code pages", WithCodePages(51), kErrInitDataHeader},
      {"a file of no bytes", "", kErrInitDataUnreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StartWith(c.bytes), std::make_pair(i16(0), c.error));
    EXPECT_EQ(gToolkitContext, nullptr);
    EXPECT_EQ(ToolkitLiveBlocks(), liveBlocks_);
  }

  i16 error = -1;
  EXPECT_EQ(InitToolkit(nullptr, 0, &error), 0);
  EXPECT_EQ(error, kErrNoInitSource);
  error = -1;
  EXPECT_EQ(InitToolkit(nullptr, 1, &error), 0);  // the flag, but no callbacks to read with
  EXPECT_EQ(error, kErrNoInitSource);
  // A file that cannot be opened is named in the reason: a missing one says so.
  const struct {
    std::string path;
    std::string reason;
  } unopened[] = {
      {folder_.Path("missing.dat"), "the init data file " + folder_.Path("missing.dat") + " is missing"},
      {folder_.Path(""), "the init data file " + folder_.Path("") + " cannot be read: the file is not a regular file"},
  };
  for (const auto& c : unopened) {
    error = -1;
    EXPECT_EQ(InitToolkit(c.path.c_str(), 0, &error), 0);
    EXPECT_EQ(error, kErrInitDataUnreadable);
    EXPECT_EQ(vlcore::LastRefusal(), c.reason);
    EXPECT_EQ(gToolkitContext, nullptr);
  }

  // Fifty code pages are the most a file may hold.
  EXPECT_EQ(StartWith(WithCodePages(50)).first, 1);
  EXPECT_EQ(gToolkitContext->initData.codePageCount, 50);
  // One context at a time: a second start is refused, with a number of its own (not that of a
  // context without memory), and the first one stays.
  ToolkitContext* first = gToolkitContext;
  error = -1;
  EXPECT_EQ(InitToolkit(ProgramInitDataPath().c_str(), 0, &error), 0);
  EXPECT_EQ(error, kErrContextExists);
  EXPECT_EQ(gToolkitContext, first);
  TermToolkit();
}

TEST_F(LifeCycleTest, ATruncatedFileReadsItsMissingBytesAsZeros) {
  const std::string program = FileBytes(ProgramInitDataPath());
  // Up to the code-page count and the first page's head; the other heads and every body missing.
  const std::size_t fonts = program.find('\0') + 1 + 8 + 600 + 4998 + 618 + 4832;
  ASSERT_EQ(StartWith(program.substr(0, fonts + 2 + 8)).first, 1);
  const InitData& data = gToolkitContext->initData;
  ASSERT_EQ(data.codePageCount, 3);
  EXPECT_EQ(std::vector<u16>(data.codePageIds, data.codePageIds + 3), (std::vector<u16>{1, 0, 0}));
  EXPECT_EQ(data.singleByteTables[0][0x41], 0);
  TermToolkit();
}

TEST_F(LifeCycleTest, EveryAllocationFailureLeavesACompleteContextOrNone) {
  const std::string path = ProgramInitDataPath();
  const long before = ToolkitAllocCount();
  i16 error = 0;
  ASSERT_EQ(InitToolkit(path.c_str(), 0, &error), 1);
  const long allocations = ToolkitAllocCount() - before;
  TermToolkit();
  // In order: the context, the four work buffers, the file's block and its eight pages, the four
  // font tables, the three code-page arrays, each of the three pages' tables, the two built-in
  // fonts' records and parts.
  std::vector<i16> expected = {283, 11, 12, 9, 10};
  expected.insert(expected.end(), 1 + 8 + 4, 181);
  expected.insert(expected.end(), 3 + 3, 206);
  expected.insert(expected.end(), 4, 293);
  ASSERT_EQ(allocations, long(expected.size()));
  for (long k = 0; k < allocations; ++k) {
    SCOPED_TRACE(k);
    gCallbackReasons.clear();
    FailToolkitAllocAfter(k);
    error = -1;
    EXPECT_EQ(InitToolkit(path.c_str(), 0, &error), 0);
    EXPECT_EQ(error, expected[std::size_t(k)]);
    EXPECT_EQ(gToolkitContext, nullptr);
    EXPECT_EQ(ToolkitLiveBlocks(), liveBlocks_);
    // Out of memory with a context to report from reaches the callback; the file layer has its
    // own hook.
    const bool reported = error != 283 && !(error == 181 && k < 5 + 9);
    EXPECT_EQ(gCallbackReasons, reported ? std::vector<i16>{kReasonOutOfMemory} : std::vector<i16>{});
  }
  FailToolkitAllocAfter(-1);
  // Ended and started again: works, and nothing stays behind.
  ASSERT_EQ(InitToolkit(path.c_str(), 0, &error), 1);
  EXPECT_EQ(TermToolkit(), 1);
  ASSERT_EQ(InitToolkit(path.c_str(), 0, &error), 1);
  EXPECT_EQ(TermToolkit(), 1);
}

// The init data given through the stream callbacks instead of a file.
struct MemoryStream {
  static inline std::string bytes;
  static inline std::size_t at = 0;
  static inline int opens = 0, closes = 0;
  static i16 Open() {
    at = 0;
    ++opens;
    return 1;
  }
  static int NextChar() { return at < bytes.size() ? (unsigned char)bytes[at++] : 0; }
  static void ReadBytes(void* buffer, u16 count) {
    const std::size_t n = std::min<std::size_t>(count, bytes.size() - at);
    std::memcpy(buffer, bytes.data() + at, n);
    at += n;
  }
  static void Close() { ++closes; }
};

TEST_F(LifeCycleTest, TheStreamCallbacksReadTheSameInitData) {
  MemoryStream::bytes = FileBytes(ProgramInitDataPath());
  MemoryStream::opens = MemoryStream::closes = 0;
  const InitStreamCallbacks callbacks{MemoryStream::Open, MemoryStream::NextChar, MemoryStream::ReadBytes,
                                      MemoryStream::Close};
  SetInitStreamCallbacks(&callbacks);
  i16 error = 0;
  ASSERT_EQ(InitToolkit(nullptr, 1, &error), 1);
  EXPECT_EQ(MemoryStream::at, MemoryStream::bytes.size());
  EXPECT_EQ(gToolkitContext->initData.codePageCount, 3);
  EXPECT_EQ(gToolkitContext->initData.fontBIndex[102].number, 103);
  TermToolkit();
  MemoryStream::bytes[MemoryStream::bytes.find('\0') - 1] = 'x';
  EXPECT_EQ(InitToolkit(nullptr, 1, &error), 0);
  EXPECT_EQ(error, kErrInitDataHeader);
  EXPECT_EQ(MemoryStream::opens, 2);
  EXPECT_EQ(MemoryStream::closes, 2);
}

TEST(InitDataFile, TheFuzzSeedIsTheFileTheBuildWrites) {
  EXPECT_EQ(FileBytes(std::string(VL_SOURCE_DIR) + "/tests/fuzz/seeds/toolkit_init_data/adinit.dat"),
            FileBytes(ProgramInitDataPath()));
}

TEST(CodePages, FortyTwoNamesByNumber) {
  EXPECT_EQ(kCodePageNameCount, 42);
  EXPECT_STREQ(CodePageName(0), "undefined");
  EXPECT_STREQ(CodePageName(12), "dos850");
  EXPECT_STREQ(CodePageName(23), "mac-roman");
  EXPECT_STREQ(CodePageName(30), "ansi_1252");
  EXPECT_STREQ(CodePageName(41), "ansi_950");
  EXPECT_EQ(CodePageName(42), nullptr);
  EXPECT_EQ(CodePageName(-1), nullptr);
}

}  // namespace
