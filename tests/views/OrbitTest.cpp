// The pane's orbit angles: taken from the view, and moved by a drag of the orbit tool; the first
// orbit of a new document, driven through the program on a script of tests/views/scripts; and how
// a step of the drag reaches the window.
#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "PaneDocumentFixture.h"
#include "PaneScriptSupport.h"
#include "QuickDraw.h"
#include "VLDocument.h"
#include "VLDocumentViews.h"
#include "VLGWorld.h"
#include "ViewDrawingFlags.h"
#include "ViewTestSupport.h"
#include "pane/VLViewPane.h"

namespace {

// A pane with only its navigation state: the view is the test's.
struct OrbitPane : ::testing::Test {
  void SetUp() override {
    pane.viewTransform = &view;
    pane.SetNavigationFactors(20.0, 20.0);
  }
  void TearDown() override { pane.viewTransform = nullptr; }
  void LookFrom(const Vector3d& eye) { PlaceCamera(&view, eye, {0, 0, 0}, {0, 0, 1}, true); }

  VLViewTransform view = SetUpTransform(400, 300);
  VLViewPane pane;
};

TEST_F(OrbitPane, AnglesFollowTheEyeAndStraightAboveGivesAzimuthZero) {
  struct Case {
    Vector3d eye;
    double altitude, azimuth;
  } cases[] = {{{0, 10, 0}, 90, 0},   {{10, 0, 0}, 90, 90},   {{-10, 0, 0}, 90, -90},
               {{0, -10, 0}, 90, 180}, {{0, 0, 10}, 0, 0},    {{10, 10, 0}, 90, 45}};
  for (const Case& c : cases) {
    LookFrom(c.eye);
    pane.SyncOrbitAngles();
    EXPECT_NEAR(pane.eyeAltitude, c.altitude, 1e-6) << c.eye.x << " " << c.eye.y << " " << c.eye.z;
    EXPECT_NEAR(pane.eyeAzimuth, c.azimuth, 1e-6) << c.eye.x << " " << c.eye.y << " " << c.eye.z;
    EXPECT_NEAR(pane.lookAzimuth, c.azimuth - 180.0, 1e-6);
    EXPECT_DOUBLE_EQ(pane.lookAltitude, pane.eyeAltitude);
  }
}

TEST_F(OrbitPane, ADragMovesTheAltitudeByRotateStepsAndHoldsIt) {
  LookFrom({0, 10, 10});
  pane.SyncOrbitAngles();
  ASSERT_NEAR(pane.eyeAltitude, 45.0, 1e-6);
  EXPECT_TRUE(pane.OrbitBy(0, -10));  // up by 10 pixels at factor 20: 4 degrees higher
  EXPECT_NEAR(pane.eyeAltitude, 41.0, 1e-6);
  pane.SyncOrbitAngles();
  EXPECT_NEAR(pane.eyeAltitude, 41.0, 1e-4);
  pane.OrbitBy(0, -1000);
  EXPECT_DOUBLE_EQ(pane.eyeAltitude, 1.0);
  EXPECT_FALSE(pane.OrbitBy(0, -10));
  EXPECT_TRUE(pane.OrbitBy(25, 0));
  EXPECT_NEAR(pane.eyeAzimuth, 10.0, 1e-6);
  EXPECT_NEAR(pane.lookAzimuth, -170.0, 1e-6);
}

TEST(LookAround, APolarAngleIsFoldedAndKeptOffThePoles) {
  const double cases[][2] = {{180.0, 179.9}, {179.95, 179.9}, {0.0, 0.1},     {0.05, 0.1},   {-0.05, -0.1},
                             {-179.95, -179.9}, {200.0, 20.0}, {-200.0, -20.0}, {90.0, 90.0}, {-0.1, -0.1}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(VLViewPane::HeldPolarAngle(c[0]), c[1]) << c[0];
}

}  // namespace

// ---- The first orbit of a document, through the program ----

namespace {

std::vector<double> gAltitudes;

// The eye's angle from straight above the look point, in degrees, as the view has it.
double EyeAltitude(VLViewTransform* view) {
  Vector3d eye;
  view->GetEyePoint(&eye);
  const Vector3d& look = view->lookPoint;
  const double dx = eye.x - look.x, dy = eye.y - look.y, dz = eye.z - look.z;
  return std::acos(dz / std::sqrt(dx * dx + dy * dy + dz * dz)) * 57.29577951;
}

class OrbitDocument : public VLDocument {
 public:
  void DoCommand(long command) override {
    auto* pane = static_cast<VLViewPane*>(GetViews()->GetViewPane());
    if (command == 94000) {
      gAltitudes.push_back(EyeAltitude(pane->viewTransform));
    } else if (command == 94001) {  // the eye tool
      pane->SetToolGroup(2);
      pane->SelectViewTool(0);
    } else {
      VLDocument::DoCommand(command);
    }
  }
};

VLAbstractDocument* MakeOrbitDocument() { return new (std::nothrow) OrbitDocument; }

class FirstOrbit : public PaneScriptFixture {
 protected:
  FirstOrbit() : PaneScriptFixture(MakeOrbitDocument) {}
  void SetUp() override {
    PaneScriptFixture::SetUp();
    gAltitudes.clear();
  }
};

}  // namespace

TEST_F(FirstOrbit, TheFirstDragAndTheFirstKeyTurnTheEyeFromWhereTheNewDocumentShowsIt) {
  EXPECT_EQ(Run("first_orbit.vls"), 0);
  // A drag 10 pixels up raises the eye by 4 degrees; the up arrow by the rotate factor, 20; after
  // the switch to the axonometric view a drag again by 4 degrees from where that view had it.
  ASSERT_EQ(gAltitudes.size(), 6u);
  EXPECT_GT(gAltitudes[0], 30.0);
  EXPECT_NEAR(gAltitudes[1], gAltitudes[0] - 4.0, 1e-3);
  EXPECT_NEAR(gAltitudes[2], gAltitudes[1] - 20.0, 1e-3);
  EXPECT_GT(gAltitudes[3], 30.0);
  EXPECT_NEAR(gAltitudes[4], gAltitudes[3] - 4.0, 1e-3);
  EXPECT_NEAR(gAltitudes[5], gAltitudes[4] - 20.0, 1e-3);
}

// ---- A step of the drag on the window ----

namespace {

// A shaded document of two blocks; its pane's pictures compared pixel by pixel.
class OrbitStepDraw : public PaneDocumentFixture {
 protected:
  void SetUp() override {
    PaneDocumentFixture::SetUp();
    first = AppendBox(document->GetObjectList(), {0, 0, 0}, {10, 4, 3});
    AppendBox(document->GetObjectList(), {14, 0, 0}, {20, 6, 8});
    pane->ResetViewToModel();
    pane->wireframe = 0;
    pane->shaded = pane->hiddenLine = 1;
    pane->PublishDisplayMode();
    pane->MarkObjectsChanged();
    pane->Refresh();
  }
  void TearDown() override {
    gInteractiveDrawing = 0;
    PaneDocumentFixture::TearDown();
  }
  // One step of the orbit drag: wire frames, drawn interactively, the eye turned.
  void DragStep() {
    gShadedMode = gHiddenLineMode = 0;
    gInteractiveDrawing = 1;
    pane->OrbitBy(6, 2);
    pane->Refresh();
  }
  // The pane's pixels in the offscreen world, the save-under world, and on the window.
  std::vector<UInt32> Pixels(const PixMap& pm) const {
    const Rect& r = pane->paneRect;
    std::vector<UInt32> out;
    for (int v = r.top; v < r.bottom; ++v) {
      const auto* row = reinterpret_cast<const UInt32*>(pm.baseAddr + std::ptrdiff_t(v - pm.bounds.top) * pm.rowBytes);
      for (int h = r.left; h < r.right; ++h) out.push_back(row[h - pm.bounds.left] & 0xFFFFFFu);
    }
    return out;
  }
  std::vector<UInt32> World() const { return Pixels(pane->offscreen->GetWorld()->portPixMap); }
  std::vector<UInt32> Saved() const { return Pixels(gSavedOffscreen->portPixMap); }
  std::vector<UInt32> Window() const {
    GWorldPtr copy = nullptr;
    EXPECT_EQ(PortNewOffscreen(&copy, 32, &pane->paneRect, nullptr, nullptr, 0), noErr);
    pane->Prepare();
    PortCopyBits(PortPortBits(PortCurrentPort()), &copy->portPixMap, &pane->paneRect, &pane->paneRect, srcCopy,
                 nullptr);
    std::vector<UInt32> out = Pixels(copy->portPixMap);
    PortFreeOffscreen(copy);
    return out;
  }
  void MarkSaved() {
    const PixMap& pm = gSavedOffscreen->portPixMap;
    for (int v = 0; v < pm.bounds.bottom - pm.bounds.top; ++v)
      std::fill_n(reinterpret_cast<UInt32*>(pm.baseAddr + std::ptrdiff_t(v) * pm.rowBytes),
                  pm.bounds.right - pm.bounds.left, kMark);
  }

  static constexpr UInt32 kMark = 0x123456u;
  VLUser3DObject* first = nullptr;
};

}  // namespace

// With nothing over the picture a step's wire frames go from the offscreen world straight to the
// window, the one copy of the step: the save-under world is left as it was. Selection marks come
// over the picture through the save-under world, and the drag's last, normal draw brings that
// world up to the window's picture again.
TEST_F(OrbitStepDraw, AStepCopiesItsPictureToTheWindowOnceAndMarksComeOverIt) {
  ASSERT_NE(gSavedOffscreen, nullptr);
  const std::vector<UInt32> shaded = Window();
  MarkSaved();
  DragStep();
  const std::vector<UInt32> wires = World();
  EXPECT_NE(wires, shaded);
  EXPECT_EQ(Window(), wires);
  EXPECT_EQ(Saved(), std::vector<UInt32>(wires.size(), kMark)) << "the step copied its picture twice";

  first->Select();
  DragStep();
  const std::vector<UInt32> picture = World(), shown = Window();
  std::size_t marks = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) marks += shown[i] != picture[i];
  EXPECT_GT(marks, 0u) << "no selection marks over the picture";
  EXPECT_EQ(Saved(), shown);

  first->Deselect();
  DragStep();
  gInteractiveDrawing = 0;
  pane->PublishDisplayMode();
  pane->Refresh();
  EXPECT_EQ(Window(), Saved());
  EXPECT_EQ(Window(), World());
}
