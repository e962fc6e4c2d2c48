// A scene window's updates and drags on the 100,000 triangles of the town, in an 800 x 600 pane
// on the virtual screen, in this thread's processor time (LP_NUM_THREADS=0):
//   BM_UnchangedUpdate  a window update of the unchanged scene (a copy of the pane's cache) beside
//             a plain copy of the same 800 x 600 32-bit pixels onto the window: x_plain (goal: 2
//             at most).
//   BM_DragRenderings  a scripted drag of the orbit tool over 100 mouse steps: renders_per_step,
//             the renderings the pane made per step (goal: 1 at most).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "AppResources.h"
#include "BenchClock.h"
#include "BenchDrag.h"
#include "BenchTown.h"
#include "CWindow.h"
#include "D3TApplication.h"
#include "Events.h"
#include "Q3.h"
#include "QuickDraw.h"
#include "Resources.h"
#include "Screen.h"
#include "Ticks.h"
#include "document/DUModelDocument.h"
#include "window/DUSceneDirector.h"
#include "window/DUScenePanorama.h"

namespace {

using namespace vlbench;

// The scene program with one scene document holding the town, its pane 800 x 600.
struct SceneWindowProgram {
  SceneWindowProgram() {
    setenv("LP_NUM_THREADS", "0", 0);
    vlres::ResetResourceChain();
    vlres::InstallApplicationResources();
    vlclock::UseVirtualClock(true);
    vlui::InitScreen();
    Q3Initialize();
    app = new D3TApplication;
    app->IVLApplication();
    app->CloseDirectors(true);  // the start-up screen
    document = DUModelDocument::MakeUntitled(Str255("Town"));
    document->GetModel().AddObject(std::make_unique<D3Object>(TriMeshOf(town)));
    document->GetModel().NotifyObservers();
    pane = document->GetSceneDirector(1)->GetPanorama();
    CWindow* window = pane->GetWindow();
    window->SetSize(SInt16(window->GetWidth() + kWidth - pane->GetWidth()),
                    SInt16(window->GetHeight() + kHeight - pane->GetHeight()));
    pane->DrawNow();
  }
  ~SceneWindowProgram() {
    document->CloseWithoutAsking();
    delete app;
    while (Q3IsInitialized()) Q3Exit();
    vlui::ShutdownScreen();
    vlres::ResetResourceChain();
  }
  Town town = MakeTown();
  D3TApplication* app = nullptr;
  DUModelDocument* document = nullptr;
  DUScenePanorama* pane = nullptr;
};

void BM_UnchangedUpdate(benchmark::State& state) {
  SceneWindowProgram program;
  DUScenePanorama* pane = program.pane;
  GWorldPtr plain = nullptr;
  const Rect bounds{0, 0, SInt16(kHeight), SInt16(kWidth)};
  PortNewOffscreen(&plain, 32, &bounds, nullptr, nullptr, 0);
  const long before = DUScenePanorama::RenderCount();
  TimeAgainstPlain(
      state, [&] { pane->DrawNow(); },
      [&] {
        pane->Prepare();
        PortCopyBits(*PortOffscreenPixMap(plain), PortPortBits(pane->GetMacPort()), &bounds, &bounds, srcCopy,
                     nullptr);
      });
  state.counters["renders"] = double(DUScenePanorama::RenderCount() - before);
  PortFreeOffscreen(plain);
}
BENCHMARK(BM_UnchangedUpdate)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_DragRenderings(benchmark::State& state) {
  SceneWindowProgram program;
  DUScenePanorama* pane = program.pane;
  const std::int32_t orbit = 2;
  program.document->GetModel().SetPref(kD3PrefTypeLong, kD3PrefTool, &orbit);
  constexpr int kSteps = 100;
  double renders = 0, drags = 0;
  for (auto _ : state) {
    pane->Prepare();
    Point start{SInt16(kHeight / 2), SInt16(kWidth / 4)};
    Point global = start;
    PortLocalToGlobal(&global);
    DragSteps steps(global, kSteps, 2);
    vlui::EventSource* previous = vlui::SetEventSource(&steps);
    const long before = DUScenePanorama::RenderCount();
    pane->DoClick(start, 0, long(PortTickCount()));
    renders += double(DUScenePanorama::RenderCount() - before);
    drags += 1;
    vlui::SetEventSource(previous);
    vlui::SetButton(false);
  }
  state.counters["renders_per_step"] = renders / (drags * kSteps);
}
BENCHMARK(BM_DragRenderings)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
