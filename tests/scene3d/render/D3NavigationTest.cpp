/*
 * Drives a scene's cameras with hand-made drag gestures and compares camera placement, view area
 * and preferences before and after. The fixture builds a scene on a model; Use sets the tool
 * through the model's preferences and places the current camera, and Step hands one gesture
 * straight to that camera's Navigate. Tests that call HandleGesture instead also see what the
 * scene adds around the move: a fixed view copied first, the change counted, the saved view number
 * cleared. The limits on height and distance are checked on the camera's static functions too, and
 * the last test covers the vector helpers without a scene.
 */
#include <cmath>
#include <cstring>

#include "../model/ModelTestSupport.h"
#include "Q3.h"
#include "RenderSupport.h"
#include "camera/D3Gesture.h"
#include "camera/D3VectorOps.h"
#include "render/D3Scene.h"

namespace modeltest {
namespace {

// A gesture whose steps last a fixed time.
class TimedGesture : public D3Gesture {
 public:
  TimedGesture(float value, std::int32_t mask, float seconds)
      : D3Gesture(value, mask, kD3GestureResolved), seconds_(seconds) {}
  // Stands in for a clock: the step lasts exactly the time given to the constructor, so the
  // distance walked can be worked out as speed times seconds.
  bool GetElapsed(float* seconds) override {
    *seconds = seconds_;
    return true;
  }

 private:
  float seconds_;
};

float Distance(const TQ3Point3D& a, const TQ3Point3D& b) {
  return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

class NavigationTest : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    // The base fixture owns the model, behind a unique_ptr, so this pointer stays good when
    // further models are added.
    model = &NewModel();
    scene = std::make_unique<D3Scene>(model, 1.5f, 1);
  }
  void TearDown() override {
    // The scene was built on the model, so it goes before the base fixture tears the models down.
    scene.reset();
    ModelFixture::TearDown();
  }
  // The tool and option of the scene windows; the perspective camera placed at loc looking at poi.
  void Use(std::int32_t tool, std::int32_t option, TQ3Point3D loc = {0, 3, 20}, TQ3Point3D poi = {0, 2, 0}) {
    model->SetPref(kD3PrefTypeLong, kD3PrefTool, &tool);
    model->SetPref(kD3PrefTypeToolLong, kD3PrefToolOption, &option);
    // A fatal assertion in a helper returns from the helper alone; the calling test runs on with
    // the camera where it was.
    ASSERT_TRUE(Camera().SetPlacement({loc, poi, {0, 1, 0}}));
  }
  // Looked up at each call, because a gesture can switch the scene to another camera kind.
  D3Camera& Camera() { return scene->CameraSlot(scene->GetCameraKind()); }
  TQ3CameraPlacement Placement() { return Camera().GetPlacement(); }
  bool Step(float value, std::int32_t mask) {
    D3Gesture gesture(value, mask, D3Gesture::kD3GestureResolved);
    return Camera().Navigate(gesture, *scene);
  }
  TQ3Vector3D Direction() {
    const TQ3CameraPlacement p = Placement();
    TQ3Vector3D d;
    Q3Point3D_Subtract(&p.pointOfInterest, &p.cameraLocation, &d);
    Q3Vector3D_Normalize(&d, &d);
    return d;
  }

  D3Model* model = nullptr;
  std::unique_ptr<D3Scene> scene;
};

TEST_F(NavigationTest, OrbitStopsAtTheMinimumEyeHeightAndAtTheVertical) {
  // One vertical drag direction lowers the eye, the other raises it over the target.
  bool stoppedAtGround = false, stoppedAbove = false;
  // Both signs are tried, so the test does not depend on which one lowers the eye. The eye starts
  // about 20.02 from the target and 1 above it: the ground limit of 0.5 is roughly 0.13 radians
  // down, the vertical about 1.52 radians up. Taken as radians, 1.2 passes the first but not the
  // second, and 3 passes both.
  for (float angle : {1.2f, -1.2f, 3.0f, -3.0f}) {
    // Places the camera afresh, so each drag starts from the same point and not from where the
    // last one stopped.
    Use(2, 2);
    ASSERT_TRUE(Step(angle, D3Gesture::kDimV));
    const TQ3CameraPlacement p = Placement();
    ASSERT_TRUE(std::isfinite(p.cameraLocation.y));
    EXPECT_GE(p.cameraLocation.y, 0.5f - 1e-4f) << angle;
    if (std::fabs(p.cameraLocation.y - 0.5f) < 1e-4f) stoppedAtGround = true;
    const TQ3Vector3D d = Direction();
    if (d.y < -0.9999f) {
      stoppedAbove = true;  // looking straight down: the up vector turned exactly 90 degrees
      EXPECT_NEAR(std::fabs(p.upVector.y), 0.0f, 1e-3f);
    }
  }
  EXPECT_TRUE(stoppedAtGround);
  EXPECT_TRUE(stoppedAbove);
}

TEST_F(NavigationTest, OrbitOptionDragStopsFiveFeetFromTheTarget) {
  Use(2, 2);
  // The eye is about 20 from its target, so a drag of 100 would carry it far past; the limit cuts
  // the move short at 5.
  ASSERT_TRUE(Step(100.0f, D3Gesture::kDimOptionV));
  EXPECT_NEAR(Distance(Placement().cameraLocation, Placement().pointOfInterest), 5.0f, 1e-4f);
}

TEST_F(NavigationTest, SlideMovesBothPointsSidewaysAlike) {
  Use(4, 2);
  const TQ3CameraPlacement before = Placement();
  const TQ3Vector3D direction = Direction();
  ASSERT_TRUE(Step(2.0f, D3Gesture::kDimH));
  const TQ3CameraPlacement after = Placement();
  const float dx = after.cameraLocation.x - before.cameraLocation.x;
  // The camera looks along -z with x at 0, so sideways is the x axis. The sign is left open here,
  // but the target must then shift by the same signed amount.
  EXPECT_NEAR(std::fabs(dx), 2.0f, 1e-4f);
  EXPECT_NEAR(after.pointOfInterest.x - before.pointOfInterest.x, dx, 1e-5f);
  EXPECT_NEAR(after.cameraLocation.y, before.cameraLocation.y, 1e-5f);
  EXPECT_NEAR(after.pointOfInterest.z, before.pointOfInterest.z, 1e-5f);
  const TQ3Vector3D now = Direction();
  EXPECT_NEAR(Q3Vector3D_Dot(&now, &direction), 1.0f, 1e-6f);
}

TEST_F(NavigationTest, WalkKeepsMovingAtTheStoredSpeed) {
  Use(6, 2);
  TimedGesture faster(2.0f, D3Gesture::kDimOptionV, 0.5f);  // speed 0 → 2, then 0.5 s
  ASSERT_TRUE(Camera().Navigate(faster, *scene));
  EXPECT_FLOAT_EQ(D3AskPref<float>(*scene, kD3PrefTypeFloat, kD3PrefWalkSpeed), 2.0f);
  // A gesture with no value and an empty mask still walks, since the speed was kept in the
  // preferences: 0.25 s at 2 gives 0.5, and 1 s gives 2.
  for (float seconds : {0.25f, 1.0f}) {
    const TQ3Point3D before = Placement().cameraLocation;
    TimedGesture still(0.0f, 0, seconds);
    ASSERT_TRUE(Camera().Navigate(still, *scene));
    EXPECT_NEAR(Distance(before, Placement().cameraLocation), seconds * 2.0f, 1e-4f);
  }
}

TEST_F(NavigationTest, FixedViewsAreCopiedBeforeTheyMove) {
  // Set directly, because Use would also place a camera.
  std::int32_t tool = 2;
  model->SetPref(kD3PrefTypeLong, kD3PrefTool, &tool);
  scene->SelectCamera(kD3CameraPlan);
  const TQ3CameraPlacement plan = scene->CameraSlot(kD3CameraPlan).GetPlacement();
  D3Gesture gesture(0.3f, D3Gesture::kDimH, D3Gesture::kD3GestureResolved);
  const std::uint32_t changes = scene->ChangeCount();
  scene->HandleGesture(gesture);
  EXPECT_EQ(scene->GetCameraKind(), kD3CameraAxonometric);
  const TQ3CameraPlacement still = scene->CameraSlot(kD3CameraPlan).GetPlacement();
  // Compared byte for byte: the plan camera must not be touched at all, while the move goes to the
  // axonometric one.
  EXPECT_EQ(std::memcmp(&plan, &still, sizeof plan), 0);
  // Switching the camera and moving it count as one change together.
  EXPECT_EQ(scene->ChangeCount(), changes + 1);
}

TEST_F(NavigationTest, ZoomCommandScalesTheViewArea) {
  const D3Area before = Camera().GetViewArea();
  // The leading 8 is a tool carried by this gesture alone, in place of the one in the preferences.
  // A value of 1 halves the width of the view area, and -1 below doubles it back.
  D3Gesture in(8, 1.0f, D3Gesture::kDimOptionV, D3Gesture::kD3GestureResolved);
  scene->HandleGesture(in);
  EXPECT_NEAR(Camera().GetViewArea().Size().x, before.Size().x / 2, 1e-5f);
  D3Gesture out(8, -1.0f, D3Gesture::kDimOptionV, D3Gesture::kD3GestureResolved);
  scene->HandleGesture(out);
  EXPECT_NEAR(Camera().GetViewArea().Size().x, before.Size().x, 1e-5f);
  // The tool in force is back.
  EXPECT_EQ(D3AskPref<std::int32_t>(*scene, kD3PrefTypeLong, kD3PrefTool), 5);
}

TEST_F(NavigationTest, MovingClearsTheSavedViewNumber) {
  // Must hold first: were the number already -1, the check at the end would prove nothing.
  ASSERT_EQ(D3AskPref<std::int16_t>(*scene, kD3PrefTypeShort, kD3PrefCurrentViewNumber), 1);
  D3Gesture gesture(0.2f, D3Gesture::kDimH, D3Gesture::kD3GestureResolved);
  scene->HandleGesture(gesture);  // the turn tool
  EXPECT_EQ(D3AskPref<std::int16_t>(*scene, kD3PrefTypeShort, kD3PrefCurrentViewNumber), -1);
}

TEST_F(NavigationTest, UnknownToolMovesNothing) {
  Use(7, 2);
  const TQ3CameraPlacement before = Placement();
  Messages().clear();
  EXPECT_FALSE(Step(1.0f, D3Gesture::kDimH | D3Gesture::kDimV));
  // The message comes twice because the mask names two directions and the tool is looked up for
  // each.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"CODE ERROR: Unrecognized tool.", "CODE ERROR: Unrecognized tool."}));
  const TQ3CameraPlacement after = Placement();
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(NavigationTest, DegenerateLengthsLeaveTheCameraAsItWas) {
  // A camera on its target.
  Use(2, 2);
  // Eye and target coincide, so the line between them has length 0 and cannot be normalized.
  // Turning and moving nearer must both be refused, leaving the placement unchanged to the byte.
  TQ3CameraPlacement onTarget{{1, 2, 3}, {1, 2, 3}, {0, 1, 0}};
  Q3Camera_SetPlacement(Camera().Get(), &onTarget);
  EXPECT_FALSE(Step(0.5f, D3Gesture::kDimH | D3Gesture::kDimV | D3Gesture::kDimOptionV));
  TQ3CameraPlacement after = Placement();
  EXPECT_EQ(std::memcmp(&onTarget, &after, sizeof after), 0);
  // Moving a point that lies on the other: no direction to keep the distance along.
  TQ3Point3D p{1, 2, 3};
  // The result is the share of the move that was made: 0 here, with the point left in place, and 1
  // below, where x goes the full 2 from 1 to 3.
  EXPECT_EQ(D3Camera::MoveAlongLimited(&p, {1, 2, 3}, {0, 0, 1}, 2.0f, *scene), 0.0f);
  EXPECT_EQ(p.z, 3.0f);
  // A move across the line to the target, nearer than the minimum distance, is not divided by 0.
  EXPECT_EQ(D3Camera::MoveAlongLimited(&p, {1, 2, 1}, {1, 0, 0}, 2.0f, *scene), 1.0f);
  EXPECT_FLOAT_EQ(p.x, 3.0f);
  // A point at the centre of a ground-limited turn stays.
  TQ3Point3D centre{0, 0.1f, 0};
  TQ3Vector3D up{0, 1, 0};
  // The point has no radius to turn on, and at 0.1 it is already under the minimum height of 0.5,
  // so no turn could lift it. What counts is that no division by 0 leaves a NaN behind.
  D3Camera::RotateLimited(true, &centre, &up, centre, {1, 0, 0}, 0.5f, *scene);
  EXPECT_TRUE(std::isfinite(centre.y) && std::isfinite(up.y));
  // A level move keeps the height rule out of the way.
  TQ3Point3D loc{0, 0.1f, 0}, poi{0, 0.1f, -5};
  // Both points are under the minimum height, but a move along x does not change it, so the whole
  // step of 1 is made.
  EXPECT_TRUE(D3Camera::TranslateLimited(&loc, &poi, {1, 0, 0}, 1.0f, *scene));
  EXPECT_FLOAT_EQ(loc.x, 1.0f);
}

TEST_F(NavigationTest, WindowRectanglesAndPointsMapIntoTheViewArea) {
  const D3Area before = Camera().GetViewArea();
  // No pane frame yet: nothing to map from, nothing changes.
  scene->ZoomToWindowRectangle({{10, 10}, {20, 20}});
  scene->CentreAtWindowPoint({5, 5});
  const D3Area unchanged = Camera().GetViewArea();
  EXPECT_EQ(std::memcmp(&before, &unchanged, sizeof before), 0);
  q3test::Canvas canvas(150, 100);
  scene->SetWindowDrawContext(canvas.context, {{0, 0}, {150, 100}}, {{0, 0}, {150, 100}});
  // Window y grows upwards here, so the range 50 to 100 is the upper half. The rectangle has the
  // pane's own 3:2 shape, and the view area halves in width.
  scene->ZoomToWindowRectangle({{75, 50}, {150, 100}});  // the upper right quarter, min and max
  const D3Area quarter = Camera().GetViewArea();
  EXPECT_NEAR(quarter.min.x, before.Centre().x, 1e-5f);
  EXPECT_NEAR(quarter.max.y, before.max.y, 1e-5f);
  EXPECT_NEAR(quarter.Size().x, before.Size().x / 2, 1e-5f);
  scene->ZoomToWindowRectangle({{40, 40}, {40, 60}});  // no width: refused
  EXPECT_NEAR(Camera().GetViewArea().Size().x, before.Size().x / 2, 1e-5f);
  // Window point (0, 0) is the lower left corner of the quarter now shown, so the new centre lies
  // at that quarter's min.x.
  scene->CentreAtWindowPoint({0, 0});
  EXPECT_NEAR(Camera().GetViewArea().Centre().x, quarter.min.x, 1e-5f);
}

TEST(VectorOps, PlanesRaysAndAxes) {
  TQ3Point3D hit{};
  const Ray3D ray{{0, 0, 10}, {0, 0, -1}};
  ASSERT_TRUE(ray.IntersectPlane(Plane3D({0, 0, 5}, {0, 0, 1}), 0.000174533f, &hit));
  EXPECT_EQ(hit.x, 0.0f);
  EXPECT_EQ(hit.y, 0.0f);
  EXPECT_FLOAT_EQ(hit.z, 5.0f);
  // This ray runs parallel to the plane and never meets it, so there is no hit to report.
  const Ray3D level{{0, 0, 10}, {1, 0, 0}};
  EXPECT_FALSE(level.IntersectPlane(Plane3D({0, 0, 5}, {0, 0, 1}), 0.000174533f, &hit));
  const TQ3Vector3D r = RejectFrom({1, 2, 3}, {0, 0, 2});
  EXPECT_EQ(r.z, 0.0f);
  // Projecting onto a zero vector gives 0 and not a NaN from dividing by its length.
  EXPECT_EQ(ProjectOnto({1, 2, 3}, {0, 0, 0}).z, 0.0f);
  // Opposite directions count as parallel.
  EXPECT_TRUE(IsParallel({1, 0, 0}, {-3, 0, 0}, 1e-6f));
  EXPECT_TRUE(IsPerpendicular({1, 0, 0}, {0, 3, 0}, 0.0f));
  std::int32_t sign = 0;
  // Axes are compared by magnitude, and a tie goes to the last one: 1, -1, 1 gives axis 2. The
  // sign is that of the chosen component, so -3 below gives -1.
  EXPECT_EQ(DominantAxis({1, -1, 1}, &sign), 2);
  EXPECT_EQ(DominantAxis({-3, 2, 1}, &sign), 0);
  EXPECT_EQ(sign, -1);
  EXPECT_EQ(DominantAxis({1, 2, 1}), 1);
  // With y dropped, z comes first: the two that remain follow in cyclic order.
  EXPECT_EQ(DropAxis({1, 2, 3}, 1).x, 3.0f);
  const TQ3Matrix4x4 m = MatrixFromAxes({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {4, 5, 6});
  // The origin sits in the fourth row, as the library multiplies row vectors from the left.
  EXPECT_EQ(m.value[3][1], 5.0f);
  EXPECT_EQ(m.value[3][3], 1.0f);
}

}  // namespace
}  // namespace modeltest
