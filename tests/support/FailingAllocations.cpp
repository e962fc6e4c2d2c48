#include "FailingAllocations.h"

#include <climits>
#include <new>

#include "MemoryFailureRun.h"
#include "RuntimeNew.h"

// Only operator new is replaced: what it does not refuse goes on to the runtime's own, and every
// operator delete stays the runtime's (RuntimeNew.h says why).

namespace {

// Only the thread that made the failure happen counts: others (a drawing or saving thread of
// the code under test) would make the count differ from run to run.
thread_local bool tCounting = false;

// AllocationsOf's watch for the part of a step that begins.
struct BeginWatch {
  const std::function<bool()>* begun = nullptr;
  bool waiting = false;  // begun has answered false
  long at = 0;
};
thread_local BeginWatch tWatch;

bool Refused() {
  if (tWatch.begun && tWatch.at == 0) {
    if (!(*tWatch.begun)())
      tWatch.waiting = true;
    else if (tWatch.waiting)
      tWatch.at = LONG_MAX - PortAllocationsLeft();
  }
  return tCounting && PortAllocationFails();
}

#if defined(VL_ASAN)
extern "C" int __asan_option_detect_stack_use_after_return;
#endif

}  // namespace

namespace vltest {

FailingAllocations::FailingAllocations(long allowed, Failing kinds, long run) {
  PortFailAllocationsAfter(allowed);
  PortFailAllocationsRun(run);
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

long AllocationsOf(const std::function<void()>& step, const std::function<bool()>& begun, long* from) {
  tWatch = BeginWatch{&begun};
  const long made = AllocationsOf(step);
  *from = tWatch.at;
  tWatch = BeginWatch{};
  return made;
}

#if defined(VL_ASAN)
// The frames of the functions entered from now on are made apart from the stack and kept
// poisoned once they return.
ReturnedFramesWatched::ReturnedFramesWatched() : saved_(__asan_option_detect_stack_use_after_return) {
  __asan_option_detect_stack_use_after_return = 1;
}
ReturnedFramesWatched::~ReturnedFramesWatched() { __asan_option_detect_stack_use_after_return = saved_; }
#else
ReturnedFramesWatched::ReturnedFramesWatched() = default;
ReturnedFramesWatched::~ReturnedFramesWatched() = default;
#endif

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
