// The two point indexes the solid builders lean on, each against a plain scan of the same points.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "CoincidenceGrid.h"
#include "ModelTestSupport.h"
#include "VertexSideTree.h"

namespace {

std::vector<Vector3d> Ring(int n, double radius, double height) {
  std::vector<Vector3d> points;
  for (double z : {0.0, height})
    for (int i = 0; i < n; ++i) {
      const double a = 2.0 * 3.141592653589793 * i / n;
      points.push_back({radius * std::cos(a), radius * std::sin(a), z});
    }
  return points;
}

TEST(VertexSideTree, AnswersAsAPlainScan) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::vector<Vector3d> cloud, flat, few;
  for (int i = 0; i < 3000; ++i) cloud.push_back({50 * unit(random), 50 * unit(random), 50 * unit(random)});
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 40; ++j) flat.push_back({i * 0.5, j * 0.5, 2.0});
  for (int i = 0; i < 5; ++i) few.push_back({unit(random), unit(random), unit(random)});
  const struct {
    const char* what;
    std::vector<Vector3d> points;
  } cases[] = {{"cloud", cloud}, {"ring of 5000 sides", Ring(5000, 1.0, 3.0)}, {"flat", flat}, {"few", few}};

  for (const auto& c : cases) {
    VertexSideTree tree;
    ASSERT_TRUE(tree.Build(c.points.data(), long(c.points.size()))) << c.what;
    // Planes through points of the set (the face planes of the ring among them), a plane just
    // within and just past the tolerance of a point, and planes at random.
    std::vector<std::pair<Vector3d, double>> planes;
    for (std::size_t i = 0; i + 1 < c.points.size(); i += c.points.size() / 40 + 1) {
      Vector3d n{c.points[i].x, c.points[i].y, 0.0};
      const double length = std::hypot(n.x, n.y);
      n = length > 0 ? Vector3d{n.x / length, n.y / length, 0.0} : Vector3d{0, 0, 1};
      const double d = -VectorDot(&n, &c.points[i]);
      for (double shift : {0.0, 0.99e-5, 1.01e-5, -0.99e-5, -1.01e-5}) planes.push_back({n, d + shift});
    }
    for (int i = 0; i < 200; ++i) {
      Vector3d n{unit(random), unit(random), unit(random)};
      const double length = std::sqrt(VectorDot(&n, &n));
      planes.push_back({Vector3d{n.x / length, n.y / length, n.z / length}, 40 * unit(random)});
    }
    planes.push_back({Vector3d{0, 0, 1}, -2.0});  // the flat set's own plane
    for (const auto& [n, d] : planes) {
      bool scanFront = false, scanBehind = false;
      for (const Vector3d& p : c.points) {
        const double e = PlaneEvaluate(&p, &n, d);
        scanFront = scanFront || e > 1e-5;
        scanBehind = scanBehind || e < -1e-5;
      }
      bool front = true, behind = true;
      tree.Sides(n, d, 1e-5, &front, &behind);
      EXPECT_EQ(front, scanFront) << c.what << " plane " << n.x << ' ' << n.y << ' ' << n.z << ' ' << d;
      EXPECT_EQ(behind, scanBehind) << c.what << " plane " << n.x << ' ' << n.y << ' ' << n.z << ' ' << d;
    }
  }
}

TEST(VertexSideTree, RefusesPointsThatAreNotFinite) {
  const std::vector<Vector3d> points{{0, 0, 0}, {1, std::numeric_limits<double>::quiet_NaN(), 0}};
  VertexSideTree tree;
  EXPECT_FALSE(tree.Build(points.data(), long(points.size())));
  bool front = true, behind = true;
  tree.Sides(Vector3d{0, 0, 1}, 0.0, 1e-5, &front, &behind);
  EXPECT_FALSE(front || behind);
}

TEST(CoincidenceGrid, FindsWhatAPlainScanFinds) {
  // Points a little under, at and over the tolerance apart, near cell edges and cell middles,
  // on both sides of zero and far out, where cells are clamped.
  const double tolerance = 1e-5;
  std::vector<Vector3d> points;
  for (double base : {0.0, -3.0, 1.0e4, 7.5e-6, 1.0e-5, 2.0e-5 - 1e-12, 1.0e30, -1.0e30})
    for (double step : {0.0, 0.5e-5, 0.999999e-5, 1.0e-5, 1.000001e-5, 1.5e-5})
      points.push_back({base + step, base - step, base});
  std::mt19937 random(11);
  std::uniform_real_distribution<double> near(-2e-5, 2e-5);
  for (int i = 0; i < 2000; ++i) points.push_back({near(random), 1.0 + near(random), near(random)});
  points.push_back({std::numeric_limits<double>::infinity(), 0, 0});

  CoincidenceGrid grid(tolerance);
  for (std::size_t i = 0; i < points.size(); ++i) grid.Add(points[i], long(i));
  for (const Vector3d& p : points) {
    std::multiset<long> found, expected;
    grid.ForEachNear(p, [&](long id) { found.insert(id); });
    for (std::size_t i = 0; i < points.size(); ++i)
      if (std::isfinite(p.x) && std::isfinite(points[i].x) && PointsEqualWithin(&points[i], &p, tolerance))
        expected.insert(long(i));
    EXPECT_EQ(found, expected) << p.x << ' ' << p.y << ' ' << p.z;
    EXPECT_EQ(grid.FirstNear(p), expected.empty() ? -1 : *expected.begin());
  }
}

TEST(Orientation, ManySidedPrismTurnsItsFacesOut) {
  // Enough vertices for the orientation test to file them in a tree: every face turned in, and
  // then every other one, comes back pointing out.
  std::vector<Vector3d> outline;
  for (int i = 0; i < 300; ++i) {
    const double a = 2.0 * 3.141592653589793 * i / 300;
    outline.push_back({std::cos(a), std::sin(a), 0.0});
  }
  for (int stride : {1, 2}) {
    modeltest::ObjectPtr prism = modeltest::NewObject();
    modeltest::MakePrism(prism.get(), outline);
    std::vector<Vector3d> normals;
    for (SInt16 f = 0; f < prism->faceCount; ++f) normals.push_back(modeltest::Normal(prism.get(), f));
    for (SInt16 f = 0; f < prism->faceCount; f = SInt16(f + stride)) prism->ReverseFace(f);
    prism->CalcFacePlanes();
    prism->OrientFaces();
    for (SInt16 f = 0; f < prism->faceCount; ++f) {
      const Vector3d n = modeltest::Normal(prism.get(), f);
      EXPECT_NEAR(n.x, normals[std::size_t(f)].x, 1e-12) << "stride " << stride << " face " << f;
      EXPECT_NEAR(n.z, normals[std::size_t(f)].z, 1e-12) << "stride " << stride << " face " << f;
    }
  }
}

}  // namespace
