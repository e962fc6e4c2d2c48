#include "AllocationWatch.h"

#include <new>

#include "RuntimeNew.h"

// Only operator new is watched: every operator delete stays the runtime's (RuntimeNew.h says why).

namespace {
std::size_t gLargest = 0;

void Note(std::size_t size) {
  if (size > gLargest) gLargest = size;
}
}  // namespace

namespace q3test {
void ResetLargestAllocation() { gLargest = 0; }
std::size_t LargestAllocation() { return gLargest; }
}  // namespace q3test

void* operator new(std::size_t size) {
  Note(size);
  return vltest::RuntimeNew(size);
}
void* operator new[](std::size_t size) {
  Note(size);
  return vltest::RuntimeNewArray(size);
}
void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept {
  Note(size);
  return vltest::RuntimeNew(size, tag);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  Note(size);
  return vltest::RuntimeNewArray(size, tag);
}
