// The shadow calculating library, each piece beside a plain baseline over the same data in the
// same run (the counters x_<baseline> are the ratios of processor times):
// - the model cut of 10,000 faces beside a plain copy of their vertices;
// - the point-in-polygon test on a 1,000-vertex polygon beside plain ray casting.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "BenchClock.h"
#include "UmbLibrary.h"
#include "UmbModule.h"
#include "UmbPlaneGeometry.h"
#include "UmbSun.h"

namespace {

using namespace shadowlib;

// ---- The model cut ----

// n quadrilateral faces in a grid, their heights across the plane at 5 half the time.
struct FaceModel {
  std::vector<UmbPolygonRec> faces;
  std::vector<UmbFaceVertex> vertices;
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
  UmbGeometry Geometry() {
    UmbGeometry g;
    g.facePolygons = faces.data();
    g.facePolygonCount = std::uint32_t(faces.size());
    g.faceVertices = vertices.data();
    g.faceVertexCount = std::uint32_t(vertices.size());
    return g;
  }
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

}  // namespace
