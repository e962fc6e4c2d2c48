// A scene window's rendering and navigation on the 100,000 triangles of the town, in processor
// time: the rendering in the whole process's, so that llvmpipe's rasteriser threads count when
// LP_NUM_THREADS starts them (by default it rasterises in the calling thread, LP_NUM_THREADS=0), the
// navigation in this thread's:
//   BM_SceneAloneAgainstPlainOpenGL  the same renderings in a row, as a scene window makes them,
//             then the plain drawings in a row: x_plain (goal: 1.3 at most). Registered first, so
//             that it runs before anything else has drawn in the process.
//   BM_SceneAgainstPlainOpenGL  the scene's full rendering (its backdrop, lights, styles and
//             renderer) into an 800 x 600 pixmap beside plain OpenGL drawing the same triangles
//             from the scene's camera with the same read-back: x_plain, the scene's time over the
//             plain one (goal: 1.25 at most, the scene reaching 0.8 of the plain rate).
//   BM_NavigationStep  one step of the orbit tool from a gesture to the camera's new placement,
//             without rendering: us_per_step (goal: under 1,000), and x_plain_turn beside
//             turning the camera about the vertical with plain library calls.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchClock.h"
#include "BenchTown.h"
#include "Q3.h"
#include "camera/D3Gesture.h"
#include "elements/D3CustomElements.h"
#include "elements/D4CustomAttributes.h"
#include "model/D3Model.h"
#include "render/D3Scene.h"

namespace {

using namespace vlbench;

std::int32_t NoScenes(void*) { return 0; }
D3ModelScene* NoScene(void*, std::int32_t) { return nullptr; }

// The library with the program's elements, a model holding the town and a scene on it.
struct TownScene {
  TownScene() {
    setenv("LP_NUM_THREADS", "0", 0);
    Q3Initialize();
    D4RegisterAllCustomAttributes();
    D3RegisterAllCustomElements();
    model = std::make_unique<D3Model>(NoScenes, NoScene, nullptr);
    model->AddObject(std::make_unique<D3Object>(TriMeshOf(town)));
    scene = std::make_unique<D3Scene>(model.get(), float(kWidth) / kHeight, 1);
  }
  ~TownScene() {
    scene.reset();
    model.reset();
    D3UnregisterAllCustomElements();
    D4UnregisterAllCustomAttributes();
    Q3Exit();
  }
  Town town = MakeTown();
  std::unique_ptr<D3Model> model;
  std::unique_ptr<D3Scene> scene;
};

// The town's scene drawn into an 800 x 600 pixmap beside plain OpenGL drawing its triangles, timed
// by the given way of taking turns.
template <class Timing>
void SceneAgainstPlainOpenGL(benchmark::State& state, Timing timing) {
  TownScene town;
  std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 4), plain(pixels.size());
  TQ3PixmapDrawContextData pd{};
  pd.drawContextData.clearImageMethod = kQ3ClearMethodWithColor;
  pd.drawContextData.clearImageColor = {1, 1, 1, 1};
  pd.pixmap = {pixels.data(), kWidth, kHeight, kWidth * 4, 32, kQ3PixelTypeRGB32, kQ3EndianLittle, kQ3EndianLittle};
  D3Object context(Q3PixmapDrawContext_New(&pd));
  TQ3Object camera = town.scene->CameraSlot(town.scene->GetCameraKind()).Get();
  timing(
      state, [&] { town.scene->RenderWithDrawContext(context.Get()); }, [&] { DrawPlain(town.town, camera, plain); });
}

void BM_SceneAloneAgainstPlainOpenGL(benchmark::State& state) {
  SceneAgainstPlainOpenGL(state, [](auto&&... a) { TimeInRunsAgainstPlain(a...); });
}
BENCHMARK(BM_SceneAloneAgainstPlainOpenGL)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_SceneAgainstPlainOpenGL(benchmark::State& state) {
  SceneAgainstPlainOpenGL(state, [](auto&&... a) { TimeAgainstPlain(a...); });
}
BENCHMARK(BM_SceneAgainstPlainOpenGL)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_NavigationStep(benchmark::State& state) {
  TownScene town;
  const std::int32_t orbit = 2;
  town.model->SetPref(kD3PrefTypeLong, kD3PrefTool, &orbit);
  TQ3Object camera = town.scene->CameraSlot(town.scene->GetCameraKind()).Get();
  TQ3Matrix4x4 turn;
  const TQ3Point3D origin{0, 0, 0};
  const TQ3Vector3D up{0, 1, 0};
  Q3Matrix4x4_SetRotateAboutAxis(&turn, &origin, &up, 0.01f);
  double stepping = 0, plain = 0;
  for (auto _ : state) {
    D3Gesture gesture(0.01f, D3Gesture::kDimH, D3Gesture::kD3GestureResolved);
    double start = ThreadSeconds();
    town.scene->Navigate(gesture);
    stepping += ThreadSeconds() - start;
    // The baseline: the same camera turned about the vertical by plain library calls.
    start = ThreadSeconds();
    TQ3CameraPlacement placement;
    Q3Camera_GetPlacement(camera, &placement);
    Q3Point3D_Transform(&placement.cameraLocation, &turn, &placement.cameraLocation);
    Q3Camera_SetPlacement(camera, &placement);
    plain += ThreadSeconds() - start;
  }
  state.counters["us_per_step"] = 1e6 * stepping / double(state.iterations());
  state.counters["x_plain_turn"] = stepping / plain;
}
BENCHMARK(BM_NavigationStep)->Iterations(1000);

}  // namespace
