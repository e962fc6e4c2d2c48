// The toolkit's memory with the pool of small blocks on: blocks never overlap, keep their bytes
// and alignment, and a pool emptied of blocks gives its memory back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "HandleIndex.h"
#include "StorageList.h"
#include "ToolkitMemory.h"

using namespace toolkit;

namespace {

class ToolkitMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseToolkitPool(true);
    held_ = ToolkitPoolHeld();
    live_ = ToolkitLiveBlocks();
  }
  void TearDown() override {
    FailToolkitAllocAfter(-1);
    EXPECT_EQ(ToolkitLiveBlocks(), live_);
    EXPECT_EQ(ToolkitPoolHeld(), held_) << "slabs emptied of blocks are given back";
    // The program's setting for this build.
#if defined(__SANITIZE_ADDRESS__)
    UseToolkitPool(false);
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    UseToolkitPool(false);
#endif
#endif
  }
  std::size_t held_ = 0;
  long live_ = 0;
};

struct Block {
  u8* at;
  u32 size;
  u8 fill;
};

// Every byte of each block still holds its own fill.
void ExpectIntact(const std::vector<Block>& blocks) {
  for (const Block& block : blocks)
    for (u32 i = 0; i < block.size; ++i)
      ASSERT_EQ(block.at[i], block.fill) << "a block of " << block.size << " bytes was overwritten at " << i;
}

TEST_F(ToolkitMemoryTest, MixedSizesTakenAndGivenBackInAnyOrderKeepTheirBytes) {
  std::mt19937 random(5);
  // Sizes on both sides of every boundary that matters: none, the pooled sizes, the C library's.
  std::uniform_int_distribution<u32> sizes(0, 1100);
  std::vector<Block> blocks;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 20000; ++i) {
      const u32 size = i % 97 == 0 ? 4096 : sizes(random);
      auto* at = static_cast<u8*>(ToolkitAlloc(size));
      ASSERT_NE(at, nullptr);
      // Eight bytes: the largest alignment a toolkit record needs.
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(at) % 8, 0u);
      const u8 fill = u8(random());
      std::memset(at, fill, size);
      blocks.push_back({at, size, fill});
    }
    ExpectIntact(blocks);
    // Half given back in random order; the rest kept into the next round.
    std::shuffle(blocks.begin(), blocks.end(), random);
    for (std::size_t i = blocks.size() / 2; i < blocks.size(); ++i) ToolkitFree(blocks[i].at);
    blocks.resize(blocks.size() / 2);
    ExpectIntact(blocks);
  }
  EXPECT_GT(ToolkitPoolHeld(), held_);
  for (const Block& block : blocks) ToolkitFree(block.at);
}

TEST_F(ToolkitMemoryTest, OneBlockTakenAndGivenBackOverAndOver) {
  for (int i = 0; i < 100000; ++i) {
    void* block = ToolkitAlloc(u32(i % 3 * 200));
    ASSERT_NE(block, nullptr);
    ToolkitFree(block);
  }
}

TEST_F(ToolkitMemoryTest, BlocksFromEitherSourceGoBackWhereTheyCameFrom) {
  void* pooled = ToolkitAlloc(64);
  UseToolkitPool(false);
  void* library = ToolkitAlloc(64);
  UseToolkitPool(true);
  ASSERT_NE(pooled, nullptr);
  ASSERT_NE(library, nullptr);
  ToolkitFree(library);
  ToolkitFree(pooled);
}

TEST_F(ToolkitMemoryTest, InjectedFailuresStillFailFirst) {
  FailToolkitAllocAfter(1);
  void* first = ToolkitAlloc(32);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(ToolkitAlloc(32), nullptr);
  ToolkitFree(first);
}

// A drawing's storage over the pool: an index of handles entered, half deleted and entered again,
// each naming the list node of its own record.
TEST_F(ToolkitMemoryTest, StorageAndIndexOverThePool) {
  StorageList* list = ListNew();
  ASSERT_NE(list, nullptr);
  HandleIndex index;
  HandleIndexInit(&index);
  constexpr int kRecords = 30000;
  std::vector<ListNode*> nodes;
  for (int i = 0; i < kRecords; ++i) {
    u8 record[sizeof(ListNode) + 40] = {};
    std::memset(record + sizeof(ListNode), i & 0xFF, 40);
    ListNode* node = StoreRecord(record, u16(sizeof record), list, kAtEnd, nullptr);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(HandleIndexInsert(&index, HandleFromValue(std::uint64_t(i + 1)), node), 1);
    nodes.push_back(node);
  }
  for (int i = 0; i < kRecords; i += 2) ASSERT_EQ(HandleIndexDelete(&index, HandleFromValue(std::uint64_t(i + 1))), 1);
  for (int i = 0; i < kRecords; i += 2)
    ASSERT_EQ(HandleIndexInsert(&index, HandleFromValue(std::uint64_t(i + 1)), nodes[std::size_t(i)]), 1);
  for (int i = 0; i < kRecords; ++i) {
    ListNode* node = HandleIndexLookup(&index, HandleFromValue(std::uint64_t(i + 1)));
    ASSERT_EQ(node, nodes[std::size_t(i)]);
    EXPECT_EQ(NodeData(node)[39], u8(i & 0xFF));
  }
  HandleIndexFreeTree(&index);
  ListFree(list);
}

}  // namespace
