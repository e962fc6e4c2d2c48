// Regulation contours: the grid, the tracing rules of a cell, and the contour's vertices against
// the shadow times of the point entry.
#include <array>
#include <cmath>

#include "ShadowLibFixture.h"
#include "UmbContours.h"
#include "UmbErrorLog.h"

namespace umbtest {
namespace {

class Contours : public ShadowLibTest {
 protected:
  // The contour entry over the area [x0, x1] x [y0, y1] on a level at height.
  int Run(BoxModel* model, double x0, double y0, double x1, double y1, std::vector<UmbDms> durations, double pitch,
          double height = 0, double declination = 0) {
    settings = Site(35, declination, 90, model->Geometry());
    corners[0] = {x0, y0};
    corners[1] = {x1, y0};
    corners[2] = {x1, y1};
    corners[3] = {x0, y1};
    UmbAreaCorners area{corners, 4};
    period = Period(8, 16);
    UmbTimeList list{std::uint32_t(durations.size()), durations.data(), nullptr};
    return UmbCalcContours(&settings, &period, &area, &list, &height, &pitch);
  }
  // The point entry's total at a point, in seconds.
  double Shadow(BoxModel* model, double x, double y, double height = 0) {
    UmbSettings s = Site(35, 0, 90, model->Geometry());
    UmbTimes p = Period(8, 16);
    const UmbPoint2 point{x, y};
    UmbDms total;
    UmbInterval* intervals = nullptr;
    UmbCalcPointShadowTimes(&s, &p, &point, &height, &total, &intervals);
    UmbFreeIntervals(intervals);
    return total.degrees * 3600.0 + total.minutes * 60 + total.seconds;
  }
  UmbSettings settings;
  UmbPoint2 corners[4];
  UmbTimes period;
};

TEST_F(Contours, TheGrid) {
  const struct {
    double width, height, pitch;
    std::uint32_t nx, ny;
  } cases[] = {{10, 6, 1, 11, 7},           {10, 6, 4, 3, 2},      {1e12, 6, 1e-3, 0, 0},
               {4095, 4095, 1, 4096, 4096}, {4096, 4095, 1, 0, 0}, {2e6, 2e6, 1, 0, 0}};
  for (const auto& c : cases) {
    const UmbPoint2 area[4] = {{2, 3}, {2 + c.width, 3}, {2 + c.width, 3 + c.height}, {2, 3 + c.height}};
    UmbSetCalcArea(area);
    UmbSetContourGrid(c.pitch);
    EXPECT_EQ(UmbContourColumns(), c.nx) << c.pitch;
    EXPECT_EQ(UmbContourRows(), c.ny) << c.pitch;
  }
  // So large a grid is empty: nothing drawn, result 0. A grid of more points than a calculation
  // can take (4097 by 4096 above; here the box the plug-in gives when no area has bounds, 2,000,000
  // square at pitch 1) is refused as too large before a point is calculated.
  BoxModel model;
  Recorder recorder;
  EXPECT_EQ(Run(&model, 0, 0, 1e12, 6, {Clock(2)}, 1e-3), 0);
  EXPECT_TRUE(recorder.points.empty());
  EXPECT_EQ(Run(&model, -999999, -999999, 999999, 999999, {Clock(2)}, 1), 0);
  EXPECT_TRUE(recorder.points.empty());
  EXPECT_EQ(ReadLog().code, 6);
  EXPECT_EQ(ReadLog().detail, int(kUmbDetailGrid));
}

TEST_F(Contours, ACellWhollyAtTheDuration) {
  Recorder recorder;
  const UmbPoint2 area[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  UmbSetCalcArea(area);
  UmbSetContourGrid(1);
  std::uint8_t previous[2] = {1, 1}, current[2] = {1, 1};
  const std::int64_t times[2] = {500, 500};
  UmbStartPen();
  ASSERT_EQ(UmbContourRowPair(500, previous, current, times, times, 0, 0), 1);
  // a, b, a, e, (e dropped), b, e, f, b, f
  const double want[9][2] = {{0, 0}, {1, 0}, {0, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 1}, {1, 0}, {1, 1}};
  ASSERT_EQ(recorder.points.size(), 9u);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(recorder.points[i].p.x, want[i][0]) << i;
    EXPECT_EQ(recorder.points[i].p.y, want[i][1]) << i;
    EXPECT_EQ(recorder.points[i].state, i == 0 ? 1u : 2u);
  }
  // A crossing is interpolated; a lone corner at T is still emitted; unevaluated corners never
  // make a crossing.
  recorder.points.clear();
  std::uint8_t p2[2] = {1, 1}, c2[2] = {0, 1};
  const std::int64_t tp[2] = {100, 900}, tc[2] = {0, 500};
  UmbStartPen();
  ASSERT_EQ(UmbContourRowPair(500, p2, c2, tp, tc, 0, 0), 1);
  ASSERT_FALSE(recorder.points.empty());
  EXPECT_NEAR(recorder.points[0].p.x, 0.5, 1e-12);
  EXPECT_EQ(recorder.points[0].p.y, 0);
}

// Crossings lie where the duration falls between the two corners' times, in proportion, on every
// edge of the cell: none of these fractions is one half.
TEST_F(Contours, CrossingsAreInterpolatedAlongTheirEdge) {
  const double p = 2, x0 = 10, y0 = 20;
  const UmbPoint2 area[4] = {{x0, y0}, {x0 + p, y0}, {x0 + p, y0 + p}, {x0, y0 + p}};
  UmbSetCalcArea(area);
  UmbSetContourGrid(p);
  ASSERT_EQ(UmbContourColumns(), 2u);
  struct Case {
    std::int64_t a, b, e, f;                  // corner times: a (x0, y0), b (x0 + p, y0), e above a, f above b
    std::vector<std::array<double, 2>> want;  // the points, as fractions of the pitch from (x0, y0)
  };
  const Case cases[] = {
      // a–b at 1/4, a–e at 1/3.
      {200, 600, 500, 1000, {{0.25, 0}, {0, 1.0 / 3}}},
      // a–b at 1/4, the diagonal e–b at 1/7 from e, e–f at 1/15.
      {200, 600, 250, 1000, {{0.25, 0}, {1.0 / 7, 1 - 1.0 / 7}, {1.0 / 15, 1}}},
      // Falling times: a–b at 3/4, the diagonal at 7/8 from e, b–f at 1/8.
      {600, 200, 1000, 1000, {{0.75, 0}, {0.875, 0.125}, {1, 0.125}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.e << " " << c.f);
    Recorder recorder;
    std::uint8_t previous[2] = {1, 1}, current[2] = {1, 1};
    const std::int64_t below[2] = {c.a, c.b}, above[2] = {c.e, c.f};
    UmbStartPen();
    ASSERT_EQ(UmbContourRowPair(300, previous, current, below, above, x0, y0), 1);
    ASSERT_EQ(recorder.points.size(), c.want.size());
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_NEAR(recorder.points[i].p.x, x0 + c.want[i][0] * p, 1e-12) << i;
      EXPECT_NEAR(recorder.points[i].p.y, y0 + c.want[i][1] * p, 1e-12) << i;
    }
  }
}

TEST_F(Contours, DurationsOutsideThePeriodDrawNothing) {
  BoxModel model;
  model.AddBox(-10, -1, 10, 0, 10);
  Recorder recorder;
  EXPECT_EQ(Run(&model, -20, -10, 20, 20, {Clock(0), Clock(9)}, 1), 1);
  EXPECT_TRUE(recorder.points.empty());
}

TEST_F(Contours, ADurationOfTheWholePeriodIsDrawn) {
  BoxModel model;
  model.AddRaisedBox(-5, -5, 5, 5, 3, 10);
  Recorder recorder;
  EXPECT_EQ(Run(&model, -10, -10, 10, 10, {Clock(8)}, 1, 5), 1);
  EXPECT_EQ(gUmb.times.end.degrees, 16);
  EXPECT_EQ(gUmb.times.end.seconds, 1) << "the period's end one second later";
  EXPECT_FALSE(recorder.points.empty());
}

TEST_F(Contours, TheHandWorkedCaseAndItsLabels) {
  // The box of the point-interval case: the contour of its shadow time at declination 0 crosses
  // the centre line 5 north of the north face.
  BoxModel model;
  model.AddBox(-10, -1, 10, 0, 10);
  Recorder recorder;
  const double pitch = 0.5;
  ASSERT_EQ(Run(&model, -20, -10, 20, 20, {Clock(6, 31, 21), Clock(3)}, pitch), 1);
  ASSERT_FALSE(recorder.points.empty());
  bool crossed = false;
  for (const auto& p : recorder.points) {
    EXPECT_EQ(p.timeIndex, 0u) << "the level's index";
    EXPECT_TRUE(p.time.degrees == 6 || p.time.degrees == 3);
    EXPECT_EQ(p.p.z, 0);
    if (p.time.degrees == 6 && std::fabs(p.p.x) < 1e-9 && p.p.y > 0) {
      crossed = true;
      EXPECT_NEAR(p.p.y, 5, pitch);
    }
    // Never inside the building.
    EXPECT_FALSE(p.p.x > -10 && p.p.x < 10 && p.p.y > -1 && p.p.y < 0);
  }
  EXPECT_TRUE(crossed);
}

TEST_F(Contours, VerticesLieWhereTheShadowTimeIsTheDuration) {
  BoxModel model;
  model.AddBox(0, 0, 6, 3, 12);
  model.AddBox(9, 6, 12, 10, 20);
  model.AddRaisedBox(-6, 4, -2, 8, 4, 15);
  Recorder recorder;
  const double pitch = 1;
  const double T = 3 * 3600;
  ASSERT_EQ(Run(&model, -15, -5, 20, 30, {Clock(3)}, pitch), 1);
  ASSERT_FALSE(recorder.points.empty());
  int checked = 0;
  for (std::size_t i = 0; i < recorder.points.size(); i += 7) {
    const UmbPoint3 v = recorder.points[i].p;
    // The grid nodes either side of the vertex along its cell edge (horizontal, vertical or the
    // diagonal from the upper left to the lower right).
    const double gx = (v.x + 15) / pitch, gy = (v.y + 5) / pitch;
    const bool onColumn = std::fabs(gx - std::round(gx)) < 1e-9, onRow = std::fabs(gy - std::round(gy)) < 1e-9;
    UmbPoint2 n1, n2;
    if (onColumn && onRow) continue;  // a node itself
    if (onColumn) {
      n1 = {v.x, std::floor(gy) * pitch - 5}, n2 = {v.x, n1.y + pitch};
    } else if (onRow) {
      n1 = {std::floor(gx) * pitch - 15, v.y}, n2 = {n1.x + pitch, v.y};
    } else {
      n1 = {std::floor(gx) * pitch - 15, std::ceil(gy) * pitch - 5}, n2 = {n1.x + pitch, n1.y - pitch};
    }
    // The point entry's times at the two nodes (whole seconds): the duration lies between them,
    // and the vertex where it falls in proportion (a second of rounding at either node allowed).
    const double t1 = Shadow(&model, n1.x, n1.y), t2 = Shadow(&model, n2.x, n2.y);
    EXPECT_TRUE((t1 - T) * (t2 - T) <= 1) << "the duration lies between the corners' times at " << v.x << ", " << v.y;
    if (std::fabs(t2 - t1) < 60) continue;
    const double f = (T - t1) / (t2 - t1), slack = 2 / std::fabs(t2 - t1) * pitch * std::sqrt(2.0) + 1e-9;
    EXPECT_NEAR(v.x, n1.x + f * (n2.x - n1.x), slack) << v.x << ", " << v.y;
    EXPECT_NEAR(v.y, n1.y + f * (n2.y - n1.y), slack) << v.x << ", " << v.y;
    ++checked;
  }
  EXPECT_GT(checked, 5);
}

void DropDataObject() { gUmbCurrentDataObject = nullptr; }

TEST_F(Contours, FailuresFreeTheLevelCopy) {
  BoxModel model;
  model.AddBox(-10, -1, 10, 0, 10);
  // Every allocation refused in turn.
  bool logged = false;
  for (long n = 0;; ++n) {
    SCOPED_TRACE(n);
    Recorder recorder;
    std::remove(UmbErrorLogPath().c_str());
    UmbFailAllocAfter(n);
    const int result = Run(&model, -20, -10, 20, 20, {Clock(3)}, 2);
    UmbFailAllocAfter(-1);
    EXPECT_EQ(UmbLiveBlocks(), blocksBefore);
    logged = logged || (ReadLog().code == 0 && ReadLog().detail == 9);
    if (result == 1) break;
    ASSERT_LT(n, 40);
  }
  EXPECT_TRUE(logged);
  // The pen fails (no data object) in the middle of the run.
  Recorder recorder;
  recorder.onPoint = DropDataObject;
  EXPECT_EQ(Run(&model, -20, -10, 20, 20, {Clock(3)}, 2), 0);
  EXPECT_EQ(recorder.points.size(), 1u);
  EXPECT_EQ(UmbLiveBlocks(), blocksBefore);
  // A pitch that is not positive.
  for (double pitch : {0.0, -1.0}) {
    EXPECT_EQ(Run(&model, -20, -10, 20, 20, {Clock(3)}, pitch), 0);
    EXPECT_EQ(ReadLog().code, 6);
    EXPECT_EQ(ReadLog().detail, int(kUmbDetailPitch));
  }
}

}  // namespace
}  // namespace umbtest
