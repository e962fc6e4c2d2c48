#include "camera/D3Camera.h"

#include <algorithm>
#include <cmath>

#include "../model/ModelTestSupport.h"
#include "CViewInfo.h"
#include "VLViewTransform.h"
#include "elements/D3CustomElements.h"

namespace modeltest {
namespace {

constexpr float kCameraTolerance = 1e-4f;

void ExpectNear(const TQ3Point3D& p, float x, float y, float z, float tolerance = kCameraTolerance) {
  EXPECT_NEAR(p.x, x, tolerance);
  EXPECT_NEAR(p.y, y, tolerance);
  EXPECT_NEAR(p.z, z, tolerance);
}

TQ3Vector3D Direction(const D3Camera& camera) {
  const TQ3CameraPlacement p = camera.GetPlacement();
  TQ3Vector3D d{p.pointOfInterest.x - p.cameraLocation.x, p.pointOfInterest.y - p.cameraLocation.y,
                p.pointOfInterest.z - p.cameraLocation.z};
  return *Q3Vector3D_Normalize(&d, &d);
}

class CameraTest : public ModelFixture {
 protected:
  // A model holding one box, given in world coordinates (x east, y up, z south).
  D3Model& BoxModel(TQ3Point3D origin, float east, float up, float south) {
    D3Model& model = NewModel();
    const TQ3BoxData data{origin, {0, up, 0}, {0, 0, south}, {east, 0, 0}, nullptr, nullptr};
    model.AddObject(std::make_unique<D3Geometry>(Q3Box_New(&data)));
    return model;
  }
  // A camera of the kind with a plain placement, not fitted.
  static D3Camera Low(std::int32_t kind, TQ3Point3D location = {0, 0, 10}, TQ3Point3D target = {0, 0, 0},
                      TQ3Vector3D up = {0, 1, 0}) {
    return D3Camera(kind, location, target, up, 1.0f);
  }
};

TEST_F(CameraTest, NewPlanCameraLooksDownWithNorthUp) {
  D3Model& model = NewModel();
  D3Camera camera(kD3CameraPlan, model, 1.0f);
  ASSERT_NE(camera.Get(), nullptr);
  EXPECT_EQ(camera.HandleClass(), D3HandleClass::Camera);
  EXPECT_EQ(camera.GetKind(), kD3CameraPlan);
  EXPECT_EQ(Q3Camera_GetType(camera.Get()), kQ3CameraTypeOrthographic);
  // Framing moves it along its axis only: still straight above the origin.
  const TQ3CameraPlacement p = camera.GetPlacement();
  ExpectNear(p.pointOfInterest, 0, 0, 0);
  EXPECT_NEAR(p.cameraLocation.x, 0, kCameraTolerance);
  EXPECT_NEAR(p.cameraLocation.z, 0, kCameraTolerance);
  EXPECT_GE(p.cameraLocation.y, 1.0f);
  const TQ3Vector3D d = Direction(camera);
  ExpectNear({d.x, d.y, d.z}, 0, -1, 0);
  ExpectNear({p.upVector.x, p.upVector.y, p.upVector.z}, 0, 0, -1);
  EXPECT_EQ(camera.GetViewNumber(), -1);
  // The perspective camera carries saved-view number 0.
  EXPECT_EQ(D3Camera(kD3CameraPerspective, model, 1.0f).GetViewNumber(), 0);
}

TEST_F(CameraTest, KindsAndClasses) {
  const std::int32_t nativeToCamera[] = {0, 2, 5, 6, 3, 4, 1};
  for (std::int32_t native = 0; native < 7; ++native)
    EXPECT_EQ(D3CameraKindOfNativeView(native), nativeToCamera[native]) << native;
  EXPECT_EQ(D3CameraKindOfNativeView(-1), -1);
  EXPECT_EQ(D3CameraKindOfNativeView(7), -1);

  D3Model& model = NewModel();
  struct Case {
    std::int32_t kind;
    TQ3Point3D location;
    D3Camera::ViewClass viewClass;
    bool fixed;
  };
  const Case cases[] = {
      {kD3CameraPerspective, {0, 5, 10}, D3Camera::kClassPerspective, false},
      {kD3CameraAxonometric, {0, 5, 10}, D3Camera::kClassDown, false},
      {kD3CameraAxonometric, {0, 0, 10}, D3Camera::kClassDown, false},  // level counts as down
      {kD3CameraAxonometric, {0, -5, 10}, D3Camera::kClassUp, false},
      {kD3CameraPlan, {0, 10, 0.001f}, D3Camera::kClassDown, true},
      {kD3CameraWest, {-10, 0, 0}, D3Camera::kClassElevation, true},
  };
  for (const Case& c : cases) {
    D3Camera camera = Low(c.kind, c.location);
    ASSERT_NE(camera.Get(), nullptr) << c.kind;
    EXPECT_EQ(camera.GetKind(), c.kind);
    EXPECT_EQ(camera.GetViewClass(model), c.viewClass) << c.kind;
    EXPECT_EQ(camera.IsFixedView(), c.fixed) << c.kind;
  }
}

TEST_F(CameraTest, KindElementOutsideTheTableCountsAsAbsent) {
  for (const std::int32_t stored : {-1, 7, 1000000, -2147483647}) {
    D3Camera camera = Low(kD3CameraEast);
    Q3Shape_AddElement(camera.Get(), D3CameraKindElement::Type(), &stored);
    EXPECT_EQ(camera.GetKind(), kD3CameraAxonometric) << stored;  // from the orthographic type
    D3Camera perspective = Low(kD3CameraPerspective);
    Q3Shape_AddElement(perspective.Get(), D3CameraKindElement::Type(), &stored);
    EXPECT_EQ(perspective.GetKind(), kD3CameraPerspective) << stored;
  }
}

TEST_F(CameraTest, UnsoundPlacementsAreRefused) {
  // Made: the handle stays empty.
  EXPECT_EQ(Low(kD3CameraPerspective, {1, 2, 3}, {1, 2, 3}).Get(), nullptr);
  EXPECT_EQ(Low(kD3CameraAxonometric, {0, 10, 0}, {0, 0, 0}, {0, 1, 0}).Get(), nullptr);
  EXPECT_EQ(Low(kD3CameraPerspective, {0, 0, NAN}).Get(), nullptr);
  EXPECT_EQ(Low(kD3CameraPerspective, {0, 0, 10}, {0, 0, 0}, {0, 0, 0}).Get(), nullptr);
  EXPECT_EQ(Low(7).Get(), nullptr);
  // Applied: false and unchanged.
  D3Camera camera = Low(kD3CameraPerspective);
  camera.SetViewNumber(4);
  EXPECT_FALSE(camera.SetLocation({0, 0, 0}));
  EXPECT_FALSE(camera.SetLocation({0, 10, 0}));
  ExpectNear(camera.GetLocation(), 0, 0, 10);
  EXPECT_EQ(camera.GetViewNumber(), 4);
  // A camera that came unsound from elsewhere is not framed.
  D3Model& model = NewModel();
  const TQ3CameraPlacement same{{0, 0, 0}, {0, 0, 0}, {0, 1, 0}};
  Q3Camera_SetPlacement(camera.Get(), &same);
  EXPECT_FALSE(camera.FrameModel(model));
  ExpectNear(camera.GetLocation(), 0, 0, 0);
  EXPECT_EQ(camera.GetViewNumber(), 4);
}

TEST_F(CameraTest, ViewAreaOperations) {
  D3Camera camera = Low(kD3CameraAxonometric);
  camera.SetViewArea(D3Area(2, 4, 22, 14));  // 20 × 10 about (12, 9)
  const D3Area area = camera.GetViewArea();
  EXPECT_NEAR(area.min.x, 2, kCameraTolerance);
  EXPECT_NEAR(area.max.y, 14, kCameraTolerance);
  struct Case {
    const char* name;
    void (*apply)(D3Camera&);
    D3Area expected;
  };
  const Case cases[] = {
      {"Zoom 2", [](D3Camera& c) { c.Zoom(2.0f); }, D3Area(7, 6.5f, 17, 11.5f)},
      {"Scale", [](D3Camera& c) { c.Scale(2.0f, 1.0f); }, D3Area(-8, 4, 32, 14)},
      {"FitAspect 1", [](D3Camera& c) { c.FitAspect(1.0f); }, D3Area(2, -1, 22, 19)},
      {"FitAspect 4", [](D3Camera& c) { c.FitAspect(4.0f); }, D3Area(-8, 4, 32, 14)},
      {"Offset", [](D3Camera& c) { c.Offset({1, -1}); }, D3Area(3, 3, 23, 13)},
      {"CentreAt", [](D3Camera& c) { c.CentreAt({0, 0}); }, D3Area(-10, -5, 10, 5)},
      {"CentreAtOrigin", [](D3Camera& c) { c.CentreAtOrigin(); }, D3Area(-10, -5, 10, 5)},
      {"SetViewAreaAndClear", [](D3Camera& c) { c.SetViewAreaAndClear(D3Area(0, 0, 1, 1)); }, D3Area(0, 0, 1, 1)},
  };
  for (const Case& c : cases) {
    camera.SetViewArea(D3Area(2, 4, 22, 14));
    camera.SetViewNumber(3);
    c.apply(camera);
    const D3Area got = camera.GetViewArea();
    EXPECT_NEAR(got.min.x, c.expected.min.x, kCameraTolerance) << c.name;
    EXPECT_NEAR(got.min.y, c.expected.min.y, kCameraTolerance) << c.name;
    EXPECT_NEAR(got.max.x, c.expected.max.x, kCameraTolerance) << c.name;
    EXPECT_NEAR(got.max.y, c.expected.max.y, kCameraTolerance) << c.name;
    EXPECT_EQ(camera.GetViewNumber(), -1) << c.name;
  }
  // Setting the area alone keeps the number; a perspective frame is at distance 1.
  camera.SetViewNumber(3);
  camera.SetViewArea(D3Area(-1, -1, 1, 1));
  EXPECT_EQ(camera.GetViewNumber(), 3);
  D3Area frame;
  ASSERT_TRUE(Low(kD3CameraPerspective).GetFrame(&frame));
  EXPECT_FLOAT_EQ(frame.max.x, 1.0f);
}

TEST_F(CameraTest, FramesAndCentreFractions) {
  // A view-angle-aspect camera spans its field of view across the smaller side, as drawn.
  TQ3ViewAngleAspectCameraData data{};
  data.cameraData.placement = {{0, 0, 10}, {0, 0, 0}, {0, 1, 0}};
  data.cameraData.range = {1, 100};
  data.cameraData.viewPort = {{-1, 1}, 2, 2};
  data.fov = 1.5707963f;
  data.aspectRatioXToY = 2.0f;
  D3Camera wide(Q3ViewAngleAspectCamera_New(&data));
  EXPECT_EQ(wide.GetKind(), kD3CameraPerspective);
  D3Area frame;
  ASSERT_TRUE(wide.GetFrame(&frame));
  EXPECT_NEAR(frame.max.x, 2.0f, kCameraTolerance);
  EXPECT_NEAR(frame.max.y, 1.0f, kCameraTolerance);

  // Perspective: fractions of ±tan 65°.
  D3Model& model = BoxModel({-10, 0, -5}, 20, 6, 10);
  D3Camera camera = Low(kD3CameraPerspective);
  camera.SetViewArea(D3Area(-0.5f, -0.5f, 0.5f, 0.5f));
  TQ3Point2D fraction = camera.GetCentreFraction(model);
  EXPECT_NEAR(fraction.x, 0.5f, kCameraTolerance);
  camera.SetCentreFraction({0.75f, 0.5f}, model);
  EXPECT_NEAR(camera.GetViewArea().Centre().x, 2.1445069f / 2, kCameraTolerance);
  EXPECT_NEAR(camera.GetViewArea().Size().x, 1.0f, kCameraTolerance);
  // Orthographic: fractions of the model's view bounds (x -10..10 seen from the south).
  D3Camera front = Low(kD3CameraSouth, {0, 3, 50}, {0, 3, 0});
  front.SetViewArea(D3Area(-1, -1, 1, 1));
  front.SetCentreFraction({1.0f, 0.0f}, model);
  EXPECT_NEAR(front.GetViewArea().Centre().x, 10.0f, kCameraTolerance);
  fraction = front.GetCentreFraction(model);
  EXPECT_NEAR(fraction.x, 1.0f, kCameraTolerance);
  EXPECT_NEAR(fraction.y, 0.0f, kCameraTolerance);
  // On the model: the centre of its fit area.
  front.CentreOnModel(model);
  EXPECT_NEAR(front.GetViewArea().Centre().x, 0.0f, kCameraTolerance);
  EXPECT_NEAR(front.GetViewArea().Centre().y, 0.0f, kCameraTolerance);  // 3 up, seen from y = 3
}

TEST_F(CameraTest, AreaHelpers) {
  const TQ3Matrix3x3 m = AreaToAreaMatrix(D3Area(0, 0, 2, 4), D3Area(10, 10, 11, 12));
  TQ3Point2D p{2, 4};
  Q3Point2D_Transform(&p, &m, &p);
  EXPECT_NEAR(p.x, 11, kCameraTolerance);
  EXPECT_NEAR(p.y, 12, kCameraTolerance);
  D3Area wide(0, 0, 20, 10);
  FitAreaToAspect(&wide, 1.0f, D3Area::kAnchorHCentre | D3Area::kAnchorTop);  // grows in height, from min y
  EXPECT_FLOAT_EQ(wide.min.y, 0.0f);
  EXPECT_FLOAT_EQ(wide.max.y, 20.0f);
  D3Area tall(0, 0, 10, 20);
  FitAreaToAspect(&tall, 1.0f, D3Area::kAnchorCentre);
  EXPECT_FLOAT_EQ(tall.min.x, -5.0f);
  EXPECT_FLOAT_EQ(tall.max.x, 15.0f);
}

TEST_F(CameraTest, FitRatiosAndZoomToFit) {
  D3Model& model = BoxModel({-15, 0, -20}, 30, 10, 40);
  model.SetCameraFraming(kD3CameraAxonometric, 30, 40);
  D3Camera camera = Low(kD3CameraAxonometric);
  camera.SetViewArea(D3Area(0, 0, 20, 10));
  struct Case {
    D3Camera::FitKind kind;
    float ratio;
  };
  const Case cases[] = {{D3Camera::kFitSmaller, 3.0f},
                        {D3Camera::kFitLarger, 2.0f},
                        {D3Camera::kFitWidth, 1.5f},
                        {D3Camera::kFitHeight, 4.0f},
                        {D3Camera::kFitDiagonal, 50.0f / std::sqrt(500.0f)}};
  for (const Case& c : cases) EXPECT_NEAR(camera.GetFitRatio(false, c.kind, model), c.ratio, kCameraTolerance) << c.kind;
  // With the model's bounds: the plan camera sees the box 30 wide, 40 high.
  D3Camera plan = Low(kD3CameraPlan, {0, 50, 0}, {0, 0, 0}, {0, 0, -1});
  plan.SetViewArea(D3Area(-3, -1, 7, 4));
  plan.ZoomToFit(1.0f, true, D3Camera::kFitWidth, model);
  const D3Area area = plan.GetViewArea();
  EXPECT_NEAR(area.Size().x, 30.0f, kCameraTolerance);
  EXPECT_NEAR(area.Centre().x, 2.0f, kCameraTolerance);
  EXPECT_NEAR(area.Size().y, 15.0f, kCameraTolerance);
  // A camera without a view area answers no ratio and is not zoomed.
  D3Camera camera2 = Low(kD3CameraAxonometric);
  TQ3CameraViewPort flat{{-1, 1}, 0, 0};
  Q3Camera_SetViewPort(camera2.Get(), &flat);
  EXPECT_EQ(camera2.GetFitRatio(false, D3Camera::kFitWidth, model), 0.0f);
}

TEST_F(CameraTest, ElevationsShareOneScaleAndKeepTheGroundLine) {
  // 40 east × 8 up × 10 north.
  D3Model& model = BoxModel({0, 0, -10}, 40, 8, 10);
  float width = -1;
  for (const std::int32_t kind : {kD3CameraEast, kD3CameraWest, kD3CameraNorth, kD3CameraSouth}) {
    D3Camera camera(kind, model, 1.0f);
    ASSERT_NE(camera.Get(), nullptr);
    const D3Area area = camera.GetViewArea();
    if (width < 0) width = area.Size().x;
    EXPECT_NEAR(area.Size().x, width, kCameraTolerance) << kind;
    // Grown upward from the fit area's bottom edge: the ground stays 0.1 × 40 / 2 below view.
    const D3Area fit = camera.GetFitArea(model);
    EXPECT_NEAR(area.min.y, fit.min.y, kCameraTolerance) << kind;
    EXPECT_GT(area.max.y, fit.max.y) << kind;
  }
  EXPECT_NEAR(width, 44.0f, kCameraTolerance);
}

TEST_F(CameraTest, PerspectiveFrameModelKeepsTheModelInSight) {
  D3Model& model = BoxModel({-10, 0, -5}, 20, 6, 10);
  D3Camera camera(kD3CameraPerspective, model, 1.5f);
  ASSERT_NE(camera.Get(), nullptr);
  TQ3Matrix4x4 toFrustum;
  Q3Camera_GetWorldToFrustum(camera.Get(), &toFrustum);
  float largest = 0;
  for (int i = 0; i < 8; ++i) {
    TQ3Point3D corner{(i & 1) ? 10.0f : -10.0f, (i & 2) ? 6.0f : 0.0f, (i & 4) ? 5.0f : -5.0f};
    TQ3Point3D projected;
    Q3Point3D_Transform(&corner, &toFrustum, &projected);
    EXPECT_LE(std::abs(projected.x), 1.0f) << i;
    EXPECT_LE(std::abs(projected.y), 1.0f) << i;
    EXPECT_LE(projected.z, 0.0f) << i;  // in front of the camera
    largest = std::max({largest, std::abs(projected.x), std::abs(projected.y)});
  }
  // The model fills the frame less its margin, no less.
  EXPECT_GT(largest, 0.5f);
}

TEST_F(CameraTest, FittingAndFramingTakeInAnOffCentreModelOnEverySide) {
  // How far the box's corners reach in the camera's frustum (at most 1 inside it); every corner
  // must be in front of the camera and within its sides.
  const auto reach = [](const D3Camera& camera, TQ3Point3D origin, TQ3Vector3D size) {
    TQ3Matrix4x4 toFrustum;
    Q3Camera_GetWorldToFrustum(camera.Get(), &toFrustum);
    float largest = 0;
    for (int i = 0; i < 8; ++i) {
      TQ3Point3D corner{origin.x + ((i & 1) ? size.x : 0), origin.y + ((i & 2) ? size.y : 0),
                        origin.z + ((i & 4) ? size.z : 0)};
      TQ3Point3D projected;
      Q3Point3D_Transform(&corner, &toFrustum, &projected);
      EXPECT_LE(std::abs(projected.x), 1.0f + kCameraTolerance) << "corner " << i;
      EXPECT_LE(std::abs(projected.y), 1.0f + kCameraTolerance) << "corner " << i;
      EXPECT_LE(projected.z, 0.0f) << "corner " << i << " behind the camera";
      largest = std::max({largest, std::abs(projected.x), std::abs(projected.y)});
    }
    return largest;
  };
  const TQ3Vector3D size{20, 6, 10};
  const struct {
    const char* where;
    TQ3Point3D origin;
  } places[] = {{"east", {40, 0, -5}}, {"west", {-60, 0, -5}}, {"south", {-10, 0, 40}},
                {"north", {-10, 0, -60}}, {"high", {-10, 30, -5}}};
  for (const auto& place : places) {
    SCOPED_TRACE(place.where);
    D3Model& model = BoxModel(place.origin, size.x, size.y, size.z);
    // Each kind of camera made for the model shows all of it, filling the view less its margin.
    for (std::int32_t kind = 0; kind < kD3CameraKindCount; ++kind) {
      SCOPED_TRACE(kind);
      D3Camera camera(kind, model, 1.5f);
      ASSERT_NE(camera.Get(), nullptr);
      EXPECT_GT(reach(camera, place.origin, size), 0.5f);
    }
    // A perspective camera looking at the origin, the model off to one side: framing backs the
    // camera off until the whole model is in sight.
    D3Camera aside = Low(kD3CameraPerspective, {0, 3, 30}, {0, 3, 0});
    ASSERT_TRUE(aside.FrameModel(model));
    reach(aside, place.origin, size);
  }
}

TEST_F(CameraTest, FrameModelKeepsTheMinimumTargetDistance) {
  D3Model& model = NewModel();  // feet, default preferences; the stand-in box
  // A tiny model far below: only the minimum distance matters.
  D3Camera camera = Low(kD3CameraPerspective, {0, 1000, 2}, {0, 1000, 0});
  camera.SetViewNumber(2);
  ASSERT_TRUE(camera.FrameModel(model));
  const TQ3Point3D location = camera.GetLocation();
  EXPECT_GE(location.z, 5.0f - kCameraTolerance);
  EXPECT_NEAR(location.x, 0, kCameraTolerance);
  EXPECT_NEAR(location.y, 1000, kCameraTolerance);
  EXPECT_EQ(camera.GetViewNumber(), -1);
}

TEST_F(CameraTest, LookAtDefaultTarget) {
  D3Model& model = NewModel();
  const TQ3Point3D target = D3AskPref<TQ3Point3D>(model, kD3PrefTypePoint, kD3PrefDefaultTarget);
  // Already looking at it: false, the number kept.
  D3Camera camera = Low(kD3CameraPerspective, {30, 20, 40}, target);
  camera.SetViewNumber(6);
  EXPECT_FALSE(camera.LookAtDefaultTarget(model));
  EXPECT_EQ(camera.GetViewNumber(), 6);
  // Fixed views never move.
  EXPECT_FALSE(Low(kD3CameraEast).LookAtDefaultTarget(model));
  // An offset along up: on the vertical through the target at m = 5 times its height, north up.
  D3Camera above = Low(kD3CameraAxonometric, {target.x + 1, target.y + 10, target.z},
                       {target.x + 1, target.y, target.z + 1});
  ASSERT_NE(above.Get(), nullptr);
  const TQ3Point3D looked{target.x, target.y + 10, target.z};
  const TQ3CameraPlacement vertical{looked, {target.x + 1, target.y, target.z}, {1, 0, 0}};
  ASSERT_TRUE(above.SetPlacement(vertical));
  above.SetViewNumber(1);
  ASSERT_TRUE(above.LookAtDefaultTarget(model));
  const TQ3CameraPlacement p = above.GetPlacement();
  ExpectNear(p.cameraLocation, target.x, target.y + 50, target.z);
  ExpectNear(p.pointOfInterest, target.x, target.y, target.z);
  ExpectNear({p.upVector.x, p.upVector.y, p.upVector.z}, 0, 0, -1);
  EXPECT_EQ(above.GetViewNumber(), -1);
  // Too near: moved out along the default view direction, up as the model's.
  D3Camera near = Low(kD3CameraPerspective, {target.x + 1, target.y, target.z}, {50, 50, 50});
  ASSERT_TRUE(near.LookAtDefaultTarget(model));
  TQ3Vector3D offset;
  const TQ3Point3D nearLocation = near.GetLocation();
  Q3Point3D_Subtract(&nearLocation, &target, &offset);
  EXPECT_NEAR(Q3Vector3D_Length(&offset), 5.0f, kCameraTolerance);
  // A location that is not finite: false, unchanged.
  D3Camera lost = Low(kD3CameraPerspective, {0, 0, 10}, {50, 50, 50});
  const TQ3CameraPlacement infinite{{INFINITY, 0, 0}, {50, 50, 50}, {0, 1, 0}};
  Q3Camera_SetPlacement(lost.Get(), &infinite);
  lost.SetViewNumber(8);
  EXPECT_FALSE(lost.LookAtDefaultTarget(model));
  EXPECT_TRUE(std::isinf(lost.GetLocation().x));
  EXPECT_EQ(lost.GetViewNumber(), 8);
}

TEST_F(CameraTest, FromNativeViews) {
  D3Model& model = NewModel();
  CViewInfo view;
  view.viewType = 4;  // EastElevation
  view.lookPoint = {0, 0, 0};
  view.direction = {1, 0, 0};
  view.centre = {0, 0, 0};
  view.viewValues = {0, 0, 20};
  view.upVector = {0, 0, 1};
  D3Camera camera(view, model);
  ASSERT_NE(camera.Get(), nullptr);
  EXPECT_EQ(camera.GetKind(), kD3CameraEast);
  // Document x east, y south, z up: the eye 20 to the east, y up in the world.
  const TQ3CameraPlacement p = camera.GetPlacement();
  ExpectNear(p.cameraLocation, 20, 0, 0);
  ExpectNear({p.upVector.x, p.upVector.y, p.upVector.z}, 0, 1, 0);
  // A saved view whose eye is its look point gives no camera.
  view.viewValues = {0, 0, 0};
  EXPECT_EQ(D3Camera(view, model).Get(), nullptr);

  VLViewTransform transform;
  transform.viewKind = 0;
  transform.perspective = 1;
  transform.referencePoint = {0, 0, 0};
  transform.planeNormal = {0, 1, 0};  // eye to the south
  transform.projectionReference = {0, 0, 10};
  transform.lookPoint = {0, 0, 0};
  transform.upVector = {0, 0, 1};
  transform.umin = -5;
  transform.umax = 5;
  transform.vmin = -4;
  transform.vmax = 4;
  transform.x0 = 0.5;
  transform.x1 = 1;
  transform.y0 = 0;
  transform.y1 = 0.5;
  D3Camera fromTransform(transform, model);
  ASSERT_NE(fromTransform.Get(), nullptr);
  EXPECT_TRUE(fromTransform.IsPerspective());
  ExpectNear(fromTransform.GetLocation(), 0, 0, 10);
  const D3Area area = fromTransform.GetViewArea();
  EXPECT_NEAR(area.min.x, 0.0f, kCameraTolerance);
  EXPECT_NEAR(area.max.x, 0.5f, kCameraTolerance);
  EXPECT_NEAR(area.min.y, 0.0f, kCameraTolerance);
  EXPECT_NEAR(area.max.y, 0.4f, kCameraTolerance);
}

}  // namespace
}  // namespace modeltest
