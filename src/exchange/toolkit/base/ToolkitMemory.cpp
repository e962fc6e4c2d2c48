#include "ToolkitMemory.h"

#include <cstdlib>
#include <cstring>

namespace toolkit {
namespace {
long gAllocations = 0;
long gLive = 0;
long gFailAfter = -1;  // allocations left before the injected failure; -1: none planned
bool gFailAlways = false;

// True when the injected failure falls on this allocation.
bool InjectedFailure() {
  if (gFailAfter < 0) return false;
  if (gFailAfter > 0) {
    --gFailAfter;
    return false;
  }
  if (!gFailAlways) gFailAfter = -1;
  return true;
}
}  // namespace

void* ToolkitAlloc(u32 size) {
  ++gAllocations;
  if (InjectedFailure()) return nullptr;
  void* block = std::malloc(size ? size : 1);
  if (block) ++gLive;
  return block;
}

i16 ToolkitFree(void* block) {
  if (block) {
    std::free(block);
    --gLive;
  }
  return 1;
}

i16 ToolkitMemCopy(void* destination, const void* source, u16 count) {
  if (count) std::memmove(destination, source, count);
  return 1;
}

i16 ToolkitTrue() { return 1; }

void FailToolkitAllocAfter(long successes, bool always) {
  gFailAfter = successes < 0 ? -1 : successes;
  gFailAlways = successes >= 0 && always;
}

long ToolkitAllocCount() { return gAllocations; }
long ToolkitLiveBlocks() { return gLive; }

}  // namespace toolkit
