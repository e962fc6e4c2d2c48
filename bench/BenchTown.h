// The town the rendering benchmarks draw: 100,008 triangles of boxes in rows, as one triangle
// mesh, and the same triangles drawn with plain OpenGL (the compatibility profile's fixed
// lighting, vertex arrays from memory) into an 800 x 600 framebuffer and read back.
#pragma once

#include <vector>

#include <benchmark/benchmark.h>

#include "BenchClock.h"
#include "Q3.h"
#include "internal/GL.h"

namespace vlbench {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kBoxes = 8334;  // 12 triangles each: 100,008

// The town: boxes in rows of 100, each face with its own four corners and normal.
struct Town {
  std::vector<TQ3Point3D> points;
  std::vector<TQ3Vector3D> normals;
  std::vector<TQ3Uns32> indices;
};

inline Town MakeTown() {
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

inline TQ3Object TriMeshOf(Town& t) {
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

inline TQ3Object Camera() {
  TQ3ViewPlaneCameraData d{};
  d.cameraData.placement = {{150, 90, 330}, {150, 0, 120}, {0, 1, 0}};
  d.cameraData.range = {1, 1000};
  d.cameraData.viewPort = {{-float(kWidth) / kHeight, 1}, 2.0f * kWidth / kHeight, 2};
  d.viewPlane = 1;
  d.halfWidthAtViewPlane = d.halfHeightAtViewPlane = 0.5f;
  return Q3ViewPlaneCamera_New(&d);
}


// Plain OpenGL: the compatibility profile's fixed lighting, vertex arrays from memory, the same
// projection, clear, culling and read-back.
inline void DrawPlain(const Town& t, TQ3Object camera, std::vector<unsigned char>& rgba) {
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

// The process's processor time a drawing takes (so that the rasteriser's threads count when
// LP_NUM_THREADS starts them), in seconds.
template <class Draw>
double TimedProcess(Draw&& draw) {
  const double start = ProcessSeconds();
  draw();
  return ProcessSeconds() - start;
}

// Times a rendering against the plain drawing in turns, after ten passes of each that compile the
// shaders, make the framebuffer and take the memory both use (the first passes spend as much again
// on that); reports render_ms, plain_ms and x_plain.
template <class Render, class Plain>
void TimeAgainstPlain(benchmark::State& state, Render&& render, Plain&& plain) {
  for (int warm = 0; warm < 10; ++warm) {
    render();
    plain();
  }
  double rendering = 0, baseline = 0;
  for (auto _ : state) {
    rendering += TimedProcess(render);
    baseline += TimedProcess(plain);
  }
  const double iterations = double(state.iterations());
  state.counters["render_ms"] = 1000 * rendering / iterations;
  state.counters["plain_ms"] = 1000 * baseline / iterations;
  state.counters["x_plain"] = rendering / baseline;
}

// As TimeAgainstPlain, but every rendering first and the plain drawings after, each kind in a row
// as a window that only renders makes them: what a picture leaves behind (memory kept, or given
// back to the system and faulted in again) is what the next one meets. Run in a process that has
// not drawn before, since the C library adapts its thresholds to what it has seen.
template <class Render, class Plain>
void TimeInRunsAgainstPlain(benchmark::State& state, Render&& render, Plain&& plain) {
  for (int warm = 0; warm < 10; ++warm) render();
  double rendering = 0, baseline = 0;
  for (auto _ : state) rendering += TimedProcess(render);
  const auto iterations = state.iterations();
  for (int warm = 0; warm < 10; ++warm) plain();
  for (benchmark::IterationCount i = 0; i < iterations; ++i) baseline += TimedProcess(plain);
  state.counters["render_ms"] = 1000 * rendering / double(iterations);
  state.counters["plain_ms"] = 1000 * baseline / double(iterations);
  state.counters["x_plain"] = rendering / baseline;
}

}  // namespace vlbench
