// The write context, its version, its file and the write-failure protocol; the R12 record buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Crc16.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "DwgR13WriteState.h"
#include "OutputFile.h"
#include "RecordBuffer.h"
#include "ToolkitMemory.h"
#include "WriterTestSupport.h"

using namespace toolkit;
using toolkittest::WriteSession;

namespace {

// Exercises the write side below the format writers: opening an output file, sending bytes to disk
// or to memory, and filling fixed-size R12 records. Results are read back from the closed file,
// from the context's fields or from the global toolkit context, whose error number and callback
// the tests share. Failures are provoked on purpose, by a countdown on allocations, a missing
// folder or a stream opened only for reading. A countdown is switched off again before the test
// goes on.
TEST(OutputFile, TheVersionStampAndItsLayout) {
  // Ten R12 record sizes belong to each version: all are zero from R13 on, and the older stamps
  // leave zeros at the end, as AC1006 does for its last three.
  struct Case {
    i16 code;
    const char* stamp;
    i16 byLayer, byBlock;
    std::vector<i16> sizes;
  } cases[] = {
      {6, "AC1013", 32767, 32766, std::vector<i16>(10, 0)},
      {5, "AC1012", 32767, 32766, std::vector<i16>(10, 0)},
      {4, "AC1009", 32767, 32766, {45, 41, 198, 191, 153, 109, 253, 37, 324, 43}},
      {3, "AC1006", 256, 255, {37, 37, 194, 187, 149, 105, 249, 0, 0, 0}},
      {0, "AC1002", 256, 255, {38, 38, 194, 188, 92, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    WriteSession session(c.code);
    // The stamp is copied into the caller's buffer, and six characters with their terminator fit
    // into the 14.
    char acadver[14] = "";
    SetOutputVersion(session.context(), c.code, acadver);
    EXPECT_STREQ(acadver, c.stamp);
    EXPECT_EQ(session.context()->outputVersion, c.code);
    EXPECT_EQ(session.context()->byLayerIndex, c.byLayer);
    EXPECT_EQ(session.context()->byBlockIndex, c.byBlock);
    EXPECT_EQ(std::vector<i16>(session.context()->r12RecordSizes, session.context()->r12RecordSizes + 10), c.sizes);
  }
}

TEST(OutputFile, EachStepOfOpeningLeavesItsNumber) {
  toolkittest::StartedToolkit toolkit;
  vltest::TempFolder folder;
  const std::string path = folder.Path("out.dxf");
  // Taken after the toolkit has started, so its own blocks are in the baseline and a difference
  // later means that a failed open kept something.
  const long live = ToolkitLiveBlocks();
  // Indexed by the number of allocations that succeed: the first two failures share an error, and
  // only the third is about the output buffer.
  const i32 expected[] = {kErrNoMemoryForDrawing, kErrNoMemoryForDrawing, kErrNoMemoryOutputBuffer};
  for (long successes = 0; successes < 3; ++successes) {
    // With 0 the first allocation fails, with 2 the third does; -1 ends the countdown.
    FailToolkitAllocAfter(successes);
    EXPECT_EQ(OpenOutputFile(path.c_str(), 6, 1), nullptr);
    FailToolkitAllocAfter(-1);
    EXPECT_EQ(gToolkitContext->error, expected[successes]);
    EXPECT_EQ(ToolkitLiveBlocks(), live);
  }
  // All allocations succeed here, so the error comes from the file alone, and the blocks already
  // taken have to be given back.
  EXPECT_EQ(OpenOutputFile(folder.Path("missing/out.dxf").c_str(), 6, 1), nullptr);
  EXPECT_EQ(gToolkitContext->error, kErrCannotOpenDrawing);
  EXPECT_EQ(ToolkitLiveBlocks(), live);
  Drawing* context = OpenOutputFile(path.c_str(), 4, 2);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(gToolkitContext->error, 0);
  EXPECT_EQ(context->fileKind, 2);
  // Binary DXF is kind 2, yet the flag is a plain 1.
  EXPECT_EQ(context->dxf, 1);
  FreeWriteContext(context);
}

// The callback's answers, in order, and the reasons it was given.
struct Answers {
  // The callback gets only a reason, so the script it follows and the record it leaves are static.
  static inline std::vector<i16> answers, reasons;
  static inline Drawing* context = nullptr;
  static inline std::FILE* writable = nullptr;
  static i16 Answer(i16 reason) {
    reasons.push_back(reason);
    // Only a failed write uses up an answer; another reason, or an empty script, gets 0.
    if (reason != kReasonOutputWriteFailed || answers.empty()) return 0;
    const i16 answer = answers.front();
    answers.erase(answers.begin());
    // A retry finds the disk writable again.
    if (answer != 0 && answer != kAnswerGiveUp && writable) {
      std::fclose(context->output);
      context->output = writable;
      // The context owns the stream now, and clearing the pointer keeps the test from closing it a
      // second time.
      writable = nullptr;
    }
    return answer;
  }
};

TEST(OutputFile, AFailedWriteAsksTheCallback) {
  WriteSession session;
  Drawing* context = session.context();
  EXPECT_EQ(WriteBytes("", 0, context), 1) << "no bytes: nothing written, success";
  // A stream that refuses every write.
  auto refusing = [&] {
    // The abandoned case has already closed its stream, and closing it again would be undefined.
    if (!context->outputClosed) std::fclose(context->output);
    context->output = std::fopen(session.path().c_str(), "rb");
    context->outputClosed = 0;
  };
  gToolkitContext->errorCallback = Answers::Answer;
  Answers::context = context;
  // Reason 3 is the failed write itself. Answering 0 brings a second call with reason 4 and closes
  // the stream, while giving up ends after one call and leaves it open.
  struct Case {
    const char* name;
    std::vector<i16> answers;
    i16 result;
    std::vector<i16> reasons;
    bool closed;
  } cases[] = {
      {"given up", {kAnswerGiveUp}, 0, {3}, false},
      {"abandoned", {0}, 0, {3, 4}, true},
      {"retried", {1}, 1, {3}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    refusing();
    Answers::answers = c.answers;
    Answers::reasons.clear();
    // Opened for each case, but only the retry takes it over; otherwise it is closed at the end of
    // the loop.
    Answers::writable = std::fopen(session.folder().Path("other").c_str(), "wb");
    EXPECT_EQ(WriteBytes("abc", 3, context), c.result);
    EXPECT_EQ(Answers::reasons, c.reasons);
    EXPECT_EQ(context->outputClosed != 0, c.closed);
    if (c.result == 0) {
      EXPECT_EQ(gToolkitContext->error, kErrOutputWriteFailed);
    }
    if (Answers::writable) std::fclose(Answers::writable);
  }
  // The abandoned stream is closed once, however often the driver closes it again.
  EXPECT_EQ(CloseOutputFile(context), 0);
  // Without a callback a failure is final at once.
  refusing();
  gToolkitContext->errorCallback = nullptr;
  Answers::reasons.clear();
  EXPECT_EQ(WriteShort(context, 7), 0);
  EXPECT_EQ(gToolkitContext->error, kErrOutputWriteFailed);
  EXPECT_TRUE(Answers::reasons.empty());
}

TEST(OutputFile, NumbersAreWrittenLowByteFirst) {
  WriteSession session;
  WriteShort(session.context(), 0x1234);
  WriteLong(session.context(), 0xA1B2C3D4);
  WriteDouble(session.context(), 1.0);
  // The length is given because the text holds zero bytes: 2 + 4 + 8 = 14. The short 0x1234
  // becomes 34 12, and 1.0 ends in F0 3F.
  EXPECT_EQ(session.Closed(), std::string("\x34\x12\xD4\xC3\xB2\xA1\0\0\0\0\0\0\xF0\x3F", 14));
}

TEST(OutputFile, AFileAssembledInMemoryIsPatchedAcrossItsBlocksAndWrittenWhole) {
  // Without memory for a block the write fails; then pieces of odd sizes over three 1 MB blocks,
  // a patch across the first block's end, the position counted in memory; nothing reaches the
  // file until it is copied out.
  WriteSession session;
  DwgR13WriteState state{};
  OutputMemory memory;
  // With a memory attached to the R13 state, writes are collected there instead of going to the
  // file.
  state.memory = &memory;
  session.context()->r13 = &state;
  std::string expected;
  // Close to the largest count a u16 can pass. It does not divide the block size, so pieces
  // straddle block ends; 39 of them make 2,555,319 bytes, which reaches into the third block.
  std::vector<u8> piece(65521);
  FailToolkitAllocAfter(0);
  EXPECT_EQ(WriteBytes(piece.data(), 1, session.context()), 0) << "no block";
  FailToolkitAllocAfter(-1);
  EXPECT_EQ(gToolkitContext->error, kErrNoMemoryForSave);
  for (u32 n = 0; expected.size() < 2'500'000; ++n) {
    // The start value moves by 7 with each piece, so a piece that is lost or put in the wrong
    // place shows up in the comparison.
    for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = u8(n * 7 + i);
    ASSERT_EQ(WriteBytes(piece.data(), u16(piece.size()), session.context()), 1);
    expected.append(piece.begin(), piece.end());
  }
  EXPECT_EQ(OutputPosition(session.context()), expected.size());
  // Three bytes of the patch fall into the first block and four into the second.
  const u32 at = (1u << 20) - 3;
  const u8 patch[7] = {1, 2, 3, 4, 5, 6, 7};
  ASSERT_EQ(PatchOutput(session.context(), at, patch, sizeof patch), 1);
  expected.replace(at, sizeof patch, reinterpret_cast<const char*>(patch), sizeof patch);
  // Seven bytes starting two before the end do not fit: a patch may only replace what has been
  // written, not lengthen it.
  EXPECT_EQ(PatchOutput(session.context(), u32(expected.size()) - 2, patch, sizeof patch), 0) << "past the end";
  u8 head[16];
  // Reads four bytes before the patch, its seven and five after it, so damage to the neighbours
  // would be seen too.
  memory.Read(at - 4, head, sizeof head);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(head), sizeof head), expected.substr(at - 4, sizeof head));
  // The caller fills the room directly and the bytes count as written, hence the same five are
  // added to the expected text.
  u8* room = ReserveOutput(session.context(), 5);
  ASSERT_NE(room, nullptr);
  std::memcpy(room, "abcde", 5);
  expected += "abcde";
  EXPECT_EQ(ReserveOutput(session.context(), 1u << 20), nullptr) << "more than the block has left";
  state.memory = nullptr;
  EXPECT_EQ(ReserveOutput(session.context(), 5), nullptr) << "a file on disk";
  // Position 0 on disk shows that none of the pieces has reached the file yet.
  EXPECT_EQ(OutputPosition(session.context()), 0u);
  ASSERT_EQ(memory.CopyTo(session.context()), 1);
  // The state is a local that dies before the session, so the context must not keep pointing to
  // it.
  session.context()->r13 = nullptr;
  EXPECT_EQ(session.Closed(), expected);
}

TEST(RecordBuffer, RecordsAreFilledZeroedAndChecked) {
  WriteSession session(3);
  ASSERT_EQ(StartR12Record(16), 1);
  const u8* record = gToolkitContext->outputBuffer;
  EXPECT_EQ(PutRecordString(""), 1);
  // An empty string still takes its two-byte length.
  EXPECT_EQ(gToolkitContext->recordCursor - record, 2);
  EXPECT_EQ(PutRecordString("AB"), 1);
  EXPECT_EQ(PutRecordShort(0x0102), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), 16),
            std::string("\0\0\x02\0AB\x02\x01\0\0\0\0\0\0\0\0", 16));
  // Code 3 writes the record as filled; code 4 differs only in its last two bytes.
  ASSERT_EQ(WriteR12Record(3, 16, 0xC0C1, session.context()), 1);
  // The same filled buffer is written a second time, so the two records can be compared byte by
  // byte.
  ASSERT_EQ(WriteR12Record(4, 16, 0xC0C1, session.context()), 1);
  const std::string file = session.Closed();
  ASSERT_EQ(file.size(), 32u);
  EXPECT_EQ(file.substr(0, 14), file.substr(16, 14));
  EXPECT_EQ(file.substr(14, 2), std::string("\0\0", 2));
  // The checksum covers the first 14 of the 16 bytes, starts from 0, is combined with the given
  // mask and is stored low byte first.
  const u16 crc = u16(Crc16(0, file.data() + 16, 14) ^ 0xC0C1);
  EXPECT_EQ(u8(file[30]), u8(crc));
  EXPECT_EQ(u8(file[31]), u8(crc >> 8));
}

TEST(RecordBuffer, NothingIsWrittenPastTheBlock) {
  WriteSession session(4);
  ASSERT_EQ(StartR12Record(kRecordBlockSize), 1);
  // Leaves exactly four bytes, so the long still fits and the short after it is refused.
  std::vector<u8> fill(kRecordBlockSize - 4, 0x11);
  ASSERT_EQ(PutRecordBytes(fill.data(), u32(fill.size())), 1);
  EXPECT_EQ(PutRecordLong(7), 1);
  EXPECT_EQ(PutRecordShort(7), 0);
  EXPECT_EQ(gToolkitContext->error, kErrOutputWriteFailed);
  EXPECT_EQ(PutRecordDouble(1), 0);
  EXPECT_EQ(StartR12Record(kRecordBlockSize + 1), 0);
}

}  // namespace
