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
//   BM_ViewWindowMemory  a document of 100,000 walls (each with its window opening): what a
//             second view window adds to the resident memory once it has drawn (extra_window_MB,
//             bytes_per_wall), beside what the document itself holds in its one window
//             (document_MB; x_document, their ratio); what it adds once each window has been
//             brought to the front in turn, twice round (after_turns_MB), and with a third
//             window, each of the three in front in turn (three_windows_MB, per_extra_of_three_MB)
//             (goal: at most 43 MB an extra window, however the windows take turns); what closing
//             the third and then the second window gives back to the system (given_back_MB;
//             x_given_back, its share of three_windows_MB: goal near 1); and the
//             processor time until the new window has drawn (new_window_ms) beside a redraw of
//             the main window that projects every object afresh (full_ms): x_full.
//   BM_DuplicateSelection  Edit > Duplicate of every object of a document of 50,000, 100,000
//             and 200,000 blocks (Select All, then the command with the redraw it makes):
//             duplicate_ms, of which command_ms before the redraw, us_per_object, and
//             x_per_object_50000, the time per object over that at 50,000 in the same run
//             (goal: about 1, linear).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "BenchMemory.h"
#include "BenchProgram.h"
#include "CWindow.h"
#include "Commands.h"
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
constexpr long kDuplicate = 3000;

// The document of walls (or of blocks) written for the run, removed after it.
struct WallsFile {
  explicit WallsFile(int objects = kWalls, bool walls = true) {
    std::ofstream(path, std::ios::binary) << vltest::LargeDocumentText(objects, walls);
  }
  ~WallsFile() { std::remove(path.c_str()); }
  std::string path = "/tmp/velmora-bench-viewwindows-" + std::to_string(getpid()) + ".vl";
};

// The resident memory of the process, in megabytes.
double ResidentMB() { return vlbench::StatusBytes("VmRSS") / 1e6; }

// The program with the document of walls open in its window, one wall selected.
struct Program : WallsFile, vlbench::WindowedProgram {
  explicit Program(int count = kWalls, bool walls = true) : WallsFile(count, walls), vlbench::WindowedProgram(path) {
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

constexpr int kLargeWalls = 100000;

void BM_ViewWindowMemory(benchmark::State& state) {
  const double before = ResidentMB();
  Program program(kLargeWalls);
  if (!program.wall) {
    state.SkipWithError("the document did not open in a window");
    return;
  }
  VLViewPane* first = program.pane;
  program.Pump();
  double document = 0.0, extra = 0.0, turns = 0.0, three = 0.0, givenBack = 0.0, newWindow = 0.0, full = 0.0;
  // Every window in front in turn, twice round, as clicks on them do.
  const auto takeTurns = [&](const std::vector<VLViewPane*>& panes) {
    for (int round = 0; round < 2; ++round)
      for (VLViewPane* pane : panes) program.ActivationSeconds(pane);
  };
  const auto newViewWindow = [&]() -> VLViewPane* {
    first->GetWindow()->Select();
    program.Pump();
    first->document->DoCommand(kNewViewWindow);
    program.Pump();
    VLViewPane* made = gCurrentViewPane;
    return made == first ? nullptr : made;
  };
  for (auto _ : state) {
    const double one = ResidentMB();
    document += one - before;
    double start = ThreadSeconds();
    first->document->DoCommand(kNewViewWindow);
    program.Pump();
    newWindow += ThreadSeconds() - start;
    VLViewPane* second = gCurrentViewPane;
    if (!second || second == first) {
      state.SkipWithError("no second view window");
      return;
    }
    const double two = ResidentMB();
    extra += two - one;
    takeTurns({first, second});
    turns += ResidentMB() - one;
    VLViewPane* third = newViewWindow();
    if (!third) {
      state.SkipWithError("no third view window");
      return;
    }
    takeTurns({first, second, third});
    const double beforeClose = ResidentMB();
    three += beforeClose - one;
    third->GetWindow()->Close(false);
    program.Pump();
    second->GetWindow()->Close(false);
    program.Pump();
    givenBack += beforeClose - ResidentMB();
    // The main window in front again, projecting every object afresh.
    first->GetWindow()->Select();
    program.Pump();
    start = ThreadSeconds();
    first->MarkObjectsChanged();
    first->Refresh();
    program.Pump();
    full += ThreadSeconds() - start;
  }
  const double n = double(state.iterations());
  state.counters["document_MB"] = document / n;
  state.counters["extra_window_MB"] = extra / n;
  state.counters["bytes_per_wall"] = extra / n * 1e6 / kLargeWalls;
  state.counters["x_document"] = extra / document;
  state.counters["after_turns_MB"] = turns / n;
  state.counters["three_windows_MB"] = three / n;
  state.counters["per_extra_of_three_MB"] = three / n / 2;
  state.counters["given_back_MB"] = givenBack / n;
  state.counters["x_given_back"] = givenBack / three;
  state.counters["new_window_ms"] = 1000 * newWindow / n;
  state.counters["full_ms"] = 1000 * full / n;
  state.counters["x_full"] = newWindow / full;
}
BENCHMARK(BM_ViewWindowMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The time per object of the first size measured, for the later sizes' ratio.
double gFirstPerObject = 0.0;

void BM_DuplicateSelection(benchmark::State& state) {
  const int objects = int(state.range(0));
  Program program(objects, false);
  if (!program.wall) {
    state.SkipWithError("the document did not open in a window");
    return;
  }
  VLDocument* document = program.document;
  double seconds = 0.0, command = 0.0;
  for (auto _ : state) {
    document->DoCommand(cmdSelectAll);
    program.Pump();
    const double start = ThreadSeconds();
    document->DoCommand(kDuplicate);
    command += ThreadSeconds() - start;
    program.Pump();
    seconds += ThreadSeconds() - start;
    state.PauseTiming();
    document->DoCommand(cmdUndo);
    program.Pump();
    state.ResumeTiming();
  }
  const double n = double(state.iterations());
  const double perObject = seconds / n / objects;
  if (gFirstPerObject == 0.0) gFirstPerObject = perObject;
  state.counters["duplicate_ms"] = 1000 * seconds / n;
  state.counters["command_ms"] = 1000 * command / n;
  state.counters["us_per_object"] = 1e6 * perObject;
  state.counters["x_per_object_50000"] = perObject / gFirstPerObject;
}
BENCHMARK(BM_DuplicateSelection)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
