#include "FailingAllocations.h"

#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>

// Only operator new is replaced, and each form passes what it does not refuse on to the
// definition it replaces (the sanitizer runtime's, or the C++ library's). Every operator delete
// stays that definition's own, so that the sanitizer still tells a block made by new[] and freed
// by delete, or made by malloc and freed by delete: replacing delete as well would hide that.
// The sanitizer build links its runtime as a shared library for this (the static runtime's
// operators cannot be reached once replaced).

namespace {

// Only the thread that made the failure happen counts: others (a drawing or saving thread of
// the code under test) would make the count differ from run to run.
thread_local bool tCounting = false;

bool Refused() { return tCounting && PortAllocationFails(); }

// The definition of the form this program's replaces, looked up by its symbol once.
template <class Form>
Form Replaced(const char* symbol) {
  void* found = dlsym(RTLD_NEXT, symbol);
  if (!found) {
    std::fprintf(stderr, "FailingAllocations: no %s to pass allocations on to\n", symbol);
    std::abort();
  }
  return reinterpret_cast<Form>(found);
}

using Plain = void* (*)(std::size_t);
using PlainNothrow = void* (*)(std::size_t, const std::nothrow_t&) noexcept;
using Aligned = void* (*)(std::size_t, std::align_val_t);
using AlignedNothrow = void* (*)(std::size_t, std::align_val_t, const std::nothrow_t&) noexcept;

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
  static const Plain next = Replaced<Plain>("_Znwm");
  if (Refused()) throw std::bad_alloc();
  return next(size);
}
void* operator new[](std::size_t size) {
  static const Plain next = Replaced<Plain>("_Znam");
  if (Refused()) throw std::bad_alloc();
  return next(size);
}
void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept {
  static const PlainNothrow next = Replaced<PlainNothrow>("_ZnwmRKSt9nothrow_t");
  return Refused() ? nullptr : next(size, tag);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  static const PlainNothrow next = Replaced<PlainNothrow>("_ZnamRKSt9nothrow_t");
  return Refused() ? nullptr : next(size, tag);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  static const Aligned next = Replaced<Aligned>("_ZnwmSt11align_val_t");
  if (Refused()) throw std::bad_alloc();
  return next(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  static const Aligned next = Replaced<Aligned>("_ZnamSt11align_val_t");
  if (Refused()) throw std::bad_alloc();
  return next(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept {
  static const AlignedNothrow next = Replaced<AlignedNothrow>("_ZnwmSt11align_val_tRKSt9nothrow_t");
  return Refused() ? nullptr : next(size, alignment, tag);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept {
  static const AlignedNothrow next = Replaced<AlignedNothrow>("_ZnamSt11align_val_tRKSt9nothrow_t");
  return Refused() ? nullptr : next(size, alignment, tag);
}
