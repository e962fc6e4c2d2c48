// Memory that runs out: while an object of this class lives, every allocation of the porting
// layer after the first `allowed` ones fails (PortFailAllocationsAfter).
#pragma once

#include "Memory.h"

namespace vltest {

class FailingAllocations {
 public:
  explicit FailingAllocations(long allowed) { PortFailAllocationsAfter(allowed); }
  ~FailingAllocations() { PortFailAllocationsAfter(-1); }
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
};

}  // namespace vltest
