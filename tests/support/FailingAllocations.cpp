#include "FailingAllocations.h"

#include <climits>
#include <cstdlib>
#include <new>

namespace {

// Only the thread that made the failure happen counts: others (a drawing or saving thread of
// the code under test) would make the count differ from run to run.
thread_local bool tCounting = false;

bool Refused() { return tCounting && PortAllocationFails(); }

void* Take(std::size_t size) { return Refused() ? nullptr : std::malloc(size ? size : 1); }

void* TakeAligned(std::size_t size, std::align_val_t alignment) {
  if (Refused()) return nullptr;
  const auto align = static_cast<std::size_t>(alignment);
  // aligned_alloc wants a size that is a multiple of the alignment.
  const std::size_t rounded = (size + align - 1) / align * align;
  return std::aligned_alloc(align, rounded ? rounded : align);
}

void* TakeOrThrow(std::size_t size) {
  if (void* p = Take(size)) return p;
  throw std::bad_alloc();
}

void* TakeAlignedOrThrow(std::size_t size, std::align_val_t alignment) {
  if (void* p = TakeAligned(size, alignment)) return p;
  throw std::bad_alloc();
}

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

void* operator new(std::size_t size) { return TakeOrThrow(size); }
void* operator new[](std::size_t size) { return TakeOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return TakeAlignedOrThrow(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return TakeAlignedOrThrow(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return TakeAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return TakeAligned(size, alignment);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
