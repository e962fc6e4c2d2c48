/*
 * Plane geometry on double coordinates: tolerant comparisons, polygon measures, intersections of
 * lines, circles and arcs, ray crossings, and the side of a plane in space. The intersection
 * routines build on one another: segments are cut as infinite lines and then tested against their
 * boxes, and two circles are reduced to a line and a circle. Besides their return values, some
 * routines leave results in the shared gUmb: parallelFlag, lastEdgeDirection and the face plane. A
 * later call overwrites these, so they must be read straight after the call that set them, and
 * UmbFacePlane must run before UmbSideOfFacePlane.
 */
#include "UmbPlaneGeometry.h"

#include <algorithm>
#include <cmath>

#include "UmbModule.h"

namespace shadowlib {

// ---- Signs and comparisons ----

double gUmbEps() { return gUmb.eps; }

int UmbSign(double v) {
  if (std::fabs(v) < gUmb.eps) return 0;
  return v > 0 ? 1 : -1;
}

// The tolerance here is a fixed 0.0002, independent of gUmb.eps. Being equal does not chain: 0
// equals 0.00015 and 0.00015 equals 0.0003, yet 0 and 0.0003 differ.
int UmbCompareTol(double a, double b) {
  const double d = a - b;
  if (d > 0.0002) return 1;
  return d >= -0.0002 ? 0 : -1;
}

double UmbSafeSqrt(double v) { return v > 0 ? std::sqrt(v) : 0; }

// The tolerance applies to each axis separately, so points almost 0.0014 apart on a diagonal still
// count as the same.
int UmbSamePoint(const UmbPoint2& a, const UmbPoint2& b) {
  return std::fabs(a.x - b.x) < 0.001 && std::fabs(a.y - b.y) < 0.001;
}

double UmbDistance2D(const UmbPoint2& a, const UmbPoint2& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  return std::sqrt(std::fabs(dx * dx + dy * dy));
}

namespace {

// The direction angle of (dx, dy) in (-π, π]; 0 for a vector shorter than limit in both.
double Direction(double dx, double dy, double limit) {
  // Too short a vector has no usable direction; the 0 returned looks the same as a vector along
  // +x.
  if (std::fabs(dx) < limit && std::fabs(dy) < limit) return 0;
  return std::atan2(dy, dx);
}

// An angle brought into [0, 2π).
double Wrapped(double a) {
  while (a < 0) a += 2 * M_PI;
  while (a >= 2 * M_PI) a -= 2 * M_PI;
  // The order of the loops matters: a tiny negative angle plus 2π can round to exactly 2π, which
  // the second loop then takes back to 0.
  return a;
}

}  // namespace

// The counter-clockwise turn about o from p to q. With o at the origin, p = (1, 0) and q = (0,
// -1), the difference -π/2 wraps to 3π/2. Equal directions give 0, not a full turn.
double UmbAngleBetween(const UmbPoint2& p, const UmbPoint2& q, const UmbPoint2& o) {
  const double a = Direction(q.x - o.x, q.y - o.y, 1e-7) - Direction(p.x - o.x, p.y - o.y, 1e-7);
  return Wrapped(a);
}

// ---- Polygons ----

void UmbPolygonBox(const UmbPolyline2D* polygon, UmbLevel* level) {
  // An empty polygon keeps this zero box. areaCount is not set here, although UmbPointInPolygon
  // takes its point count from it, so the caller has to fill it in.
  level->maxX = level->minX = level->maxY = level->minY = 0;
  for (std::uint32_t i = 0; i < polygon->count; ++i) {
    const UmbPoint2& p = polygon->points[i];
    if (i == 0 || p.x > level->maxX) level->maxX = p.x;
    if (i == 0 || p.x < level->minX) level->minX = p.x;
    if (i == 0 || p.y > level->maxY) level->maxY = p.y;
    if (i == 0 || p.y < level->minY) level->minY = p.y;
  }
}

// Signed area, positive for a counter-clockwise ring. The unit square (0,0), (1,0), (1,1), (0,1)
// gets its whole sum of 2 from the top edge, hence an area of 1.
double UmbPolygonArea(const UmbPolyline2D* polygon) {
  const std::uint32_t n = polygon->count;
  if (n == 0) return 0;
  const UmbPoint2* p = polygon->points;
  double minY = p[0].y;
  for (std::uint32_t i = 1; i < n; ++i) minY = std::min(minY, p[i].y);
  // Heights taken from the lowest point keep the products small for sites far from the origin.
  double sum = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const UmbPoint2& prev = p[i == 0 ? n - 1 : i - 1];
    sum += (prev.x - p[i].x) * ((p[i].y - minY) + (prev.y - minY));
  }
  return 0.5 * sum;
}

// Reverses the points in place, so point i moves to n - 1 - i and indices taken earlier no longer
// fit. A ring of zero area is left as it is.
void UmbMakeCounterClockwise(UmbPolyline2D* polygon) {
  if (UmbPolygonArea(polygon) >= 0) return;
  const std::uint32_t n = polygon->count;
  for (std::uint32_t i = 0; i < n / 2; ++i) std::swap(polygon->points[i], polygon->points[n - 1 - i]);
}

// On failure the polygon is left untouched. On success its old pointer is overwritten without
// being freed, and the caller owns the new points.
int UmbAllocPolygon(UmbPolyline2D* polygon, std::uint32_t n) {
  auto* points = static_cast<UmbPoint2*>(UmbCalloc(n, sizeof(UmbPoint2)));
  if (!points) return 0;
  polygon->points = points;
  polygon->count = n;
  return 1;
}

// ---- Lines and segments ----

int UmbInSegmentBox(const UmbPoint2& a, const UmbPoint2& b, const UmbPoint2& x, double tol) {
  // UmbCompareTol adds its own 0.0002 to tol, so even a tol of 0 accepts a point slightly outside.
  // This is a box test alone: x is expected to lie on the segment's line already.
  const double minX = std::min(a.x, b.x) - tol, maxX = std::max(a.x, b.x) + tol;
  const double minY = std::min(a.y, b.y) - tol, maxY = std::max(a.y, b.y) + tol;
  if (UmbCompareTol(minX, x.x) > 0 || UmbCompareTol(x.x, maxX) > 0) return 0;
  if (UmbCompareTol(minY, x.y) > 0 || UmbCompareTol(x.y, maxY) > 0) return 0;
  return 1;
}

int UmbLineIntersection(const UmbPoint2& a, const UmbPoint2& b, const UmbPoint2& c, const UmbPoint2& d, UmbPoint2* x) {
  // Cleared first so that a return of 0 can be told apart: the flag is 1 for parallel lines and
  // stays 0 when cd is a point off ab. UmbOffsetPolygon chooses its corner join by this.
  gUmb.parallelFlag = 0;
  const double eps = gUmb.eps;
  const double dxAB = b.x - a.x, dyAB = b.y - a.y, dxCD = d.x - c.x, dyCD = d.y - c.y;
  const bool abVertical = std::fabs(dxAB) < eps, abHorizontal = std::fabs(dyAB) < eps;
  const bool cdVertical = std::fabs(dxCD) < eps, cdHorizontal = std::fabs(dyCD) < eps;
  if (cdVertical && cdHorizontal) {
    // cd is a point: it is the crossing when it lies on ab.
    const double off = abVertical ? std::fabs(c.x - a.x) : std::fabs(c.y - (a.y + dyAB / dxAB * (c.x - a.x)));
    if (off > eps) return 0;
    *x = c;
    return 1;
  }
  if (!cdVertical && !cdHorizontal) {
    const double m2 = dyCD / dxCD;
    if (abHorizontal && !abVertical) {
      *x = {c.x - (dxCD / dyCD) * (c.y - a.y), a.y};
      return 1;
    }
    // Handled before any slope of ab is formed, since dyAB / dxAB would divide by almost zero.
    if (abVertical) {
      *x = {a.x, c.y - m2 * (c.x - a.x)};
      return 1;
    }
    const double m1 = dyAB / dxAB;
    if (std::fabs(m2 - m1) < eps) {
      gUmb.parallelFlag = 1;
      return 0;
    }
    // Both lines set equal and solved for x. With a = (0, 0), m1 = 1, c = (0, 2), m2 = -1 this is
    // 2 / 2 = 1, and the crossing is (1, 1).
    const double px = (c.y - m2 * c.x + m1 * a.x - a.y) / (m1 - m2);
    *x = {px, m1 * (px - a.x) + a.y};
    return 1;
  }
  if (cdHorizontal) {
    if (abHorizontal) {
      gUmb.parallelFlag = 1;
      return 0;
    }
    if (abVertical) {
      *x = {a.x, c.y};
      return 1;
    }
    *x = {(dxAB / dyAB) * (c.y - a.y) + a.x, c.y};
    return 1;
  }
  // cd vertical.
  if (abVertical) {
    gUmb.parallelFlag = 1;
    return 0;
  }
  if (abHorizontal) {
    *x = {c.x, a.y};
    return 1;
  }
  *x = {c.x, dyAB / dxAB * (c.x - a.x) + a.y};
  return 1;
}

// Overlapping segments on one line give 0, because the line routine reports them as parallel. *x
// is written only on success.
int UmbSegmentIntersection(const UmbPoint2& a, const UmbPoint2& b, const UmbPoint2& c, const UmbPoint2& d,
                           UmbPoint2* x) {
  UmbPoint2 p;
  if (!UmbLineIntersection(a, b, c, d, &p)) return 0;
  if (!UmbInSegmentBox(a, b, p, gUmb.eps) || !UmbInSegmentBox(c, d, p, gUmb.eps)) return 0;
  *x = p;
  return 1;
}

int UmbPointOnSegment(const UmbPoint2& p, const UmbPoint2& a, const UmbPoint2& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  // The squared length is compared with eps, so a segment shorter than √eps counts as a point and
  // contains nothing.
  if (UmbSign(length2) == 0) return 0;
  const double u = (dx * (p.x - a.x) + dy * (p.y - a.y)) / length2;
  // The ends themselves belong to the segment, but there is no tolerance along it: a point just
  // past an end is refused however close it is.
  if (u < 0 || u > 1) return 0;
  const double fx = a.x + u * dx - p.x, fy = a.y + u * dy - p.y;
  return std::sqrt(fx * fx + fy * fy) < gUmb.eps;
}

int UmbSideOfEdge(const UmbPoint2& a, const UmbPoint2& b, const UmbPoint2& p) {
  // Moving the origin next to the three points keeps the products small, so less precision is lost
  // far from the origin.
  const double ox = std::min({a.x, b.x, p.x}), oy = std::min({a.y, b.y, p.y});
  const double ax = a.x - ox, ay = a.y - oy, bx = b.x - ox, by = b.y - oy, px = p.x - ox, py = p.y - oy;
  // Twice the signed area of a, b, p, positive when p is left of a→b. As eps bounds this area and
  // not a distance, the band that counts as on the edge narrows as the edge gets longer.
  const double twice = (ax - px) * (by - py) - (bx - px) * (ay - py);
  if (twice > gUmb.eps) return 1;
  return twice < -gUmb.eps ? -1 : 0;
}

int UmbSideOfEdge(const UmbPoint2* points, std::uint32_t i, std::uint32_t count, const UmbPoint2& p) {
  return UmbSideOfEdge(points[i], points[i + 1 >= count ? 0 : i + 1], p);
}

// ---- Circles and arcs ----

namespace {

// The points where the line y = m·x + k meets the circle about c of radius² r2.
void SlopedLineCircle(int* count, double m, double k, const UmbPoint2& c, double r2, UmbPoint2 points[2]) {
  // (1 + m²)x² + 2(m(k - cy) - cx)x + cx² + (k - cy)² - r² = 0, solved with the half coefficient.
  const double qa = 1 + m * m, qb = m * (k - c.y) - c.x, qc = c.x * c.x + (k - c.y) * (k - c.y) - r2;
  const double under = qb * qb - qa * qc;
  if (under < 0) {
    *count = 0;
    return;
  }
  const double root = std::sqrt(under);
  const double x1 = (-qb + root) / qa, x2 = (-qb - root) / qa;
  // The point with the larger x comes first. Callers that keep the first point that counts, such
  // as UmbSegmentArcIntersection, depend on this order.
  points[0] = {x1, m * x1 + k};
  points[1] = {x2, m * x2 + k};
  *count = root >= gUmb.eps ? 2 : 1;
}

// The points at ±√(r² - off²) from the foot along one axis.
void AxisLineCircle(int* count, double under, UmbPoint2 foot, bool alongX, UmbPoint2 points[2]) {
  if (under < 0) {
    *count = 0;
    return;
  }
  const double root = std::sqrt(under);
  points[0] = points[1] = foot;
  (alongX ? points[0].x : points[0].y) += root;
  (alongX ? points[1].x : points[1].y) -= root;
  *count = root >= gUmb.eps ? 2 : 1;
}

double Squared(const UmbPoint2& a, const UmbPoint2& b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

}  // namespace

// p is any point on the circle and serves only to give the radius; a and b define an infinite
// line. Near-vertical and near-horizontal lines go to the axis routine, which needs no slope.
void UmbLineCircleIntersection(int* count, const UmbPoint2& p, const UmbPoint2& center, const UmbPoint2& a,
                               const UmbPoint2& b, UmbPoint2 points[2]) {
  const double r2 = Squared(p, center);
  const double dx = b.x - a.x, dy = b.y - a.y;
  if (std::fabs(dx) < gUmb.eps) {
    const double off = a.x - center.x;
    AxisLineCircle(count, r2 - off * off, {a.x, center.y}, false, points);
  } else if (std::fabs(dy) < gUmb.eps) {
    const double off = a.y - center.y;
    AxisLineCircle(count, r2 - off * off, {center.x, a.y}, true, points);
  } else {
    const double m = dy / dx;
    SlopedLineCircle(count, m, a.y - m * a.x, center, r2, points);
  }
}

// The points common to both circles lie on their radical line, which is cut with the first circle.
// Concentric circles give 0 points, even when they coincide.
void UmbCircleCircleIntersection(int* count, const UmbPoint2& p1, const UmbPoint2& c1, const UmbPoint2& p2,
                                 const UmbPoint2& c2, UmbPoint2 points[2]) {
  const double r1 = Squared(p1, c1), r2 = Squared(p2, c2);  // squared radii
  const double dx = c2.x - c1.x, dy = c2.y - c1.y;
  if (std::fabs(dy) >= gUmb.eps) {
    // The radical line 2dx·x + 2dy·y = r1² - r2² - |c1|² + |c2|², as y = m·x + k.
    const double rhs = r1 - r2 - c1.x * c1.x - c1.y * c1.y + c2.x * c2.x + c2.y * c2.y;
    SlopedLineCircle(count, -dx / dy, rhs / (2 * dy), c1, r1, points);
  } else if (std::fabs(dx) >= gUmb.eps) {
    // Centres (0, 0) and (5, 0) with radii 4 and 3 give x = 2.5 + 7 / 10 = 3.2, and then y = ±√(16
    // - 10.24) = ±2.4.
    const double x = (c1.x + c2.x) / 2 + (r1 - r2) / (2 * dx);
    AxisLineCircle(count, r1 - (x - c1.x) * (x - c1.x), {x, c1.y}, false, points);
  } else {
    *count = 0;
  }
}

// Returns 1 with the box of the counter-clockwise arc s→e, or 0 with the box of the remaining arc
// when s→e sweeps more than π. A caller must then reverse its box test, as OnArc does.
int UmbArcBox(const UmbPoint2& s, const UmbPoint2& e, const UmbPoint2& center, UmbPoint2* min, UmbPoint2* max) {
  const double r = UmbDistance2D(s, center);
  double a0 = Wrapped(Direction(s.x - center.x, s.y - center.y, gUmb.eps));
  double a1 = Wrapped(Direction(e.x - center.x, e.y - center.y, gUmb.eps));
  double sweep = a1 - a0;
  if (sweep < 0) sweep += 2 * M_PI;
  int result = 1;
  if (sweep > M_PI) {
    // From (1, 0) to (0, -1) about the origin the sweep is 3π/2, so the box describes the quarter
    // from 3π/2 to 0: min (0, -1), max (1, 0).
    std::swap(a0, a1);
    result = 0;
  }
  *min = {std::min(s.x, e.x), std::min(s.y, e.y)};
  *max = {std::max(s.x, e.x), std::max(s.y, e.y)};
  const auto passes = [&](double angle) { return a0 <= a1 ? a0 <= angle && angle <= a1 : angle >= a0 || angle <= a1; };
  if (passes(M_PI / 2)) max->y = center.y + r;
  if (passes(3 * M_PI / 2)) min->y = center.y - r;
  if (passes(M_PI)) min->x = center.x - r;
  // An arc whose end angle is below its start angle passes through angle 0, where the circle is
  // rightmost.
  if (a1 < a0) max->x = center.x + r;
  return result;
}

// ---- Crossings and containment ----

int UmbRayCrossing(const UmbPoint2& p, const UmbPoint2& a, const UmbPoint2& b) {
  // Follows a ray from p towards +x: 1 for a crossing inside the edge, -1 through a, -2 through b,
  // 0 for none. For p = (0, 1) and the edge (2, 0)→(2, 3) the result is 1; p = (0, 0) gives -1 and
  // p = (0, 3) gives -2.
  const int s1 = UmbSign(b.y - a.y);
  // Stored before the early returns, so the direction is valid even when nothing is crossed.
  gUmb.lastEdgeDirection = s1;
  if (s1 == 0) return 0;
  const int s2 = UmbSign(p.y - a.y);
  int candidate = -1;  // through a
  if (s2 != 0) {
    if (s2 != s1) return 0;
    int s3 = UmbSign(p.y - b.y);
    // Mirrored for a downward edge, so that a positive s3 means p is past b whichever way the edge
    // runs.
    if (s2 < 0) s3 = -s3;
    if (s3 > 0) return 0;
    candidate = s3 != 0 ? 1 : -2;
  }
  // The cross product has the sign of s1 exactly when the edge lies on the +x side of p. A point
  // on the edge gives 0 and so no crossing.
  return UmbSign((b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y)) == s1 ? candidate : 0;
}

int UmbCrossingWithSign(const UmbPoint2& p, const UmbPoint2& a, const UmbPoint2& b, int* direction) {
  const int r = UmbRayCrossing(p, a, b);
  *direction = gUmb.lastEdgeDirection;
  return r;
}

int UmbPointInPolygon(const UmbPoint2& p, const UmbLevel* level, const UmbPoint2* points) {
  if (level->areaCount < 3) return 0;
  // The box must belong to these same points. It has no tolerance here, unlike the test in
  // UmbPointInSitePolygon.
  if (p.y < level->minY || p.y > level->maxY || p.x < level->minX || p.x > level->maxX) return 0;
  return UmbRingContains(p, level->areaCount, [points](std::uint32_t i) { return points[i]; });
}

void UmbFacePlane(const UmbPoint3 points[3]) {
  const UmbPoint3 &p0 = points[0], &p1 = points[1], &p2 = points[2];
  const double ux = p1.x - p0.x, uy = p1.y - p0.y, uz = p1.z - p0.z;
  const double vx = p2.x - p0.x, vy = p2.y - p0.y, vz = p2.z - p0.z;
  // The normal is not scaled to length 1; its length is twice the triangle's area. Three points in
  // a line give a zero normal, and UmbSideOfFacePlane then returns 0 for every finite point.
  gUmb.faceA = uy * vz - uz * vy;
  gUmb.faceB = uz * vx - ux * vz;
  gUmb.faceC = ux * vy - uy * vx;
  // The offset is averaged over the three points, which spreads the rounding error instead of
  // favouring one corner.
  gUmb.faceD = (gUmb.faceA * (p0.x + p1.x + p2.x) + gUmb.faceB * (p0.y + p1.y + p2.y) +
                gUmb.faceC * (p0.z + p1.z + p2.z)) *
               -0.3333333333333333;
}

// For (0,0,2), (1,0,2), (0,1,2) the plane is z - 2 = 0, so a point at height 5 yields 3 and
// returns 1. The value grows with the triangle's area, and so does the strictness of the eps test.
int UmbSideOfFacePlane(const UmbPoint3& q) {
  return UmbSign(gUmb.faceA * q.x + gUmb.faceB * q.y + gUmb.faceC * q.z + gUmb.faceD);
}

}  // namespace shadowlib
