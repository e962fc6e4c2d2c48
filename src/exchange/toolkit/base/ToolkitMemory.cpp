#include "ToolkitMemory.h"

#include <sys/mman.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VL_TOOLKIT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VL_TOOLKIT_ASAN 1
#endif
#endif
#ifdef VL_TOOLKIT_ASAN
#include <sanitizer/asan_interface.h>
#endif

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

// ---- The pool of small blocks ----
// A loaded drawing is hundreds of thousands of small blocks. Taken from the C library one by one,
// each new 4 KB page of them costs the system a fault, which on a virtual machine was half of a
// file's opening. The pool takes its memory in 2 MB pieces the system may back with one large
// page each, cuts them into 64 KB slabs of one block size, and gives a piece back to the system
// as soon as none of its blocks is in use, so a closed drawing leaves nothing behind.
// Blocks above kLargestPooled bytes, and every block once the reserve is used up, come from the
// C library. Under AddressSanitizer the pool is off unless a test turns it on, so that the
// library's guard zones keep watching every block; when on, free blocks are poisoned.

constexpr std::size_t kPieceSize = std::size_t(2) << 20;
constexpr std::size_t kSlabSize = std::size_t(64) << 10;
constexpr u32 kSlabsPerPiece = u32(kPieceSize / kSlabSize);
constexpr std::size_t kReserve = std::size_t(32) << 30;  // address space only, until used
constexpr std::size_t kPieceCount = kReserve / kPieceSize;
// Block sizes step by 8 bytes, the alignment every toolkit record needs: most of a drawing's
// blocks are small records, whose rounding up to 16 bytes cost about a twentieth of its memory.
constexpr u32 kGrain = 8;
constexpr u32 kLargestPooled = 1024;
constexpr u32 kClassCount = kLargestPooled / kGrain;

static_assert(kSlabsPerPiece == 32, "a piece's slabs are one 32-bit mask");

// The head of every slab; its blocks follow.
struct Slab {
  Slab* next;        // in its size's list of slabs with a free block
  Slab* previous;
  void* freeBlocks;  // blocks given back, linked through their first bytes
  u32 untouched;     // offset of the first block never handed out
  u32 live;          // blocks handed out and not given back
  u32 blockSize;
  u32 listed;        // 1 while in the list of slabs with a free block
};
constexpr u32 kFirstBlock = u32((sizeof(Slab) + kGrain - 1) / kGrain * kGrain);

struct Pool {
  u8* base = nullptr;           // the reserve, kPieceSize-aligned
  bool reserved = false;        // the reserve was tried (null base: it failed)
  std::size_t carved = 0;       // pieces ever taken from the reserve
  std::vector<u32> slabsUsed;   // per piece: a bit for each slab in use
  std::vector<u8> queued;       // per piece: waiting in withRoom
  std::vector<u32> freePieces;  // pieces given back to the system, ready for reuse
  std::vector<u32> withRoom;    // pieces that may have a free slab
  long current = -1;            // the piece new slabs come from first
  Slab* sizes[kClassCount] = {};  // per block size: slabs with a free block
  std::size_t slabsHeld = 0;
};
Pool gPool;

#ifdef VL_TOOLKIT_ASAN
bool gPoolOn = false;
void Poison(void* at, std::size_t n) { ASAN_POISON_MEMORY_REGION(at, n); }
void Unpoison(void* at, std::size_t n) { ASAN_UNPOISON_MEMORY_REGION(at, n); }
#else
bool gPoolOn = true;
void Poison(void*, std::size_t) {}
void Unpoison(void*, std::size_t) {}
#endif

bool Reserve() {
  gPool.reserved = true;
  void* area = ::mmap(nullptr, kReserve + kPieceSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (area == MAP_FAILED) return false;
  const auto start = reinterpret_cast<std::uintptr_t>(area);
  const std::uintptr_t aligned = (start + kPieceSize - 1) & ~(std::uintptr_t(kPieceSize) - 1);
  gPool.base = reinterpret_cast<u8*>(aligned);
  gPool.slabsUsed.assign(kPieceCount, 0);
  gPool.queued.assign(kPieceCount, 0);
  return true;
}

u8* PieceAt(std::size_t piece) { return gPool.base + piece * kPieceSize; }

// A piece to cut slabs from: one given back earlier, else the next of the reserve made usable;
// -1 when there is none.
long NewPiece() {
  if (!gPool.freePieces.empty()) {
    const u32 piece = gPool.freePieces.back();
    gPool.freePieces.pop_back();
    return long(piece);
  }
  if (gPool.carved == kPieceCount) return -1;
  u8* at = PieceAt(gPool.carved);
  if (::mprotect(at, kPieceSize, PROT_READ | PROT_WRITE) != 0) return -1;
  // Advice only: without large pages the pool works on small ones.
  (void)::madvise(at, kPieceSize, MADV_HUGEPAGE);
  Poison(at, kPieceSize);
  return long(gPool.carved++);
}

void Link(Slab*& head, Slab* slab) {
  slab->previous = nullptr;
  slab->next = head;
  if (head) head->previous = slab;
  head = slab;
  slab->listed = 1;
}

void Unlink(Slab*& head, Slab* slab) {
  if (slab->previous)
    slab->previous->next = slab->next;
  else
    head = slab->next;
  if (slab->next) slab->next->previous = slab->previous;
  slab->listed = 0;
}

Slab* NewSlab(u32 sizeClass) {
  if (!gPool.reserved && !Reserve()) return nullptr;
  if (!gPool.base) return nullptr;
  const auto full = [](long piece) { return gPool.slabsUsed[std::size_t(piece)] == ~u32(0); };
  if (gPool.current < 0 || full(gPool.current)) {
    gPool.current = -1;
    while (!gPool.withRoom.empty() && gPool.current < 0) {
      const u32 piece = gPool.withRoom.back();
      gPool.withRoom.pop_back();
      gPool.queued[piece] = 0;
      // A piece given back since it was queued is no longer cut from.
      if (gPool.slabsUsed[piece] != 0 && !full(piece)) gPool.current = long(piece);
    }
    if (gPool.current < 0) gPool.current = NewPiece();
    if (gPool.current < 0) return nullptr;
  }
  u32& used = gPool.slabsUsed[std::size_t(gPool.current)];
  const u32 index = u32(std::countr_one(used));
  used |= u32(1) << index;
  u8* at = PieceAt(std::size_t(gPool.current)) + index * kSlabSize;
  Unpoison(at, sizeof(Slab));
  auto* slab = new (at) Slab{nullptr, nullptr, nullptr, kFirstBlock, 0, (sizeClass + 1) * kGrain, 0};
  Link(gPool.sizes[sizeClass], slab);
  ++gPool.slabsHeld;
  return slab;
}

// A slab none of whose blocks is in use goes back to its piece, and a piece without slabs in use
// to the system (the piece slabs are cut from stays, so that a block taken and given back over
// and over costs no system call).
void ReleaseSlab(Slab* slab) {
  const std::size_t offset = std::size_t(reinterpret_cast<u8*>(slab) - gPool.base);
  const u32 piece = u32(offset / kPieceSize);
  const u32 index = u32(offset % kPieceSize / kSlabSize);
  Poison(slab, kSlabSize);
  --gPool.slabsHeld;
  u32& used = gPool.slabsUsed[piece];
  used &= ~(u32(1) << index);
  if (used == 0 && long(piece) != gPool.current) {
    u8* at = PieceAt(piece);
    Unpoison(at, kPieceSize);
    (void)::madvise(at, kPieceSize, MADV_DONTNEED);
    Poison(at, kPieceSize);
    gPool.freePieces.push_back(piece);
    return;
  }
  if (!gPool.queued[piece] && long(piece) != gPool.current) {
    gPool.queued[piece] = 1;
    gPool.withRoom.push_back(piece);
  }
}

void* PoolAlloc(u32 size) {
  const u32 sizeClass = size == 0 ? 0 : (size - 1) / kGrain;
  Slab* slab = gPool.sizes[sizeClass];
  if (!slab) slab = NewSlab(sizeClass);
  if (!slab) return nullptr;
  void* block;
  if (slab->freeBlocks) {
    block = slab->freeBlocks;
    Unpoison(block, sizeof(void*));
    std::memcpy(&slab->freeBlocks, block, sizeof(void*));
  } else {
    block = reinterpret_cast<u8*>(slab) + slab->untouched;
    slab->untouched += slab->blockSize;
  }
  ++slab->live;
  if (!slab->freeBlocks && slab->untouched + slab->blockSize > kSlabSize) Unlink(gPool.sizes[sizeClass], slab);
  Unpoison(block, size ? size : 1);
  return block;
}

bool InPool(const void* block) {
  const auto* at = static_cast<const u8*>(block);
  return gPool.base && at >= gPool.base && at < gPool.base + gPool.carved * kPieceSize;
}

void PoolFree(void* block) {
  auto* slab = reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~(std::uintptr_t(kSlabSize) - 1));
  const u32 sizeClass = slab->blockSize / kGrain - 1;
  Poison(block, slab->blockSize);
  Unpoison(block, sizeof(void*));
  std::memcpy(block, &slab->freeBlocks, sizeof(void*));
  Poison(block, sizeof(void*));
  slab->freeBlocks = block;
  if (--slab->live == 0) {
    if (slab->listed) Unlink(gPool.sizes[sizeClass], slab);
    ReleaseSlab(slab);
    return;
  }
  if (!slab->listed) Link(gPool.sizes[sizeClass], slab);
}

}  // namespace

void* ToolkitAlloc(u32 size) {
  ++gAllocations;
  if (InjectedFailure()) return nullptr;
  void* block = gPoolOn && size <= kLargestPooled ? PoolAlloc(size) : nullptr;
  if (!block) block = std::malloc(size ? size : 1);
  if (block) ++gLive;
  return block;
}

i16 ToolkitFree(void* block) {
  if (block) {
    if (InPool(block))
      PoolFree(block);
    else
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

std::size_t ToolkitPoolHeld() { return gPool.slabsHeld * kSlabSize; }

void UseToolkitPool(bool on) { gPoolOn = on; }

}  // namespace toolkit
