// The toolkit's memory: every block it holds comes from ToolkitAlloc and goes back through
// ToolkitFree, and every record move goes through ToolkitMemCopy.
#pragma once

#include <cstddef>
#include <memory>

#include "ToolkitTypes.h"

namespace toolkit {

// size bytes of uninitialised memory aligned to at least 8 bytes, or null when none is left (a
// size of 0 gives a block of its own). Exhaustion is reported only by the null: callers set
// their own error numbers.
void* ToolkitAlloc(u32 size);
// Frees a block of ToolkitAlloc (null is ignored); 1.
i16 ToolkitFree(void* block);
// A block of ToolkitAlloc freed when its owner goes (an exception leaving the scope above all).
struct ToolkitFreeBlock {
  void operator()(void* block) const { ToolkitFree(block); }
};
template <class T>
using HeldBlock = std::unique_ptr<T, ToolkitFreeBlock>;
// Copies count bytes (at most 65535 a call); 1.
i16 ToolkitMemCopy(void* destination, const void* source, u16 count);
// The start-up and shut-down hook: 1.
i16 ToolkitTrue();

// Bytes the pool of small blocks holds from the system for blocks in use (whole slabs of
// 64 KB); blocks the C library gives are not counted.
std::size_t ToolkitPoolHeld();

// Test hooks.
// Blocks of up to 1 KB come from the pool (on by default, off under AddressSanitizer so that the
// C library's guard zones watch every block) or, with false, from the C library. Blocks already
// given out go back where they came from whatever the setting.
void UseToolkitPool(bool on);
// The next `successes` allocations succeed and the one after fails; with `always` every later
// one fails too, until the hook is cleared. A negative count clears it.
void FailToolkitAllocAfter(long successes, bool always = false);
// Allocations made since the process started (failed ones included), and blocks not yet freed.
long ToolkitAllocCount();
long ToolkitLiveBlocks();

}  // namespace toolkit
