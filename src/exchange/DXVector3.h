// The exchange layer's 3D vector and point (extrusion directions, drawing points) and its
// homogeneous 4-vector. Plain values with free operations, apart from the geometry kernel's types.
#pragma once

#include <cmath>

struct DXVector3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

struct DXVector4 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double w = 0.0;
};

inline void DXDivideInPlace(DXVector3* v, double s) {
  const double k = 1.0 / s;
  v->x *= k;
  v->y *= k;
  v->z *= k;
}
inline double DXLengthSquared(const DXVector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
// A vector of no length stays as it is.
inline void DXNormalizeInPlace(DXVector3* v) {
  const double length = std::sqrt(DXLengthSquared(*v));
  if (length > 0.0) DXDivideInPlace(v, length);
}
inline DXVector3 operator-(const DXVector3& a, const DXVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline DXVector3 DXCross(const DXVector3& a, const DXVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// (x/w, y/w, z/w).
inline DXVector3 DXHomogeneousDivide(const DXVector4& v) { return {v.x / v.w, v.y / v.w, v.z / v.w}; }

inline void DXSubtractInPlace(DXVector4* a, const DXVector4& b) {
  a->x -= b.x;
  a->y -= b.y;
  a->z -= b.z;
  a->w -= b.w;
}
inline void DXDivideInPlace(DXVector4* v, double s) {
  v->x /= s;
  v->y /= s;
  v->z /= s;
  v->w /= s;
}
inline DXVector4 DXScaled(const DXVector4& v, double s) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }
