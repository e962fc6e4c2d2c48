// The shadow control panel's check-point scroll bar over 10,000 check points: one step (which
// counts the passing points and shows the record it reaches) beside showing the current record
// alone, in the same run. The goal: a step costs at most 5 times as much.
#include <benchmark/benchmark.h>

#include <memory>

#include "AppResources.h"
#include "BenchTown.h"
#include "CApplication.h"
#include "D3Object.h"
#include "D3PluginHost.h"
#include "D3TMaterialList.h"
#include "DPDocument.h"
#include "EventBroker.h"
#include "PluginDocumentStandIn.h"
#include "Q3.h"
#include "Resources.h"
#include "Screen.h"
#include "UMBCheckPoints.h"
#include "UmbrascopeControlPanel.h"
#include "UmbrascopePlugin.h"
#include "elements/D4CustomAttributes.h"
#include "model/D3Model.h"

namespace {

void BM_ShadowPanelStep(benchmark::State& state) {
  Q3Initialize();
  D4RegisterAllCustomAttributes();
  vlres::InstallApplicationResources();
  PortOpenResFilePath(VL_PLUGIN_DIR "/Umbrascope", kResPermRead);
  vlui::InitScreen(800, 600);
  gAlertsSuppressed = true;
  auto* app = new CApplication;
  app->IApplication(150, 45000, 40000, 20000);
  {
    EventBroker broker;
    PluginDocumentStandIn document;
    auto plugin = std::make_unique<UmbrascopePlugin>();
    plugin->SetDocument(std::make_unique<DPDocument>(document));
    plugin->DoCommand(1);  // sets the analysis up and shows the panel
    UMBCheckPoints* points = plugin->GetCheckPoints();
    UmbrascopeControlPanel* panel = UmbrascopePlugin::SharedPanel();
    if (!points || !panel) {
      state.SkipWithError("the control panel could not be shown");
      return;
    }
    for (int i = 0; i < 10000; ++i) {
      UMBCheckPointRecord record;
      record.point = TQ3Point3D{float(i), 0, float(i % 7)};
      record.flags = std::uint8_t(UMBCheckPointRecord::kInner | (i % 3 ? UMBCheckPointRecord::kComplies : 0));
      points->AddPoint(record);
    }
    points->SetDisplayMask(UMBCheckPointRecord::kInner | UMBCheckPointRecord::kOuter | UMBCheckPointRecord::kComplies);
    points->ResetCursor();
    vlbench::TimeAgainstPlain(
        state, [&] { panel->StepCheckPoint(1); }, [&] { panel->ShowCurrentCheckPoint(); });
    plugin.reset();
  }
  app->Dispose();
  vlui::ShutdownScreen();
  D4UnregisterAllCustomAttributes();
  Q3Exit();
}
BENCHMARK(BM_ShadowPanelStep)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
