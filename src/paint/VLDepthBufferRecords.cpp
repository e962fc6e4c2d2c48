// Set-up, freeing, splitting and counting records, clipping overlay chains.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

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

}  // namespace

DepthPolygonHandle NewDepthPolygon(SInt16 pointRoom, SInt16 edgeRoom, SInt16 splitRoom) {
  pointRoom = std::max<SInt16>(pointRoom, 0);
  edgeRoom = std::max<SInt16>(edgeRoom, 0);
  splitRoom = std::max<SInt16>(splitRoom, 0);
  Handle block = PortAllocHandle(RecordBytes(pointRoom, edgeRoom, splitRoom));
  if (!block) return nullptr;
  DepthPolygon* r = new (*block) DepthPolygon;
  r->pointRoom = pointRoom;
  r->edgeRoom = edgeRoom;
  r->splitRoom = splitRoom;
  return reinterpret_cast<DepthPolygonHandle>(block);
}

bool GrowDepthPolygon(DepthPolygonHandle record, SInt16 pointRoom, SInt16 edgeRoom, SInt16 splitRoom) {
  const DepthPolygon& old = **record;
  const SInt16 points = std::max(old.pointRoom, pointRoom);
  const SInt16 edges = std::max(old.edgeRoom, edgeRoom);
  const SInt16 splits = std::max(old.splitRoom, splitRoom);
  if (points == old.pointRoom && edges == old.edgeRoom && splits == old.splitRoom) return true;
  const SInt16 edgeCount = std::min(old.edgeCount, old.edgeRoom);
  const SInt16 splitCount = std::min(old.splitCount, old.splitRoom);
  PortResizeHandle(reinterpret_cast<Handle>(record), RecordBytes(points, edges, splits));
  if (PortMemError() != noErr) return false;
  // The parts move up to their places in the larger block, the highest first, so that none is
  // written over before it has moved; the points stay where they are.
  DepthPolygon* r = *record;
  const SInt32* oldSplits = RecordSplits(r);
  const DepthEdge* oldEdges = RecordEdges(r);
  r->pointRoom = points;
  r->edgeRoom = edges;
  r->splitRoom = splits;
  if (splitCount > 0) std::memmove(RecordSplits(r), oldSplits, std::size_t(splitCount) * sizeof(SInt32));
  if (edgeCount > 0) std::memmove(RecordEdges(r), oldEdges, std::size_t(edgeCount) * sizeof(DepthEdge));
  return true;
}

DepthPolygonHandle CopyDepthPolygon(DepthPolygonHandle record) {
  Handle block = reinterpret_cast<Handle>(record);
  PortDuplicateHandle(&block);
  if (PortMemError() != noErr || block == reinterpret_cast<Handle>(record)) return nullptr;
  auto copy = reinterpret_cast<DepthPolygonHandle>(block);
  DepthPolygon* r = *copy;
  r->next = nullptr;
  r->outline = nullptr;
  r->overlays = nullptr;
  r->spare = nullptr;
  r->spareCount = 0;
  return copy;
}

void DisposeDepthPolygon(DepthPolygonHandle record) { PortFreeHandle(reinterpret_cast<Handle>(record)); }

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
  return NewDepthPolygon(room(r.pointCount), r.edgeCount > 0 ? room(r.edgeCount) : 0, room(r.splitCount));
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
