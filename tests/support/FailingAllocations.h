// Memory that runs out: while an object of this class lives, every allocation after the first
// `allowed` ones fails, of any kind: the porting layer's handles, blocks and object memory
// (PortFailAllocationsAfter) and, on the thread that made the object, the global operator new in
// all its forms (std::bad_alloc thrown, or null for the nothrow forms); with kPortLayerOnly only
// the first. A program that uses it links vl_failingallocations, this folder's replacement of
// operator new (operator delete stays the runtime's, so the sanitizer still checks that each
// block is freed the way it was made).
#pragma once

#include <functional>

#include "Memory.h"

namespace vltest {

// What runs out: every kind, or only the porting layer's memory (operator new always succeeds).
enum class Failing { kEveryAllocation, kPortLayerOnly };

class FailingAllocations {
 public:
  explicit FailingAllocations(long allowed, Failing kinds = Failing::kEveryAllocation);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
};

// How many allocations `step` makes, counted as FailingAllocations counts them: a table that
// fails each of them in turn runs `FailingAllocations fail(n)` for n below this.
long AllocationsOf(const std::function<void()>& step);

}  // namespace vltest
