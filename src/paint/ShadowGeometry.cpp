/*
 * Compares, cleans and builds polygon records, judging most relations by x and y alone and using
 * the plane equation where depth matters. TryNewPiece copies a source's attributes to a new record
 * and has PreparePolygon derive the bounds and plane constant; Clean drops points that add nothing
 * to an outline; ClassifyOverlap compares two records by bounds, then edges, then triangles. A
 * record caches its triangulation, made on first demand by ShadowTriangles, so code that changes
 * the points must call ForgetShadowTriangles. PreparePolygon reads the normal and clears the cut
 * list and chain link, so the normal must be set before it and the other two after it.
 */
#include "ShadowGeometry.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <utility>

#include "DETException.h"
#include "Memory.h"
#include "VLArray.h"

namespace {

// Positive when v turns counter-clockwise from u, negative when clockwise, zero when parallel; z
// plays no part.
double CrossZ(const Vector3d& u, const Vector3d& v) { return u.x * v.y - u.y * v.x; }
Vector3d Minus(const Vector3d& a, const Vector3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// It does not return, so callers must release what they hold before calling it.
[[noreturn]] void NoMemory(const char* where) { ThrowError(kDEErrorNotEnoughMemory, Str255(where)); }

void ErasePoint(std::vector<Vector3d>* points, std::size_t i) {
  points->erase(points->begin() + std::ptrdiff_t(i));
}

// Writes the points back into the record's block (which only ever shrinks here).
void StorePoints(ShadowPolygonHandle polygon, const std::vector<Vector3d>& points) {
  // The cached triangles were made from the old points. The bounds may stay: points are only
  // removed, so the old box still encloses the rest.
  ForgetShadowTriangles(polygon);
  std::copy(points.begin(), points.end(), ShadowPoints(polygon));
  (*polygon)->pointCount = SInt16(points.size());
}

// Step 2's test of a loop touching itself at i and k: the chord joining k's neighbours crosses
// an edge that does not end at k.
bool ChordCrossesEdge(const std::vector<Vector3d>& p, std::size_t k) {
  const std::size_t n = p.size();
  const Vector3d& a = p[(k + n - 1) % n];
  const Vector3d& b = p[(k + 1) % n];
  for (std::size_t e = 0; e < n; ++e) {
    const std::size_t f = (e + 1) % n;
    // The two edges at k run to the chord's own ends, so meeting them there says nothing about a
    // crossing.
    if (e == k || f == k) continue;
    double s = 0, t = 0;
    if (LinesIntersectXY(a, b, p[e], p[f], &s, &t) && s > kShadowWindowLow && s < kShadowWindowHigh &&
        t > kShadowWindowLow && t < kShadowWindowHigh)
      return true;
  }
  return false;
}

// Resolves the points where the loop touches itself at position i; false when fewer than 3
// points are left.
bool ResolveSelfTouch(std::vector<Vector3d>* points, std::size_t* position) {
  std::vector<Vector3d>& p = *points;
  std::size_t& i = *position;
  std::size_t k = i + 1;
  while (k < p.size()) {
    // Nearness is judged in x and y only, so points at different depths can count as one touch.
    if (!PointsNearXY(p[i], p[k], kShadowCleanTolerance)) {
      ++k;
      continue;
    }
    const std::size_t n = p.size();
    if (ChordCrossesEdge(p, k)) {
      // The touch splits the loop in two, and the part with more points is kept. With n = 10, i =
      // 1 and k = 8, inner is 7 and around is 3, so points 1 to 7 remain; with i = 2 and k = 5,
      // inner is 3 and around is 7, so points 3 to 5 go and 2 stands for the touch.
      const std::size_t around = n - k + i;  // from k round to just before i
      const std::size_t inner = k - i;       // from i to just before k
      if (around < inner) {
        p = std::vector<Vector3d>(p.begin() + std::ptrdiff_t(i), p.begin() + std::ptrdiff_t(k));
        // The kept part now starts with the touching point, so the caller's walk must go on from
        // index 0; the old index would belong to another point.
        i = 0;
      } else {
        p.erase(p.begin() + std::ptrdiff_t(i + 1), p.begin() + std::ptrdiff_t(k + 1));
      }
      if (p.size() < 3) return false;
      k = i + 1;
    } else {
      // Without a crossing the second point is a mere repeat and goes alone. k stays put, because
      // the next point has moved into its place.
      ErasePoint(&p, k);
      if (p.size() < 3) return false;
    }
  }
  return true;
}

// True when every point of p lies on the wanted side of q's plane, or near enough to it. The side
// is the sign of the plane value: negative is behind, positive in front. A point exactly on the
// plane passes for both.
bool PlaneSideTest(ShadowPolygonHandle p, ShadowPolygonHandle q, bool behind, double tolerance) {
  const Vector3d n = (*q)->normal;
  const double d = (*q)->planeD;
  const double len2 = n.x * n.x + n.y * n.y + n.z * n.z;
  const SInt16 count = (*p)->pointCount;
  const Vector3d* pts = ShadowPoints(p);
  for (SInt16 i = 0; i < count; ++i) {
    const double f = n.x * pts[i].x + n.y * pts[i].y + n.z * pts[i].z + d;
    if (behind ? f < 0.0 : f > 0.0) continue;
    // t times the normal is the offset from the plane to the point, whatever the normal's length.
    // For normal (0, 0, 2), d = -4 and a point at z = 2.5, f is 1, t is 0.25 and the offset is 0.5
    // in z. The tolerance limits each component separately, not the distance. A zero normal gives
    // no offset.
    const double t = len2 > 0.0 ? f / len2 : 0.0;
    if (std::fabs(t * n.x) > tolerance || std::fabs(t * n.y) > tolerance || std::fabs(t * n.z) > tolerance)
      return false;
  }
  return true;
}

}  // namespace

// ---- Two-dimensional predicates ----

bool SegmentsIntersectXY(const Vector3d& a, const Vector3d& b, const Vector3d& c, const Vector3d& d, double* s,
                         double* t) {
  // Solves a + s(b - a) = c + t(d - c). For a (0,0), b (4,0), c (1,-1), d (1,1) the denominator is
  // 8, s is 2/8 = 0.25 and t is 4/8 = 0.5.
  const Vector3d r = Minus(b, a), q = Minus(d, c), ac = Minus(c, a);
  const double denominator = CrossZ(r, q);
  if (std::fabs(denominator) > 1e-05) {
    *s = CrossZ(ac, q) / denominator;
    *t = CrossZ(ac, r) / denominator;
    // True here means only that the lines are not parallel; the caller must check that s and t lie
    // within the segments.
    return true;
  }
  *s = *t = -1.0;
  if (PointsNearXY(a, c, kShadowPointTolerance)) {
    *s = *t = 0.0;
    return true;
  }
  // For near-parallel segments, each end found on the other segment sets its own segment's
  // parameter. One left at -1 fails a caller's range check, so such a pair counts there only when
  // both were set.
  bool any = false;
  if (PointOnSegmentXY(c, d, a)) *s = 0.0, any = true;
  if (PointOnSegmentXY(c, d, b)) *s = 1.0, any = true;
  if (PointOnSegmentXY(a, b, c)) *t = 0.0, any = true;
  if (PointOnSegmentXY(a, b, d)) *t = 1.0, any = true;
  return any;
}

bool LinesIntersectXY(const Vector3d& a, const Vector3d& b, const Vector3d& c, const Vector3d& d, double* s,
                      double* t) {
  *t = -999.0;
  const Vector3d r = Minus(b, a), q = Minus(d, c), ac = Minus(c, a);
  const double denominator = CrossZ(r, q);
  // Only an exact zero counts as parallel, unlike in SegmentsIntersectXY. In that case s is left
  // untouched, so callers must give it a value first.
  if (denominator == 0.0) return false;
  *s = CrossZ(ac, q) / denominator;
  *t = CrossZ(ac, r) / denominator;
  return true;
}

// The corners must run counter-clockwise: a clockwise triangle contains nothing. Points on a side
// are outside, as the tests are strict.
bool PointInTriangleXY(const Vector3d& p, const Vector3d* tri) {
  return CrossZ(Minus(tri[1], tri[0]), Minus(p, tri[0])) > 0.0 && CrossZ(Minus(tri[2], tri[1]), Minus(p, tri[1])) > 0.0 &&
         CrossZ(Minus(tri[0], tri[2]), Minus(p, tri[2])) > 0.0;
}

// ---- Records ----

void PreparePolygon(ShadowPolygonHandle polygon) {
  ShadowPolygon& r = **polygon;
  // Starting from the opposite extremes lets the first point set all six bounds.
  r.maxX = r.maxY = r.maxZ = -kShadowBoundsSentinel;
  r.minX = r.minY = r.minZ = kShadowBoundsSentinel;
  const Vector3d* p = ShadowPoints(polygon);
  for (SInt16 i = 0; i < r.pointCount; ++i) {
    r.maxX = std::max(r.maxX, p[i].x), r.minX = std::min(r.minX, p[i].x);
    r.maxY = std::max(r.maxY, p[i].y), r.minY = std::min(r.minY, p[i].y);
    r.maxZ = std::max(r.maxZ, p[i].z), r.minZ = std::min(r.minZ, p[i].z);
  }
  // Chosen so that the first point satisfies the plane equation: normal (0, 0, 1) through z = 5
  // gives -5. The normal itself is taken as it stands, not derived from the points.
  r.planeD = r.pointCount > 0 ? -(r.normal.x * p[0].x + r.normal.y * p[0].y + r.normal.z * p[0].z) : 0.0;
  r.cutCount = 0;
  PortFreeHandle(std::exchange(r.cutBy, nullptr));
  // Unlinks the record from any chain, so a caller that still needs the rest must save the link
  // beforehand.
  r.next = nullptr;
  ForgetShadowTriangles(polygon);
}

void ForgetShadowTriangles(ShadowPolygonHandle polygon) {
  delete std::exchange((*polygon)->triangles, nullptr);
  (*polygon)->triangulated = false;
}

// The array belongs to the record and lasts until ForgetShadowTriangles. Null with triangulated
// set means that there are no triangles, which is remembered too, so a hopeless outline is not
// tried again. When triangulation throws, the flag stays clear and the next call starts over.
VLArray* ShadowTriangles(ShadowPolygonHandle polygon) {
  if ((*polygon)->triangulated) return (*polygon)->triangles;
  const SInt16 count = (*polygon)->pointCount;
  if (count < 3) {
    (*polygon)->triangulated = true;
    return nullptr;
  }
  Handle loop = NewShadowLoop(count);
  if (!loop) NoMemory("ShadowTriangles");
  // The triangulation works on a copy, which leaves the record's own points as they are.
  std::copy_n(ShadowPoints(polygon), count, ShadowLoopPoints(loop));
  std::unique_ptr<VLArray> triangles(new (std::nothrow) VLArray(long(3 * sizeof(Vector3d))));
  if (!triangles) {
    DisposeShadowLoops(loop);
    NoMemory("ShadowTriangles");
  }
  const Vector3d up{0, 0, 1};
  try {
    TriangulateLoops(loop, &up, triangles.get());
  } catch (...) {
    DisposeShadowLoops(loop);
    throw;
  }
  DisposeShadowLoops(loop);
  if (triangles->GetNumItems() > 0) (*polygon)->triangles = triangles.release();
  (*polygon)->triangulated = true;
  return (*polygon)->triangles;
}

namespace {

// Measures the distance between corners, not area: a long, thin triangle with distinct corners
// passes.
bool TriangleTooSmall(const Vector3d* p) {
  return PointsNearXY(p[0], p[1], kShadowTriangleTolerance) || PointsNearXY(p[1], p[2], kShadowTriangleTolerance) ||
         PointsNearXY(p[2], p[0], kShadowTriangleTolerance);
}

}  // namespace

namespace {

// Whether a triangle encloses any area: its corners are not one point nor on one line as far as
// rounding can tell (twice its area against the square of its longest side).
bool TriangleHasArea(const Vector3d* p) {
  const double ux = p[1].x - p[0].x, uy = p[1].y - p[0].y, vx = p[2].x - p[0].x, vy = p[2].y - p[0].y;
  const double wx = p[2].x - p[1].x, wy = p[2].y - p[1].y;
  const double longest = std::max({ux * ux + uy * uy, vx * vx + vy * vy, wx * wx + wy * wy});
  // Relative to size: on a base of 1000 the bound is 1e-6, so the height must exceed 1e-9; on a
  // base of 1 it must exceed 1e-12.
  return std::fabs(ux * vy - uy * vx) > 1e-12 * longest;
}

// False means that the polygon should be dropped. refuseThin also rejects a triangle with two
// corners close together, which is the one difference between CleanPolygon and CleanPiece.
bool Clean(ShadowPolygonHandle polygon, bool refuseThin) {
  const std::size_t count = std::size_t(std::max<SInt16>((*polygon)->pointCount, 0));
  if (count < 3) return false;
  // A record marked as a face's own triangle skips the point tests and needs only some area.
  if (count == 3 && (*polygon)->faceTriangle) return TriangleHasArea(ShadowPoints(polygon));
  // Most records lose nothing: they are read in place up to the first point that must go or that
  // another point touches, from which the walk goes on in a copy.
  const Vector3d* q = ShadowPoints(polygon);
  std::size_t i = 0;
  for (; i < count; ++i) {
    const Vector3d& h = q[(i + count - 1) % count];
    const Vector3d& j = q[(i + 1) % count];
    // A point goes when it repeats the next one, lies on the segment between its neighbours, or
    // has parallel edges on both sides.
    if (PointsNearXY(q[i], j, kShadowCleanTolerance) || PointOnSegmentXY(h, j, q[i]) ||
        DirectionsParallelXY(h, q[i], j))
      break;
    bool touches = false;
    for (std::size_t k = i + 1; k < count && !touches; ++k) touches = PointsNearXY(q[i], q[k], kShadowCleanTolerance);
    if (touches) break;
  }
  if (i == count) return count != 3 || !refuseThin || !TriangleTooSmall(q);
  // Scratch kept from call to call: the pass cleans tens of thousands of pieces.
  static std::vector<Vector3d> p;
  p.assign(q, q + count);
  bool alive = true;
  // i carries on from the in-place scan, as the points before it have already passed.
  for (; alive && i < p.size(); ++i) {
    const std::size_t n = p.size();
    const Vector3d& h = p[(i + n - 1) % n];
    const Vector3d& j = p[(i + 1) % n];
    if (PointsNearXY(p[i], j, kShadowCleanTolerance) || PointOnSegmentXY(h, j, p[i]) ||
        DirectionsParallelXY(h, p[i], j)) {
      ErasePoint(&p, i);
      alive = p.size() >= 3;
      continue;
    }
    alive = ResolveSelfTouch(&p, &i);
  }
  if (alive && refuseThin && p.size() == 3 && TriangleTooSmall(p.data())) alive = false;
  // A refused polygon keeps its record unchanged, since the points are written back only after
  // this.
  if (!alive) return false;
  // Points are only ever removed, so an equal count means that nothing changed and the cached
  // triangles still hold.
  if (SInt16(p.size()) != (*polygon)->pointCount) StorePoints(polygon, p);
  return true;
}

}  // namespace

bool CleanPolygon(ShadowPolygonHandle polygon) { return Clean(polygon, true); }

bool CleanPiece(ShadowPolygonHandle polygon) { return Clean(polygon, false); }

namespace {

// +1 or -1 for a convex loop turning counter-clockwise or clockwise in x and y, 0 when it is not
// convex or has no area.
int ConvexTurn(const Vector3d* p, SInt16 n) {
  int sign = 0;
  double twice = 0;
  for (SInt16 i = 0; i < n; ++i) {
    const Vector3d& a = p[i];
    const Vector3d& b = p[i + 1 < n ? i + 1 : 0];
    const Vector3d& c = p[i + 2 < n ? i + 2 : i + 2 - n];
    // Sums twice the signed area beside the turns. The square (0,0), (1,0), (1,1), (0,1) gives 2
    // with every turn 1, hence +1.
    twice += a.x * b.y - a.y * b.x;
    const double turn = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
    if (std::fabs(turn) < 1e-12) continue;
    const int s = turn > 0 ? 1 : -1;
    if (sign != 0 && s != sign) return 0;
    sign = s;
  }
  // The area must agree in sign with the turns; a loop of straight corners alone also ends as 0.
  if (std::fabs(twice) < 1e-12 || (twice > 0) != (sign > 0)) return 0;
  return sign;
}

// Whether a line through an edge of the convex loop p has every point of q outside it or on it
// (within a distance far below every tolerance, left by rounding).
bool EdgeSeparates(const Vector3d* p, SInt16 np, int turn, const Vector3d* q, SInt16 nq) {
  for (SInt16 i = 0; i < np; ++i) {
    const Vector3d& a = p[i];
    const Vector3d& b = p[i + 1 < np ? i + 1 : 0];
    // Multiplying by the turn puts the inside at positive cross products for either winding.
    const double ex = turn * (b.x - a.x), ey = turn * (b.y - a.y);
    // Both sides are squared, which avoids a root: the allowed distance is 1e-11. For an edge of
    // length 100, reach is 1e-18, so a cross product up to 1e-9 passes.
    if (ex == 0 && ey == 0) continue;
    // A point at distance h inside the edge gives a cross product of h times the edge's length.
    const double reach = 1e-22 * (ex * ex + ey * ey);
    bool all = true;
    for (SInt16 j = 0; j < nq && all; ++j) {
      const double cross = ex * (q[j].y - a.y) - ey * (q[j].x - a.x);
      all = cross <= 0 || cross * cross <= reach;
    }
    if (all) return true;
  }
  return false;
}

}  // namespace

bool InteriorsMayMeetXY(ShadowPolygonHandle a, ShadowPolygonHandle b) {
  return InteriorsMayMeetXY(a, ConvexTurnXY(a), b, ConvexTurnXY(b));
}

int ConvexTurnXY(ShadowPolygonHandle polygon) { return ConvexTurn(ShadowPoints(polygon), (*polygon)->pointCount); }

bool InteriorsMayMeetXY(ShadowPolygonHandle a, int turnA, ShadowPolygonHandle b, int turnB) {
  // Without two convex loops the edge test proves nothing, so the answer is the cautious one: they
  // may meet.
  if (turnA == 0 || turnB == 0) return true;
  const Vector3d* pa = ShadowPoints(a);
  const Vector3d* pb = ShadowPoints(b);
  const SInt16 na = (*a)->pointCount, nb = (*b)->pointCount;
  // Two convex shapes with separate interiors always have a dividing line along an edge of one of
  // them, so the edges of both must be tried.
  return !EdgeSeparates(pa, na, turnA, pb, nb) && !EdgeSeparates(pb, nb, turnB, pa, na);
}

// The tests run from cheap to costly, and their order matters: containment is asked only once no
// edges cross, when a single inside point can speak for the whole polygon.
SInt16 ClassifyOverlap(ShadowPolygonHandle a, ShadowPolygonHandle b) {
  const ShadowPolygon& A = **a;
  const ShadowPolygon& B = **b;
  // Pieces inherit their source's id, so parts of one polygon are never set against each other.
  if (A.id == B.id) return kOverlapNone;
  if (A.minX > B.maxX || B.minX > A.maxX || A.minY > B.maxY || B.minY > A.maxY) return kOverlapNone;
  const Vector3d* pa = ShadowPoints(a);
  const Vector3d* pb = ShadowPoints(b);
  const SInt16 na = A.pointCount, nb = B.pointCount;
  // Width plus height of the bounds is at least as long as any edge of B, so one margin serves for
  // all of them.
  const double reachB = (B.maxX - B.minX) + (B.maxY - B.minY);
  for (SInt16 i = 0; i < na; ++i) {
    // An edge of A far from B's bounds meets none of its edges within the parameter margins, which
    // grow with the lengths of both edges: the pairs are passed over.
    const Vector3d& p = pa[i];
    const Vector3d& q = pa[(i + 1) % na];
    // For an edge 100 long in x and a B of 50 by 50, m is 2e-5 * 200 + 1e-4 = 0.0041.
    const double m = 2e-5 * (std::fabs(q.x - p.x) + std::fabs(q.y - p.y) + reachB) + 1e-4;
    if (std::min(p.x, q.x) > B.maxX + m || std::max(p.x, q.x) < B.minX - m || std::min(p.y, q.y) > B.maxY + m ||
        std::max(p.y, q.y) < B.minY - m)
      continue;
    for (SInt16 j = 0; j < nb; ++j) {
      double s = 0, t = 0;
      if (SegmentsIntersectXY(pa[i], pa[(i + 1) % na], pb[j], pb[(j + 1) % nb], &s, &t) && s > -1e-05 &&
          s < 1.00001 && t > -1e-05 && t < 1.00001)
        return kOverlapEdgesCross;
    }
  }
  auto inside = [](ShadowPolygonHandle points, ShadowPolygonHandle triangles) {
    // The triangles lie within their record's bounds: with no point inside those, none is
    // inside a triangle, and the triangles need not be made.
    const ShadowPolygon& box = **triangles;
    const Vector3d* q = ShadowPoints(points);
    bool near = false;
    for (SInt16 i = 0; i < (*points)->pointCount && !near; ++i)
      near = q[i].x >= box.minX && q[i].x <= box.maxX && q[i].y >= box.minY && q[i].y <= box.maxY;
    if (!near) return false;
    VLArray* tris = ShadowTriangles(triangles);
    if (!tris) return false;
    const Vector3d* p = ShadowPoints(points);
    for (long k = 1; k <= tris->GetNumItems(); ++k) {
      Vector3d t[3];
      tris->GetItem(t, k);
      // A point on a triangle's side does not count, so a corner that merely touches the other
      // outline is not taken for containment.
      for (SInt16 i = 0; i < (*points)->pointCount; ++i)
        if (PointInTriangleXY(p[i], t) && !PointOnSegmentXY(t[0], t[1], p[i]) &&
            !PointOnSegmentXY(t[1], t[2], p[i]) && !PointOnSegmentXY(t[2], t[0], p[i]))
          return true;
    }
    return false;
  };
  // The first polygon is tried first, so its answer wins if both would hold.
  if (inside(a, b)) return kOverlapFirstInside;
  if (inside(b, a)) return kOverlapSecondInside;
  return kOverlapNone;
}

// p's points are measured against q's plane; the reverse question can have another answer.
// Coplanar polygons are both behind and in front.
bool IsBehindPolygonPlane(ShadowPolygonHandle p, ShadowPolygonHandle q) {
  return PlaneSideTest(p, q, true, kShadowPlaneTolerance);
}

bool IsInFrontOfPolygonPlane(ShadowPolygonHandle p, ShadowPolygonHandle q) {
  return PlaneSideTest(p, q, false, kShadowPlaneTolerance);
}

bool IsBehindPolygonPlaneWithin(ShadowPolygonHandle p, ShadowPolygonHandle q, double tolerance) {
  return PlaneSideTest(p, q, true, tolerance);
}

bool IsInFrontOfPolygonPlaneWithin(ShadowPolygonHandle p, ShadowPolygonHandle q, double tolerance) {
  return PlaneSideTest(p, q, false, tolerance);
}

// The list searched is q's and the id sought is p's: true while q does not record p as a cutter.
// No list means no cutter yet.
bool NotYetCutBy(ShadowPolygonHandle p, ShadowPolygonHandle q) {
  if (!(*q)->cutBy) return true;
  const auto* ids = reinterpret_cast<const SInt32*>(*(*q)->cutBy);
  return std::find(ids, ids + (*q)->cutCount, (*p)->id) == ids + (*q)->cutCount;
}

// Null when the points or cut list cannot be allocated, with everything taken so far released;
// failing to get a record at all throws instead.
ShadowPolygonHandle TryNewPiece(ShadowPolygonHandle source, const Vector3d* points, SInt16 count, const SInt32* cuts,
                                SInt16 cutCount) {
  ShadowPolygonHandle piece = TakeSpareShadowPolygon(count);
  Handle block = nullptr;
  if (piece) {
    // The block is lifted out of the spare record so that the failure path below can free it once,
    // apart from the record.
    block = std::exchange((*piece)->points, nullptr);
  } else {
    piece = NewShadowPolygon();
    if (!piece) NoMemory("NewPieceOf");
    block = PortAllocHandle(Size(count) * Size(sizeof(Vector3d)));
  }
  // Not attempted without a block, so on failure there is no cut list to free.
  Handle cutBy = block && cutCount > 0 ? PortAllocHandle(Size(cutCount) * Size(sizeof(SInt32))) : nullptr;
  if (!block || (cutCount > 0 && !cutBy)) {
    PortFreeHandle(block);
    DisposeShadowPolygon(piece);
    return nullptr;
  }
  std::copy_n(points, count, reinterpret_cast<Vector3d*>(*block));
  if (cutCount > 0) std::copy_n(cuts, cutCount, reinterpret_cast<SInt32*>(*cutBy));
  const ShadowPolygon& s = **source;
  ShadowPolygon& r = **piece;
  r.id = s.id;
  r.colour = s.colour;
  r.owner = s.owner;
  r.faceIndex = s.faceIndex;
  r.shade = s.shade;
  r.normal = s.normal;
  r.planeD = s.planeD;
  // From here the record owns the block, so the handler below frees only cutBy beside it.
  r.points = block;
  r.pointCount = count;
  try {
    PreparePolygon(piece);
  } catch (...) {
    PortFreeHandle(cutBy);
    DisposeShadowPolygon(piece);
    throw;
  }
  // Preparing empties the cut list: the piece's own goes in after.
  (*piece)->cutBy = cutBy;
  (*piece)->cutCount = cutCount;
  return piece;
}

// For callers that cannot go on without the piece: throws where TryNewPiece returns null, and
// starts with an empty cut list.
ShadowPolygonHandle NewPieceOf(ShadowPolygonHandle source, const Vector3d* points, SInt16 count) {
  ShadowPolygonHandle piece = TryNewPiece(source, points, count, nullptr, 0);
  if (!piece) NoMemory("NewPieceOf");
  return piece;
}

void DisposeShadowChain(ShadowPolygonHandle first) {
  while (first) {
    // The link must be read before the record that holds it is disposed of.
    auto next = reinterpret_cast<ShadowPolygonHandle>((*first)->next);
    DisposeShadowPolygon(first);
    first = next;
  }
}
