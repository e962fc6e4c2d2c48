// The shadow plug-in's model geometry extraction on a scene model of boxes (each a mesh with the
// building's material name), beside a plain walk over the same meshes that only reads every
// face's vertices, in the same run. The extraction walks the model twice and moves each face's
// plane into site coordinates, so the goal is within 3 times the walk; 10,000 boxes should take
// at most 2.2 times 5,000.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AppResources.h"
#include "BenchClock.h"
#include "BenchShadowSite.h"
#include "D3Object.h"
#include "Q3.h"
#include "Resources.h"
#include "UmbExtractGeometry.h"
#include "UmbRegulationAreas.h"
#include "elements/D4CustomAttributes.h"
#include "model/D3Model.h"

namespace {

// The baseline: every vertex of every face of every mesh read once.
double PlainWalk(const D3Model& model) {
  double sum = 0;
  for (const auto& handle : model.Handles()) {
    TQ3MeshIterator faces;
    for (TQ3MeshFace f = Q3Mesh_FirstMeshFace(handle->Get(), &faces); f; f = Q3Mesh_NextMeshFace(&faces)) {
      TQ3MeshIterator corners;
      for (TQ3MeshVertex v = Q3Mesh_FirstFaceVertex(f, &corners); v; v = Q3Mesh_NextFaceVertex(&corners)) {
        TQ3Point3D p;
        Q3Mesh_GetVertexCoordinates(handle->Get(), v, &p);
        sum += p.y;
      }
    }
  }
  return sum;
}

void BM_ExtractBoxes(benchmark::State& state) {
  Q3Initialize();
  D4RegisterAllCustomAttributes();
  vlres::InstallApplicationResources();
  PortOpenResFilePath(VL_PLUGIN_DIR "/Umbrascope", kResPermRead);
  {
    D3Model model(nullptr, nullptr, nullptr);
    const int boxes = int(state.range(0));
    for (int i = 0; i < boxes; ++i) {
      TQ3GeometryObject box = vlbench::ShadowBox(float(i % 100) * 3, float(i / 100) * 3, 2, i % 2 ? 6.0f : 9.0f);
      vlbench::NameShadowRole(box, "UMB_Building");
      model.AddObject(std::make_unique<D3Object>(box));
    }
    double extraction = 0, plain = 0;
    for (auto _ : state) {
      UmbModelArrays arrays;
      shadowlib::UmbGeometry geometry;
      std::vector<shadowlib::UmbPoint2> site;
      UmbRegulationAreas table;
      double t = vlbench::ThreadSeconds();
      UmbExtractGeometry(model, arrays, geometry, site, table);
      extraction += vlbench::ThreadSeconds() - t;
      if (geometry.facePolygonCount != std::uint32_t(boxes)) state.SkipWithError("not every box was taken");
      t = vlbench::ThreadSeconds();
      benchmark::DoNotOptimize(PlainWalk(model));
      plain += vlbench::ThreadSeconds() - t;
    }
    const double n = double(state.iterations());
    state.counters["extract_ms"] = 1000 * extraction / n;
    state.counters["plain_ms"] = 1000 * plain / n;
    state.counters["x_plain"] = extraction / plain;
  }
  D4UnregisterAllCustomAttributes();
  Q3Exit();
}
BENCHMARK(BM_ExtractBoxes)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
