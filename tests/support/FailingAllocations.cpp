#include "FailingAllocations.h"

#include <climits>
#include <new>

#include "RuntimeNew.h"

// Only operator new is replaced: what it does not refuse goes on to the runtime's own, and every
// operator delete stays the runtime's (RuntimeNew.h says why).

namespace {

// Only the thread that made the failure happen counts: others (a drawing or saving thread of
// the code under test) would make the count differ from run to run.
thread_local bool tCounting = false;

bool Refused() { return tCounting && PortAllocationFails(); }

}  // namespace

namespace vltest {

FailingAllocations::FailingAllocations(long allowed, Failing kinds) {
  PortFailAllocationsAfter(allowed);
  tCounting = kinds == Failing::kEveryAllocation;
}

FailingAllocations::~FailingAllocations() {
  tCounting = false;
  PortFailAllocationsAfter(-1);
}

long AllocationsOf(const std::function<void()>& step) {
  long left = 0;
  {
    FailingAllocations count(LONG_MAX);
    step();
    left = PortAllocationsLeft();
  }
  return LONG_MAX - left;
}

}  // namespace vltest

void* operator new(std::size_t size) {
  if (Refused()) throw std::bad_alloc();
  return vltest::RuntimeNew(size);
}
void* operator new[](std::size_t size) {
  if (Refused()) throw std::bad_alloc();
  return vltest::RuntimeNewArray(size);
}
void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept {
  return Refused() ? nullptr : vltest::RuntimeNew(size, tag);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return Refused() ? nullptr : vltest::RuntimeNewArray(size, tag);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  if (Refused()) throw std::bad_alloc();
  return vltest::RuntimeNew(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  if (Refused()) throw std::bad_alloc();
  return vltest::RuntimeNewArray(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept {
  return Refused() ? nullptr : vltest::RuntimeNew(size, alignment, tag);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept {
  return Refused() ? nullptr : vltest::RuntimeNewArray(size, alignment, tag);
}
