// Views for a box, the view memories and the switches between kinds, moving the camera, the
// window and sub-window, picking rays and the Radiance view options.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "AppResources.h"
#include "CViewInfo.h"
#include "DETException.h"
#include "Resources.h"
#include "ViewTestSupport.h"

namespace {

// The box shared by most tests here stands on the ground with its centre at (10, 5, 3), and
// expected values further down are worked out from these numbers. In this program's axes x grows
// to the east, y to the south and z upwards, as the elevation cases show.
const Vector3d kMin{0, 0, 0}, kMax{20, 10, 6};

// Returned by value, so each test can move the camera without touching another's. The 400 by 300
// pane fixes the window's proportions at 4 to 3, which the expected half sizes rely on.
VLViewTransform BoxView() {
  VLViewTransform t = SetUpTransform(400, 300);
  t.InitViewsForBox(&kMin, &kMax);
  return t;
}

Vector3d Eye(const VLViewTransform& t) {
  Vector3d eye;
  t.GetEyePoint(&eye);
  return eye;
}

// What a camera move may change, for comparing a view before and after.
struct Camera {
  // These are copies, so the snapshot does not follow later changes of the transform. The window's
  // limits (umin to vmax) are not among them; tests that care about the window check it
  // separately.
  Vector3d reference, normal, up, look, projection;
  SInt16 kind;
  UInt8 perspective;
  Matrix4d matrix;

  explicit Camera(const VLViewTransform& t)
      : reference(t.referencePoint),
        normal(t.planeNormal),
        up(t.upVector),
        look(t.lookPoint),
        projection(t.projectionReference),
        kind(t.viewKind),
        perspective(t.perspective),
        matrix(t.viewMatrix) {}
};

// A tolerance of 0 asks for identical numbers, which suits views restored from stored values and
// refused moves. Moves undone by arithmetic need a small tolerance for rounding. The kind and the
// perspective flag are compared exactly in either case.
void ExpectSameCamera(const VLViewTransform& t, const Camera& c, double tol) {
  ExpectNear(t.referencePoint, c.reference, tol);
  ExpectNear(t.planeNormal, c.normal, tol);
  ExpectNear(t.upVector, c.up, tol);
  ExpectNear(t.lookPoint, c.look, tol);
  ExpectNear(t.projectionReference, c.projection, tol);
  EXPECT_EQ(t.viewKind, c.kind);
  EXPECT_EQ(t.perspective, c.perspective);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(t.viewMatrix.m[i], c.matrix.m[i], tol) << "matrix element " << i;
}

// ---- Views for a box ----

TEST(ViewsForBox, TheDefaultViewLooksFromTheSouthEastAtTheBox) {
  const VLViewTransform t = BoxView();
  EXPECT_EQ(t.viewKind, kPerspectiveView);
  EXPECT_EQ(t.perspective, 1);
  // The horizontal part (0.5, 0.866) already has length 1, and the height added is a sine, not a
  // tangent. The normalised result is about (0.454, 0.786, 0.419), which stands some 24.8 degrees
  // above the horizon, not 27.5. Changing the sine to a tangent would therefore alter the default
  // view.
  ExpectNear(
      t.planeNormal,
      UnitOf({std::cos(60 * kDegreesToRadians), std::sin(60 * kDegreesToRadians), std::sin(27.5 * kDegreesToRadians)}),
      1e-12);
  EXPECT_EQ(t.lookPoint.x, 10.0);
  EXPECT_EQ(t.lookPoint.y, 5.0);
  // The look point takes only its plan position from the box; its height is the transform's
  // default, not the box's middle height of 3.
  EXPECT_EQ(t.lookPoint.z, t.defaultLookHeight);
  // The set-up's half size across the pane's shorter side, widened to the pane's proportions (400 x
  // 300), as memory 0 gives it back; the memories did not keep the axonometric fit in it.
  EXPECT_EQ(t.vmax, 3.0);
  EXPECT_EQ(t.vmin, -3.0);
  // 3.0 * 400 / 300 = 4.0.
  EXPECT_EQ(t.umax, 4.0);
  EXPECT_EQ(t.umin, -4.0);
  // The memories are indexed by view kind, so each must exist and carry its own index as its type.
  // A memory in the wrong slot would restore another kind of view.
  for (SInt16 kind = 0; kind < kViewKindCount; ++kind) {
    ASSERT_NE(t.viewMemories[kind], nullptr);
    EXPECT_EQ(t.viewMemories[kind]->viewType, kind);
  }
  EXPECT_EQ(t.viewMemories[kPerspectiveView]->zoom, 3.0);
  for (SInt16 kind = kPlanView; kind < kViewKindCount; ++kind)
    EXPECT_EQ(t.viewMemories[kind]->zoom, t.viewMemories[kAxonometricView]->zoom);
}

TEST(ViewsForBox, TheSameBoxGivesTheSameViewsWhateverViewCameBefore) {
  const VLViewTransform first = BoxView();  // from the set-up's window
  // Each entry leaves the transform in a different kind of view before the box is set up again.
  // That set-up has to start from its own values, not from the window or camera it finds.
  const std::vector<std::pair<const char*, std::function<void(VLViewTransform*)>>> before = {
      {"the first views", [](VLViewTransform*) {}},
      {"the plan", [](VLViewTransform* t) { t->UpdateForViewKind(); }},
      {"the axonometric view", [](VLViewTransform* t) { t->SwitchToAxonometric(0); }},
  };
  for (const auto& [name, show] : before) {
    VLViewTransform again = BoxView();
    show(&again);
    again.InitViewsForBox(&kMin, &kMax);
    // Computed positions and matrix elements get a small tolerance, but the window and the
    // memories' zooms must be equal to the last bit, so that repeated set-ups cannot drift.
    ExpectNear(Eye(again), Eye(first), 1e-9);
    EXPECT_EQ(again.umax, first.umax) << name;
    EXPECT_EQ(again.vmax, first.vmax) << name;
    for (SInt16 kind = 0; kind < kViewKindCount; ++kind)
      EXPECT_EQ(again.viewMemories[kind]->zoom, first.viewMemories[kind]->zoom) << name << ", memory " << kind;
    for (int i = 0; i < 16; ++i)
      EXPECT_NEAR(again.viewMatrix.m[i], first.viewMatrix.m[i], 1e-12) << name << ", element " << i;
  }
}

TEST(ViewsForBox, EachPrincipalViewLooksAtItsFaceOfTheBox) {
  struct Case {
    std::function<void(VLViewTransform*)> show;
    Vector3d normal, eye;
  };
  // The centre is both the look point of each principal view and the source of the eye. The eye is
  // the centre moved along the normal onto the box's face: the plan's eye is at (10, 5, 6), the
  // north elevation's at (10, 0, 3).
  const Vector3d c{10, 5, 3};
  const std::vector<Case> cases = {
      {[](VLViewTransform* t) { t->UpdateForViewKind(); }, {0, 0, 1}, {c.x, c.y, kMax.z}},
      {[](VLViewTransform* t) { t->SetElevationView(kCmdNorthElevation); }, {0, -1, 0}, {c.x, kMin.y, c.z}},
      {[](VLViewTransform* t) { t->SetElevationView(kCmdSouthElevation); }, {0, 1, 0}, {c.x, kMax.y, c.z}},
      {[](VLViewTransform* t) { t->SetElevationView(kCmdEastElevation); }, {1, 0, 0}, {kMax.x, c.y, c.z}},
      {[](VLViewTransform* t) { t->SetElevationView(kCmdWestElevation); }, {-1, 0, 0}, {kMin.x, c.y, c.z}},
  };
  for (const Case& view : cases) {
    VLViewTransform t = BoxView();
    view.show(&t);
    EXPECT_EQ(t.planeNormal, view.normal);
    ExpectNear(Eye(t), view.eye, 1e-12);
    EXPECT_EQ(t.lookPoint, c);
    EXPECT_EQ(t.perspective, 0);
    EXPECT_EQ(t.principalView, 1);
  }
  VLViewTransform t = BoxView();
  const Camera before(t);
  // A command number that names no elevation must leave the whole camera alone, hence the
  // tolerance of 0.
  t.SetElevationView(6000);  // not an elevation
  ExpectSameCamera(t, before, 0);
}

TEST(ViewsForBox, FittingPutsEveryCornerInTheWindowAndOneOnItsEdge) {
  // The three boxes make different corners and window sides decide the fit: one of ordinary
  // proportions, one long and flat along y, and a large cube.
  for (const Vector3d& max : {Vector3d{20, 10, 6}, Vector3d{3, 40, 1}, Vector3d{100, 100, 100}}) {
    VLViewTransform t = SetUpTransform(400, 300);
    t.FitBox(&kMin, &max);
    double tightest = 0;
    for (double x : {kMin.x, max.x})
      for (double y : {kMin.y, max.y})
        for (double z : {kMin.z, max.z}) {
          Vector3d view;
          TransformPoint3x4(&t.viewMatrix, ToPtr({x, y, z}), &view);
          // In the view matrix's coordinates the window's edges lie where x or y equals the depth
          // z in size, so a corner is inside when neither exceeds it. The factor leaves room for
          // rounding in the corner that touches.
          EXPECT_LE(std::fabs(view.x), view.z * (1 + 1e-9));
          EXPECT_LE(std::fabs(view.y), view.z * (1 + 1e-9));
          tightest = std::max({tightest, std::fabs(view.x) / view.z, std::fabs(view.y) / view.z});
        }
    // The largest ratio over the eight corners must be 1. Without this check a camera standing
    // much too far away would pass, since all corners would then be well inside the window.
    EXPECT_NEAR(tightest, 1.0, 1e-9) << max.x << " " << max.y << " " << max.z;
  }
}

// ---- Switching between kinds ----

TEST(SwitchViews, LeavingThePerspectiveViewAndRestoringItGivesTheSameCamera) {
  // The ways out of the perspective view: an axonometric view made afresh, one restored from its
  // memory, the plan and an elevation. Each has to store the perspective camera before replacing
  // it.
  const std::vector<std::function<void(VLViewTransform*)>> leave = {
      [](VLViewTransform* t) { t->SwitchToAxonometric(0); },
      [](VLViewTransform* t) { t->SwitchToAxonometric(1); },
      [](VLViewTransform* t) { t->UpdateForViewKind(); },
      [](VLViewTransform* t) { t->SetElevationView(kCmdWestElevation); },
  };
  for (std::size_t i = 0; i < leave.size(); ++i) {
    SCOPED_TRACE(i);
    VLViewTransform t = BoxView();
    t.OrbitEye(1.1, 2.5);  // a camera of the user's own, not the memory made for the box
    t.SetWindowHalfSize(2.0);
    // The snapshot holds the matrix as well as the camera's fields, so the matrix is brought up to
    // date with the new window first.
    t.RebuildMatrix();
    const Camera before(t);
    leave[i](&t);
    EXPECT_EQ(t.perspective, 0);
    t.SwitchToPerspective(1);
    ExpectSameCamera(t, before, 0);
    EXPECT_EQ(t.vmin, -2.0);
    // Only the half size of the shorter side is checked as a plain remembered number; the other
    // side follows from the pane: 2.0 * 400 / 300 is about 2.667.
    EXPECT_DOUBLE_EQ(t.umax, 2.0 * 400 / 300);
  }
}

TEST(SwitchViews, AxonometricFitsItsWindowAndComesBackAsItWasLeft) {
  VLViewTransform t = BoxView();
  t.SwitchToAxonometric(0);
  EXPECT_EQ(t.viewKind, kAxonometricView);
  EXPECT_EQ(t.principalView, 0);
  // The window the edge rays span at the look point's height, fitted to the pane's aspect.
  const double fitted = t.viewMemories[kAxonometricView]->zoom;
  EXPECT_GT(fitted, 3.0);
  EXPECT_EQ(t.vmax, fitted);
  EXPECT_DOUBLE_EQ(t.umax, fitted * 400 / 300);
  // This moves the axonometric camera away from the one made on the first switch, so the restore
  // below has to bring back the moved camera and not a newly made one.
  t.OrbitEye(0.9, 1.0);
  const Camera axonometric(t);
  t.SwitchToPerspective(1);
  t.SwitchToAxonometric(1);
  ExpectSameCamera(t, axonometric, 0);
  // Without restore the perspective view is made from the axonometric one.
  t.SwitchToPerspective(0);
  EXPECT_EQ(t.viewKind, kPerspectiveView);
  ExpectNear(t.planeNormal, axonometric.normal, 0);
  // The memory must agree with the window in use even for a view that was made and not restored,
  // or the next restore would come back at another size.
  EXPECT_EQ(t.viewMemories[kPerspectiveView]->zoom, t.vmax);
  EXPECT_GT(t.vmax, 0.0);
}

// The call changes the kind, the projection flag, the up vector and the memory, but not the
// matrix. Code that projects straight afterwards still uses the old matrix until something
// rebuilds it.
TEST(SwitchViews, SetAxonometricRemembersWithoutRebuilding) {
  VLViewTransform t = BoxView();
  const Matrix4d before = t.viewMatrix;
  t.SetAxonometric();
  EXPECT_EQ(t.viewKind, kAxonometricView);
  EXPECT_EQ(t.perspective, 0);
  EXPECT_EQ(t.upVector, (Vector3d{0, 0, 1}));
  EXPECT_EQ(t.viewMemories[kAxonometricView]->centre, t.referencePoint);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(t.viewMatrix.m[i], before.m[i]);
}

TEST(SwitchViews, ASavedViewIsRestoredAtTheRememberedHalfSize) {
  VLViewTransform t = BoxView();
  t.OrbitEye(0.7, -1.0);
  t.SetWindowHalfSize(3.0);
  t.RebuildMatrix();
  CViewInfo record;
  t.SaveView(&record);
  EXPECT_EQ(record.viewType, kPerspectiveView);
  EXPECT_EQ(record.menuNumber, -1);
  EXPECT_EQ(record.scriptView, 1);
  const Camera saved(t);
  // Both the camera and the kind are changed after saving, so the restore must undo a walk as well
  // as a switch to the plan.
  t.MoveEye(-3);
  t.UpdateForViewKind();
  t.RestoreView(&record);
  ExpectSameCamera(t, saved, 0);
  EXPECT_EQ(t.vmax, t.viewMemories[kPerspectiveView]->zoom);
  // A record of no known kind changes nothing.
  CViewInfo unknown(record);
  unknown.viewType = 9;
  // A different centre makes the check count: if the record were applied in spite of its kind, the
  // reference point would move.
  unknown.centre = {1, 2, 3};
  t.RestoreView(&unknown);
  ExpectSameCamera(t, saved, 0);
}

// ---- Moving the camera ----

TEST(MoveCamera, OrbitingAwayAndBackRestoresTheView) {
  VLViewTransform t = BoxView();
  const Camera before(t);
  const Vector3d eye = Eye(t);
  const double polar = std::acos(t.planeNormal.z);
  // The azimuth is measured from the y axis towards x, so the arguments of atan2 are x first and
  // then y. For the default view this gives 30 degrees, with a polar angle of about 65.2 degrees
  // from the vertical.
  const double azimuth = std::atan2(t.planeNormal.x, t.planeNormal.y);
  ASSERT_TRUE(t.OrbitEye(0.3, 2.0));
  const Vector3d away = Sub(Eye(t), eye);
  // This guards against an orbit that does nothing, which would pass the return trip trivially.
  // The orbit's angles are absolute, not steps, so passing the first pair again leads back.
  EXPECT_GT(DotOf(away, away), 1.0);
  ASSERT_TRUE(t.OrbitEye(polar, azimuth));
  ExpectNear(Eye(t), eye, 1e-9);
  ExpectSameCamera(t, before, 1e-9);
}

TEST(MoveCamera, WalkingForwardAndBackRestoresTheView) {
  VLViewTransform t = BoxView();
  const Camera before(t);
  // Distances run along the plane normal, which points from the look point to the eye, so a
  // negative one walks forward.
  ASSERT_TRUE(t.MoveEye(-4.0));
  ASSERT_TRUE(t.MoveEye(4.0));
  ExpectSameCamera(t, before, 1e-9);
  ASSERT_TRUE(t.MoveLookPoint(2.0));
  ASSERT_TRUE(t.MoveLookPoint(-2.0));
  ExpectSameCamera(t, before, 1e-9);
}

TEST(MoveCamera, AMoveBelowTheGroundAnswersFalseAndChangesNothing) {
  VLViewTransform t = BoxView();
  const Camera before(t);
  const double eyeHeight = Eye(t).z;
  const double lookHeight = t.lookPoint.z;
  // Dividing by the normal's z turns a height into a distance along the view line. The eye would
  // sink by its height plus 1 and end 1 below the ground.
  EXPECT_FALSE(t.MoveEye(-(eyeHeight + 1) / t.planeNormal.z));
  ExpectSameCamera(t, before, 0);
  EXPECT_FALSE(t.MoveLookPoint(-(lookHeight + 1) / t.planeNormal.z));
  ExpectSameCamera(t, before, 0);
  EXPECT_FALSE(t.OrbitEye(std::numbers::pi, 0.0));  // straight under the look point
  ExpectSameCamera(t, before, 0);
}

TEST(MoveCamera, WalkingPastTheLookPointStopsOnIt) {
  VLViewTransform t = BoxView();
  const Vector3d look = t.lookPoint;
  const Vector3d vpn = t.planeNormal;
  const double distance = std::sqrt(DotOf(Sub(Eye(t), look), Sub(Eye(t), look)));
  ASSERT_TRUE(t.MoveEye(-(distance + 10)));
  ExpectNear(Eye(t), look, 1e-9);
  // The look point is pushed ahead by the minimum distance, because an eye standing on its own
  // look point would leave no direction to look in.
  ExpectNear(t.lookPoint, Sub(look, Mul(vpn, t.minimumEyeDistance)), 1e-9);
  ExpectNear(t.planeNormal, vpn, 1e-12);

  // Where pushing the look point ahead would take it below the ground, it goes onto the ground
  // at the minimum distance.
  VLViewTransform low = SetUpTransform(400, 300);
  // The line drops 3 over a length of 10.44, so it meets the ground after 4 * 10.44 / 3, or 13.92.
  // A walk of 12 passes the look point without taking the eye underground. Pushed straight ahead,
  // the look point would sink below the ground once the minimum distance exceeds about 3.48.
  PlaceCamera(&low, {0, 0, 4}, {0, 10, 1}, {0, 0, 1}, true);
  ASSERT_TRUE(low.MoveEye(-12));  // 10.4 to the look point, 13.9 to the ground
  ExpectNear(Eye(low), {0, 10, 1}, 1e-9);
  EXPECT_EQ(low.lookPoint.z, 0.0);
  EXPECT_GT(low.lookPoint.y, 10.0);
  const Vector3d apart = Sub(Eye(low), low.lookPoint);
  EXPECT_NEAR(std::sqrt(DotOf(apart, apart)), low.minimumEyeDistance, 1e-9);
}

TEST(MoveCamera, TheEyeAndTheLookPointStayOnOrAboveTheGround) {
  VLViewTransform t = BoxView();
  Vector3d low{30, 40, -3};
  t.SetEyePoint(&low);
  // The height is corrected in the caller's own point too, so the caller sees where the eye really
  // went.
  EXPECT_EQ(low.z, 0.0);
  ExpectNear(Eye(t), {30, 40, 0}, 1e-9);
  ExpectNear(t.planeNormal, UnitOf(Sub({30, 40, 0}, t.lookPoint)), 1e-12);

  // A look point right by the eye pushes the eye back to the eye distance along the view line.
  VLViewTransform close = BoxView();
  const Vector3d vpn = close.planeNormal;
  // One unit in front of the eye on the line of sight, so the direction stays the same and only
  // the distance is too short.
  Vector3d near = Sub(Eye(close), Mul(vpn, 1.0));
  close.SetLookPoint(&near);
  ExpectNear(Eye(close), Add(near, Mul(vpn, close.projectionReference.z)), 1e-9);

  // Looking up from low down, the eye that would go below the ground lands on it instead.
  VLViewTransform up = SetUpTransform(400, 300);
  PlaceCamera(&up, {0, 0, 0.5}, {0, 3, 5}, {0, 0, 1}, true);
  // The new look point is 1.5 straight above the eye. Backing the eye away from it along the old,
  // rising line of sight would lower it through the ground.
  Vector3d lookLow{0, 0, 2};
  up.SetLookPoint(&lookLow);
  const Vector3d eye = Eye(up);
  EXPECT_NEAR(eye.z, 0.0, 1e-12);
  EXPECT_NEAR(std::sqrt(DotOf(Sub(eye, lookLow), Sub(eye, lookLow))), up.projectionReference.z, 1e-9);

  // Turning to look below the ground brings the look point up to it along the line of sight.
  VLViewTransform turning = BoxView();
  // A polar angle of 2.5 gives a normal with z of cos 2.5, about -0.80, so the view looks up. The
  // 0.2 below gives 0.98, almost straight down, where the look point reaches the ground.
  ASSERT_TRUE(turning.TurnLook(2.5, 1.0));
  EXPECT_GE(turning.lookPoint.z, 0.0);
  ASSERT_TRUE(turning.TurnLook(0.2, 1.0));
  EXPECT_EQ(turning.lookPoint.z, 0.0);
}

TEST(MoveCamera, LookingStraightDownKeepsScreenAxesForPicking) {
  VLViewTransform t = BoxView();
  ASSERT_TRUE(t.TurnLook(0.0, 0.0));
  EXPECT_EQ(t.planeNormal, (Vector3d{0, 0, 1}));
  // The normal and the up vector are parallel here, so their cross product is zero and cannot give
  // the screen's axes. North, which is minus y, has to stand in as up.
  EXPECT_EQ(t.upVector, (Vector3d{0, 0, 1}));
  // The matrix takes north as up here; so do the screen axes.
  ExpectNear(t.screenUp, {0, -1, 0}, 0);
  ExpectNear(t.screenRight, {1, 0, 0}, 0);
  Vector3d origin, direction, pane;
  // A Point is written row first, so this one is column 350, row 30, and the projected result is
  // expected as (350, 30).
  t.GetPickRay(&origin, &direction, Point{30, 350});
  t.ProjectPoint(ToPtr(Add(origin, Mul(direction, 3))), &pane);
  ExpectNear(pane, {350, 30, pane.z}, 1e-6);
}

TEST(MoveCamera, LookAtBoxLooksAtItsCentreFromWhereTheEyeIs) {
  VLViewTransform t = BoxView();
  const Vector3d eye = Eye(t);
  const Vector3d min{100, 100, -10}, max{110, 120, 4};
  t.LookAtBox(&min, &max);
  // The box's middle height is (-10 + 4) / 2 = -3, which is raised to the ground at 0.
  EXPECT_EQ(t.lookPoint, (Vector3d{105, 110, 0}));
  ExpectNear(Eye(t), eye, 1e-9);
}

// ---- Window, pane and sub-window ----

TEST(PaneWindow, ResizingWidensTheWindowAlongTheSideThatChangedMore) {
  VLViewTransform t = BoxView();
  t.SetWindowHalfSize(3.0);  // u -4..4, v -3..3 on a 400 x 300 pane
  ASSERT_TRUE(t.ResizePane(500, 300));
  // The units per pixel stay the same along the side that changed: 4 * 500 / 400 = 5. The height
  // did not change, so neither does its half size.
  EXPECT_DOUBLE_EQ(t.umax, 5.0);
  EXPECT_DOUBLE_EQ(t.vmax, 3.0);
  EXPECT_EQ(t.halfPaneWidth, 250.0);
  VLViewTransform taller = BoxView();
  taller.SetWindowHalfSize(3.0);
  ASSERT_TRUE(taller.ResizePane(400, 600));
  EXPECT_DOUBLE_EQ(taller.umax, 4.0);
  EXPECT_DOUBLE_EQ(taller.vmax, 6.0);
  // A pane without area is refused.
  const Camera before(taller);
  EXPECT_FALSE(taller.ResizePane(0, 600));
  EXPECT_FALSE(taller.ResizePane(400, -1));
  ExpectSameCamera(taller, before, 0);
  // A refused size must not be stored either, so the pane keeps the last good one.
  EXPECT_EQ(taller.paneWidth, 400);
  EXPECT_EQ(taller.paneHeight, 600);
}

TEST(PaneWindow, ZoomingToATallThinRectangleWidensItToThePane) {
  VLViewTransform t = BoxView();
  Vector3d corner;
  Point topLeft{100, 134};
  // The corner's place on the view plane is taken while the whole window is still shown; it is
  // compared with the pane's corner after the zoom.
  t.PanePointToViewPlane(&corner, &topLeft);
  Rect rect{100, 195, 200, 205};
  ASSERT_TRUE(t.ZoomToRect(&rect));
  // The rectangle is 10 wide and 100 high. At 4 to 3 that height needs a width of about 133,
  // centred on 200, which in whole pixels runs from 134 to 266. The widened rectangle is written
  // back to the caller.
  EXPECT_EQ(rect, (Rect{100, 134, 200, 266}));
  EXPECT_DOUBLE_EQ(t.x0, 134.0 / 400);
  EXPECT_DOUBLE_EQ(t.y1, 200.0 / 300);
  EXPECT_EQ(t.fullWindow, 0);
  // What was at the rectangle's corner is now at the pane's.
  Vector3d pane;
  t.ProjectPoint(&corner, &pane);
  ExpectNear(pane, {0, 0, pane.z}, 1e-7);
  // Scrolling by a pane's width moves by the sub-window's width.
  t.ScrollSubWindow(400, 0);
  EXPECT_DOUBLE_EQ(t.x0, 266.0 / 400);
  // The answer tells whether there was a sub-window to leave, so a second call answers false.
  EXPECT_TRUE(t.ResetSubWindow());
  EXPECT_FALSE(t.ResetSubWindow());
  EXPECT_EQ(t.fullWindow, 1);
  EXPECT_EQ(t.kx, 2.0);
  // A rectangle without area is refused.
  Rect flat{100, 100, 100, 200};
  EXPECT_FALSE(t.ZoomToRect(&flat));
  EXPECT_EQ(t.fullWindow, 1);
}

// ---- The view a transform projects for ----

// Every operation that changes what the transform projects to gives its view a new state, so
// that what objects kept of the view before, wherever they were, is projected afresh; a copy
// (a picture's, an exporter's) tells no view until it is given one.
TEST(ProjectedFor, EveryChangeOfTheViewGivesItsViewANewState) {
  // The table's function for restoring holds a reference to this record, which is filled further
  // down, before the rows run.
  CViewInfo saved;
  const struct {
    const char* name;
    std::function<void(VLViewTransform&)> change;
  } kChanges[] = {
      {"views for a box (a fit, the import's fit)", [](VLViewTransform& t) { t.InitViewsForBox(&kMin, &kMax); }},
      {"a box fitted", [](VLViewTransform& t) { t.FitBox(&kMin, &kMax); }},
      {"looking at a box (the eye's centring)", [](VLViewTransform& t) { t.LookAtBox(&kMin, &kMax); }},
      {"the eye moved",
       [](VLViewTransform& t) {
         Vector3d p{40, 50, 9};
         t.SetEyePoint(&p);
       }},
      {"the look point moved",
       [](VLViewTransform& t) {
         Vector3d p{4, 5, 1};
         t.SetLookPoint(&p);
       }},
      {"an orbit", [](VLViewTransform& t) { t.OrbitEye(0.7, -1.0); }},
      {"a turn of the look", [](VLViewTransform& t) { t.TurnLook(1.2, 0.5); }},
      {"a walk", [](VLViewTransform& t) { t.MoveEye(-2); }},
      {"the look point walked", [](VLViewTransform& t) { t.MoveLookPoint(1); }},
      {"the plan", [](VLViewTransform& t) { t.UpdateForViewKind(); }},
      {"an elevation", [](VLViewTransform& t) { t.SetElevationView(kCmdNorthElevation); }},
      {"axonometric", [](VLViewTransform& t) { t.SwitchToAxonometric(0); }},
      {"perspective again",
       [](VLViewTransform& t) {
         t.SwitchToAxonometric(0);
         // The first switch alone would already change the state, so the state is read in between
         // to show that the return to perspective changes it too. The condition below is needed
         // because each row also runs on a copy that projects for no view.
         const UInt32 state = ProjectedViewState(t.ProjectedFor());
         t.SwitchToPerspective(1);
         if (t.ProjectedFor()) EXPECT_NE(ProjectedViewState(t.ProjectedFor()), state);
       }},
      {"a saved view restored", [&saved](VLViewTransform& t) { t.RestoreView(&saved); }},
      {"the pane resized", [](VLViewTransform& t) { t.ResizePane(500, 300); }},
      {"a zoom",
       [](VLViewTransform& t) {
         Rect r{50, 50, 150, 250};
         t.ZoomToRect(&r);
       }},
      {"a scroll", [](VLViewTransform& t) { t.ScrollSubWindow(20, -10); }},
      {"the whole window again",
       [](VLViewTransform& t) {
         Rect r{50, 50, 150, 250};
         t.ZoomToRect(&r);
         const UInt32 state = ProjectedViewState(t.ProjectedFor());
         EXPECT_TRUE(t.ResetSubWindow());
         if (t.ProjectedFor()) EXPECT_NE(ProjectedViewState(t.ProjectedFor()), state);
       }},
      {"camera fields written and the matrix rebuilt (the location bar)",
       [](VLViewTransform& t) {
         t.lookPoint.z += 1;
         // Writing a field directly cannot tell the view anything, so the new state has to come
         // from the rebuild.
         t.RebuildMatrix();
       }},
  };
  {
    VLViewTransform t = BoxView();
    // The saved eye differs from the one each row starts with, so restoring the record is a real
    // change.
    t.MoveEye(-3);
    t.SaveView(&saved);
  }
  for (const auto& row : kChanges) {
    SCOPED_TRACE(row.name);
    VLViewTransform t = BoxView();
    const UInt32 view = OpenProjectedView();
    t.ProjectFor(view);
    // Read after the transform is tied to the view, so that a change of state caused by the tying
    // itself cannot be taken for the row's.
    const UInt32 before = ProjectedViewState(view);
    row.change(t);
    EXPECT_NE(ProjectedViewState(view), before);
    // A copy projects for no view: its changes leave the original's alone.
    std::unique_ptr<VLViewTransform> copy(t.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ProjectedFor(), 0u);
    const UInt32 kept = ProjectedViewState(view);
    row.change(*copy);
    EXPECT_EQ(ProjectedViewState(view), kept);
    CloseProjectedView(view);
  }
}

TEST(Picking, APickRayLeadsBackToItsPanePoint) {
  struct Case {
    const char* name;
    std::function<void(VLViewTransform*)> set;
  };
  const std::vector<Case> cases = {
      {"perspective", [](VLViewTransform*) {}},
      {"plan", [](VLViewTransform* t) { t->UpdateForViewKind(); }},
      {"axonometric", [](VLViewTransform* t) { t->SwitchToAxonometric(0); }},
      {"zoomed",
       [](VLViewTransform* t) {
         Rect r{40, 50, 140, 210};
         t->ZoomToRect(&r);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VLViewTransform t = BoxView();
    c.set(&t);
    for (const Point& p : {Point{0, 0}, Point{150, 200}, Point{299, 17}, Point{75, 399}}) {
      Vector3d origin, direction, pane;
      t.GetPickRay(&origin, &direction, p);
      // Any point along the ray must land on the same pane point, so the 2.5 is arbitrary. The
      // depth is compared with itself below, which leaves it out of the check.
      t.ProjectPoint(ToPtr(Add(origin, Mul(direction, 2.5))), &pane);
      ExpectNear(pane, {double(p.h), double(p.v), pane.z}, 1e-6);
    }
  }
}

TEST(Picking, FarPanePointsMeanThePanesEdges) {
  const VLViewTransform t = BoxView();
  Point far{10000, 10000};
  Vector3d p;
  t.PanePointToViewPlane(&p, &far);
  // The point is pulled back to the pane's lower right corner and written back to the caller. On
  // the view plane that corner is umax to the right and vmin along the up axis.
  EXPECT_EQ(far, (Point{300, 400}));
  ExpectNear(p, Add(t.referencePoint, Add(Mul(t.screenRight, t.umax), Mul(t.screenUp, t.vmin))), 1e-12);
}

// ---- Radiance ----

std::string RadianceText(const VLViewTransform& t) {
  std::FILE* file = std::tmpfile();
  t.WriteRadianceView(file);
  // The same stream is written and then read, and C requires a repositioning call between the two.
  std::rewind(file);
  char buffer[256] = {};
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  return std::string(buffer, n);
}

TEST(Radiance, WritesTheViewWithYNegated) {
  VLViewTransform t = SetUpTransform(400, 300);
  PlaceCamera(&t, {1, 2, 3}, {1, 5, 3}, {0, 0, 1}, true);
  // The eye (1, 2, 3) comes out as 1 -2 3, and the direction from it to the look point, (0, 3, 0),
  // as 0 -3 0. The direction is written at its full length, not as a unit vector.
  EXPECT_EQ(RadianceText(t), "-vtv -vp 1 -2 3 -vd 0 -3 0 -vu 0 0 1 -vh 75 -vv 75 -vs 0 -vl 0");
}

TEST(Radiance, AFailedWriteRaises) {
  const VLViewTransform t = BoxView();
  // A stream opened only for reading refuses each write, which gives a failure without needing a
  // full disk.
  std::FILE* readOnly = std::fopen("/dev/null", "r");
  ASSERT_NE(readOnly, nullptr);
  try {
    t.WriteRadianceView(readOnly);
    ADD_FAILURE() << "the write to a read-only stream was taken";
  } catch (const DETException& e) {
    EXPECT_EQ(e.GetCode(), kDEErrorErrorWritingFile);
    EXPECT_EQ(e.GetOSError(), ioErr);
  }
  std::fclose(readOnly);
}

// ---- The default lengths ----

TEST(DefaultLengths, AreReadFromTheProgramsDefaults) {
  // The resources must be in place before the transform is set up, since that is when the lengths
  // are read. The chain is reset straight afterwards so that other tests do not see it; the
  // transform keeps its values.
  vlres::InstallApplicationResources();
  const VLViewTransform t = SetUpTransform(400, 300);
  vlres::ResetResourceChain();
  EXPECT_EQ(t.defaultLookHeight, 5.0);
  EXPECT_EQ(t.minimumEyeDistance, 1.0);
}

}  // namespace
