// The exchange layer's 2D vector: polyline outlines, widths and bulges work in the drawing plane.
// A plain value with free operations, apart from the geometry kernel's types.
#pragma once

#include <cmath>

#include "DXVector3.h"

struct DXVector2 {
  double x = 0.0;
  double y = 0.0;
};

// A 3D point seen along an axis: axis 0 keeps (y, z), axis 1 (x, z), any other (x, y).
inline DXVector2 DXProject(const DXVector3& p, int axis) {
  if (axis == 0) return {p.y, p.z};
  if (axis == 1) return {p.x, p.z};
  return {p.x, p.y};
}
inline void DXScaleInPlace(DXVector2* v, double s) {
  v->x *= s;
  v->y *= s;
}
inline void DXDivideInPlace(DXVector2* v, double s) { DXScaleInPlace(v, 1.0 / s); }
inline double DXLengthSquared(const DXVector2& v) { return v.x * v.x + v.y * v.y; }
// atan2 moved into [0, 2 pi).
inline double DXAngle(const DXVector2& v) {
  const double a = std::atan2(v.y, v.x);
  return a < 0.0 ? a + 2.0 * M_PI : a;
}
inline double DXCross(const DXVector2& a, const DXVector2& b) { return a.x * b.y - a.y * b.x; }
// A vector of no length stays as it is: an outline may repeat a point.
inline void DXNormalizeInPlace(DXVector2* v) {
  const double length = std::sqrt(DXLengthSquared(*v));
  if (length > 0.0) DXDivideInPlace(v, length);
}
inline DXVector2 operator-(const DXVector2& v) { return {-v.x, -v.y}; }
inline DXVector2 operator+(const DXVector2& a, const DXVector2& b) { return {a.x + b.x, a.y + b.y}; }
inline DXVector2 operator-(const DXVector2& a, const DXVector2& b) { return {a.x - b.x, a.y - b.y}; }
inline DXVector2 operator*(const DXVector2& v, double s) { return {v.x * s, v.y * s}; }
inline DXVector2 operator/(const DXVector2& v, double s) { return v * (1.0 / s); }
