// Relocatable memory blocks (handles) and plain blocks.
//
// A handle points at a master pointer that stays put for the block's life; the block itself
// moves when it is resized, so callers re-derive pointers after every resize. Builds with
// VL_DEBUG_MOVING_HANDLES move every unlocked block on every resize, so a stale pointer is
// caught by the address sanitizer.
#pragma once

#include <memory>

#include "MacTypes.h"

// Handle states as saved and restored around locking.
enum : int { kHandleLockedBit = 0x80, kHandlePurgeableBit = 0x40, kHandleResourceBit = 0x20 };

// Largest block the layer hands out; larger requests fail with memFullErr.
constexpr Size kMaxBlockSize = Size(1) << 30;

Handle PortAllocHandle(Size size);            // zero-filled; null with the memory error set on failure
Handle PortAllocHandleAlt(Size size);         // the same, for callers that ask for temporary memory
void PortFreeHandle(Handle h);                // null is ignored
void PortResizeHandle(Handle h, Size size);   // contents kept up to the smaller size; new bytes zero
void PortDuplicateHandle(Handle* variable);   // replaces *variable by a copy of its block
Size PortHandleSize(Handle h);                // 0 with nilHandleErr for null
SInt8 PortGetHandleState(Handle h);
void PortSetHandleState(Handle h, SInt8 state);
void PortLockHandle(Handle h);
void PortUnlockHandle(Handle h);
bool PortIsHandle(Handle h);                  // true for a live handle of this layer
OSErr PortMemError();                         // the result of the last memory call

Ptr PortAllocBlock(Size size);                // non-relocatable, zero-filled; null on failure
void PortFreeBlock(Ptr p);
Size PortBlockSize(Ptr p);

// Test hook: after `allocations` more allocations (a new handle or block, a handle grown, object
// or file memory), every one fails with memFullErr, as when memory runs out, until the hook is
// called again; a negative count lets them all succeed again.
void PortFailAllocationsAfter(long allocations);
// For memory a caller carves from blocks of its own: counts one allocation against the hook
// above and answers true, with memFullErr as the memory error, when it is to fail; otherwise
// the memory error is noErr.
bool PortAllocationRefused();
// The same count for memory taken outside this layer (a test program's operator new): true when
// the allocation is to fail. The memory error is left alone.
bool PortAllocationFails();
// Allocations left before the hook makes them fail; negative while it is off.
long PortAllocationsLeft();

// Handle from bytes, and the number of live handles (for leak checks in tests).
Handle PortHandleFromBytes(const void* data, Size size);
long PortLiveHandleCount();
// The bytes of small blocks freed and kept for reuse: the allocator counts them as in use (for
// memory measures, which take them off).
Size PortPooledFreeBytes();

// A handle freed when its owner goes (an exception leaving the scope above all); release()
// hands it on.
struct FreeHandleBlock {
  void operator()(Handle h) const { PortFreeHandle(h); }
};
using OwnedHandle = std::unique_ptr<char*, FreeHandleBlock>;
