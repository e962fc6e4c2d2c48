// What a scene shows of the shadow analysis of the test site (four boxes, the site, two
// regulation areas), seen from above with the axonometric camera and shaded: the outlines, the
// regulation contours with their labels, the perimeter lines and the check-point marks in turn.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "DPDocument.h"
#include "GoldenTest.h"
#include "PluginTestSupport.h"
#include "RenderSupport.h"
#include "ShadowByHand.h"
#include "ShadowTestSupport.h"
#include "UMBData.h"
#include "UmbPreferences.h"
#include "UmbrascopePlugin.h"
#include "camera/D3Camera.h"
#include "model/D3MovieSequence.h"
#include "render/D3Scene.h"

namespace {

// llvmpipe into 240 × 160 pixels: edges may differ on a few pixels.
const vlui::GoldenTolerance kSceneTolerance{8, 0.02};

class ShadowPicturesTest : public shadowtest::ShadowTest {
 protected:
  void SetUp() override {
    ShadowTest::SetUp();
    q3test::UseFewDrawingThreads();
    D3MovieSequenceClass::Register();
    const auto add = [&](TQ3Object object, const char* material) {
      Name(object, material);
      document->PluginModel().AddObject(std::make_unique<D3Object>(object));
    };
    add(Box(5, 0, 5, 10, 30, 10), "UMB_Building");
    add(Box(25, 0, 5, 30, 25, 12), "UMB_Building");
    add(Box(5, 0, 25, 12, 20, 30), "UMB_Building");
    add(Box(22, 0, 22, 32, 40, 32), "UMB_Building");
    add(Polyline({{0, 0, 0}, {40, 0, 0}, {40, 0, 40}, {0, 0, 40}, {0, 0, 0}}), "UMB_Site");
    add(Polyline({{-30, 0, -30}, {70, 0, -30}, {70, 0, 70}, {-30, 0, 70}}), "UMB_Area1");
    add(Polyline({{40, 0, -30}, {90, 0, -30}, {90, 0, 20}, {40, 0, 20}}), "UMB_Area2");
    plugin = std::make_unique<UmbrascopePlugin>();
    plugin->SetDocument(std::make_unique<DPDocument>(*document));
    plugin->InitDocument();
  }
  void TearDown() override {
    scene.reset();
    plugin.reset();
    document.reset();
    canvas.reset();
    D3MovieSequenceClass::Unregister();
    ShadowTest::TearDown();
  }
  // The model with only this result shown, rendered.
  void ExpectPicture(UmbrascopePlugin::Result shown, const std::string& name) {
    for (int i = 0; i < UmbrascopePlugin::kResultCount; ++i) plugin->GetResult(UmbrascopePlugin::Result(i))->Hide();
    plugin->GetResult(shown)->Show();
    canvas = std::make_unique<q3test::Canvas>(240, 160);
    scene = std::make_unique<D3Scene>(&document->PluginModel(), 1.5f, 2);
    scene->SelectCamera(kD3CameraAxonometric);
    scene->SetWindowDrawContext(canvas->context, {{0, 0}, {240, 160}}, {{0, 0}, {240, 160}});
    scene->Render(true);
    EXPECT_TRUE(vltest::PictureMatches(canvas->Picture(), VL_GOLDEN(name), kSceneTolerance)) << name;
    scene.reset();
  }

  std::unique_ptr<plugintest::TestDocument> document = std::make_unique<plugintest::TestDocument>();
  std::unique_ptr<UmbrascopePlugin> plugin;
  std::unique_ptr<q3test::Canvas> canvas;
  std::unique_ptr<D3Scene> scene;
};

TEST_F(ShadowPicturesTest, EachResultOverTheSite) {
  ExpectPicture(UmbrascopePlugin::kShadowOutlinesCompound, "shadow-outlines.png");
  ExpectPicture(UmbrascopePlugin::kRegulationContoursCompound, "shadow-regulation-contours.png");
  ExpectPicture(UmbrascopePlugin::kPerimeterLines, "shadow-perimeter-lines.png");
  ExpectPicture(UmbrascopePlugin::kCheckPoints, "shadow-check-points.png");
}

// One building's outline at 10:00 (the period 10:00 to 10:00: one hour drawn), seen from above:
// the picture, and the lines it shows against the shadow worked by hand for the plug-in's
// defaults (35° N, sun latitude -23°, solar time, north up the model's -z): the hull of the
// footprint and the roof moved opposite the sun, west of north in the morning.
class ShadowHourPictureTest : public shadowtest::ShadowTest {
 protected:
  void TearDown() override {
    scene.reset();
    plugin.reset();
    document.reset();
    canvas.reset();
    ShadowTest::TearDown();
  }
  // Every end of the outline's lines on the measuring plane, in the plan of the model (x east, -z
  // north).
  std::vector<suntest::PlanPoint> OutlineEnds(float plane) {
    std::vector<suntest::PlanPoint> ends;
    TQ3GroupObject group = plugin->GetResult(UmbrascopePlugin::kShadowOutlines)->DisplayGroup();
    TQ3GroupPosition at = nullptr;
    for (Q3Group_GetFirstPosition(group, &at); at; Q3Group_GetNextPosition(group, &at)) {
      TQ3Object object = nullptr;
      Q3Group_GetPositionObject(group, at, &object);
      TQ3LineData line{};
      if (Q3Object_IsType(object, kQ3GeometryTypeLine) && Q3Line_GetData(object, &line) == kQ3Success) {
        for (const TQ3Vertex3D& v : line.vertices) {
          EXPECT_EQ(v.point.y, plane);
          ends.push_back({v.point.x, -v.point.z});
        }
        Q3Line_EmptyData(&line);
      }
      Q3Object_Dispose(object);
    }
    return ends;
  }

  std::unique_ptr<plugintest::TestDocument> document = std::make_unique<plugintest::TestDocument>();
  std::unique_ptr<UmbrascopePlugin> plugin;
  std::unique_ptr<q3test::Canvas> canvas;
  std::unique_ptr<D3Scene> scene;
};

TEST_F(ShadowHourPictureTest, AnOutlineAtTenIsTheShadowWorkedByHand) {
  // The box from x 5 to 15, z 0 to -6 (north 0 to 6), 10 high, in its site and area.
  const auto add = [&](TQ3Object object, const char* material) {
    Name(object, material);
    document->PluginModel().AddObject(std::make_unique<D3Object>(object));
  };
  add(Box(5, 0, -6, 15, 10, 0), "UMB_Building");
  add(Polyline({{0, 0, 0}, {40, 0, 0}, {40, 0, -40}, {0, 0, -40}, {0, 0, 0}}), "UMB_Site");
  add(Polyline({{-20, 0, 20}, {60, 0, 20}, {60, 0, -60}, {-20, 0, -60}}), "UMB_Area1");
  plugin = std::make_unique<UmbrascopePlugin>();
  plugin->SetDocument(std::make_unique<DPDocument>(*document));
  plugin->Setup();
  UmbPreferences settings;
  plugin->GetSettingsRecord(settings);
  settings.startTime[0] = settings.endTime[0] = 10;
  plugin->ApplySettingsRecord(settings);
  plugin->InitDocument();
  ASSERT_EQ(plugin->Inputs().hourly[0].count, 1u);
  plugin->GetResult(UmbrascopePlugin::kShadowOutlines)->Show();

  // On the measuring plane, 4 up (the default): the roof stands 6 above it.
  const double plane = plugin->Inputs().areas.levels[0].height;
  ASSERT_EQ(plane, 4.0);
  const suntest::SunVector sun = suntest::SunByHand(35, -23, 10);
  const std::vector<suntest::PlanPoint> hull =
      suntest::BoxShadow(5, 0, 15, 6, 10 - plane, sun.ShadowEast(), sun.ShadowNorth());
  const std::vector<suntest::PlanPoint> ends = OutlineEnds(float(plane));
  ASSERT_FALSE(ends.empty());
  // The model keeps single precision: a few millionths of the site.
  for (const suntest::PlanPoint& p : ends) EXPECT_LT(suntest::DistanceToOutline(hull, p), 1e-4) << p.x << " " << p.y;
  // Each corner of the roof's shadow on the hull is drawn (the footprint's own edges are not).
  int roofCorners = 0;
  for (const suntest::PlanPoint& corner : hull) {
    if ((corner.x == 5 || corner.x == 15) && (corner.y == 0 || corner.y == 6)) continue;
    ++roofCorners;
    double nearest = HUGE_VAL;
    for (const suntest::PlanPoint& p : ends) nearest = std::fmin(nearest, std::hypot(p.x - corner.x, p.y - corner.y));
    EXPECT_LT(nearest, 1e-4) << corner.x << " " << corner.y;
  }
  EXPECT_EQ(roofCorners, 3);

  canvas = std::make_unique<q3test::Canvas>(240, 160);
  scene = std::make_unique<D3Scene>(&document->PluginModel(), 1.5f, 2);
  scene->SelectCamera(kD3CameraPlan);
  scene->SetWindowDrawContext(canvas->context, {{0, 0}, {240, 160}}, {{0, 0}, {240, 160}});
  scene->Render(true);
  EXPECT_TRUE(vltest::PictureMatches(canvas->Picture(), VL_GOLDEN("shadow-outline-at-ten.png"), kSceneTolerance));
}

// A click in the scene's window meets the ground plane through the model's origin.
TEST_F(ShadowPicturesTest, AClickPicksAPointOnTheGround) {
  canvas = std::make_unique<q3test::Canvas>(240, 160);
  scene = std::make_unique<D3Scene>(&document->PluginModel(), 1.5f, 2);
  scene->SetWindowDrawContext(canvas->context, {{0, 0}, {240, 160}}, {{0, 0}, {240, 160}});
  for (std::int32_t kind : {kD3CameraPlan, kD3CameraPerspective}) {
    scene->SelectCamera(kind);
    TQ3Point3D point{9, 9, 9};
    ASSERT_TRUE(plugin->PickStudyPoint(*scene, Point{80, 120}, &point)) << kind;
    EXPECT_EQ(point.y, 0.0f) << kind;
    EXPECT_LT(std::fabs(point.x), 1000.0f) << kind;
  }
}

}  // namespace
