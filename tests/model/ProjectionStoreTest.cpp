// The pool of the projections views keep aside.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FailingAllocations.h"
#include "ProjectionStore.h"

#if defined(VL_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr std::size_t kBytes = 96;

std::vector<void*> Take(UInt32 view, int count, std::size_t bytes = kBytes) {
  std::vector<void*> blocks;
  for (int i = 0; i < count; ++i) {
    void* block = vlmodel::TakeProjectionBlock(view, bytes);
    EXPECT_NE(block, nullptr);
    std::memset(block, 0xA5, bytes);
    blocks.push_back(block);
  }
  return blocks;
}

void Give(UInt32 view, const std::vector<void*>& blocks, std::size_t bytes = kBytes) {
  for (void* block : blocks) vlmodel::GiveProjectionBlock(view, block, bytes);
}

}  // namespace

TEST(ProjectionStore, ThePoolGoesToTheSystemWhenNoViewKeepsABlock) {
  ASSERT_EQ(vlmodel::ProjectionPoolCount(), 0u);
  const std::vector<void*> first = Take(1, 500);
  const std::vector<void*> second = Take(2, 500);
  EXPECT_EQ(vlmodel::ProjectionPoolCount(), 1u);
  EXPECT_EQ(vlmodel::ProjectionBlockBytes(), 1000 * kBytes);
  // The first view takes its projections back as a third keeps as many: the third's are the
  // blocks the first gave back, and the pool holds no more than before.
  std::vector<void*> third;
  for (void* block : first) {
    vlmodel::GiveProjectionBlock(1, block, kBytes);
    third.push_back(vlmodel::TakeProjectionBlock(3, kBytes));
    EXPECT_EQ(third.back(), block);
  }
  Give(3, third);
  EXPECT_EQ(vlmodel::ProjectionPoolCount(), 1u);
  // Nothing kept by any view: no pool is left.
  Give(2, second);
  EXPECT_EQ(vlmodel::ProjectionPoolCount(), 0u);
  EXPECT_EQ(vlmodel::ProjectionBlockBytes(), 0u);
}

TEST(ProjectionStore, ViewsTakingTurnsAgainAndAgainReachNothingThatWent) {
  // The pool and each view's count go and come back several times under the same view numbers:
  // nothing may reach one that went.
  for (int round = 0; round < 3; ++round) {
    const std::vector<void*> one = Take(1, 300);
    Give(1, one);
    const std::vector<void*> again = Take(1, 300);
    const std::vector<void*> two = Take(2, 300);
    Give(1, again);
    const std::vector<void*> three = Take(3, 300);
    Give(2, two);
    Give(3, three);
    EXPECT_EQ(vlmodel::ProjectionPoolCount(), 0u) << round;
  }
  EXPECT_EQ(vlmodel::ProjectionBlockBytes(), 0u);
  EXPECT_EQ(vlmodel::TakeProjectionStoreFaults(), 0u);
}

#if defined(VL_ASAN)
TEST(ProjectionStore, ABlockIsClosedWhileFreeAndPastItsBytesWhileHeld) {
  // 88 bytes take a block of 96: the last eight are past what was asked for.
  const std::vector<void*> held = Take(1, 2, 88);
  const std::vector<void*> other = Take(2, 1, 88);
  const auto* bytes = static_cast<const char*>(held[0]);
  EXPECT_EQ(__asan_region_is_poisoned(held[0], 88), nullptr);
  EXPECT_NE(__asan_address_is_poisoned(bytes + 88), 0);
  Give(1, {held[0]}, 88);
  EXPECT_NE(__asan_address_is_poisoned(bytes), 0);
  EXPECT_NE(__asan_address_is_poisoned(bytes + 40), 0);
  // The first view holds nothing any more; its blocks stay closed while the second's are held.
  Give(1, {held[1]}, 88);
  EXPECT_NE(__asan_address_is_poisoned(static_cast<const char*>(held[1])), 0);
  Give(2, other, 88);
}
#endif

TEST(ProjectionStore, APoolMadeForABlockThatCouldNotBeTakenDoesNotStay) {
  // With no other view keeping projections, and with one.
  for (const int others : {0, 1}) {
    std::vector<void*> kept = Take(1, others > 0 ? 20 : 0);
    const std::size_t pools = vlmodel::ProjectionPoolCount();
    {
      vltest::FailingAllocations failing(0);
      EXPECT_EQ(vlmodel::TakeProjectionBlock(7, kBytes), nullptr) << others;
      EXPECT_EQ(vlmodel::TakeProjectionBlock(7, 8000), nullptr) << others;
    }
    EXPECT_EQ(vlmodel::ProjectionPoolCount(), pools) << others;
    // The view keeps projections once memory is there again.
    Give(7, Take(7, 3));
    Give(1, kept);
    EXPECT_EQ(vlmodel::ProjectionPoolCount(), 0u) << others;
    EXPECT_EQ(vlmodel::ProjectionBlockBytes(), 0u) << others;
  }
}

TEST(ProjectionStore, APoolMadeForAFirstTakeThatFailsLaterOnDoesNotStay) {
  // Each allocation of a view's first take fails in turn: the view's count, the pool, its slab,
  // the block's entry. What was made for the block goes with the failure, so that nothing stays
  // for the run holding no block.
  for (const std::size_t bytes : {kBytes, std::size_t(8000)}) {
    const long steps = vltest::AllocationsOf([&] { Give(7, Take(7, 1, bytes), bytes); });
    ASSERT_GT(steps, 1) << bytes;
    for (long allowed = 1; allowed < steps; ++allowed) {
      void* block = nullptr;
      {
        vltest::FailingAllocations failing(allowed);
        block = vlmodel::TakeProjectionBlock(7, bytes);
      }
      if (block) vlmodel::GiveProjectionBlock(7, block, bytes);
      EXPECT_EQ(vlmodel::ProjectionPoolCount(), 0u) << bytes << " bytes, failing after " << allowed;
      EXPECT_EQ(vlmodel::ProjectionBlockBytes(), 0u) << bytes << " bytes, failing after " << allowed;
      // The view's count went too: a block handed over from it is refused as one it never held.
      std::vector<void*> other = Take(8, 1);
      EXPECT_FALSE(vlmodel::HandOverProjectionBlock(7, 8, other[0], kBytes)) << allowed;
      EXPECT_EQ(vlmodel::TakeProjectionStoreFaults(), 1u) << allowed;
      Give(8, other);
    }
  }
}

TEST(ProjectionStore, ABlockGivenBackWronglyIsCountedAndNotTakenIntoAPool) {
  struct Case {
    const char* what;
    UInt32 view;
    std::size_t bytes;
    bool twice;
  };
  const Case cases[] = {
      {"under a view that holds none", 9, kBytes, false},
  // Found where every block taken is entered.
#ifndef NDEBUG
      {"under another view", 2, kBytes, false},
      {"with another size", 1, 2 * kBytes, false},
      {"twice", 1, kBytes, true},
#endif
  };
  for (const Case& c : cases) {
    const std::vector<void*> mine = Take(1, 2);
    const std::vector<void*> theirs = Take(2, 1);
    if (c.twice) {
      Give(1, {mine[0]});
      EXPECT_EQ(vlmodel::TakeProjectionStoreFaults(), 0u) << c.what;
    }
    vlmodel::GiveProjectionBlock(c.view, mine[0], c.bytes);
    EXPECT_EQ(vlmodel::TakeProjectionStoreFaults(), 1u) << c.what;
    // What was kept stays kept, and no block is handed out twice.
    const std::vector<void*> more = Take(1, 4);
    for (void* block : more) EXPECT_NE(block, mine[1]) << c.what;
    if (!c.twice)
      for (void* block : more) EXPECT_NE(block, mine[0]) << c.what;
    Give(1, more);
    Give(1, {mine[1]});
    if (!c.twice) Give(1, {mine[0]});
    Give(2, theirs);
    EXPECT_EQ(vlmodel::TakeProjectionStoreFaults(), 0u) << c.what;
    EXPECT_EQ(vlmodel::ProjectionPoolCount(), 0u) << c.what;
  }
}

// Two views' projections changing places in one block: the block is counted as the other
// view's, as if given back and taken again. A hand-over the store cannot vouch for changes
// nothing and is counted as a fault; one refused for want of memory changes nothing.
TEST(ProjectionStore, ABlockHandedOverIsTheOtherViewsAndAWrongHandOverChangesNothing) {
  const std::vector<void*> first = Take(1, 3);
  EXPECT_TRUE(vlmodel::HandOverProjectionBlock(1, 2, first[0], kBytes));
  EXPECT_EQ(vlmodel::ProjectionBlockBytes(), 3 * kBytes);
  // The first view's last blocks given back leave the pool with the second's.
  Give(1, {first[1], first[2]});
  EXPECT_EQ(vlmodel::ProjectionPoolCount(), 1u);
  EXPECT_EQ(vlmodel::TakeProjectionStoreFaults(), 0u);
  EXPECT_FALSE(vlmodel::HandOverProjectionBlock(1, 3, first[0], kBytes)) << "from a view that holds none";
  EXPECT_EQ(vlmodel::TakeProjectionStoreFaults(), 1u);
#ifndef NDEBUG
  const std::vector<void*> third = Take(3, 1);
  EXPECT_FALSE(vlmodel::HandOverProjectionBlock(3, 4, first[0], kBytes)) << "not that view's";
  EXPECT_EQ(vlmodel::TakeProjectionStoreFaults(), 1u);
  EXPECT_FALSE(vlmodel::HandOverProjectionBlock(2, 4, first[0], 2 * kBytes)) << "with another size";
  EXPECT_EQ(vlmodel::TakeProjectionStoreFaults(), 1u);
  Give(3, third);
#endif
  {
    vltest::FailingAllocations failing(0);
    EXPECT_FALSE(vlmodel::HandOverProjectionBlock(2, 5, first[0], kBytes)) << "no count for the view can be made";
  }
  EXPECT_EQ(vlmodel::TakeProjectionStoreFaults(), 0u);
  // Still the second view's, whatever was refused.
  Give(2, {first[0]});
  EXPECT_EQ(vlmodel::TakeProjectionStoreFaults(), 0u);
  EXPECT_EQ(vlmodel::ProjectionPoolCount(), 0u);
  EXPECT_EQ(vlmodel::ProjectionBlockBytes(), 0u);
}
