// The shadow plug-in on a site of 50 boxes: a fresh instance sets up its analysis (the model
// geometry extraction, the check points and perimeter lines) and shows every result, beside the
// library's entries called directly on the same inputs with a data object that keeps nothing, in
// the same run. The goal: the plug-in's drawing (lines, labels, marks) adds at most 50 %.
// The sun scale of 79 rings at a 1-minute step over 8:00-16:00 beside the library's sun-scale
// entry alone: the goal, at most 20 times (the mesh's vertices are shared by their coordinates).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "AppResources.h"
#include "BenchClock.h"
#include "BenchShadowSite.h"
#include "D3Object.h"
#include "D3PluginHost.h"
#include "D3TMaterialList.h"
#include "DPDocument.h"
#include "PluginDocumentStandIn.h"
#include "Q3.h"
#include "Resources.h"
#include "UMBData.h"
#include "UMBSunScale.h"
#include "UmbLibrary.h"
#include "UmbrascopePlugin.h"
#include "elements/D4CustomAttributes.h"
#include "model/D3Model.h"

namespace {

TQ3GeometryObject Polyline(std::vector<TQ3Point3D> points) {
  std::vector<TQ3Vertex3D> vertices;
  for (const TQ3Point3D& p : points) vertices.push_back(TQ3Vertex3D{p, nullptr});
  TQ3PolyLineData data{TQ3Uns32(vertices.size()), vertices.data(), nullptr, nullptr};
  return Q3PolyLine_New(&data);
}

void Add(PluginDocumentStandIn& document, TQ3Object object, const char* name) {
  vlbench::NameShadowRole(object, name);
  document.model.AddObject(std::make_unique<D3Object>(object));
}

// 50 boxes of 4 by 4 in rows of ten, a site polyline around them and one regulation area.
void BuildSite(PluginDocumentStandIn& document) {
  for (int i = 0; i < 50; ++i)
    Add(document, vlbench::ShadowBox(float(i % 10) * 8, float(i / 10) * 8, 4, 6.0f + float(i % 4) * 3), "UMB_Building");
  Add(document, Polyline({{-2, 0, -2}, {80, 0, -2}, {80, 0, 40}, {-2, 0, 40}, {-2, 0, -2}}), "UMB_Site");
  Add(document, Polyline({{-30, 0, -30}, {110, 0, -30}, {110, 0, 70}, {-30, 0, 70}}), "UMB_Area1");
}

// A data object that keeps nothing: the library's own work alone.
class Discard : public shadowlib::UmbrascopeData {
 public:
  void OnResultPolyline(std::uint32_t, const shadowlib::UmbPoint3*) override {}
  void OnResultMark(const shadowlib::UmbPoint3*, double, double, double, std::int32_t) override {}
  void OnResultCircle(const shadowlib::UmbPoint3*, double) override {}
  void OnSunScaleFace(const shadowlib::UmbPoint3*, const shadowlib::UmbPoint3*, const shadowlib::UmbPoint3*,
                      const shadowlib::UmbPoint3*) override {}
  void OnSunScaleLine(std::uint32_t, const shadowlib::UmbPoint3*) override {}
  void OnCheckPoint(std::uint32_t, const shadowlib::UmbPoint3*, std::uint32_t, std::uint32_t, std::uint32_t,
                    std::uint32_t) override {}
  double ConvertLength(double length) override { return length; }
};

// The sun scale's library run with the sun scale's parameters, its faces discarded.
void SunScaleAlone(UmbrascopePlugin& plugin, const UMBSunScale& scale) {
  using namespace shadowlib;
  Discard discard;
  UmbrascopeData* const before = gUmbCurrentDataObject;
  gUmbCurrentDataObject = &discard;
  UmbDms step;
  step.minutes = scale.StepMinutes();
  UmbSunScaleRecord record;
  record.site = plugin.SiteTimes(plugin.Inputs().window, step);
  record.listMode = 1;
  std::vector<double> heights(scale.Heights(), scale.Heights() + scale.HeightCount());
  record.values = heights.data();
  record.valueCount = std::uint32_t(heights.size());
  const UmbPoint2 origin{0, 0};
  UmbCalcSunScale(&record, &origin);
  gUmbCurrentDataObject = before;
}

// The entries the eight results and the sun scale run, on the plug-in's inputs.
void LibraryAlone(UmbrascopePlugin& plugin) {
  using namespace shadowlib;
  Discard discard;
  gUmbCurrentDataObject = &discard;
  UmbCalcInputs& in = plugin.Inputs();
  UmbPoint2 corners[4];
  in.areas.GetBoundingCorners(corners);
  UmbAreaCorners area{corners, 4};
  const std::uint32_t count = std::uint32_t(std::clamp(in.areas.count, 0, 15));
  UmbCalcJob job{count, in.areas.levels, in.areas.timeLists, 0, in.window, in.calcPitch};
  UmbOutlineLevels levels{count, in.areas.levels, in.hourly[0]};
  const UmbPolyline2D site = in.SitePolygon();
  UmbCalcOutlines(&in.settings, in.areas.levels, &in.hourly[0]);
  UmbCalcOutlinesCompound(&in.settings, &levels);
  UmbCalcContours(&in.settings, &in.window, &area, in.areas.timeLists, &in.height, &in.calcPitch);
  UmbCalcContoursCompound(&in.settings, &job, &area);
  UmbCalcContours(&in.settings, &in.window, &area, in.hourly, &in.height, &in.calcPitch);
  UmbCalcContoursCompound(&in.settings, &job, &area);
  UmbCalcPerimeterLines(&site, in.distances[0]);
  UmbCalcPerimeterLines(&site, in.distances[1]);
  UmbCalcCheckPoints(&in.settings, &job, &site);
  SunScaleAlone(plugin, *plugin.GetSunScale());
  gUmbCurrentDataObject = nullptr;
}

// The scene library, the plug-in's resources and the site set up around the benchmark's body.
template <class Body>
void OnSite(Body&& body) {
  Q3Initialize();
  D4RegisterAllCustomAttributes();
  vlres::InstallApplicationResources();
  PortOpenResFilePath(VL_PLUGIN_DIR "/Umbrascope", kResPermRead);
  {
    PluginDocumentStandIn document;
    BuildSite(document);
    body(document);
  }
  D4UnregisterAllCustomAttributes();
  Q3Exit();
}

// Each pass times the plug-in's work, then the library's alone, and runs `between` untimed.
template <class Plugin, class Library, class Between>
void TimeBesideLibrary(benchmark::State& state, const char* counter, Plugin&& plugin, Library&& library,
                       Between&& between) {
  double pluginTime = 0, libraryTime = 0;
  for (auto _ : state) {
    double t = vlbench::ThreadSeconds();
    plugin();
    pluginTime += vlbench::ThreadSeconds() - t;
    t = vlbench::ThreadSeconds();
    library();
    libraryTime += vlbench::ThreadSeconds() - t;
    between();
  }
  const double n = double(state.iterations());
  state.counters[counter] = 1000 * pluginTime / n;
  state.counters["library_ms"] = 1000 * libraryTime / n;
  state.counters["x_library"] = pluginTime / libraryTime;
}

void BM_ShadowPluginSite(benchmark::State& state) {
  OnSite([&](PluginDocumentStandIn& document) {
    std::unique_ptr<UmbrascopePlugin> shadows;
    const auto fresh = [&] {
      shadows = std::make_unique<UmbrascopePlugin>();
      shadows->SetDocument(std::make_unique<DPDocument>(document));
    };
    fresh();
    TimeBesideLibrary(
        state, "plugin_ms",
        [&] {
          shadows->InitDocument();
          for (int i = 0; i < UmbrascopePlugin::kResultCount; ++i)
            shadows->GetResult(UmbrascopePlugin::Result(i))->Show();
        },
        [&] { LibraryAlone(*shadows); },
        [&] {
          shadows.reset();
          document.model.ClearObjects();
          BuildSite(document);
          fresh();
        });
  });
}
BENCHMARK(BM_ShadowPluginSite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SunScale(benchmark::State& state) {
  OnSite([&](PluginDocumentStandIn& document) {
    UmbrascopePlugin shadows;
    shadows.SetDocument(std::make_unique<DPDocument>(document));
    shadows.InitDocument();
    shadows.Inputs().window.start.degrees = 8;
    shadows.Inputs().window.end.degrees = 16;
    UMBSunScale& scale = *shadows.GetSunScale();
    TimeBesideLibrary(
        state, "sunscale_ms", [&] { scale.SetParameters(UMBSunScale::kMaxRings, 1.0, 1, true, true); },
        [&] { SunScaleAlone(shadows, scale); }, [] {});
  });
}
BENCHMARK(BM_SunScale)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
