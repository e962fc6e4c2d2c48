// Objects made from loose polygons: the face pieces of a cut merged into shared vertices, faces
// and edges and closed in the cutting plane, and a flat loop given its two faces.
//
// The geometry is gathered in growing arrays before the object's store is made, so that a piece
// of any size comes out whole; vertices and edges are found again through hashes, so that the
// work grows with the size of the pieces, not with its square.
#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "CoincidenceGrid.h"
#include "DETException.h"
#include "Memory.h"
#include "PhaseRecord.h"
#include "TrimPiece.h"
#include "VLUser3DObject.h"

namespace {

// The offset that says there is no plane to close.
constexpr double kNoPlane = 99999.0;
// A point lies on the cutting plane when its plane value is below this.
constexpr double kOnPlane = 0.00001;
constexpr std::size_t kMostOfAKind = 32767;

// Face records whose loop blocks are freed with them unless handed on.
struct LoopedFaces {
  std::vector<FaceRecord> faces;
  LoopedFaces() = default;
  LoopedFaces(const LoopedFaces&) = delete;
  LoopedFaces& operator=(const LoopedFaces&) = delete;
  ~LoopedFaces() {
    for (FaceRecord& face : faces) PortFreeHandle(face.loop);
  }
};

// A loop block of n entries; raises kDEErrorNotEnoughMemory.
Handle NewLoop(long n) {
  Handle loop = PortAllocHandle(Size(n) * Size(sizeof(SInt16)));
  if (!loop) ThrowIfOSErr(PortMemError() != noErr ? PortMemError() : OSErr(memFullErr), kDEErrorNotEnoughMemory);
  return loop;
}

[[noreturn]] void RefuseTooLarge() {
  ThrowError(kDEErrorNotEnoughMemory, Str255("A piece would pass 32767 vertices, edges or faces"));
}

std::uint32_t EdgeKey(SInt16 a, SInt16 b) {
  return std::uint32_t(std::min(a, b)) << 16 | std::uint32_t(UInt16(std::max(a, b)));
}

}  // namespace

void VLUser3DObject::CreateObjectFromPolys(Handle pieces, const Vector3d* normal, double offset) {
  // Each piece a face; each point the first vertex within 1e-5 of it on every axis, or a new one.
  std::vector<Vector3d> points;
  CoincidenceGrid grid;
  std::size_t pointCount = 0;
  for (Handle node = pieces; node; node = PieceOf(node).next)
    pointCount += std::size_t(std::max<SInt16>(PieceOf(node).count, 0));
  grid.Reserve(pointCount);
  LoopedFaces made;
  for (Handle node = pieces; node; node = PieceOf(node).next) {
    const SInt16 n = std::max<SInt16>(PieceOf(node).count, 0);
    // The record first and its loop after, so that the list frees the block even when it cannot
    // grow.
    made.faces.push_back(FaceRecord{0, 0, 0, 0, n, 0, nullptr});
    made.faces.back().loop = NewLoop(n);
    if (made.faces.size() > kMostOfAKind) RefuseTooLarge();
    const Vector3d* piece = PiecePoints(node);
    auto* entries = reinterpret_cast<SInt16*>(*made.faces.back().loop);
    for (SInt16 k = 0; k < n; ++k) {
      long vertex = grid.FirstNear(piece[k]);
      if (vertex < 0) {
        if (points.size() == kMostOfAKind) RefuseTooLarge();
        vertex = long(points.size());
        points.push_back(piece[k]);
        grid.Add(piece[k], vertex);
      }
      entries[k] = SInt16(vertex);
    }
  }
  RemoveRepeatedLoopVertices(&made.faces);
  if (offset != kNoPlane) CapPlane(normal, offset, &made.faces, points.data(), SInt16(points.size()));
  if (made.faces.size() > kMostOfAKind) RefuseTooLarge();

  // Every side of every loop an edge, each shared side once.
  std::vector<EdgeRecord> edges;
  std::unordered_set<std::uint32_t> known;
  for (const FaceRecord& face : made.faces) {
    const SInt16* loop = LoopEntries(face);
    for (SInt16 j = 0; j < face.loopCount; ++j) {
      const SInt16 a = loop[j], b = loop[(j + 1) % face.loopCount];
      if (!known.insert(EdgeKey(a, b)).second) continue;
      if (edges.size() == kMostOfAKind) RefuseTooLarge();
      edges.push_back(EdgeRecord{a, b});
    }
  }

  const auto v = SInt16(points.size()), e = SInt16(edges.size()), f = SInt16(made.faces.size());
  AllocateStorage(v, v, e, f);
  SetArrayPointers();
  std::copy(points.begin(), points.end(), vertices);
  std::copy(edges.begin(), edges.end(), this->edges);
  std::copy(made.faces.begin(), made.faces.end(), faces);
  made.faces.clear();  // the loops are the store's now
  vertexCount = v;
  screenPointCount = 0;
  edgeCount = e;
  edgeSegmentCount = 0;
  faceCount = f;

  edgeHandlesShown = 1;
  changed = 1;
  needsRedraw = 1;
  hasOwnedParts = 1;
  hidden = 0;
  color = gDefaultObjectColor;
  drawColor = RGBColor{UInt16(color.red >> 1), UInt16(color.green >> 1), UInt16(color.blue >> 1)};
  currentOpening = -1;
  phase = gCurrentPhase;
  CalcFacePlanes();
  OrientFaces();
}

void VLUser3DObject::RemoveRepeatedLoopVertices(std::vector<FaceRecord>* faceList) {
  std::vector<FaceRecord>& list = *faceList;
  // Where each vertex first comes in the loop at hand, by vertex (-1: not yet); only the entries a
  // loop set are cleared after it, so that many small loops cost no more than their length.
  std::size_t entries = 0;
  for (const FaceRecord& face : list) {
    const SInt16* loop = LoopEntries(face);
    for (SInt16 at = 0; at < face.loopCount; ++at)
      entries = std::max(entries, std::size_t(std::uint16_t(loop[at])) + 1);
  }
  std::vector<SInt16> firstAt(entries, -1);
  for (std::size_t i = 0; i < list.size();) {
    FaceRecord& face = list[i];
    SInt16* loop = LoopEntries(face);
    // The first position whose vertex comes again, and where it first comes again.
    SInt16 j = -1, k = -1;
    for (SInt16 at = 0; at < face.loopCount; ++at) {
      SInt16& seen = firstAt[std::size_t(std::uint16_t(loop[at]))];
      if (seen < 0) {
        seen = at;
      } else if (j < 0 || seen < j) {
        j = seen;
        k = at;
      }
    }
    for (SInt16 at = 0; at < face.loopCount; ++at) firstAt[std::size_t(std::uint16_t(loop[at]))] = -1;
    if (k >= 0) {
      std::copy(loop + k + 1, loop + face.loopCount, loop + k);
      --face.loopCount;
      PortResizeHandle(face.loop, Size(face.loopCount) * Size(sizeof(SInt16)));
      continue;
    }
    if (face.loopCount < 3) {
      PortFreeHandle(face.loop);
      list.erase(list.begin() + std::ptrdiff_t(i));
      continue;
    }
    ++i;
  }
}

void VLUser3DObject::CapPlane(const Vector3d* normal, double offset, std::vector<FaceRecord>* faceList,
                              const Vector3d* points, SInt16 pointCount) {
  std::vector<FaceRecord>& list = *faceList;
  const auto count = std::size_t(std::max<SInt16>(pointCount, 0));
  std::vector<UInt8> onPlane(count), used(count);
  std::size_t onPlaneCount = 0;
  for (std::size_t p = 0; p < count; ++p) {
    onPlane[p] = std::fabs(PlaneEvaluate(&points[p], normal, offset)) < kOnPlane;
    onPlaneCount += onPlane[p];
  }
  // Where each vertex stands in the loops, in face order and loop order.
  struct Place {
    std::size_t face;
    SInt16 at;
  };
  std::vector<std::vector<Place>> places(count);
  const auto note = [&](std::size_t f) {
    const SInt16* loop = LoopEntries(list[f]);
    for (SInt16 at = 0; at < list[f].loopCount; ++at)
      if (loop[at] >= 0 && std::size_t(loop[at]) < count) places[std::size_t(loop[at])].push_back(Place{f, at});
  };
  for (std::size_t f = 0; f < list.size(); ++f) note(f);

  std::vector<SInt16> chain;
  std::size_t start = 0;
  for (;;) {
    // A chain starts at the first vertex on the plane not yet used (none before the last start
    // is: vertices only ever become used).
    while (start < count && (!onPlane[start] || used[start])) ++start;
    if (start == count) return;
    SInt16 current = SInt16(start), previous = -1;
    used[start] = 1;
    chain.assign(1, current);
    for (;;) {
      // Back along a loop: the entry before the current vertex, on the plane and not where the
      // chain came from. So the cap runs against the faces around it.
      SInt16 next = -1;
      for (const Place& place : places[std::size_t(current)]) {
        const FaceRecord& face = list[place.face];
        const SInt16 before = LoopEntries(face)[(place.at + face.loopCount - 1) % face.loopCount];
        if (before >= 0 && std::size_t(before) < count && onPlane[std::size_t(before)] && before != previous) {
          next = before;
          break;
        }
      }
      // A chain that cannot go on, or that runs round without coming back to its start,
      // closes nothing: capping ends.
      if (next < 0 || chain.size() > onPlaneCount) return;
      used[std::size_t(next)] = 1;
      if (next == chain.front()) break;
      chain.push_back(next);
      previous = current;
      current = next;
    }
    // As for the pieces: the record first, so that the list owns the loop once it is made.
    list.push_back(FaceRecord{0, 0, 0, 0, SInt16(chain.size()), 0, nullptr});
    list.back().loop = NewLoop(long(chain.size()));
    std::copy(chain.begin(), chain.end(), reinterpret_cast<SInt16*>(*list.back().loop));
    note(list.size() - 1);
  }
}

Boolean VLUser3DObject::HasEdge(SInt16 a, SInt16 b, const EdgeRecord* edgeList, SInt16 count) {
  for (SInt16 i = 0; i < count; ++i)
    if ((edgeList[i].a == a && edgeList[i].b == b) || (edgeList[i].a == b && edgeList[i].b == a)) return true;
  return false;
}

void VLUser3DObject::BuildSheetFaces(SInt16 n) {
  // The loop must name vertices the object has.
  if (n < 3 || n > vertexCount) return;
  if (faceCapacity < 2) GrowStorage(0, 0, 0, SInt16(2 - faceCapacity));
  SetArrayPointers();
  for (SInt16 f = 0; f < 2; ++f) {
    SetArrayPointers();
    if (f < faceCount && faces[f].loop) {
      if (faces[f].loopCount != n) {
        PortResizeHandle(faces[f].loop, Size(n) * Size(sizeof(SInt16)));
        ThrowIfMemError(kDEErrorNotEnoughMemory);
      }
    } else {
      Handle loop = NewLoop(n);
      SetArrayPointers();
      faces[f] = FaceRecord{};
      faces[f].loop = loop;
      if (faceCount <= f) faceCount = SInt16(f + 1);
    }
    SetArrayPointers();
    faces[f].loopCount = n;
    SInt16* loop = LoopEntries(faces[f]);
    for (SInt16 k = 0; k < n; ++k) loop[k] = f == 0 ? k : SInt16(n - 1 - k);
  }
  ReleaseFaceLoops(2, faceCount);
  faceCount = 2;
  CalcFacePlanes();
  OrientFaces();
  needsRedraw = 1;
  changed = 1;
  CheckConvexity();
}
