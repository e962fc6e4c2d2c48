#include "ProjectionStore.h"

#include <memory>
#include <new>
#include <unordered_map>

#include "BlockPool.h"

namespace vlmodel {

namespace {

#if VL_DEBUG_MOVING_HANDLES
bool gPooled = false;
#else
bool gPooled = true;
#endif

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
// memory already mapped, rather than a new one from the system at every turn.
std::unique_ptr<ViewPool>& Spare() {
  static auto* spare = new std::unique_ptr<ViewPool>;
  return *spare;
}

std::size_t gLiveBytes = 0;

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

}  // namespace

void* TakeProjectionBlock(UInt32 view, std::size_t bytes) {
  const int sizeClass = gPooled ? vlcore::BlockPool::ClassOf(bytes) : 0;
  void* block = nullptr;
  if (sizeClass == 0) {
    block = ::operator new(bytes, std::nothrow);
  } else {
    ViewPool* pool = PoolFor(view, &gLastTaken);
    if (!pool) {
      try {
        std::unique_ptr<ViewPool>& made = Pools()[view];
        if (!made) made = Spare() ? std::move(Spare()) : std::make_unique<ViewPool>();
        pool = made.get();
      } catch (const std::bad_alloc&) {
        return nullptr;
      }
    }
    block = pool->pool.Take(sizeClass);
    if (block) ++pool->live;
  }
  if (block) gLiveBytes += bytes;
  return block;
}

void GiveProjectionBlock(UInt32 view, void* block, std::size_t bytes) {
  if (!block) return;
  gLiveBytes -= bytes;
  const int sizeClass = gPooled ? vlcore::BlockPool::ClassOf(bytes) : 0;
  if (sizeClass == 0) {
    ::operator delete(block);
    return;
  }
  ViewPool* pool = PoolFor(view, &gLastGiven);
  if (!pool) return;
  pool->pool.Give(block, sizeClass);
  if (--pool->live > 0) return;
  auto& pools = Pools();
  const auto it = pools.find(view);
  std::unique_ptr<ViewPool> emptied = std::move(it->second);
  pools.erase(it);
  Forget(emptied.get());
  // With no view keeping projections aside any more, everything goes back to the system.
  if (pools.empty())
    Spare().reset();
  else if (!Spare())
    Spare() = std::move(emptied);
}

std::size_t ProjectionBlockBytes() { return gLiveBytes; }

void PoolProjectionBlocks(bool pooled) { gPooled = pooled; }

std::size_t ProjectionPoolCount() { return Pools().size() + (Spare() ? 1 : 0); }

}  // namespace vlmodel
