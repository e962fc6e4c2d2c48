// The model-to-mesh translation of native documents of 100, 1,000 and 10,000 walls, each with a
// window opening, in this thread's processor time:
//   BM_TranslateWalls  every object of the document translated into a mesh with its opening cut,
//             per object at each size beside the time the document took to open (the file read,
//             every record: x_open, the translation over the reading of the same objects), and
//             x_scaling, the time per object at 10,000 walls over that at 100 (goal: 1.5 at most);
//             and at 10,000 walls, us_per_wall_made: each wall translated and then made a triangle
//             mesh that stays, as a scene window makes its objects, of which us_per_wall_converted
//             the conversion of its mesh, and x_translation, that over the translation alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "BenchClock.h"
#include "BenchProgram.h"
#include "LargeDocumentText.h"
#include "Q3.h"
#include "D3HandleClasses.h"
#include "StandardFile.h"
#include "VLUser3DObject.h"
#include "elements/D3CustomElements.h"
#include "elements/D4CustomAttributes.h"
#include "translate/D4TTranslationContext.h"
#include "translate/D4TTranslator.h"

namespace {

using vlbench::ThreadSeconds;

struct Times {
  double open = 0.0;
  double translate = 0.0;
  double made = 0.0;       // translated and made triangle meshes
  double converted = 0.0;  // of which making the triangle meshes
};

// Opens a document of n walls and translates every object; seconds of each step.
Times OpenAndTranslate(int n) {
  const std::string path =
      std::string("/tmp/velmora-bench-translate-") + std::to_string(getpid()) + "-" + std::to_string(n) + ".vl";
  std::ofstream(path, std::ios::binary) << vltest::LargeDocumentText(n, true);
  Times times;
  const double start = ThreadSeconds();
  VLDocument* document = vlbench::Program::Get().NewDocument();
  SFReply reply;
  vlui::FillOpenReply(path, &reply);
  reply.fType = FourCC("TEXT");
  document->OpenFile(&reply);
  const double opened = ThreadSeconds();
  D4TTranslationContext context;
  context.Init(document->GetMaterialList());
  VLArray* objects = document->GetObjectList();
  long translated = 0;
  // Positions 1 and 2 hold the section and working planes; the model objects follow.
  for (long i = 3; i <= objects->GetNumItems(); ++i) {
    auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(i));
    context.BeginObject();
    translated += D4TTranslator::DoTranslationIntoMeshes(object, context.materials, &context) != nullptr;
  }
  const double done = ThreadSeconds();
  if (translated != n) std::fprintf(stderr, "translated %ld of %d walls\n", translated, n);
  std::vector<D3Object> kept;
  kept.reserve(std::size_t(n));
  for (long i = 3; i <= objects->GetNumItems(); ++i) {
    auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(i));
    context.BeginObject();
    std::unique_ptr<D4TGeometricObject> made = D4TTranslator::DoTranslationIntoMeshes(object, context.materials, &context);
    if (!made) continue;
    kept.emplace_back(made->DetachObject());
    const double converting = ThreadSeconds();
    if (!D3HandleIsType(kept.back(), kQ3GeometryTypeTriMesh)) std::fprintf(stderr, "a wall did not become triangles\n");
    times.converted += ThreadSeconds() - converting;
  }
  times.made = ThreadSeconds() - done;
  kept.clear();
  times.open = opened - start;
  times.translate = done - opened;
  document->Close(false);
  std::remove(path.c_str());
  return times;
}

void BM_TranslateWalls(benchmark::State& state) {
  vlbench::Program::Get();
  static const bool started = [] {
    if (Q3Initialize() != kQ3Success) return false;
    D4RegisterAllCustomAttributes();
    D3RegisterAllCustomElements();
    return true;
  }();
  if (!started) {
    state.SkipWithError("the scene library did not start");
    return;
  }
  constexpr int kSizes[] = {100, 1000, 10000};
  double perObject[3] = {}, openPerObject[3] = {}, madePerObject = 0.0, convertedPerObject = 0.0;
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) {
      const Times times = OpenAndTranslate(kSizes[k]);
      perObject[k] += times.translate / kSizes[k];
      openPerObject[k] += times.open / kSizes[k];
      if (k == 2) madePerObject += times.made / kSizes[k], convertedPerObject += times.converted / kSizes[k];
    }
  }
  const double runs = double(state.iterations());
  for (int k = 0; k < 3; ++k) {
    const std::string size = std::to_string(kSizes[k]);
    state.counters["us_per_wall_" + size] = perObject[k] / runs * 1e6;
    state.counters["x_open_" + size] = perObject[k] / openPerObject[k];
  }
  state.counters["x_scaling"] = perObject[2] / perObject[0];
  state.counters["us_per_wall_made"] = madePerObject / runs * 1e6;
  state.counters["us_per_wall_converted"] = convertedPerObject / runs * 1e6;
  state.counters["x_translation"] = madePerObject / perObject[2];
}
BENCHMARK(BM_TranslateWalls)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
