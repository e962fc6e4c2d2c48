// The table of live objects' addresses against a plain set, through growth, removals that close
// gaps in runs of colliding addresses, and shrinking back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_set>
#include <vector>

#include "internal/LiveTable.h"

namespace {

const void* Address(std::uintptr_t n) { return reinterpret_cast<const void*>(0x10000 + 16 * n); }

// Every address of the range is held exactly when the reference holds it.
void ExpectSame(const q3d::LiveTable& table, const std::unordered_set<const void*>& reference, std::uintptr_t range) {
  ASSERT_EQ(table.Size(), reference.size());
  for (std::uintptr_t n = 0; n < range; ++n)
    ASSERT_EQ(table.Contains(Address(n)), reference.count(Address(n)) == 1) << "address " << n;
}

TEST(LiveTable, AgreesWithASetThroughGrowthRemovalAndShrinking) {
  q3d::LiveTable table;
  std::unordered_set<const void*> reference;
  EXPECT_TRUE(table.Empty());
  EXPECT_FALSE(table.Contains(Address(1)));
  table.Erase(Address(1));  // nothing held: nothing happens
  table.Insert(nullptr);
  EXPECT_FALSE(table.Contains(nullptr));
  EXPECT_TRUE(table.Empty());

  // A few thousand addresses in and out at random, many times more than the smallest table holds.
  constexpr std::uintptr_t kRange = 6000;
  std::mt19937 random(141);
  for (int step = 0; step < 60000; ++step) {
    const void* a = Address(random() % kRange);
    // Adding wins for the first half, removing for the second: the table grows, then shrinks.
    const bool add = (random() % 100) < (step < 30000 ? 70u : 30u);
    if (add) {
      table.Insert(a);
      reference.insert(a);
    } else {
      table.Erase(a);
      reference.erase(a);
    }
    if (step % 5000 == 4999) ExpectSame(table, reference, kRange);
  }
  ExpectSame(table, reference, kRange);

  // Removing everything, in an order of its own, leaves nothing found.
  std::vector<const void*> left(reference.begin(), reference.end());
  std::shuffle(left.begin(), left.end(), random);
  for (const void* a : left) {
    table.Erase(a);
    reference.erase(a);
    ASSERT_FALSE(table.Contains(a));
  }
  ExpectSame(table, reference, kRange);
  EXPECT_TRUE(table.Empty());
}

TEST(LiveTable, AddingAnAddressTwiceHoldsItOnce) {
  q3d::LiveTable table;
  table.Insert(Address(7));
  table.Insert(Address(7));
  EXPECT_EQ(table.Size(), 1u);
  table.Erase(Address(7));
  EXPECT_FALSE(table.Contains(Address(7)));
  EXPECT_TRUE(table.Empty());
}

}  // namespace
