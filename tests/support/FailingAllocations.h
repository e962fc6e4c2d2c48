// Memory that runs out: while an object of this class lives, every allocation after the first
// `allowed` ones fails (or, with a run, only so many in a row: memory that comes back, as the
// LD_PRELOAD shim the measurements use fails its FAIL_COUNT), of any kind: the porting layer's handles, blocks and
// object memory (PortFailAllocationsAfter) and, on the thread that made the object, the global operator new in all its
// forms (std::bad_alloc thrown, or null for the nothrow forms); with kPortLayerOnly only the first. A program that uses
// it links vl_failingallocations, this folder's replacement of operator new (operator delete stays the runtime's, so
// the sanitizer still checks that each block is freed the way it was made).
#pragma once

#include <functional>

#include "Memory.h"

namespace vltest {

// What runs out: every kind, or only the porting layer's memory (operator new always succeeds).
enum class Failing { kEveryAllocation, kPortLayerOnly };

// A failure that lasts while the object lives.
constexpr long kLasting = -1;

class FailingAllocations {
 public:
  explicit FailingAllocations(long allowed, Failing kinds = Failing::kEveryAllocation, long run = kLasting);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
};

// How many allocations `step` makes, counted as FailingAllocations counts them: a table that
// fails each of them in turn runs `FailingAllocations fail(n)` for n below this.
long AllocationsOf(const std::function<void()>& step);
// The same, and in *from how many it had made when `begun` first answered true after answering
// false (asked at each operator new: what the porting layer allocates in between is counted, not
// seen); 0 when it never did. A table that fails only the allocations of one part of a step
// starts there.
long AllocationsOf(const std::function<void()>& step, const std::function<bool()>& begun, long* from);

// The frames of the functions entered while an object of this class lives are watched once they
// return, until others are made in their place (while another such object lives): a sanitizer
// build reports a write into one (a pointer left behind into it) where it happens, as a release
// build would crash on it some time later. Nothing in other builds.
class ReturnedFramesWatched {
 public:
  ReturnedFramesWatched();
  ~ReturnedFramesWatched();
  ReturnedFramesWatched(const ReturnedFramesWatched&) = delete;
  ReturnedFramesWatched& operator=(const ReturnedFramesWatched&) = delete;

 private:
  [[maybe_unused]] int saved_ = 0;
};

}  // namespace vltest
