// A drag in a shaded perspective view of 2,000 octagonal columns: the view pane of a document's
// window redraws as the select tool's drag does, one selected column moved a little at each of 100
// steps (gTrackingDrawing set), beside a full redraw of the same view in the same run. The
// counter x_full is the time of one step over the time of one full redraw (a goal of 0.25 or
// less); ms_step and ms_full are the two times, in this thread's processor time.
#include <benchmark/benchmark.h>

#include <ctime>
#include <sstream>

#include "AppResources.h"
#include "BenchClock.h"
#include "BenchColumns.h"
#include "BenchProgram.h"
#include "Events.h"
#include "Resources.h"
#include "Screen.h"
#include "Ticks.h"
#include "VLApplication.h"
#include "VLDocument.h"
#include "VLDocumentViews.h"
#include "VLUser3DObject.h"
#include "VLViewTransform.h"
#include "ViewDrawingFlags.h"
#include "pane/VLPaneDocumentViews.h"
#include "pane/VLViewPane.h"

namespace {

constexpr int kColumns = 2000;
constexpr int kSteps = 100;

using vlbench::ThreadSeconds;

// The program with one document in a window: its pane shaded, in perspective, on the columns.
struct Program : vlbench::WindowedProgram {
  Program() {
    if (!document) return;
    for (int i = 0; i < kColumns; ++i)
      document->GetObjectList()->AppendPointer(NewColumn((i % 50) * 4.0, (i / 50) * 2.5, 0.8, 3 + (i % 7) * 0.5));
    moved = static_cast<VLUser3DObject*>(document->GetObjectList()->PointerAt(document->GetObjectList()->GetNumItems() / 2));
    moved->Select();
    const Vector3d min{0, 0, 0}, max{200, 100, 6};
    pane->viewTransform->InitViewsForBox(&min, &max);
    pane->wireframe = 0;
    pane->hiddenLine = pane->shaded = 1;
    pane->PublishDisplayMode();
    pane->MarkObjectsChanged();
    pane->Refresh();
  }

  VLUser3DObject* moved = nullptr;
};

void BM_ShadedDragStep(benchmark::State& state) {
  Program program;
  if (!program.moved) {
    state.SkipWithError("no document with a pane");
    return;
  }
  VLViewPane* pane = program.pane;
  double stepSeconds = 0.0, fullSeconds = 0.0;
  for (auto _ : state) {
    // The drag: its first step paints the background, each later one only the feedback.
    const double start = ThreadSeconds();
    gTrackingDrawing = 1;
    for (int n = 0; n < kSteps; ++n) {
      const Vector3d offset{n % 2 ? 0.1 : -0.1, 0.05, 0.0};
      program.moved->Move(&offset);
      program.moved->MarkChanged();
      pane->Refresh();
    }
    gTrackingDrawing = 0;
    const double dragged = ThreadSeconds();
    // The full redraw of the same view, every object projected afresh.
    pane->MarkObjectsChanged();
    pane->Refresh();
    const double done = ThreadSeconds();
    stepSeconds += (dragged - start) / kSteps;
    fullSeconds += done - dragged;
  }
  const double iterations = double(state.iterations());
  state.counters["ms_step"] = 1000.0 * stepSeconds / iterations;
  state.counters["ms_full"] = 1000.0 * fullSeconds / iterations;
  state.counters["x_full"] = stepSeconds / fullSeconds;
}
BENCHMARK(BM_ShadedDragStep)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
