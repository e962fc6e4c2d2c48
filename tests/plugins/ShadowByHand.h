// The sun's direction and a box's shadow worked by hand, as the shadow tests' independent
// figures: the textbook rotation of the sun's unit vector from the equator-and-hour-angle frame
// into the horizon frame (east, north, up), written without any of the shadow library's terms (no
// azimuth arc tangent, no tan δ·cos φ, no cot of the altitude), which `SunByHand.WorkedExamples`
// holds to a textbook's figures; and the shadow of a box on the ground as the convex hull of its
// footprint and its top moved along the sun's shadow.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace suntest {

struct SunVector {
  double east, north, up;  // a unit vector towards the sun
  // The shadow of the top of a pole of unit height: on the ground, opposite the sun, 1/tan(altitude)
  // long.
  double ShadowEast() const { return -east / up; }
  double ShadowNorth() const { return -north / up; }
  double AltitudeDegrees() const { return std::asin(up) * 180 / M_PI; }
  // Clockwise from south (west positive), as the solar tables give it.
  double AzimuthFromSouthDegrees() const { return std::atan2(-east, -north) * 180 / M_PI; }
};

// Latitude and declination in degrees; the hour angle from the solar time, 15 degrees an hour,
// negative before noon. The sun's vector in the equatorial frame (towards the meridian's equator
// point, towards the west point, towards the pole) is (cos δ cos H, cos δ sin H, sin δ); the
// horizon frame is that frame turned about its west axis by 90° - φ.
inline SunVector SunByHand(double latitude, double declination, double solarHours) {
  const double d = M_PI / 180, phi = latitude * d, delta = declination * d, h = (solarHours - 12) * 15 * d;
  const double meridian = std::cos(delta) * std::cos(h), west = std::cos(delta) * std::sin(h), pole = std::sin(delta);
  return SunVector{-west, pole * std::cos(phi) - meridian * std::sin(phi), pole * std::sin(phi) + meridian * std::cos(phi)};
}

struct PlanPoint {
  double x, y;
  bool operator<(const PlanPoint& o) const { return x < o.x || (x == o.x && y < o.y); }
};

// The convex hull of the points, counter-clockwise, without collinear points.
inline std::vector<PlanPoint> ConvexHull(std::vector<PlanPoint> p) {
  std::sort(p.begin(), p.end());
  const auto cross = [](const PlanPoint& o, const PlanPoint& a, const PlanPoint& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  std::vector<PlanPoint> hull(2 * p.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
    hull[k++] = p[i];
  }
  for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], p[i - 1]) <= 0) --k;
    hull[k++] = p[i - 1];
  }
  hull.resize(k > 1 ? k - 1 : k);
  return hull;
}

// The shadow on the ground of the box over [x0, x1] x [y0, y1], `height` high, when a unit pole's
// top falls (dx, dy) from its foot.
inline std::vector<PlanPoint> BoxShadow(double x0, double y0, double x1, double y1, double height, double dx,
                                        double dy) {
  std::vector<PlanPoint> points;
  for (const PlanPoint& c : {PlanPoint{x0, y0}, PlanPoint{x1, y0}, PlanPoint{x1, y1}, PlanPoint{x0, y1}}) {
    points.push_back(c);
    points.push_back({c.x + height * dx, c.y + height * dy});
  }
  return ConvexHull(points);
}

// How far the point lies from the closed outline's edges.
inline double DistanceToOutline(const std::vector<PlanPoint>& outline, const PlanPoint& q) {
  double best = HUGE_VAL;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const PlanPoint &a = outline[i], &b = outline[(i + 1) % outline.size()];
    const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    best = std::min(best, std::hypot(a.x + t * dx - q.x, a.y + t * dy - q.y));
  }
  return best;
}

}  // namespace suntest
