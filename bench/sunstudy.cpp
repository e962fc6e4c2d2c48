// A sun study of 12 frames at 200 x 200 over 50 columns on the ground plane, beside a study of one
// frame of the same view in the same run: the primary rays are cast once for every frame, so the
// 12 frames should cost no more than 12 times the one (x_single, the goal 12 or less). A third
// study of 12 frames also writes a movie and BMP pictures of its frames (x_files, its time over
// the plain 12-frame study, the goal 1.2 or less). mpix_s is the plain study's pixels a second.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <sstream>
#include <string>

#include "AppResources.h"
#include "BenchClock.h"
#include "BenchColumns.h"
#include "BenchProgram.h"
#include "CWindow.h"
#include "FileTypes.h"
#include "Movies.h"
#include "Resources.h"
#include "Screen.h"
#include "ShellStartup.h"
#include "StandardFile.h"
#include "Ticks.h"
#include "VLApplication.h"
#include "VLDocument.h"
#include "VLDocumentViews.h"
#include "VLUser3DObject.h"
#include "VLViewTransform.h"
#include "pane/VLPaneDocumentViews.h"
#include "pane/VLViewPane.h"
#include "sun/CRayTracer.h"

namespace {

constexpr SInt16 kSize = 200;
constexpr SInt16 kFrames = 12;
constexpr int kColumns = 50;

// The program with one document: its pane 200 x 200 on the columns, drawn once so that each
// column knows where it shows.
struct Program : vlbench::WindowedProgram {
  Program() {
    if (!document) return;
    for (int i = 0; i < kColumns; ++i)
      document->GetObjectList()->AppendPointer(NewColumn((i % 10) * 4.0, (i / 10) * 4.0, 1.2, 3 + (i % 7) * 0.8));
    CWindow* window = document->GetWindow();
    for (int pass = 0; pass < 2; ++pass) {
      window->SetSize(SInt16(window->GetWidth() + kSize - (pane->paneRect.right - pane->paneRect.left)),
                      SInt16(window->GetHeight() + kSize - (pane->paneRect.bottom - pane->paneRect.top)));
      pane->DrawAll(&pane->paneRect);
    }
    const Vector3d min{0, 0, 0}, max{40, 20, 8};
    pane->viewTransform->InitViewsForBox(&min, &max);
    pane->MarkObjectsChanged();
    pane->Refresh();
    folder = std::filesystem::temp_directory_path() / ("vl-bench-sun-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    vlui::SetStandardDialogAnswerer([this](const vlui::StandardDialogRequest& request, vlui::StandardDialogAnswer* a) {
      a->chosen = true;
      a->path = (folder / (request.types.size() == 1 ? "study.mov" : "study.bmp")).string();
      return true;
    });
  }
  ~Program() {
    vlui::SetStandardDialogAnswerer(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // The study's time in this thread's processor time.
  double Study(SInt16 frames, bool files) {
    CRayTracer* tracer = pane->rayTracer;
    tracer->savePictures = files ? 1 : 0;
    tracer->saveMovie = files ? 1 : 0;
    CRayTracer::StudyParameters study;
    study.width = study.height = kSize;
    study.frameCount = frames;
    study.month = 6;
    study.day = 21;
    study.latitude = 40;
    study.startHour = 7;
    study.stepHours = 1;
    pane->Prepare();
    const double start = vlbench::ThreadSeconds();
    tracer->MakeSunStudy(pane->viewTransform, study);
    return vlbench::ThreadSeconds() - start;
  }

  std::filesystem::path folder;
};

void BM_SunStudy(benchmark::State& state) {
  Program program;
  if (!program.document) {
    state.SkipWithError("no document");
    return;
  }
  const bool movies = PortStartMovies() == noErr;
  double single = 0, twelve = 0, files = 0;
  for (auto _ : state) {
    single += program.Study(1, false);
    twelve += program.Study(kFrames, false);
    if (movies) files += program.Study(kFrames, true);
  }
  const double n = double(state.iterations());
  state.counters["mpix_s"] = n * kSize * kSize / twelve / 1e6;
  state.counters["ms_single"] = 1000 * single / n;
  state.counters["ms_twelve"] = 1000 * twelve / n;
  state.counters["x_single"] = twelve / single;
  if (movies) state.counters["x_files"] = files / twelve;
}
BENCHMARK(BM_SunStudy)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
