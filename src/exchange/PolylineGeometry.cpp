#include "PolylineGeometry.h"

#include <cmath>

namespace {

constexpr double kParallelTolerance = 1e-8;

DXVector2 Unit(DXVector2 v) {
  DXNormalizeInPlace(&v);
  return v;
}

}  // namespace

DXVector2 LeftNormal(const DXVector2& direction, double length) {
  DXVector2 n{-direction.y, direction.x};
  if (DXLengthSquared(n) == 0.0) return {};
  DXNormalizeInPlace(&n);
  return n * length;
}

DXVector3 ArcFromBulge(const DXVector3& p, const DXVector3& q, double bulge) {
  const DXVector2 d{q.x - p.x, q.y - p.y};
  const double h = std::sqrt(DXLengthSquared(d)) / 2.0;
  const double theta = 4.0 * std::atan(bulge);
  if (h == 0.0 || bulge == 0.0) return p;
  const DXVector2 n = LeftNormal(d, h / std::tan(theta / 2.0));
  return {p.x + d.x / 2.0 + n.x, p.y + d.y / 2.0 + n.y, p.z};
}

DXVector2 IntersectLines2d(const DXVector2& p, const DXVector2& d, const DXVector2& q, const DXVector2& e) {
  const double denominator = DXCross(d, e);
  if (denominator == 0.0) return p;
  const double t = DXCross(q - p, e) / denominator;
  return p + d * t;
}

void OffsetCorner(const DXVector2& p0, const DXVector2& p1, const DXVector2& p2, double wA, double wB, DXVector2* left,
                  DXVector2* right) {
  const DXVector2 d1 = p1 - p0, d2 = p2 - p1;
  const DXVector2 nA = LeftNormal(d1, wA / 2.0), nB = LeftNormal(d2, wB / 2.0);
  if (DXCross(d1, d2) == 0.0) {
    *left = p1 + nA;
    *right = p1 - nA;
    return;
  }
  *left = IntersectLines2d(p0 + nA, d1, p1 + nB, d2);
  *right = IntersectLines2d(p0 - nA, d1, p1 - nB, d2);
}

bool IsDirectionParallel(const DXVector2& direction, const DXVector2& a, const DXVector2& b) {
  return std::fabs(DXCross(Unit(direction), Unit(b - a))) <= kParallelTolerance;
}

bool IsNormalParallel(const DXVector2& direction, const DXVector2& centre, const DXVector2& p, double bulge) {
  const DXVector2 radius = p - centre;
  const DXVector2 tangent = bulge >= 0.0 ? DXVector2{-radius.y, radius.x} : DXVector2{radius.y, -radius.x};
  return std::fabs(DXCross(Unit(direction), Unit(tangent))) <= kParallelTolerance;
}
