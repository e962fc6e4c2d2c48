#include "camera/D3BackdropGroup.h"

#include <cmath>
#include <functional>
#include <set>

#include "../model/ModelTestSupport.h"
#include "DETException.h"
#include "GoldenTest.h"
#include "RenderSupport.h"
#include "RepeatUntil.h"
#include "camera/D3Camera.h"

namespace modeltest {
namespace {

// What the rendering scene answers, the rest asked of the model.
class SceneAnswers : public D3Consultant {
 public:
  explicit SceneAnswers(D3Model& model) : D3Consultant(&model) {}
  void GetPref(TD3PrefType type, TD3Pref key, void* value) override {
    if (type == kD3PrefTypeBoolean && key == kD3PrefIsLineRenderer) {
      *static_cast<Boolean*>(value) = lineRenderer;
    } else if (type == kD3PrefTypeColor && key == kD3PrefLitGroundColor) {
      *static_cast<TQ3ColorRGB*>(value) = {0.2f, 0.5f, 0.2f};
    } else if (type == kD3PrefTypeFloat && key == kD3PrefGroundLevel) {
      *static_cast<float*>(value) = groundLevel;
    } else {
      D3Consultant::GetPref(type, key, value);
    }
  }
  Boolean lineRenderer = false;
  float groundLevel = 0.0f;
};

// Backdrop pictures rendered by llvmpipe (Mesa 22.3) into 96 × 64 pixels; flat colours, so the
// pictures hold while at most 1 % of the pixels (edges) differ, by no more than 8 in a channel.
const vlui::GoldenTolerance kBackdropTolerance{8, 0.01};

class BackdropTest : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    q3test::UseFewDrawingThreads();
    scene = std::make_unique<SceneAnswers>(NewModel());
    backdrop = std::make_unique<D3BackdropGroup>();
  }
  void TearDown() override {
    backdrop.reset();
    ModelFixture::TearDown();
  }
  // One rendering pass of the backdrop alone through the camera.
  const q3test::Canvas& Draw(const D3Camera& camera, TQ3ObjectType renderer = kQ3RendererTypeInteractive) {
    canvas = std::make_unique<q3test::Canvas>(96, 64);
    Obj lights(q3test::LightGroup(0.4f, {0, -1, 0}, 0.6f));
    Obj view(q3test::View(renderer, camera.Get(), lights, *canvas));
    RenderPass(view);
    return *canvas;
  }
  // One rendering pass submitting the backdrop; `during` runs after each submission.
  void RenderPass(TQ3ViewObject view, const std::function<void()>& during = nullptr) {
    ASSERT_EQ(Q3View_StartRendering(view), kQ3Success);
    TQ3ViewStatus status = kQ3ViewStatusRetraverse;
    vltest::RepeatUntil([&] { return status != kQ3ViewStatusRetraverse; },
                        [&] {
                          EXPECT_NO_THROW(backdrop->Submit(view, *scene));
                          if (during) during();
                          status = Q3View_EndRendering(view);
                        },
                        100, "the end of the rendering passes");
    EXPECT_EQ(status, kQ3ViewStatusDone);
  }
  // The bounds of what the backdrop submits through the camera (empty: nothing).
  TQ3BoundingBox Measure(const D3Camera& camera) {
    Obj view(Q3View_New());
    Q3View_SetCamera(view, camera.Get());
    TQ3BoundingBox box{};
    EXPECT_EQ(Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact), kQ3Success);
    TQ3ViewStatus status = kQ3ViewStatusRetraverse;
    vltest::RepeatUntil([&] { return status != kQ3ViewStatusRetraverse; },
                        [&] {
                          backdrop->Submit(view, *scene);
                          status = Q3View_EndBoundingBox(view, &box);
                        },
                        100, "the end of the bounding passes");
    return box;
  }
  static std::uint32_t Rgb(const TQ3ColorRGB& c) {
    auto byte = [](float v) { return std::uint32_t(std::lround(v * 255.0f)); };
    return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
  }
  static bool Near(std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16})
      if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > 3) return false;
    return true;
  }
  std::unique_ptr<SceneAnswers> scene;
  std::unique_ptr<q3test::Canvas> canvas;
  std::unique_ptr<D3BackdropGroup> backdrop;
};

TEST_F(BackdropTest, PerspectiveHorizonAtEyeHeight) {
  // 5 feet above the ground, looking level: the horizon crosses the middle of the picture,
  // whatever the ground level says.
  scene->groundLevel = 3.0f;
  D3Camera camera(kD3CameraPerspective, {0, 5, 40}, {0, 5, 0}, {0, 1, 0}, 1.5f);
  camera.SetViewArea(D3Area(-0.75f, -0.5f, 0.75f, 0.5f));
  const q3test::Canvas& picture = Draw(camera);
  EXPECT_TRUE(vltest::PictureMatches(picture.Picture(), VL_GOLDEN("backdrop-eye-level.png"), kBackdropTolerance));
  const std::uint32_t sky = Rgb(D3AskPref<TQ3ColorRGB>(*scene, kD3PrefTypeColor, kD3PrefSkyColor));
  EXPECT_TRUE(Near(picture.At(48, 29), sky));
  EXPECT_FALSE(Near(picture.At(48, 34), sky));
}

// The ground below the ground line has the colour the other views give it, lit as they light it.
TEST_F(BackdropTest, ElevationSplitsAtTheGroundLevel) {
  D3Camera camera(kD3CameraEast, {50, 0, 0}, {0, 0, 0}, {0, 1, 0}, 1.5f);
  camera.SetViewArea(D3Area(-15, -5, 15, 15));  // the ground a quarter up
  const q3test::Canvas& picture = Draw(camera);
  EXPECT_TRUE(vltest::PictureMatches(picture.Picture(), VL_GOLDEN("backdrop-elevation.png"), kBackdropTolerance));
  const std::uint32_t ground = Rgb(D3AskPref<TQ3ColorRGB>(*scene, kD3PrefTypeColor, kD3PrefLitGroundColor));
  EXPECT_TRUE(Near(picture.At(10, 60), ground));
  EXPECT_FALSE(Near(picture.At(10, 40), ground));
}

TEST_F(BackdropTest, PlanShowsGroundAndGroundPlane) {
  D3Camera camera(kD3CameraPlan, {0, 50, 0}, {0, 0, 0}, {0, 0, -1}, 1.5f);
  camera.SetViewArea(D3Area(-15, -10, 15, 10));
  EXPECT_TRUE(vltest::PictureMatches(Draw(camera).Picture(), VL_GOLDEN("backdrop-plan.png"), kBackdropTolerance));
}

TEST_F(BackdropTest, LookingUpShowsOnlySky) {
  D3Camera camera(kD3CameraAxonometric, {0, 0, 0}, {0, 10, 1}, {0, 0, -1}, 1.5f);
  const q3test::Canvas& picture = Draw(camera);
  EXPECT_TRUE(vltest::PictureMatches(picture.Picture(), VL_GOLDEN("backdrop-up.png"), kBackdropTolerance));
  const std::uint32_t sky = Rgb(D3AskPref<TQ3ColorRGB>(*scene, kD3PrefTypeColor, kD3PrefSkyColor));
  for (int y = 0; y < 64; y += 7)
    for (int x = 0; x < 96; x += 7) ASSERT_TRUE(Near(picture.At(x, y), sky)) << x << "," << y;
}

TEST_F(BackdropTest, LineRenderers) {
  scene->lineRenderer = true;
  // A plan: nothing at all.
  D3Camera plan(kD3CameraPlan, {0, 50, 0}, {0, 0, 0}, {0, 0, -1}, 1.5f);
  EXPECT_TRUE(Measure(plan).isEmpty);
  const q3test::Canvas& picture = Draw(plan, kQ3RendererTypeWireFrame);
  std::set<std::uint32_t> colours;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) colours.insert(picture.At(x, y));
  EXPECT_EQ(colours.size(), 1u);
  // An elevation: the horizon line only, at the ground level.
  D3Camera east(kD3CameraEast, {50, 0, 0}, {0, 0, 0}, {0, 1, 0}, 1.5f);
  const TQ3BoundingBox line = Measure(east);
  ASSERT_FALSE(line.isEmpty);
  EXPECT_NEAR(line.min.y, 0.0f, 1e-3f);
  EXPECT_NEAR(line.max.y, 0.0f, 1e-3f);
  // Filled, the same camera submits sky and ground.
  scene->lineRenderer = false;
  const TQ3BoundingBox filled = Measure(east);
  EXPECT_LT(filled.min.y, -1.0f);
  EXPECT_GT(filled.max.y, 1.0f);
}

TEST_F(BackdropTest, FailuresAreSwallowedWithTheStatePopped) {
  D3Camera camera(kD3CameraPerspective, {0, 5, 40}, {0, 5, 0}, {0, 1, 0}, 1.5f);
  q3test::Canvas small(16, 16);
  Obj view(q3test::View(kQ3RendererTypeInteractive, camera.Get(), nullptr, small));
  const std::function<void()> faults[] = {
      [] { ThrowError(kDEErrorQD3DInternal, Str255("injected")); },
      [] { throw SE_Exception(0xC0000005u); },
  };
  for (const auto& fault : faults) {
    D3BackdropGroup::SetFaultForTest(fault);
    RenderPass(view, [&] {
      // The model would now be drawn under the view's own state.
      TQ3Matrix4x4 state;
      ASSERT_EQ(Q3View_GetLocalToWorldMatrixState(view, &state), kQ3Success);
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(state.value[r][c], r == c ? 1.0f : 0.0f);
    });
  }
  D3BackdropGroup::SetFaultForTest(nullptr);
  // A copy has its own shaders.
  const D3BackdropGroup copy(*backdrop);
  (void)copy;
}

TEST_F(BackdropTest, CastsNoShadowsWhereTheAttributeIsKnown) {
  TQ3AttributeType castShadows = 0;
  TQ3XObjectClass registered = Q3XAttributeClass_Register(&castShadows, "LightWorkDesign:Attribute:CastShadows",
                                                          sizeof(TQ3Boolean), nullptr);
  ASSERT_NE(registered, nullptr);
  D3Camera camera(kD3CameraPerspective, {0, 5, 40}, {0, 5, 0}, {0, 1, 0}, 1.5f);
  q3test::Canvas small(16, 16);
  Obj view(q3test::View(kQ3RendererTypeInteractive, camera.Get(), nullptr, small));
  int seen = 0;
  D3BackdropGroup::SetFaultForTest([&] {
    TQ3Boolean casts = kQ3True;
    if (Q3View_GetAttributeState(view, castShadows, &casts) == kQ3Success && casts == kQ3False) ++seen;
  });
  RenderPass(view);
  D3BackdropGroup::SetFaultForTest(nullptr);
  EXPECT_GE(seen, 1);
  Q3XObjectHierarchy_UnregisterClass(registered);
}

}  // namespace
}  // namespace modeltest
