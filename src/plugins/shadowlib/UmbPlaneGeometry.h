// The tolerant plane geometry every calculation of the library shares. eps is the module's
// tolerance (gUmb.eps: 0.0001, raised to 0.001 by the merge store's inside test); other
// tolerances are named where they apply. Routines that take a 3D point read its x and y.
#pragma once

#include <cstdint>

#include "UmbRecords.h"

namespace shadowlib {

// ---- Signs and comparisons ----

// 0 when |v| < eps, 1 when v > 0, -1 otherwise.
int UmbSign(double v);
// 1 when a - b > 0.0002, 0 when a - b >= -0.0002, -1 otherwise.
int UmbCompareTol(double a, double b);
// sqrt(v), 0 for v <= 0.
double UmbSafeSqrt(double v);
// Whether the points are within 0.001 in x and in y.
int UmbSamePoint(const UmbPoint2& a, const UmbPoint2& b);
double UmbDistance2D(const UmbPoint2& a, const UmbPoint2& b);
// The angle from the direction o→p to o→q, counter-clockwise, in [0, 2π). A direction shorter
// than 1e-7 in both coordinates has the angle 0.
double UmbAngleBetween(const UmbPoint2& p, const UmbPoint2& q, const UmbPoint2& o);

// ---- Polygons ----

// The points' box into the level's box fields (all 0 for no points).
void UmbPolygonBox(const UmbPolyline2D* polygon, UmbLevel* level);
// The signed area, positive for counter-clockwise points.
double UmbPolygonArea(const UmbPolyline2D* polygon);
// Reverses a clockwise polygon's points in place.
void UmbMakeCounterClockwise(UmbPolyline2D* polygon);
// n zeroed points (UmbCalloc) and the count set: 1, or 0 when they cannot be allocated.
int UmbAllocPolygon(UmbPolyline2D* polygon, std::uint32_t n);

// ---- Lines and segments ----

// Whether x lies in the box of a and b grown by tol (each side compared with UmbCompareTol).
int UmbInSegmentBox(const UmbPoint2& a, const UmbPoint2& b, const UmbPoint2& x, double tol);
// The crossing of the infinite lines ab and cd into *x: 1, or 0 when there is none. Clears the
// parallel flag (gUmb.parallelFlag) first and sets it when the lines are parallel.
int UmbLineIntersection(const UmbPoint2& a, const UmbPoint2& b, const UmbPoint2& c, const UmbPoint2& d, UmbPoint2* x);
// The line crossing when it lies in both segments' boxes grown by eps: 1, else 0.
int UmbSegmentIntersection(const UmbPoint2& a, const UmbPoint2& b, const UmbPoint2& c, const UmbPoint2& d,
                           UmbPoint2* x);
// Whether p lies on the segment ab (within eps, projecting inside it; never on a degenerate one).
int UmbPointOnSegment(const UmbPoint2& p, const UmbPoint2& a, const UmbPoint2& b);
// 1 when p lies left of a→b by more than eps (twice the triangle's area), -1 right, else 0.
int UmbSideOfEdge(const UmbPoint2& a, const UmbPoint2& b, const UmbPoint2& p);
// The same for the edge from points[i] to points[i + 1] (points[0] after the last).
int UmbSideOfEdge(const UmbPoint2* points, std::uint32_t i, std::uint32_t count, const UmbPoint2& p);

// ---- Circles and arcs ----

// The points where the line ab meets the circle through p about center: *count 2, 1 (a tangent:
// first only) or 0; the first takes the root with +√.
void UmbLineCircleIntersection(int* count, const UmbPoint2& p, const UmbPoint2& center, const UmbPoint2& a,
                               const UmbPoint2& b, UmbPoint2 points[2]);
// The points common to the circle through p1 about c1 and the circle through p2 about c2.
void UmbCircleCircleIntersection(int* count, const UmbPoint2& p1, const UmbPoint2& c1, const UmbPoint2& p2,
                                 const UmbPoint2& c2, UmbPoint2 points[2]);
// The box of the counter-clockwise arc from s to e about center: 1; when that arc sweeps more
// than π, 0 and the box of the complementary arc.
int UmbArcBox(const UmbPoint2& s, const UmbPoint2& e, const UmbPoint2& center, UmbPoint2* min, UmbPoint2* max);

// ---- Crossings and containment ----

// The ray from p towards +x against the edge a→b: 1 crossed, -1 through a, -2 through b, 0 not.
// The edge's direction (UmbSign of its dy) is left in gUmb.lastEdgeDirection.
int UmbRayCrossing(const UmbPoint2& p, const UmbPoint2& a, const UmbPoint2& b);
int UmbCrossingWithSign(const UmbPoint2& p, const UmbPoint2& a, const UmbPoint2& b, int* direction);
// Crossings of a ray from p over a closed ring, counted under the vertex rule of
// UmbPointInPolygon: point(i) gives the ring's i-th point. 1 inside, 0 outside, -1 on an edge.
template <typename Point>
int UmbRingContains(const UmbPoint2& p, std::uint32_t n, Point point);
// 1 inside the level's area (points), 0 outside, -1 on its boundary.
int UmbPointInPolygon(const UmbPoint2& p, const UmbLevel* level, const UmbPoint2* points);

// The plane of a face's first three points (not normalised), kept in the module state.
void UmbFacePlane(const UmbPoint3 points[3]);
// The side of that plane q lies on: 1, -1, or 0 within eps.
int UmbSideOfFacePlane(const UmbPoint3& q);

// ---- Template definitions ----

// The module tolerance (gUmb.eps).
double gUmbEps();

template <typename Point>
int UmbRingContains(const UmbPoint2& p, std::uint32_t n, Point point) {
  int count = 0;
  int previous = 0;  // the direction of the last edge that met the ray; 0 while unknown
  const double margin = 2 * gUmbEps();
  for (std::uint32_t i = 0; i < n; ++i) {
    const UmbPoint2 a = point(i), b = point(i + 1 == n ? 0 : i + 1);
    // An edge wholly above or below the ray's height (beyond the tolerance) neither holds p nor
    // meets the ray: the tests below would answer 0 for it.
    if ((p.y > a.y + margin && p.y > b.y + margin) || (p.y < a.y - margin && p.y < b.y - margin)) continue;
    if (UmbPointOnSegment(p, a, b)) return -1;
    int direction = 0;
    const int r = UmbCrossingWithSign(p, a, b, &direction);
    if (r == 0) continue;
    if (r == 1) {
      ++count;
    } else if (r == -1) {
      if (previous == 0) {
        // The direction the boundary came from into point i: back to the nearest point off its
        // height.
        for (std::uint32_t k = 1; k < n; ++k) {
          const UmbPoint2 q = point((i + n - k) % n);
          const int s = UmbSign(a.y - q.y);
          if (s != 0) {
            previous = s;
            break;
          }
        }
      }
      if (previous == direction) ++count;
    }
    previous = direction;
  }
  return count % 2 == 1 ? 1 : 0;
}

}  // namespace shadowlib
