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
#include "ShadowTestSupport.h"
#include "UMBData.h"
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
