// A change of projection or of display mode in a shaded pane, beside a first shaded redraw of
// the same model in the same run (every object projected afresh, sorted and painted): columns of
// 10 faces in rows, 1,000, 10,000 and 100,000 of them, in the program's own window and view pane, the
// changes made through the document's commands as the menus make them.
//   x_first_projection  time of the axonometric and the perspective commands, each with the
//                       redraw it brings, over twice the first redraw (goal: 1 or less)
//   x_same_view         the same time over a first redraw of each of the two views shown
//   x_first_display     time of the shaded command from wireframe over the first redraw (goal: 1
//                       or less)
//   redraws_per_change  whole-model redraws each command made (1: one draw a change)
#include <benchmark/benchmark.h>

#include "BenchClock.h"
#include "BenchColumns.h"
#include "BenchProgram.h"
#include "VLDocument.h"
#include "VLUser3DObject.h"
#include "VLViewTransform.h"
#include "ViewDrawingFlags.h"
#include "pane/VLViewPane.h"

namespace {

using vlbench::ThreadSeconds;

// The document's command numbers for the projections and display modes.
constexpr long kPerspective = 6003;
constexpr long kAxonometric = 6004;
constexpr long kWireframe = 6006;
constexpr long kShaded = 6013;

// The program with one document: its pane shaded, in perspective, on the columns.
struct Program : vlbench::WindowedProgram {
  explicit Program(int columns) {
    if (!document) return;
    const int perRow = 100;
    for (int i = 0; i < columns; ++i)
      document->GetObjectList()->AppendPointer(
          NewColumn((i % perRow) * 4.0, (i / perRow) * 2.5, 0.8, 3 + (i % 7) * 0.5));
    const Vector3d min{0, 0, 0}, max{perRow * 4.0, (columns / perRow) * 2.5, 6};
    pane->viewTransform->InitViewsForBox(&min, &max);
    document->DoCommand(kShaded);
    if (!gShadedMode) document->DoCommand(kShaded);
  }
};

void BM_ChangeProjection(benchmark::State& state) {
  Program program(int(state.range(0)));
  if (!program.document) {
    state.SkipWithError("no document with a pane");
    return;
  }
  VLViewPane* pane = program.pane;
  VLDocument* document = program.document;
  // The depth sorter's records come from a store kept between redraws. The axonometric picture
  // shows more faces than the perspective one, so the first draw of it in a run grows the store
  // (at 10,000 columns about twice a later draw): a cost of its first draw however it comes, not
  // of a change. One untimed round of both projections leaves the store at its size, as the
  // timed first redraws find it.
  document->DoCommand(kAxonometric);
  document->DoCommand(kPerspective);
  double first = 0.0, firstAxonometric = 0.0, projection = 0.0, display = 0.0;
  long changes = 0, redraws = 0;
  for (auto _ : state) {
    double start = ThreadSeconds();
    pane->MarkObjectsChanged();
    pane->Refresh();
    first += ThreadSeconds() - start;

    long before = pane->fullRedraws;
    start = ThreadSeconds();
    document->DoCommand(kAxonometric);
    projection += ThreadSeconds() - start;
    redraws += pane->fullRedraws - before;
    // A first redraw of the axonometric view itself, which shows the model otherwise.
    start = ThreadSeconds();
    pane->MarkObjectsChanged();
    pane->Refresh();
    firstAxonometric += ThreadSeconds() - start;
    before = pane->fullRedraws;
    start = ThreadSeconds();
    document->DoCommand(kPerspective);
    projection += ThreadSeconds() - start;
    redraws += pane->fullRedraws - before;
    changes += 2;

    document->DoCommand(kWireframe);
    before = pane->fullRedraws;
    start = ThreadSeconds();
    document->DoCommand(kShaded);
    display += ThreadSeconds() - start;
    redraws += pane->fullRedraws - before;
    ++changes;
  }
  if (!gShadedMode || !pane->perspectiveActive) state.SkipWithError("the commands did not come back to shaded perspective");
  const double n = double(state.iterations());
  state.counters["ms_first"] = 1000.0 * first / n;
  state.counters["x_first_projection"] = projection / (2.0 * first);
  state.counters["x_same_view"] = projection / (first + firstAxonometric);
  state.counters["x_first_display"] = display / first;
  state.counters["redraws_per_change"] = double(redraws) / double(changes);
}
// The redraws of one iteration differ by a few per cent from one to the next on a shared
// machine, more than the changes cost over a first redraw: the smaller models run enough
// iterations for the ratios to settle.
BENCHMARK(BM_ChangeProjection)->Arg(1000)->Arg(10000)->ArgName("columns")->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(BM_ChangeProjection)->Arg(100000)->ArgName("columns")->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace
