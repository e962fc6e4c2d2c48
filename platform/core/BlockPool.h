// Free lists of small memory blocks by size class, for the relocatable-block layer.
//
// A block of up to kLargestPooled bytes is taken from a list of blocks of its class (the
// smallest class that holds it: every 16 bytes from kSmallestPooled to 256, then eight steps to
// each doubling, so that rounding up wastes at most a step or an eighth of a block; a model
// object's geometry store of some 1.5 KB lost a quarter of itself to powers of two), which is
// refilled from slabs of kSlabBytes; larger blocks are left to the caller. Given-back blocks
// are taken again, most recent first, except that a long run given back mostly in rising order
// is taken again in that order (a model freed and the next one read: walked in the order made,
// its blocks would otherwise lie backwards in memory, which the processor's prefetching follows
// less well); slabs are kept for the pool's life, and a pool made with mapped slabs takes each
// from the system on its own and gives it back when the pool goes, so that the memory of a
// pool that held much for a while returns to the system. Blocks are 16-byte aligned, and under
// the address sanitizer closed to every use while free. The lists are kept apart from the
// blocks, so that taking one reads no memory of a block that has gone cold.
#pragma once

#include <cstddef>
#include <vector>

namespace vlcore {

class BlockPool {
 public:
  static constexpr std::size_t kSmallestPooled = 32;
  static constexpr std::size_t kLargestPooled = 4096;
  static constexpr std::size_t kSlabBytes = 64 * 1024;

  BlockPool() = default;
  // Slabs mapped from the system one by one (mappedSlabs) or taken from the allocator.
  explicit BlockPool(bool mappedSlabs) : mapped_(mappedSlabs) {}
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;
  ~BlockPool();

  static constexpr int kClasses = 47;  // 32, 48, .. 256, 288, .. 512, 576, .. 4096

  // The class of a request of `bytes`: 0 for none (0 bytes or more than kLargestPooled), else
  // 1 and up, classes growing with their sizes.
  static int ClassOf(std::size_t bytes);
  // The usable size of every block of a class (1 .. kClasses), a multiple of 16.
  static std::size_t ClassBytes(int sizeClass);

  // A block of the class, or null when no memory is left. Its contents are undefined.
  void* Take(int sizeClass);
  // Gives back a block taken from this pool with the same class.
  void Give(void* block, int sizeClass);
  // The bytes of the blocks given back and waiting to be taken again.
  std::size_t FreeBytes() const;

 private:
  bool Refill(int sizeClass);

  // Each list has room for every block of its class, so that giving one back never allocates.
  std::vector<void*> free_[kClasses];
  // The blocks of a class given back since one was last taken: how many, how many of them lie
  // above the one given before, and the last.
  struct Run {
    std::size_t given = 0, rising = 0;
    void* last = nullptr;
  };
  static constexpr std::size_t kLongRun = 16;
  Run runs_[kClasses];
  std::size_t blocks_[kClasses] = {};  // cut from slabs, by class
  std::vector<void*> slabs_;
  bool mapped_ = false;
};

}  // namespace vlcore
