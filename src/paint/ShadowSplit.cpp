// Splitting a polygon by the plane of another.
#include <algorithm>
#include <cmath>
#include <utility>

#include "DETException.h"
#include "Memory.h"
#include "PointLoop.h"
#include "ShadowGeometry.h"

namespace {

// A piece of q carrying q's cut list and the cutter's id; null when its blocks cannot be had.
ShadowPolygonHandle SplitPiece(ShadowPolygonHandle q, const std::vector<Vector3d>& points, SInt32 cutter) {
  std::vector<SInt32> cuts;
  if ((*q)->cutBy) cuts.assign(reinterpret_cast<const SInt32*>(*(*q)->cutBy), reinterpret_cast<const SInt32*>(*(*q)->cutBy) + (*q)->cutCount);
  cuts.push_back(cutter);
  return TryNewPiece(q, points.data(), SInt16(points.size()), cuts.data(), SInt16(cuts.size()));
}

// A copy of the piece (its cut list too) holding the points; null when its blocks cannot be had.
ShadowPolygonHandle CopyPiece(ShadowPolygonHandle piece, const std::vector<Vector3d>& points) {
  const std::vector<SInt32> cuts =
      (*piece)->cutBy ? std::vector<SInt32>(reinterpret_cast<const SInt32*>(*(*piece)->cutBy),
                                            reinterpret_cast<const SInt32*>(*(*piece)->cutBy) + (*piece)->cutCount)
                      : std::vector<SInt32>{};
  return TryNewPiece(piece, points.data(), SInt16(points.size()), cuts.data(), SInt16(cuts.size()));
}

bool OnCuttingPlane(const Vector3d& x, const Vector3d& n, double d) {
  return std::fabs(n.x * x.x + n.y * x.y + n.z * x.z + d) < kShadowCleanTolerance;
}

// Whether SeparateAlongPlane leaves a piece of these points as it is.
bool OnPlaneFewerThanThree(const std::vector<Vector3d>& points, const Vector3d& n, double d) {
  int on = 0;
  for (const Vector3d& x : points)
    if (OnCuttingPlane(x, n, d) && ++on >= 3) return false;
  return true;
}

bool SameLoop(const std::vector<Vector3d>& a, const Vector3d* b, SInt16 count) {
  if (a.size() != std::size_t(count)) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
  return true;
}

// Whether some marked point other than i and j (and not within the point tolerance of them) lies
// on the chord from i to j.
bool ChordMeetsMarked(const std::vector<Vector3d>& p, const std::vector<char>& marked, std::size_t i, std::size_t j) {
  for (std::size_t k = 0; k < p.size(); ++k) {
    if (!marked[k] || k == i || k == j) continue;
    if (PointsNearXY(p[k], p[i], kShadowPointTolerance) || PointsNearXY(p[k], p[j], kShadowPointTolerance)) continue;
    if (PointOnSegmentXY(p[i], p[j], p[k])) return true;
  }
  return false;
}

// Replaces the piece's points (the block only shrinks) and prepares it again, keeping its cuts.
void RestorePiece(ShadowPolygonHandle piece, const std::vector<Vector3d>& points) {
  std::copy(points.begin(), points.end(), ShadowPoints(piece));
  (*piece)->pointCount = SInt16(points.size());
  Handle cutBy = std::exchange((*piece)->cutBy, nullptr);
  const SInt16 cuts = (*piece)->cutCount;
  try {
    PreparePolygon(piece);
  } catch (...) {
    PortFreeHandle(cutBy);
    throw;
  }
  (*piece)->cutBy = cutBy;
  (*piece)->cutCount = cuts;
}

}  // namespace

bool AddCut(ShadowPolygonHandle q, SInt32 id) {
  const SInt16 count = (*q)->cutCount;
  Handle grown = PortAllocHandle(Size(count + 1) * Size(sizeof(SInt32)));
  if (!grown) return false;
  auto* ids = reinterpret_cast<SInt32*>(*grown);
  if (count > 0) std::copy_n(reinterpret_cast<const SInt32*>(*(*q)->cutBy), count, ids);
  ids[count] = id;
  PortFreeHandle((*q)->cutBy);
  (*q)->cutBy = grown;
  (*q)->cutCount = SInt16(count + 1);
  return true;
}

bool PlaneLeavesWhole(ShadowPolygonHandle p, ShadowPolygonHandle q) {
  const Vector3d n = (*p)->normal;
  const Vector3d& first = ShadowPoints(p)[0];
  const double d = -(n.x * first.x + n.y * first.y + n.z * first.z);
  const ShadowPolygon& r = **q;
  const Vector3d* points = ShadowPoints(q);
  if (r.pointCount < 3) return false;
  // Every point strictly on one side: that side's clip copies q and the other keeps nothing (the
  // opposite plane's values are exactly the negatives). Fewer than three points near the plane:
  // nothing runs along it.
  int side = 0, near = 0;
  double maxX = -kShadowBoundsSentinel, minX = kShadowBoundsSentinel, maxY = maxX, minY = minX, maxZ = maxX,
         minZ = minX;
  for (SInt16 i = 0; i < r.pointCount; ++i) {
    const double f = PlaneEvaluate(&points[i], &n, d);
    const int s = f > 0.0 ? 1 : f < 0.0 ? -1 : 0;
    if (s == 0 || (side != 0 && s != side)) return false;
    side = s;
    if (std::fabs(f) < kShadowCleanTolerance && ++near >= 3) return false;
    maxX = std::max(maxX, points[i].x), minX = std::min(minX, points[i].x);
    maxY = std::max(maxY, points[i].y), minY = std::min(minY, points[i].y);
    maxZ = std::max(maxZ, points[i].z), minZ = std::min(minZ, points[i].z);
  }
  // The piece is prepared again from its points: only when that changes nothing is it left as it is.
  const double planeD = -(r.normal.x * points[0].x + r.normal.y * points[0].y + r.normal.z * points[0].z);
  return maxX == r.maxX && minX == r.minX && maxY == r.maxY && minY == r.minY && maxZ == r.maxZ && minZ == r.minZ &&
         planeD == r.planeD;
}

void PartByPlane(const Vector3d* points, std::size_t count, const Vector3d& n, double d, const Vector3d& m, double dm,
                 std::vector<Vector3d>* front, std::vector<Vector3d>* back) {
  static std::vector<double> values;
  values.resize(count);
  for (std::size_t i = 0; i < count; ++i) values[i] = PlaneEvaluate(&points[i], &n, d);
  PartByValues(points, count, values.data(), n, d, m, dm, front, back);
  if (front->size() > std::size_t(kMaxLoopPoints) || back->size() > std::size_t(kMaxLoopPoints)) {
    front->clear(), back->clear();
    throw DETException(kDEErrorNotEnoughMemory, OSErr(memFullErr));
  }
}

std::vector<Vector3d> ClipToPlaneSide(const Vector3d* points, SInt16 count, const Vector3d& n, double d) {
  // The kernel's clip into storage that grows as it needs.
  std::vector<Vector3d> out;
  ClipPolygonToPlane(&n, d, points, count, &out);
  return out;
}

ShadowPolygonHandle SeparateAlongPlane(ShadowPolygonHandle piece, const Vector3d& n, double d) {
  ShadowPolygonHandle parts = nullptr;
  ShadowPolygonHandle* tail = &parts;
  bool changed = false;
  try {
    std::vector<Vector3d> p(ShadowPoints(piece), ShadowPoints(piece) + (*piece)->pointCount);
    std::vector<char> marked(p.size());
    std::size_t markedCount = 0;
    for (std::size_t i = 0; i < p.size(); ++i) markedCount += (marked[i] = OnCuttingPlane(p[i], n, d) ? 1 : 0);
    if (markedCount < 3) return piece;

    for (std::size_t i = 0; i < p.size();) {
      const std::size_t size = p.size();
      std::size_t j = size;
      if (marked[i])
        for (std::size_t k = 1; k < size; ++k)
          if (marked[(i + k) % size]) {
            j = (i + k) % size;
            break;
          }
      if (j == size || j == (i + 1) % size || ChordMeetsMarked(p, marked, i, j)) {
        ++i;
        continue;
      }
      // Turn the loop so that i comes first: the part is then one run from 0 to j.
      std::rotate(p.begin(), p.begin() + std::ptrdiff_t(i), p.end());
      std::rotate(marked.begin(), marked.begin() + std::ptrdiff_t(i), marked.end());
      j = (j + size - i) % size;
      i = 0;
      const std::vector<Vector3d> run(p.begin(), p.begin() + std::ptrdiff_t(j + 1));
      p.erase(p.begin() + 1, p.begin() + std::ptrdiff_t(j));
      marked.erase(marked.begin() + 1, marked.begin() + std::ptrdiff_t(j));
      changed = true;
      ShadowPolygonHandle part = CopyPiece(piece, run);
      if (!part) continue;
      *tail = part;
      tail = reinterpret_cast<ShadowPolygonHandle*>(&(*part)->next);
    }
    // Marked points between two marked neighbours only run along the chords.
    for (std::size_t i = 0; i < p.size() && p.size() >= 3;) {
      const std::size_t size = p.size();
      if (marked[i] && marked[(i + size - 1) % size] && marked[(i + 1) % size]) {
        p.erase(p.begin() + std::ptrdiff_t(i));
        marked.erase(marked.begin() + std::ptrdiff_t(i));
        changed = true;
      } else {
        ++i;
      }
    }
    if (p.size() < 3) {
      DisposeShadowPolygon(piece);
      return parts;
    }
    if (changed) RestorePiece(piece, p);
  } catch (...) {
    // The piece is the call's: it goes with the parts, whatever ran out.
    DisposeShadowChain(parts);
    DisposeShadowPolygon(piece);
    throw;
  }
  (*piece)->next = reinterpret_cast<Handle>(parts);
  return piece;
}

ShadowPolygonHandle SplitByPolygonPlane(ShadowPolygonHandle p, ShadowPolygonHandle q) {
  const Vector3d n = (*p)->normal;
  const Vector3d& first = ShadowPoints(p)[0];
  const double d = -(n.x * first.x + n.y * first.y + n.z * first.z);
  const Vector3d sides[2] = {n, {-n.x, -n.y, -n.z}};
  const double constants[2] = {d, -d};
  // Scratch kept from call to call: the pass splits thousands of pieces.
  static std::vector<Vector3d> kept[2];
  try {
    PartByPlane(ShadowPoints(q), std::size_t(std::max<SInt16>((*q)->pointCount, 0)), sides[0], constants[0], sides[1],
                constants[1], &kept[0], &kept[1]);
  } catch (const DETException&) {
    // The clip's block could not be had: the split answers nothing.
    return nullptr;
  }
  // Wholly on one side and not running along the plane: q itself is its one piece, with p's id
  // added to its cut list, as a copy would be.
  for (int side = 0; side < 2; ++side) {
    if (kept[1 - side].size() > 2 || !SameLoop(kept[side], ShadowPoints(q), (*q)->pointCount)) continue;
    if (!OnPlaneFewerThanThree(kept[side], sides[side], constants[side])) break;
    RestorePiece(q, kept[side]);
    if (!AddCut(q, (*p)->id)) return nullptr;
    return q;
  }
  ShadowPolygonHandle pieces = nullptr;
  ShadowPolygonHandle* tail = &pieces;
  try {
    for (int side = 0; side < 2; ++side) {
      if (kept[side].size() <= 2) continue;
      ShadowPolygonHandle piece = SplitPiece(q, kept[side], (*p)->id);
      if (!piece) {
        DisposeShadowChain(pieces);
        return nullptr;
      }
      piece = SeparateAlongPlane(piece, sides[side], constants[side]);
      *tail = piece;
      while (*tail) tail = reinterpret_cast<ShadowPolygonHandle*>(&(**tail)->next);
    }
  } catch (...) {
    DisposeShadowChain(pieces);
    throw;
  }
  return pieces;
}
