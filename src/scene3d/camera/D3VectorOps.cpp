/*
 * Vector arithmetic for navigation and picking: splitting a vector along and across another,
 * tolerance tests on angles, axis choice and the meeting of a ray with a plane. The angle tests
 * compare squared quantities, which spares the square roots and makes the tolerance independent of
 * the vectors' lengths.
 */
#include "camera/D3VectorOps.h"

#include <cmath>

#include "Q3Math.h"

TQ3Vector3D ProjectOnto(const TQ3Vector3D& v, const TQ3Vector3D& w) {
  const float ww = Q3Vector3D_Dot(&w, &w);
  if (ww == 0.0f) return {0, 0, 0};
  TQ3Vector3D result;
  Q3Vector3D_Scale(&w, Q3Vector3D_Dot(&v, &w) / ww, &result);
  return result;
}

// With a zero w the projection is zero, so v comes back unchanged.
TQ3Vector3D RejectFrom(const TQ3Vector3D& v, const TQ3Vector3D& w) {
  const TQ3Vector3D projection = ProjectOnto(v, w);
  return {v.x - projection.x, v.y - projection.y, v.z - projection.z};
}

TQ3Vector3D AddScaled(const TQ3Vector3D& v, float s, const TQ3Vector3D& w) {
  return {v.x + s * w.x, v.y + s * w.y, v.z + s * w.z};
}

TQ3Point3D OffsetPoint(const TQ3Point3D& p, float s, const TQ3Vector3D& w) {
  return {p.x + s * w.x, p.y + s * w.y, p.z + s * w.z};
}

// The tolerance bounds the sine of the angle. A zero vector counts as parallel to everything.
bool IsParallel(const TQ3Vector3D& a, const TQ3Vector3D& b, float tol) {
  TQ3Vector3D cross;
  Q3Vector3D_Cross(&a, &b, &cross);
  return Q3Vector3D_Dot(&cross, &cross) <= tol * tol * Q3Vector3D_Dot(&a, &a) * Q3Vector3D_Dot(&b, &b);
}

// Here the tolerance bounds the cosine, and a zero vector passes as well.
bool IsPerpendicular(const TQ3Vector3D& a, const TQ3Vector3D& b, float tol) {
  const float dot = Q3Vector3D_Dot(&a, &b);
  if (tol <= 0.0f) return dot == 0.0f;
  return dot * dot <= tol * tol * Q3Vector3D_Dot(&a, &a) * Q3Vector3D_Dot(&b, &b);
}

std::int32_t DominantAxis(const TQ3Vector3D& v, std::int32_t* sign) {
  const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
  const std::int32_t axis = (ax <= az && ay <= az) ? 2 : (ax <= ay ? 1 : 0);
  if (sign) {
    const float component = axis == 0 ? v.x : axis == 1 ? v.y : v.z;
    *sign = component > 0.0f ? 1 : component < 0.0f ? -1 : 0;
  }
  return axis;
}

// The remaining axes are taken in cyclic order, which keeps the orientation of a polygon seen
// along the dropped axis.
TQ3Point2D DropAxis(const TQ3Point3D& p, std::int32_t axis) {
  if (axis == 0) return {p.y, p.z};
  if (axis == 1) return {p.z, p.x};
  return {p.x, p.y};
}

TQ3Matrix4x4 MatrixFromAxes(const TQ3Vector3D& x, const TQ3Vector3D& y, const TQ3Vector3D& z,
                            const TQ3Point3D& origin) {
  return TQ3Matrix4x4{{{x.x, x.y, x.z, 0}, {y.x, y.y, y.z, 0}, {z.x, z.y, z.z, 0}, {origin.x, origin.y, origin.z, 1}}};
}

Plane3D::Plane3D(const TQ3Point3D& point, const TQ3Vector3D& planeNormal)
    : normal(planeNormal), d(-(planeNormal.x * point.x + planeNormal.y * point.y + planeNormal.z * point.z)) {}

bool Ray3D::IntersectPlane(const Plane3D& plane, float tol, TQ3Point3D* hit) const {
  if (IsPerpendicular(direction, plane.normal, tol)) return false;
  const float along = Q3Vector3D_Dot(&plane.normal, &direction);
  if (along == 0.0f) return false;
  // t may be negative, a hit behind the origin. From (0, 0, 10) along (0, 0, -1) to the plane z =
  // 2 (d = -2), t is -(10 - 2) / -1 = 8.
  const float t = -(plane.normal.x * origin.x + plane.normal.y * origin.y + plane.normal.z * origin.z + plane.d) / along;
  *hit = OffsetPoint(origin, t, direction);
  return true;
}
