/*
 * Exercises handles (a master pointer that points at a block which may move), plain blocks, object
 * memory and file memory. Most calls give their outcome through PortMemError, so a test reads it
 * right after the call it is about, before another call can change it. Live handles are counted
 * over the whole process, which is why the counts are compared with an earlier one and each test
 * frees what it makes. The death tests and the leak test need an AddressSanitizer build, and the
 * moving test a debug setting.
 */
#include <gtest/gtest.h>

#if defined(VL_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdint>
#include <cstring>
#include <vector>

#include "BulkMemory.h"
#include "Memory.h"

TEST(Memory, ResizeKeepsContentsAndZeroFillsGrowth) {
  Handle h = PortAllocHandle(4);
  ASSERT_NE(h, nullptr);
  std::memcpy(*h, "abcd", 4);
  PortResizeHandle(h, 4000);
  ASSERT_EQ(PortMemError(), noErr);
  EXPECT_EQ(PortHandleSize(h), 4000);
  EXPECT_EQ(std::memcmp(*h, "abcd", 4), 0);
  // Index 3999 is the last byte of the grown block, far past the four bytes written, so it shows
  // that the growth is zeroed to its end.
  EXPECT_EQ((*h)[3999], 0);
  PortResizeHandle(h, 2);
  EXPECT_EQ(PortHandleSize(h), 2);
  EXPECT_EQ(std::memcmp(*h, "ab", 2), 0);
  PortFreeHandle(h);
}

#if VL_DEBUG_MOVING_HANDLES
// Even a resize to the same 16 bytes has to move the block in this build. The old address is only
// compared, never read through.
TEST(Memory, ResizeMovesTheBlockSoOldPointersAreStale) {
  Handle h = PortAllocHandle(16);
  char* before = *h;
  PortResizeHandle(h, 16);
  EXPECT_NE(*h, before);
  PortFreeHandle(h);
}
#endif

#if defined(VL_ASAN)
TEST(MemoryDeathTest, StalePointerAfterResizeIsCaught) {
  // The threadsafe style runs the test program anew for the child instead of going on from a fork.
  // The bad write happens in that child, so this process's heap stays whole.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Handle h = PortAllocHandle(16);
        volatile char* stale = *h;
        PortResizeHandle(h, 32);
        stale[0] = 1;
      },
      "use-after-free");
}
#endif

TEST(Memory, LockedBlockDoesNotMove) {
  Handle h = PortAllocHandle(8);
  // The state is taken before the lock and put back afterwards, so the block returns to the state
  // it had rather than simply to unlocked.
  SInt8 saved = PortGetHandleState(h);
  PortLockHandle(h);
  char* before = *h;
  PortResizeHandle(h, 4);  // shrinking always works in place
  EXPECT_EQ(PortMemError(), noErr);
  EXPECT_EQ(*h, before);
  PortSetHandleState(h, saved);
  EXPECT_EQ(PortGetHandleState(h), saved);
  PortFreeHandle(h);
}

TEST(Memory, ImpossibleRequestsSetTheMemoryError) {
  EXPECT_EQ(PortAllocHandle(kMaxBlockSize + 1), nullptr);
  EXPECT_EQ(PortMemError(), memFullErr);
  // A negative size is answered like one that is too large: null and memFullErr.
  EXPECT_EQ(PortAllocHandle(-1), nullptr);
  EXPECT_EQ(PortMemError(), memFullErr);
  EXPECT_EQ(PortAllocBlock(kMaxBlockSize + 1), nullptr);
  EXPECT_EQ(PortMemError(), memFullErr);

  Handle h = PortAllocHandle(10);
  // A successful allocation clears the memFullErr left by the refusals above.
  EXPECT_EQ(PortMemError(), noErr);
  std::memcpy(*h, "0123456789", 10);
  PortResizeHandle(h, kMaxBlockSize + 1);
  EXPECT_EQ(PortMemError(), memFullErr);
  EXPECT_EQ(PortHandleSize(h), 10);  // a failed resize leaves the block as it was
  EXPECT_EQ(std::memcmp(*h, "0123456789", 10), 0);
  PortFreeHandle(h);

  // A null handle has size 0, as an empty block does; only PortMemError tells the two apart.
  EXPECT_EQ(PortHandleSize(nullptr), 0);
  EXPECT_EQ(PortMemError(), nilHandleErr);
}

// The call takes the variable's address and points it at the copy. The original is not freed, so a
// caller must keep its own pointer to it, as here, and free both: hence two fewer live handles at
// the end.
TEST(Memory, DuplicateReplacesTheVariableWithACopy) {
  Handle original = PortHandleFromBytes("xyz", 3);
  Handle h = original;
  PortDuplicateHandle(&h);
  ASSERT_NE(h, original);
  EXPECT_EQ(PortHandleSize(h), 3);
  EXPECT_EQ(std::memcmp(*h, "xyz", 3), 0);
  (*h)[0] = 'q';
  EXPECT_EQ((*original)[0], 'x');
  long live = PortLiveHandleCount();
  PortFreeHandle(h);
  PortFreeHandle(original);
  EXPECT_EQ(PortLiveHandleCount(), live - 2);
}

TEST(Memory, TellsLiveHandlesFromFreedAndForeignPointers) {
  const long before = PortLiveHandleCount();
  std::vector<Handle> handles;
  // Sizes run from 0 to 39, 250 handles of each, so empty blocks are among those that must count
  // as live.
  for (int i = 0; i < 10000; ++i) handles.push_back(PortAllocHandle(i % 40));  // more than one chunk of masters
  EXPECT_EQ(PortLiveHandleCount(), before + 10000);
  for (std::size_t i = 0; i < handles.size(); i += 2) PortFreeHandle(handles[i]);
  EXPECT_EQ(PortLiveHandleCount(), before + 5000);
  for (std::size_t i = 0; i < handles.size(); ++i) EXPECT_EQ(PortIsHandle(handles[i]), i % 2 == 1) << i;

  PortFreeHandle(handles[0]);  // twice: refused, nothing else freed
  EXPECT_EQ(PortMemError(), nilHandleErr);
  EXPECT_EQ(PortLiveHandleCount(), before + 5000);
  // The address of a local pointer has the type of a handle but was never given out as one.
  char* local = nullptr;
  EXPECT_FALSE(PortIsHandle(&local));
  // One byte and four bytes past a live handle lie inside its master pointer, not at its start, so
  // neither counts as a handle.
  EXPECT_FALSE(PortIsHandle(reinterpret_cast<Handle>(reinterpret_cast<char*>(handles[1]) + 1)));
  EXPECT_EQ(PortHandleSize(reinterpret_cast<Handle>(reinterpret_cast<char*>(handles[1]) + 4)), 0);
  EXPECT_EQ(PortMemError(), nilHandleErr);

  for (std::size_t i = 1; i < handles.size(); i += 2) {
    // The handles left kept their own sizes while their neighbours were freed: number 41 still has
    // 41 % 40 = 1 byte.
    EXPECT_EQ(PortHandleSize(handles[i]), Size(i % 40));
    PortFreeHandle(handles[i]);
  }
  EXPECT_EQ(PortLiveHandleCount(), before);
}

#if defined(VL_ASAN)
// The fault here is reading the master pointer itself, not the block. The sanitizer says
// use-after-poison for memory marked unusable by hand, where the stale block pointer above gives
// use-after-free.
TEST(MemoryDeathTest, FreedHandleUsedIsCaught) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Handle h = PortAllocHandle(16);
        PortFreeHandle(h);
        volatile char* data = *h;
        (void)data;
      },
      "use-after-poison");
}
#endif

TEST(Memory, TheFailureHookFailsEveryAllocationAfterTheCountUntilItIsCalledAgain) {
  Handle kept = PortAllocHandle(8);
  // Two allocations may still succeed: the new handle is the first, growing kept to 64 bytes the
  // second. The next request fails, and so do those after it, plain blocks and growth included.
  PortFailAllocationsAfter(2);
  Handle first = PortAllocHandle(4);
  PortResizeHandle(kept, 64);  // growing counts
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(PortMemError(), noErr);
  EXPECT_EQ(PortAllocHandle(4), nullptr);
  EXPECT_EQ(PortMemError(), memFullErr);
  EXPECT_EQ(PortAllocBlock(4), nullptr);
  PortResizeHandle(kept, 128);
  EXPECT_EQ(PortMemError(), memFullErr);
  EXPECT_EQ(PortHandleSize(kept), 64);
  PortResizeHandle(kept, 16);  // shrinking allocates nothing
  EXPECT_EQ(PortMemError(), noErr);
  // A negative count turns the failures off. Without this call they would go on into the tests
  // that follow in the same process.
  PortFailAllocationsAfter(-1);
  Handle again = PortAllocHandle(4);
  EXPECT_NE(again, nullptr);
  for (Handle h : {kept, first, again}) PortFreeHandle(h);
}

#if defined(VL_ASAN)
namespace {

// Handles held only where the program holds them: in its own memory, not on this stack.
std::vector<Handle>* gKeptHandles = nullptr;

// Kept out of line so that the handles it makes do not linger in the test's own stack frame, where
// the leak checker would find them and hide a bad master pointer.
[[gnu::noinline]] void KeepHandlesOfEverySmallSize() {
  gKeptHandles = new std::vector<Handle>;
  for (Size size = 0; size <= 40; ++size) gKeptHandles->push_back(PortAllocHandle(size));
}

}  // namespace

TEST(Memory, ABlockReachedOnlyThroughItsMasterPointerIsNoLeak) {
  // The leak checker follows the pointers a program keeps; a master pointer must point into its
  // block's allocation, an empty block's too (an empty text item of a dialog made at start-up).
  KeepHandlesOfEverySmallSize();
  // The check answers nonzero when it finds a leak and lets the program go on. It must run while
  // the blocks are still held, before the loop that frees them.
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
  for (Handle h : *gKeptHandles) PortFreeHandle(h);
  delete gKeptHandles;
  gKeptHandles = nullptr;
}
#endif

// Object memory of every size, pooled or not, holds what is written into it until given back;
// file memory of a small and of a large file the same.
TEST(Memory, ObjectAndFileMemoryHoldTheirBytes) {
  for (std::size_t size : {std::size_t(1), std::size_t(488), std::size_t(4096), std::size_t(5000)}) {
    std::vector<unsigned char*> held;
    // All fifty are held at once, each filled with its own number, so blocks that overlapped would
    // spoil each other's first or last byte.
    for (int i = 0; i < 50; ++i) {
      auto* memory = static_cast<unsigned char*>(PortNewObjectMemory(size));
      ASSERT_NE(memory, nullptr) << size;
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % 16, 0u) << size;
      std::memset(memory, i, size);
      held.push_back(memory);
    }
    for (int i = 0; i < 50; ++i) {
      EXPECT_EQ(held[std::size_t(i)][0], i) << size;
      EXPECT_EQ(held[std::size_t(i)][size - 1], i) << size;
      // Object memory is given back with the size it was asked for; file memory, below, with the
      // pointer alone.
      PortFreeObjectMemory(held[std::size_t(i)], size);
    }
  }
  PortFreeObjectMemory(nullptr, 10);
  // Ten bytes and 5 << 20 = 5,242,880 bytes.
  for (std::size_t size : {std::size_t(10), std::size_t(5) << 20}) {
    char* memory = PortNewFileMemory(size);
    ASSERT_NE(memory, nullptr) << size;
    std::memset(memory, 'x', size);
    EXPECT_EQ(memory[size - 1], 'x');
    PortFreeFileMemory(memory);
  }
}
