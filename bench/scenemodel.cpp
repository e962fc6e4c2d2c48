// The bounds of a scene model of 10,000 objects (100,000 triangles) beside a plain loop that
// transforms the same points into the model's frame and keeps their minimum and maximum, in the
// same run; and a second GetBounds without a change, which answers from the kept bounds. Then the
// seven cameras of the same model (each placed, fitted and framed) beside one bounding-box pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "BenchClock.h"
#include "Q3.h"
#include "camera/D3Camera.h"
#include "model/D3Model.h"

namespace {

constexpr int kObjects = 10000;
constexpr int kTrianglesPerObject = 10;  // a strip of 12 points

std::vector<std::vector<TQ3Point3D>> MakePoints() {
  std::vector<std::vector<TQ3Point3D>> objects;
  for (int o = 0; o < kObjects; ++o) {
    const float x = float(o % 100) * 3, z = float(o / 100) * 3;
    std::vector<TQ3Point3D> strip;
    for (int i = 0; i < kTrianglesPerObject + 2; ++i)
      strip.push_back({x + float(i / 2) * 0.5f, float(i % 2) * 2.5f, z - float(i % 3) * 0.2f});
    objects.push_back(std::move(strip));
  }
  return objects;
}

TQ3Object TriMeshOf(std::vector<TQ3Point3D>& points) {
  std::vector<TQ3TriMeshTriangleData> triangles;
  for (TQ3Uns32 i = 0; i < TQ3Uns32(kTrianglesPerObject); ++i) triangles.push_back({{i, i + 1, i + 2}});
  TQ3TriMeshData data{};
  data.numTriangles = TQ3Uns32(triangles.size());
  data.triangles = triangles.data();
  data.numPoints = TQ3Uns32(points.size());
  data.points = points.data();
  Q3BoundingBox_SetFromPoints3D(&data.bBox, points.data(), data.numPoints, sizeof(TQ3Point3D));
  return Q3TriMesh_New(&data);
}

// The baseline: every point into the model's frame, then the running minimum and maximum.
TQ3BoundingBox PlainBounds(const std::vector<std::vector<TQ3Point3D>>& objects, const TQ3Matrix4x4& toModel) {
  TQ3BoundingBox box{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}, kQ3False};
  for (const auto& strip : objects)
    for (const TQ3Point3D& p : strip) {
      TQ3Point3D q;
      Q3Point3D_Transform(&p, &toModel, &q);
      box.min = {std::min(box.min.x, q.x), std::min(box.min.y, q.y), std::min(box.min.z, q.z)};
      box.max = {std::max(box.max.x, q.x), std::max(box.max.y, q.y), std::max(box.max.z, q.z)};
    }
  return box;
}

void BM_ModelBounds(benchmark::State& state) {
  Q3Initialize();
  {
    auto objects = MakePoints();
    D3Model model(nullptr, nullptr, nullptr);
    for (auto& strip : objects) model.AddObject(std::make_unique<D3TriMesh>(TriMeshOf(strip)));
    TQ3Matrix4x4 toModel;
    model.GetPref(kD3PrefTypeMatrix, kD3PrefWorldToModel, &toModel);
    double first = 0, cached = 0, plain = 0;
    for (auto _ : state) {
      model.InvalidateBounds();
      double t = vlbench::ThreadSeconds();
      benchmark::DoNotOptimize(model.GetBounds());
      first += vlbench::ThreadSeconds() - t;
      t = vlbench::ThreadSeconds();
      benchmark::DoNotOptimize(model.GetBounds());
      cached += vlbench::ThreadSeconds() - t;
      t = vlbench::ThreadSeconds();
      benchmark::DoNotOptimize(PlainBounds(objects, toModel));
      plain += vlbench::ThreadSeconds() - t;
    }
    state.counters["bounds_ms"] = first * 1000 / double(state.iterations());
    state.counters["plain_ms"] = plain * 1000 / double(state.iterations());
    // Goals: within 2 x the plain loop; the cached answer well under 1 % of the first.
    state.counters["ratio_to_plain"] = first / plain;
    state.counters["cached_share"] = cached / first;
  }
  Q3Exit();
}

void BM_SevenCameras(benchmark::State& state) {
  Q3Initialize();
  {
    auto objects = MakePoints();
    D3Model model(nullptr, nullptr, nullptr);
    for (auto& strip : objects) model.AddObject(std::make_unique<D3TriMesh>(TriMeshOf(strip)));
    double cameras = 0, pass = 0;
    for (auto _ : state) {
      model.InvalidateBounds();
      double t = vlbench::ThreadSeconds();
      benchmark::DoNotOptimize(model.GetBounds());
      pass += vlbench::ThreadSeconds() - t;
      // From a model whose bounds are not yet kept, as when a scene window opens.
      model.InvalidateBounds();
      t = vlbench::ThreadSeconds();
      for (std::int32_t kind = 0; kind < kD3CameraKindCount; ++kind) {
        D3Camera camera(kind, model, 1.5f);
        benchmark::DoNotOptimize(camera.Get());
      }
      cameras += vlbench::ThreadSeconds() - t;
    }
    state.counters["cameras_ms"] = cameras * 1000 / double(state.iterations());
    state.counters["pass_ms"] = pass * 1000 / double(state.iterations());
    // The model's bounds once, and two passes framing the perspective camera: about 3 passes.
    state.counters["ratio_to_pass"] = cameras / pass;
  }
  Q3Exit();
}

}  // namespace

BENCHMARK(BM_ModelBounds)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SevenCameras)->Unit(benchmark::kMillisecond)->Iterations(5);
