// The tolerant plane geometry: the cases the tolerances decide, and areas and containment of
// random polygons against an independent polygon library (python3-shapely).
#include <cmath>
#include <random>
#include <sstream>

#include "PeerTools.h"
#include "ShadowLibFixture.h"
#include "UmbPlaneGeometry.h"

namespace umbtest {
namespace {

// Checks signs, intersections, containment, areas, arcs and the face plane with small figures
// whose answers can be worked out by hand. The geometry calls share the global gUmb, so the
// constants are set up before each test, after the base fixture. Containment needs a level whose
// point count and box are filled in first, while the points go in as a separate argument. The last
// test writes random polygons and probe points as text lines, has Python answer them in one run,
// and compares area, orientation and containment line by line.
class PlaneGeometry : public ShadowLibTest {
 protected:
  void SetUp() override {
    ShadowLibTest::SetUp();
    UmbInitConstants();
  }
};

TEST_F(PlaneGeometry, SignsAndTolerantComparisons) {
  // Zero is an open band: 0.00009 counts as 0, while 0.0001 itself already has a sign.
  EXPECT_EQ(UmbSign(0.00009), 0);
  EXPECT_EQ(UmbSign(0.0001), 1);
  EXPECT_EQ(UmbSign(-0.0001), -1);
  // The comparison is coarser than UmbSign: a difference of 0.0002 is still equal and 0.0003 is
  // not.
  EXPECT_EQ(UmbCompareTol(1.0002, 1), 0);
  EXPECT_EQ(UmbCompareTol(1.0003, 1), 1);
  EXPECT_EQ(UmbCompareTol(1, 1.0003), -1);
  EXPECT_EQ(UmbSafeSqrt(-4), 0);
  // Each coordinate is compared by itself. These points are about 0.00127 apart and count as the
  // same, yet the next pair, only 0.0011 apart but all of it in x, does not.
  EXPECT_TRUE(UmbSamePoint({1, 1}, {1.0009, 0.9991}));
  EXPECT_FALSE(UmbSamePoint({1, 1}, {1.0011, 1}));
  // The angle runs counter-clockwise from the first point to the second about the third, so
  // swapping the two gives 3π/2 and not π/2 again.
  EXPECT_NEAR(UmbAngleBetween({1, 0}, {0, 1}, {0, 0}), M_PI / 2, 1e-15);
  EXPECT_NEAR(UmbAngleBetween({0, 1}, {1, 0}, {0, 0}), 3 * M_PI / 2, 1e-15);
  EXPECT_EQ(UmbAngleBetween({1e-8, 0}, {0, 1}, {0, 0}), M_PI / 2) << "a vector too short has the angle 0";
}

TEST_F(PlaneGeometry, LineIntersectionCases) {
  const struct {
    const char* name;
    UmbPoint2 a, b, c, d;
    // The two flags are separate: a cd shrunk to a point off ab gives neither an intersection nor
    // parallel lines.
    int found, parallel;
    UmbPoint2 x;
  } cases[] = {
      {"slanted, slanted", {0, 0}, {2, 2}, {0, 2}, {2, 0}, 1, 0, {1, 1}},
      {"slanted, slanted parallel", {0, 0}, {2, 2}, {0, 1}, {2, 3}, 0, 1, {}},
      {"horizontal ab, slanted cd", {0, 1}, {4, 1}, {0, 0}, {2, 2}, 1, 0, {1, 1}},
      {"vertical ab, slanted cd", {3, 0}, {3, 5}, {0, 0}, {2, 4}, 1, 0, {3, 6}},
      {"horizontal cd, vertical ab", {3, 0}, {3, 5}, {0, 2}, {9, 2}, 1, 0, {3, 2}},
      {"horizontal cd, slanted ab", {0, 0}, {2, 4}, {0, 2}, {9, 2}, 1, 0, {1, 2}},
      {"horizontal cd, horizontal ab", {0, 0}, {2, 0}, {0, 2}, {9, 2}, 0, 1, {}},
      {"vertical cd, horizontal ab", {0, 3}, {5, 3}, {2, 0}, {2, 9}, 1, 0, {2, 3}},
      {"vertical cd, slanted ab", {0, 0}, {1, 2}, {2, 0}, {2, 9}, 1, 0, {2, 4}},
      {"vertical cd, vertical ab", {0, 0}, {0, 2}, {2, 0}, {2, 9}, 0, 1, {}},
      {"degenerate cd on ab", {0, 0}, {2, 2}, {1, 1.00005}, {1, 1.00005}, 1, 0, {1, 1.00005}},
      {"degenerate cd off ab", {0, 0}, {2, 2}, {1, 1.1}, {1, 1.1}, 0, 0, {}},
      {"degenerate cd on vertical ab", {1, 0}, {1, 2}, {1.00002, 7}, {1.00002, 7}, 1, 0, {1.00002, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gUmb.parallelFlag = 1;  // every call clears it first
    UmbPoint2 x{-99, -99};
    // The lines have no ends here: the vertical ab stops at y = 5, yet its crossing with y = 2x is
    // expected at (3, 6).
    EXPECT_EQ(UmbLineIntersection(c.a, c.b, c.c, c.d, &x), c.found);
    EXPECT_EQ(gUmb.parallelFlag, c.parallel);
    if (c.found) {
      EXPECT_NEAR(x.x, c.x.x, 1e-12);
      EXPECT_NEAR(x.y, c.x.y, 1e-12);
    }
  }
  UmbPoint2 x;
  // Unlike the line version, the crossing must lie on both segments. Both calls meet at (1, 1),
  // but in the second the first segment ends at (0.9, 0.9).
  EXPECT_EQ(UmbSegmentIntersection({0, 0}, {2, 2}, {0, 2}, {2, 0}, &x), 1);
  EXPECT_EQ(UmbSegmentIntersection({0, 0}, {0.9, 0.9}, {0, 2}, {2, 0}, &x), 0) << "beyond the first segment";
}

TEST_F(PlaneGeometry, PointsOnSegmentsAndSides) {
  EXPECT_EQ(UmbPointOnSegment({1, 0.00009}, {0, 0}, {2, 0}), 1);
  EXPECT_EQ(UmbPointOnSegment({1, 0.0001}, {0, 0}, {2, 0}), 0);
  EXPECT_EQ(UmbPointOnSegment({2.001, 0}, {0, 0}, {2, 0}), 0);
  EXPECT_EQ(UmbPointOnSegment({0, 0}, {0, 0}, {0.00001, 0}), 0) << "never on a degenerate segment";
  EXPECT_EQ(UmbSideOfEdge({0, 0}, {2, 0}, {1, 1}), 1);
  EXPECT_EQ(UmbSideOfEdge({0, 0}, {2, 0}, {1, -1}), -1);
  // Far from the origin the tolerance must still hold: the point is 0.00004 above an edge of
  // length 2, a cross product of about 0.00008, and counts as on it.
  EXPECT_EQ(UmbSideOfEdge({1000, 1000}, {1002, 1000}, {1001, 1000.00004}), 0);
  const UmbPoint2 square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Edge 3 of 4 wraps round from (0, 1) to (0, 0); the middle of the counter-clockwise square lies
  // to its left.
  EXPECT_EQ(UmbSideOfEdge(square, 3, 4, {0.5, 0.5}), 1) << "the closing edge";
}

TEST_F(PlaneGeometry, ContainmentAtEdgesAndVertices) {
  // Turning vertices at (6, 2), (4, 1) and (2, 2); the boundary passes on through (0.5, 1.5).
  UmbPoint2 points[] = {{0, 0}, {6, 0}, {6, 2}, {4, 1}, {3, 3}, {2, 2}, {1, 3}, {0, 3}, {0.5, 1.5}};
  UmbPolyline2D polygon{points, 9};
  UmbLevel level;
  level.area = points;
  level.areaCount = 9;
  // Fills in the level's box, which the containment test uses to turn away points outside it.
  UmbPolygonBox(&polygon, &level);
  const struct {
    UmbPoint2 p;
    // 1 is inside, 0 outside and -1 on the boundary, so a caller can't take a nonzero result for
    // inside.
    int inside;
  } cases[] = {
      {{3, 0}, -1},      // on an edge
      {{6, 2}, -1},      // at a vertex
      {{1, 2}, 1},       // through the turning vertices (2, 2) and (6, 2): counted 0 times
      {{3.5, 1}, 1},     // through the turning vertex (4, 1)
      {{0.3, 1.5}, 0},   // through (0.5, 1.5), where the boundary goes on down: once
      {{1, 1.5}, 1},
      {{4.5, 1.5}, 0},   // in the notch
      {{0.5, 1}, 1},
      {{-1, 2}, 0},      // outside the box
      {{7, 1}, 0},
  };
  // For (1, 2) the one true crossing towards +x is at x = 3.5, on the edge from (4, 1) to (3, 3).
  // Counting a turning vertex once would make the number even and the point outside.
  for (const auto& c : cases) EXPECT_EQ(UmbPointInPolygon(c.p, &level, points), c.inside) << c.p.x << "," << c.p.y;
  // The box stays as it was and (0.5, 1) was inside a moment ago, so the count alone decides the
  // answer.
  level.areaCount = 2;
  EXPECT_EQ(UmbPointInPolygon({0.5, 1}, &level, points), 0) << "fewer than three points";
}

TEST_F(PlaneGeometry, OrientationAndArea) {
  UmbPoint2 clockwise[] = {{0, 0}, {0, 2}, {3, 2}, {3, 0}};
  UmbPolyline2D polygon{clockwise, 4};
  EXPECT_DOUBLE_EQ(UmbPolygonArea(&polygon), -6);
  UmbMakeCounterClockwise(&polygon);
  EXPECT_DOUBLE_EQ(UmbPolygonArea(&polygon), 6);
  // The order is reversed in the caller's own array: the former last point (3, 0) now comes first.
  EXPECT_EQ(clockwise[0].x, 3);
  EXPECT_EQ(clockwise[3].x, 0);
  UmbMakeCounterClockwise(&polygon);
  EXPECT_EQ(clockwise[0].x, 3) << "counter-clockwise stays";
  UmbPolyline2D empty{nullptr, 0};
  UmbLevel level;
  // A value other than 0 beforehand shows that the box of an empty polygon is reset, not left
  // alone.
  level.maxX = 5;
  UmbPolygonBox(&empty, &level);
  EXPECT_EQ(level.maxX, 0);
  UmbPolyline2D made;
  ASSERT_EQ(UmbAllocPolygon(&made, 3), 1);
  EXPECT_EQ(made.count, 3u);
  EXPECT_EQ(made.points[2].y, 0);
  UmbFree(made.points);
  UmbFailAllocAfter(0);
  EXPECT_EQ(UmbAllocPolygon(&made, 3), 0);
}

TEST_F(PlaneGeometry, CirclesAndArcs) {
  int count = -1;
  UmbPoint2 p[2];
  // A circle is given by a point on it and its centre, so {1, 0}, {0, 0} is the unit circle. The
  // line is given by two points.
  UmbLineCircleIntersection(&count, {1, 0}, {0, 0}, {-5, 0}, {5, 0}, p);
  EXPECT_EQ(count, 2);
  EXPECT_NEAR(p[0].x, 1, 1e-15);
  EXPECT_NEAR(p[1].x, -1, 1e-15);
  UmbLineCircleIntersection(&count, {1, 0}, {0, 0}, {-5, 1.00000001}, {5, 1.00000001}, p);
  EXPECT_EQ(count, 0);
  // Half the chord is about √(2e-9) = 0.000045, so the two roots nearly coincide and are reported
  // as one point.
  UmbLineCircleIntersection(&count, {1, 0}, {0, 0}, {-5, 0.999999999}, {5, 0.999999999}, p);
  EXPECT_EQ(count, 1) << "a tangent";
  UmbLineCircleIntersection(&count, {0, 2}, {0, 0}, {1, -9}, {1, 9}, p);
  EXPECT_EQ(count, 2);
  EXPECT_NEAR(p[0].y, std::sqrt(3.0), 1e-15);
  // A slanted tangent: y = x + √2 touches the unit circle at (-√½, √½) (a hair inside it, so that
  // rounding leaves the value under the root positive).
  const double k = std::sqrt(2.0) - 1e-12;
  UmbLineCircleIntersection(&count, {1, 0}, {0, 0}, {0, k}, {1, 1 + k}, p);
  EXPECT_EQ(count, 1);
  // The line cuts about 7e-13 inside the circle, which moves the exact roots by roughly 1e-6 along
  // it; hence the wider tolerance.
  EXPECT_NEAR(p[0].x, -std::sqrt(0.5), 1e-5);
  UmbLineCircleIntersection(&count, {1, 0}, {0, 0}, {0, -1}, {1, 0}, p);
  ASSERT_EQ(count, 2);
  EXPECT_NEAR(p[0].x, 1, 1e-12);  // the root with +√ first
  EXPECT_NEAR(p[1].y, -1, 1e-12);

  UmbCircleCircleIntersection(&count, {1, 0}, {0, 0}, {2, 0}, {1, 0}, p);  // unit circles about 0 and 1
  ASSERT_EQ(count, 2);
  EXPECT_NEAR(p[0].x, 0.5, 1e-12);
  EXPECT_NEAR(p[0].y, std::sqrt(0.75), 1e-12);
  UmbCircleCircleIntersection(&count, {1, 0}, {0, 0}, {0, 2}, {0, 1}, p);  // about 0 and (0, 1)
  ASSERT_EQ(count, 2);
  EXPECT_NEAR(p[0].y, 0.5, 1e-12);
  // With the centres one above the other, the two points differ only in the sign of x, and their
  // order is left open.
  EXPECT_NEAR(std::fabs(p[0].x), std::sqrt(0.75), 1e-12);
  UmbCircleCircleIntersection(&count, {1, 0}, {0, 0}, {3, 0}, {0, 0}, p);
  EXPECT_EQ(count, 0) << "one centre";
  UmbCircleCircleIntersection(&count, {1, 0}, {0, 0}, {3, 0}, {2, 0}, p);
  EXPECT_EQ(count, 1) << "touching";

  UmbPoint2 min, max;
  EXPECT_EQ(UmbArcBox({1, 0}, {-1, 0}, {0, 0}, &min, &max), 1);
  EXPECT_EQ(max.y, 1);
  EXPECT_EQ(min.y, 0);
  // The box then covers just the two end points: the whole arc would reach x = -1 and y = 1, but
  // min.x and max.y are expected to be 0.
  EXPECT_EQ(UmbArcBox({1, 0}, {0, -1}, {0, 0}, &min, &max), 0) << "0 to 3π/2 sweeps more than π";
  EXPECT_NEAR(min.x, 0, 1e-15);
  EXPECT_NEAR(min.y, -1, 1e-15);
  EXPECT_NEAR(max.x, 1, 1e-15);
  EXPECT_NEAR(max.y, 0, 1e-15);
  // Both ends have x = 0, so max.x = 1 can only come from the arc passing (1, 0).
  EXPECT_EQ(UmbArcBox({0, -1}, {0, 1}, {0, 0}, &min, &max), 1) << "through angle 0";
  EXPECT_EQ(max.x, 1);
}

TEST_F(PlaneGeometry, FacePlaneSides) {
  const UmbPoint3 face[3] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 2}};
  // Leaves the plane z = 1 + y in shared state for UmbSideOfFacePlane, which takes only a point,
  // so this call must come first.
  UmbFacePlane(face);
  EXPECT_EQ(UmbSideOfFacePlane({0, 0, 5}), 1);
  EXPECT_EQ(UmbSideOfFacePlane({0, 0, 0}), -1);
  // The plane has no limits: the point lies far outside the triangle, but 1.5 = 1 + 0.5 puts it on
  // the plane.
  EXPECT_EQ(UmbSideOfFacePlane({5, 0.5, 1.5}), 0);
}

// Random simple (star-shaped) polygons about the origin, their areas and, for points at least
// 0.001 from their boundary, whether they hold them.
const char kShapelyScript[] = R"(
import sys
from shapely.geometry import Polygon, Point
out = open(sys.argv[2], 'w')
for line in open(sys.argv[1]):
    v = [float(t) for t in line.split()]
    n = int(v[0])
    poly = Polygon([(v[1 + 2 * i], v[2 + 2 * i]) for i in range(n)])
    pts = v[1 + 2 * n:]
    flags = [1 if poly.contains(Point(pts[k], pts[k + 1])) else 0 for k in range(0, len(pts), 2)]
    out.write(' '.join(['%.17g' % poly.area] + [str(f) for f in flags]) + '\n')
)";

double SegmentDistance(const UmbPoint2& p, const UmbPoint2& a, const UmbPoint2& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  // Clamping u to 0..1 measures to the nearer end when the foot of the perpendicular falls beyond
  // the segment. The ends must differ, or this divides by zero.
  const double u = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(a.x + u * dx - p.x, a.y + u * dy - p.y);
}

TEST_F(PlaneGeometry, AreasAndContainmentAgreeWithShapely) {
  if (!vltest::HaveShapely()) GTEST_SKIP() << "python3-shapely is not installed";
  // The fixed seed gives the same polygons on each run, so a reported polygon number can be looked
  // at again.
  std::mt19937 random(108);
  std::uniform_real_distribution<double> unit(0, 1);
  constexpr int kPolygons = 10000, kPoints = 6;
  std::vector<std::vector<UmbPoint2>> polygons;
  std::vector<std::vector<UmbPoint2>> probes;
  std::vector<std::string> lines;
  for (int k = 0; k < kPolygons; ++k) {
    // Angles in order with gaps below π: simple about the centre.
    const int n = 4 + int(unit(random) * 13);
    std::vector<double> angles(n);
    // Each angle stays in the first half of its slot, so neighbours are 0.5 to 1.5 slots apart.
    // With n = 4 the widest gap is 3π/4, still below π.
    for (int i = 0; i < n; ++i) angles[i] = (i + 0.5 * unit(random)) * 2 * M_PI / n;
    std::vector<UmbPoint2> points;
    const double cx = unit(random) * 200 - 100, cy = unit(random) * 200 - 100;
    for (double a : angles) {
      const double r = 1 + unit(random) * 20;
      points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    if (k % 2) std::reverse(points.begin(), points.end());  // clockwise half the time
    // Holds the accepted probes, which may lie inside or outside the polygon.
    std::vector<UmbPoint2> inside;
    while (int(inside.size()) < kPoints) {
      // Radii stay below 21 and probes reach 22 from the centre, so some can fall outside the
      // polygon's box too.
      const UmbPoint2 p{cx + unit(random) * 44 - 22, cy + unit(random) * 44 - 22};
      double nearest = 1e300;
      for (int i = 0; i < n; ++i) nearest = std::min(nearest, SegmentDistance(p, points[i], points[(i + 1) % n]));
      // Near the boundary our answer could be -1, which Shapely's 0 or 1 can't match, so such
      // probes are drawn again.
      if (nearest >= 0.001) inside.push_back(p);
    }
    std::ostringstream line;
    // 17 significant digits carry a double through text unchanged, so both sides work on the same
    // coordinates.
    line.precision(17);
    line << n;
    for (const UmbPoint2& p : points) line << " " << p.x << " " << p.y;
    for (const UmbPoint2& p : inside) line << " " << p.x << " " << p.y;
    lines.push_back(line.str());
    polygons.push_back(points);
    probes.push_back(inside);
  }
  const auto answers = vltest::RunPythonOnLines(kShapelyScript, lines);
  ASSERT_EQ(answers.size(), std::size_t(kPolygons));
  int misses = 0;
  for (int k = 0; k < kPolygons; ++k) {
    UmbPolyline2D polygon{polygons[k].data(), std::uint32_t(polygons[k].size())};
    const double area = UmbPolygonArea(&polygon);
    // The answer holds the area and then one flag per probe; the check keeps the indexing below in
    // range.
    ASSERT_EQ(answers[k].size(), std::size_t(1 + kPoints));
    EXPECT_NEAR(std::fabs(area), answers[k][0], 1e-9 * answers[k][0]) << k;
    // Odd polygons were reversed to clockwise, so their signed area must be negative; Shapely's
    // area has no sign.
    EXPECT_EQ(area > 0, k % 2 == 0) << k;
    UmbLevel level;
    level.areaCount = polygon.count;
    UmbPolygonBox(&polygon, &level);
    for (int i = 0; i < kPoints; ++i) {
      const int ours = UmbPointInPolygon(probes[k][i], &level, polygons[k].data());
      if (ours != int(answers[k][1 + i])) ++misses;
      EXPECT_EQ(ours, int(answers[k][1 + i])) << "polygon " << k << " point " << i;
    }
    // Stops after the polygon that takes the misses past 10, so that a broken method doesn't flood
    // the output.
    if (misses > 10) break;
  }
}

}  // namespace
}  // namespace umbtest
