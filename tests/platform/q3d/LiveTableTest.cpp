// The table of live objects' addresses against a plain set, through growth, removals that close
// gaps in runs of colliding addresses, and shrinking back; with addresses packed together, as
// objects made one after another are, and spread over stretches of memory far apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_set>
#include <vector>

#include "internal/LiveTable.h"

namespace {

using AddressFn = const void* (*)(std::uintptr_t n);

// Addresses as close together as objects can be.
const void* Packed(std::uintptr_t n) {
  return reinterpret_cast<const void*>(0x10000 + q3d::LiveTable::kMinSpacing * n);
}
// Seven runs of addresses, each far from the others, at distances that are whole multiples of
// every table's reach, so that without their own offsets they would all fall on the same slots.
const void* Spread(std::uintptr_t n) {
  return reinterpret_cast<const void*>(0x10000 + (std::uintptr_t(n % 7) << 36) + q3d::LiveTable::kMinSpacing * (n / 7));
}

// Every address of the range is held exactly when the reference holds it.
void ExpectSame(const q3d::LiveTable& table, const std::unordered_set<const void*>& reference, std::uintptr_t range,
                AddressFn address) {
  ASSERT_EQ(table.Size(), reference.size());
  for (std::uintptr_t n = 0; n < range; ++n)
    ASSERT_EQ(table.Contains(address(n)), reference.count(address(n)) == 1) << "address " << n;
}

class LiveTableWith : public ::testing::TestWithParam<AddressFn> {};

TEST_P(LiveTableWith, AgreesWithASetThroughGrowthRemovalAndShrinking) {
  const AddressFn address = GetParam();
  q3d::LiveTable table;
  std::unordered_set<const void*> reference;
  EXPECT_TRUE(table.Empty());
  EXPECT_FALSE(table.Contains(address(1)));
  table.Erase(address(1));  // nothing held: nothing happens
  table.Insert(nullptr);
  EXPECT_FALSE(table.Contains(nullptr));
  EXPECT_TRUE(table.Empty());

  // A few thousand addresses in and out at random, many times more than the smallest table holds.
  constexpr std::uintptr_t kRange = 6000;
  std::mt19937 random(141);
  for (int step = 0; step < 60000; ++step) {
    const void* a = address(random() % kRange);
    // Adding wins for the first half, removing for the second: the table grows, then shrinks.
    const bool add = (random() % 100) < (step < 30000 ? 70u : 30u);
    if (add) {
      table.Insert(a);
      reference.insert(a);
    } else {
      table.Erase(a);
      reference.erase(a);
    }
    if (step % 5000 == 4999) ExpectSame(table, reference, kRange, address);
  }
  ExpectSame(table, reference, kRange, address);

  // Removing everything, in an order of its own, leaves nothing found.
  std::vector<const void*> left(reference.begin(), reference.end());
  std::shuffle(left.begin(), left.end(), random);
  for (const void* a : left) {
    table.Erase(a);
    reference.erase(a);
    ASSERT_FALSE(table.Contains(a));
  }
  ExpectSame(table, reference, kRange, address);
  EXPECT_TRUE(table.Empty());
}

INSTANTIATE_TEST_SUITE_P(Addresses, LiveTableWith, ::testing::Values(&Packed, &Spread));

TEST(LiveTable, AddingAnAddressTwiceHoldsItOnce) {
  q3d::LiveTable table;
  table.Insert(Packed(7));
  table.Insert(Packed(7));
  EXPECT_EQ(table.Size(), 1u);
  table.Erase(Packed(7));
  EXPECT_FALSE(table.Contains(Packed(7)));
  EXPECT_TRUE(table.Empty());
}

}  // namespace
