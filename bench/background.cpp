// Redraws of a 1,024 x 768 view pane in perspective, in the program's own window, with a
// background picture of 4,000 x 3,000 pixels behind the model, beside the same redraws without
// it in the same run; and one scaled copy of the background's pixels into the pane's size, the
// least a redraw with a background can cost more.
//   redraws_per_s_plain, redraws_per_s_background   50 whole redraws each
//   x_background   time with the background over time without
//   x_copy         what the background adds to a redraw, over one scaled copy (goal: 1 or less:
//                  the picture is not decoded or played again on a redraw)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "BenchClock.h"
#include "BenchColumns.h"
#include "BenchProgram.h"
#include "CWindow.h"
#include "DETException.h"
#include "ImageFileWriter.h"
#include "Screen.h"
#include "VLViewTransform.h"

namespace {

using vlbench::ThreadSeconds;

constexpr SInt16 kPaneWidth = 1024;
constexpr SInt16 kPaneHeight = 768;
constexpr UInt32 kImageWidth = 4000;
constexpr UInt32 kImageHeight = 3000;
constexpr int kRedraws = 50;

// A 4,000 by 3,000 BMP of coloured blocks, written once for the run.
std::string BackgroundFile() {
  static const std::string path = [] {
    vlimage::ImageBitmap bitmap;
    bitmap.width = kImageWidth;
    bitmap.height = kImageHeight;
    bitmap.bitsPerPixel = 24;
    bitmap.rgb.resize(std::size_t(kImageWidth) * kImageHeight * 3);
    for (UInt32 y = 0; y < kImageHeight; ++y)
      for (UInt32 x = 0; x < kImageWidth; ++x) {
        UInt8* p = &bitmap.rgb[(std::size_t(y) * kImageWidth + x) * 3];
        p[0] = UInt8(x / 40 * 7);
        p[1] = UInt8(y / 30 * 11);
        p[2] = UInt8((x + y) / 50);
      }
    const std::string file = (std::filesystem::temp_directory_path() / "vl-bench-background.bmp").string();
    return vlimage::WriteImageFile(file, vlimage::ImageFormat::kBMP, bitmap) == noErr ? file : std::string();
  }();
  return path;
}

// The program with one document of columns, its pane grown to 1,024 by 768.
struct Program : vlbench::WindowedProgram {
  Program() {
    if (!document) return;
    for (int i = 0; i < 200; ++i)
      document->GetObjectList()->AppendPointer(NewColumn((i % 20) * 4.0, (i / 20) * 2.5, 0.8, 3 + (i % 7) * 0.5));
    const Vector3d min{0, 0, 0}, max{80, 25, 6};
    pane->viewTransform->InitViewsForBox(&min, &max);
    CWindow* window = pane->GetWindow();
    if (!window || !window->GetMacWindow()) return;
    // The default screen is the pane's own size: the window's frame, the menu bar and the
    // scroll bars need a larger one.
    vlui::ResizeScreen(kPaneWidth + 400, kPaneHeight + 300);
    // The window grows by what the pane lacks; the next draw takes the new frame.
    for (int attempt = 0; attempt < 2; ++attempt) {
      window->SetSize(SInt16(window->GetWidth() + kPaneWidth - (pane->paneRect.right - pane->paneRect.left)),
                      SInt16(window->GetHeight() + kPaneHeight - (pane->paneRect.bottom - pane->paneRect.top)));
      pane->DrawAll(&pane->paneRect);
    }
    pane->MarkObjectsChanged();
    pane->Refresh();
  }
  bool Sized() const {
    return pane && pane->paneRect.right - pane->paneRect.left == kPaneWidth &&
           pane->paneRect.bottom - pane->paneRect.top == kPaneHeight;
  }
  // Seconds of processor time for the redraws.
  double Redraws() {
    const double start = ThreadSeconds();
    for (int i = 0; i < kRedraws; ++i) {
      pane->MarkObjectsChanged();
      pane->Refresh();
    }
    return ThreadSeconds() - start;
  }
};

// Seconds for kRedraws scaled copies of a 4,000 by 3,000 world into a 1,024 by 768 one.
double ScaledCopies() {
  const Rect from{0, 0, SInt16(kImageHeight), SInt16(kImageWidth)};
  const Rect to{0, 0, kPaneHeight, kPaneWidth};
  GWorldPtr source = nullptr, target = nullptr;
  if (PortNewOffscreen(&source, 32, &from, nullptr, nullptr, 0) != noErr) return 0.0;
  if (PortNewOffscreen(&target, 32, &to, nullptr, nullptr, 0) != noErr) {
    PortFreeOffscreen(source);
    return 0.0;
  }
  const PixMap* sourceMap = *PortOffscreenPixMap(source);
  const PixMap* targetMap = *PortOffscreenPixMap(target);
  const double start = ThreadSeconds();
  for (int i = 0; i < kRedraws; ++i) PortCopyBits(sourceMap, targetMap, &from, &to, srcCopy, nullptr);
  const double seconds = ThreadSeconds() - start;
  PortFreeOffscreen(target);
  PortFreeOffscreen(source);
  return seconds;
}

void BM_BackgroundRedraw(benchmark::State& state) {
  const std::string file = BackgroundFile();
  Program program;
  if (file.empty()) {
    state.SkipWithError("the background file cannot be written");
    return;
  }
  if (!program.Sized()) {
    const std::string got = program.pane ? std::to_string(program.pane->paneRect.right - program.pane->paneRect.left) + " by " +
                                               std::to_string(program.pane->paneRect.bottom - program.pane->paneRect.top)
                                         : std::string("no pane");
    state.SkipWithError(("the pane is not 1,024 by 768 but " + got).c_str());
    return;
  }
  VLViewPane* pane = program.pane;
  double plain = 0.0, background = 0.0, copies = 0.0;
  for (auto _ : state) {
    pane->ShowBackgroundImage(false);
    plain += program.Redraws();
    try {
      pane->LoadBackgroundImage(file, false);
    } catch (const DETException& e) {
      state.SkipWithError(("the background was not loaded: error " + std::to_string(e.GetCode())).c_str());
      return;
    }
    background += program.Redraws();
    copies += ScaledCopies();
  }
  pane->ShowBackgroundImage(false);
  const double redraws = double(kRedraws) * double(state.iterations());
  state.counters["redraws_per_s_plain"] = redraws / plain;
  state.counters["redraws_per_s_background"] = redraws / background;
  state.counters["x_background"] = background / plain;
  state.counters["x_copy"] = (background - plain) / copies;
}
BENCHMARK(BM_BackgroundRedraw)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
