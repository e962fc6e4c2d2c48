#include "BlockPool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>

#if defined(VL_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace vlcore {

namespace {

// Under the address sanitizer a block is closed to reads and writes while it is free, so that a
// use of one given back is reported as it is for memory freed.
#if defined(VL_ASAN)
void Close(void* at, std::size_t bytes) { ASAN_POISON_MEMORY_REGION(at, bytes); }
void Open(void* at, std::size_t bytes) { ASAN_UNPOISON_MEMORY_REGION(at, bytes); }
#else
void Close(void*, std::size_t) {}
void Open(void*, std::size_t) {}
#endif

constexpr std::size_t kStep = 16;  // the pool's alignment, and its finest class step

struct ClassTable {
  std::size_t bytes[BlockPool::kClasses + 1] = {};        // by class
  unsigned char classOf[BlockPool::kLargestPooled / kStep + 1] = {};  // by request in steps, rounded up
};

constexpr ClassTable MakeClassTable() {
  ClassTable table;
  int sizeClass = 0;
  for (std::size_t size = BlockPool::kSmallestPooled; size <= BlockPool::kLargestPooled;) {
    table.bytes[++sizeClass] = size;
    std::size_t octave = 256;
    while (octave < size + 1 && octave < BlockPool::kLargestPooled) octave *= 2;
    size += size < 256 ? kStep : octave / 16;
  }
  int c = 1;
  for (std::size_t steps = 1; steps <= BlockPool::kLargestPooled / kStep; ++steps) {
    while (table.bytes[c] < steps * kStep) ++c;
    table.classOf[steps] = static_cast<unsigned char>(c);
  }
  return table;
}

constexpr ClassTable kTable = MakeClassTable();
static_assert(kTable.bytes[BlockPool::kClasses] == BlockPool::kLargestPooled, "the classes end at the largest");
static_assert(kTable.bytes[1] == BlockPool::kSmallestPooled && kTable.bytes[16] == 288 && kTable.bytes[23] == 512,
              "sixteen-byte steps to 256, then eight to each doubling");

}  // namespace

BlockPool::~BlockPool() {
  for (void* slab : slabs_) {
    Open(slab, kSlabBytes);
    if (mapped_)
      munmap(slab, kSlabBytes);
    else
      std::free(slab);
  }
}

int BlockPool::ClassOf(std::size_t bytes) {
  if (bytes == 0 || bytes > kLargestPooled) return 0;
  return kTable.classOf[(bytes + kStep - 1) / kStep];
}

std::size_t BlockPool::ClassBytes(int sizeClass) { return kTable.bytes[sizeClass]; }

bool BlockPool::Refill(int sizeClass) {
  const std::size_t size = ClassBytes(sizeClass);
  std::vector<void*>& list = free_[sizeClass - 1];
  std::size_t& blocks = blocks_[sizeClass - 1];
  // Room in the lists first, so that a failure leaves nothing behind. The list of slabs grows
  // by doubling: grown by one each time, it was copied at every refill, and each copy it left
  // behind was a hole too small for a slab, tens of megabytes in a large model.
  try {
    if (slabs_.size() == slabs_.capacity()) slabs_.reserve(std::max<std::size_t>(64, 2 * slabs_.capacity()));
    const std::size_t needed = blocks + kSlabBytes / size;
    if (list.capacity() < needed) list.reserve(std::max(2 * list.capacity(), needed));
  } catch (const std::bad_alloc&) {
    return false;
  }
  void* slab = nullptr;
  if (mapped_) {
    slab = mmap(nullptr, kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (slab == MAP_FAILED) return false;
  } else {
    slab = std::aligned_alloc(16, kSlabBytes);
    if (!slab) return false;
  }
  slabs_.push_back(slab);
  Close(slab, kSlabBytes);
  blocks += kSlabBytes / size;
  // Pushed from the end, so that the slab's blocks are taken in address order.
  char* first = static_cast<char*>(slab);
  for (std::size_t offset = kSlabBytes; offset >= size; offset -= size) list.push_back(first + offset - size);
  return true;
}

void* BlockPool::Take(int sizeClass) {
  if (sizeClass < 1 || sizeClass > kClasses) return nullptr;
  std::vector<void*>& list = free_[sizeClass - 1];
  Run& run = runs_[sizeClass - 1];
  // A long run given back mostly in rising order (objects freed first to last) is turned round,
  // so that the objects made next take its blocks in that order, as they would fresh ones.
  if (run.given >= kLongRun && 2 * run.rising > run.given)
    std::reverse(list.end() - std::ptrdiff_t(run.given), list.end());
  run = Run{};
  if (list.empty() && !Refill(sizeClass)) return nullptr;
  void* block = list.back();
  list.pop_back();
  Open(block, ClassBytes(sizeClass));
  return block;
}

void BlockPool::Give(void* block, int sizeClass) {
  if (!block || sizeClass < 1 || sizeClass > kClasses) return;
  Run& run = runs_[sizeClass - 1];
  if (run.given > 0 && std::less<void*>()(run.last, block)) ++run.rising;
  ++run.given;
  run.last = block;
  free_[sizeClass - 1].push_back(block);
  Close(block, ClassBytes(sizeClass));
}

std::size_t BlockPool::FreeBytes() const {
  std::size_t bytes = 0;
  for (int c = 1; c <= kClasses; ++c) bytes += free_[c - 1].size() * ClassBytes(c);
  return bytes;
}

}  // namespace vlcore
