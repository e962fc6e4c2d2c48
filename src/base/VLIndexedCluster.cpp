#include "VLIndexedCluster.h"

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "CException.h"
#include "DETException.h"

VLIndexedCluster::VLIndexedCluster() = default;

VLIndexedCluster::VLIndexedCluster(long itemSize) : VLArray(itemSize), keys(new VLArray(4)) {}

VLIndexedCluster::~VLIndexedCluster() { delete keys; }

void VLIndexedCluster::Reset(long itemSize) {
  IArray(itemSize, GetBlockSize());
  delete keys;
  keys = new VLArray(4);
  cursor = 0;
  indexed_ = false;
}

CCollaborator* VLIndexedCluster::Clone() const {
  // Made with the throwing allocation: the constructor makes the key list, and a failure there
  // must give the cluster's own memory back (the pool's nothrow form has no delete to match).
  try {
    std::unique_ptr<VLIndexedCluster> copy(new VLIndexedCluster(itemSize));
    copy->SetBlockSize(blockSize);
    copy->CopyItemsFrom(*this);
    // The copy keeps its own key list until the copied one is whole: a failure part of the way
    // must leave it nothing to delete twice.
    VLArray* copiedKeys = keys ? new VLArray(*keys) : nullptr;
    delete copy->keys;
    copy->keys = copiedKeys;
    copy->cursor = cursor;
    return copy.release();
  } catch (const CException&) {
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void VLIndexedCluster::InsertWithKey(const void* item, long index, std::int32_t key) {
  if (!keys) Failure(paramErr, 0);
  if (IsLocked()) return;
  if (index > numItems) index = numItems + 1;
  keys->InsertAtIndex(&key, index);
  try {
    CArray::InsertAtIndex(item, index);
  } catch (...) {
    keys->DeleteItem(index);  // keep the two arrays in step
    throw;
  }
  if (index == numItems)
    IndexAppended(key);
  else
    indexed_ = false;  // the keys after it moved up
}

void VLIndexedCluster::ExchangeItems(VLIndexedCluster& other) noexcept {
  std::swap(itemSize, other.itemSize);
  std::swap(blockSize, other.blockSize);
  std::swap(numSlots, other.numSlots);
  std::swap(keptSlots, other.keptSlots);
  std::swap(items, other.items);
  std::swap(numItems, other.numItems);
  std::swap(keys, other.keys);
  std::swap(cursor, other.cursor);
  positions_.swap(other.positions_);
  std::swap(largest_, other.largest_);
  std::swap(indexed_, other.indexed_);
}

void VLIndexedCluster::SetBlockSize(SInt16 newBlockSize) {
  VLArray::SetBlockSize(newBlockSize);
  if (keys) keys->SetBlockSize(newBlockSize);
}

void VLIndexedCluster::InsertAtIndex(const void* item, long index) { InsertWithKey(item, index, NewKey()); }

void VLIndexedCluster::Append(const void* item, std::int32_t key) { InsertWithKey(item, numItems + 1, key); }

void VLIndexedCluster::DeleteItem(long index) {
  CheckIndex(index);
  if (IsLocked()) return;
  const std::int32_t key = keys ? KeyAt(index) : 0;
  const bool last = index == numItems;
  if (keys) keys->DeleteItem(index);
  CArray::DeleteItem(index);
  // Any removal but the last item's moves the keys after it down. The last item's key leaves the
  // index, unless an earlier item has it too; when it was the largest the next is not known.
  if (!indexed_) return;
  const auto found = positions_.find(key);
  if (!last || found == positions_.end()) {
    indexed_ = false;
  } else if (found->second == index) {
    if (key == largest_)
      indexed_ = false;
    else
      positions_.erase(found);
  }
}

void VLIndexedCluster::MoveItem(long from, long to) {
  CheckIndex(from);
  if (IsLocked()) return;
  if (keys) keys->MoveItem(from, to);
  CArray::MoveItem(from, to);
  indexed_ = false;
}

void VLIndexedCluster::RemoveQuietly(long index) {
  if (IsLocked()) return;
  DropItem(index);
  if (keys) keys->DeleteItem(index);
  indexed_ = false;
}

void VLIndexedCluster::DeleteByKey(std::int32_t key) {
  long index = IndexOfKey(key);
  if (index > 0) DeleteItem(index);
}

void VLIndexedCluster::SetItemByKey(const void* item, std::int32_t key) {
  long index = IndexOfKey(key);
  if (index > 0) SetItem(item, index);
}

void VLIndexedCluster::GetItemByKey(void* item, std::int32_t key) const {
  long index = IndexOfKey(key);
  if (index > 0) GetItem(item, index);
}

void VLIndexedCluster::First(void* item, std::int32_t* key) {
  if (numItems == 0) {
    *key = 0;
    return;
  }
  cursor = 1;
  GetItem(item, 1);
  *key = KeyAt(1);
}

void VLIndexedCluster::Next(void* item, std::int32_t* key) {
  ++cursor;
  if (cursor > numItems) {
    *key = 0;
    return;
  }
  GetItem(item, cursor);
  *key = KeyAt(cursor);
}

void VLIndexedCluster::MakeIndex() const {
  positions_.clear();
  largest_ = 0;
  const long count = keys ? keys->GetNumItems() : 0;
  positions_.reserve(std::size_t(count));
  for (long i = 1; i <= count; ++i) {
    const std::int32_t key = KeyAt(i);
    // A key given twice is found at its first position.
    positions_.emplace(key, i);
    if (key > largest_) largest_ = key;
  }
  indexed_ = true;
}

void VLIndexedCluster::IndexAppended(std::int32_t key) const {
  if (!indexed_) return;
  try {
    positions_.emplace(key, keys->GetNumItems());
  } catch (const std::bad_alloc&) {
    indexed_ = false;  // made again at the next look-up; the item itself is in
    return;
  }
  if (key > largest_) largest_ = key;
}

std::int32_t VLIndexedCluster::NewKey() const {
  if (!indexed_) MakeIndex();
  // Keys are never reused while a larger one exists, so past the largest there is no key left:
  // a key given twice would make two items one.
  if (largest_ == INT32_MAX) ThrowError(kDEErrorAssertionViolated, Str255("VLIndexedCluster::NewKey: no key is left"));
  return largest_ + 1;
}

std::int32_t VLIndexedCluster::KeyAt(long index) const {
  std::int32_t k = 0;
  if (!keys) Failure(paramErr, 0);
  keys->GetItem(&k, index);
  return k;
}

long VLIndexedCluster::IndexOfKey(std::int32_t key) const {
  if (!keys) return 0;
  if (!indexed_) MakeIndex();
  const auto found = positions_.find(key);
  return found == positions_.end() ? 0 : found->second;
}
