// Two view windows of one large document: a native document of 20,000 walls, each with a window
// opening, open in its window, in this thread's processor time:
//   BM_ViewWindows  an arrow key moving the one selected wall, the window in front redrawing it
//             (and, with a second window, the other window redrawing it too), with one window
//             (one_window_ms) and with a second view window of the document in front
//             (two_windows_ms): x_one_window, their ratio (goal: 3 at most). Then each window
//             activated in turn, after the edits, as a click on it does: activation_ms beside
//             a redraw of the window in front that projects every object afresh (full_ms), as a
//             change of its view does: x_full (goal: far below 1, since neither window's view
//             nor any object changed since each last drew), and redraws_per_activation, the
//             whole redraws of the model the activations made (goal: 0).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "BenchClock.h"
#include "BenchProgram.h"
#include "CWindow.h"
#include "Events.h"
#include "LargeDocumentText.h"
#include "Selection.h"
#include "VLUser3DObject.h"
#include "pane/VLViewPane.h"

namespace {

using vlbench::ThreadSeconds;

constexpr int kWalls = 20000;
constexpr int kKeys = 20;         // arrow keys timed with each number of windows
constexpr int kActivations = 10;  // activations of each window
constexpr long kNewViewWindow = 8000;

// The document of walls written for the run, removed after it.
struct WallsFile {
  WallsFile() { std::ofstream(path, std::ios::binary) << vltest::LargeDocumentText(kWalls, true); }
  ~WallsFile() { std::remove(path.c_str()); }
  std::string path = "/tmp/velmora-bench-viewwindows-" + std::to_string(getpid()) + ".vl";
};

// The program with the document of walls open in its window, one wall selected.
struct Program : WallsFile, vlbench::WindowedProgram {
  Program() : vlbench::WindowedProgram(path) {
    if (!document) return;
    VLArray* objects = document->GetObjectList();
    wall = static_cast<VLUser3DObject*>(objects->PointerAt(objects->GetNumItems() / 2));
    wall->Select();
    Pump();
  }

  void Pump() {
    for (int i = 0; i < 10; ++i) app->ProcessOneEvent();
  }
  // The processor time of kKeys arrow keys in the pane in front, right and left in turn, each
  // with the events it leaves, per key.
  double KeySeconds(VLViewPane* front) {
    double seconds = 0.0;
    for (int i = 0; i < kKeys; ++i) {
      EventRecord event{};
      const char key = (i % 2) ? char(kLeftArrowChar) : char(kRightArrowChar);
      const double start = ThreadSeconds();
      front->DoKeyDown(key, 0, &event);
      Pump();
      seconds += ThreadSeconds() - start;
    }
    return seconds / kKeys;
  }
  // The processor time of bringing the pane's window to the front, with the events it makes.
  double ActivationSeconds(VLViewPane* pane) {
    const double start = ThreadSeconds();
    pane->GetWindow()->Select();
    Pump();
    return ThreadSeconds() - start;
  }

  VLUser3DObject* wall = nullptr;
};

void BM_ViewWindows(benchmark::State& state) {
  Program program;
  if (!program.wall) {
    state.SkipWithError("the document did not open in a window");
    return;
  }
  VLViewPane* first = program.pane;
  double one = 0.0, two = 0.0, activation = 0.0, full = 0.0;
  long redraws = 0, activations = 0;
  for (auto _ : state) {
    one += program.KeySeconds(first);
    first->document->DoCommand(kNewViewWindow);
    program.Pump();
    VLViewPane* second = gCurrentViewPane;
    if (!second || second == first) {
      state.SkipWithError("no second view window");
      return;
    }
    two += program.KeySeconds(second);
    const long before = first->fullRedraws + second->fullRedraws;
    double activationSeconds = 0.0;
    for (int i = 0; i < kActivations; ++i) {
      activationSeconds += program.ActivationSeconds(first);
      activationSeconds += program.ActivationSeconds(second);
    }
    redraws += first->fullRedraws + second->fullRedraws - before;
    activations += 2 * kActivations;
    activation += activationSeconds / (2 * kActivations);
    const double start = ThreadSeconds();
    second->MarkObjectsChanged();
    second->Refresh();
    full += ThreadSeconds() - start;
    // Back to one window for the next round.
    second->GetWindow()->Close(false);
    program.Pump();
  }
  const double n = double(state.iterations());
  state.counters["one_window_ms"] = 1000 * one / n;
  state.counters["two_windows_ms"] = 1000 * two / n;
  state.counters["x_one_window"] = two / one;
  state.counters["activation_ms"] = 1000 * activation / n;
  state.counters["full_ms"] = 1000 * full / n;
  state.counters["x_full"] = activation / full;
  state.counters["redraws_per_activation"] = double(redraws) / double(activations);
}
BENCHMARK(BM_ViewWindows)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
