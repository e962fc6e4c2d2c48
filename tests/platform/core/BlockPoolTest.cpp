#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <set>
#include <vector>

#include <unistd.h>

#include "BlockPool.h"
#include "FailingAllocations.h"

using vlcore::BlockPool;

TEST(BlockPool, RequestsFallIntoTheSmallestClassThatHoldsThem) {
  struct Case {
    std::size_t bytes;
    int sizeClass;
  };
  // Sixteen-byte steps to 256, then eight to each doubling.
  const Case cases[] = {{0, 0},    {1, 1},     {32, 1},    {33, 2},    {48, 2},    {256, 15},  {257, 16}, {288, 16},
                        {289, 17}, {1537, 36}, {1600, 36}, {1664, 36}, {2049, 40}, {4096, 47}, {4097, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(BlockPool::ClassOf(c.bytes), c.sizeClass) << c.bytes;
    if (c.sizeClass) {
      EXPECT_GE(BlockPool::ClassBytes(c.sizeClass), c.bytes);
    }
  }
  // Every class is aligned, larger than the one before, and wastes at most a step or an eighth
  // of a block on the smallest request it takes.
  for (int sizeClass = 1; sizeClass <= BlockPool::kClasses; ++sizeClass) {
    const std::size_t size = BlockPool::ClassBytes(sizeClass);
    EXPECT_EQ(size % 16, 0u) << sizeClass;
    EXPECT_EQ(BlockPool::ClassOf(size), sizeClass) << size;
    if (sizeClass > 1) {
      const std::size_t below = BlockPool::ClassBytes(sizeClass - 1);
      EXPECT_GT(size, below);
      EXPECT_LE(size - (below + 1), std::max<std::size_t>(15, size / 8)) << size;
    }
  }
}

TEST(BlockPool, BlocksAreDistinctAlignedAndWholeAcrossSlabs) {
  for (bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "mapped slabs" : "allocated slabs");
    BlockPool pool(mapped);
    for (int sizeClass : {1, 16, 36, BlockPool::kClasses}) {
      const std::size_t size = BlockPool::ClassBytes(sizeClass);
      const std::size_t count = 40 * BlockPool::kSlabBytes / size + 1;  // forty-one slabs
      std::vector<char*> blocks;
      for (std::size_t i = 0; i < count; ++i) {
        auto* block = static_cast<char*>(pool.Take(sizeClass));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
        std::memset(block, int(i & 0x7F), size);  // the sanitizer checks every byte is the pool's
        blocks.push_back(block);
      }
      // No block overlaps another: each still holds its own fill.
      for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(blocks[i][0], char(i & 0x7F));
        EXPECT_EQ(blocks[i][size - 1], char(i & 0x7F));
      }
      EXPECT_EQ(std::set<char*>(blocks.begin(), blocks.end()).size(), count);

      // Given back, the blocks are taken again before a new slab is cut.
      for (char* block : blocks) pool.Give(block, sizeClass);
      std::set<char*> again;
      for (std::size_t i = 0; i < count; ++i) again.insert(static_cast<char*>(pool.Take(sizeClass)));
      EXPECT_EQ(again, std::set<char*>(blocks.begin(), blocks.end()));
    }
  }
}

namespace {

// The resident memory of the process, in bytes.
long ResidentBytes() {
  long pages = 0, resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

}  // namespace

TEST(BlockPool, APoolOfMappedSlabsGivesItsMemoryBackToTheSystemWhenItGoes) {
  constexpr long kBytes = 64L << 20;
  const long before = ResidentBytes();
  {
    BlockPool pool(true);
    for (long taken = 0; taken < kBytes; taken += long(BlockPool::ClassBytes(20)))
      std::memset(pool.Take(20), 1, BlockPool::ClassBytes(20));
    EXPECT_GT(ResidentBytes() - before, kBytes / 2);
  }
  EXPECT_LT(ResidentBytes() - before, kBytes / 4);
}

TEST(BlockPool, FreeBytesCountTheBlocksWaitingToBeTakenAgain) {
  BlockPool pool;
  EXPECT_EQ(pool.FreeBytes(), 0u);
  void* a = pool.Take(1);
  void* b = pool.Take(3);
  // The rest of each slab cut waits in its list.
  const std::size_t waiting = 2 * BlockPool::kSlabBytes - BlockPool::ClassBytes(1) - BlockPool::ClassBytes(3);
  EXPECT_EQ(pool.FreeBytes(), waiting);
  pool.Give(a, 1);
  pool.Give(b, 3);
  EXPECT_EQ(pool.FreeBytes(), 2 * BlockPool::kSlabBytes);
}

TEST(BlockPool, ClassesOutsideThePoolGiveNothing) {
  BlockPool pool;
  EXPECT_EQ(pool.Take(0), nullptr);
  EXPECT_EQ(pool.Take(BlockPool::kClasses + 1), nullptr);
  pool.Give(nullptr, 1);  // ignored
}

// Objects freed first to last and made again: the new ones take the blocks in the order the old
// ones held them, not turned round; a block given back alone is the next one taken.
TEST(BlockPool, BlocksFreedInRisingOrderAreTakenAgainInThatOrder) {
  BlockPool pool;
  constexpr int kClass = 4;
  std::vector<void*> blocks;
  for (int i = 0; i < 200; ++i) blocks.push_back(pool.Take(kClass));
  ASSERT_TRUE(std::is_sorted(blocks.begin(), blocks.end(), std::less<void*>()));

  for (void* block : blocks) pool.Give(block, kClass);
  std::vector<void*> again;
  for (int i = 0; i < 200; ++i) again.push_back(pool.Take(kClass));
  EXPECT_EQ(again, blocks);

  // Freed last to first, they come back first to last as well.
  for (auto it = again.rbegin(); it != again.rend(); ++it) pool.Give(*it, kClass);
  for (void*& block : again) block = pool.Take(kClass);
  EXPECT_EQ(again, blocks);

  // A few blocks given back and taken at once: the most recent first, still warm.
  pool.Give(blocks[7], kClass);
  pool.Give(blocks[9], kClass);
  EXPECT_EQ(pool.Take(kClass), blocks[9]);
  EXPECT_EQ(pool.Take(kClass), blocks[7]);
}

// Cutting slab after slab makes the pool's own lists again only now and then: each list made
// again leaves the old one behind as a hole, and one made again for every slab left holes too
// small for a slab all through a large model's memory.
TEST(BlockPool, CuttingSlabsMakesItsListsAgainOnlyNowAndThen) {
  BlockPool pool;
  constexpr int kClass = BlockPool::kClasses;  // a slab for every few blocks
  constexpr std::size_t kSlabs = 2000;
  const std::size_t count = kSlabs * (BlockPool::kSlabBytes / BlockPool::ClassBytes(kClass));
  std::vector<void*> blocks;
  blocks.reserve(count);
  // The pool's lists are kept in vectors: every allocation counted is one made again.
  const long news = vltest::AllocationsOf([&] {
    for (std::size_t i = 0; i < count; ++i) blocks.push_back(pool.Take(kClass));
  });
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), nullptr), 0);
  EXPECT_LE(news, 64) << "allocations made by the pool's lists for " << kSlabs << " slabs";
  for (void* block : blocks) pool.Give(block, kClass);
}
