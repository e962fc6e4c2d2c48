#include "ProjectionStore.h"

#include <memory>
#include <new>
#include <unordered_map>

#include "BlockPool.h"
#include "Memory.h"

#if defined(VL_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace vlmodel {

namespace {

struct ViewPool {
  vlcore::BlockPool pool{true};
  std::size_t live = 0;  // blocks taken and not given back
};

// Never destroyed: objects may give their projections back from destructors at exit.
std::unordered_map<UInt32, std::unique_ptr<ViewPool>>& Pools() {
  static auto* pools = new std::unordered_map<UInt32, std::unique_ptr<ViewPool>>;
  return *pools;
}

// A pool emptied while other views keep projections aside: windows taking turns empty one
// view's pool as they fill the other's, and the next view to keep projections takes it, its
// slabs and lists already made, rather than a new one from the system at every turn. Its pages
// go back to the system as it becomes the spare: kept resident, it would cost as much as the
// projections of a whole further window.
std::unique_ptr<ViewPool>& Spare() {
  static auto* spare = new std::unique_ptr<ViewPool>;
  return *spare;
}

std::size_t gLiveBytes = 0;
std::size_t gFaults = 0;

// The pool of the view asked for last: a switch of windows asks for one view's pool for every
// object, and for another's to give back to.
struct LastPool {
  UInt32 view = 0;
  ViewPool* pool = nullptr;
};
LastPool gLastTaken, gLastGiven;

void Forget(const ViewPool* pool) {
  for (LastPool* last : {&gLastTaken, &gLastGiven})
    if (last->pool == pool) *last = LastPool{};
}

ViewPool* PoolFor(UInt32 view, LastPool* last) {
  if (last->pool && last->view == view) return last->pool;
  auto& pools = Pools();
  const auto it = pools.find(view);
  if (it == pools.end()) return nullptr;
  *last = LastPool{view, it->second.get()};
  return last->pool;
}

// The view's pool, which holds no block any more, goes: kept as the spare (when asked and there
// is none) while other views keep projections aside, back to the system once none does.
void Retire(UInt32 view, bool asSpare) {
  auto& pools = Pools();
  const auto it = pools.find(view);
  std::unique_ptr<ViewPool> emptied = std::move(it->second);
  pools.erase(it);
  Forget(emptied.get());
  if (pools.empty()) {
    Spare().reset();
  } else if (asSpare && !Spare()) {
    emptied->pool.ReturnPages();
    Spare() = std::move(emptied);
  }
}

// Debug builds check every block given back against what was taken: a block given back twice,
// under another view or with another size would otherwise corrupt a pool's lists or count
// without a sign until a block is handed out twice or a pool goes while one is still held.
#ifndef NDEBUG
struct Taken {
  UInt32 view;
  std::size_t bytes;
};
std::unordered_map<const void*, Taken>& Ledger() {
  static auto* ledger = new std::unordered_map<const void*, Taken>;
  return *ledger;
}
bool Entered(UInt32 view, const void* block, std::size_t bytes) {
  try {
    Ledger()[block] = Taken{view, bytes};
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
bool Settled(UInt32 view, const void* block, std::size_t bytes) {
  const auto it = Ledger().find(block);
  if (it == Ledger().end() || it->second.view != view || it->second.bytes != bytes) return false;
  Ledger().erase(it);
  return true;
}
#else
bool Entered(UInt32, const void*, std::size_t) { return true; }
bool Settled(UInt32, const void*, std::size_t) { return true; }
#endif

// Under the address sanitizer the room of a block's class beyond the bytes asked for is closed,
// so that a read or write past the projection is reported.
void CloseTail(void* block, std::size_t bytes, int sizeClass) {
#if defined(VL_ASAN)
  ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + bytes, vlcore::BlockPool::ClassBytes(sizeClass) - bytes);
#else
  (void)block, (void)bytes, (void)sizeClass;
#endif
}

void GiveToPool(UInt32 view, void* block, std::size_t bytes) {
  const int sizeClass = vlcore::BlockPool::ClassOf(bytes);
  ViewPool* pool = sizeClass ? PoolFor(view, &gLastGiven) : nullptr;
  if (sizeClass && !pool) {
    ++gFaults;
    return;
  }
  gLiveBytes -= bytes;
  if (!pool) {
    ::operator delete(block);
    return;
  }
  pool->pool.Give(block, sizeClass);
  if (--pool->live == 0) Retire(view, true);
}

}  // namespace

void* TakeProjectionBlock(UInt32 view, std::size_t bytes) {
  const int sizeClass = vlcore::BlockPool::ClassOf(bytes);
  void* block = nullptr;
  if (sizeClass == 0) {
    if (!PortAllocationRefused()) block = ::operator new(bytes, std::nothrow);
  } else {
    ViewPool* pool = PoolFor(view, &gLastTaken);
    bool spare = false;
    if (!pool) {
      try {
        std::unique_ptr<ViewPool>& made = Pools()[view];
        spare = Spare() != nullptr;
        if (!made) made = spare ? std::move(Spare()) : std::make_unique<ViewPool>();
        pool = made.get();
      } catch (const std::bad_alloc&) {
        return nullptr;
      }
    }
    if (!PortAllocationRefused()) block = pool->pool.Take(sizeClass);
    if (block) {
      ++pool->live;
      CloseTail(block, bytes, sizeClass);
    } else if (pool->live == 0) {
      // Made for this block: a pool holding nothing would otherwise stay for the run.
      Retire(view, spare);
    }
  }
  if (!block) return nullptr;
  gLiveBytes += bytes;
  if (!Entered(view, block, bytes)) {
    GiveToPool(view, block, bytes);
    return nullptr;
  }
  return block;
}

void GiveProjectionBlock(UInt32 view, void* block, std::size_t bytes) {
  if (!block) return;
  if (!Settled(view, block, bytes)) {
    ++gFaults;
    return;
  }
  GiveToPool(view, block, bytes);
}

std::size_t ProjectionBlockBytes() { return gLiveBytes; }

std::size_t ProjectionPoolCount() { return Pools().size() + (Spare() ? 1 : 0); }

std::size_t TakeProjectionStoreFaults() {
  const std::size_t faults = gFaults;
  gFaults = 0;
  return faults;
}

}  // namespace vlmodel
