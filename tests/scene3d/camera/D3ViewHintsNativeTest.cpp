// View hints made from the native document's saved views and current view.
#include "../model/ModelTestSupport.h"
#include "CViewInfo.h"
#include "VLViewTransform.h"
#include "camera/D3Camera.h"
#include "sun/CRayTracer.h"

namespace modeltest {
namespace {

// Each test feeds the model a native view, either a saved CViewInfo or the current
// VLViewTransform, together with the ray tracer that holds the sun. It then reads the resulting
// view hints back by position or number and checks their camera, lights, caption or size. The
// fixture object is built anew for each test, so a sun direction set in one does not reach the
// next.
class NativeViewHintsTest : public ModelFixture {
 protected:
  static CViewInfo SavedView(SInt16 number, const char* name, SInt16 kind = 0) {
    CViewInfo view;
    view.viewType = kind;
    view.lookPoint = {0, 0, 5};
    view.centre = {0, 0, 5};
    view.direction = {0, 1, 0};  // the eye to the south
    view.viewValues = {0, 0, 40};
    view.upVector = {0, 0, 1};
    view.viewNumber = number;
    view.name = Str255(name);
    return view;
  }
  CRayTracer tracer;
};

TEST_F(NativeViewHintsTest, SavedViewsBecomeViewHints) {
  D3Model& model = NewModel();
  Obj lamp(PointLight({1, 2, 3}));
  Obj lights(LightGroup({lamp}));
  model.AddLights(lights);
  // Set before the views are added, because the tracer is handed over with each of them.
  tracer.sunDirection = {0, 0, 1};  // the sun overhead

  CViewInfo first = SavedView(1, "Start");
  model.AddViewHintsFromView(first, tracer);
  CViewInfo second = SavedView(2, "Garden", 4);
  second.current = 1;
  model.AddViewHintsFromView(second, tracer);

  D3ViewHints hints;
  // Positions count from 0 in the order the views were added, while GetID gives the view's own
  // number: position 0 holds view 1.
  ASSERT_TRUE(model.GetViewHintsAt(0, &hints));
  EXPECT_EQ(hints.GetID(), 1);
  EXPECT_FALSE(hints.IsSaved());
  ASSERT_TRUE(model.GetViewHintsAt(1, &hints));
  EXPECT_EQ(hints.GetID(), 2);
  EXPECT_TRUE(hints.IsSaved());
  EXPECT_EQ(hints.GetCaption().value_or(""), "Garden");
  EXPECT_EQ(D3AskPref<std::int16_t>(model, kD3PrefTypeShort, kD3PrefModelViewNumber), 2);

  // The camera: an east elevation seen from 40 south, numbered with the view.
  D3Camera camera;
  Q3ViewHints_GetCamera(hints.Get(), camera.Receive());
  ASSERT_NE(camera.Get(), nullptr);
  EXPECT_EQ(camera.GetKind(), kD3CameraEast);
  EXPECT_EQ(camera.GetViewNumber(), 2);
  const TQ3Point3D location = camera.GetLocation();
  // The native z axis is up and the scene's y axis is up, so the look point's height of 5 becomes
  // y = 5 and the 40 units to the south become z = 40.
  EXPECT_NEAR(location.z, 40.0f, 1e-4f);
  EXPECT_NEAR(location.y, 5.0f, 1e-4f);

  // The lights: the model's lamp, a lit ambient light and a sun shining down the world's y.
  D3LightGroup group;
  Q3ViewHints_GetLightGroup(hints.Get(), group.Receive());
  ASSERT_NE(group.Get(), nullptr);
  EXPECT_EQ(q3test::CountOf(group.Get()), 3u);
  EXPECT_EQ(D3GetViewNumber(group.Get()), 2);
  EXPECT_NEAR(group.GetBrightness(), 1.1f, 1e-5f);
  D3Object sun;
  group.FindLights(nullptr, &sun);
  TQ3Vector3D d;
  Q3DirectionalLight_GetDirection(sun.Get(), &d);
  EXPECT_NEAR(d.x, 0.0f, 1e-5f);
  // The tracer's vector points towards the sun and the light's points away from it: native (0, 0,
  // 1) comes out as (0, -1, 0).
  EXPECT_NEAR(d.y, -1.0f, 1e-5f);
  EXPECT_NEAR(d.z, 0.0f, 1e-5f);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(NativeViewHintsTest, AViewThatCannotBeLookedThroughKeepsItsLightsAndName) {
  D3Model& model = NewModel();
  CViewInfo view = SavedView(3, "Nowhere");
  view.viewValues = {0, 0, 0};  // the eye on the look point
  model.AddViewHintsFromView(view, tracer);
  D3ViewHints hints;
  ASSERT_TRUE(model.FindViewHints(3, &hints));
  D3Object camera;
  Q3ViewHints_GetCamera(hints.Get(), camera.Receive());
  // The hints exist although no camera could be made, so code that uses them has to allow for a
  // null camera.
  EXPECT_EQ(camera.Get(), nullptr);
  EXPECT_EQ(hints.GetCaption().value_or(""), "Nowhere");
  // The 99 passed in differs from the expected -1, so the two results cannot be confused.
  EXPECT_EQ(D3AskPref<std::int16_t>(model, kD3PrefTypeShort, kD3PrefModelViewNumber, 99), -1);
}

TEST_F(NativeViewHintsTest, CurrentViewBecomesViewHintsWithItsDimensions) {
  D3Model& model = NewModel();
  VLViewTransform transform;
  transform.viewKind = 1;  // plan
  transform.referencePoint = {0, 0, 0};
  transform.planeNormal = {0, 0, 1};
  transform.projectionReference = {0, 0, 30};
  transform.lookPoint = {0, 0, 0};
  transform.upVector = {0, -1, 0};
  // The window is 40 by 30 units and the pane 640 by 480 pixels, both 4:3, which gives 16 pixels
  // to a unit each way.
  transform.umin = -20;
  transform.umax = 20;
  transform.vmin = -15;
  transform.vmax = 15;
  transform.x1 = transform.y1 = 1;
  transform.paneWidth = 640;
  transform.paneHeight = 480;
  // The last argument is the number the hints are looked up by below.
  model.AddViewHintsFromScene(transform, tracer, 1);
  TQ3Uns32 width = 0;
  TQ3Uns32 height = 0;
  ASSERT_TRUE(model.GetViewHintsDimensions(1, &width, &height));
  EXPECT_EQ(width, 640u);
  EXPECT_EQ(height, 480u);
  D3ViewHints hints;
  ASSERT_TRUE(model.FindViewHints(1, &hints));
  D3Camera camera;
  Q3ViewHints_GetCamera(hints.Get(), camera.Receive());
  ASSERT_NE(camera.Get(), nullptr);
  EXPECT_TRUE(camera.IsPlan());
  // The width seen is umax - umin = 20 - (-20) = 40, in model units and not pixels.
  EXPECT_NEAR(camera.GetViewArea().Size().x, 40.0f, 1e-4f);
}

}  // namespace
}  // namespace modeltest
