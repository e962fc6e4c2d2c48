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
#include "Q3.h"
#include "internal/GL.h"

namespace {

using vlbench::ThreadSeconds;

constexpr int kWidth = 800, kHeight = 600;
constexpr int kBoxes = 8334;  // 12 triangles each: 100,008

// The town: boxes in rows of 100, each face with its own four corners and normal.
struct Town {
  std::vector<TQ3Point3D> points;
  std::vector<TQ3Vector3D> normals;
  std::vector<TQ3Uns32> indices;
};

Town MakeTown() {
  Town t;
  for (int b = 0; b < kBoxes; ++b) {
    const float x = float(b % 100) * 3, z = float(b / 100) * 3, h = 2 + float((b * 37) % 9);
    const float lo[3] = {x, 0, z}, hi[3] = {x + 2, h, z + 2};
    for (int axis = 0; axis < 3; ++axis)
      for (int side = 0; side < 2; ++side) {
        TQ3Vector3D n{0, 0, 0};
        (&n.x)[axis] = side ? 1.0f : -1.0f;
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        const TQ3Uns32 first = TQ3Uns32(t.points.size());
        for (int k = 0; k < 4; ++k) {
          float p[3];
          p[axis] = side ? hi[axis] : lo[axis];
          p[u] = (k == 1 || k == 2) ? hi[u] : lo[u];
          p[v] = (k >= 2) ? hi[v] : lo[v];
          t.points.push_back({p[0], p[1], p[2]});
          t.normals.push_back(n);
        }
        // Counter-clockwise seen from outside.
        const TQ3Uns32 quad[6] = {0, 1, 2, 0, 2, 3}, flipped[6] = {0, 2, 1, 0, 3, 2};
        for (TQ3Uns32 k : side ? quad : flipped) t.indices.push_back(first + k);
      }
  }
  return t;
}

TQ3Object TriMeshOf(Town& t) {
  TQ3TriMeshAttributeData normals{kQ3AttributeTypeNormal, t.normals.data(), nullptr};
  TQ3TriMeshData d{};
  d.numTriangles = TQ3Uns32(t.indices.size() / 3);
  d.triangles = reinterpret_cast<TQ3TriMeshTriangleData*>(t.indices.data());
  d.numPoints = TQ3Uns32(t.points.size());
  d.points = t.points.data();
  d.numVertexAttributeTypes = 1;
  d.vertexAttributeTypes = &normals;
  Q3BoundingBox_SetFromPoints3D(&d.bBox, d.points, d.numPoints, sizeof(TQ3Point3D));
  return Q3TriMesh_New(&d);
}

TQ3Object Camera() {
  TQ3ViewPlaneCameraData d{};
  d.cameraData.placement = {{150, 90, 330}, {150, 0, 120}, {0, 1, 0}};
  d.cameraData.range = {1, 1000};
  d.cameraData.viewPort = {{-float(kWidth) / kHeight, 1}, 2.0f * kWidth / kHeight, 2};
  d.viewPlane = 1;
  d.halfWidthAtViewPlane = d.halfHeightAtViewPlane = 0.5f;
  return Q3ViewPlaneCamera_New(&d);
}

struct Library {
  Library() {
    setenv("LP_NUM_THREADS", "0", 0);
    Q3Initialize();
  }
  ~Library() { Q3Exit(); }
};

// Plain OpenGL: the compatibility profile's fixed lighting, vertex arrays from memory, the same
// projection, clear, culling and read-back.
void DrawPlain(const Town& t, TQ3Object camera, std::vector<unsigned char>& rgba) {
  TQ3Matrix4x4 toClip, frustumToClip;
  Q3Camera_GetWorldToFrustum(camera, &toClip);
  Q3Matrix4x4_SetIdentity(&frustumToClip);
  frustumToClip.value[2][2] = -2;
  frustumToClip.value[3][2] = -1;
  Q3Matrix4x4_Multiply(&toClip, &frustumToClip, &toClip);
  q3d::gl::BindFrame(kWidth, kHeight);
  glUseProgram(0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(&toClip.value[0][0]);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const float direction[4] = {0.4f, 1, 0.6f, 0}, ambient[4] = {0.3f, 0.3f, 0.3f, 1}, white[4] = {1, 1, 1, 1};
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glLightfv(GL_LIGHT0, GL_POSITION, direction);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_SPECULAR, white);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  const float diffuse[4] = {0.8f, 0.7f, 0.6f, 1}, specular[4] = {0.5f, 0.5f, 0.5f, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 4);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, t.points.data());
  glNormalPointer(GL_FLOAT, 0, t.normals.data());
  glDrawElements(GL_TRIANGLES, GLsizei(t.indices.size()), GL_UNSIGNED_INT, t.indices.data());
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  q3d::gl::ReadFrame(0, 0, kWidth, kHeight, rgba.data());
  q3d::gl::Unbind();
}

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
  bool failed = false;
  auto render = [&] {
    const double start = ThreadSeconds();
    if (Q3View_StartRendering(view) != kQ3Success) failed = true;
    Q3BackfacingStyle_Submit(kQ3BackfacingStyleRemove, view);
    Q3Shader_Submit(phong, view);
    Q3AttributeSet_Submit(set, view);
    Q3Object_Submit(mesh, view);
    if (Q3View_EndRendering(view) != kQ3ViewStatusDone) failed = true;
    return ThreadSeconds() - start;
  };
  auto drawPlain = [&] {
    const double start = ThreadSeconds();
    DrawPlain(town, camera, plain);
    return ThreadSeconds() - start;
  };
  // Before timing: the shaders compiled, the framebuffer made, and the memory both sides use
  // taken from the system (the first passes spend as much again on that).
  for (int warm = 0; warm < 10; ++warm) {
    render();
    drawPlain();
  }
  double rendering = 0, baseline = 0;
  for (auto _ : state) {
    rendering += render();
    baseline += drawPlain();
  }
  if (failed) state.SkipWithError("rendering failed");
  const double iterations = double(state.iterations());
  state.counters["triangles"] = double(town.indices.size() / 3);
  state.counters["render_ms"] = 1000 * rendering / iterations;
  state.counters["plain_ms"] = 1000 * baseline / iterations;
  state.counters["x_plain"] = rendering / baseline;
  for (TQ3Object o : {view, renderer, context, set, phong, ambient, sun, lights, camera, mesh}) Q3Object_Dispose(o);
}
BENCHMARK(BM_RenderTownAgainstPlainOpenGL)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_BoundingBoxAgainstATransformLoop(benchmark::State& state) {
  Library library;
  Town town = MakeTown();
  TQ3Object mesh = TriMeshOf(town);
  TQ3Matrix4x4 m;
  Q3Matrix4x4_SetRotate_XYZ(&m, 0.2f, 0.5f, -0.3f);
  m.value[3][0] = 12;
  m.value[3][2] = -7;
  TQ3Object view = Q3View_New();
  TQ3BoundingBox box{}, plain{};
  double passing = 0, looping = 0;
  for (auto _ : state) {
    double start = ThreadSeconds();
    Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact);
    Q3MatrixTransform_Submit(&m, view);
    Q3Object_Submit(mesh, view);
    Q3View_EndBoundingBox(view, &box);
    passing += ThreadSeconds() - start;
    start = ThreadSeconds();
    TQ3Point3D lo{HUGE_VALF, HUGE_VALF, HUGE_VALF}, hi{-HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
    for (const TQ3Point3D& p : town.points) {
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
