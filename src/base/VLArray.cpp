/*
 * Stores fixed-size items, chiefly object pointers, on top of CArray and takes its own memory from
 * the small-block pool. Copying and cloning both fill a fresh array through CopyItemsFrom. The
 * pointer methods pass the address of a pointer variable, because the item is the pointer itself
 * and not the object.
 */
#include "VLArray.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "BulkMemory.h"
#include "CException.h"
#include "Memory.h"

void* VLArray::operator new(std::size_t size) {
  void* memory = PortNewObjectMemory(size);
  if (!memory) throw std::bad_alloc();
  return memory;
}

void* VLArray::operator new(std::size_t size, const std::nothrow_t&) noexcept { return PortNewObjectMemory(size); }

void VLArray::operator delete(void* memory, std::size_t size) noexcept { PortFreeObjectMemory(memory, size); }

VLArray::VLArray() : CArray(0, 3) {}

VLArray::VLArray(long itemSize) : CArray(itemSize, 3) {}

VLArray::VLArray(const VLArray& other) : CArray(other.GetItemSize(), other.GetBlockSize()) { CopyItemsFrom(other); }

void VLArray::CopyItemsFrom(const CArray& other) {
  std::vector<char> item(std::size_t(other.GetItemSize()));
  for (long i = 1; i <= other.GetNumItems(); ++i) {
    other.GetItem(item.data(), i);
    // The qualified call avoids an override: in a VLIndexedCluster being cloned, the virtual one
    // would make new keys and an index that the copied keys need not match.
    CArray::InsertAtIndex(item.data(), numItems + 1);
  }
}

CCollaborator* VLArray::Clone() const {
  std::unique_ptr<VLArray> copy(new (std::nothrow) VLArray(itemSize));
  if (!copy) return nullptr;
  copy->SetBlockSize(blockSize);
  try {
    copy->CopyItemsFrom(*this);
  } catch (const CException&) {
    // The unique_ptr deletes the partly filled copy.
    return nullptr;
  }
  return copy.release();
}

void VLArray::Remove(const void* item) {
  if (itemSize != kPointerSize) return;
  long index = IndexOfPointer(item);
  if (index > 0) DeleteItem(index);
}

void VLArray::RemovePointersIf(const std::function<bool(const void*)>& doomed) {
  if (itemSize != kPointerSize || lockChanges || numItems == 0) return;
  // With A, B, C, D and B doomed, C moves from 3 to 2, D from 4 to 3, and numItems ends at 3. The
  // count drops only after the pass, so doomed must not change this array.
  long kept = 0;
  for (long i = 1; i <= numItems; ++i) {
    void* p = nullptr;
    std::memcpy(&p, ItemAddress(i), sizeof p);
    if (doomed(p)) continue;
    ++kept;
    if (kept != i) std::memcpy(ItemAddress(kept), &p, sizeof p);
  }
  numItems = kept;
}

void* VLArray::PointerAt(long index) const {
  void* p = nullptr;
  GetItem(&p, index);
  return p;
}

void VLArray::AppendPointer(const void* pointer) { Append(&pointer); }

long VLArray::IndexOfPointer(const void* pointer) const { return FindIndex(&pointer); }
