// The shadow calculating library, each piece beside a plain baseline over the same data in the
// same run (the counters x_<baseline> are the ratios of processor times):
// - the model cut of 10,000 faces beside a plain copy of their vertices;
// - the point-in-polygon test on a 1,000-vertex polygon beside plain ray casting;
// - the shadow intervals of 1,000 and 2,000 points over a 50-box site beside a pass that only
//   turns every cut vertex into each point's frame (the method's floor);
// - the shadow outlines of sites of 50 and 200 boxes for one time and one level beside casting
//   the same faces' shadows once (the shadow point of every vertex);
// - the check points of a 50-box site along a 100 x 80 site polygon at pitch 1 and 0.5, beside
//   the intervals of the same points called directly; and the perimeter line of a 1,000-vertex
//   site beside a plain pass that offsets every edge once;
// - the regulation contours (two durations) of the 50-box site on a 100 x 80 grid and on one of
//   half the pitch, beside the intervals of every evaluated grid point called directly;
// - the ADX file of the 50-box site beside a plain fprintf of the same numbers.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <random>
#include <vector>

#include "BenchClock.h"
#include "UmbLibrary.h"
#include "UmbIntervals.h"
#include "UmbContours.h"
#include "UmbModule.h"
#include "UmbPerimeter.h"
#include "UmbPlaneGeometry.h"
#include "UmbPointShadow.h"
#include "UmbSun.h"

namespace {

using namespace shadowlib;

// ---- The model cut ----

// n quadrilateral faces in a grid, their heights across the plane at 5 half the time.
struct FaceModel {
  std::vector<UmbPolygonRec> faces, walls;
  std::vector<UmbFaceVertex> vertices;
  std::vector<UmbWallVertex> wallVertices;
  explicit FaceModel(int n) {
    for (int f = 0; f < n; ++f) {
      const double x = f % 100 * 3.0, y = f / 100 * 3.0;
      faces.push_back({x + 2, x, y + 2, y, 4, std::uint32_t(vertices.size())});
      const double low = f % 2 ? 4 : 6;
      vertices.push_back({x, y, low, 0});
      vertices.push_back({x + 2, y, 6, 0});
      vertices.push_back({x + 2, y + 2, 6, 0});
      vertices.push_back({x, y + 2, low, 0});
    }
  }
  UmbGeometry Geometry() { return UmbGeometryOver(faces, vertices, walls, wallVertices); }
};

void BM_CutModel(benchmark::State& state) {
  FaceModel model(10000);
  UmbGeometry g = model.Geometry();
  UmbSetModel(&g);
  UmbAllocWork(&g);
  std::vector<UmbFaceVertex> copy(model.vertices.size());
  double cut = 0, copied = 0;
  for (auto _ : state) {
    gUmb.cutHeight = -1000;
    double start = vlbench::ThreadSeconds();
    UmbCutModel(5);
    cut += vlbench::ThreadSeconds() - start;
    benchmark::DoNotOptimize(gUmb.cutVertices);
    start = vlbench::ThreadSeconds();
    for (std::size_t i = 0; i < copy.size(); ++i) {
      copy[i] = model.vertices[i];
      copy[i].z -= 5;
    }
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    copied += vlbench::ThreadSeconds() - start;
  }
  state.counters["cut_vertices"] = gUmb.cutVertexCount;
  state.counters["x_copy"] = cut / copied;
  UmbFreeWork();
}
BENCHMARK(BM_CutModel)->Unit(benchmark::kMicrosecond);

// ---- Point in polygon ----

// The classic crossing count, without tolerances.
bool PlainInside(const UmbPoint2& p, const std::vector<UmbPoint2>& ring) {
  bool inside = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const UmbPoint2 &a = ring[i], &b = ring[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

void BM_PointInPolygon(benchmark::State& state) {
  std::mt19937 random(1000);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<UmbPoint2> ring;
  for (int i = 0; i < 1000; ++i) {
    const double a = (i + 0.5 * unit(random)) * 2 * M_PI / 1000, r = 50 + 20 * unit(random);
    ring.push_back({r * std::cos(a), r * std::sin(a)});
  }
  UmbPolyline2D polygon{ring.data(), 1000};
  UmbLevel level;
  level.areaCount = 1000;
  UmbPolygonBox(&polygon, &level);
  std::vector<UmbPoint2> points(1000);
  for (UmbPoint2& p : points) p = {unit(random) * 160 - 80, unit(random) * 160 - 80};
  UmbInitConstants();
  double ours = 0, plain = 0;
  long agree = 0;
  for (auto _ : state) {
    long inside = 0, plainInside = 0;
    double start = vlbench::ThreadSeconds();
    for (const UmbPoint2& p : points) inside += UmbPointInPolygon(p, &level, ring.data()) != 0;
    ours += vlbench::ThreadSeconds() - start;
    start = vlbench::ThreadSeconds();
    for (const UmbPoint2& p : points) plainInside += PlainInside(p, ring);
    plain += vlbench::ThreadSeconds() - start;
    benchmark::DoNotOptimize(inside);
    agree = inside == plainInside;
  }
  state.counters["agree"] = double(agree);
  state.counters["x_plain"] = ours / plain;
}
BENCHMARK(BM_PointInPolygon)->Unit(benchmark::kMicrosecond);

// ---- A site of boxes ----

// n boxes of random size on the cells of a 20 x 20 grid of 12-unit cells, a third of them raised,
// as the library's model.
struct BoxSite {
  std::vector<UmbPolygonRec> faces, walls;
  std::vector<UmbFaceVertex> faceVertices;
  std::vector<UmbWallVertex> wallVertices;
  explicit BoxSite(int n) {
    std::mt19937 random(50);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<int> cells(400);
    for (int i = 0; i < 400; ++i) cells[i] = i;
    std::shuffle(cells.begin(), cells.end(), random);
    for (int b = 0; b < n; ++b) {
      const double x0 = cells[b] % 20 * 12.0 + unit(random) * 2, y0 = cells[b] / 20 * 12.0 + unit(random) * 2;
      const double x1 = x0 + 3 + unit(random) * 6, y1 = y0 + 3 + unit(random) * 6;
      const double top = 4 + unit(random) * 26;
      const double corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
      if (b % 3 == 2) {
        walls.push_back({x1, x0, y1, y0, 4, std::uint32_t(wallVertices.size())});
        for (const auto& c : corners) wallVertices.push_back({c[0], c[1], top / 3, top, 0, 0});
      } else {
        faces.push_back({x1, x0, y1, y0, 4, std::uint32_t(faceVertices.size())});
        for (const auto& c : corners) faceVertices.push_back({c[0], c[1], top, 0});
      }
    }
  }
  UmbGeometry Geometry() { return UmbGeometryOver(faces, faceVertices, walls, wallVertices); }
};

UmbSettings SiteSettings(UmbGeometry model) {
  UmbSettings s;
  s.north.degrees = 90;
  s.latitude.degrees = 35;
  s.declination.degrees = -23;
  s.declination.minutes = 27;
  s.longitude.degrees = 135;
  s.model = model;
  return s;
}

UmbTimes Period() {
  UmbTimes t;
  t.start.degrees = 8;
  t.end.degrees = 16;
  return t;
}

// Points spread over the site, on a jittered grid.
std::vector<UmbPoint2> SitePoints(int n) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<UmbPoint2> points(n);
  for (UmbPoint2& p : points) p = {unit(random) * 240, unit(random) * 240};
  return points;
}

// Sets up the library as the point entry does, for direct calls.
void SetUpPoints(BoxSite* site) {
  static UmbGeometry g;
  g = site->Geometry();
  UmbSetModel(&g);
  UmbAllocWork(&g);
  const UmbSettings s = SiteSettings(g);
  UmbSetSiteSettings(&s);
  const UmbTimes period = Period();
  UmbSetTimes(&period);
  UmbSunSetup();
  UmbSunPeriod();
  UmbCutModel(0);
  UmbSetNorthRotation();
}

void BM_PointIntervals(benchmark::State& state) {
  BoxSite site(50);
  SetUpPoints(&site);
  const std::vector<UmbPoint2> points = SitePoints(int(state.range(0)));
  double intervals = 0, floor = 0;
  long found = 0;
  for (auto _ : state) {
    double start = vlbench::ThreadSeconds();
    found = 0;
    for (const UmbPoint2& p : points) found += UmbPointShadowIntervals(p.x, p.y);
    intervals += vlbench::ThreadSeconds() - start;
    // The floor: every cut vertex (and raised vertex) turned into each point's frame.
    start = vlbench::ThreadSeconds();
    const double c = std::cos(gUmb.north), s = std::sin(gUmb.north);
    double sum = 0;
    for (const UmbPoint2& p : points) {
      for (std::uint32_t v = 0; v < gUmb.cutVertexCount; ++v) {
        const UmbFaceVertex& q = gUmb.cutVertices[v];
        sum += c * (q.x - p.x) + s * (q.y - p.y) - s * (q.x - p.x) + c * (q.y - p.y);
      }
      for (const UmbWallVertex& q : site.wallVertices) sum += c * (q.x - p.x) + s * (q.y - p.y) - s * (q.x - p.x) + c * (q.y - p.y);
    }
    benchmark::DoNotOptimize(sum);
    floor += vlbench::ThreadSeconds() - start;
  }
  state.counters["intervals"] = double(found);
  state.counters["us_per_point"] = 1e6 * intervals / double(state.iterations()) / double(points.size());
  state.counters["x_floor"] = intervals / floor;
  UmbFreeIntervalLists();
  UmbFreeWork();
}
BENCHMARK(BM_PointIntervals)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// ---- Outlines ----

// Takes the outline's points.
class Counter : public UmbrascopeData {
 public:
  void OnResultPolyline(std::uint32_t, const UmbPoint3*) override { ++points; }
  void OnResultMark(const UmbPoint3*, double, double, double, std::int32_t) override {}
  void OnResultCircle(const UmbPoint3*, double) override {}
  void OnSunScaleFace(const UmbPoint3*, const UmbPoint3*, const UmbPoint3*, const UmbPoint3*) override { ++points; }
  void OnSunScaleLine(std::uint32_t, const UmbPoint3*) override {}
  void OnCheckPoint(std::uint32_t, const UmbPoint3*, std::uint32_t, std::uint32_t, std::uint32_t,
                    std::uint32_t) override {
    ++points;
  }
  double ConvertLength(double length) override { return length; }
  long points = 0;
};

void BM_Outlines(benchmark::State& state) {
  BoxSite site(int(state.range(0)));
  UmbSettings s = SiteSettings(site.Geometry());
  UmbPoint2 corners[4] = {{-50, -50}, {300, -50}, {300, 300}, {-50, 300}};
  UmbLevel level{0, corners, 4, 300, -50, 300, -50};
  UmbDms time;
  time.degrees = 10;
  UmbTimeList times{1, &time, nullptr};
  Counter counter;
  gUmbCurrentDataObject = &counter;
  double outlines = 0, cast = 0;
  for (auto _ : state) {
    counter.points = 0;
    double start = vlbench::ThreadSeconds();
    UmbCalcOutlines(&s, &level, &times);
    outlines += vlbench::ThreadSeconds() - start;
    // The baseline: the sun at the same time, and the shadow point of every vertex.
    start = vlbench::ThreadSeconds();
    UmbSetSiteSettings(&s);
    UmbSunSetup();
    UmbSunAt(10);
    double sum = 0;
    for (const UmbFaceVertex& v : site.faceVertices) sum += v.x + gUmb.sun.shadowDx * v.z + v.y + gUmb.sun.shadowDy * v.z;
    for (const UmbWallVertex& v : site.wallVertices)
      sum += v.x + gUmb.sun.shadowDx * (v.zHigh + v.zLow) + v.y + gUmb.sun.shadowDy * (v.zHigh + v.zLow);
    benchmark::DoNotOptimize(sum);
    cast += vlbench::ThreadSeconds() - start;
  }
  gUmbCurrentDataObject = nullptr;
  state.counters["points"] = double(counter.points);
  state.counters["outline_ms"] = 1000 * outlines / double(state.iterations());
  state.counters["x_cast"] = outlines / cast;
}
BENCHMARK(BM_Outlines)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// ---- Check points and perimeter lines ----

// Takes every check point.
class CheckSink : public Counter {
 public:
  void OnCheckPoint(std::uint32_t, const UmbPoint3* p, std::uint32_t, std::uint32_t, std::uint32_t,
                    std::uint32_t) override {
    where.push_back({p->x, p->y});
  }
  std::vector<UmbPoint2> where;
};

void BM_CheckPoints(benchmark::State& state) {
  BoxSite site(50);
  UmbSettings s = SiteSettings(site.Geometry());
  const double pitch = state.range(0) == 1 ? 1 : 0.5;
  UmbPoint2 footprint[4] = {{70, 80}, {170, 80}, {170, 160}, {70, 160}};
  UmbPolyline2D polygon{footprint, 4};
  UmbPoint2 corners[4] = {{-50, -50}, {300, -50}, {300, 300}, {-50, 300}};
  UmbLevel level{0, corners, 4, 300, -50, 300, -50};
  UmbDms allowed;
  allowed.degrees = 3;
  double distance = 5;
  UmbTimeList list{1, &allowed, &distance};
  UmbCalcJob job{1, &level, &list, 0, Period(), pitch};
  CheckSink sink;
  gUmbCurrentDataObject = &sink;
  double checks = 0, direct = 0;
  for (auto _ : state) {
    sink.where.clear();
    double start = vlbench::ThreadSeconds();
    UmbCalcCheckPoints(&s, &job, &polygon);
    checks += vlbench::ThreadSeconds() - start;
    // The same points' intervals called directly.
    SetUpPoints(&site);
    start = vlbench::ThreadSeconds();
    long found = 0;
    for (const UmbPoint2& p : sink.where) found += UmbPointShadowIntervals(p.x, p.y);
    benchmark::DoNotOptimize(found);
    direct += vlbench::ThreadSeconds() - start;
    UmbFreeIntervalLists();
    UmbFreeWork();
  }
  gUmbCurrentDataObject = nullptr;
  state.counters["points"] = double(sink.where.size());
  state.counters["check_ms"] = 1000 * checks / double(state.iterations());
  state.counters["x_direct"] = checks / direct;
}
BENCHMARK(BM_CheckPoints)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_PerimeterLine(benchmark::State& state) {
  std::vector<UmbPoint2> ring;
  for (int i = 0; i < 1000; ++i) {
    const double a = 2 * M_PI * i / 1000, r = 100 + 3 * std::sin(9 * a);
    ring.push_back({r * std::cos(a), r * std::sin(a)});
  }
  UmbPolyline2D site{ring.data(), 1000};
  Counter counter;
  gUmbCurrentDataObject = &counter;
  double line = 0, plain = 0;
  for (auto _ : state) {
    double start = vlbench::ThreadSeconds();
    UmbCalcPerimeterLines(&site, 0.2);
    line += vlbench::ThreadSeconds() - start;
    start = vlbench::ThreadSeconds();
    double sum = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const UmbPoint2 &a = ring[i], &b = ring[(i + 1) % ring.size()];
      const double length = std::hypot(b.x - a.x, b.y - a.y);
      const double nx = (b.y - a.y) / length, ny = -(b.x - a.x) / length;
      sum += a.x + nx * 0.2 + a.y + ny * 0.2 + b.x + nx * 0.2 + b.y + ny * 0.2;
    }
    benchmark::DoNotOptimize(sum);
    plain += vlbench::ThreadSeconds() - start;
  }
  gUmbCurrentDataObject = nullptr;
  state.counters["x_plain"] = line / plain;
}
BENCHMARK(BM_PerimeterLine)->Unit(benchmark::kMillisecond);

// ---- Contours ----

void BM_Contours(benchmark::State& state) {
  BoxSite site(50);
  UmbSettings s = SiteSettings(site.Geometry());
  const double pitch = 2.4 / double(state.range(0));
  UmbPoint2 corners[4] = {{0, 0}, {240, 0}, {240, 192}, {0, 192}};
  UmbAreaCorners area{corners, 4};
  UmbDms durations[2];
  durations[0].degrees = 2;
  durations[1].degrees = 4;
  UmbTimeList list{2, durations, nullptr};
  UmbTimes period = Period();
  double height = 0;
  Counter counter;
  gUmbCurrentDataObject = &counter;
  double contours = 0, sampled = 0;
  for (auto _ : state) {
    double start = vlbench::ThreadSeconds();
    UmbCalcContours(&s, &period, &area, &list, &height, &pitch);
    contours += vlbench::ThreadSeconds() - start;
    // The baseline: the intervals of every grid point outside the buildings.
    SetUpPoints(&site);
    UmbPoint2 box[4] = {{0, 0}, {240, 0}, {240, 192}, {0, 192}};
    UmbLevel level{0, box, 4, 240, 0, 192, 0};
    start = vlbench::ThreadSeconds();
    long found = 0;
    for (double y = 0; y <= 192; y += pitch)
      for (double x = 0; x <= 240; x += pitch) {
        if (UmbPointInPolygon({x, y}, &level, box) == 0) continue;
        bool inside = false;
        for (std::uint32_t j = 0; j < gUmb.cutPolygonCount && !inside; ++j) inside = UmbInFootprint({x, y}, j);
        if (!inside) found += UmbPointShadowIntervals(x, y);
      }
    benchmark::DoNotOptimize(found);
    sampled += vlbench::ThreadSeconds() - start;
    UmbFreeIntervalLists();
    UmbFreeWork();
  }
  gUmbCurrentDataObject = nullptr;
  state.counters["contour_ms"] = 1000 * contours / double(state.iterations());
  state.counters["x_sampling"] = contours / sampled;
}
BENCHMARK(BM_Contours)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// ---- The ADX file ----

void BM_AdxFile(benchmark::State& state) {
  BoxSite site(50);
  UmbSettings s = SiteSettings(site.Geometry());
  UmbPoint2 corners[4] = {{0, 0}, {240, 0}, {240, 240}, {0, 240}};
  UmbLevel level{0, corners, 4, 240, 0, 240, 0};
  UmbDms times[2];
  times[0].degrees = 4;
  times[1].degrees = 2;
  double distances[2] = {5, 10};
  UmbTimeList list{2, times, distances};
  UmbCalcJob job{1, &level, &list, 0, Period(), 1};
  UmbPolyline2D line{corners, 4};
  const double d1 = 5, d2 = 10;
  Counter counter;
  gUmbCurrentDataObject = &counter;
  char path[] = "/tmp/vl-bench-adx-XXXXXX";
  const int descriptor = mkstemp(path);
  if (descriptor >= 0) close(descriptor);
  double adx = 0, plain = 0;
  for (auto _ : state) {
    double start = vlbench::ThreadSeconds();
    UmbWriteADX(path, &s, &job, &line, &line, &d1, &d2);
    adx += vlbench::ThreadSeconds() - start;
    // The same numbers written plainly.
    start = vlbench::ThreadSeconds();
    std::FILE* f = std::fopen(path, "w");
    for (const UmbFaceVertex& v : site.faceVertices) std::fprintf(f, " %.0lf,%.0lf,0,%.0lf\n", v.x * 1000, v.y * 1000, v.z * 1000);
    for (const UmbWallVertex& v : site.wallVertices)
      std::fprintf(f, " %.0lf,%.0lf,%.0lf,%.0lf\n", v.x * 1000, v.y * 1000, v.zLow * 1000, v.zHigh * 1000);
    for (const UmbPoint2& p : corners) std::fprintf(f, " %.0lf,%.0lf,0\n %.0lf,%.0lf\n", p.x, p.y, p.x, p.y);
    std::fclose(f);
    plain += vlbench::ThreadSeconds() - start;
  }
  std::remove(path);
  gUmbCurrentDataObject = nullptr;
  state.counters["x_fprintf"] = adx / plain;
}
BENCHMARK(BM_AdxFile)->Unit(benchmark::kMicrosecond);

}  // namespace
