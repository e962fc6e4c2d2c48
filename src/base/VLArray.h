// The program's array of object pointers: a class-library array indexed from 1.
#pragma once

#include <cstddef>
#include <functional>
#include <new>

#include "CArray.h"

class VLArray : public CArray {
  VL_REGISTERED_CLASS(VLArray, CArray)

 public:
  // Item size of an array of object pointers.
  static constexpr long kPointerSize = long(sizeof(void*));

  // Every opening owner and group holds an array: they come from the pool of small blocks, as
  // the model objects themselves do, rather than from the general allocator.
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* memory, std::size_t size) noexcept;

  VLArray();  // item size 0, step 3: the caller sets the item size before storing items
  explicit VLArray(long itemSize);
  VLArray(const VLArray& other);

  CCollaborator* Clone() const override;
  // Deletes the first item equal to the given pointer; nothing when there is none (or when the
  // items are not pointers).
  void Remove(const void* item);
  // Deletes every pointer item for which doomed answers true, keeping the others in order, in one
  // pass (Remove of each would move the items after it every time). Broadcasts nothing; nothing
  // when the items are not pointers.
  void RemovePointersIf(const std::function<bool(const void*)>& doomed);

  // Pointer items, for arrays of kPointerSize.
  void* PointerAt(long index) const;
  void AppendPointer(const void* pointer);
  long IndexOfPointer(const void* pointer) const;

 protected:
  void CopyItemsFrom(const CArray& other);
};
