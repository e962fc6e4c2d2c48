// The ordering's branch-light plane tests against the sorter's own, point by point: polygons
// whose points lie close to the plane on both sides of the slack, with repeated points, points
// that are not numbers or infinite, more points than are kept by axis, and odd normals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "VLDepthBuffer.h"
#include "internal/DepthPlaneSides.h"

namespace {

TEST(DepthPlaneSides, AnswerAsThePlaneTestsDo) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  std::vector<Vector3d> normals = {{0, 0, 1},      {0, 0, -1},        {0.6, 0, 0.8}, {1e-160, 0, 1e-160},
                                   {1e-200, 0, 0}, {1e150, 2e150, 0}, {inf, 0, 1},   {0, nan, 1},
                                   {0, 0, 0},      {3, -4, 12},       {-1e-3, 1e-3, 0}};
  std::mt19937 random(87);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> counts(1, 40), pick(0, 9);
  for (int i = 0; i < 300; ++i) normals.push_back({unit(random), unit(random) * 1e-3, unit(random)});
  long behind = 0, notBehind = 0, inFront = 0, notInFront = 0;
  vlpaint::PlanePoints loaded;
  for (const Vector3d& n : normals)
    for (int k = 0; k < 40; ++k) {
      const double l2 = n.x * n.x + n.y * n.y + n.z * n.z;
      const double largest = std::max({std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)});
      const double slack = vlpaint::kPlaneSlack * l2 / largest;
      const double d = unit(random);
      // Points at chosen sides: within, at and past the slack on either side, or clearly off.
      std::vector<Vector3d> points;
      const int count = counts(random);
      for (int i = 0; i < count; ++i) {
        const int kind = pick(random);
        if (kind == 0 && !points.empty()) {
          points.push_back(points[std::size_t(counts(random)) % points.size()]);  // repeated
          continue;
        }
        Vector3d p{unit(random) * 50, unit(random) * 50, unit(random) * 50};
        const double wanted = kind < 5   ? slack * (1 + 0.02 * unit(random)) * (kind % 2 ? 1 : -1)
                              : kind < 8 ? slack * unit(random)
                                         : unit(random) * 10;
        if (std::isfinite(wanted) && std::fabs(n.z) > 1e-300 && std::isfinite(n.z)) {
          const double off = wanted - (n.x * p.x + n.y * p.y + n.z * p.z + d);
          p.z += off / n.z;
        }
        points.push_back(p);
      }
      if (k == 7) points[0].y = nan;
      if (k == 11) points.back().x = inf;
      const auto size = SInt16(points.size());
      SCOPED_TRACE(testing::Message() << "normal " << n.x << " " << n.y << " " << n.z << ", case " << k);
      loaded.Load(points.data(), size);
      const bool wantBehind = VLDepthBuffer::IsBehind(points.data(), size, n, d);
      ASSERT_EQ(loaded.Behind(n, d), wantBehind);
      const bool wantInFront = VLDepthBuffer::IsInFrontOf(points.data(), size, n, d);
      ASSERT_EQ(vlpaint::InFrontOfPlane(points.data(), size, n, d), wantInFront);
      (wantBehind ? behind : notBehind)++;
      (wantInFront ? inFront : notInFront)++;
    }
  // Both answers of both tests are met often.
  EXPECT_GT(std::min({behind, notBehind, inFront, notInFront}), 1000);
  // No points: behind and in front of anything.
  loaded.Load(nullptr, 0);
  EXPECT_TRUE(loaded.Behind({0, 0, 1}, 5));
  EXPECT_TRUE(vlpaint::InFrontOfPlane(nullptr, 0, {0, 0, 1}, -5));
}

// Points just past the slack are found wherever they stand among the others, repeated or not.
TEST(DepthPlaneSides, OnePointPastTheSlackDecides) {
  const Vector3d n{0, 0, 1};
  for (int count : {1, 2, 3, 11, 31, 32, 40})
    for (int at = 0; at < count; at += 3) {
      SCOPED_TRACE(testing::Message() << count << " points, the one past the slack at " << at);
      std::vector<Vector3d> points(std::size_t(count), Vector3d{1, 2, -0.005});
      points[std::size_t(at)].z = 0.0101;
      vlpaint::PlanePoints loaded;
      loaded.Load(points.data(), SInt16(count));
      EXPECT_FALSE(loaded.Behind(n, 0));
      points[std::size_t(at)].z = 0.0099;
      loaded.Load(points.data(), SInt16(count));
      EXPECT_TRUE(loaded.Behind(n, 0));
      for (Vector3d& p : points) p.z = -p.z;
      points[std::size_t(at)].z = -0.0101;
      EXPECT_FALSE(vlpaint::InFrontOfPlane(points.data(), SInt16(count), n, 0));
      points[std::size_t(at)].z = -0.0099;
      EXPECT_TRUE(vlpaint::InFrontOfPlane(points.data(), SInt16(count), n, 0));
    }
}

}  // namespace
