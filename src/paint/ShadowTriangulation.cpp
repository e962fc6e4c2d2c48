// Loops, the plane frame and the ear clipping of a polygon with holes.
#include <algorithm>
#include <cmath>

#include "CException.h"
#include "DETException.h"
#include "ShadowGeometry.h"
#include "VLArray.h"

namespace {

using Loop = std::vector<Vector3d>;

// Positive when v lies counter-clockwise of u, negative when clockwise, zero when they are
// parallel or one has no length. OrientLoop and IsEar both rest on this sign.
double CrossZ(const Vector3d& u, const Vector3d& v) { return u.x * v.y - u.y * v.x; }
Vector3d Minus(const Vector3d& a, const Vector3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Distance2XY(const Vector3d& a, const Vector3d& b) {
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// A vector without length comes back unchanged, so nothing is divided by zero.
Vector3d Unit(const Vector3d& v) {
  const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return length > 0.0 ? Vector3d{v.x / length, v.y / length, v.z / length} : v;
}

Vector3d Cross(const Vector3d& a, const Vector3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Step 2: repeated points and spikes go while at least 4 points remain; false below 3.
bool TidyOuter(Loop* outer) {
  Loop& p = *outer;
  // A triangle is left alone, repeated points or not. After an erase i stays where it is, because
  // the next point has moved into its place.
  for (std::size_t i = 0; i < p.size() && p.size() >= 4;) {
    const std::size_t n = p.size();
    const Vector3d& before = p[(i + n - 1) % n];
    const Vector3d& after = p[(i + 1) % n];
    const bool repeated = std::fabs(p[i].x - before.x) <= kShadowPointTolerance &&
                          std::fabs(p[i].y - before.y) <= kShadowPointTolerance &&
                          std::fabs(p[i].z - before.z) <= kShadowPointTolerance;
    // Directions at a right or wider angle are no spike, and need no unit vectors to tell.
    const Vector3d du = Minus(before, p[i]), dv = Minus(after, p[i]);
    bool spike = du.x * dv.x + du.y * dv.y + du.z * dv.z > 0.0;
    if (spike) {
      const Vector3d u = Unit(du), v = Unit(dv);
      // A cosine above 0.99999 means that the edges to both neighbours leave the point within
      // about a quarter of a degree of each other.
      spike = u.x * v.x + u.y * v.y + u.z * v.z > 0.99999;
    }
    if (repeated || spike)
      p.erase(p.begin() + std::ptrdiff_t(i));
    else
      ++i;
  }
  return p.size() >= 3;
}

bool IsEar(const Loop& outer, std::size_t v, const std::vector<Loop>& holes) {
  const std::size_t n = outer.size();
  const Vector3d& p = outer[(v + n - 1) % n];
  const Vector3d& q = outer[(v + 1) % n];
  // The outer loop runs counter-clockwise here, so a convex corner gives a negative value: (0,0),
  // (1,0), (1,1) gives (-1)(1) - (0)(0) = -1 at (1,0). Straight and reflex corners are refused.
  if (!(CrossZ(Minus(p, outer[v]), Minus(q, outer[v])) < 0.0)) return false;
  const Vector3d triangle[3] = {p, outer[v], q};
  // The test is strict, so the triangle's own corners do not block the ear, nor do the second
  // copies of points that MergeHole puts into the loop.
  for (std::size_t k = 0; k < n; ++k)
    if (k != v && PointInTriangleXY(outer[k], triangle)) return false;
  // Hole points are judged more strictly than outer ones: one touching the corner or either edge
  // beside it also blocks the ear, since cutting there would leave the hole outside the remaining
  // loop. The closing edge from p to q needs no such test, as it stays part of that loop.
  for (const Loop& hole : holes)
    for (const Vector3d& h : hole)
      if (PointInTriangleXY(h, triangle) || PointsNearXY(h, outer[v], kShadowPointTolerance) ||
          PointOnSegmentXY(p, outer[v], h) || PointOnSegmentXY(outer[v], q, h))
        return false;
  return true;
}

// Step 4: the first outer point with a clear bridge to some hole joins its nearest such hole.
bool JoinOneHole(Loop* outer, std::vector<Loop>* holes) {
  // The bridge must clear the outer loop and every remaining hole, its own target included.
  std::vector<Loop> all;
  all.push_back(*outer);
  all.insert(all.end(), holes->begin(), holes->end());
  for (std::size_t o = 0; o < outer->size(); ++o) {
    const Vector3d& from = (*outer)[o];
    double best = kShadowBoundsSentinel;
    std::size_t bestHole = 0, bestPoint = 0;
    bool found = false;
    for (std::size_t h = 0; h < holes->size(); ++h) {
      const Loop& hole = (*holes)[h];
      std::size_t nearest = 0;
      for (std::size_t k = 1; k < hole.size(); ++k)
        if (Distance2XY(from, hole[k]) < Distance2XY(from, hole[nearest])) nearest = k;
      const double length = std::sqrt(Distance2XY(from, hole[nearest]));
      // Only the nearest point of each hole is tried; if that bridge is blocked, the hole waits
      // for another outer point. The length is compared first to spare the walk over all edges.
      if (length < best && BridgeIsClear(from, hole[nearest], all)) {
        best = length;
        bestHole = h;
        bestPoint = nearest;
        found = true;
      }
    }
    if (found) {
      MergeHole(outer, o, (*holes)[bestHole], bestPoint);
      holes->erase(holes->begin() + std::ptrdiff_t(bestHole));
      return true;
    }
  }
  return false;
}

}  // namespace

// The points are copied before they are oriented, so the record keeps its own order. The new block
// passes to the caller.
Handle MakeLoop(ShadowPolygonHandle polygon) {
  const SInt16 count = (*polygon)->pointCount;
  Handle loop = NewShadowLoop(count);
  if (!loop) ThrowError(kDEErrorNotEnoughMemory, Str255("MakeLoop"));
  std::copy_n(ShadowPoints(polygon), count, ShadowLoopPoints(loop));
  OrientLoop(ShadowLoopPoints(loop), count);
  return loop;
}

void OrientLoop(Vector3d* points, SInt16 count) {
  if (count < 3) return;
  // The highest point cannot be a reflex corner, so its turn gives the direction of the whole
  // loop. With the top at (0,1), before at (1,0) and after at (-1,0), the value is -2:
  // counter-clockwise, hence reversed.
  SInt16 top = 0;
  for (SInt16 i = 1; i < count; ++i)
    if (points[i].y > points[top].y) top = i;
  const Vector3d& before = points[(top + count - 1) % count];
  const Vector3d& after = points[(top + 1) % count];
  if (CrossZ(Minus(before, points[top]), Minus(after, points[top])) < 0.0) std::reverse(points, points + count);
}

void PlaneFrameMatrix(const Vector3d* normal, Matrix4d* m) {
  SetIdentity4x4(m);
  const Vector3d n = Unit(*normal);
  if (std::fabs(n.z) == 1.0) return;
  // For a normal only slightly off the z axis this product is very short, and Unit brings it to
  // full length.
  const Vector3d x = Unit(Cross(n, {0, 0, 1}));
  const Vector3d y = Cross(n, x);
  MatrixFromAxes(m, &y, &x, &n);
}

bool BridgeIsClear(const Vector3d& a, const Vector3d& b, const std::vector<std::vector<Vector3d>>& loops) {
  for (const Loop& loop : loops)
    for (std::size_t e = 0; e < loop.size(); ++e) {
      double s = 0, t = 0;
      // The open window on both parameters lets the bridge touch edges at its own ends. Exactly
      // parallel edges never block it.
      if (LinesIntersectXY(a, b, loop[e], loop[(e + 1) % loop.size()], &s, &t) && s > kShadowWindowLow &&
          s < kShadowWindowHigh && t > kShadowWindowLow && t < kShadowWindowHigh)
        return false;
    }
  return true;
}

// The hole must not be empty and must run opposite to the outer loop, so that the merged loop
// keeps one direction. With outer o0 to o3, at 1 and hole h0 to h2 from 2, the result is o0 o1 h2
// h0 h1 h2 o1 o2 o3; when o1 and h2 coincide, both copies of h2 go.
void MergeHole(std::vector<Vector3d>* outer, std::size_t at, const std::vector<Vector3d>& hole, std::size_t from) {
  Loop merged(outer->begin(), outer->begin() + std::ptrdiff_t(at + 1));
  for (std::size_t k = 0; k <= hole.size(); ++k) merged.push_back(hole[(from + k) % hole.size()]);
  // The bridge's two ends appear once each when they coincide.
  if (PointsNearXY((*outer)[at], hole[from], kShadowPointTolerance)) {
    merged.erase(merged.begin() + std::ptrdiff_t(at + 1));
    merged.pop_back();
  }
  merged.insert(merged.end(), outer->begin() + std::ptrdiff_t(at), outer->end());
  *outer = std::move(merged);
}

void TriangulateLoops(Handle chain, const Vector3d* normal, VLArray* triangles) {
  if (!chain || !triangles) return;
  Matrix4d m;
  PlaneFrameMatrix(normal, &m);
  Loop outer;
  std::vector<Loop> holes;
  // The first loop of the chain is the outer one, and all later ones are holes.
  for (Handle loop = chain; loop; loop = ShadowLoopHeader(loop)->next) {
    const SInt16 count = ShadowLoopHeader(loop)->count;
    Loop points(std::size_t(std::max<SInt16>(count, 0)));
    for (SInt16 i = 0; i < count; ++i) TransformPoint3x4(&m, &ShadowLoopPoints(loop)[i], &points[std::size_t(i)]);
    if (points.size() >= 3) OrientLoop(points.data(), SInt16(points.size()));
    if (loop == chain) {
      // OrientLoop leaves loops clockwise. Reversing the outer one makes it counter-clockwise, as
      // IsEar expects, while the holes stay clockwise for MergeHole.
      std::reverse(points.begin(), points.end());
      outer = std::move(points);
    } else if (!points.empty()) {
      holes.push_back(std::move(points));
    }
  }
  Matrix4d back = m;
  // The frame's axes are perpendicular unit vectors, so the transpose is the inverse and takes
  // corners back to the original coordinates.
  TransposeMatrix4x4(&back);
  auto append = [&](const Vector3d& a, const Vector3d& b, const Vector3d& c) {
    Vector3d corners[3];
    TransformPoint3x4(&back, &a, &corners[0]);
    TransformPoint3x4(&back, &b, &corners[1]);
    TransformPoint3x4(&back, &c, &corners[2]);
    try {
      triangles->Append(corners);
    } catch (const CException&) {
      ThrowError(kDEErrorNotEnoughMemory, Str255("Triangulate: no memory for a triangle"));
    }
  };
  // Each round either cuts an ear, shortening the outer loop by one point, or joins a hole,
  // leaving one fewer, so the loop ends. A convex square gives one ear and then the last triangle.
  while (true) {
    if (holes.empty() && outer.size() < 4) {
      if (outer.size() == 3) append(outer[0], outer[1], outer[2]);
      return;
    }
    // Tidying is repeated every round because cutting an ear or joining a hole can create new
    // spikes or repeated points.
    if (!TidyOuter(&outer)) return;
    bool cut = false;
    for (std::size_t v = 0; v < outer.size() && !cut; ++v) {
      if (!IsEar(outer, v, holes)) continue;
      const std::size_t n = outer.size();
      append(outer[(v + n - 1) % n], outer[v], outer[(v + 1) % n]);
      outer.erase(outer.begin() + std::ptrdiff_t(v));
      cut = true;
    }
    if (cut) continue;
    if (holes.empty() || !JoinOneHole(&outer, &holes)) return;
  }
}

void CShadowCaster::Triangulate(Handle loops, const Vector3d* normal, VLArray* triangles) {
  TriangulateLoops(loops, normal, triangles);
}
