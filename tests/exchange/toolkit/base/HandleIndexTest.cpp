// The handle index: its splits, borrows and merges, checked against std::map and the B-tree's
// own rules after every kind of change.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "HandleIndex.h"
#include "ToolkitMemory.h"
#include "ToolkitTestSupport.h"

using namespace toolkit;

namespace {

using toolkit::Handle;

ListNode* Value(u64 key) { return reinterpret_cast<ListNode*>(key * 16 + 8); }

// The rules of the tree: entries sorted and within their parent's bounds, 11 to 22 entries in
// every node but the root (a small leaf at most 12), every leaf at one depth. The number of
// entries.
long Check(const IndexNode* node, bool isRoot, u64 low, u64 high, int depth, int* leafDepth) {
  if (!node) return 0;
  EXPECT_LE(node->count, node->leaf == 2 ? kSmallLeafEntries : kIndexMaxEntries);
  EXPECT_GE(node->count, isRoot ? 1 : kIndexOrder);
  long entries = node->count;
  const bool leaf = node->leaf != 0;
  if (leaf) {
    if (*leafDepth < 0) *leafDepth = depth;
    EXPECT_EQ(depth, *leafDepth);
  }
  for (int i = 0; i < node->count; ++i) {
    EXPECT_GT(node->entries[i].key, low);
    EXPECT_LT(node->entries[i].key, high);
    if (i > 0) {
      EXPECT_LT(node->entries[i - 1].key, node->entries[i].key);
    }
  }
  if (leaf) return entries;
  for (int i = 0; i <= node->count; ++i) {
    EXPECT_NE(IndexChildren(node)[i], nullptr);
    const u64 below = i == 0 ? low : node->entries[i - 1].key;
    const u64 above = i == node->count ? high : node->entries[i].key;
    entries += Check(IndexChildren(node)[i], false, below, above, depth + 1, leafDepth);
  }
  return entries;
}

long Check(const HandleIndex& index) {
  int leafDepth = -1;
  return Check(index.root, true, 0, ~u64(0), 0, &leafDepth);
}

class HandleIndexTest : public ::testing::Test {
 protected:
  ~HandleIndexTest() override {
    FailToolkitAllocAfter(-1);
    HandleIndexFreeTree(&index_);
  }
  i16 Insert(u64 key) { return HandleIndexInsert(&index_, HandleFromValue(key), Value(key)); }
  i16 Delete(u64 key) { return HandleIndexDelete(&index_, HandleFromValue(key)); }

  toolkittest::StartedToolkit toolkit_;
  HandleIndex index_{};
};

TEST_F(HandleIndexTest, The23rdInsertionSplitsTheRootIntoTwoOf11) {
  for (u64 key = 1; key <= 22; ++key) ASSERT_EQ(Insert(key), 1);
  EXPECT_EQ(index_.root->count, 22);
  EXPECT_EQ(index_.root->leaf, 1);
  ASSERT_EQ(Insert(23), 1);
  const IndexNode* root = index_.root;
  ASSERT_EQ(root->count, 1);
  EXPECT_EQ(root->entries[0].key, 12u);
  EXPECT_EQ(IndexChildren(root)[0]->count, 11);
  EXPECT_EQ(IndexChildren(root)[1]->count, 11);
  EXPECT_EQ(Check(index_), 23);
}

// Handles entered in order, as a file gives them: every full leaf splits in halves, so every leaf
// but the last holds 11 entries, in a small block.
TEST_F(HandleIndexTest, HandlesInOrderSplitTheirLeavesInHalves) {
  constexpr u64 kCount = 22 * 1000;
  for (u64 key = 1; key <= kCount; ++key) ASSERT_EQ(Insert(key), 1);
  EXPECT_EQ(Check(index_), long(kCount));
  std::vector<int> counts, kinds;
  const auto leaves = [&](const auto& self, const IndexNode* node) -> void {
    if (node->leaf) {
      counts.push_back(node->count);
      kinds.push_back(node->leaf);
      return;
    }
    for (int i = 0; i <= node->count; ++i) self(self, IndexChildren(node)[i]);
  };
  leaves(leaves, index_.root);
  ASSERT_GT(counts.size(), 2u);
  for (std::size_t i = 0; i + 1 < counts.size(); ++i) {
    EXPECT_EQ(counts[i], kIndexOrder) << i;
    EXPECT_EQ(kinds[i], 2) << i;
  }
  EXPECT_EQ(kinds.back(), 1);
  for (u64 key = 0; key <= kCount + 1; ++key)
    ASSERT_EQ(HandleIndexLookup(&index_, HandleFromValue(key)), key >= 1 && key <= kCount ? Value(key) : nullptr);
  // Deleting them all again, from the front, keeps the tree's rules.
  for (u64 key = 1; key <= kCount; ++key) {
    ASSERT_EQ(Delete(key), 1) << key;
    if (key % 5000 == 0) {
      ASSERT_EQ(Check(index_), long(kCount - key));
    }
  }
  EXPECT_EQ(index_.root, nullptr);
}

TEST_F(HandleIndexTest, DuplicatesAndAbsentHandlesChangeNothing) {
  for (u64 key = 1; key <= 40; ++key) Insert(key * 3);
  const long live = ToolkitLiveBlocks();
  EXPECT_EQ(HandleIndexInsert(&index_, HandleFromValue(0x0000000100000021ULL), Value(1)), 1);
  EXPECT_EQ(HandleIndexInsert(&index_, HandleFromValue(0x0000000100000021ULL), Value(2)), 2);
  EXPECT_EQ(gToolkitContext->error, kErrIndexDuplicate);
  EXPECT_EQ(gToolkitContext->errorDetail[0], 1);
  EXPECT_EQ(gToolkitContext->errorDetail[1], 0x21);
  EXPECT_EQ(HandleIndexLookup(&index_, HandleFromValue(0x0000000100000021ULL)), Value(1));
  EXPECT_EQ(Delete(4), 4);
  EXPECT_EQ(Delete(0x0000000100000021ULL), 1);
  EXPECT_EQ(ToolkitLiveBlocks(), live);
  EXPECT_EQ(Check(index_), 40);
  for (u64 key = 1; key <= 40; ++key) ASSERT_EQ(Delete(key * 3), 1) << key;
  EXPECT_EQ(index_.root, nullptr);
  EXPECT_EQ(Delete(3), 4);
}

TEST_F(HandleIndexTest, ARandomMixAgreesWithAMap) {
  std::mt19937_64 random(55);
  std::map<u64, ListNode*> oracle;
  for (int step = 0; step < 100000; ++step) {
    // Keys from a range small enough that deletes often hit and the tree grows and shrinks.
    const u64 key = 1 + random() % 20000;
    const bool insert = (step / 25000) % 2 == 0 ? random() % 3 != 0 : random() % 3 == 0;
    if (insert) {
      const bool fresh = oracle.emplace(key, Value(key)).second;
      ASSERT_EQ(Insert(key), fresh ? 1 : 2);
    } else {
      const bool present = oracle.erase(key) == 1;
      ASSERT_EQ(Delete(key), present ? 1 : 4);
    }
    if (step % 10000 == 9999) {
      ASSERT_EQ(Check(index_), long(oracle.size()));
    }
  }
  for (u64 key = 0; key <= 20001; ++key) {
    const auto found = oracle.find(key);
    ASSERT_EQ(HandleIndexLookup(&index_, HandleFromValue(key)), found == oracle.end() ? nullptr : found->second);
  }
}

TEST_F(HandleIndexTest, RunningOutOfMemoryChangesNothing) {
  // A full root leaf: the next insertion needs a new leaf and a new root, and whichever of the
  // two cannot be had, the index stays as it was.
  for (u64 key = 1; key <= 22; ++key) Insert(key * 2);
  const long live = ToolkitLiveBlocks();
  for (long successes : {0L, 1L}) {
    SCOPED_TRACE(successes);
    FailToolkitAllocAfter(successes);
    EXPECT_EQ(Insert(45), 0);
    FailToolkitAllocAfter(-1);
    EXPECT_EQ(gToolkitContext->error, kErrIndexNoMemoryInsert);
    EXPECT_EQ(HandleIndexLookup(&index_, HandleFromValue(45)), nullptr);
    EXPECT_EQ(index_.root->count, 22);
    EXPECT_EQ(ToolkitLiveBlocks(), live);
  }
  for (long successes : {0L, 1L}) {
    FailToolkitAllocAfter(successes);
    EXPECT_EQ(Delete(2), 5);
    FailToolkitAllocAfter(-1);
    EXPECT_EQ(gToolkitContext->error, kErrIndexNoMemoryDelete);
    EXPECT_EQ(HandleIndexLookup(&index_, HandleFromValue(2)), Value(2));
    EXPECT_EQ(Check(index_), 22);
    EXPECT_EQ(ToolkitLiveBlocks(), live);
  }
  // After the split the lower leaf is small: its 13th entry needs a full block first.
  EXPECT_EQ(Insert(45), 1);
  EXPECT_EQ(Insert(1), 1);
  const long split = ToolkitLiveBlocks();
  ASSERT_EQ(IndexChildren(index_.root)[0]->leaf, 2);
  ASSERT_EQ(IndexChildren(index_.root)[0]->count, kSmallLeafEntries);
  FailToolkitAllocAfter(0);
  EXPECT_EQ(Insert(3), 0);
  FailToolkitAllocAfter(-1);
  EXPECT_EQ(HandleIndexLookup(&index_, HandleFromValue(3)), nullptr);
  EXPECT_EQ(ToolkitLiveBlocks(), split);
  EXPECT_EQ(Insert(3), 1);
  EXPECT_EQ(IndexChildren(index_.root)[0]->leaf, 1);
  EXPECT_EQ(Check(index_), 25);
  EXPECT_EQ(ToolkitLiveBlocks(), split);
}

}  // namespace
