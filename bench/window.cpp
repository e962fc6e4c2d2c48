// The real window's cost per picture: the program on a 1600 x 1000 screen shown by the SDL
// backend (SDL's X11 video driver when DISPLAY names a display, else its offscreen driver), a
// native document of 100 walls each with a window opening, in the whole process's processor time.
// Each step waits 50 ms of wall time before the program next looks at its input, as a user's
// steps come, so that every step's picture is due to be shown.
//   BM_SceneOrbitStep  one step of an orbit drag in the document's scene window as the program
//             takes it (the button polled, the gesture, the pane's drawing with its progress calls,
//             the present), beside D3Scene::Render of the same scene into an offscreen world of the
//             pane's size after a step of the camera: x_render (goal: 1.3 at most).
//   BM_ViewPaneOrbitDrag  one step of an eye-tool drag in the native view of the document in
//             shaded mode, which draws in wire frame while it drags, as the program takes it (the
//             button polled, the present of the step before, the orbit, the pane's redraw with
//             its copy to the window, the text bar's fields), beside the pane's painting of the
//             same steps into its offscreen world alone: x_draw (goal: 1.5 at most); neither
//             times the waits for the user's steps (ms_wait_per_step: the drag's, left out). The X
//             server's processor time per step beside it (server_ms_per_step), where a local
//             server's lock file names it, and whether the server reads the screen from memory
//             it shares with the program (shared).
//   BM_ViewPaneOrbitDragAtHandsPace  the same drag as a user makes it, the mouse moved by the X
//             server 60 times a second (xdotool, which it needs, moves the pointer) while the
//             program sleeps between the moves as it likes: the processor time of the program's
//             thread from the press to the release per step drawn, beside the same painting:
//             x_draw (goal: 2 at most). Only on an X display.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "AppResources.h"
#include "BenchClock.h"
#include "BenchDrag.h"
#include "D3TApplication.h"
#include "Events.h"
#include "FileTypes.h"
#include "LargeDocumentText.h"
#include "PaletteViewActions.h"
#include "Q3.h"
#include "QuickDraw.h"
#include "Resources.h"
#include "Screen.h"
#include "ShellStartup.h"
#include "StandardFile.h"
#include "Ticks.h"
#include "VLDocument.h"
#include "VLTextBar.h"
#include "VLToolPalette.h"
#include "ViewDrawingFlags.h"
#include "camera/D3Gesture.h"
#include "document/DUModelDocument.h"
#include "pane/VLPaneDocumentViews.h"
#include "pane/VLViewPane.h"
#include "sdl/SdlBackend.h"
#include "window/DUSceneDirector.h"
#include "window/DUScenePanorama.h"

namespace {

using vlbench::ProcessSeconds;
using vlbench::ThreadSeconds;

constexpr int kScreenWidth = 1600, kScreenHeight = 1000;
constexpr int kWalls = 100;
constexpr unsigned kStepMs = 50;
constexpr std::int32_t kRightArrowKeyCode = 124;
constexpr long kShadedCommand = 6013;
constexpr SInt16 kViewToolGroup = 2, kOrbitTool = 0;

// The program in its window with the document of walls open in its native view.
struct WindowProgram {
  WindowProgram() {
    setenv("LP_NUM_THREADS", "0", 0);
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    vlres::ResetResourceChain();
    vlres::InstallApplicationResources();
    vlclock::UseVirtualClock(false);
    vlsdl::Options options;
    options.width = kScreenWidth;
    options.height = kScreenHeight;
    std::string error;
    if (!backend.Open(options, &error)) {
      this->error = "the window cannot be opened: " + error;
      return;
    }
    opened = true;
    PortSetFileTypes(gFileTypeTable, nullptr);
    InstallNativeDocument();
    InstallPaneDocumentViews();
    InstallTextBar();
    InstallToolPalette();
    DUModelDocument::Install();
    Q3Initialize();
    app = new D3TApplication;
    app->IVLApplication();
    app->CloseDirectors(true);  // the start-up screen
    path = "/tmp/velmora-bench-window-" + std::to_string(getpid()) + ".vl";
    std::ofstream(path, std::ios::binary) << vltest::LargeDocumentText(kWalls, true);
    SFReply reply;
    vlui::FillOpenReply(path, &reply);
    app->OpenDocument(&reply);
    Pump();
    viewPane = gCurrentViewPane;
    if (!viewPane) this->error = "the document did not open in a view";
  }
  ~WindowProgram() {
    if (app) {
      const OSType option = gSaveOption;
      gSaveOption = kSaveNo;
      app->CloseDirectors(true);
      gSaveOption = option;
      delete app;
    }
    while (Q3IsInitialized()) Q3Exit();
    vlui::ShutdownScreen();
    if (opened) backend.Close();
    vlres::ResetResourceChain();
    if (!path.empty()) std::remove(path.c_str());
  }
  WindowProgram(const WindowProgram&) = delete;
  WindowProgram& operator=(const WindowProgram&) = delete;

  void Pump() {
    for (int i = 0; i < 20; ++i) app->ProcessOneEvent();
    backend.PollFor(vlui::PollKind::kEvents);
  }
  // Windows > New 3D Scene Window on the document; its pane, null when none came.
  DUScenePanorama* OpenScene() {
    viewPane->document->DoCommand(10003);
    Pump();
    for (long i = app->CountDirectors(); i >= 1; --i)
      if (auto* scene = dynamic_cast<DUModelDocument*>(app->GetDirector(i)))
        if (DUSceneDirector* director = scene->GetSceneDirector(1)) {
          sceneDocument = scene;
          return director->GetPanorama();
        }
    return nullptr;
  }

  vlsdl::SdlBackend backend;
  bool opened = false;
  std::string error;
  std::string path;
  D3TApplication* app = nullptr;
  VLViewPane* viewPane = nullptr;
  DUModelDocument* sceneDocument = nullptr;
};

void BM_SceneOrbitStep(benchmark::State& state) {
  WindowProgram program;
  if (!program.error.empty()) {
    state.SkipWithError(program.error.c_str());
    return;
  }
  DUScenePanorama* pane = program.OpenScene();
  if (!pane) {
    state.SkipWithError("the scene window did not open");
    return;
  }
  const std::int32_t orbit = 2;
  program.sceneDocument->GetModel().SetPref(kD3PrefTypeLong, kD3PrefTool, &orbit);
  const Rect bounds{0, 0, SInt16(pane->GetHeight()), SInt16(pane->GetWidth())};
  GWorldPtr world = nullptr;
  PortNewOffscreen(&world, 32, &bounds, nullptr, nullptr, 0);
  constexpr int kSteps = 20;
  double dragSeconds = 0, renderSeconds = 0, steps = 0, renders = 0;
  for (auto _ : state) {
    pane->Prepare();
    Point start{SInt16(pane->GetHeight() / 2), SInt16(pane->GetWidth() / 4)};
    Point global = start;
    PortLocalToGlobal(&global);
    // A drag as the program meets it: the backend takes its input (and shows what changed) at
    // every poll, and each step comes a user's step after the last.
    vlbench::DragSteps drag(global, kSteps, 3, [&](vlui::PollKind kind) {
      if (kind == vlui::PollKind::kButton) usleep(kStepMs * 1000);
      program.backend.PollFor(kind);
    });
    vlui::EventSource* previous = vlui::SetEventSource(&drag);
    const long before = DUScenePanorama::RenderCount();
    double begin = ProcessSeconds();
    pane->DoClick(start, 0, long(PortTickCount()));
    dragSeconds += ProcessSeconds() - begin;
    steps += double(DUScenePanorama::RenderCount() - before);
    vlui::SetEventSource(previous);
    vlui::SetButton(false);
    // The baseline's renderings are steps too: each of a camera moved, a user's step later.
    for (int i = 0; i < kSteps; ++i) {
      DUMacGesture right(kRightArrowKeyCode, 0);
      pane->GetScene().HandleGesture(right);
      usleep(kStepMs * 1000);
      begin = ProcessSeconds();
      pane->GetScene().RenderIntoWorld(world);
      renderSeconds += ProcessSeconds() - begin;
    }
    renders += kSteps;
  }
  PortFreeOffscreen(world);
  state.counters["steps"] = steps;
  state.counters["ms_per_step"] = dragSeconds / steps * 1e3;
  state.counters["ms_per_render"] = renderSeconds / renders * 1e3;
  state.counters["x_render"] = (dragSeconds / steps) / (renderSeconds / renders);
}
BENCHMARK(BM_SceneOrbitStep)->Unit(benchmark::kMillisecond)->Iterations(5);

// The processor time of the X server that shows DISPLAY, in seconds, when it runs on this
// machine and its lock file names it (as Xvfb's and Xorg's do); negative otherwise.
double XServerSeconds() {
  const char* display = std::getenv("DISPLAY");
  if (!display || display[0] != ':') return -1;
  const int number = std::atoi(display + 1);
  std::ifstream lock("/tmp/.X" + std::to_string(number) + "-lock");
  long pid = 0;
  if (!(lock >> pid) || pid <= 0) return -1;
  // The scheduler's run time, in nanoseconds: the tick counts of /proc/PID/stat are too coarse.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
  double nanoseconds = 0;
  if (!(stat >> nanoseconds)) return -1;
  return nanoseconds * 1e-9;
}

// The pane's painting of its offscreen world, which the normal draw makes before it shows it:
// protected, so reached through a class of the benchmark's own.
struct PaintOf : VLViewPane {
  static constexpr auto kPaint = &PaintOf::PaintOffscreen;
};

// The baseline of a drag in the view pane: the same steps' painting of the offscreen world alone,
// in the display modes of the drag, each a user's step after the last; the clock's seconds.
double PaintSteps(WindowProgram& program, int steps, SInt16 stepWidth, double (*clock)()) {
  VLViewPane* pane = program.viewPane;
  double seconds = 0;
  gShadedMode = gHiddenLineMode = gShadowMode = 0;
  gInteractiveDrawing = 1;
  for (int i = 0; i < steps; ++i) {
    pane->OrbitBy(stepWidth, 0);
    usleep(kStepMs * 1000);
    pane->Prepare();
    Rect area = pane->paneRect, last = pane->paneRect;
    const double begin = clock();
    (pane->*PaintOf::kPaint)(&area, &last);
    seconds += clock() - begin;
  }
  gInteractiveDrawing = 0;
  pane->PublishDisplayMode();
  pane->Refresh();
  program.Pump();
  return seconds;
}

// The program with Views > Shaded and the eye tool from the palette; false, the benchmark skipped,
// when its document is not shaded in a window with its text bar.
bool ReadyToOrbit(benchmark::State& state, WindowProgram& program) {
  if (!program.error.empty()) {
    state.SkipWithError(program.error.c_str());
    return false;
  }
  VLViewPane* pane = program.viewPane;
  pane->document->DoCommand(kShadedCommand);
  vlpalettes::ChooseTool(pane, kViewToolGroup, kOrbitTool, true);
  program.Pump();
  if (gShadedMode && pane->textBar) return true;
  state.SkipWithError("the document is not shaded in a window with its text bar");
  return false;
}

// A drag's counters: the steps drawn, the processor time a step took (ms_per_step) and the painting
// of a step alone (ms_draw, of stepsPerDrag steps an iteration), and the one over the other
// (x_draw).
void CountDrag(benchmark::State& state, double steps, double dragSeconds, double drawSeconds, int stepsPerDrag) {
  const double draws = double(state.iterations()) * stepsPerDrag;
  state.counters["steps"] = steps;
  state.counters["ms_per_step"] = dragSeconds / steps * 1e3;
  state.counters["ms_draw"] = drawSeconds / draws * 1e3;
  state.counters["x_draw"] = (dragSeconds / steps) / (drawSeconds / draws);
}

void BM_ViewPaneOrbitDrag(benchmark::State& state) {
  WindowProgram program;
  if (!ReadyToOrbit(state, program)) return;
  VLViewPane* pane = program.viewPane;
  constexpr int kSteps = 20;
  constexpr SInt16 kStepWidth = 3;
  double dragSeconds = 0, drawSeconds = 0, serverSeconds = 0, waitSeconds = 0, steps = 0;
  for (auto _ : state) {
    pane->Prepare();
    const Point start{SInt16(pane->GetHeight() / 2), SInt16(pane->GetWidth() / 4)};
    Point global = start;
    PortLocalToGlobal(&global);
    // Timed from the press's first poll of the button to the poll that sees it let go: each
    // step's poll (which shows the step before), orbit, redraw and text bar. The redraw in shaded
    // mode after the release is no step of the drag.
    // The server shows each present while the program waits for the user's next step: as the
    // program's own poll shows what it drew before it waits for input, the wait comes after it.
    const long redrawsBefore = pane->fullRedraws;
    double begin = 0, serverBegin = 0, sleepSeconds = 0;
    int polls = 0;
    vlbench::DragSteps drag(global, kSteps, kStepWidth, [&](vlui::PollKind kind) {
      if (kind != vlui::PollKind::kButton) {
        program.backend.PollFor(kind);
        return;
      }
      // The server's clock is read outside the drag's: reading it opens files.
      if (polls++ == 0) {
        serverBegin = XServerSeconds();
        begin = ProcessSeconds();
      }
      program.backend.PollFor(kind);
      if (polls == kSteps + 1) {
        dragSeconds += ProcessSeconds() - begin - sleepSeconds;
        waitSeconds += sleepSeconds;
        serverSeconds += XServerSeconds() - serverBegin;
        return;
      }
      // The wait stands for the user's step: its own processor time (the sleep and the wake)
      // is the benchmark's, not the program's, and the baseline's waits are not timed either.
      const double sleeping = ProcessSeconds();
      usleep(kStepMs * 1000);
      sleepSeconds += ProcessSeconds() - sleeping;
    });
    vlui::EventSource* previous = vlui::SetEventSource(&drag);
    pane->DoClick(start, 0, long(PortTickCount()));
    vlui::SetEventSource(previous);
    vlui::SetButton(false);
    // Every step drew; the release's redraw is the last.
    steps += double(pane->fullRedraws - redrawsBefore - 1);
    program.Pump();
    drawSeconds += PaintSteps(program, kSteps, kStepWidth, ProcessSeconds);
  }
  CountDrag(state, steps, dragSeconds, drawSeconds, kSteps);
  // The waits' own time, left out of ms_per_step.
  state.counters["ms_wait_per_step"] = waitSeconds / steps * 1e3;
  if (XServerSeconds() >= 0) state.counters["server_ms_per_step"] = serverSeconds / steps * 1e3;
  state.counters["shared"] = program.backend.SharesScreen() ? 1 : 0;
}
BENCHMARK(BM_ViewPaneOrbitDrag)->Unit(benchmark::kMillisecond)->Iterations(5);

// The user's hand: xdotool moving the pointer from the root point (x, y) a step of width pixels
// right every sixtieth of a second, steps times, then back and forth (for twenty times as long: a
// slow program takes several moves as one) until it is stopped; its process, or -1 when it cannot
// be started.
pid_t StartHand(int x, int y, int width, int steps) {
  std::vector<std::string> words{"xdotool"};
  for (int i = 1; i <= 20 * steps; ++i) {
    const int at = i <= steps ? i : steps - 1 + (i - steps) % 2;
    words.insert(words.end(), {"mousemove", std::to_string(x + at * width), std::to_string(y), "sleep", "0.0167"});
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t hand = -1;
  if (posix_spawnp(&hand, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return hand;
}

// A drag whose input is the window's own: the backend's, polled as the program polls it, the
// button held until the pane has drawn the steps.
class HandDrag : public vlui::EventSource {
 public:
  HandDrag(vlsdl::SdlBackend& backend, VLViewPane* pane, int steps) : backend(backend), pane(pane), steps(steps) {
    redrawsBefore = pane->fullRedraws;
    vlui::SetButton(true);
  }
  void Refill() override { backend.Refill(); }
  void PollFor(vlui::PollKind kind) override {
    if (kind == vlui::PollKind::kButton) {
      if (polls++ == 0) begin = ThreadSeconds();
      if (held && pane->fullRedraws - redrawsBefore >= steps) {
        held = false;
        vlui::SetButton(false);
        seconds = ThreadSeconds() - begin;
      }
    }
    backend.PollFor(kind);
  }
  double seconds = 0;

 private:
  vlsdl::SdlBackend& backend;
  VLViewPane* pane;
  long steps, redrawsBefore = 0;
  int polls = 0;
  bool held = true;
  double begin = 0;
};

void BM_ViewPaneOrbitDragAtHandsPace(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("the pointer is moved on an X display: DISPLAY names none");
    return;
  }
  WindowProgram program;
  if (!ReadyToOrbit(state, program)) return;
  VLViewPane* pane = program.viewPane;
  constexpr int kSteps = 60;
  constexpr SInt16 kStepWidth = 3;
  double dragSeconds = 0, drawSeconds = 0, steps = 0;
  for (auto _ : state) {
    pane->Prepare();
    const Point start{SInt16(pane->GetHeight() / 2), SInt16(pane->GetWidth() / 4)};
    Point global = start;
    PortLocalToGlobal(&global);
    vlsdl::Placement placement;
    program.backend.CurrentPlacement(&placement);
    vlui::SetMouse(global);
    const long redrawsBefore = pane->fullRedraws;
    const pid_t hand = StartHand(placement.x + global.h, placement.y + global.v, kStepWidth, kSteps);
    if (hand < 0) {
      state.SkipWithError("xdotool cannot be started");
      return;
    }
    HandDrag drag(program.backend, pane, kSteps);
    vlui::EventSource* previous = vlui::SetEventSource(&drag);
    pane->DoClick(start, 0, long(PortTickCount()));
    vlui::SetEventSource(previous);
    vlui::SetButton(false);
    kill(hand, SIGTERM);
    waitpid(hand, nullptr, 0);
    dragSeconds += drag.seconds;
    steps += double(pane->fullRedraws - redrawsBefore - 1);
    program.Pump();
    drawSeconds += PaintSteps(program, kSteps, kStepWidth, ThreadSeconds);
  }
  CountDrag(state, steps, dragSeconds, drawSeconds, kSteps);
}
BENCHMARK(BM_ViewPaneOrbitDragAtHandsPace)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

