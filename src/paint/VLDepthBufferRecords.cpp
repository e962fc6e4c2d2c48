// Set-up, freeing, splitting and counting records, clipping overlay chains.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#if defined(VL_ASAN)
#include <sanitizer/asan_interface.h>
#endif

#include "DETException.h"
#include "Memory.h"
#include "VLDepthBuffer.h"

VLDepthBuffer* gDepthBuffer = nullptr;

namespace {

void FreeOverlayChain(Handle node) {
  while (node) {
    Handle next = OverlayHeader(node)->next;
    PortFreeHandle(node);
    node = next;
  }
}

void FreeHandleField(Handle* field) {
  PortFreeHandle(*field);
  *field = nullptr;
}

// An overlay chain released on unwinding unless kept.
class OverlayChainGuard {
 public:
  ~OverlayChainGuard() { FreeOverlayChain(chain); }
  Handle chain = nullptr;
};

}  // namespace

// ---- Records and overlays ----

namespace {

Size RecordBytes(SInt16 pointRoom, SInt16 edgeRoom, SInt16 splitRoom) {
  return Size(sizeof(DepthPolygon)) + Size(pointRoom) * Size(sizeof(Vector3d)) +
         Size(edgeRoom) * Size(sizeof(DepthEdge)) + Size(splitRoom) * Size(sizeof(SInt32));
}

Size RecordBytes(const DepthPolygon& r) { return RecordBytes(r.pointRoom, r.edgeRoom, r.splitRoom); }

// Memory the store has given out and taken back is closed to AddressSanitizer until it is given
// out again, with a gap after each record, so that a record read after its release or past its
// rooms is reported as it would be for a block of its own.
#if defined(VL_ASAN)
void Close(const void* at, std::size_t bytes) { ASAN_POISON_MEMORY_REGION(at, bytes); }
void Open(const void* at, std::size_t bytes) { ASAN_UNPOISON_MEMORY_REGION(at, bytes); }
constexpr std::size_t kGap = 16;
#else
void Close(const void*, std::size_t) {}
void Open(const void*, std::size_t) {}
constexpr std::size_t kGap = 0;
#endif

// The records of one redraw, carved one after the other from chunks kept for the program's life,
// each as 16 bytes ending in its master pointer, then the record and its rooms. Releasing a
// record only counts it; when the last one goes, the store starts again at its first chunk.
class RecordStore {
 public:
  // A new master pointer to room for a record of bytes; null, with the memory error set, when
  // no chunk can be had.
  DepthPolygon** Carve(Size bytes) {
    constexpr std::size_t kChunk = std::size_t(1) << 20;
    const std::size_t need = kHead + RoundUp(std::size_t(bytes)) + kGap;
    while (current_ < chunks_.size() && used_ + need > chunks_[current_].size) {
      ++current_;
      used_ = 0;
    }
    if (current_ == chunks_.size()) {
      const std::size_t size = std::max(kChunk, need);
      Ptr base = PortAllocBlock(Size(size));
      if (!base) return nullptr;
      Close(base, size);
      chunks_.push_back({base, size});
      used_ = 0;
    }
    char* at = chunks_[current_].base + used_;
    used_ += need;
    Open(at, kHead + std::size_t(bytes));
    auto** master = reinterpret_cast<DepthPolygon**>(at + kHead - sizeof(DepthPolygon*));
    *master = reinterpret_cast<DepthPolygon*>(at + kHead);
    return master;
  }
  // Takes back the room of a record that has moved elsewhere.
  static void Leave(DepthPolygon* record) { Close(record, std::size_t(RecordBytes(*record))); }
  static void LeaveMaster(DepthPolygon** master) { Close(master, sizeof(DepthPolygon*)); }
  void Count() { ++live_; }
  void Release(DepthPolygon** master) {
    Leave(*master);
    LeaveMaster(master);
    if (--live_ > 0) return;
    live_ = 0;
    current_ = 0;
    used_ = 0;
  }
  long Live() const { return live_; }

 private:
  static constexpr std::size_t kHead = 16;
  static std::size_t RoundUp(std::size_t bytes) { return (bytes + 15) & ~std::size_t(15); }
  struct Chunk {
    char* base;
    std::size_t size;
  };
  std::vector<Chunk> chunks_;
  std::size_t current_ = 0;  // the chunk records are carved from
  std::size_t used_ = 0;     // its bytes given out
  long live_ = 0;
};

// Never destroyed, like the memory layer's pool: records may be released during shutdown.
RecordStore& Store() {
  static RecordStore* store = new RecordStore;
  return *store;
}

SInt16 Room(SInt16 room) { return std::max<SInt16>(room, 0); }

// The record's fields as DepthPolygon sets them, its rooms as given.
DepthPolygon* MakeRecord(void* at, SInt16 pointRoom, SInt16 edgeRoom, SInt16 splitRoom, bool listed) {
  DepthPolygon* r = new (at) DepthPolygon;
  r->pointRoom = pointRoom;
  r->edgeRoom = edgeRoom;
  r->splitRoom = splitRoom;
  r->listed = listed ? 1 : 0;
  return r;
}

// Puts the edges and split list of the record laid out at from with its rooms there into their
// places for the rooms to has. from may be to itself with smaller rooms: the parts then move up,
// the highest first, so that none is written over before it has moved.
void PlaceParts(DepthPolygon* to, const DepthEdge* fromEdges, const SInt32* fromSplits, SInt16 edgeCount,
                SInt16 splitCount) {
  if (splitCount > 0) std::memmove(RecordSplits(to), fromSplits, std::size_t(splitCount) * sizeof(SInt32));
  if (edgeCount > 0) std::memmove(RecordEdges(to), fromEdges, std::size_t(edgeCount) * sizeof(DepthEdge));
}

DepthPolygonHandle CopyRecord(DepthPolygonHandle record, bool listed) {
  const DepthPolygon& source = **record;
  DepthPolygonHandle copy = listed ? NewListedDepthPolygon(source.pointRoom, source.edgeRoom, source.splitRoom)
                                   : NewDepthPolygon(source.pointRoom, source.edgeRoom, source.splitRoom);
  if (!copy) return nullptr;
  DepthPolygon* r = *copy;
  std::memcpy(static_cast<void*>(r), *record, std::size_t(RecordBytes(**record)));
  r->listed = listed ? 1 : 0;
  r->next = nullptr;
  r->outline = nullptr;
  r->overlays = nullptr;
  r->spare = nullptr;
  r->spareCount = 0;
  return copy;
}

}  // namespace

DepthPolygonHandle NewDepthPolygon(SInt16 pointRoom, SInt16 edgeRoom, SInt16 splitRoom) {
  pointRoom = Room(pointRoom);
  edgeRoom = Room(edgeRoom);
  splitRoom = Room(splitRoom);
  Handle block = PortAllocHandle(RecordBytes(pointRoom, edgeRoom, splitRoom));
  if (!block) return nullptr;
  MakeRecord(*block, pointRoom, edgeRoom, splitRoom, false);
  return reinterpret_cast<DepthPolygonHandle>(block);
}

DepthPolygonHandle NewListedDepthPolygon(SInt16 pointRoom, SInt16 edgeRoom, SInt16 splitRoom) {
  pointRoom = Room(pointRoom);
  edgeRoom = Room(edgeRoom);
  splitRoom = Room(splitRoom);
  // Counted as an allocation, so that tests that make allocations fail reach every record.
  if (PortAllocationRefused()) return nullptr;
  DepthPolygon** master = Store().Carve(RecordBytes(pointRoom, edgeRoom, splitRoom));
  if (!master) return nullptr;
  Store().Count();
  MakeRecord(*master, pointRoom, edgeRoom, splitRoom, true);
  return master;
}

bool GrowDepthPolygon(DepthPolygonHandle record, SInt16 pointRoom, SInt16 edgeRoom, SInt16 splitRoom) {
  const DepthPolygon& old = **record;
  const SInt16 points = std::max(old.pointRoom, pointRoom);
  const SInt16 edges = std::max(old.edgeRoom, edgeRoom);
  const SInt16 splits = std::max(old.splitRoom, splitRoom);
  if (points == old.pointRoom && edges == old.edgeRoom && splits == old.splitRoom) return true;
  const SInt16 edgeCount = std::min(old.edgeCount, old.edgeRoom);
  const SInt16 splitCount = std::min(old.splitCount, old.splitRoom);
  const Size bytes = RecordBytes(points, edges, splits);
  if (old.listed) {
    // Room further on in the store; the handle's master pointer follows the record there.
    if (PortAllocationRefused()) return false;
    DepthPolygon** moved = Store().Carve(bytes);
    if (!moved) return false;
    DepthPolygon* from = *record;
    DepthPolygon* r = *moved;
    RecordStore::LeaveMaster(moved);  // the record keeps its own master pointer
    const std::size_t pointCount = std::size_t(std::min(from->pointCount, from->pointRoom));
    std::memcpy(static_cast<void*>(r), from, sizeof(DepthPolygon) + pointCount * sizeof(Vector3d));
    r->pointRoom = points;
    r->edgeRoom = edges;
    r->splitRoom = splits;
    PlaceParts(r, RecordEdges(from), RecordSplits(from), edgeCount, splitCount);
    RecordStore::Leave(from);
    *record = r;
    return true;
  }
  PortResizeHandle(reinterpret_cast<Handle>(record), bytes);
  if (PortMemError() != noErr) return false;
  // The points stay where they are; the other parts move up.
  DepthPolygon* r = *record;
  const DepthEdge* oldEdges = RecordEdges(r);
  const SInt32* oldSplits = RecordSplits(r);
  r->pointRoom = points;
  r->edgeRoom = edges;
  r->splitRoom = splits;
  PlaceParts(r, oldEdges, oldSplits, edgeCount, splitCount);
  return true;
}

DepthPolygonHandle CopyDepthPolygon(DepthPolygonHandle record) { return CopyRecord(record, false); }

DepthPolygonHandle CopyListedDepthPolygon(DepthPolygonHandle record) { return CopyRecord(record, true); }

void DisposeDepthPolygon(DepthPolygonHandle record) {
  if (!record) return;
  if ((*record)->listed)
    Store().Release(record);
  else
    PortFreeHandle(reinterpret_cast<Handle>(record));
}

long DepthRecordsLive() { return Store().Live(); }

Handle NewDepthOverlay(SInt16 count, double shade, SInt16 face) {
  if (count < 0) return nullptr;
  // Room for one point more than the count, as the clipper may hand back.
  Handle block = PortAllocHandle(Size(sizeof(DepthOverlay)) + Size(count + 1) * Size(sizeof(Vector3d)));
  if (!block) return nullptr;
  DepthOverlay* header = new (*block) DepthOverlay;
  header->shade = shade;
  header->pointCount = count;
  header->face = face;
  return block;
}

// ---- Set-up ----

void VLDepthBuffer::IVLDepthBuffer() {
  if (!fillPattern) fillPattern = PortNewPixPat();
  ThrowIfNil(fillPattern);
  keepRegions = 1;
  shadowPass = 0;
  head = nullptr;
}

void VLDepthBuffer::Dispose() {
  if (fillPattern) PortDisposePixPat(fillPattern);
  fillPattern = nullptr;
  CCollaborator::Dispose();
}

// ---- Freeing, comparing, counting ----

DepthPolygonHandle VLDepthBuffer::FreeRecordParts(DepthPolygonHandle record) {
  if (!record) return record;
  DepthPolygon* r = *record;
  // Points, edges and split list lie in the record's own block: emptying them frees nothing. The
  // spare list goes whatever its count says: a block left behind a zero count would be lost.
  r->pointCount = 0;
  FreeHandleField(&r->spare);
  r->spareCount = 0;
  r->edgeCount = 0;
  if (keepRegions) {
    r->splitCount = 0;
    if (r->outline) GiveBackOutline(r->outline);
    r->outline = nullptr;
  }
  FreeOverlayChain(r->overlays);
  r->overlays = nullptr;
  return record;
}

Boolean VLDepthBuffer::SamePlane(DepthPolygonHandle a, DepthPolygonHandle b) const {
  constexpr double kTolerance = 0.0001;
  const DepthPolygon& p = **a;
  const DepthPolygon& q = **b;
  return std::fabs(p.normal.x - q.normal.x) < kTolerance && std::fabs(p.normal.y - q.normal.y) < kTolerance &&
         std::fabs(p.normal.z - q.normal.z) < kTolerance && std::fabs(p.planeD - q.planeD) < kTolerance;
}

long VLDepthBuffer::CountRecords() const { return count_; }

long VLDepthBuffer::Count() const {
  const long count = CountRecords();
  // The section cut walks the list once more before the painting pass.
  return head && (*head)->shade < kShadeSectionPlane ? 2 * count : count;
}

// ---- Splitting ----

DepthPolygonHandle VLDepthBuffer::NewPart(DepthPolygonHandle source) {
  auto room = [](SInt16 count) { return SInt16(std::clamp<int>(count + 1, 1, 32767)); };
  const DepthPolygon& r = **source;
  return NewListedDepthPolygon(room(r.pointCount), r.edgeCount > 0 ? room(r.edgeCount) : 0, room(r.splitCount));
}

Boolean VLDepthBuffer::SplitRecord(DepthPolygonHandle before, DepthPolygonHandle* holder,
                                   DepthPolygonHandle previous) {
  DepthPolygonHandle record = *holder;
  DepthPolygonHandle made = NewPart(record);
  if (!made) {
    ThrowIfMemError(kDEErrorNotEnoughMemory);
    return false;
  }
  DepthRecordOwner front(this, made);
  DepthPolygonHandle madeBack = NewPart(record);
  ThrowIfNil(madeBack);
  DepthRecordOwner back(this, madeBack);
  // The parts are filled before anything is relinked, so a failure leaves the list as it was.
  SplitPolygon(before, record, made, madeBack);

  DepthPolygonHandle oldNext = (*record)->next;
  const bool beforeLedToRecord = (*before)->next == record;
  const bool frontEmpty = (*made)->pointCount == 0;
  const bool backEmpty = (*madeBack)->pointCount == 0;
  if (!frontEmpty) {
    DepthPolygonHandle nearPart = front.Keep();
    (*previous)->next = nearPart;
    if (backEmpty) {
      (*nearPart)->next = oldNext;
    } else {
      DepthPolygonHandle farPart = back.Keep();
      (*nearPart)->next = farPart;
      (*farPart)->next = oldNext;
    }
    *holder = nearPart;
  } else if (backEmpty) {
    (*previous)->next = oldNext;
    *holder = oldNext;
  } else {
    DepthPolygonHandle farPart = back.Keep();
    (*previous)->next = farPart;
    (*farPart)->next = oldNext;
    *holder = farPart;
  }
  if (beforeLedToRecord) (*before)->next = (*previous)->next;
  count_ += long(!frontEmpty) + long(!backEmpty) - 1;
  // The guards release the empty parts with whatever the splitter gave them.
  FreeRecordParts(record);
  DisposeDepthPolygon(record);
  return true;
}

// ---- Clipping ----

Handle VLDepthBuffer::ClipSubPolygons(Handle list, const Vector3d* normal, double d) {
  OverlayChainGuard made;
  for (Handle node = list; node; node = OverlayHeader(node)->next) {
    const SInt16 kept = ClipPointsToPlane(normal, d, OverlayPoints(node), OverlayHeader(node)->pointCount);
    if (kept <= 2) continue;
    Handle part = NewDepthOverlay(kept, OverlayHeader(node)->shade, OverlayHeader(node)->face);
    ThrowIfNil(part);
    std::copy(pointScratch.begin(), pointScratch.end(), OverlayPoints(part));
    OverlayHeader(part)->next = made.chain;
    made.chain = part;
  }
  Handle chain = made.chain;
  made.chain = nullptr;
  return chain;
}
