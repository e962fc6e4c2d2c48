// A window behind the front one is drawn too: an update when what covered it goes away, every
// view redrawn after an edit. Such a drawing neither takes over what the front document
// published (its object list and selection, its pane, that pane's display mode), which the
// commands, tools and walkthroughs act on, nor draws in the front pane's display mode. And each
// window of a document keeps its own projection of the objects: after another window showed them
// in another view, a window draws them and picks among them in its own view, the objects an Undo
// or a Redo put back after the view changed included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CViewInfo.h"
#include "CWindow.h"
#include "Events.h"
#include "Memory.h"
#include "OpeningTestSupport.h"
#include "PaneDocumentFixture.h"
#include "PaneScriptSupport.h"
#include "ProjectionStore.h"
#include "QuickDraw.h"
#include "Selection.h"
#include "VLDocument.h"
#include "VLGWorld.h"
#include "ViewConventions.h"
#include "ViewDrawingFlags.h"
#include "pane/VLViewPane.h"

namespace {

struct DisplayMode {
  long command;
  const char* name;
};
constexpr DisplayMode kDisplayModes[] = {
    {6006, "wireframe"}, {6007, "sorted polygons"}, {6013, "shaded"}, {6009, "shadows"}};

// Each part's screen bounds (what a click goes by), in the order of the model's objects and
// their parts; a group's own are its box's while it is selected, else its members', and are
// left out.
std::vector<Rect> PartBounds(VLDocument* document) {
  std::vector<Rect> bounds;
  VLArray* list = document->GetObjectList();
  for (long i = VLDocument::kFirstModelObject; i <= list->GetNumItems(); ++i)
    static_cast<VLUser3DObject*>(list->PointerAt(i))->ForEachDrawnPart([&bounds](VLUser3DObject& part) {
      if (part.typeCode != kObjectTypeGroup) bounds.push_back(part.screenBounds);
    });
  return bounds;
}

// The middle of the top of the object's first solid part.
Vector3d TopCentre(VLUser3DObject* object) {
  const VLUser3DObject* solid = nullptr;
  object->ForEachDrawnPart([&solid](VLUser3DObject& part) {
    if (!solid && part.typeCode != kObjectTypeOpening && part.typeCode != kObjectTypeGroup && part.vertexCount > 0)
      solid = &part;
  });
  Vector3d sum{};
  if (!solid) return sum;
  double top = -1e300;
  for (SInt16 v = 0; v < solid->vertexCount; ++v) top = std::max(top, solid->vertices[v].z);
  int n = 0;
  for (SInt16 v = 0; v < solid->vertexCount; ++v)
    if (solid->vertices[v].z >= top - 1e-9) {
      sum = Vector3d{sum.x + solid->vertices[v].x, sum.y + solid->vertices[v].y, sum.z + solid->vertices[v].z};
      ++n;
    }
  return Vector3d{sum.x / n, sum.y / n, sum.z / n};
}

// Whether clicks in the pane where it shows the model point select the object: a first click
// there, and as many again as there are objects that may lie above it.
bool ClickSelects(VLViewPane* pane, const Vector3d& point, VLUser3DObject* object, std::size_t tries) {
  Vector3d at{};
  pane->viewTransform->ProjectPoint(&point, &at);
  const Point click{SInt16(at.y), SInt16(at.x)};
  gLastClickPoint = Point{-1000, -1000};
  for (std::size_t i = 0; i <= tries; ++i) {
    VLUser3DObject* hit = nullptr;
    pane->SelectAtPoint(click, 0, &hit);
    if (hit == object) return true;
  }
  return false;
}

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

TEST_F(DrawingBehind, AGroupsMembersAndAWallsWindowArePickedWhereEachWindowShowsThem) {
  VLArray* list = document->GetObjectList();
  VLUser3DObject* left = AppendBox(list, Vector3d{0, 4, 0}, Vector3d{3, 6, 2});
  VLUser3DObject* right = AppendBox(list, Vector3d{6, 4, 0}, Vector3d{9, 6, 3});
  VLOpeningOwner* wall = openingtest::Wall().release();
  list->AppendPointer(wall);
  ASSERT_NE(openingtest::Window(wall, 2, 1, 4, 2), nullptr);
  gObjectCount = SInt32(list->GetNumItems());
  wall->currentOpening = -1;
  left->Select();
  right->Select();
  document->DoCommand(5005);
  const std::vector<VLUser3DObject*> objects = ModelObjects(document);
  ASSERT_EQ(objects.size(), 2u);
  VLUser3DObject* group = objects[1];
  ASSERT_EQ(group->typeCode, kObjectTypeGroup);
  group->Deselect();
  VLViewPane* second = OpenPlanWindow();
  ASSERT_NE(second, pane);
  struct Window {
    VLViewPane* pane;
    std::vector<Rect> bounds;
  };
  Window windows[] = {{pane, {}}, {second, {}}};
  for (Window& w : windows) {
    w.pane->MarkObjectsChanged();
    w.pane->Refresh();
    w.pane->TakeProjection();
    w.bounds = PartBounds(document);
  }
  ASSERT_EQ(windows[0].bounds.size(), 4u);  // the wall, its window, the two members
  for (std::size_t i = 0; i < windows[0].bounds.size(); ++i)
    ASSERT_FALSE(windows[0].bounds[i] == windows[1].bounds[i]) << i;
  // Each window draws after the other, and a click in the other meets the members and the
  // window where it shows them.
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE("round " + std::to_string(round) + ", window " + std::to_string(i));
      windows[i].pane->Refresh();
      Window& other = windows[1 - i];
      other.pane->TakeProjection();  // as a click in it does first
      EXPECT_TRUE(PartBounds(document) == other.bounds) << "the parts picked by in the other window's own view";
      EXPECT_TRUE(ClickSelects(other.pane, TopCentre(right), group, objects.size())) << "a member's top";
      group->Deselect();
    }
}

TEST_F(DrawingBehind, AViewThatChangesGivesUpWhatTheObjectsKeptOfItWhileAnotherWindowsIsHeld) {
  VLUser3DObject* box = AppendBox(document->GetObjectList(), Vector3d{-3, -3, 0}, Vector3d{3, 3, 5});
  VLViewPane* second = OpenPlanWindow();
  ASSERT_NE(second, pane);
  pane->MarkObjectsChanged();
  pane->Refresh();
  second->MarkObjectsChanged();
  second->Refresh();
  second->TakeProjection();
  // The box holds the plan's projection and keeps the document window's aside: a zoom there
  // makes that one stale, and it is released at once rather than kept until the window draws.
  ASSERT_GT(vlmodel::ProjectionBlockBytes(), 0u);
  pane->MarkObjectsChanged();
  EXPECT_EQ(vlmodel::ProjectionBlockBytes(), 0u);
  pane->Refresh();
  pane->TakeProjection();
  Rect drawn{};
  ASSERT_TRUE(box->GetScreenBounds(&drawn));
  pane->MarkObjectsChanged();
  pane->Refresh();
  pane->TakeProjection();
  Rect fresh{};
  ASSERT_TRUE(box->GetScreenBounds(&fresh));
  EXPECT_TRUE(drawn == fresh);
}

// A window behind showing its picture again (the update a window taken away or brought to the
// front makes) draws its selection's handles in its own view, and leaves the window in front
// picking by its own: only the selection changes hands, and back.
TEST_F(DrawingBehind, AWindowBehindShowingItsSelectionAgainDrawsItInItsViewAndLeavesTheFrontOnesProjection) {
  VLArray* list = document->GetObjectList();
  VLUser3DObject* box = AppendBox(list, Vector3d{-3, -3, 0}, Vector3d{3, 3, 5});
  VLUser3DObject* other = AppendBox(list, Vector3d{6, 4, 0}, Vector3d{9, 6, 3});
  box->Select();
  VLViewPane* second = OpenPlanWindow();
  ASSERT_NE(second, pane);
  for (VLViewPane* each : {pane, second}) {
    each->MarkObjectsChanged();
    each->Refresh();
  }
  second->TakeProjection();
  Rect boxInFront{}, otherInFront{};
  ASSERT_TRUE(box->GetScreenBounds(&boxInFront));
  ASSERT_TRUE(other->GetScreenBounds(&otherInFront));
  const std::vector<UInt8> front = OffscreenBytes(second);
  const std::size_t kept = vlmodel::ProjectionBlockBytes();
  pane->CopyOffscreenToWindow();
  const std::vector<UInt8> lent = WindowBytes(pane);
  Rect boxAfter{}, otherAfter{};
  ASSERT_TRUE(box->GetScreenBounds(&boxAfter));
  ASSERT_TRUE(other->GetScreenBounds(&otherAfter));
  EXPECT_TRUE(boxAfter == boxInFront) << "the selection given back to the window in front";
  EXPECT_TRUE(otherAfter == otherInFront);
  // Drawn from what the objects hold, as a redraw that changes nothing draws it.
  second->Refresh();
  EXPECT_TRUE(OffscreenBytes(second) == front) << "the window in front drawn from its own projection";
  EXPECT_EQ(vlmodel::ProjectionBlockBytes(), kept);
  // As when the window behind took the whole document's projection for the copy.
  pane->TakeProjection();
  pane->CopyOffscreenToWindow();
  ASSERT_FALSE(lent.empty());
  EXPECT_TRUE(WindowBytes(pane) == lent) << "the handles drawn where the window behind shows the box";
  second->TakeProjection();
  ASSERT_TRUE(box->GetScreenBounds(&boxAfter));
  EXPECT_TRUE(boxAfter == boxInFront);
}

// An edit in one window shows in the other at once; bringing the other to the front then shows
// what it drew, without drawing the model again. A window that could not draw while behind (a
// setting of the document's changed) draws when it comes to the front.
TEST_F(DrawingBehind, AWindowComesToTheFrontShowingTheDocumentAsItIsAndDrawsOnlyWhatWaited) {
  VLUser3DObject* box = AppendBox(document->GetObjectList(), Vector3d{-3, -3, 0}, Vector3d{3, 3, 5});
  box->Select();
  VLViewPane* second = OpenPlanWindow();
  ASSERT_NE(second, pane);
  EventRecord event{};
  second->DoKeyDown(char(kRightArrowChar), 0, &event);
  Pump();
  const long redraws = pane->fullRedraws;
  InFront(document);
  ASSERT_EQ(gCurrentViewPane, pane);
  EXPECT_EQ(pane->fullRedraws, redraws) << "the document's window drew the nudge when it was made";
  const std::vector<UInt8> shown = OffscreenBytes(pane);
  pane->MarkObjectsChanged();
  pane->Refresh();
  EXPECT_TRUE(OffscreenBytes(pane) == shown) << "it shows the wall where a fresh projection draws it";
  // The ground of every window changes; only the window in front draws at once.
  second->GetWindow()->Select();
  Pump();
  document->GetViews()->SetGroundColor(RGBColor{0x1000, 0x2000, 0xF000});
  second->Refresh();
  ASSERT_TRUE(pane->redrawNeeded);
  const long waited = pane->fullRedraws;
  InFront(document);
  EXPECT_EQ(pane->fullRedraws, waited + 1) << "drawn as the window comes to the front";
  EXPECT_FALSE(pane->redrawNeeded);
}

// The routes that change what a pane draws without its view transform (a movie's end at another
// depth, the section plane's cut, a navigation drag that ends where it began) end in
// MarkObjectsChanged, which gives the view a new state as the transform's own changes do.
TEST_F(DrawingBehind, MarkingTheObjectsChangedGivesThePanesViewANewState) {
  VLViewPane* second = OpenPlanWindow();
  const UInt32 before = ProjectedViewState(pane->serial), secondBefore = ProjectedViewState(second->serial);
  pane->MarkObjectsChanged();
  EXPECT_NE(ProjectedViewState(pane->serial), before);
  EXPECT_EQ(ProjectedViewState(second->serial), secondBefore) << "only that pane's view";
}

// ---- Objects put back ----

namespace {

// An edit whose Undo or Redo puts objects or an opening back into the document after the view
// changed: made on two blocks and a wall with a window, in the document's window; the first
// commands of the put-back run there too; then the view changes (in one window to the plan, in
// two to the axonometric view of the second window, which showed the plan), and the rest of the
// put-back runs in the window whose view changed.
struct PutBack {
  const char* name;
  enum What { kLeftBlock, kBothBlocks, kWindow, kGroup } what;
  std::vector<long> edit;
  std::vector<long> before;
  std::vector<long> after;
};
constexpr long kUndo = 16, kCut = 18, kClear = 21, kDuplicate = 3000, kLinearArray = 3001, kScale = 3003,
               kWallify = 3005, kGroupCommand = 5005, kUngroup = 5006, kAlignTops = 6601, kPlan = 6000,
               kAxonometric = 6004;
const PutBack kPutBacks[] = {
    {"a block cleared, undone", PutBack::kLeftBlock, {kClear}, {}, {kUndo}},
    {"a block cut, undone", PutBack::kLeftBlock, {kCut}, {}, {kUndo}},
    {"a window cleared off its wall, undone", PutBack::kWindow, {kClear}, {}, {kUndo}},
    {"a window cleared off its wall, undone, redone, undone", PutBack::kWindow, {kClear}, {kUndo, kUndo}, {kUndo}},
    {"two blocks grouped, undone", PutBack::kBothBlocks, {kGroupCommand}, {}, {kUndo}},
    {"two blocks grouped, undone, redone", PutBack::kBothBlocks, {kGroupCommand}, {kUndo}, {kUndo}},
    {"a group ungrouped, undone", PutBack::kGroup, {kUngroup}, {}, {kUndo}},
    {"a group ungrouped, undone, redone", PutBack::kGroup, {kUngroup}, {kUndo}, {kUndo}},
    {"a block duplicated, undone, redone", PutBack::kLeftBlock, {kDuplicate}, {kUndo}, {kUndo}},
    {"a block scaled, undone", PutBack::kLeftBlock, {kScale}, {}, {kUndo}},
    {"a block scaled, undone, redone", PutBack::kLeftBlock, {kScale}, {kUndo}, {kUndo}},
    {"two blocks aligned, undone", PutBack::kBothBlocks, {kAlignTops}, {}, {kUndo}},
    {"a block arrayed, undone", PutBack::kLeftBlock, {kLinearArray}, {}, {kUndo}},
    {"a block arrayed, undone, redone", PutBack::kLeftBlock, {kLinearArray}, {kUndo}, {kUndo}},
    {"a block made walls, undone", PutBack::kLeftBlock, {kWallify}, {}, {kUndo}},
    {"a block made walls, undone, redone", PutBack::kLeftBlock, {kWallify}, {kUndo}, {kUndo}},
};

class PutBackAfterViewChange : public DrawingBehind {
 protected:
  void MakeModel(PutBack::What what) {
    VLArray* list = document->GetObjectList();
    left = AppendBox(list, Vector3d{0, 4, 0}, Vector3d{3, 6, 2});
    right = AppendBox(list, Vector3d{6, 4, 0}, Vector3d{9, 6, 3});
    wall = openingtest::Wall().release();
    list->AppendPointer(wall);
    ASSERT_NE(openingtest::Window(wall, 2, 1, 4, 2), nullptr);
    gObjectCount = SInt32(list->GetNumItems());
    for (VLUser3DObject* object : ModelObjects(document))
      if (object->selected) object->Deselect();
    wall->currentOpening = -1;
    switch (what) {
      case PutBack::kLeftBlock:
        left->Select();
        break;
      case PutBack::kWindow:
        wall->Select();
        wall->currentOpening = 0;
        break;
      case PutBack::kBothBlocks:
      case PutBack::kGroup:
        left->Select();
        right->Select();
        if (what == PutBack::kGroup) Run({kGroupCommand});
        break;
    }
  }
  // The commands, chosen in the window in front as its menus do; the scale dialog is taken as
  // it shows (factors 1), the array's asks for two copies 3 apart along y, the walls' for walls
  // half a unit thick.
  void Run(const std::vector<long>& commands) {
    for (long command : commands) {
      if (command == kScale) input.Click(1);
      if (command == kLinearArray)
        for (const char* value : {"2", "0", "3", "0"}) {
          if (value[0] != '2') input.Tab();
          input.Replace(value);
        }
      if (command == kWallify) input.Replace("0.5");
      if (command == kLinearArray || command == kWallify) input.Return();
      ASSERT_NE(gCurrentViewPane, nullptr);
      gCurrentViewPane->DoCommand(command);
      Pump();
    }
  }
  // Every object and opening of the model is drawn in the front window as a fresh projection
  // draws it, and a click on each object's top (again where others lie above it) selects it as
  // it does once all is projected afresh.
  void ExpectDrawnAndPickedInItsView(const std::string& where) {
    SCOPED_TRACE(where);
    VLViewPane* front = gCurrentViewPane;
    ASSERT_NE(front, nullptr);
    front->TakeProjection();  // as a click does first
    const std::vector<UInt8> shown = OffscreenBytes(front);
    const std::vector<Rect> bounds = PartBounds(document);
    const std::vector<VLUser3DObject*> objects = ModelObjects(document);
    std::vector<UInt8> selected;
    for (VLUser3DObject* object : objects) selected.push_back(object->selected);
    const std::vector<bool> picked = Picks(front, objects);
    // As it was drawn: a group's bounds follow its selection.
    for (std::size_t i = 0; i < objects.size(); ++i)
      if (objects[i]->selected && !selected[i])
        objects[i]->Deselect();
      else if (!objects[i]->selected && selected[i])
        objects[i]->Select();
    front->MarkObjectsChanged();
    front->Refresh();
    EXPECT_TRUE(OffscreenBytes(front) == shown) << "drawn as a fresh projection draws it";
    const std::vector<Rect> fresh = PartBounds(document);
    ASSERT_EQ(fresh.size(), bounds.size());
    for (std::size_t i = 0; i < fresh.size(); ++i)
      EXPECT_TRUE(fresh[i] == bounds[i]) << "the screen bounds of part " << i << ", picked by: (" << bounds[i].left
                                         << ", " << bounds[i].top << ") to (" << bounds[i].right << ", "
                                         << bounds[i].bottom << "), a fresh projection's (" << fresh[i].left << ", "
                                         << fresh[i].top << ") to (" << fresh[i].right << ", " << fresh[i].bottom
                                         << ")";
    const std::vector<bool> freshPicked = Picks(front, objects);
    for (std::size_t i = 0; i < objects.size(); ++i)
      EXPECT_EQ(picked[i], freshPicked[i]) << "a click on the top of object " << i << " selects it";
    // A wall made by Wallify is not picked on its top; everything else is.
    EXPECT_GE(std::count(picked.begin(), picked.end(), true), 2);
  }
  // Whether a click on each object's top selects it.
  static std::vector<bool> Picks(VLViewPane* pane, const std::vector<VLUser3DObject*>& objects) {
    std::vector<bool> picked;
    for (VLUser3DObject* object : objects)
      picked.push_back(ClickSelects(pane, TopCentre(object), object, objects.size()));
    return picked;
  }

  VLUser3DObject* left = nullptr;
  VLUser3DObject* right = nullptr;
  VLOpeningOwner* wall = nullptr;
};

}  // namespace

TEST_F(PutBackAfterViewChange, InOneWindowWhatUndoOrRedoPutsBackIsDrawnAndPickedInTheViewShownSince) {
  for (const PutBack& row : kPutBacks) {
    SCOPED_TRACE(row.name);
    OpenNewDocument();
    MakeModel(row.what);
    pane->MarkObjectsChanged();
    pane->Refresh();
    Run(row.edit);
    Run(row.before);
    Run({kPlan});
    Run(row.after);
    ExpectDrawnAndPickedInItsView("in the plan");
    EXPECT_TRUE(input.Done());
  }
}

TEST_F(PutBackAfterViewChange, InTwoWindowsWhatUndoOrRedoPutsBackIsDrawnAndPickedInEachWindowsView) {
  for (const PutBack& row : kPutBacks) {
    SCOPED_TRACE(row.name);
    OpenNewDocument();
    MakeModel(row.what);
    VLViewPane* second = OpenPlanWindow();
    ASSERT_NE(second, pane);
    InFront(document);
    ASSERT_EQ(gCurrentViewPane, pane);
    Run(row.edit);
    Run(row.before);
    second->GetWindow()->Select();
    Pump();
    ASSERT_EQ(gCurrentViewPane, second);
    Run({kAxonometric});
    Run(row.after);
    ExpectDrawnAndPickedInItsView("in the second window, axonometric since");
    InFront(document);
    ExpectDrawnAndPickedInItsView("in the document's window, as it was");
    EXPECT_TRUE(input.Done());
  }
}

// ---- Objects put back after the view changed by each route ----

namespace {

// A way the front pane's view changes, as the user takes it: prepare runs before the block is
// cleared (a view saved, a zoom to scroll in), change after it.
struct ViewRoute {
  const char* name;
  std::function<void(VLViewPane*)> prepare;
  std::function<void(VLViewPane*)> change;
};

void ViewToolKey(VLViewPane* pane, SInt16 tool, char key, UInt16 modifiers) {
  pane->SetToolGroup(2);
  pane->SelectViewTool(tool);
  EventRecord event{};
  event.modifiers = modifiers;
  pane->DoKeyDown(key, 0, &event);
}

void ZoomIn(VLViewPane* pane) { pane->ZoomBy(2.0); }

std::vector<ViewRoute> ViewRoutes(VLDocument* document) {
  auto saved = std::make_shared<CViewInfo>();
  return {
      {"the zoom-out tool's double-click: the objects fitted (view tool 5)", nullptr,
       [](VLViewPane* p) {
         p->SetToolGroup(2);
         p->SelectViewTool(5);
       }},
      {"an import's fit", nullptr,
       [document](VLViewPane*) {
         const double box[6] = {-30, -20, 0, 40, 25, 12};
         document->GetViews()->FitViewToBox(box);
         document->GetViews()->RefreshView();
       }},
      {"the eye's centring", nullptr,
       [](VLViewPane* p) {
         p->LookAtModel();
         p->Refresh();
       }},
      {"the fit to the model", nullptr,
       [](VLViewPane* p) {
         p->FitViewToModel();
         p->Refresh();
       }},
      {"the zoom field at 200", nullptr, ZoomIn},
      {"the zoom-out tool (view tool 3)", nullptr,
       [](VLViewPane* p) {
         p->SetToolGroup(2);
         p->SelectViewTool(3);
       }},
      {"the whole window again (view tool 4)", ZoomIn,
       [](VLViewPane* p) {
         p->SetToolGroup(2);
         p->SelectViewTool(4);
       }},
      {"a scroll", ZoomIn, [](VLViewPane* p) { p->Scroll(40, 25, true); }},
      {"the scroll bars' ScrollTo", ZoomIn,
       [](VLViewPane* p) {
         LongPt at;
         p->GetPosition(&at);
         at.h += 35;
         at.v -= 20;
         p->ScrollTo(&at, true);
       }},
      {"the orbit tool's arrow key", nullptr, [](VLViewPane* p) { ViewToolKey(p, 0, kLeftArrowChar, 0); }},
      {"the orbit tool's tilt key", nullptr, [](VLViewPane* p) { ViewToolKey(p, 0, kUpArrowChar, 0); }},
      {"the look-around tool's arrow key", nullptr, [](VLViewPane* p) { ViewToolKey(p, 1, kRightArrowChar, 0); }},
      {"a walk by option-arrow", nullptr, [](VLViewPane* p) { ViewToolKey(p, 0, kUpArrowChar, optionKey); }},
      {"the window resized", nullptr,
       [](VLViewPane* p) {
         CWindow* window = p->GetWindow();
         window->SetSize(SInt16(window->GetWidth() - 60), SInt16(window->GetHeight() - 40));
         p->DrawAll(&p->paneRect);
       }},
      {"a saved view",
       [saved](VLViewPane* p) {
         p->SaveCurrentView(saved.get());
         p->DoCommand(6000);
       },
       [saved](VLViewPane* p) {
         p->RestoreSavedView(saved.get());
         p->Refresh();
       }},
      {"Views > Plan", nullptr, [](VLViewPane* p) { p->DoCommand(6000); }},
      {"sorted polygons", nullptr, [](VLViewPane* p) { p->DoCommand(6007); }},
      {"wireframe after sorted polygons", [](VLViewPane* p) { p->DoCommand(6007); },
       [](VLViewPane* p) { p->DoCommand(6006); }},
      {"shaded", nullptr, [](VLViewPane* p) { p->DoCommand(6013); }},
      {"wireframe after shaded", [](VLViewPane* p) { p->DoCommand(6013); }, [](VLViewPane* p) { p->DoCommand(6006); }},
      {"sorted polygons after shaded", [](VLViewPane* p) { p->DoCommand(6013); },
       [](VLViewPane* p) { p->DoCommand(6007); }},
      {"sorted polygons chosen again: wireframe", [](VLViewPane* p) { p->DoCommand(6007); },
       [](VLViewPane* p) { p->DoCommand(6007); }},
      {"sorted polygons chosen again after a zoom in them",
       [](VLViewPane* p) {
         p->DoCommand(6007);
         ZoomIn(p);
       },
       [](VLViewPane* p) { p->DoCommand(6007); }},
      {"shadows", nullptr, [](VLViewPane* p) { p->DoCommand(6009); }},
      {"wireframe after shadows", [](VLViewPane* p) { p->DoCommand(6009); },
       [](VLViewPane* p) { p->DoCommand(6006); }},
      {"the section plane's cut", nullptr, [](VLViewPane* p) { p->DoCommand(kCmdSectionCut); }},
  };
}

}  // namespace

// A block, and a group of two blocks (picked by its box while selected), cleared, the view
// changed by the route, Undo: each is drawn and picked as a fresh projection of the view shows it.
TEST_F(PutBackAfterViewChange, WhatUndoPutsBackAfterEachRouteOfViewChangeIsDrawnAndPickedInTheViewShownSince) {
  const std::size_t routes = ViewRoutes(nullptr).size();
  for (const auto what : {PutBack::kLeftBlock, PutBack::kGroup})
    for (const bool second : {false, true})
      for (std::size_t i = 0; i < routes; ++i) {
        OpenNewDocument();
        const ViewRoute route = ViewRoutes(document)[i];
        SCOPED_TRACE(std::string(route.name) + (what == PutBack::kGroup ? ", a group" : ", a block") +
                     (second ? ", in a second window" : ", in the document's window"));
        MakeModel(what);
        if (second) {
          OpenPlanWindow();
          ASSERT_NE(gCurrentViewPane, pane);
        }
        VLViewPane* front = gCurrentViewPane;
        front->MarkObjectsChanged();
        front->Refresh();
        Pump();
        if (route.prepare) {
          route.prepare(front);
          Pump();
        }
        Run({kClear});
        route.change(front);
        Pump();
        ASSERT_EQ(gCurrentViewPane, front);
        Run({kUndo});
        ExpectDrawnAndPickedInItsView("after the view changed");
        EXPECT_TRUE(input.Done());
      }
}

// A slab reaching behind the eye is drawn by its edges clipped at the eye's near plane. Each
// display projects them with the rest of the view: in any display the slab is picked where the
// view shows it, and back in wireframe it is drawn as the view now is, not as wireframe last
// showed it.
TEST_F(DrawingBehind, AnObjectReachingBehindTheEyeIsDrawnAndPickedInTheViewShownWhateverTheDisplay) {
  struct Display {
    const char* name;
    long into, back;
  };
  const Display displays[] = {
      {"sorted polygons, chosen again", 6007, 6007},
      {"shaded, chosen again", 6013, 6013},
      {"sorted polygons, then wireframe", 6007, 6006},
      {"shadows, then wireframe", 6009, 6006},
  };
  const ViewRoute changes[] = {
      {"a zoom", nullptr, ZoomIn},
      {"the orbit tool's arrow key", nullptr, [](VLViewPane* p) { ViewToolKey(p, 0, kLeftArrowChar, 0); }},
  };
  for (const Display& display : displays)
    for (const ViewRoute& change : changes) {
      SCOPED_TRACE(std::string(display.name) + ", " + change.name);
      OpenNewDocument();
      VLArray* list = document->GetObjectList();
      VLUser3DObject* slab = AppendBox(list, Vector3d{-400, -400, -1}, Vector3d{400, 400, 0});
      AppendBox(list, Vector3d{-3, -3, 0}, Vector3d{3, 3, 5});
      pane->MarkObjectsChanged();
      pane->Refresh();
      ASSERT_TRUE(pane->viewTransform->perspective);
      ASSERT_TRUE(slab->clippedEdges) << "the slab reaches behind the eye";
      document->DoCommand(display.into);
      Pump();
      change.change(pane);
      Pump();
      pane->TakeProjection();  // as a click does first
      const std::vector<Rect> inDisplay = PartBounds(document);
      document->DoCommand(display.back);
      Pump();
      ASSERT_TRUE(gWireframeMode);
      pane->TakeProjection();
      const std::vector<UInt8> shown = OffscreenBytes(pane);
      const std::vector<Rect> back = PartBounds(document);
      pane->MarkObjectsChanged();
      pane->Refresh();
      const std::vector<Rect> fresh = PartBounds(document);
      EXPECT_TRUE(OffscreenBytes(pane) == shown) << "drawn back in wireframe as a fresh projection draws it";
      ASSERT_EQ(fresh.size(), 2u);
      for (std::size_t i = 0; i < fresh.size(); ++i) {
        EXPECT_TRUE(inDisplay[i] == fresh[i]) << "object " << i << " picked in the display by (" << inDisplay[i].left
                                              << ", " << inDisplay[i].top << ") to (" << inDisplay[i].right << ", "
                                              << inDisplay[i].bottom << "), a fresh projection's (" << fresh[i].left
                                              << ", " << fresh[i].top << ") to (" << fresh[i].right << ", "
                                              << fresh[i].bottom << ")";
        EXPECT_TRUE(back[i] == fresh[i]) << "object " << i << " picked back in wireframe";
      }
    }
}
