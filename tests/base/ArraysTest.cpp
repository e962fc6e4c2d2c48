/*
 * Tests a list of pointers and a keyed cluster of fixed-size items, both counted from 1. Short
 * examples pin down removal, key making, iteration and locking, some with items worth 100 times
 * their key so that a slip between items and keys shows. A long pseudo-random run then changes one
 * cluster step by step and compares its key look-ups with answers found by walking the keys.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>

#include "CException.h"
#include "DETException.h"
#include "VLArray.h"
#include "VLIndexedCluster.h"

namespace {
// GetItem copies into v, so the cluster must have been made with an item size of 4 bytes.
std::int32_t Item(const VLIndexedCluster& c, long i) {
  std::int32_t v = 0;
  c.GetItem(&v, i);
  return v;
}
// Every item carries its own value as a check that keys stay parallel: item = 100 * key.
void ExpectParallel(const VLIndexedCluster& c) {
  // The counts must agree before the loop reads KeyAt for each item; a failed ASSERT leaves only
  // this helper, not the calling test.
  ASSERT_EQ(c.Keys()->GetNumItems(), c.GetNumItems());
  for (long i = 1; i <= c.GetNumItems(); ++i) EXPECT_EQ(Item(c, i), 100 * c.KeyAt(i)) << i;
}
}  // namespace

TEST(VLArray, PointerItemsAndRemoveFirst) {
  VLArray a(VLArray::kPointerSize);
  int x = 0, y = 0;
  a.AppendPointer(&x);
  a.AppendPointer(&y);
  a.AppendPointer(&x);
  // Only the first match goes: x, y, x becomes y, x.
  a.Remove(&x);
  ASSERT_EQ(a.GetNumItems(), 2);
  EXPECT_EQ(a.PointerAt(1), &y);
  EXPECT_EQ(a.PointerAt(2), &x);
  a.Remove(nullptr);  // absent: nothing
  EXPECT_EQ(a.GetNumItems(), 2);
  EXPECT_THROW(a.PointerAt(0), CException);
  EXPECT_THROW(a.PointerAt(3), CException);
  std::unique_ptr<CCollaborator> clone(a.Clone());
  auto* copy = dynamic_cast<VLArray*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->PointerAt(2), &x);
  VLArray copied(a);
  EXPECT_EQ(copied.GetNumItems(), 2);
}

TEST(VLIndexedCluster, KeysStayParallelThroughEveryChange) {
  VLIndexedCluster c(4);
  EXPECT_EQ(c.NewKey(), 1);
  for (std::int32_t key : {9, 4}) {
    std::int32_t item = 100 * key;
    c.Append(&item, key);
  }
  EXPECT_EQ(c.NewKey(), 10);
  std::int32_t item = 1000;  // key 10 will be made for it
  // The key comes from NewKey, the largest key plus one: 9 + 1 = 10, which is why the item was set
  // to 1000. The keys are now 10, 9, 4.
  c.InsertAtIndex(&item, 1);
  EXPECT_EQ(c.KeyAt(1), 10);
  item = 700;
  c.InsertWithKey(&item, 32767, 7);  // past the end: appended
  ExpectParallel(c);
  // The target is the position after the move: 10, 9, 4, 7 becomes 9, 4, 7, 10.
  c.MoveItem(1, 4);
  ExpectParallel(c);
  EXPECT_EQ(c.KeyAt(4), 10);
  c.DeleteItem(1);
  ExpectParallel(c);
  c.DeleteByKey(55);  // absent: unchanged
  EXPECT_EQ(c.GetNumItems(), 3);
  // Removal is by index, so the key is looked up first; of 4, 7, 10 the keys 4 and 10 remain.
  c.RemoveQuietly(c.IndexOfKey(7));
  ExpectParallel(c);
  item = 400;
  c.SetItemByKey(&item, 4);
  std::int32_t got = 0;
  c.GetItemByKey(&got, 4);
  EXPECT_EQ(got, 400);

  std::unique_ptr<CCollaborator> clone(c.Clone());
  auto* copy = dynamic_cast<VLIndexedCluster*>(clone.get());
  ASSERT_NE(copy, nullptr);
  ExpectParallel(*copy);
  EXPECT_EQ(copy->KeyAt(copy->GetNumItems()), c.KeyAt(c.GetNumItems()));
}

TEST(VLIndexedCluster, NewKeyRefusesRatherThanRepeatingTheLargestKey) {
  VLIndexedCluster c(4);
  std::int32_t item = 0;
  // One below the largest 32-bit value leaves room for exactly one more made key.
  c.Append(&item, INT32_MAX - 1);
  EXPECT_EQ(c.NewKey(), INT32_MAX);
  c.InsertAtIndex(&item, 1);
  EXPECT_EQ(c.KeyAt(1), INT32_MAX);
  try {
    c.InsertAtIndex(&item, 1);
    FAIL() << "a key was made past 2147483647";
  } catch (const DETException& e) {
    EXPECT_EQ(e.GetCode(), kDEErrorAssertionViolated);
  }
  // Nothing was inserted, and gaps are never filled.
  EXPECT_EQ(c.GetNumItems(), 2);
  // The largest key is still present, so freeing the one below it does not help; only when the
  // cluster is empty does numbering start again at 1.
  c.DeleteByKey(INT32_MAX - 1);
  EXPECT_THROW(c.NewKey(), DETException);
  c.DeleteByKey(INT32_MAX);
  EXPECT_EQ(c.NewKey(), 1);
}

TEST(VLIndexedCluster, IterationAndSharedKeys) {
  VLIndexedCluster c(4);
  // The key starts at -1 so that the 0 reported for an empty cluster is seen to be written.
  std::int32_t item = 0, key = -1;
  c.First(&item, &key);
  EXPECT_EQ(key, 0);
  std::int32_t a = 1, b = 2;
  c.Append(&a, 5);
  c.Append(&b, 5);
  EXPECT_EQ(c.IndexOfKey(5), 1);  // the lower index
  c.First(&item, &key);
  EXPECT_EQ(item, 1);
  c.Next(&item, &key);
  EXPECT_EQ(item, 2);
  c.Next(&item, &key);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(item, 2);  // left alone
  // Running off the end leaves the cursor one past the second item; First starts over from there.
  EXPECT_EQ(c.GetCursor(), 3);
  c.First(&item, &key);
  EXPECT_EQ(item, 1);
}

TEST(VLIndexedCluster, LockedClusterRefusesChanges) {
  VLIndexedCluster c(4);
  std::int32_t a = 100;
  c.Append(&a, 1);
  c.SetLocked(true);
  // A locked cluster ignores changes without throwing, so the counts below are the only evidence.
  c.Append(&a, 2);
  c.RemoveQuietly(1);
  c.DeleteItem(1);
  EXPECT_EQ(c.GetNumItems(), 1);
  EXPECT_EQ(c.Keys()->GetNumItems(), 1);
}

namespace {

// What IndexOfKey and NewKey answer, found by walking the keys.
long FirstPositionOf(const VLIndexedCluster& c, std::int32_t key) {
  for (long i = 1; i <= c.GetNumItems(); ++i)
    if (c.KeyAt(i) == key) return i;
  return 0;
}

std::int32_t NextKeyOf(const VLIndexedCluster& c) {
  // Starting from 0 gives 1 for an empty cluster, as NewKey does.
  std::int32_t largest = 0;
  for (long i = 1; i <= c.GetNumItems(); ++i) largest = std::max(largest, c.KeyAt(i));
  return largest + 1;
}

void ExpectIndexRight(const VLIndexedCluster& c, std::int32_t keysUpTo) {
  // Beginning at -1 also asks for keys the run never uses, for which both sides must answer 0.
  for (std::int32_t key = -1; key <= keysUpTo; ++key) ASSERT_EQ(c.IndexOfKey(key), FirstPositionOf(c, key)) << key;
  ASSERT_EQ(c.NewKey(), NextKeyOf(c));
}

}  // namespace

TEST(VLIndexedCluster, KeysAreFoundRightAfterEveryKindOfChange) {
  // Looked up after each change, and after runs of changes with no look-up between them: appends,
  // insertions before the end, removals anywhere (the last included, of the largest key and of a
  // key given twice), moves, quiet removals, copies and a reset.
  std::mt19937 random(129);
  VLIndexedCluster c(4);
  constexpr std::int32_t kKeys = 40;
  for (int step = 0; step < 3000; ++step) {
    const long n = c.GetNumItems();
    const std::int32_t key = std::int32_t(random() % kKeys) + 1;
    std::int32_t item = 100 * key;
    switch (random() % 8) {
      case 0:
      case 1: c.Append(&item, key); break;
      // The position runs from 1 to n + 2, so it can also fall past the end, where the item is
      // appended.
      case 2: c.InsertWithKey(&item, long(random() % (n + 2)) + 1, key); break;
      case 3:
        if (n > 0) c.DeleteItem(n);
        break;
      case 4:
        if (n > 0) c.DeleteItem(long(random() % n) + 1);
        break;
      case 5:
        if (n > 1) c.MoveItem(long(random() % n) + 1, long(random() % n) + 1);
        break;
      case 6:
        if (n > 0) c.RemoveQuietly(long(random() % n) + 1);
        break;
      default:
        // Reset waits for more than 60 items, so that small clusters are not emptied before keys
        // have repeated.
        if (n > 60) c.Reset(4);
        break;
    }
    if (random() % 3 == 0) ExpectIndexRight(c, kKeys + 1);
    if (step % 500 == 0) {
      std::unique_ptr<CCollaborator> clone(c.Clone());
      const auto* copy = dynamic_cast<VLIndexedCluster*>(clone.get());
      ASSERT_NE(copy, nullptr);
      ExpectIndexRight(*copy, kKeys + 1);
    }
  }
  // Covers the changes made since the last random check.
  ExpectIndexRight(c, kKeys + 1);
}
