// The crosshair locator: grid rounding, locating on the working plane in a plan view, on a plane
// object and on the faces of the selection, the Shift constraint, typed locks and the notices
// the text bar receives.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "DrawingPlane.h"
#include "Events.h"
#include "Matrix4d.h"
#include "PhaseRecord.h"
#include "Selection.h"
#include "Unwinding.h"
#include "VLArray.h"
#include "VLUser3DObject.h"
#include "ViewTestSupport.h"
#include "adornments/CWorkingPlaneTool.h"
#include "pane/VLCrosshairCursor.h"

namespace {

struct Notice {
  long reason;
  Vector3d point;
};

class NoticeLog : public CCollaborator {
 public:
  // The info pointer is read during the call and the point copied, so later moves of the cursor do
  // not alter a logged notice. A notice without info is logged with a default point.
  void ProviderChanged(CCollaborator*, long reason, void* info) override {
    notices.push_back({reason, info ? *static_cast<Vector3d*>(info) : Vector3d{}});
  }
  std::vector<Notice> notices;
};

// A cursor over a plan view from above: ground point (x, y) at pane point (200 + 20 x, 150 + 20 y).
class Locator : public ::testing::Test {
 protected:
  void SetUp() override {
    cursor.IVLCrosshairCursor(&view, nullptr, nullptr, nullptr, nullptr);
    cursor.AddDependent(&log);
    vlui::SetModifiers(0);
    vlui::SetButton(false);
  }
  // Modifiers, snapping and typed locks are globals, so what one test sets must be put back before
  // the next. The log is taken off the cursor before the cursor is disposed.
  void TearDown() override {
    vlui::SetModifiers(0);
    gSnapToGrid = 1;
    gTypedLock = gTypedLockX = gTypedLockY = gTypedLockZ = 0;
    cursor.RemoveDependent(&log);
    cursor.Dispose();
  }
  // Locates the pane point of ground point (x, y).
  Boolean LocateAt(double x, double y) { return cursor.Locate(Point{SInt16(150 + 20 * y), SInt16(200 + 20 * x)}, &point); }

  VLViewTransform view = PlanFromAbove(false);
  // Held by reference to a heap object: the fixture's destructor does not release it, TearDown
  // does so through Dispose.
  VLCrosshairCursor& cursor = *new VLCrosshairCursor;
  NoticeLog log;
  // Read as well as written by Locate: its old value gives the height of the working plane and the
  // coordinates that Shift, Option or a typed lock hold.
  Vector3d point;
};

TEST(GridRounding, GoesToTheNearestMultipleAndHalvesTowardZero) {
  struct Case {
    double in, out;
    bool changed;
  } cases[] = {{1.24, 1.0, true}, {1.25, 1.0, true},   {1.26, 1.5, true},  {-1.25, -1.0, true},
               {-1.26, -1.5, true}, {1.5, 1.5, false}, {0.0, 0.0, false}, {-0.74, -0.5, true}};
  for (const Case& c : cases) {
    Vector3d p{c.in, c.in, c.in};
    EXPECT_EQ(RoundToGrid(&p, 0.5, 7u), c.changed) << c.in;
    ExpectNear(p, {c.out, c.out, c.out}, 1e-12);
  }
}

TEST(GridRounding, WithOptionOnlyTheNormalAxisAndNoneForABadSpacing) {
  Vector3d p{1.26, 1.26, 1.26};
  // The mask has a bit for each axis: 7 rounds x, y and z, while bit 2 alone rounds z and leaves x
  // and y at 1.26.
  RoundToGrid(&p, 0.5, 1u << 2);
  ExpectNear(p, {1.26, 1.26, 1.5}, 1e-12);
  for (double spacing : {0.0, -0.5}) {
    Vector3d q{1.26, 1.26, 1.26};
    EXPECT_FALSE(RoundToGrid(&q, spacing, 7u));
    ExpectNear(q, {1.26, 1.26, 1.26}, 0);
  }
}

TEST_F(Locator, RefusesASnapSpacingOfZeroOrLess) {
  EXPECT_FALSE(cursor.SetSnapSpacing(0.0));
  EXPECT_FALSE(cursor.SetSnapSpacing(-1.0));
  // A refused spacing leaves the earlier one in force, here the initial 0.5.
  EXPECT_DOUBLE_EQ(cursor.snapSpacing, 0.5);
  EXPECT_TRUE(cursor.SetSnapSpacing(2.0));
  EXPECT_DOUBLE_EQ(cursor.snapSpacing, 2.0);
}

TEST_F(Locator, SnapsOnThePlaneAndLocatesAPixelOnce) {
  // The pane point is (225, 196), which is ground (1.25, 2.3): the half goes down to 1.0 and 2.3
  // up to 2.5.
  ASSERT_TRUE(LocateAt(1.25, 2.3));
  ExpectNear(point, {1.0, 2.5, 0.0}, 1e-9);
  ASSERT_EQ(log.notices.size(), 1u);
  EXPECT_EQ(log.notices[0].reason, kPointLocated);
  ExpectNear(log.notices[0].point, point, 0);
  EXPECT_FALSE(LocateAt(1.25, 2.3));
  EXPECT_EQ(log.notices.size(), 1u);
  // A forced locate runs again but an unchanged point sends nothing.
  cursor.forceLocate = 1;
  EXPECT_FALSE(LocateAt(1.25, 2.3));
  EXPECT_EQ(log.notices.size(), 1u);
  vlui::SetButton(true);
  ASSERT_TRUE(LocateAt(3.1, -1.0));
  vlui::SetButton(false);
  EXPECT_EQ(log.notices.back().reason, kPointLocatedWhileDown);
  ExpectNear(point, {3.0, -1.0, 0.0}, 1e-9);
  // The crosshair reaches the point beyond its extent.
  cursor.SetCrosshairExtent(2.0);
  cursor.forceLocate = 1;
  ASSERT_TRUE(LocateAt(2.6, 0.0));
  // Entries k and k + 3 are the two ends of one line. With an extent of 2 the x line starts at -2,
  // but its far end is stretched to the located 2.5.
  EXPECT_DOUBLE_EQ(cursor.crosshairPoints[CCrosshairLocator::kXLine].x, -2.0);
  EXPECT_DOUBLE_EQ(cursor.crosshairPoints[CCrosshairLocator::kXLine + 3].x, 2.5);
  EXPECT_DOUBLE_EQ(cursor.crosshairPoints[CCrosshairLocator::kZLine + 3].z, 4.0);
}

TEST_F(Locator, APlaneBehindTheEyeFails) {
  view.perspective = 1;  // eye at height 5, looking down
  view.RebuildMatrix();
  // The plane goes through the old point, so z = 8 puts it above the eye at 5, which looks down.
  // The locate must fail without touching the point or sending a notice.
  point = {0, 0, 8};
  EXPECT_FALSE(LocateAt(1.0, 1.0));
  ExpectNear(point, {0, 0, 8}, 0);
  EXPECT_TRUE(log.notices.empty());
  point = {0, 0, 0};
  // The pane point is the one just tried, so the locate is forced past the check for a repeated
  // pixel.
  cursor.forceLocate = 1;
  EXPECT_TRUE(LocateAt(1.0, 1.0));
}

TEST_F(Locator, ShiftKeepsTheLessMovedCoordinate) {
  gSnapToGrid = 0;
  point = {1, 1, 0};
  vlui::SetModifiers(shiftKey);
  ASSERT_TRUE(LocateAt(4.0, 1.5));  // anchor (1, 1): y moved less
  ExpectNear(point, {4.0, 1.0, 0.0}, 1e-9);
  // The anchor stays at (1, 1) although the point is now (4, 1): moves of 0.5 and 4 hold x at 1.
  // Measured from (4, 1) the moves would be 2.5 and 4, and x would be held at 4.
  ASSERT_TRUE(LocateAt(1.5, 5.0));  // x moved less from the same anchor
  ExpectNear(point, {1.0, 5.0, 0.0}, 1e-9);
  ASSERT_TRUE(LocateAt(3.0, 3.0));  // a tie keeps x
  ExpectNear(point, {1.0, 3.0, 0.0}, 1e-9);
  // Releasing Shift drops the anchor, so both coordinates follow the mouse again.
  vlui::SetModifiers(0);
  ASSERT_TRUE(LocateAt(3.5, 3.5));
  EXPECT_FALSE(cursor.anchorSet);
  ExpectNear(point, {3.5, 3.5, 0.0}, 1e-9);
}

TEST_F(Locator, ATypedCoordinateHolds) {
  point = {2, 0, 0};
  // Both flags are set: the general one and the one for x. x then stays at 2 whatever the mouse
  // does, while y follows it.
  gTypedLock = gTypedLockX = 1;
  ASSERT_TRUE(LocateAt(4.0, 1.5));
  ExpectNear(point, {2.0, 1.5, 0.0}, 1e-9);
  ASSERT_TRUE(LocateAt(-3.0, -2.0));
  ExpectNear(point, {2.0, -2.0, 0.0}, 1e-9);
}

TEST_F(Locator, OptionInAPlanMovesAlongTheNormal) {
  point = {1, 2, 0};
  vlui::SetModifiers(optionKey);
  view.viewKind = kPlanView;
  // Going from y = 2 to y = -1 is 60 pixels up the pane, or 3 units, which raise z from 0 to 3.
  // The mouse's x of 5 has no effect.
  ASSERT_TRUE(LocateAt(5.0, -1.0));  // p[j] - q[j] = 2 - (-1)
  ExpectNear(point, {1.0, 2.0, 3.0}, 1e-9);
}

TEST_F(Locator, OnAPlaneObjectItWorksInThePlanesFrameAndSendsFramePoints) {
  Owned<CWorkingPlaneTool> plane(new CWorkingPlaneTool);
  plane->InitPlane(0, 0, 0, 0);
  Matrix4d raised;  // the plane 2 above the ground
  SetIdentity4x4(&raised);
  // Row 3 of the matrix holds the translation, so this lifts the frame by 2 along z.
  raised.at(3, 2) = 2.0;
  plane->SetFrame(&raised);
  plane->ComputeMatrices();
  cursor.SetPlaneObject(plane.get());
  ASSERT_EQ(log.notices.size(), 1u);
  EXPECT_EQ(log.notices[0].reason, kPlaneEntered);
  point = {0, 0, 2};
  ASSERT_TRUE(LocateAt(1.3, 2.2));
  // The caller gets the model point at z = 2, while dependents get the same point in the plane's
  // frame, where z is 2 - 2 = 0.
  ExpectNear(point, {1.5, 2.0, 2.0}, 1e-9);
  ExpectNear(log.notices.back().point, {1.5, 2.0, 0.0}, 1e-9);
  // The crosshair is kept in model coordinates.
  EXPECT_NEAR(cursor.crosshairPoints[CCrosshairLocator::kXLine].z, 2.0, 1e-9);
  EXPECT_NEAR(cursor.crosshairPoints[CCrosshairLocator::kYLine + 3].z, 2.0, 1e-9);
  EXPECT_FALSE(LocateAt(1.3, 2.2));
  const Vector3d start{1, 2, 3};
  // A point broadcast directly is converted as well: model z of 3 arrives as 1.
  cursor.BroadcastPoint(&start, true);
  EXPECT_EQ(log.notices.back().reason, kStartPointNow);
  ExpectNear(log.notices.back().point, {1, 2, 1}, 1e-9);
  EXPECT_FALSE(cursor.SetLocateMode(2, plane.get(), false, &point)) << "the mode it is in";
  // The plane is released at the end of this test and the cursor later, in TearDown, so the cursor
  // leaves the plane first.
  cursor.SetLocateMode(0, nullptr, false, &point);
  EXPECT_EQ(cursor.locateMode, 0);
}

// Two boxes selected under the plan view: one 1 high over (0..4, 0..4), one 3 high over (-4..-1, -4..-1).
class FaceLocator : public Locator {
 protected:
  void SetUp() override {
    Locator::SetUp();
    const PhaseRecord shown{1, 1, {}};
    phases.Append(&shown, 1);
    savedPhases = gCurrentPhases;
    // The globals point at members of this fixture. They are set before the boxes are selected,
    // and TearDown must reset them before the members go.
    gCurrentPhases = &phases;
    gCurrentSelection = &selection;
    for (const auto& [lo, hi] : {std::pair<Vector3d, Vector3d>{{0, 0, 0}, {4, 4, 1}}, {{-4, -4, 0}, {-1, -1, 3}}}) {
      auto* box = new VLUser3DObject;
      std::istringstream in(OutwardBoxRecord(lo, hi));
      box->ReadText(in, 1.0, '\n');
      box->OrientFaces();
      // Wide enough to contain the pane points these tests use, so the bounds do not rule a box
      // out.
      box->screenBounds = Rect{-1000, -1000, 1000, 1000};
      box->Select();
      boxes.push_back(box);
    }
    gSnapToGrid = 0;
  }
  // The boxes are deselected before they are disposed, while the selection is still in place, so
  // it keeps no pointer to a box that is gone.
  void TearDown() override {
    for (VLUser3DObject* box : boxes) {
      box->Deselect();
      box->Dispose();
    }
    gCurrentSelection = nullptr;
    gCurrentPhases = savedPhases;
    Locator::TearDown();
  }

  VLIndexedCluster phases{long(sizeof(PhaseRecord))};
  VLIndexedCluster* savedPhases = nullptr;
  VLArray selection{VLArray::kPointerSize};
  std::vector<VLUser3DObject*> boxes;
};

TEST_F(FaceLocator, LocatesOnTheSelectedFaceUnderTheMouseAndTheLockHoldsTheFirstFace) {
  ASSERT_EQ(selection.GetNumItems(), 2);
  cursor.SetLocateMode(1, boxes[0], false, &point);
  // Entering the mode prepares one entry for each of the two selected boxes, not just for the
  // object passed in.
  EXPECT_EQ(cursor.worldToFaceFrames.size(), 2u);
  EXPECT_FALSE(cursor.SetLocateMode(1, boxes[0], false, &point)) << "the mode and object it is in";
  ASSERT_TRUE(LocateAt(1.3, 2.2));
  ExpectNear(point, {1.3, 2.2, 1.0}, 1e-9);
  EXPECT_EQ(cursor.faceObject, boxes[0]);
  // Moving onto a face sends two notices in order: the face entered, then the point in that face's
  // frame, so the entry is second to last.
  ASSERT_GE(log.notices.size(), 2u);
  EXPECT_EQ(log.notices[log.notices.size() - 2].reason, kPlaneEntered);
  EXPECT_NEAR(log.notices.back().point.z, 0.0, 1e-9) << "sent in the face's frame";
  // The crosshair's two lines reach the face's sides.
  for (int end : {int(CCrosshairLocator::kYLine), CCrosshairLocator::kYLine + 3, int(CCrosshairLocator::kXLine),
                  CCrosshairLocator::kXLine + 3}) {
    const Vector3d& p = cursor.crosshairPoints[end];
    EXPECT_TRUE(std::fabs(p.x) < 1e-9 || std::fabs(p.x - 4) < 1e-9 || std::fabs(p.y) < 1e-9 ||
                std::fabs(p.y - 4) < 1e-9)
        << end << ": " << p.x << " " << p.y;
    EXPECT_NEAR(p.z, 1.0, 1e-9);
  }
  // Without a lock the locator changes to whichever selected box lies under the mouse, here the
  // one whose top is at z = 3.
  ASSERT_TRUE(LocateAt(-2.0, -3.0));
  EXPECT_EQ(cursor.faceObject, boxes[1]);
  ExpectNear(point, {-2.0, -3.0, 3.0}, 1e-9);

  // The lock takes hold of the face found by the next locate. The point found there, (2, 3),
  // becomes one corner of the outline and the latest point, (3, 3.5), the opposite one.
  cursor.LockToFirstFace();
  ASSERT_TRUE(LocateAt(2.0, 3.0));
  ASSERT_TRUE(LocateAt(3.0, 3.5));
  const Vector3d held = point;
  const std::size_t sent = log.notices.size();
  // Over the other box the locate fails, and both the point and the log stay as they were.
  EXPECT_FALSE(LocateAt(-2.0, -2.0)) << "another face";
  ExpectNear(point, held, 0);
  EXPECT_EQ(log.notices.size(), sent);
  Vector3d corners[4];
  cursor.GetFaceOutline(corners);
  const Vector3d expected[4] = {{2, 3, 1}, {3, 3, 1}, {3, 3.5, 1}, {2, 3.5, 1}};
  for (int c = 0; c < 4; ++c) {
    // The rectangle's corners in some order around it.
    bool found = false;
    for (const Vector3d& e : expected)
      found = found || (std::fabs(corners[c].x - e.x) < 1e-9 && std::fabs(corners[c].y - e.y) < 1e-9 &&
                        std::fabs(corners[c].z - e.z) < 1e-9);
    EXPECT_TRUE(found) << c << ": " << corners[c].x << " " << corners[c].y << " " << corners[c].z;
  }
  // Returning to mode 0 empties the face frames before TearDown disposes the boxes.
  cursor.UnlockFace();
  cursor.SetLocateMode(0, nullptr, false, &point);
  EXPECT_TRUE(cursor.worldToFaceFrames.empty());
}

TEST_F(FaceLocator, ACopyHasFramesOfItsOwn) {
  cursor.SetLocateMode(1, boxes[0], false, &point);
  auto& other = *new VLCrosshairCursor;
  other.IVLCrosshairCursor(&view, nullptr, nullptr, nullptr, nullptr);
  // A failed ASSERT returns from the test early, so a destructor disposes the second cursor on
  // that path too.
  struct Disposer {
    VLCrosshairCursor& cursor;
    ~Disposer() { cursor.Dispose(); }
  } disposer{other};
  cursor.CopyStateTo(&other);
  ASSERT_EQ(other.worldToFaceFrames.size(), 2u);
  // The entries are pointers, and they must differ so that neither cursor depends on the frames of
  // the other.
  EXPECT_NE(other.worldToFaceFrames[0], cursor.worldToFaceFrames[0]);
  EXPECT_EQ(other.locateMode, 1);
  Vector3d otherPoint;
  // The copy was not put into face mode itself, so finding the box's top at z = 1 shows that the
  // copied state is enough to locate with.
  ASSERT_TRUE(other.Locate(Point{SInt16(150 + 20 * 2.2), SInt16(200 + 20 * 1.3)}, &otherPoint));
  ExpectNear(otherPoint, {1.3, 2.2, 1.0}, 1e-9);
}

}  // namespace
