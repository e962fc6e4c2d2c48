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

// The one pool of every view's kept projections, made for the first and gone with the last.
// Windows taking turns give back the projections of the window coming to the front as they
// keep those of the one going behind, object by object: in one pool each block given back is
// the next taken, so that turns cost no memory and no page of the system's.
std::unique_ptr<vlcore::BlockPool>& Pool() {
  static auto* pool = new std::unique_ptr<vlcore::BlockPool>;
  return *pool;
}

// The blocks each view holds. Never destroyed: objects may give their projections back from
// destructors at exit.
std::unordered_map<UInt32, std::size_t>& Held() {
  static auto* held = new std::unordered_map<UInt32, std::size_t>;
  return *held;
}

std::size_t gLiveBlocks = 0;
std::size_t gLiveBytes = 0;
std::size_t gFaults = 0;

// The count of the view asked for last: a switch of windows asks for one view's for every
// object, and for another's to give back to.
struct LastView {
  UInt32 view = 0;
  std::size_t* held = nullptr;
};
LastView gLastTaken, gLastGiven;

void Forget(const std::size_t* held) {
  for (LastView* last : {&gLastTaken, &gLastGiven})
    if (last->held == held) *last = LastView{};
}

std::size_t* HeldBy(UInt32 view, LastView* last) {
  if (last->held && last->view == view) return last->held;
  auto& held = Held();
  const auto it = held.find(view);
  if (it == held.end()) return nullptr;
  *last = LastView{view, &it->second};
  return last->held;
}

// A view that holds no block any more is forgotten; with no block held by any, the pool goes
// back to the system.
void Settle(UInt32 view, std::size_t* held) {
  if (*held == 0) {
    Forget(held);
    Held().erase(view);
  }
  if (gLiveBlocks == 0) Pool().reset();
}

// Debug builds check every block given back against what was taken: a block given back twice,
// under another view or with another size would otherwise corrupt the pool's lists or counts
// without a sign until a block is handed out twice or the pool goes while one is still held.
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
bool Handed(UInt32 from, UInt32 to, const void* block, std::size_t bytes) {
  const auto it = Ledger().find(block);
  if (it == Ledger().end() || it->second.view != from || it->second.bytes != bytes) return false;
  it->second.view = to;
  return true;
}
#else
bool Entered(UInt32, const void*, std::size_t) { return true; }
bool Settled(UInt32, const void*, std::size_t) { return true; }
bool Handed(UInt32, UInt32, const void*, std::size_t) { return true; }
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
  std::size_t* held = HeldBy(view, &gLastGiven);
  if (!held) {
    ++gFaults;
    return;
  }
  const int sizeClass = vlcore::BlockPool::ClassOf(bytes);
  if (sizeClass)
    Pool()->Give(block, sizeClass);
  else
    ::operator delete(block);
  gLiveBytes -= bytes;
  --gLiveBlocks;
  --*held;
  Settle(view, held);
}

}  // namespace

void* TakeProjectionBlock(UInt32 view, std::size_t bytes) {
  std::size_t* held = HeldBy(view, &gLastTaken);
  if (!held) {
    try {
      held = &Held()[view];
      if (!Pool()) Pool() = std::make_unique<vlcore::BlockPool>(true);
    } catch (const std::bad_alloc&) {
      held = nullptr;
    }
  }
  const int sizeClass = vlcore::BlockPool::ClassOf(bytes);
  void* block = nullptr;
  if (held && Pool() && !PortAllocationRefused())
    block = sizeClass ? Pool()->Take(sizeClass) : ::operator new(bytes, std::nothrow);
  if (!block) {
    // Made for this block, neither a view's count nor the pool stays for the run holding nothing.
    if (held) Settle(view, held);
    return nullptr;
  }
  if (sizeClass) CloseTail(block, bytes, sizeClass);
  gLiveBytes += bytes;
  ++gLiveBlocks;
  ++*held;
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

bool HandOverProjectionBlock(UInt32 from, UInt32 to, const void* block, std::size_t bytes) {
  if (from == to) return true;
  std::size_t* fromHeld = HeldBy(from, &gLastGiven);
  if (!fromHeld || *fromHeld == 0) {
    ++gFaults;
    return false;
  }
  std::size_t* toHeld = HeldBy(to, &gLastTaken);
  if (!toHeld) {
    try {
      toHeld = &Held()[to];
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  if (!Handed(from, to, block, bytes)) {
    ++gFaults;
    Settle(to, toHeld);
    return false;
  }
  ++*toHeld;
  --*fromHeld;
  Settle(from, fromHeld);
  return true;
}

std::size_t ProjectionBlockBytes() { return gLiveBytes; }

std::size_t ProjectionPoolCount() { return Pool() ? 1 : 0; }

std::size_t TakeProjectionStoreFaults() {
  const std::size_t faults = gFaults;
  gFaults = 0;
  return faults;
}

}  // namespace vlmodel
