// Plane polygons with holes into triangles: the triangles cover the polygon's area exactly, all
// turn the way its outline does, and broken polygons end without a hang.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "internal/Pass.h"

namespace {

using q3d::PassVertex;

// Contours in the plane z = 0 (or turned into another plane), outline first.
struct Outlines {
  std::vector<PassVertex> vertices;
  std::vector<TQ3Uns32> sizes;
  void Contour(std::initializer_list<std::pair<float, float>> points) {
    for (auto [x, y] : points) vertices.push_back(PassVertex{{x, y, 0}});
    sizes.push_back(TQ3Uns32(points.size()));
  }
};

// The signed area of a triangle about +z.
double Area(const TQ3Point3D& a, const TQ3Point3D& b, const TQ3Point3D& c) {
  return 0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x));
}

TEST(Tessellation, TrianglesCoverThePolygonAndTurnItsWay) {
  struct Case {
    const char* what;
    Outlines polygon;
    double area;
  };
  std::vector<Case> cases(6);
  cases[0] = {"a square", {}, 4};
  cases[0].polygon.Contour({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  cases[1] = {"an L", {}, 3};
  cases[1].polygon.Contour({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
  cases[2] = {"a square with a hole", {}, 16 - 1};
  cases[2].polygon.Contour({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  cases[2].polygon.Contour({{1, 1}, {1, 2}, {2, 2}, {2, 1}});
  cases[3] = {"two holes, one given the wrong way round", {}, 24 - 2 - 2};
  cases[3].polygon.Contour({{0, 0}, {6, 0}, {6, 4}, {0, 4}});
  cases[3].polygon.Contour({{1, 1}, {1, 3}, {2, 3}, {2, 1}});
  cases[3].polygon.Contour({{4, 1}, {5, 1}, {5, 3}, {4, 3}});
  cases[4] = {"a comb of concave teeth", {}, 0};
  cases[4].polygon.Contour({{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}});
  cases[4].area = 5 + 3 * 2;  // a base of 5 x 1 and three teeth of 1 x 2
  cases[5] = {"repeated and collinear points", {}, 4};
  cases[5].polygon.Contour({{0, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 2}, {1, 2}, {0, 2}, {0, 1}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outlines& p = c.polygon;
    TQ3Vector3D normal = q3d::PolygonNormal(p.vertices.data(), p.sizes[0]);
    EXPECT_NEAR(normal.z, 1, 1e-6);
    std::vector<TQ3Uns32> triangles;
    q3d::Triangulate(p.vertices.data(), p.sizes.data(), TQ3Uns32(p.sizes.size()), normal, triangles);
    ASSERT_EQ(triangles.size() % 3, 0u);
    double area = 0;
    for (size_t t = 0; t < triangles.size(); t += 3) {
      double a = Area(p.vertices[triangles[t]].point, p.vertices[triangles[t + 1]].point,
                      p.vertices[triangles[t + 2]].point);
      EXPECT_GE(a, 0) << "triangle " << t / 3 << " turns the other way";
      area += a;
    }
    EXPECT_NEAR(area, c.area, 1e-5);
  }
}

// A polygon seen from below (its outline clockwise about +z) turns the other way: its normal
// points down and its triangles still run counter-clockwise about it.
TEST(Tessellation, TheNormalFollowsTheOutlinesTurn) {
  Outlines p;
  p.Contour({{0, 0}, {0, 2}, {2, 2}, {2, 0}});
  TQ3Vector3D normal = q3d::PolygonNormal(p.vertices.data(), 4);
  EXPECT_NEAR(normal.z, -1, 1e-6);
  std::vector<TQ3Uns32> triangles;
  q3d::Triangulate(p.vertices.data(), p.sizes.data(), 1, normal, triangles);
  ASSERT_EQ(triangles.size(), 6u);
  for (size_t t = 0; t < triangles.size(); t += 3)
    EXPECT_LT(Area(p.vertices[triangles[t]].point, p.vertices[triangles[t + 1]].point, p.vertices[triangles[t + 2]].point), 0);
}

TEST(Tessellation, BrokenPolygonsEnd) {
  Outlines line, bowTie, many;
  line.Contour({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
  bowTie.Contour({{0, 0}, {2, 2}, {2, 0}, {0, 2}});
  // More vertices than ear clipping takes: the outline is fanned.
  const TQ3Uns32 n = q3d::kMaxEarClipVertices + 10;
  for (TQ3Uns32 i = 0; i < n; ++i) {
    double a = 2 * M_PI * i / n;
    many.vertices.push_back(PassVertex{{float(std::cos(a)), float(std::sin(a)), 0}});
  }
  many.sizes.push_back(n);
  EXPECT_EQ(q3d::PolygonNormal(line.vertices.data(), 4).z, 0);
  for (const Outlines* p : {&bowTie, &many}) {
    std::vector<TQ3Uns32> triangles;
    TQ3Vector3D normal = q3d::PolygonNormal(p->vertices.data(), p->sizes[0]);
    q3d::Triangulate(p->vertices.data(), p->sizes.data(), TQ3Uns32(p->sizes.size()), normal, triangles);
    EXPECT_EQ(triangles.size() % 3, 0u);
    for (TQ3Uns32 k : triangles) EXPECT_LT(k, p->vertices.size());
  }
  std::vector<TQ3Uns32> fan;
  q3d::Triangulate(many.vertices.data(), many.sizes.data(), 1, TQ3Vector3D{0, 0, 1}, fan);
  EXPECT_EQ(fan.size(), size_t(n - 2) * 3);
}

}  // namespace
