// When a point lies in shadow, from the point entry, against a case worked by hand and an
// independent ray caster written here: the sun's direction from the formulas of the sun's
// position, a ray from the point towards it against the boxes' faces.
#include <cmath>
#include <random>

#include "ShadowLibFixture.h"
#include "UmbIntervals.h"
#include "UmbPointShadow.h"

namespace umbtest {
namespace {

struct Box {
  double x0, y0, x1, y1, bottom, top;
};

// The ray caster: whether the point (x, y, z) lies in a box's shadow at solar time t (hours), with
// north along +y.
struct RayCaster {
  double latitude, declination;  // degrees
  std::vector<Box> boxes;

  bool Shaded(double x, double y, double z, double t) const {
    const double H = (t - 12) * 15 * kDegree, phi = latitude * kDegree, delta = declination * kDegree;
    const double sinAlt = std::cos(H) * std::cos(delta) * std::cos(phi) + std::sin(delta) * std::sin(phi);
    if (sinAlt <= 0) return false;
    const double cosAlt = std::sqrt(1 - sinAlt * sinAlt);
    const double az = std::atan2(std::sin(H), std::cos(H) * std::sin(phi) - std::tan(delta) * std::cos(phi));
    const double d[3] = {-std::sin(az) * cosAlt, -std::cos(az) * cosAlt, sinAlt};
    const double o[3] = {x, y, z};
    for (const Box& b : boxes) {
      const double lo[3] = {b.x0, b.y0, b.bottom}, hi[3] = {b.x1, b.y1, b.top};
      double near = 1e-9, far = 1e300;
      bool hit = true;
      for (int k = 0; k < 3 && hit; ++k) {
        if (std::fabs(d[k]) < 1e-15) {
          hit = o[k] > lo[k] && o[k] < hi[k];
          continue;
        }
        double t0 = (lo[k] - o[k]) / d[k], t1 = (hi[k] - o[k]) / d[k];
        if (t0 > t1) std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
        hit = near < far;
      }
      if (hit) return true;
    }
    return false;
  }

  // The shaded intervals over [start, end] hours in seconds from midnight: sampled every step
  // seconds, each change of state found to within a hundredth of a second.
  std::vector<std::pair<double, double>> Intervals(double x, double y, double z, double start, double end,
                                                   double step) const {
    std::vector<std::pair<double, double>> out;
    const auto at = [&](double s) { return Shaded(x, y, z, s / 3600); };
    const auto edge = [&](double a, double b) {
      const bool from = at(a);
      while (b - a > 0.01) {
        const double m = (a + b) / 2;
        (at(m) == from ? a : b) = m;
      }
      return (a + b) / 2;
    };
    double s = start * 3600, opened = 0;
    bool shaded = at(s);
    if (shaded) opened = s;
    for (; s < end * 3600;) {
      const double next = std::min(s + step, end * 3600);
      const bool now = at(next);
      if (now != shaded) {
        const double t = edge(s, next);
        if (now)
          opened = t;
        else
          out.push_back({opened, t});
        shaded = now;
      }
      s = next;
    }
    if (shaded) out.push_back({opened, end * 3600});
    return out;
  }
};

double Total(const std::vector<std::pair<double, double>>& intervals) {
  double total = 0;
  for (const auto& [a, b] : intervals) total += b - a;
  return total;
}

double Seconds(const UmbDms& r) { return r.degrees * 3600.0 + r.minutes * 60 + r.seconds; }

class PointShadow : public ShadowLibTest {
 protected:
  // Boxes standing on the ground go to list A, raised boxes (bottom above 0) to list B.
  void Build(const std::vector<Box>& boxes) {
    model = BoxModel{};
    for (const Box& b : boxes) {
      if (b.bottom > 0)
        model.AddRaisedBox(b.x0, b.y0, b.x1, b.y1, b.bottom, b.top);
      else
        model.AddBox(b.x0, b.y0, b.x1, b.y1, b.top);
    }
    caster.boxes = boxes;
  }
  // The entry's intervals in seconds of the day, and its total.
  std::vector<std::pair<double, double>> Run(double latitude, double declination, double x, double y, double z,
                                             double* total, int startHour = 8, int endHour = 16) {
    caster.latitude = latitude;
    caster.declination = declination;
    UmbSettings s = Site(latitude, declination, 90, model.Geometry());
    const UmbTimes period = Period(startHour, endHour);
    const UmbPoint2 point{x, y};
    UmbDms sum;
    UmbInterval* intervals = nullptr;
    const std::uint32_t n = UmbCalcPointShadowTimes(&s, &period, &point, &z, &sum, &intervals);
    std::vector<std::pair<double, double>> out;
    for (std::uint32_t i = 0; i < n; ++i) out.push_back({Seconds(intervals[i].start), Seconds(intervals[i].end)});
    UmbFreeIntervals(intervals);
    *total = Seconds(sum);
    return out;
  }
  // The entry against the ray caster: each start and end within `ends` seconds, the totals within
  // `totals`.
  void Compare(double latitude, double declination, double x, double y, double z, double ends, double totals) {
    double total = 0;
    const auto ours = Run(latitude, declination, x, y, z, &total);
    const auto want = caster.Intervals(x, y, z, 8, 16, 10);
    EXPECT_NEAR(total, Total(want), totals);
    ASSERT_EQ(ours.size(), want.size()) << "declination " << declination;
    for (std::size_t i = 0; i < ours.size(); ++i) {
      EXPECT_NEAR(ours[i].first, want[i].first, ends) << i;
      EXPECT_NEAR(ours[i].second, want[i].second, ends) << i;
    }
  }
  BoxModel model;
  RayCaster caster;
};

TEST_F(PointShadow, NoBuildingNoInterval) {
  Build({{-10, -1, 10, 0, 0, 10}});
  double total = -1;
  UmbSettings s = Site(35, 0, 90, model.Geometry());
  const UmbTimes period = Period(8, 16);
  const UmbPoint2 point{0, -5};  // south of the box: it stands behind the point
  const double height = 0;
  UmbDms sum{1, 2, 3, 4};
  UmbInterval* intervals = reinterpret_cast<UmbInterval*>(&total);
  EXPECT_EQ(UmbCalcPointShadowTimes(&s, &period, &point, &height, &sum, &intervals), 0u);
  EXPECT_EQ(intervals, reinterpret_cast<UmbInterval*>(&total)) << "the pointer is left as it was";
  EXPECT_EQ(sum.degrees, 0);
  EXPECT_EQ(sum.minutes, 0);
  EXPECT_EQ(sum.seconds, 0);
  EXPECT_EQ(sum.value, 0);
}

TEST_F(PointShadow, TheCaseWorkedByHand) {
  // A box 20 long east-west, 1 deep and 10 high; the point 5 north of its north face. At
  // declination 0 the point is shaded while |tan H| <= 2 sin 35°.
  Build({{-10, -1, 10, 0, 0, 10}});
  double total = 0;
  const auto ours = Run(35, 0, 0, 5, 0, &total);
  ASSERT_EQ(ours.size(), 1u);
  const double half = std::atan(2 * std::sin(35 * kDegree)) / kDegree / 15 * 3600;
  EXPECT_NEAR(half, 3.26137 * 3600, 1);
  EXPECT_NEAR(ours[0].first, 8 * 3600 + 44 * 60 + 19, 1);
  EXPECT_NEAR(ours[0].second, 15 * 3600 + 15 * 60 + 40, 1);
  EXPECT_NEAR(ours[0].first, 12 * 3600 - half, 1);
  EXPECT_NEAR(ours[0].second, 12 * 3600 + half, 1);
  EXPECT_NEAR(total, 6 * 3600 + 31 * 60 + 21, 1);
  Compare(35, 0, 0, 5, 0, 20, 30);
}

TEST_F(PointShadow, WinterAndSummerAgreeWithTheRayCaster) {
  Build({{-10, -1, 10, 0, 0, 10}});
  for (double declination : {-23.45, 23.45}) {
    SCOPED_TRACE(declination);
    Compare(35, declination, 0, 5, 0, 20, 30);
  }
}

TEST_F(PointShadow, EdgesOnTheFarSideAddNothing) {
  Build({{-10, -1, 10, 0, 0, 10}});
  double total = 0;
  EXPECT_TRUE(Run(35, -23.45, 0, -5, 0, &total).empty());
  EXPECT_EQ(total, 0);
}

TEST_F(PointShadow, OverlappingShadowsMerge) {
  // Two boxes side by side whose shadows follow each other without a gap.
  Build({{-10, -1, 0.5, 0, 0, 10}, {0, -3, 10, -2, 0, 12}});
  double total = 0;
  EXPECT_EQ(Run(35, 0, 0.2, 5, 0, &total).size(), 1u);
  Compare(35, 0, 0.2, 5, 0, 20, 30);
}

TEST_F(PointShadow, UnderARaisedBuilding) {
  // Bottom 3, top 10; the point on a level at height 5: every vertical edge crosses the level.
  Build({{-5, -5, 5, 5, 3, 10}});
  double total = 0;
  const auto ours = Run(35, 0, 0, 0, 5, &total);
  ASSERT_EQ(ours.size(), 1u);
  EXPECT_EQ(ours[0].first, 8 * 3600);
  EXPECT_EQ(ours[0].second, 16 * 3600);
  EXPECT_EQ(total, 8 * 3600);
  // Moved 4 outside: the edges whose top is above the level, straight into the main list.
  for (double declination : {-23.45, 0.0, 23.45}) {
    SCOPED_TRACE(declination);
    Compare(35, declination, 0, 9, 5, 20, 30);
  }
}

TEST_F(PointShadow, BelowARaisedBuildingWhollyAboveTheLevel) {
  Build({{-5, -5, 5, 5, 3, 10}});
  for (double declination : {-23.45, 0.0, 23.45})
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {0, 9}, {7, 3}, {-2, 12}}) {
      SCOPED_TRACE(std::to_string(declination) + " at " + std::to_string(x) + ", " + std::to_string(y));
      Compare(35, declination, x, y, 0, 20, 30);
    }
}

TEST_F(PointShadow, RandomScenesAgreeWithTheRayCaster) {
  std::vector<int> missed;
  for (int seed = 0; seed < 200; ++seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Box> boxes;
    const int count = 1 + seed % 5;
    for (int b = 0; b < count; ++b) {
      const double x = unit(random) * 50 - 25, y = unit(random) * 50 - 25;
      const double w = 2 + unit(random) * 8, d = 2 + unit(random) * 8;
      const bool raised = unit(random) < 0.4;
      const double bottom = raised ? 2 + unit(random) * 6 : 0;
      boxes.push_back({x, y, x + w, y + d, bottom, bottom + 3 + unit(random) * 12});
    }
    Build(boxes);
    bool miss = false;
    for (int p = 0; p < 20; ++p) {
      // Points off every box's footprint lines by 0.01 and outside the boxes on the ground.
      double x, y;
      for (;;) {
        x = unit(random) * 80 - 40, y = unit(random) * 80 - 40;
        bool clear = true;
        for (const Box& b : boxes) {
          for (double edge : {b.x0, b.x1}) clear = clear && std::fabs(x - edge) > 0.01;
          for (double edge : {b.y0, b.y1}) clear = clear && std::fabs(y - edge) > 0.01;
          if (b.bottom == 0 && x > b.x0 && x < b.x1 && y > b.y0 && y < b.y1) clear = false;
        }
        if (clear) break;
      }
      // Latitudes where the sun is up over the whole period (before sunrise the method counts
      // every direction the buildings cover as shade).
      for (double latitude : {35.0, 45.0})
        for (double declination : {-23.45, 0.0, 23.45}) {
          double total = 0;
          Run(latitude, declination, x, y, 0, &total);
          const double want = Total(caster.Intervals(x, y, 0, 8, 16, 30));
          if (std::fabs(total - want) > 60) {
            miss = true;
            ADD_FAILURE() << "seed " << seed << " point " << x << ", " << y << " latitude " << latitude
                          << " declination " << declination << ": " << total << " s against " << want << " s";
          }
        }
    }
    if (miss) missed.push_back(seed);
  }
  for (int seed : missed) std::printf("missed seed %d\n", seed);
  EXPECT_TRUE(missed.empty());
}

TEST_F(PointShadow, ARingOfThinPostsGivesAnIntervalEach) {
  // 150 posts in a ring of radius 20 about the point, each 0.2 wide and 60 high.
  std::vector<Box> posts;
  for (int i = 0; i < 150; ++i) {
    const double a = -M_PI / 2 + (i - 74.5) * (2.4 / 150);  // spread over the sun's directions
    const double x = 20 * std::cos(a), y = 20 * std::sin(a);
    posts.push_back({x - 0.1, y - 0.1, x + 0.1, y + 0.1, 0, 60});
  }
  Build(posts);
  double total = 0;
  const auto ours = Run(35, 0, 0, 0, 0, &total);
  const auto want = caster.Intervals(0, 0, 0, 8, 16, 2);
  EXPECT_EQ(ours.size(), 150u);
  EXPECT_EQ(want.size(), 150u);
  EXPECT_NEAR(total, Total(want), 150);
}

}  // namespace
}  // namespace umbtest
