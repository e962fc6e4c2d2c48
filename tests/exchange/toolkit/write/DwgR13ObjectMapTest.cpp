// The object map writer: runs of 1365 entries, their merge into delta-coded sections, the
// closing empty section and a Handle entered twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BitWriter.h"
#include "Crc16.h"
#include "DwgR13ObjectMap.h"
#include "StorageList.h"
#include "ToolkitContext.h"
#include "WriterTestSupport.h"

using namespace toolkit;
using toolkittest::WriteSession;

namespace {

class ObjectMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_.context()->r13 = &state_;
    ASSERT_EQ(BeginObjectMap(session_.context()), 1);
  }
  void TearDown() override {
    FreeObjectMapRuns(&state_);
    session_.context()->r13 = nullptr;
  }
  Drawing* context() { return session_.context(); }
  std::vector<u8> Written() {
    const std::string bytes = session_.Closed();
    return std::vector<u8>(bytes.begin(), bytes.end());
  }
  WriteSession session_;
  DwgR13WriteState state_{};
};

// The sections of a written map: each its entries decoded back to (handle, offset) pairs.
struct Section {
  std::vector<std::pair<u64, i64>> pairs;  // as coded: deltas
  bool crcGood;
  u32 size;                                // as stored, its two bytes included
  u32 lastPairBytes;
};
std::vector<Section> ParseSections(const std::vector<u8>& bytes) {
  std::vector<Section> sections;
  std::size_t at = 0;
  while (at + 2 <= bytes.size()) {
    const u32 size = u32(bytes[at]) << 8 | bytes[at + 1];
    Section section{};
    const u16 crc = Crc16(0xC0C1, &bytes[at], size);
    section.crcGood = at + size + 2 <= bytes.size() && bytes[at + size] == u8(crc >> 8) && bytes[at + size + 1] == u8(crc);
    section.size = size;
    std::size_t p = at + 2;
    while (p < at + size) {
      const std::size_t pairStart = p;
      u64 handle = 0;
      int shift = 0;
      u8 byte;
      do {
        byte = bytes[p++];
        handle |= u64(byte & 0x7F) << shift;
        shift += 7;
      } while (byte & 0x80);
      i64 offset = 0;
      shift = 0;
      for (;;) {
        byte = bytes[p++];
        if (byte & 0x80) {
          offset |= i64(byte & 0x7F) << shift;
          shift += 7;
          continue;
        }
        offset |= i64(byte & 0x3F) << shift;
        if (byte & 0x40) offset = -offset;
        break;
      }
      section.pairs.emplace_back(handle, offset);
      section.lastPairBytes = u32(p - pairStart);
    }
    sections.push_back(section);
    at += size + 2;
    if (size == 2) break;
  }
  return sections;
}

TEST_F(ObjectMapTest, RunsFlushOnlyWhenTheNextEntryArrives) {
  for (int i = 0; i < kObjectMapRunEntries; ++i) ASSERT_EQ(AddHandleOffset(context(), HandleFromValue(i + 1), u32(i)), 1);
  EXPECT_EQ(ListCount(state_.runs), 0);
  EXPECT_EQ(state_.runCount, kObjectMapRunEntries);
  ASSERT_EQ(AddHandleOffset(context(), HandleFromValue(5000), 9), 1);
  EXPECT_EQ(ListCount(state_.runs), 1);
  EXPECT_EQ(state_.runCount, 1);
  ASSERT_EQ(FlushObjectMapRun(context()), 1);
  EXPECT_EQ(ListCount(state_.runs), 2);
  EXPECT_EQ(state_.runTotal, u32(kObjectMapRunEntries + 1));
  EXPECT_EQ(DwgR13WriteObjectMap(context()), u32(kObjectMapRunEntries + 1));
  EXPECT_EQ(state_.runs, nullptr);
}

TEST_F(ObjectMapTest, EntriesAreSortedAndDeltaCoded) {
  AddHandleOffset(context(), HandleFromValue(5), 100);
  AddHandleOffset(context(), HandleFromValue(3), 200);
  AddHandleOffset(context(), HandleFromValue(4), 300);
  ASSERT_EQ(FlushObjectMapRun(context()), 1);
  ASSERT_EQ(DwgR13WriteObjectMap(context()), 3u);
  const std::vector<u8> bytes = Written();
  const std::vector<Section> sections = ParseSections(bytes);
  ASSERT_EQ(sections.size(), 2u);
  const std::vector<std::pair<u64, i64>> expected = {{3, 200}, {1, 100}, {1, -200}};
  EXPECT_EQ(sections[0].pairs, expected);
  EXPECT_TRUE(sections[0].crcGood);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(std::vector<u8>(bytes.end() - 4, bytes.end()), (std::vector<u8>{0x00, 0x02, 0x01, 0xD0}));
}

TEST_F(ObjectMapTest, AHandleEnteredTwiceFailsWithTheHandle) {
  AddHandleOffset(context(), HandleFromValue(0x123456789A), 10);
  AddHandleOffset(context(), HandleFromValue(0x123456789A), 20);
  FlushObjectMapRun(context());
  EXPECT_EQ(DwgR13WriteObjectMap(context()), 0u);
  EXPECT_EQ(gToolkitContext->error, kErrObjectMapDuplicate);
  EXPECT_EQ(gToolkitContext->errorDetail[0], 0x12);
  EXPECT_EQ(gToolkitContext->errorDetail[1], 0x3456789A);
}

TEST_F(ObjectMapTest, AHandleEnteredTwiceFailsInAnotherRunAndWhereASectionBegins) {
  // Handles 1, 2, ... with offsets 10 apart code as two-byte pairs: the first section closes
  // after 1015 of them (2 + 2030 bytes pass 2031), so a second 1015 would begin the next one.
  struct Case {
    const char* name;
    u64 twice;
  } cases[] = {{"the last of the first section", 1015},
               {"the last of the first run, again first in the second", u64(kObjectMapRunEntries)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeObjectMapRuns(&state_);  // the fixture's map, or the last case's
    ASSERT_EQ(BeginObjectMap(context()), 1);
    for (u64 h = 1; h <= 2000; ++h) {
      ASSERT_EQ(AddHandleOffset(context(), HandleFromValue(h), u32(h * 10)), 1);
      if (h == c.twice) {
        ASSERT_EQ(AddHandleOffset(context(), HandleFromValue(h), u32(h * 10 + 5)), 1);
      }
    }
    ASSERT_EQ(FlushObjectMapRun(context()), 1);
    EXPECT_EQ(DwgR13WriteObjectMap(context()), 0u);
    EXPECT_EQ(gToolkitContext->error, kErrObjectMapDuplicate);
    EXPECT_EQ(gToolkitContext->errorDetail[1], i32(c.twice));
  }
}

TEST_F(ObjectMapTest, LongMapsAreCutIntoSectionsThatStartAfresh) {
  // Entered across several runs in reverse order, so the merge has work to do.
  const int count = 3000;
  for (int i = count; i >= 1; --i) ASSERT_EQ(AddHandleOffset(context(), HandleFromValue(u64(i) * 3), u32(i) * 1000), 1);
  ASSERT_EQ(FlushObjectMapRun(context()), 1);
  ASSERT_EQ(DwgR13WriteObjectMap(context()), u32(count));
  const std::vector<Section> sections = ParseSections(Written());
  ASSERT_GT(sections.size(), 3u);
  u64 expectedHandle = 3;
  for (std::size_t s = 0; s + 1 < sections.size(); ++s) {
    EXPECT_TRUE(sections[s].crcGood);
    ASSERT_FALSE(sections[s].pairs.empty());
    // Against handle 0 and offset 0: the pair is the entry itself.
    EXPECT_EQ(sections[s].pairs[0].first, expectedHandle);
    EXPECT_EQ(sections[s].pairs[0].second, i64(expectedHandle / 3 * 1000));
    expectedHandle += 3 * sections[s].pairs.size();
  }
  EXPECT_EQ(expectedHandle, u64(count + 1) * 3);
  EXPECT_TRUE(sections.back().pairs.empty());
  // Readers take sections of about 2 KB: a section closes with the pair that takes it past
  // 2031 bytes, and not before.
  for (std::size_t s = 0; s + 2 < sections.size(); ++s) {
    SCOPED_TRACE(s);
    EXPECT_GT(sections[s].size, 2031u);
    EXPECT_LE(sections[s].size - sections[s].lastPairBytes, 2031u);
  }
}

}  // namespace
