// Redrawing a model as the view pane does after a change of view: 2,000 objects (octagonal
// columns of 10 faces, about 20,000 faces) in rows, every object projected afresh and drawn into
// an 800 x 600 offscreen world, in wireframe and in shaded perspective (faces submitted to the
// depth sorter, then sorted and painted). Frames per second are reported as the counter fps;
// the wireframe redraw also reports x_lines, its time over plain line drawing of its segments;
// the shaded redraw also reports x_sorter, its time over the time the sorter alone takes to sort
// and paint the same faces in the same run (the faces handed over once, kept and copied in).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BenchColumns.h"
#include "BenchClock.h"
#include "BenchImage.h"
#include "Memory.h"
#include "PhaseRecord.h"
#include "VLDepthBuffer.h"
#include "VLIndexedCluster.h"
#include "VLUser3DObject.h"
#include "VLViewTransform.h"
#include "ViewConventions.h"
#include "ViewDrawingFlags.h"

namespace {

constexpr SInt16 kWidth = 800;
constexpr SInt16 kHeight = 600;
constexpr int kObjects = 2000;

struct Scene {
  Scene() : phases(long(sizeof(PhaseRecord))) {
    // Phase 1 shown, so that the objects draw.
    const PhaseRecord shown{1, 1, {}};
    phases.Append(&shown, 1);
    gCurrentPhases = &phases;
    view.IVLViewTransform(kWidth, kHeight);
    const Vector3d min{0, 0, 0}, max{200, 100, 6};
    view.InitViewsForBox(&min, &max);
    for (int i = 0; i < kObjects; ++i)
      objects.push_back(NewColumn((i % 50) * 4.0, (i / 50) * 2.5, 0.8, 3 + (i % 7) * 0.5));
    const Rect bounds{0, 0, kHeight, kWidth};
    PortNewOffscreen(&world, 32, &bounds, nullptr, nullptr, 0);
    PortSetPort(world);
    gDepthBuffer = new VLDepthBuffer;
    gDepthBuffer->IVLDepthBuffer();
    gDepthBuffer->SetActiveView(&view, 1);
  }
  ~Scene() {
    for (VLUser3DObject* object : objects) object->Dispose();
    gDepthBuffer->ResetList();
    gDepthBuffer->Dispose();
    gDepthBuffer = nullptr;
    gCurrentPhases = nullptr;
    PortSetPort(nullptr);
    PortFreeOffscreen(world);
  }
  // One full redraw: every object projects afresh and draws or submits its faces.
  void Redraw() {
    const Rect all{0, 0, kHeight, kWidth};
    PortEraseRect(&all);
    if (!gDirectDrawing) gDepthBuffer->ResetList();
    for (VLUser3DObject* object : objects) {
      object->MarkChanged();
      object->Draw(&view, nullptr);
    }
    if (!gDirectDrawing) {
      gDepthBuffer->DrawAll();
      gDepthBuffer->ResetList();
    }
  }

  VLIndexedCluster phases;
  VLViewTransform view;
  std::vector<VLUser3DObject*> objects;
  GWorldPtr world = nullptr;
};

// The pane segments one wireframe redraw draws: each object's edges between its projected
// points, as the object draws them when nothing is clipped.
std::vector<std::pair<Point, Point>> WireSegments(const Scene& scene) {
  std::vector<std::pair<Point, Point>> segments;
  for (const VLUser3DObject* object : scene.objects) {
    if (!object->projectedVisible || !object->edges || !object->screenPoints) continue;
    for (SInt16 e = 0; e < object->edgeCount; ++e) {
      const EdgeRecord& edge = object->edges[e];
      Point a, b;
      if (PanePointFromProjected(&object->screenPoints[edge.a], &a) &&
          PanePointFromProjected(&object->screenPoints[edge.b], &b))
        segments.emplace_back(a, b);
    }
  }
  return segments;
}

// The wireframe redraw, and beside it the baseline: the same segments drawn as plain lines into
// the same world in the same run (the counter x_lines: redraw time over line time).
void BM_RedrawWireframe(benchmark::State& state) {
  Scene scene;
  gDirectDrawing = 1;
  gShadedMode = gHiddenLineMode = 0;
  scene.Redraw();
  const std::vector<std::pair<Point, Point>> segments = WireSegments(scene);
  const Rect all{0, 0, kHeight, kWidth};
  double redraws = 0, lines = 0;
  for (auto _ : state) {
    double start = vlbench::ThreadSeconds();
    scene.Redraw();
    redraws += vlbench::ThreadSeconds() - start;
    start = vlbench::ThreadSeconds();
    PortEraseRect(&all);
    for (const auto& [a, b] : segments) {
      PortPenMove(a.h, a.v);
      PortPenLine(b.h, b.v);
    }
    lines += vlbench::ThreadSeconds() - start;
  }
  state.counters["fps"] = double(state.iterations()) / redraws;
  state.counters["segments"] = double(segments.size());
  state.counters["x_lines"] = redraws / lines;
}
BENCHMARK(BM_RedrawWireframe)->Unit(benchmark::kMillisecond);

// The records the objects submitted, copied so that the sorter can be given them again, in the
// order the objects handed them over (the sorter numbers the records of a list that only Insert
// has built in that order), not the sorted order of its list: given presorted, the sorter would
// meet an easier input, and records lying in memory in painting order, than any redraw gives it.
std::vector<DepthPolygonHandle> CopyRecords() {
  std::vector<DepthPolygonHandle> submitted;
  for (DepthPolygonHandle r = gDepthBuffer->head; r; r = (*r)->next) submitted.push_back(r);
  std::sort(submitted.begin(), submitted.end(),
            [](DepthPolygonHandle a, DepthPolygonHandle b) { return (*a)->slot < (*b)->slot; });
  std::vector<DepthPolygonHandle> copies;
  for (DepthPolygonHandle r : submitted) copies.push_back(CopyDepthPolygon(r));
  return copies;
}

void BM_RedrawShadedPerspective(benchmark::State& state) {
  Scene scene;
  gDirectDrawing = 0;
  gShadedMode = gHiddenLineMode = 1;
  // The faces of one redraw, for the sorter alone.
  gDepthBuffer->ResetList();
  for (VLUser3DObject* object : scene.objects) {
    object->MarkChanged();
    object->Draw(&scene.view, nullptr);
  }
  const long faces = gDepthBuffer->CountRecords();
  std::vector<DepthPolygonHandle> kept = CopyRecords();
  gDepthBuffer->ResetList();

  double redraws = 0, sorting = 0;
  for (auto _ : state) {
    double start = vlbench::ThreadSeconds();
    scene.Redraw();
    redraws += vlbench::ThreadSeconds() - start;
    state.PauseTiming();
    std::vector<DepthPolygonHandle> records;
    for (DepthPolygonHandle r : kept) records.push_back(CopyListedDepthPolygon(r));
    start = vlbench::ThreadSeconds();
    for (DepthPolygonHandle r : records) gDepthBuffer->Insert(r);
    gDepthBuffer->DrawAll();
    sorting += vlbench::ThreadSeconds() - start;
    gDepthBuffer->ResetList();
    state.ResumeTiming();
  }
  scene.Redraw();
  vlbench::ReportImage("shaded", faces, scene.world, kWidth, kHeight);
  for (DepthPolygonHandle r : kept) DisposeDepthPolygon(gDepthBuffer->FreeRecordParts(r));
  state.counters["fps"] = double(state.iterations()) / redraws;
  state.counters["faces"] = double(faces);
  state.counters["x_sorter"] = redraws / sorting;
  gShadedMode = gHiddenLineMode = 0;
  gDirectDrawing = 1;
}
BENCHMARK(BM_RedrawShadedPerspective)->Unit(benchmark::kMillisecond);

}  // namespace
