// A window behind the front one is drawn too: an update when what covered it goes away, every
// view redrawn after an edit. Such a drawing neither takes over what the front document
// published (its object list and selection, its pane, that pane's display mode), which the
// commands, tools and walkthroughs act on, nor draws in the front pane's display mode. And each
// window of a document keeps its own projection of the objects: after another window showed them
// in another view, a window draws them and picks among them in its own view.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CWindow.h"
#include "PaneDocumentFixture.h"
#include "PaneScriptSupport.h"
#include "QuickDraw.h"
#include "Selection.h"
#include "VLDocument.h"
#include "VLGWorld.h"
#include "ViewDrawingFlags.h"
#include "pane/VLViewPane.h"

namespace {

struct DisplayMode {
  long command;
  const char* name;
};
constexpr DisplayMode kDisplayModes[] = {
    {6006, "wireframe"}, {6007, "sorted polygons"}, {6013, "shaded"}, {6009, "shadows"}};

class DrawingBehind : public PaneDocumentFixture {
 protected:
  // The document's window in front, in the display mode of the command.
  void InFront(VLDocument* which, const DisplayMode& mode) {
    which->GetWindow()->Select();
    Pump();
    which->DoCommand(6006);
    if (mode.command != 6006) which->DoCommand(mode.command);
    Pump();
  }
  void InFront(VLDocument* which) {
    which->GetWindow()->Select();
    Pump();
  }
  // Windows > New View Window, then Views > Plan in it: the new window's pane, in front.
  VLViewPane* OpenPlanWindow() {
    document->DoCommand(8000);
    Pump();
    VLViewPane* second = gCurrentViewPane;
    document->DoCommand(6000);
    Pump();
    return second;
  }
};

}  // namespace

TEST_F(DrawingBehind, APaneDrawnBehindLeavesTheFrontDocumentPublishedAndDrawsInItsOwnMode) {
  VLDocument* back = document;
  VLViewPane* backPane = pane;
  // A box in each document, so that every mode has faces to sort and shadows to cast.
  AppendBox(back->GetObjectList(), Vector3d{-3, -3, 0}, Vector3d{3, 3, 5});
  OpenNewDocument();
  VLDocument* front = document;
  VLViewPane* frontPane = pane;
  AppendBox(front->GetObjectList(), Vector3d{0, 0, 0}, Vector3d{4, 2, 8});
  for (const DisplayMode& backMode : kDisplayModes)
    for (const DisplayMode& frontMode : kDisplayModes) {
      SCOPED_TRACE(std::string("behind ") + backMode.name + ", in front " + frontMode.name);
      InFront(back, backMode);
      backPane->MarkObjectsChanged();
      backPane->Refresh();
      const std::vector<UInt8> own = OffscreenBytes(backPane);
      InFront(front, frontMode);
      const UInt8 wireframe = gWireframeMode, shaded = gShadedMode, hiddenLine = gHiddenLineMode, shadow = gShadowMode;
      ASSERT_EQ(gCurrentViewPane, frontPane);
      // The update of the window behind: a copy of its picture, then a redraw of it whole.
      backPane->Draw(&backPane->paneRect);
      backPane->MarkObjectsChanged();
      backPane->Refresh();
      EXPECT_EQ(gCurrentObjectList, front->GetObjectList());
      EXPECT_EQ(gCurrentSelection, front->GetSelectionList());
      EXPECT_EQ(gCurrentViewPane, frontPane);
      EXPECT_EQ(gWireframeMode, wireframe);
      EXPECT_EQ(gShadedMode, shaded);
      EXPECT_EQ(gHiddenLineMode, hiddenLine);
      EXPECT_EQ(gShadowMode, shadow);
      EXPECT_TRUE(OffscreenBytes(backPane) == own) << "the pane behind drawn as in front, in its own mode";
    }
  InFront(back);
  InFront(front);
}

TEST_F(DrawingBehind, AWindowDrawsAndPicksInItsOwnViewAfterAnotherWindowOfItsDocumentShowedAnother) {
  VLUser3DObject* box = AppendBox(document->GetObjectList(), Vector3d{-3, -3, 0}, Vector3d{3, 3, 5});
  pane->MarkObjectsChanged();
  pane->Refresh();
  const std::vector<UInt8> own = OffscreenBytes(pane);
  Rect shown{};
  ASSERT_TRUE(box->GetScreenBounds(&shown));
  VLViewPane* second = OpenPlanWindow();
  ASSERT_NE(second, pane);
  InFront(document);
  ASSERT_EQ(gCurrentViewPane, pane);
  // Picking goes by the objects' screen bounds: those of the view this window shows.
  Rect picked{};
  ASSERT_TRUE(box->GetScreenBounds(&picked));
  EXPECT_TRUE(picked == shown);
  // A redraw that changes neither the model nor the view, as Settings > Show Grid makes.
  pane->Refresh();
  EXPECT_TRUE(OffscreenBytes(pane) == own) << "the window's own view, not the plan of the other window";
}

TEST_F(DrawingBehind, EachWindowDrawsAndPicksInItsOwnProjectionWhicheverWindowDrewLast) {
  VLUser3DObject* box = AppendBox(document->GetObjectList(), Vector3d{-3, -3, 0}, Vector3d{3, 3, 5});
  VLViewPane* second = OpenPlanWindow();
  ASSERT_NE(second, pane);
  struct Window {
    VLViewPane* pane;
    Rect bounds;
    std::vector<UInt8> picture;
  };
  Window windows[] = {{pane, {}, {}}, {second, {}, {}}};
  for (Window& w : windows) {
    w.pane->MarkObjectsChanged();
    w.pane->Refresh();
    w.pane->TakeProjection();
    ASSERT_TRUE(box->GetScreenBounds(&w.bounds));
    w.picture = OffscreenBytes(w.pane);
  }
  ASSERT_FALSE(windows[0].bounds == windows[1].bounds);
  // The plan's window stays in front; each window is drawn after the other (an update when what
  // covered it goes away), and a click in either meets the box where that window shows it.
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE("round " + std::to_string(round) + ", window " + std::to_string(i));
      Window& drawn = windows[i];
      Window& other = windows[1 - i];
      drawn.pane->Refresh();
      EXPECT_TRUE(OffscreenBytes(drawn.pane) == drawn.picture) << "drawn in its own view";
      other.pane->TakeProjection();  // as a click in the other window does first
      Rect bounds{};
      ASSERT_TRUE(box->GetScreenBounds(&bounds));
      EXPECT_TRUE(bounds == other.bounds) << "picked in the other window's own view";
    }
}

TEST_F(DrawingBehind, APictureAtAnotherScaleLeavesTheWindowPickingInItsOwnView) {
  VLUser3DObject* box = AppendBox(document->GetObjectList(), Vector3d{-3, -3, 0}, Vector3d{3, 3, 5});
  pane->MarkObjectsChanged();
  pane->Refresh();
  Rect shown{};
  ASSERT_TRUE(box->GetScreenBounds(&shown));
  auto* views = document->GetViews();
  for (float scale : {0.5f, 1.0f, 2.0f}) {
    PicHandle picture = views->MakeViewPictureAtScale(scale);
    ASSERT_NE(picture, nullptr);
    PortKillPicture(picture);
    Rect picked{};
    ASSERT_TRUE(box->GetScreenBounds(&picked)) << scale;
    EXPECT_TRUE(picked == shown) << scale;
  }
}
