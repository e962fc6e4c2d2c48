// The shadow plug-in on a scene read from a 3DMF file: every drawable object of the file joins a
// scene model, the plug-in sets up its analysis on it (the model geometry extraction, the input
// check, the check points and perimeter lines) and shows every result. The model is bounded
// first, so that a run stays short: at most 64 objects, 256 building faces, a site and areas of
// at most 64 points within 200 units of the origin.
#include <cmath>
#include <memory>
#include <vector>

#include "AlertSink.h"
#include "D3Object.h"
#include "D3PluginHost.h"
#include "D3TMaterialList.h"
#include "DETException.h"
#include "DPDocument.h"
#include "FuzzEntries.h"
#include "FuzzSupport.h"
#include "PluginDocumentStandIn.h"
#include "Resources.h"
#include "SceneFuzzSupport.h"
#include "ShadowFuzzSupport.h"
#include "UMBData.h"
#include "UmbExtractGeometry.h"
#include "UmbRegulationAreas.h"
#include "UmbrascopePlugin.h"
#include "model/D3Model.h"

namespace vlfuzz {

namespace {

constexpr std::size_t kMostObjects = 64;
constexpr std::uint32_t kMostFaces = 256;
constexpr std::uint32_t kMostPoints = 64;
constexpr double kReach = 200;

bool WithinReach(const std::vector<shadowlib::UmbPoint2>& points) {
  if (points.size() > kMostPoints) return false;
  for (const shadowlib::UmbPoint2& p : points)
    if (!(std::fabs(p.x) <= kReach && std::fabs(p.y) <= kReach)) return false;
  return true;
}

// What the plug-in will take from the model, measured before it runs.
const char* OutOfBounds(D3Model& model) {
  UmbModelArrays arrays;
  shadowlib::UmbGeometry geometry;
  std::vector<shadowlib::UmbPoint2> site;
  UmbRegulationAreas areas;
  UmbExtractGeometry(model, arrays, geometry, site, areas);
  if (geometry.facePolygonCount + geometry.wallPolygonCount > kMostFaces) return "more building faces than the bound";
  const auto far = [](double v) { return !(std::fabs(v) <= kReach); };
  for (std::uint32_t i = 0; i < geometry.faceVertexCount; ++i)
    if (far(geometry.faceVertices[i].x) || far(geometry.faceVertices[i].y) || far(geometry.faceVertices[i].z))
      return "a building beyond the bound";
  for (std::uint32_t i = 0; i < geometry.wallVertexCount; ++i) {
    const shadowlib::UmbWallVertex& v = geometry.wallVertices[i];
    if (far(v.x) || far(v.y) || far(v.zLow) || far(v.zHigh)) return "a building beyond the bound";
  }
  if (!WithinReach(site)) return "a site beyond the bound";
  for (int i = 0; i < areas.count; ++i) {
    const shadowlib::UmbLevel& level = areas.levels[i];
    if (!WithinReach(std::vector<shadowlib::UmbPoint2>(level.area, level.area + level.areaCount)))
      return "an area beyond the bound";
  }
  return nullptr;
}

}  // namespace

Outcome ReadShadowScene(const std::uint8_t* data, std::size_t size) {
  Begin();
  if (!StartSceneWithElements()) return Refused("the scene library did not start");
  static const bool opened = PortOpenResFilePath(VL_PLUGIN_DIR "/Umbrascope", kResPermRead) != -1;
  if (!opened) return Refused("the shadow plug-in's file did not open");
  ShadowScratchFolder();
  std::vector<SceneObject> objects;
  TQ3FileMode mode = 0;
  const bool read = ReadSceneObjects(data, size, &objects, &mode);
  Q3Error_Get(nullptr);
  if (objects.size() > kMostObjects) return Refused("more objects than the bound");
  auto document = std::make_unique<PluginDocumentStandIn>();
  try {
    for (SceneObject& o : objects) {
      // The model's objects are the file's drawable ones, as a scene file's reading takes them.
      if (!o.object || !Q3Object_IsDrawable(o.object)) continue;
      auto handle = std::make_unique<D3Object>(o.object);
      o.object = nullptr;
      document->model.AddObject(std::move(handle));
    }
  } catch (DETException&) {
    vlalert::ClearLog();
    Q3Error_Get(nullptr);
    return Refused("the scene model did not take an object");
  }
  if (const char* why = OutOfBounds(document->model)) return Refused(why);
  Outcome outcome = read ? Accepted() : Refused();
  {
    UmbrascopePlugin plugin;
    plugin.SetDocument(std::make_unique<DPDocument>(*document));
    try {
      plugin.InitDocument();
      for (int i = 0; i < UmbrascopePlugin::kResultCount; ++i)
        if (UMBData* result = plugin.GetResult(UmbrascopePlugin::Result(i))) result->Show();
    } catch (DETException&) {
      outcome = Refused("a scene object could not be made");
    }
  }
  vlalert::ClearLog();
  Q3Error_Get(nullptr);
  return outcome;
}

}  // namespace vlfuzz
