// Small operations on the scene library's vectors and points used by navigation and picking.
// They take the scene library's float types; the ground layer's double-precision versions
// (Matrix4d.h) are kept apart by their argument types.
#pragma once

#include <cmath>
#include <cstdint>

#include "Q3Types.h"

inline float Dot(const TQ3Vector3D& a, const TQ3Vector3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline TQ3Vector3D Cross(const TQ3Vector3D& a, const TQ3Vector3D& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(const TQ3Vector3D& v) { return std::sqrt(Dot(v, v)); }
inline TQ3Vector3D Negated(const TQ3Vector3D& v) { return {-v.x, -v.y, -v.z}; }

// w × (v · w) / (w · w); the zero vector when w is zero.
TQ3Vector3D ProjectOnto(const TQ3Vector3D& v, const TQ3Vector3D& w);
// v minus its projection on w.
TQ3Vector3D RejectFrom(const TQ3Vector3D& v, const TQ3Vector3D& w);
// v + s × w.
TQ3Vector3D AddScaled(const TQ3Vector3D& v, float s, const TQ3Vector3D& w);
// p + s × w.
TQ3Point3D OffsetPoint(const TQ3Point3D& p, float s, const TQ3Vector3D& w);
// |a × b|² ≤ tol² × |a|² × |b|² (tol > 0).
bool IsParallel(const TQ3Vector3D& a, const TQ3Vector3D& b, float tol);
// tol ≤ 0: a · b = 0; otherwise (a · b)² ≤ tol² × |a|² × |b|².
bool IsPerpendicular(const TQ3Vector3D& a, const TQ3Vector3D& b, float tol);
// The axis (0 x, 1 y, 2 z) of the largest component, z winning ties, then y; *sign (when given)
// receives that component's sign (1, -1 or 0).
std::int32_t DominantAxis(const TQ3Vector3D& v, std::int32_t* sign = nullptr);
// The point seen along the axis: (y, z) for 0, (z, x) for 1, (x, y) otherwise.
TQ3Point2D DropAxis(const TQ3Point3D& p, std::int32_t axis);
// Rows (x, 0), (y, 0), (z, 0), (origin, 1).
TQ3Matrix4x4 MatrixFromAxes(const TQ3Vector3D& x, const TQ3Vector3D& y, const TQ3Vector3D& z,
                            const TQ3Point3D& origin);

struct Plane3D {
  Plane3D(const TQ3Point3D& point, const TQ3Vector3D& planeNormal);
  TQ3Vector3D normal;
  float d;  // -(normal · point)
};

struct Ray3D {
  TQ3Point3D origin;
  TQ3Vector3D direction;
  // False when the direction lies in the plane within tol (IsPerpendicular to its normal);
  // otherwise *hit receives origin + t × direction, t = -(normal · origin + d) / (normal · direction).
  bool IntersectPlane(const Plane3D& plane, float tol, TQ3Point3D* hit) const;
};
