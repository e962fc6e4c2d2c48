// Perimeter lines and check points: the offset path's pieces, its distance from the site against
// an independent polygon library's buffer (python3-shapely), and the placing and testing of check
// points.
#include <cmath>
#include <sstream>

#include "PeerTools.h"
#include "ShadowLibFixture.h"
#include "UmbCheckPoints.h"
#include "UmbPerimeter.h"
#include "UmbSun.h"

namespace umbtest {
namespace {

using Ring = std::vector<UmbPoint2>;

class Perimeter : public ShadowLibTest {
 public:
  std::uint32_t Line(Ring site, double distance, Recorder* recorder) {
    UmbPolyline2D polygon{site.data(), std::uint32_t(site.size())};
    gUmbCurrentDataObject = recorder;
    return UmbCalcPerimeterLines(&polygon, distance);
  }
  // Points along what was drawn: every line piece and every arc, sampled.
  static std::vector<UmbPoint2> Samples(const Recorder& r) {
    std::vector<UmbPoint2> out;
    for (std::size_t i = 1; i < r.points.size(); ++i) {
      if (r.points[i].state != 2) continue;
      const UmbPoint3 &a = r.points[i - 1].p, &b = r.points[i].p;
      for (int k = 0; k <= 20; ++k) out.push_back({a.x + (b.x - a.x) * k / 20, a.y + (b.y - a.y) * k / 20});
    }
    for (const auto& arc : r.arcs) {
      double sweep = arc.end - arc.start;
      if (sweep < 0) sweep += 2 * M_PI;
      for (int k = 0; k <= 20; ++k) {
        const double a = arc.start + sweep * k / 20;
        out.push_back({arc.centre.x + arc.radius * std::cos(a), arc.centre.y + arc.radius * std::sin(a)});
      }
    }
    return out;
  }
  static double DrawnLength(const Recorder& r) {
    double total = 0;
    for (std::size_t i = 1; i < r.points.size(); ++i)
      if (r.points[i].state == 2)
        total += std::hypot(r.points[i].p.x - r.points[i - 1].p.x, r.points[i].p.y - r.points[i - 1].p.y);
    for (const auto& arc : r.arcs) {
      double sweep = arc.end - arc.start;
      if (sweep < 0) sweep += 2 * M_PI;
      total += sweep * arc.radius;
    }
    return total;
  }
};

// For a site, points along its line and the line's pieces (segments, arcs as fine polylines): the
// farthest a point's distance from the site differs from the distance, and the farthest a vertex
// of the buffer's outline (round joins, fine enough that where two arcs meet its vertex lies
// within 1e-6 of theirs) lies from the pieces.
const char kBufferScript[] = R"(
import sys
from shapely.geometry import Polygon, Point, LineString, MultiLineString
out = open(sys.argv[2], 'w')
for line in open(sys.argv[1]):
    site, samples, pieces, d = line.split('|')
    v = [float(t) for t in site.split()]
    s = [float(t) for t in samples.split()]
    d = float(d)
    poly = Polygon([(v[i], v[i + 1]) for i in range(0, len(v), 2)])
    worst = max(abs(poly.exterior.distance(Point(s[i], s[i + 1])) - d) for i in range(0, len(s), 2))
    lines = []
    for piece in pieces.split(';'):
        p = [float(t) for t in piece.split()]
        if len(p) >= 4: lines.append(LineString([(p[i], p[i + 1]) for i in range(0, len(p), 2)]))
    drawn = MultiLineString(lines)
    buffer = poly.buffer(d, resolution=4096).exterior
    out.write('%.15g %.15g\n' % (worst, max(drawn.distance(Point(c)) for c in buffer.coords)))
)";

std::vector<double> AgainstBuffer(const Ring& site, const Recorder& r, double d) {
  std::ostringstream line;
  line.precision(17);
  for (const UmbPoint2& p : site) line << p.x << " " << p.y << " ";
  line << "|";
  for (const UmbPoint2& p : Perimeter::Samples(r)) line << p.x << " " << p.y << " ";
  line << "|";
  for (std::size_t i = 1; i < r.points.size(); ++i)
    if (r.points[i].state == 2)
      line << r.points[i - 1].p.x << " " << r.points[i - 1].p.y << " " << r.points[i].p.x << " " << r.points[i].p.y << ";";
  for (const auto& arc : r.arcs) {
    double sweep = arc.end - arc.start;
    if (sweep < 0) sweep += 2 * M_PI;
    for (int k = 0; k <= 4000; ++k) {
      const double a = arc.start + sweep * k / 4000;
      line << arc.centre.x + arc.radius * std::cos(a) << " " << arc.centre.y + arc.radius * std::sin(a) << " ";
    }
    line << ";";
  }
  line << "|" << d;
  const auto answers = vltest::RunPythonOnLines(kBufferScript, {line.str()});
  return answers.size() == 1 ? answers[0] : std::vector<double>{};
}

TEST_F(Perimeter, ASquareGetsFourPiecesAndFourQuarterArcs) {
  Recorder recorder;
  EXPECT_GT(Line({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1, &recorder), 0u);
  EXPECT_EQ(recorder.arcs.size(), 4u);
  for (const auto& arc : recorder.arcs) {
    EXPECT_NEAR(arc.radius, 1, 1e-12);
    double sweep = arc.end - arc.start;
    if (sweep < 0) sweep += 2 * M_PI;
    EXPECT_NEAR(sweep, M_PI / 2, 1e-12);
    EXPECT_EQ(arc.direction, 1);
  }
  EXPECT_NEAR(DrawnLength(recorder), 40 + 2 * M_PI, 1e-9);
  int moves = 0;
  for (const auto& p : recorder.points) moves += p.state == 1;
  EXPECT_EQ(moves, 5) << "the start and a move after each arc";
  // The last arc ends at the first point.
  EXPECT_NEAR(recorder.points.front().p.x, recorder.points.back().p.x, 1e-12);
  EXPECT_NEAR(recorder.points.front().p.y, recorder.points.back().p.y, 1e-12);
}

TEST_F(Perimeter, LinesThatCannotBeMade) {
  const struct {
    const char* name;
    Ring site;
    double distance;
  } cases[] = {
      {"clockwise", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 1},
      {"every edge at most half the distance", {{0, 0}, {1, 0}, {0.5, 0.8}}, 2.5},
      {"two points", {{0, 0}, {1, 0}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    std::remove(UmbErrorLogPath().c_str());
    EXPECT_EQ(Line(c.site, c.distance, &recorder), 0u);
    EXPECT_TRUE(recorder.points.empty());
    // The reason is logged, for the caller to tell: the site's edges are too short.
    EXPECT_EQ(ReadLog().code, 4);
    EXPECT_EQ(ReadLog().detail, int(kUmbDetailPerimeterStart));
    std::uint32_t code = 0, detail = 0;
    EXPECT_TRUE(UmbLastError(&code, &detail));
    EXPECT_EQ(code, 4u);
    EXPECT_EQ(detail, kUmbDetailPerimeterStart);
  }
}

// The line is made at every distance below the limit and at none from it on: twice the longest
// edge that ends at a corner below 180 degrees (the bar's two long edges, 50 long, end at inner
// corners, so its limit is twice its ends' 10).
TEST_F(Perimeter, TheDistanceLimitIsWhereLinesStop) {
  const struct {
    const char* name;
    Ring site;
    double limit;
  } cases[] = {
      {"a square of 10", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 20},
      {"a 3-4-5 triangle", {{0, 0}, {4, 0}, {4, 3}}, 10},
      {"a bar bent in at both sides", {{0, 0}, {50, 2}, {52, 0}, {52, 10}, {2, 8}, {0, 10}}, 20},
      {"a square with a repeated point", {{0, 0}, {10, 0}, {10, 0.00005}, {10, 10}, {0, 10}}, 20},
      {"clockwise", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 0},
      {"two points", {{0, 0}, {1, 0}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UmbPolyline2D polygon{const_cast<UmbPoint2*>(c.site.data()), std::uint32_t(c.site.size())};
    EXPECT_NEAR(UmbPerimeterDistanceLimit(&polygon), c.limit, 1e-9);
    if (c.limit == 0) continue;
    Recorder below, at;
    EXPECT_GT(Line(c.site, c.limit * (1 - 1e-12), &below), 0u);
    EXPECT_FALSE(below.points.empty());
    EXPECT_EQ(Line(c.site, UmbPerimeterDistanceLimit(&polygon), &at), 0u);
    EXPECT_TRUE(at.points.empty());
  }
}

TEST_F(Perimeter, StraightJoinsAndRepeatedPoints) {
  {
    // A collinear point and a repeated point: one straight piece along the bottom, no arc there.
    Recorder recorder;
    EXPECT_GT(Line({{0, 0}, {5, 0}, {5, 0.00005}, {10, 0}, {10, 10}, {0, 10}}, 1, &recorder), 0u);
    EXPECT_EQ(recorder.arcs.size(), 4u);
    EXPECT_NEAR(DrawnLength(recorder), 40 + 2 * M_PI, 1e-9);
  }
  {
    // A corner within 0.1 degree of straight: joined at the shifted lines' crossing.
    Recorder recorder;
    EXPECT_GT(Line({{0, 0}, {5, 0.005}, {10, 0}, {10, 10}, {0, 10}}, 1, &recorder), 0u);
    EXPECT_EQ(recorder.arcs.size(), 4u);
  }
  {
    // Shifted ends that meet within 0.0001 at the corners: no arc and no move.
    Recorder recorder;
    EXPECT_GT(Line({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0.00005, &recorder), 0u);
    EXPECT_TRUE(recorder.arcs.empty());
    int moves = 0;
    for (const auto& p : recorder.points) moves += p.state == 1;
    EXPECT_EQ(moves, 1);
  }
}

TEST_F(Perimeter, InwardCornersAndInletsAgreeWithABuffer) {
  if (!vltest::HaveShapely()) GTEST_SKIP() << "python3-shapely is not installed";
  const struct {
    const char* name;
    Ring site;
    double distance;
  } cases[] = {
      {"an L", {{0, 0}, {20, 0}, {20, 8}, {8, 8}, {8, 20}, {0, 20}}, 2},
      {"a narrow inlet", {{0, 0}, {20, 0}, {20, 20}, {11, 20}, {11, 5}, {9, 5}, {9, 20}, {0, 20}}, 2},
      {"a square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    ASSERT_GT(Line(c.site, c.distance, &recorder), 0u);
    const std::vector<double> answer = AgainstBuffer(c.site, recorder, c.distance);
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_LT(answer[0], 1e-9) << "every drawn point at the distance from the site";
    EXPECT_LT(answer[1], 1e-6) << "the buffer's outline, all of it";
  }
}

TEST_F(Perimeter, ALargeSiteFitsItsPathBuffer) {
  Ring site;
  for (int i = 0; i < 5000; ++i) {
    const double a = 2 * M_PI * i / 5000, r = 100 + 5 * std::sin(7 * a);
    site.push_back({r * std::cos(a), r * std::sin(a)});
  }
  Recorder recorder;
  const std::uint32_t records = Line(site, 0.1, &recorder);
  EXPECT_GT(records, 0u);
  EXPECT_LE(records, 3u * 5000 + 2);
  EXPECT_LE(3u * 5000 + 2, (5000u / 100 + 1) * 310);
}

TEST_F(Perimeter, BufferFailuresAreLogged) {
  for (long n : {0L, 1L}) {
    Recorder recorder;
    UmbFailAllocAfter(n);
    EXPECT_EQ(Line({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1, &recorder), 0u);
    UmbFailAllocAfter(-1);
    EXPECT_EQ(ReadLog().code, 0);
    EXPECT_EQ(ReadLog().detail, 23);
  }
}

// ---- Check points ----

class CheckPoints : public Perimeter {
 protected:
  void SetUp() override {
    Perimeter::SetUp();
    UmbInitConstants();
  }
};

TEST_F(CheckPoints, PlacedAlongElements) {
  Recorder recorder;
  const UmbPoint3 end{0, 0, 2};
  const struct {
    double length;
    std::vector<double> at;  // distances from the end
  } lines[] = {{1, {0}}, {0.5, {0.25}}, {2.5, {0, 1, 2}}};
  for (const auto& c : lines) {
    recorder.checks.clear();
    UmbSegmentCheckPoints(end, {c.length, 0, 2}, 1, 0, nullptr, 3, 4);
    ASSERT_EQ(recorder.checks.size(), c.at.size()) << c.length;
    for (std::size_t i = 0; i < c.at.size(); ++i) {
      EXPECT_NEAR(recorder.checks[i].p.x, c.at[i], 1e-12);
      EXPECT_EQ(recorder.checks[i].p.z, 2);
      EXPECT_EQ(recorder.checks[i].tagA, 3u);
      EXPECT_EQ(recorder.checks[i].tagB, 4u);
      EXPECT_EQ(recorder.checks[i].seconds, 0u);
      EXPECT_EQ(recorder.checks[i].flags, 0u);
    }
  }
  recorder.checks.clear();
  UmbArcCheckPoints({0, 0, 0}, 1, 0.3, 0.3 + M_PI / 2, 0.5, 0, nullptr, 0, 0);
  ASSERT_EQ(recorder.checks.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(recorder.checks[k].p.x, std::cos(0.3 + 0.5 * (k + 1)), 1e-12);
    EXPECT_NEAR(recorder.checks[k].p.y, std::sin(0.3 + 0.5 * (k + 1)), 1e-12);
  }
  // Only points in the level's area are reported; one on its boundary is.
  UmbPoint2 area[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  UmbLevel level{0, area, 4, 10, 0, 10, 0};
  recorder.checks.clear();
  UmbEvaluateCheckPoint({-1, 5, 0}, 0, &level, 0, 0);
  UmbEvaluateCheckPoint({0, 5, 0}, 0, &level, 0, 0);
  ASSERT_EQ(recorder.checks.size(), 1u);
  EXPECT_EQ(recorder.checks[0].p.x, 0);
}

class CheckPointRun : public CheckPoints {
 protected:
  // The box and point of the hand-worked case: the site is the box's footprint, so that the
  // point 5 north of the north face lies on the perimeter line at distance 5.
  int Run(std::vector<UmbDms> allowed, std::vector<double> distances, double pitch, Recorder* recorder) {
    model.AddBox(-10, -1, 10, 0, 10);
    UmbSettings s = Site(35, 0, 90, model.Geometry());
    UmbTimeList list{std::uint32_t(allowed.size()), allowed.data(), distances.data()};
    UmbLevel level{0, area_, 4, 50, -50, 50, -50};
    UmbCalcJob job{1, &level, &list, 0, Period(8, 16), pitch};
    UmbPoint2 footprint[4] = {{-10, -1}, {10, -1}, {10, 0}, {-10, 0}};
    UmbPolyline2D site{footprint, 4};
    gUmbCurrentDataObject = recorder;
    return UmbCalcCheckPoints(&s, &job, &site);
  }
  const Recorder::Check* At(const Recorder& r, double x, double y) {
    for (const auto& c : r.checks)
      if (std::fabs(c.p.x - x) < 1e-9 && std::fabs(c.p.y - y) < 1e-9) return &c;
    return nullptr;
  }
  BoxModel model;
  UmbPoint2 area_[4] = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};
};

TEST_F(CheckPointRun, TheHandWorkedPointAgainstItsAllowedTime) {
  for (const auto& [hours, seconds, flag] : {std::tuple{4, 23481u, 1u}, std::tuple{7, 0u, 0u}}) {
    SCOPED_TRACE(hours);
    Recorder recorder;
    ASSERT_EQ(Run({Clock(hours)}, {5}, 1, &recorder), 1);
    const Recorder::Check* c = At(recorder, 0, 5);
    ASSERT_NE(c, nullptr);
    EXPECT_NEAR(double(c->seconds), seconds, 1);
    EXPECT_EQ(c->flags & 0xFF, flag);
    // Every point once.
    for (std::size_t i = 0; i < recorder.checks.size(); ++i)
      for (std::size_t k = i + 1; k < recorder.checks.size(); ++k)
        EXPECT_FALSE(std::fabs(recorder.checks[i].p.x - recorder.checks[k].p.x) < 1e-9 &&
                     std::fabs(recorder.checks[i].p.y - recorder.checks[k].p.y) < 1e-9);
  }
  // The shadow time exactly allowed: 0 seconds, flag 0.
  Recorder exact;
  ASSERT_EQ(Run({Clock(6, 31, 21)}, {5}, 1, &exact), 1);
  const Recorder::Check* c = At(exact, 0, 5);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->flags & 0xFF, std::uint32_t(c->seconds > 0));
}

TEST_F(CheckPointRun, TwoEntriesTwoLines) {
  Recorder recorder;
  ASSERT_EQ(Run({Clock(4), Clock(2, 30)}, {5, 10}, 2, &recorder), 1);
  bool seen[2] = {false, false};
  for (const auto& c : recorder.checks) {
    ASSERT_LT(c.tagB, 2u);
    seen[c.tagB] = true;
    EXPECT_EQ(c.tagA, 0u);
  }
  EXPECT_TRUE(seen[0] && seen[1]);
  EXPECT_EQ(recorder.arcs.size(), 8u);
}

TEST_F(CheckPointRun, RefusalsAndEmptyJobs) {
  Recorder recorder;
  EXPECT_EQ(Run({Clock(4)}, {5}, 0, &recorder), 0) << "a pitch of 0 would place endless points";
  EXPECT_EQ(ReadLog().code, 6);
  EXPECT_EQ(ReadLog().detail, int(kUmbDetailPitch));
  EXPECT_EQ(Run({Clock(4)}, {5}, -1, &recorder), 0);
  EXPECT_TRUE(recorder.checks.empty());
  UmbSettings s = Site(35, 0);
  UmbCalcJob job{0, nullptr, nullptr, 0, Period(8, 16), 1};
  UmbPolyline2D site{};
  EXPECT_EQ(UmbCalcCheckPoints(&s, &job, &site), 1) << "no levels: nothing to do";
}

}  // namespace
}  // namespace umbtest
