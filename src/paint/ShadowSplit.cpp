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

std::vector<Vector3d> ClipToPlaneSide(const Vector3d* points, SInt16 count, const Vector3d& n, double d) {
  // The kernel's clip grows its block as it needs; the pieces are copied out of it at once.
  Handle kept = nullptr;
  SInt16 keptCount = 0;
  SplitPolygonByPlane(&n, d, points, count, &kept, &keptCount);
  std::vector<Vector3d> out;
  if (kept) out.assign(reinterpret_cast<const Vector3d*>(*kept), reinterpret_cast<const Vector3d*>(*kept) + keptCount);
  PortFreeHandle(kept);
  return out;
}

ShadowPolygonHandle SeparateAlongPlane(ShadowPolygonHandle piece, const Vector3d& n, double d) {
  std::vector<Vector3d> p(ShadowPoints(piece), ShadowPoints(piece) + (*piece)->pointCount);
  auto onPlane = [&](const Vector3d& x) { return std::fabs(n.x * x.x + n.y * x.y + n.z * x.z + d) < 0.0001; };
  std::vector<char> marked(p.size());
  std::size_t markedCount = 0;
  for (std::size_t i = 0; i < p.size(); ++i) markedCount += (marked[i] = onPlane(p[i]) ? 1 : 0);
  if (markedCount < 3) return piece;

  ShadowPolygonHandle parts = nullptr;
  ShadowPolygonHandle* tail = &parts;
  bool changed = false;
  try {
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
    DisposeShadowChain(parts);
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
  ShadowPolygonHandle pieces = nullptr;
  ShadowPolygonHandle* tail = &pieces;
  try {
    for (int side = 0; side < 2; ++side) {
      std::vector<Vector3d> kept;
      try {
        kept = ClipToPlaneSide(ShadowPoints(q), (*q)->pointCount, sides[side], constants[side]);
      } catch (const DETException&) {
        // The clip's block could not be had: the split answers nothing.
        DisposeShadowChain(pieces);
        return nullptr;
      }
      if (kept.size() <= 2) continue;
      ShadowPolygonHandle piece = SplitPiece(q, kept, (*p)->id);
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
