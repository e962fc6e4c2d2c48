// The interactive renderer against plain OpenGL on the same 100,000 triangles of a town of
// buildings, drawn into the same 800 x 600 framebuffer and read back the same way; and a
// bounding-box pass over them against a plain loop that transforms their points.
//
// llvmpipe rasterises in the calling thread (LP_NUM_THREADS=0), so each side's processor time is
// this thread's and other programs on the machine do not count. The goals: x_plain at most 1.25
// (the renderer reaches 0.8 of plain OpenGL's rate), x_loop at most 2.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "BenchClock.h"
#include "BenchTown.h"
#include "Q3.h"

namespace {

using namespace vlbench;

// Both benchmarks turn the same town into a trimesh, put it through a Q3 view and do the matching
// work without the view. The rendering one hands its two sides to TimeAgainstPlain as callables,
// while the bounding-box one times its own two halves with ThreadSeconds. A Library has to exist
// before the first Q3 object is made and until the last is disposed of, so it is the first local
// in each body.
struct Library {
  Library() {
    // Set before Q3Initialize, so that it is in place before any drawing context exists. The last
    // argument, 0, keeps a value already in the environment: with LP_NUM_THREADS=4 set outside,
    // work done in other threads would be missing from this thread's time.
    setenv("LP_NUM_THREADS", "0", 0);
    Q3Initialize();
  }
  ~Library() { Q3Exit(); }
};

void BM_RenderTownAgainstPlainOpenGL(benchmark::State& state) {
  Library library;
  Town town = MakeTown();
  TQ3Object mesh = TriMeshOf(town), camera = Camera();
  TQ3Object lights = Q3LightGroup_New();
  TQ3LightData a{kQ3True, 0.3f, {1, 1, 1}};
  TQ3DirectionalLightData d{{kQ3True, 1, {1, 1, 1}}, kQ3False, {-0.4f, -1, -0.6f}};
  TQ3Object ambient = Q3AmbientLight_New(&a), sun = Q3DirectionalLight_New(&d);
  Q3Group_AddObject(lights, ambient);
  Q3Group_AddObject(lights, sun);
  std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 4), plain(pixels.size());
  TQ3PixmapDrawContextData pd{};
  pd.drawContextData.clearImageMethod = kQ3ClearMethodWithColor;
  pd.drawContextData.clearImageColor = {1, 1, 1, 1};
  // The context draws into the vector's own memory, so the vector must not be resized while the
  // context is in use. The row length of kWidth * 4 bytes goes with the 32 bits of a pixel.
  pd.pixmap = {pixels.data(), kWidth, kHeight, kWidth * 4, 32, kQ3PixelTypeRGB32, kQ3EndianLittle, kQ3EndianLittle};
  TQ3Object context = Q3PixmapDrawContext_New(&pd);
  TQ3Object renderer = Q3Renderer_NewFromType(kQ3RendererTypeInteractive);
  TQ3Object view = Q3View_New();
  Q3View_SetCamera(view, camera);
  Q3View_SetLightGroup(view, lights);
  Q3View_SetDrawContext(view, context);
  Q3View_SetRenderer(view, renderer);
  const TQ3ColorRGB color{0.8f, 0.7f, 0.6f};
  TQ3Object set = Q3AttributeSet_New();
  Q3AttributeSet_Add(set, kQ3AttributeTypeDiffuseColor, &color);
  TQ3Object phong = Q3PhongIllumination_New();
  // Failures are gathered over all the frames and reported once after the timing.
  bool failed = false;
  auto render = [&] {
    if (Q3View_StartRendering(view) != kQ3Success) failed = true;
    // Style, shader and colour apply to what is submitted after them, so they come before the
    // mesh. They are sent again for each frame because starting a rendering resets the view's
    // state.
    Q3BackfacingStyle_Submit(kQ3BackfacingStyleRemove, view);
    Q3Shader_Submit(phong, view);
    Q3AttributeSet_Submit(set, view);
    Q3Object_Submit(mesh, view);
    if (Q3View_EndRendering(view) != kQ3ViewStatusDone) failed = true;
  };
  TimeAgainstPlain(state, render, [&] { DrawPlain(town, camera, plain); });
  if (failed) state.SkipWithError("rendering failed");
  state.counters["triangles"] = double(town.indices.size() / 3);
  for (TQ3Object o : {view, renderer, context, set, phong, ambient, sun, lights, camera, mesh}) Q3Object_Dispose(o);
}
BENCHMARK(BM_RenderTownAgainstPlainOpenGL)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_BoundingBoxAgainstATransformLoop(benchmark::State& state) {
  Library library;
  Town town = MakeTown();
  TQ3Object mesh = TriMeshOf(town);
  TQ3Matrix4x4 m;
  // This fills the whole matrix, so the translation has to be written after it. Points are row
  // vectors, which puts the translation in row 3: the origin goes to (12, 0, -7).
  Q3Matrix4x4_SetRotate_XYZ(&m, 0.2f, 0.5f, -0.3f);
  m.value[3][0] = 12;
  m.value[3][2] = -7;
  TQ3Object view = Q3View_New();
  TQ3BoundingBox box{}, plain{};
  double passing = 0, looping = 0;
  for (auto _ : state) {
    double start = ThreadSeconds();
    // Exact bounds take in every transformed point, which makes the result comparable with the
    // loop below.
    Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact);
    Q3MatrixTransform_Submit(&m, view);
    Q3Object_Submit(mesh, view);
    Q3View_EndBoundingBox(view, &box);
    passing += ThreadSeconds() - start;
    start = ThreadSeconds();
    // Starting from infinities the wrong way round lets the first point set all six sides without
    // a special case.
    TQ3Point3D lo{HUGE_VALF, HUGE_VALF, HUGE_VALF}, hi{-HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
    for (const TQ3Point3D& p : town.points) {
      // No division by w is needed: a rotation with a translation leaves it at 1.
      const float x = p.x * m.value[0][0] + p.y * m.value[1][0] + p.z * m.value[2][0] + m.value[3][0];
      const float y = p.x * m.value[0][1] + p.y * m.value[1][1] + p.z * m.value[2][1] + m.value[3][1];
      const float z = p.x * m.value[0][2] + p.y * m.value[1][2] + p.z * m.value[2][2] + m.value[3][2];
      lo = {std::min(lo.x, x), std::min(lo.y, y), std::min(lo.z, z)};
      hi = {std::max(hi.x, x), std::max(hi.y, y), std::max(hi.z, z)};
    }
    plain = {lo, hi, kQ3False};
    benchmark::DoNotOptimize(plain);
    looping += ThreadSeconds() - start;
  }
  // Compares the boxes of the last iteration; the tolerance leaves room for the two sides rounding
  // their floats differently.
  if (std::fabs(box.max.x - plain.max.x) > 1e-3f || std::fabs(box.min.z - plain.min.z) > 1e-3f)
    state.SkipWithError("the boxes differ");
  state.counters["points"] = double(town.points.size());
  state.counters["pass_ms"] = 1000 * passing / double(state.iterations());
  state.counters["loop_ms"] = 1000 * looping / double(state.iterations());
  state.counters["x_loop"] = passing / looping;
  Q3Object_Dispose(view);
  Q3Object_Dispose(mesh);
}
BENCHMARK(BM_BoundingBoxAgainstATransformLoop)->Unit(benchmark::kMillisecond);

}  // namespace
