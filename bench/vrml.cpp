// Writing the VRML node trees of a scene of 2,000 triangle meshes of 200 triangles each into a
// memory stream, beside a plain pass that prints the same numbers (every point's coordinates and
// every triangle's indices) with the same "%g" format into a memory stream: the stream's own
// formatting (x_plain_pass, the goal's baseline) and the fastest formatting there is
// (x_to_chars). Then the exporter's command without its dialog on the same scene in a scene
// model: the whole file (header, trailer, progress steps) written in place of a file, beside the
// trees' writing into memory (x_trees) and the plain pass (x_plain_pass) in the same run.
#include <benchmark/benchmark.h>

#include <charconv>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

#include "BenchClock.h"
#include "BuildVRMLNode.h"
#include "D3Object.h"
#include "PString.h"
#include "Q3.h"
#include "VRMLExport.h"
#include "VRMLNodeNames.h"
#include "VRMLProgressBar.h"
#include "VRMLWriterState.h"
#include "model/D3Model.h"

namespace {

using vlbench::ThreadSeconds;

constexpr int kMeshes = 2000;
constexpr int kColumns = 10, kRows = 10;  // 2 x 10 x 10 = 200 triangles over 121 points

struct Scene {
  std::vector<TQ3Object> meshes;
  std::vector<std::vector<TQ3Point3D>> points;
  std::vector<std::vector<TQ3TriMeshTriangleData>> triangles;
  Scene() {
    Q3Initialize();
    for (int m = 0; m < kMeshes; ++m) {
      std::vector<TQ3Point3D> p;
      for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c <= kColumns; ++c)
          p.push_back({float(m) * 12.5f + float(c) * 1.25f, float(r) * 0.75f, float((c * 7 + r * 3 + m) % 11) * 0.1f});
      std::vector<TQ3TriMeshTriangleData> t;
      auto at = [](int r, int c) { return TQ3Uns32(r * (kColumns + 1) + c); };
      for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
          t.push_back({{at(r, c), at(r, c + 1), at(r + 1, c + 1)}});
          t.push_back({{at(r, c), at(r + 1, c + 1), at(r + 1, c)}});
        }
      TQ3TriMeshData data{};
      data.numTriangles = TQ3Uns32(t.size());
      data.triangles = t.data();
      data.numPoints = TQ3Uns32(p.size());
      data.points = p.data();
      Q3BoundingBox_SetFromPoints3D(&data.bBox, p.data(), data.numPoints, sizeof(TQ3Point3D));
      meshes.push_back(Q3TriMesh_New(&data));
      points.push_back(std::move(p));
      triangles.push_back(std::move(t));
    }
  }
  ~Scene() {
    for (TQ3Object m : meshes) Q3Object_Dispose(m);
    Q3Exit();
  }
};

// The export's writing of the objects: names emptied, default material, one tree an object.
std::size_t WriteTrees(const Scene& scene) {
  VRMLNodeNames::Empty();
  VRMLWriterState state;
  state.SetDefaults();
  std::ostringstream out;
  for (TQ3Object mesh : scene.meshes)
    if (std::unique_ptr<SFNode> tree = BuildVRMLNode(mesh, state)) {
      state.ResetIndent();
      tree->Write(out, state);
    }
  return out.str().size();
}

// The same numbers through the stream's own formatting.
std::size_t PlainPass(const Scene& scene) {
  std::ostringstream out;
  for (int m = 0; m < kMeshes; ++m) {
    for (const TQ3Point3D& p : scene.points[size_t(m)]) out << p.x << ' ' << p.y << ' ' << p.z << '\n';
    for (const TQ3TriMeshTriangleData& t : scene.triangles[size_t(m)])
      out << t.pointIndices[0] << ' ' << t.pointIndices[1] << ' ' << t.pointIndices[2] << '\n';
  }
  return out.str().size();
}

// The same numbers formatted by to_chars, which the writers use.
std::size_t ToCharsPass(const Scene& scene) {
  std::ostringstream out;
  char text[32];
  auto number = [&](double v) {
    out.write(text, std::to_chars(text, text + sizeof(text), v, std::chars_format::general, 6).ptr - text);
  };
  auto integer = [&](TQ3Uns32 v) { out.write(text, std::to_chars(text, text + sizeof(text), v).ptr - text); };
  for (int m = 0; m < kMeshes; ++m) {
    for (const TQ3Point3D& p : scene.points[size_t(m)]) {
      number(p.x), out.put(' '), number(p.y), out.put(' '), number(p.z), out.put('\n');
    }
    for (const TQ3TriMeshTriangleData& t : scene.triangles[size_t(m)]) {
      integer(t.pointIndices[0]), out.put(' '), integer(t.pointIndices[1]), out.put(' ');
      integer(t.pointIndices[2]), out.put('\n');
    }
  }
  return out.str().size();
}

void BM_VRMLTrees(benchmark::State& state) {
  const Scene scene;
  double writing = 0, plain = 0, fast = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    double start = ThreadSeconds();
    bytes = WriteTrees(scene);
    writing += ThreadSeconds() - start;
    start = ThreadSeconds();
    benchmark::DoNotOptimize(PlainPass(scene));
    plain += ThreadSeconds() - start;
    start = ThreadSeconds();
    benchmark::DoNotOptimize(ToCharsPass(scene));
    fast += ThreadSeconds() - start;
  }
  const double iterations = double(state.iterations());
  state.counters["MB"] = double(bytes) / 1e6;
  state.counters["ms/scene"] = writing / iterations * 1e3;
  state.counters["x_plain_pass"] = writing / plain;
  state.counters["x_to_chars"] = writing / fast;
}

void BM_VRMLExport(benchmark::State& state) {
  const Scene scene;
  D3Model model(nullptr, nullptr, nullptr);
  for (TQ3Object mesh : scene.meshes) model.AddObject(std::make_unique<D3Object>(Q3Shared_GetReference(mesh)));
  // Without the exporter's resources the progress window has no dialog: its steps are counted.
  VRMLProgressBar progress(Str255("Writing VRML file.."));
  const std::string path = (std::filesystem::temp_directory_path() / "velmora-bench-export.wrl").string();
  double exporting = 0, trees = 0, plain = 0;
  for (auto _ : state) {
    double start = ThreadSeconds();
    ReplaceWithVRMLFile(path, model, &progress);
    exporting += ThreadSeconds() - start;
    start = ThreadSeconds();
    benchmark::DoNotOptimize(WriteTrees(scene));
    trees += ThreadSeconds() - start;
    start = ThreadSeconds();
    benchmark::DoNotOptimize(PlainPass(scene));
    plain += ThreadSeconds() - start;
  }
  std::filesystem::remove(path);
  const double iterations = double(state.iterations());
  state.counters["export_ms"] = exporting / iterations * 1e3;
  state.counters["trees_ms"] = trees / iterations * 1e3;
  state.counters["x_trees"] = exporting / trees;
  state.counters["x_plain_pass"] = exporting / plain;
}

}  // namespace

BENCHMARK(BM_VRMLTrees)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_VRMLExport)->Unit(benchmark::kMillisecond)->MinTime(2.0);
