// The shadow outlines: the boundary tracer, the merge store and the outline run, their areas and
// lengths against an independent polygon library (python3-shapely), and their failures.
#include <cmath>
#include <set>
#include <sstream>

#include "PeerTools.h"
#include "ShadowLibFixture.h"
#include "ShadowByHand.h"
#include "UmbMergeStore.h"
#include "UmbOutlines.h"
#include "UmbPlaneGeometry.h"
#include "UmbSun.h"
#include "UmbTracer.h"

namespace umbtest {
namespace {

using Ring = std::vector<UmbPoint2>;

double RingArea(const Ring& ring) {
  double twice = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const UmbPoint2 &a = ring[i], &b = ring[(i + 1) % ring.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return twice / 2;
}

Ring Square(double x, double y, double side) { return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}; }

std::string RingText(const Ring& ring) {
  std::ostringstream out;
  out.precision(17);
  for (const UmbPoint2& p : ring) out << p.x << " " << p.y << " ";
  return out.str();
}

// For each line "shadows | footprints | drawn segments": the shadows' union area, its boundary's
// length, the part of that boundary on the footprints' outlines, and the farthest a drawn
// segment's midpoint lies from the boundary.
const char kUnionScript[] = R"(
import sys
from shapely.geometry import Polygon, Point
from shapely.ops import unary_union
out = open(sys.argv[2], 'w')
def rings(text):
    polygons = []
    for r in text.split(';'):
        v = [float(t) for t in r.split()]
        if len(v) >= 6: polygons.append(Polygon([(v[i], v[i + 1]) for i in range(0, len(v), 2)]).buffer(0))
    return polygons
for line in open(sys.argv[1]):
    parts = line.rstrip('\n').split('|')
    union = unary_union(rings(parts[0]))
    boundary = union.boundary
    feet = rings(parts[1])
    onFeet = boundary.intersection(unary_union(feet).boundary).length if feet else 0.0
    s = [float(t) for t in parts[2].split()]
    worst = max([boundary.distance(Point((s[i] + s[i + 2]) / 2, (s[i + 1] + s[i + 3]) / 2)) for i in range(0, len(s), 4)] or [0.0])
    out.write('%.15g %.15g %.15g %.15g\n' % (union.area, boundary.length, onFeet, worst))
)";

struct Union {
  double area = 0, length = 0, onFeet = 0, worst = 0;
};

Union ShapelyUnion(const std::vector<Ring>& shadows, const std::vector<Ring>& feet,
                   const std::vector<std::pair<UmbPoint2, UmbPoint2>>& drawn) {
  std::string line;
  for (const Ring& r : shadows) line += RingText(r) + ";";
  line += "|";
  for (const Ring& r : feet) line += RingText(r) + ";";
  line += "|";
  for (const auto& [a, b] : drawn) line += RingText({a, b});
  const auto answers = vltest::RunPythonOnLines(kUnionScript, {line});
  if (answers.size() != 1 || answers[0].size() != 4) return {};
  return {answers[0][0], answers[0][1], answers[0][2], answers[0][3]};
}

class Outlines : public ShadowLibTest {
 protected:
  void SetUp() override {
    ShadowLibTest::SetUp();
    UmbInitConstants();
  }
  void TearDown() override {
    UmbTracer(1);
    UmbMergeStore(-2);
    UmbSetTracerEdgeLimit(-1);
    UmbSetMergeStoreLimits(-1, -1, -1);
    ShadowLibTest::TearDown();
  }
  // Closed chains into the tracer, every edge with the code given.
  static void TraceChains(const std::vector<Ring>& rings, int code = 2) {
    for (const Ring& r : rings) {
      UmbTracerAddPoint(0, &r[0]);
      for (std::size_t i = 1; i <= r.size(); ++i) UmbTracerAddPoint(code, &r[i % r.size()]);
    }
  }
  // The traced boundary's points and the codes of its edges.
  static Ring Boundary(std::vector<int>* codes = nullptr) {
    UmbPolygonRec record;
    Ring ring;
    if (UmbBoundaryStart(&record) == 0) return ring;
    UmbPoint2 from, to;
    for (int code; (code = UmbBoundaryNext(&from, &to)) != 0;) {
      ring.push_back(from);
      if (codes) codes->push_back(code);
    }
    return ring;
  }
  // Drawn segments from what the recorder received.
  static std::vector<std::pair<UmbPoint2, UmbPoint2>> Drawn(const Recorder& r) {
    std::vector<std::pair<UmbPoint2, UmbPoint2>> out;
    for (std::size_t i = 1; i < r.points.size(); ++i)
      if (r.points[i].state == 2)
        out.push_back({{r.points[i - 1].p.x, r.points[i - 1].p.y}, {r.points[i].p.x, r.points[i].p.y}});
    return out;
  }
  static double Length(const std::vector<std::pair<UmbPoint2, UmbPoint2>>& segments) {
    double total = 0;
    for (const auto& [a, b] : segments) total += std::hypot(b.x - a.x, b.y - a.y);
    return total;
  }
};

// ---- The tracer ----

TEST_F(Outlines, TheTracerFollowsTheOuterBoundary) {
  if (!vltest::HaveShapely()) GTEST_SKIP() << "python3-shapely is not installed";
  const struct {
    const char* name;
    std::vector<Ring> rings;
  } cases[] = {
      {"two overlapping squares", {Square(0, 0, 2), Square(1, 1, 2)}},
      {"a square drawn twice", {Square(0, 0, 2), Square(0, 0, 2)}},
      {"two squares sharing an edge", {Square(0, 0, 2), Square(2, 0, 2)}},
      {"a square and a triangle over its corner", {Square(0, 0, 2), {{1.5, 1.5}, {4, 1}, {1, 4}}}},
      {"a square with a square inside", {Square(0, 0, 4), Square(1, 1, 1)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(UmbTracer(-1), 0);
    TraceChains(c.rings);
    ASSERT_EQ(UmbTracer(0), 0);
    const Ring boundary = Boundary();
    EXPECT_NEAR(RingArea(boundary), ShapelyUnion(c.rings, {}, {}).area, 1e-9 * ShapelyUnion(c.rings, {}, {}).area);
    UmbTracer(1);
  }
}

TEST_F(Outlines, TheTracerSplitsAndMerges) {
  // Two overlapping squares: the outline passes through both crossing points.
  ASSERT_EQ(UmbTracer(-1), 0);
  TraceChains({Square(0, 0, 2), Square(1, 1, 2)});
  ASSERT_EQ(UmbTracer(0), 0);
  Ring boundary = Boundary();
  EXPECT_EQ(boundary.size(), 8u);
  int crossings = 0;
  for (const UmbPoint2& p : boundary) crossings += (p.x == 2 && p.y == 1) || (p.x == 1 && p.y == 2);
  EXPECT_EQ(crossings, 2);
  UmbTracer(1);

  // Collinear edges the same way are split at each other's ends; opposite ways they stay.
  ASSERT_EQ(UmbTracer(-1), 0);
  const UmbPoint2 a{0, 0}, b{4, 0}, c{1, 0}, d{3, 0};
  UmbTracerAddPoint(0, &a);
  UmbTracerAddPoint(2, &b);
  UmbTracerAddPoint(0, &c);
  UmbTracerAddPoint(2, &d);
  UmbPoint2 x;
  EXPECT_EQ(UmbClassifyEdgePair(0, 0, &x), 64);
  UmbTracer(1);
  ASSERT_EQ(UmbTracer(-1), 0);
  UmbTracerAddPoint(0, &a);
  UmbTracerAddPoint(2, &b);
  UmbTracerAddPoint(0, &d);
  UmbTracerAddPoint(2, &c);
  // A closing triangle above makes a boundary; the opposite edge d→c is left whole.
  const UmbPoint2 top{2, 3};
  UmbTracerAddPoint(0, &b);
  UmbTracerAddPoint(2, &top);
  UmbTracerAddPoint(2, &a);
  ASSERT_EQ(UmbTracer(0), 0);
  boundary = Boundary();
  EXPECT_EQ(boundary.size(), 3u);
  UmbTracer(1);

  // Points 0.0009 apart are one vertex: a nearly closed chain closes.
  ASSERT_EQ(UmbTracer(-1), 0);
  const Ring nearly = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0.0009, -0.0009}};
  UmbTracerAddPoint(0, &nearly[0]);
  for (std::size_t i = 1; i < nearly.size(); ++i) UmbTracerAddPoint(2, &nearly[i]);
  EXPECT_EQ(UmbTracerVertex(&nearly[4]), 0);
  ASSERT_EQ(UmbTracer(0), 0);
  EXPECT_EQ(Boundary().size(), 4u);
  UmbTracer(1);
}

TEST_F(Outlines, SameDirectionOverlapsAreSplitAtTheEnds) {
  ASSERT_EQ(UmbTracer(-1), 0);
  // The long edge first, then a shorter one lying on it the same way, closed into triangles.
  const Ring big = {{0, 0}, {4, 0}, {2, 3}}, small = {{1, 0}, {3, 0}, {2, 1}};
  TraceChains({big, small});
  ASSERT_EQ(UmbTracer(0), 0);
  const Ring boundary = Boundary();
  EXPECT_NEAR(RingArea(boundary), 6, 1e-12);
  // The bottom runs 0 → 1 → 3 → 4: split at the short edge's ends.
  int onBottom = 0;
  for (const UmbPoint2& p : boundary) onBottom += p.y == 0;
  EXPECT_EQ(onBottom, 4);
  UmbTracer(1);
}

TEST_F(Outlines, ATieInTheTurnTakesTheHiddenEdge) {
  ASSERT_EQ(UmbTracer(-1), 0);
  // The same square twice, drawn visible and then hidden: every turn ties, the hidden edge wins.
  TraceChains({Square(0, 0, 2)}, 2);
  TraceChains({Square(0, 0, 2)}, 1);
  ASSERT_EQ(UmbTracer(0), 0);
  std::vector<int> codes;
  Boundary(&codes);
  ASSERT_EQ(codes.size(), 4u);
  // The first chain's edges were kept (the second's are duplicates): all visible.
  for (int code : codes) EXPECT_EQ(code, 2);
  UmbTracer(1);
  // Two distinct edges leaving one vertex in one direction: the hidden one is taken.
  ASSERT_EQ(UmbTracer(-1), 0);
  const UmbPoint2 p0{0, 0}, p1{2, 0}, p2{2, 2}, p2b{2, 1.9995}, p3{0, 2};
  UmbTracerAddPoint(0, &p0);
  UmbTracerAddPoint(2, &p1);
  UmbTracerAddPoint(2, &p2);
  UmbTracerAddPoint(2, &p3);
  UmbTracerAddPoint(2, &p0);
  EXPECT_EQ(UmbTracerVertex(&p2b), 2) << "0.0005 away: the same vertex";
  UmbTracer(1);
}

TEST_F(Outlines, AWalkThatNeverComesBackFails) {
  ASSERT_EQ(UmbTracer(-1), 0);
  // A lone edge: no way back to the start.
  const UmbPoint2 a{0, 0}, b{1, 0};
  UmbTracerAddPoint(0, &a);
  UmbTracerAddPoint(2, &b);
  EXPECT_EQ(UmbTracer(0), -1);
  UmbPolygonRec record;
  EXPECT_EQ(UmbBoundaryStart(&record), 0u);
  UmbTracer(1);
}

TEST_F(Outlines, SplitsThatFeedEachOtherFailTheNewEdge) {
  ASSERT_EQ(UmbTracer(-1), 0);
  // Edges a few thousandths long, crossing near vertices that merging moves: the pieces of the
  // last edge cross again without end. Coordinates in 512ths.
  const int points[8][3] = {{0, -2, 1},  {2, 5, -5}, {0, 2, 0},  {2, -6, -1},
                            {0, -5, -5}, {2, 8, -1}, {2, -5, 2}, {1, 0, -1}};
  for (int i = 0; i < 8; ++i) {
    const UmbPoint2 p{points[i][1] / 512.0, points[i][2] / 512.0};
    EXPECT_EQ(UmbTracerAddPoint(points[i][0], &p), i < 7 ? 0 : -1) << i;
  }
  EXPECT_EQ(ReadLog().code, 6);
  EXPECT_EQ(ReadLog().detail, int(kUmbDetailTracerSplits));
  UmbTracer(1);
}

// ---- The merge store ----

TEST_F(Outlines, TheMergeStoreDrawsTheUnionOutline) {
  if (!vltest::HaveShapely()) GTEST_SKIP() << "python3-shapely is not installed";
  const struct {
    const char* name;
    std::vector<Ring> rings;
  } cases[] = {
      {"overlapping", {Square(0, 0, 2), Square(1, 1, 2)}},
      {"sharing an edge the opposite way", {Square(0, 0, 2), Square(2, 0, 2)}},
      {"one inside the other", {Square(0, 0, 4), Square(1, 1, 1)}},
      {"three in a row", {Square(0, 0, 2), Square(1.5, 0.5, 2), Square(3, 0, 2)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(UmbMergeStore(-1), 0);
    for (const Ring& r : c.rings) {
      UmbLevel box;
      UmbPolyline2D line{const_cast<UmbPoint2*>(r.data()), std::uint32_t(r.size())};
      UmbPolygonBox(&line, &box);
      const UmbPolygonRec record{box.maxX, box.minX, box.maxY, box.minY, 0, 0};
      ASSERT_GT(UmbMergeBeginPolygon(&record), 0);
      UmbMergeAddPoint(0, &r[0]);
      for (std::size_t i = 1; i <= r.size(); ++i) UmbMergeAddPoint(2, &r[i % r.size()]);
    }
    ASSERT_EQ(UmbMergeStore(0), 0);
    std::vector<std::pair<UmbPoint2, UmbPoint2>> drawn;
    UmbPoint2 p, previous{};
    UmbMergeNextPoint(-1, nullptr);
    for (long code; (code = UmbMergeNextPoint(1, &p)) != 0; previous = p)
      if (code == 2) drawn.push_back({previous, p});
    const Union u = ShapelyUnion(c.rings, {}, drawn);
    EXPECT_NEAR(Length(drawn), u.length, 1e-9);
    EXPECT_LT(u.worst, 1e-9);
    UmbMergeStore(-2);
  }
}

TEST_F(Outlines, TheMergeStoreSplitsOnlyWhereEdgesCross) {
  ASSERT_EQ(UmbMergeStore(-1), 0);
  // Two squares touching at one vertex: nothing split.
  const Ring a = Square(0, 0, 1), b = Square(1, 1, 1);
  for (const Ring& r : {a, b}) {
    const UmbPolygonRec record{r[2].x, r[0].x, r[2].y, r[0].y, 0, 0};
    UmbMergeBeginPolygon(&record);
    UmbMergeAddPoint(0, &r[0]);
    for (std::size_t i = 1; i <= 4; ++i) UmbMergeAddPoint(2, &r[i % 4]);
  }
  ASSERT_EQ(UmbMergeStore(0), 0);
  EXPECT_EQ(UmbMergeEdgeCount(), 8u);
  UmbMergeStore(2);
  // An edge starting within 0.001 of another's middle splits only the other, at its own start.
  const Ring c = {{0, 0}, {2, 0}, {2, 2}}, d = {{1, 0.00005}, {1, 3}, {-1, 3}};
  for (const Ring& r : {c, d}) {
    const UmbPolygonRec record{3, -1, 3, 0, 0, 0};
    UmbMergeBeginPolygon(&record);
    UmbMergeAddPoint(0, &r[0]);
    for (std::size_t i = 1; i <= 3; ++i) UmbMergeAddPoint(2, &r[i % 3]);
  }
  ASSERT_EQ(UmbMergeStore(0), 0);
  // c's bottom split at d's start (no new vertex); d's first and last edges cross c's
  // hypotenuse, both split there.
  EXPECT_EQ(UmbMergeVertexCount(), 8u);
  EXPECT_EQ(UmbMergeEdgeCount(), 6u + 1 + 2 + 2);
  UmbPoint2 x;
  EXPECT_EQ(UmbProperCrossing({0, 0}, {2, 0}, {1, -1}, {1, 1}, &x.x, &x.y), 1);
  EXPECT_EQ(UmbProperCrossing({0, 0}, {2, 0}, {2, 0}, {3, 1}, &x.x, &x.y), -2);
}

TEST_F(Outlines, ClippingToTheLevelArea) {
  Recorder recorder;
  UmbPoint2 area[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  UmbLevel level{0, area, 4, 10, 0, 10, 0};
  gUmb.levels = &level;
  gUmb.levelCount = 1;
  ASSERT_EQ(UmbUseLevelArea(0, 1), 1);
  UmbStartPen();
  const UmbPoint3 start{-5, 5, 2};
  UmbPenTo(&start);
  // From outside to inside: split at the area's edge, the outside half a move.
  EXPECT_EQ(UmbClipToArea({-5, 5}, {5, 5}, 2), 1);
  ASSERT_EQ(recorder.points.size(), 3u);
  EXPECT_EQ(recorder.points[1].state, 1u);
  EXPECT_NEAR(recorder.points[1].p.x, 0, 1e-12);
  EXPECT_EQ(recorder.points[2].state, 2u);
  EXPECT_EQ(recorder.points[2].p.x, 5);
  // Touching the edge only at its end: not split, its midpoint inside decides.
  EXPECT_EQ(UmbClipToArea({5, 5}, {10, 7}, 2), 1);
  ASSERT_EQ(recorder.points.size(), 4u);
  EXPECT_EQ(recorder.points[3].state, 2u);
  UmbUseLevelArea(0, -1);
  gUmb.levels = nullptr;
}

// ---- The outline run ----

class OutlineRun : public Outlines {
 protected:
  int Run(BoxModel* model, std::vector<UmbLevel> levels, std::vector<UmbDms> times, double latitude = 35,
          double declination = 0) {
    UmbSettings s = Site(latitude, declination, 90, model->Geometry());
    UmbTimeList list{std::uint32_t(times.size()), times.data(), nullptr};
    if (levels.size() == 1) return UmbCalcOutlines(&s, &levels[0], &list);
    UmbOutlineLevels all{std::uint32_t(levels.size()), levels.data(), list};
    return UmbCalcOutlinesCompound(&s, &all);
  }
  // The shadow of a ground box as polygons: its footprint, its top moved and the parallelograms.
  static std::vector<Ring> BoxShadow(double x0, double y0, double x1, double y1, double h, double dx, double dy) {
    const Ring foot = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    Ring top;
    for (const UmbPoint2& p : foot) top.push_back({p.x + h * dx, p.y + h * dy});
    std::vector<Ring> rings = {foot, top};
    for (int i = 0; i < 4; ++i) rings.push_back({foot[i], foot[(i + 1) % 4], top[(i + 1) % 4], top[i]});
    return rings;
  }
  UmbPoint2 area_[4] = {{-100, -100}, {100, -100}, {100, 100}, {-100, 100}};
  UmbLevel Level(double height) { return UmbLevel{height, area_, 4, 100, -100, 100, -100}; }
  // The shadow of a unit pole's top at a time, from the sun worked by hand (+x east, +y north).
  static UmbPoint2 Displacement(double latitude, double declination, double hours) {
    const suntest::SunVector sun = suntest::SunByHand(latitude, declination, hours);
    return {sun.ShadowEast(), sun.ShadowNorth()};
  }
};

TEST_F(OutlineRun, OneBoxCastsTheUnionOfItsFacesShadows) {
  if (!vltest::HaveShapely()) GTEST_SKIP() << "python3-shapely is not installed";
  BoxModel model;
  model.AddBox(0, 0, 4, 2, 10);
  const UmbPoint2 d = Displacement(35, 0, 10);
  Recorder recorder;
  ASSERT_EQ(Run(&model, {Level(0)}, {Clock(10)}), 1);
  ASSERT_FALSE(recorder.points.empty());
  EXPECT_EQ(recorder.points[0].state, 1u);
  Ring ring;
  for (const auto& p : recorder.points) {
    ring.push_back({p.p.x, p.p.y});
    EXPECT_EQ(p.p.z, 0);
    EXPECT_EQ(p.timeIndex, 0u);
    EXPECT_EQ(p.time.degrees, 10);
  }
  const Union u = ShapelyUnion(BoxShadow(0, 0, 4, 2, 10, d.x, d.y), {}, Drawn(recorder));
  EXPECT_NEAR(std::fabs(RingArea(ring)), u.area, 1e-6 * u.area);
  EXPECT_LT(u.worst, 1e-6);
}

// A box two hours either side of noon, against its shadow worked by hand: every vertex the run
// draws lies on the hull of the footprint and the moved top, and every corner of that hull is
// drawn. (In the morning the shadow falls west: a sun mirrored about the meridian fails here.)
TEST_F(OutlineRun, ABoxAwayFromNoonCastsTheShadowWorkedByHand) {
  for (const double hours : {10.0, 14.0}) {
    SCOPED_TRACE(hours);
    BoxModel model;
    model.AddBox(0, 0, 4, 2, 10);
    Recorder recorder;
    ASSERT_EQ(Run(&model, {Level(0)}, {Clock(int(hours))}, 35, -10), 1);
    const UmbPoint2 d = Displacement(35, -10, hours);
    const std::vector<suntest::PlanPoint> hull = suntest::BoxShadow(0, 0, 4, 2, 10, d.x, d.y);
    ASSERT_EQ(hull.size(), 6u);
    std::vector<suntest::PlanPoint> drawn;
    for (const auto& p : recorder.points) drawn.push_back({p.p.x, p.p.y});
    for (const suntest::PlanPoint& p : drawn) EXPECT_LT(suntest::DistanceToOutline(hull, p), 1e-9) << p.x << " " << p.y;
    for (const suntest::PlanPoint& corner : hull) {
      double nearest = HUGE_VAL;
      for (const suntest::PlanPoint& p : drawn) nearest = std::fmin(nearest, std::hypot(p.x - corner.x, p.y - corner.y));
      EXPECT_LT(nearest, 1e-9) << corner.x << " " << corner.y;
    }
  }
}

TEST_F(OutlineRun, OverlappingShadowsDrawOneOutline) {
  if (!vltest::HaveShapely()) GTEST_SKIP() << "python3-shapely is not installed";
  BoxModel model;
  const double boxes[3][5] = {{0, 0, 4, 2, 10}, {3, 1, 6, 4, 6}, {8, -2, 9, 5, 14}};
  std::vector<Ring> shadows, feet;
  const UmbPoint2 d = Displacement(35, 0, 10);
  for (const auto& b : boxes) {
    model.AddBox(b[0], b[1], b[2], b[3], b[4]);
    for (const Ring& r : BoxShadow(b[0], b[1], b[2], b[3], b[4], d.x, d.y)) shadows.push_back(r);
    feet.push_back(Square(b[0], b[1], 0));
    feet.back() = {{b[0], b[1]}, {b[2], b[1]}, {b[2], b[3]}, {b[0], b[3]}};
  }
  Recorder recorder;
  ASSERT_EQ(Run(&model, {Level(0)}, {Clock(10)}), 1);
  const auto drawn = Drawn(recorder);
  const Union u = ShapelyUnion(shadows, feet, drawn);
  // Every drawn piece lies on the union's outline, and the whole outline is drawn except where it
  // runs along a building's own footprint.
  EXPECT_LT(u.worst, 1e-6);
  EXPECT_NEAR(Length(drawn), u.length - u.onFeet, 1e-6 * u.length);
}

TEST_F(OutlineRun, ARaisedBoxCastsItsShadowWithItsFootprint) {
  if (!vltest::HaveShapely()) GTEST_SKIP() << "python3-shapely is not installed";
  BoxModel model;
  model.AddRaisedBox(0, 0, 4, 2, 3, 10);
  const UmbPoint2 d = Displacement(35, 0, 10);
  Recorder recorder;
  ASSERT_EQ(Run(&model, {Level(0)}, {Clock(10)}), 1);
  // The shadow of the raised block from 3 to 10, and its footprint.
  std::vector<Ring> shadows;
  const Ring foot = {{0, 0}, {4, 0}, {4, 2}, {0, 2}};
  Ring low, high;
  for (const UmbPoint2& p : foot) {
    low.push_back({p.x + 3 * d.x, p.y + 3 * d.y});
    high.push_back({p.x + 10 * d.x, p.y + 10 * d.y});
  }
  shadows = {foot, low, high};
  for (int i = 0; i < 4; ++i) shadows.push_back({low[i], low[(i + 1) % 4], high[(i + 1) % 4], high[i]});
  const Union u = ShapelyUnion(shadows, {foot}, Drawn(recorder));
  EXPECT_LT(u.worst, 1e-6);
  EXPECT_GT(Length(Drawn(recorder)), 0);
}

TEST_F(OutlineRun, TimesLevelsAndFacesThatCastNothing) {
  BoxModel model;
  model.AddBox(0, 0, 4, 2, 10);
  {
    Recorder recorder;
    EXPECT_EQ(Run(&model, {Level(0)}, {}), 1) << "an empty time list";
    EXPECT_TRUE(recorder.points.empty());
  }
  {
    Recorder recorder;
    EXPECT_EQ(Run(&model, {Level(0)}, {Clock(2), Clock(10)}), 1) << "the sun is down at 2:00";
    ASSERT_FALSE(recorder.points.empty());
    for (const auto& p : recorder.points) EXPECT_EQ(p.time.degrees, 10);
  }
  {
    Recorder recorder;
    EXPECT_EQ(Run(&model, {Level(20)}, {Clock(10)}), 1) << "a face below the level: its edges, hidden";
    for (const auto& p : recorder.points) EXPECT_EQ(p.state, 1u);
  }
  {
    // Two levels at one height: only the first is drawn; at two heights both, clipped.
    Recorder one, two;
    gUmbCurrentDataObject = &one;
    EXPECT_EQ(Run(&model, {Level(0), Level(0)}, {Clock(10)}), 1);
    gUmbCurrentDataObject = &two;
    UmbPoint2 small[4] = {{0, -5}, {5, -5}, {5, 5}, {0, 5}};
    UmbLevel clipped{5, small, 4, 5, 0, 5, -5};
    EXPECT_EQ(Run(&model, {Level(0), clipped}, {Clock(10)}), 1);
    double highest = -1;
    for (const auto& p : two.points) {
      highest = std::fmax(highest, p.p.z);
      if (p.p.z == 5 && p.state == 2) {
        EXPECT_GE(p.p.x, -1e-9);
        EXPECT_LE(p.p.x, 5 + 1e-9);
      }
    }
    EXPECT_EQ(highest, 5);
    gUmbCurrentDataObject = nullptr;
    EXPECT_FALSE(one.points.empty());
  }
  {
    BoxModel raised;
    raised.AddRaisedBox(0, 0, 4, 2, 1, 3);
    Recorder recorder;
    EXPECT_EQ(Run(&raised, {Level(5)}, {Clock(10)}), 1) << "a raised polygon below the level casts nothing";
    EXPECT_TRUE(recorder.points.empty());
  }
  {
    // A face whose edges all run along the shadow: only the edges themselves.
    const UmbPoint2 d = Displacement(35, 0, 10);
    BoxModel flat;
    flat.AddFace({{0, 0, 5}, {d.x, d.y, 5}, {2 * d.x, 2 * d.y, 5}});
    Recorder recorder;
    EXPECT_EQ(Run(&flat, {Level(0)}, {Clock(10)}), 1);
  }
}

TEST_F(OutlineRun, FailuresFreeEverythingAndLogTheirCause) {
  BoxModel model;
  model.AddBox(0, 0, 4, 2, 10);
  model.AddRaisedBox(6, 0, 8, 2, 3, 10);
  // Each allocation of a run refused in turn: the run answers 0 until none is refused.
  std::set<std::pair<int, int>> logged;
  for (long n = 0;; ++n) {
    SCOPED_TRACE(n);
    Recorder recorder;
    std::remove(UmbErrorLogPath().c_str());
    UmbFailAllocAfter(n);
    const int result = Run(&model, {Level(0)}, {Clock(10)});
    UmbFailAllocAfter(-1);
    EXPECT_EQ(UmbLiveBlocks(), blocksBefore);
    if (result == 1) break;
    logged.insert({ReadLog().code, ReadLog().detail});
    ASSERT_LT(n, 40);
  }
  for (const std::pair<int, int>& want : {std::pair{0, 5}, {0, 6}, {0, 9}})
    EXPECT_TRUE(logged.count(want)) << want.first << "/" << want.second;
}

TEST_F(OutlineRun, GrowthBeyondTheLimitsIsRefusedAndLogged) {
  BoxModel model;
  model.AddBox(0, 0, 4, 2, 10);
  UmbSetTracerEdgeLimit(8);
  EXPECT_EQ(Run(&model, {Level(0)}, {Clock(10)}), 0);
  EXPECT_EQ(ReadLog().code, 3);
  EXPECT_EQ(ReadLog().detail, 8);
  UmbSetTracerEdgeLimit(-1);
  EXPECT_EQ(UmbLiveBlocks(), blocksBefore);

  // The store's own limits, one array at a time: two overlapping squares need 8 vertices and 2
  // polygons, and their crossings 2 vertices and 4 edges more.
  const struct {
    long vertices, edges, polygons;
    int result, detail;
  } cases[] = {{7, -1, -1, -1, 3}, {-1, -1, 1, -1, 5}, {-1, 10, -1, 1, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail);
    std::remove(UmbErrorLogPath().c_str());
    UmbSetMergeStoreLimits(c.vertices, c.edges, c.polygons);
    ASSERT_EQ(UmbMergeStore(-1), 0);
    int result = 0;
    for (const Ring& r : {Square(0, 0, 2), Square(1, 1, 2)}) {
      const UmbPolygonRec record{r[2].x, r[0].x, r[2].y, r[0].y, 0, 0};
      if (UmbMergeBeginPolygon(&record) < 0) {
        result = -1;
        break;
      }
      for (std::size_t i = 0; i <= 4 && result == 0; ++i) result = UmbMergeAddPoint(i ? 2 : 0, &r[i % 4]);
    }
    if (result == 0) result = UmbMergeStore(0);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(ReadLog().code, 3);
    EXPECT_EQ(ReadLog().detail, c.detail);
    UmbMergeStore(-2);
  }
}

}  // namespace
}  // namespace umbtest
