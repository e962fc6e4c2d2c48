// The face triangulator of the geometry conversions beside a simple ear clipper (the first ear
// found, holes bridged to their nearest outer vertex) on the same polygons, in the same run:
// - the faces of a building: rectangles, L and U shapes, walls with one and two window holes;
//   the counter x_baseline is the triangulator's processor time over the clipper's (goal <= 2);
// - convex and nearly convex polygons of 100 to 10,000 vertices; the counter ns_per_vertex shows
//   the growth (goal: at 10,000 within 3 times that at 100);
// - meshes of 1,000 and 100,000 quads converted to triangle meshes; us_per_face (goal: at
//   100,000 within 2 times that at 1,000).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "BenchClock.h"
#include "D3HandleClasses.h"
#include "Q3.h"
#include "elements/D3CustomElements.h"
#include "elements/D4CustomAttributes.h"
#include "geometry/D3Triangulation.h"

namespace {

using vlgeometry::ContourPolygon;
using vlgeometry::ContourPool;

using Ring = std::vector<std::pair<float, float>>;
// The outer ring runs counter-clockwise and the holes clockwise, as BuildingFaces and Circle make
// them. The baseline relies on this, since it takes a positive Cross as a convex corner.
struct Face {
  Ring outer;
  std::vector<Ring> holes;
};

// Swapping the second and fourth corners reverses the direction but keeps the start at (x0, y0),
// which the baseline uses as a hole's bridge point.
Ring Rect(float x0, float y0, float x1, float y1, bool clockwise = false) {
  Ring r{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  if (clockwise) std::swap(r[1], r[3]);
  return r;
}

// Makes 200 faces, five shapes for each of 40 sizes. The width runs from 3 to 9 and the height
// from 2.5 to 4.5, so a window from 1 to 2 fits inside even the smallest wall, and the second
// window, ending at w + 2, stays short of 2 * w.
std::vector<Face> BuildingFaces() {
  std::vector<Face> faces;
  for (int i = 0; i < 40; ++i) {
    const float w = 3 + i % 7, h = 2.5f + i % 3;
    faces.push_back({Rect(0, 0, w, h), {}});
    faces.push_back({{{0, 0}, {w, 0}, {w, 1}, {1, 1}, {1, h}, {0, h}}, {}});
    faces.push_back({{{0, 0}, {w, 0}, {w, h}, {w - 1, h}, {w - 1, 1}, {1, 1}, {1, h}, {0, h}}, {}});
    faces.push_back({Rect(0, 0, w, h), {Rect(1, 1, 2, 2, true)}});
    faces.push_back({Rect(0, 0, 2 * w, h), {Rect(1, 1, 2, 2, true), Rect(w + 1, 1, w + 2, 2, true)}});
  }
  return faces;
}

Ring Circle(int n, bool nearlyConvex) {
  Ring r;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    // Vertices 3, 10, 17 and so on are drawn in from 1000 to 999. With 1,000 vertices the chord
    // between a vertex's neighbours passes at about 999.98, so each drawn-in vertex is a reflex
    // corner.
    const double radius = 1000 * (nearlyConvex && i % 7 == 3 ? 0.999 : 1.0);
    r.push_back({float(radius * std::cos(a)), float(radius * std::sin(a))});
  }
  return r;
}

// ---- Ours ----

std::size_t Ours(const Face& face) {
  // The pool and polygons are built anew in each call, so the measured time includes filling them
  // as well as the triangulation.
  ContourPool pool;
  ContourPolygon outer;
  outer.orientation = 1;
  // Point numbers run on from the outer ring into the holes: a rectangle with one window uses 0 to
  // 3 and then 4 to 7, so no two points of a face share a number.
  std::uint32_t point = 0;
  for (auto [x, y] : face.outer) pool.Append(outer, x, y, point++);
  std::vector<ContourPolygon> holes, triangles;
  for (const Ring& h : face.holes) {
    ContourPolygon hole;
    for (auto [x, y] : h) pool.Append(hole, x, y, point++);
    holes.push_back(hole);
  }
  vlgeometry::Triangulate(pool, outer, triangles, holes);
  return triangles.size();
}

// ---- The baseline ----

double Cross(std::pair<float, float> a, std::pair<float, float> b, std::pair<float, float> c) {
  // Positive when a, b, c turn left: (0,0), (1,0), (1,1) gives 1. The differences are taken in
  // double, though the coordinates are floats.
  return (double(b.first) - a.first) * (double(c.second) - a.second) -
         (double(b.second) - a.second) * (double(c.first) - a.first);
}

bool Inside(std::pair<float, float> p, std::pair<float, float> a, std::pair<float, float> b,
            std::pair<float, float> c) {
  // The tests are strict, so a point on an edge or at a corner counts as outside. The vertices
  // doubled by a hole's bridge therefore don't block an ear that they touch. The triangle must be
  // counter-clockwise, which the caller checks first.
  return Cross(a, b, p) > 0 && Cross(b, c, p) > 0 && Cross(c, a, p) > 0;
}

// Joins the holes into one ring, then cuts ears until a triangle is left. Each bridge adds two
// vertices: a rectangle with one window becomes 4 + 4 + 2 = 10 vertices and gives 8 triangles.
std::size_t Baseline(const Face& face) {
  Ring ring = face.outer;
  for (const Ring& hole : face.holes) {
    std::size_t nearest = 0;
    double best = 1e300;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const double dx = ring[i].first - hole[0].first, dy = ring[i].second - hole[0].second;
      if (dx * dx + dy * dy < best) best = dx * dx + dy * dy, nearest = i;
    }
    // The merged ring goes up to the nearest vertex, round the hole and back to its first point,
    // then on from the nearest vertex again, so both ends of the bridge appear twice.
    Ring merged(ring.begin(), ring.begin() + long(nearest) + 1);
    merged.insert(merged.end(), hole.begin(), hole.end());
    merged.push_back(hole[0]);
    merged.insert(merged.end(), ring.begin() + long(nearest), ring.end());
    ring = merged;
  }
  std::size_t triangles = 0;
  while (ring.size() > 3) {
    const std::size_t n = ring.size();
    std::size_t ear = 0;
    for (; ear < n; ++ear) {
      const auto& a = ring[(ear + n - 1) % n];
      const auto& b = ring[ear];
      const auto& c = ring[(ear + 1) % n];
      // Reflex and straight corners cannot be ears; skipping them also saves the scan over the
      // other vertices.
      if (Cross(a, b, c) <= 0) continue;
      bool empty = true;
      for (std::size_t k = 0; k < n && empty; ++k)
        if (k != ear && k != (ear + 1) % n && k != (ear + n - 1) % n) empty = !Inside(ring[k], a, b, c);
      if (empty) break;
    }
    // If no corner qualifies, the first vertex is cut instead, so the ring shrinks on each pass
    // and the loop ends.
    if (ear == n) ear = 0;
    ring.erase(ring.begin() + long(ear));
    ++triangles;
  }
  // The loop stops at three vertices, which are the last triangle.
  return triangles + 1;
}

template <class F>
double Time(F f) {
  const double start = vlbench::ThreadSeconds();
  f();
  return vlbench::ThreadSeconds() - start;
}

void BM_BuildingFaces(benchmark::State& state) {
  const std::vector<Face> faces = BuildingFaces();
  double ours = 0, base = 0;
  for (auto _ : state) {
    ours += Time([&] {
      for (const Face& f : faces) benchmark::DoNotOptimize(Ours(f));
    });
    base += Time([&] {
      for (const Face& f : faces) benchmark::DoNotOptimize(Baseline(f));
    });
  }
  // Both sums cover the same iterations, so their ratio needs no division by the count.
  state.counters["x_baseline"] = ours / base;
}
BENCHMARK(BM_BuildingFaces)->Unit(benchmark::kMillisecond);

// The first argument is the number of vertices, the second chooses the drawn-in variant of the
// circle.
void BM_GrowingPolygons(benchmark::State& state) {
  const Face face{Circle(int(state.range(0)), state.range(1) != 0), {}};
  double ours = 0, base = 0;
  for (auto _ : state) {
    ours += Time([&] { benchmark::DoNotOptimize(Ours(face)); });
    base += Time([&] { benchmark::DoNotOptimize(Baseline(face)); });
  }
  state.counters["ns_per_vertex"] = 1e9 * ours / double(state.iterations()) / double(state.range(0));
  state.counters["x_baseline"] = ours / base;
}
BENCHMARK(BM_GrowingPolygons)
    ->ArgsProduct({{100, 1000, 3000, 10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// ---- Mesh to triangle mesh ----

struct Library {
  Library() {
    // The library must be started before the custom attributes and elements are registered with
    // it.
    Q3Initialize();
    D4RegisterAllCustomAttributes();
    D3RegisterAllCustomElements();
  }
};

TQ3GeometryObject GridMesh(int quads) {
  // The side is rounded down, so a request for 1,000 quads gives 31 a side, or 961 quads on 32 x
  // 32 vertices.
  const int side = int(std::sqrt(double(quads)));
  TQ3GeometryObject mesh = Q3Mesh_New();
  // Updates are held back while vertices and faces are added, and must be resumed before the mesh
  // is used.
  Q3Mesh_DelayUpdates(mesh);
  std::vector<TQ3MeshVertex> v;
  for (int y = 0; y <= side; ++y)
    for (int x = 0; x <= side; ++x) {
      const TQ3Vertex3D vertex{{float(x), float(y), 0}, nullptr};
      v.push_back(Q3Mesh_VertexNew(mesh, &vertex));
    }
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // Vertices are stored row by row, side + 1 to a row. With 31 a side, the first quad of the
      // second row has i = 32 and corners 32, 33, 65, 64, counter-clockwise.
      const int i = y * (side + 1) + x;
      TQ3MeshVertex quad[4] = {v[std::size_t(i)], v[std::size_t(i + 1)], v[std::size_t(i + side + 2)],
                               v[std::size_t(i + side + 1)]};
      Q3Mesh_FaceNew(mesh, 4, quad, nullptr);
    }
  Q3Mesh_ResumeUpdates(mesh);
  return mesh;
}

void BM_MeshToTriMesh(benchmark::State& state) {
  // Being static, the library is started once, however often the benchmark function is called.
  static Library library;
  TQ3GeometryObject mesh = GridMesh(int(state.range(0)));
  double seconds = 0;
  for (auto _ : state) {
    // Each iteration converts its own copy, made outside the timed call, so neither the copying
    // nor an earlier conversion enters the time.
    D3Geometry handle(Q3Object_Duplicate(mesh));
    seconds += Time([&] { benchmark::DoNotOptimize(handle.ConvertToTriMesh()); });
  }
  Q3Object_Dispose(mesh);
  state.counters["us_per_face"] = 1e6 * seconds / double(state.iterations()) / double(state.range(0));
}
BENCHMARK(BM_MeshToTriMesh)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
