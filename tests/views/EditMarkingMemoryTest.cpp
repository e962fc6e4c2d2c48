// Memory that runs out at each step of an edit that changes the model and then shows it: the Undo
// and Redo of tasks, Paste, Cut, Hide, Swap Hidden, Show All, values typed into Object Info,
// Settings > Phases > Apply, and an object drawn with each drawing tool. Each run either leaves
// the document as it was, its last task's direction and the selection included, or completes the
// edit whole; and whenever the document differs from before it is marked changed, so that Close
// and Quit ask about it. A drawing refused leaves nothing of the object it was making: a drawn
// object that stays is whole and keeps its Undo, and a tool of several presses keeps what the
// presses before made.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "AlertAnswers.h"
#include "BoxLayout.h"
#include "CApplication.h"
#include "CClipboard.h"
#include "CFeetInchesPane.h"
#include "CTask.h"
#include "Commands.h"
#include "Events.h"
#include "FailingAllocations.h"
#include "HeldDrag.h"
#include "MenuCommands.h"
#include "OpeningTestSupport.h"
#include "PaneDocumentFixture.h"
#include "PhasesWindowLink.h"
#include "QuickDraw.h"
#include "Scrap.h"
#include "Ticks.h"
#include "Unwinding.h"
#include "VLCube.h"
#include "VLPolylineOpening.h"
#include "VLViewTransform.h"
#include "ViewConventions.h"
#include "WrittenText.h"
#include "palettes/CObjectInfoBox.h"
#include "palettes/CPhasesWindow.h"
#include "pane/VLCrosshairCursor.h"
#include "tasks/CGroupTask.h"

namespace {

class EditMarkingMemory : public PaneDocumentFixture {
 protected:
  enum : long { cmdHide = 5009, cmdShowAll = 5010, cmdSwapHidden = 5011, cmdObjectInfo = 4002, cmdPhases = 4013 };

  // The model objects by their places: two blocks, a wall with a window, a wall with a polyline
  // opening and a group of a group; `extra` blocks after them.
  enum : std::size_t { kBlockA, kBlockB, kWindowWall, kOutlineWall, kGroups };

  // No model object, no task, and the document unchanged.
  void ClearModel() {
    DisposeModel();
    document->SetChanged(false);
  }
  // A fresh model with no task, nothing selected and the document unchanged.
  void MakeModel(int extra = 0) {
    ClearModel();
    AddBlock({0, 0, 0}, {1, 1, 1});
    AddBlock({3, 0, 0}, {4, 1, 1});
    openingtest::OwnerPtr windowWall = openingtest::Wall();
    EXPECT_NE(openingtest::Window(windowWall.get(), 1, 1, 2, 2), nullptr);
    Append(windowWall.release(), {0, 5, 0});
    openingtest::OwnerPtr outlineWall = openingtest::Wall();
    std::vector<Vector3d> outline{{1, 0, 2}, {2, 0, 2}, {2, 0, 1}, {1, 0, 1}};
    auto* opening = new VLPolylineOpening;
    EXPECT_TRUE(
        opening->PlaceOutline(SInt16(outline.size()), outline.data(), openingtest::kWallFront, outlineWall.get()));
    Append(outlineWall.release(), {0, 10, 0});
    // Two blocks grouped, then grouped again with a third, by the grouping task alone (the
    // command would draw the window each time).
    Deselect();
    AddBlock({20, 0, 0}, {21, 1, 1})->Select();
    AddBlock({23, 0, 0}, {24, 1, 1})->Select();
    Group();
    AddBlock({26, 0, 0}, {27, 1, 1})->Select();
    Group();
    EXPECT_EQ(ModelObjects(document).size(), std::size_t(kGroups + 1));
    for (int i = 0; i < extra; ++i) AddBlock({30.0 + 2 * i, 0, 0}, {31.0 + 2 * i, 1, 1});
    Deselect();
    gApplication->KeepTask(nullptr, nullptr);
    document->SetChanged(false);
  }
  static VLCube* NewBlock(Vector3d lo, Vector3d hi) {
    auto* cube = new VLCube;
    Vector3d corners[boxlayout::kCorners];
    boxlayout::CornersOfExtent(lo, hi, corners);
    EXPECT_TRUE(cube->SetCorners(corners));
    cube->phase = 1;
    return cube;
  }
  void Group() {
    Owned<CGroupTask> grouping(new CGroupTask);
    grouping->IGroupTask(CGroupTask::kGroupName);
    grouping->Do();
  }
  VLUser3DObject* AddBlock(Vector3d lo, Vector3d hi) { return Append(NewBlock(lo, hi), {0, 0, 0}); }
  VLUser3DObject* Append(VLUser3DObject* object, Vector3d offset) {
    object->Move(&offset);
    object->phase = 1;
    document->GetObjectList()->AppendPointer(object);
    return object;
  }
  VLUser3DObject* Model(std::size_t place) const { return ModelObjects(document).at(place); }
  void Deselect() {
    for (VLUser3DObject* object : ModelObjects(document))
      if (object->selected) object->Deselect();
  }
  void Select(const std::vector<std::size_t>& places) {
    Deselect();
    for (std::size_t place : places) Model(place)->Select();
  }

  // What Save would write, which objects are selected and hidden, and the last task and which
  // way it stands.
  struct State {
    std::string file;
    std::vector<long> selected, hidden;
    bool task = false, undone = false;
    bool operator==(const State&) const = default;
  };
  friend void PrintTo(const State& state, std::ostream* out) {
    *out << state.file.size() << " bytes saved, selected at";
    for (long place : state.selected) *out << " " << place;
    *out << ", hidden at";
    for (long place : state.hidden) *out << " " << place;
    *out << (state.task ? state.undone ? ", a task undone" : ", a task" : ", no task");
  }
  State Now() const {
    State state;
    state.file = vltest::WrittenText([&](std::FILE* file) { document->WriteText(file, "model.vl"); });
    const std::vector<VLUser3DObject*> objects = ModelObjects(document);
    for (std::size_t i = 0; i < objects.size(); ++i) {
      if (objects[i]->selected) state.selected.push_back(long(i));
      if (objects[i]->hidden) state.hidden.push_back(long(i));
    }
    const CTask* task = gApplication->GetLastTask();
    state.task = task != nullptr;
    state.undone = task && task->IsUndone();
    return state;
  }
  // A command given from a model of MakeModel(extra) after the first steps, each failing step
  // in turn.
  struct Row {
    const char* what;
    int extra;
    std::vector<std::function<void()>> first;
    long command;
  };
  std::function<void()> Giving(long command) {
    return [this, command] { document->DoCommand(command); };
  }
  std::function<void()> Selecting(std::vector<std::size_t> places) {
    return [this, places] { Select(places); };
  }
  std::function<void()> Aligning() {
    return [this] { pane->DoCommand(kCmdFirstAlignment); };
  }
  // The first selected object deselected, the rest staying.
  std::function<void()> DeselectingFirst() {
    return [this] {
      for (VLUser3DObject* object : ModelObjects(document))
        if (object->selected) {
          object->Deselect();
          return;
        }
    };
  }
  void ExpectRow(const Row& row) {
    const auto setUp = [&] {
      MakeModel(row.extra);
      for (const auto& step : row.first) step();
      document->SetChanged(false);
    };
    ExpectWholeAndMarked(row.what, setUp, Giving(row.command));
  }

  // An empty model seen in plan, the drawing tool chosen; an outline or a chain left open before
  // is ended first, while its objects are in the model.
  void PlanWithTool(SInt16 tool) {
    pane->SelectDrawingTool(0);
    ClearModel();
    const Vector3d min{-10, -10, 0}, max{30, 15, 5};
    pane->viewTransform->InitViewsForBox(&min, &max);
    pane->SetPlanView();
    pane->SetToolGroup(1);
    pane->SelectDrawingTool(tool);
    pane->MarkObjectsChanged();
    pane->Refresh();
    document->SetChanged(false);
  }
  // Every model object has some size: none has all its points at one place.
  void ExpectNoObjectWithoutSize(const std::string& where) const {
    for (VLUser3DObject* object : ModelObjects(document)) {
      double lo[3], hi[3];
      object->GetBounds(&lo[0], &lo[1], &lo[2], &hi[0], &hi[1], &hi[2]);
      EXPECT_FALSE(lo[0] == hi[0] && lo[1] == hi[1] && lo[2] == hi[2])
          << where << ": an object of no size at " << lo[0] << " " << lo[1] << " " << lo[2];
    }
  }
  // The clipboard's picture.
  static std::string ScrapPicture() {
    Handle bytes = PortAllocHandle(0);
    const SInt32 length = PortGetScrap(bytes, FourCC("PICT"), nullptr);
    std::string picture = length > 0 ? std::string(*bytes, std::size_t(length)) : std::string();
    PortFreeHandle(bytes);
    return picture;
  }

  static std::size_t AlertCount() { return vltest::AlertAnswers::Texts("alert").size(); }
  static std::string LastAlert() {
    const std::vector<std::string> texts = vltest::AlertAnswers::Texts("alert");
    return texts.empty() ? std::string() : texts.back();
  }

  // Fails each allocation of the step in turn, from the state setUp makes, until the step
  // completes. After each run the document is marked changed whenever it is not as it was, and a
  // refusal is told once; with `whole` the document is as it was or as the step leaves it.
  // `afterChange` checks more of a refused run that changed the document.
  // `between`: more states a refused run may leave whole (those of the steps of several presses).
  using AfterChange = std::function<void(const std::string& where, const State& before)>;
  void ExpectWholeAndMarked(const std::string& what, const std::function<void()>& setUp,
                            const std::function<void()>& step, const AfterChange& afterChange = nullptr,
                            bool whole = true, const std::vector<State>& between = {}) {
    setUp();
    const State before = Now();
    ASSERT_FALSE(document->IsChanged()) << what;
    step();
    const State done = Now();
    ASSERT_NE(done, before) << what;
    EXPECT_TRUE(document->IsChanged()) << what;
    long refusals = 0;
    for (long allowed = 0;; ++allowed) {
      ASSERT_LT(allowed, 20000) << what;
      const std::string where = what + " failing after " + std::to_string(allowed);
      setUp();
      ASSERT_EQ(Now(), before) << where;
      const std::size_t alerts = AlertCount();
      const bool completed = CatchFailures([&] {
        vltest::FailingAllocations failing(allowed);
        step();
      });
      const State after = Now();
      if (after != before) EXPECT_TRUE(document->IsChanged()) << where << ": changed but not marked";
      if (completed) {
        EXPECT_EQ(AlertCount(), alerts) << where;
        EXPECT_EQ(after, done) << where;
        break;
      }
      ++refusals;
      ASSERT_EQ(AlertCount(), alerts + 1) << where;
      EXPECT_NE(LastAlert().find(kNoMemory), std::string::npos) << where << ": " << LastAlert();
      if (after == before) continue;
      const bool betweenPresses = std::find(between.begin(), between.end(), after) != between.end();
      if (whole && !betweenPresses) EXPECT_EQ(after, done) << where << ": neither as it was nor whole";
      if (afterChange) afterChange(where, before);
    }
    EXPECT_GT(refusals, 0) << what;
  }
};

}  // namespace

TEST_F(EditMarkingMemory, EachFailingStepOfAnUndoOrRedoOfGroupingLeavesTheTaskAsItWasOrTurnedWholeAndMarked) {
  const std::vector<Row> rows = {
      {"undo of group", 0, {Selecting({kBlockA, kWindowWall, kGroups}), Giving(cmdGroup)}, cmdUndo},
      {"redo of group", 0, {Selecting({kBlockA, kWindowWall, kGroups}), Giving(cmdGroup), Giving(cmdUndo)}, cmdUndo},
      {"undo of ungroup", 0, {Selecting({kGroups}), Giving(cmdUngroup)}, cmdUndo},
  };
  for (const Row& row : rows) ExpectRow(row);
}

TEST_F(EditMarkingMemory, EachFailingStepOfAnUndoOrRedoOfDeleteAlignOrDuplicateLeavesTheTaskAsItWasOrTurnedWhole) {
  const std::vector<Row> rows = {
      {"redo of delete",
       0,
       {Selecting({kBlockA, kWindowWall, kOutlineWall, kGroups}), Giving(cmdClear), Giving(cmdUndo)},
       cmdUndo},
      {"undo of align", 0, {Selecting({kBlockA, kOutlineWall, kGroups}), Aligning()}, cmdUndo},
      {"redo of align", 0, {Selecting({kBlockA, kOutlineWall, kGroups}), Aligning(), Giving(cmdUndo)}, cmdUndo},
      {"duplicate", 0, {Selecting({kWindowWall, kOutlineWall, kGroups})}, cmdDuplicate},
      {"undo of duplicate, the selection shrunk",
       0,
       {Selecting({kBlockB, kWindowWall, kOutlineWall, kGroups}), Giving(cmdDuplicate), DeselectingFirst()},
       cmdUndo},
  };
  for (const Row& row : rows) ExpectRow(row);
}

TEST_F(EditMarkingMemory, EachFailingStepOnAModelLongerThanAListsStepLeavesItAsItWasOrWholeAndMarked) {
  // The object list grows by 50 items at a time.
  const std::vector<Row> rows = {
      {"undo of delete", 51, {Giving(cmdSelectAll), Giving(cmdClear)}, cmdUndo},
      {"redo of delete", 51, {Giving(cmdSelectAll), Giving(cmdClear), Giving(cmdUndo)}, cmdUndo},
  };
  for (const Row& row : rows) ExpectRow(row);
}

TEST_F(EditMarkingMemory, EachFailingStepOfPasteHideOrShowLeavesTheDocumentAsItWasOrWholeAndMarked) {
  MakeModel();
  Select({kWindowWall, kOutlineWall, kGroups});
  document->DoCommand(cmdCopy);
  const std::vector<Row> rows = {
      // The clipboard keeps its copies from one model to the next.
      {"paste", 0, {}, cmdPaste},
      {"hide", 0, {Selecting({kBlockA, kWindowWall, kGroups})}, cmdHide},
      {"swap hidden", 0, {Selecting({kBlockA, kGroups}), Giving(cmdHide)}, cmdSwapHidden},
      {"show all", 0, {Selecting({kBlockA, kGroups}), Giving(cmdHide)}, cmdShowAll},
  };
  for (const Row& row : rows) ExpectRow(row);
}

TEST_F(EditMarkingMemory, EachFailingStepOfValuesTypedIntoObjectInfoLeavesTheBlockAsItWasOrChangedAndMarked) {
  document->DoCommand(cmdObjectInfo);
  auto* palette = dynamic_cast<CObjectInfoBox*>(gObjectInfoBox);
  ASSERT_NE(palette, nullptr);
  const auto key = [](char key) {
    EventRecord event{};
    event.what = keyDown;
    event.message = UInt8(key);
    gCommandTarget->DoKeyDown(key, 0, &event);
  };
  const struct {
    const char* what;
    std::vector<SInt16> fields;
    std::string typed;
  } rows[] = {
      {"typed position and size", {CObjectInfoBox::kFieldX, CObjectInfoBox::kFieldEastWest}, "7"},
      {"typed name", {CObjectInfoBox::kNameField}, "Shed"},
  };
  for (const auto& row : rows) {
    // Block A alone selected and shown by the palette, the text typed into each field; Return
    // enters it.
    const auto setUp = [&] {
      MakeModel();
      Select({kBlockA});
      Pump();
      ASSERT_EQ(palette->GetShownObject(), Model(kBlockA));
      for (SInt16 field : row.fields) {
        palette->SelectField(field);
        for (char typed : row.typed) key(typed);
      }
      document->SetChanged(false);
    };
    // The palette gives the object its position, then its size: a failure between them leaves
    // it moved, and marked.
    ExpectWholeAndMarked(
        row.what, setUp, [&] { key(char(kReturnChar)); }, nullptr, false);
  }
}

TEST_F(EditMarkingMemory, EachFailingStepOfPhasesApplyKeepsEveryPhaseOrTakesTheEditWholeAndMarked) {
  document->DoCommand(cmdPhases);
  auto* window = dynamic_cast<CPhasesWindow*>(gPhasesWindow);
  ASSERT_NE(window, nullptr);
  VLIndexedCluster* phases = document->GetPhases();
  ASSERT_GE(phases->GetNumItems(), 2);
  std::vector<PhaseRecord> records(std::size_t(phases->GetNumItems()));
  std::vector<std::int32_t> keys;
  for (long i = 1; i <= phases->GetNumItems(); ++i) {
    phases->GetItem(&records[std::size_t(i - 1)], i);
    keys.push_back(phases->KeyAt(i));
  }
  // The document's own phases, the blocks in the last of them and block A selected; the window
  // shows them, then a new phase is added and every phase hidden.
  const auto setUp = [&] {
    MakeModel();
    while (phases->GetNumItems() > 0) phases->DeleteItem(phases->GetNumItems());
    for (std::size_t i = 0; i < records.size(); ++i) phases->Append(&records[i], keys[i]);
    for (VLUser3DObject* object : ModelObjects(document)) object->SetPhase(SInt16(keys.back()));
    Select({kBlockA});
    window->DoCommand(CPhasesWindow::cmdRevertPhases);
    window->DoCommand(CPhasesWindow::cmdNewPhase);
    window->DoCommand(CPhasesWindow::cmdHideAllPhases);
    document->SetChanged(false);
  };
  ExpectWholeAndMarked("phases apply", setUp, [&] { window->DoCommand(CPhasesWindow::cmdApplyPhases); });
  // Every phase the document had is there after any run.
  setUp();
  for (std::int32_t key : keys) EXPECT_NE(phases->IndexOfKey(key), 0) << key;
}

TEST_F(EditMarkingMemory, EachFailingStepOfABlockOrAnOpeningDrawnWithItsToolLeavesItUndoableAndMarked) {
  // A drag from one model point to another, in the pane's global coordinates.
  const auto path = [this](const Vector3d& from, const Vector3d& to, Point* press, int steps = 8) {
    std::vector<Point> points;
    pane->Prepare();
    for (int i = 0; i <= steps; ++i) {
      Vector3d model{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps,
                     from.z + (to.z - from.z) * i / steps};
      Vector3d screen;
      pane->viewTransform->ProjectPoint(&model, &screen);
      Point p{SInt16(screen.y + 0.5), SInt16(screen.x + 0.5)};
      if (i == 0) *press = p;
      PortLocalToGlobal(&p);
      points.push_back(p);
    }
    return points;
  };
  // The object drawn is whole and the last task's: Undo takes it out again.
  const auto undoable = [this](const std::string& where, const State& before) {
    ExpectNoObjectWithoutSize(where);
    document->DoCommand(cmdUndo);
    EXPECT_EQ(Now().file, before.file) << where << ", then undone";
  };

  // Each drag tool in plan from (-8, -8) to (-5, -6), on an empty model (each step of the drag
  // draws it).
  SInt16 tool = 0;
  const auto plan = [this, &tool] { PlanWithTool(tool); };
  plan();
  Point press{};
  const std::vector<Point> dragPath = path({-8, -8, 0}, {-5, -6, 0}, &press, 2);
  const Point dragPress = press;
  const auto drag = [&] {
    HeldDrag held(dragPath);
    pane->DoClick(dragPress, 0, 0);
  };
  const struct {
    const char* what;
    SInt16 tool;
  } dragTools[] = {// The block's drag is the rectangle's too, the cylinder's (whose first shape already takes
                   // memory) the arc's; the line tracks and ends its own way.
                   {"block", 0},
                   {"cylinder", 1},
                   {"line", 4}};
  for (const auto& row : dragTools) {
    tool = row.tool;
    ExpectWholeAndMarked(row.what, plan, drag, undoable);
  }

  // An opening dragged on the front of the wall with the window, the wall selected and seen from
  // the front: from (4, 5, 1) to (6, 5, 2).
  const auto front = [this] {
    MakeModel();
    Select({kWindowWall});
    const Vector3d min{-1, 4, 0}, max{11, 7, 4};
    pane->viewTransform->InitViewsForBox(&min, &max);
    for (SInt16 command = 6100; command <= 6103; ++command) {
      pane->SetElevationView(command);
      if (pane->viewTransform->planeNormal.y < -0.9) break;
    }
    pane->SetToolGroup(5);
    pane->SelectOpeningTool(0);
    pane->MarkObjectsChanged();
    pane->Refresh();
    document->SetChanged(false);
  };
  front();
  const std::vector<Point> openingPath = path({4, 5, 1}, {6, 5, 2}, &press);
  const Point openingPress = press;
  const auto drawOpening = [&] {
    HeldDrag drag(openingPath);
    pane->DoClick(openingPress, 0, 0);
  };
  ExpectWholeAndMarked("opening", front, drawOpening, undoable);
}

TEST_F(EditMarkingMemory, EachFailingStepOfAWallChainOrAnOutlineKeepsWhatThePressesBeforeMadeAndNothingOfNoSize) {
  // Single presses only: the wait for a second press of a double click is over at once.
  if (vlclock::IsVirtual()) vlclock::Advance(10 * PortDoubleClickTicks());
  SInt16 tool = 0;
  const auto plan = [this, &tool] { PlanWithTool(tool); };
  plan();
  // Pane points of model points in plan, and what pressing there does: a drag to the next point,
  // or a click.
  const auto at = [this](const Vector3d& model) {
    pane->Prepare();
    Vector3d screen;
    pane->viewTransform->ProjectPoint(&model, &screen);
    return Point{SInt16(screen.y + 0.5), SInt16(screen.x + 0.5)};
  };
  const auto global = [](Point p) {
    PortLocalToGlobal(&p);
    return p;
  };
  std::vector<std::vector<Point>> paths;
  const auto press = [&](std::vector<Vector3d> points) {
    std::vector<Point> path;
    for (const Vector3d& p : points) path.push_back(global(at(p)));
    paths.push_back(path);
    const std::size_t i = paths.size() - 1;
    const Point first = at(points.front());
    return std::function<void()>([this, &paths, i, first] {
      HeldDrag held(paths[i]);
      pane->DoClick(first, 0, 0);
    });
  };
  // `sized`: every press leaves objects of some size (an open outline's first corner has none).
  const struct {
    const char* what;
    SInt16 tool;
    bool sized;
    std::vector<std::function<void()>> presses;
  } rows[] = {
      // The first wall dragged, then the next toward the click.
      {"chain of walls", 6, true, {press({{-8, -8, 0}, {-5, -7.5, 0}, {-5, -7.5, 0}}), press({{-5, -3, 0}})}},
      {"polyline", 3, false, {press({{-8, -8, 0}}), press({{-5, -8, 0}})}},
  };
  for (const auto& row : rows) {
    tool = row.tool;
    // What each press leaves: a refused run may leave the document as one before it did.
    plan();
    std::vector<State> between;
    for (const auto& step : row.presses) {
      step();
      between.push_back(Now());
      if (row.sized) ExpectNoObjectWithoutSize(row.what + std::string(", a press done"));
    }
    const auto presses = [&] {
      for (const auto& step : row.presses) step();
    };
    ExpectWholeAndMarked(
        row.what, plan, presses,
        [&](const std::string& where, const State&) {
          if (row.sized) ExpectNoObjectWithoutSize(where);
        },
        true, between);
  }
}

TEST_F(EditMarkingMemory, EachFailingStepOfACutLeavesTheClipboardAsItWasOrHoldsTheCutObjects) {
  // Two blocks: the second on the clipboard, then the first cut.
  const auto setUp = [this] {
    ClearModel();
    AddBlock({0, 0, 0}, {1, 1, 1});
    AddBlock({3, 0, 0}, {4, 1, 1});
    Select({1});
    document->DoCommand(cmdCopy);
    Select({0});
    document->SetChanged(false);
  };
  setUp();
  const std::string picture = ScrapPicture();
  ASSERT_FALSE(picture.empty());
  // A Paste adds what the clipboard holds: the first block once the Cut is done, the second
  // while it is refused.
  const auto pasted = [this] {
    const std::vector<VLUser3DObject*> before = ModelObjects(document);
    document->DoCommand(cmdPaste);
    const std::vector<VLUser3DObject*> after = ModelObjects(document);
    if (after.size() != before.size() + 1) return std::string("pasted ") + std::to_string(after.size() - before.size());
    double lo[3], hi[3];
    after.back()->GetBounds(&lo[0], &lo[1], &lo[2], &hi[0], &hi[1], &hi[2]);
    return std::string(lo[0] == 0 ? "first" : lo[0] == 3 ? "second" : "other");
  };
  long refusals = 0;
  for (long allowed = 0;; ++allowed) {
    ASSERT_LT(allowed, 20000);
    const std::string where = "cut failing after " + std::to_string(allowed);
    setUp();
    const std::size_t alerts = AlertCount();
    const bool completed = CatchFailures([&] {
      vltest::FailingAllocations failing(allowed);
      document->DoCommand(cmdCut);
    });
    const bool cut = ModelObjects(document).size() == 1;
    EXPECT_EQ(document->IsChanged(), cut) << where;
    if (!completed) {
      ++refusals;
      ASSERT_EQ(AlertCount(), alerts + 1) << where;
      EXPECT_NE(LastAlert().find(kNoMemory), std::string::npos) << where << ": " << LastAlert();
    }
    if (!cut) EXPECT_EQ(ScrapPicture(), picture) << where << ": the clipboard's picture";
    EXPECT_EQ(pasted(), cut ? "first" : "second") << where;
    if (completed) {
      EXPECT_TRUE(cut) << where;
      break;
    }
  }
  EXPECT_GT(refusals, 0);
}
