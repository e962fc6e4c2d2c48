// The test hook of Memory.h (PortFailAllocationsAfter) as memory that comes back: only so many
// allocations fail in a row once the hook's count is spent, and the rest succeed again.
#pragma once

// After the next PortFailAllocationsAfter(allocations), `run` allocations fail and the rest succeed;
// a negative run (as at first) makes every one fail until the hook is called again. Set it after
// the count: each PortFailAllocationsAfter makes the failure last again.
void PortFailAllocationsRun(long run);
