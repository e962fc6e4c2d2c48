// The duplicator's commands through the document and the views layer's tasks: duplicate, the
// linear, circular and swept arrays, wallify and extending to the nearest face, each undone and
// redone to the same objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CApplication.h"
#include "CDuplicator.h"
#include "CException.h"
#include "CTask.h"
#include "Commands.h"
#include "FailingAllocations.h"
#include "MenuCommands.h"
#include "ModelTestSupport.h"
#include "OpeningTestSupport.h"
#include "PaneDocumentFixture.h"
#include "TaskTestSupport.h"
#include "VLOpening.h"
#include "tasks/CCircularDupTask.h"
#include "tasks/CLinearDupTask.h"
#include "tasks/CScaleTask.h"
#include "tasks/CWallifyTask.h"

namespace {

// An object that makes copies of its own class, until the budget of copies runs out.
class Copier : public VLUser3DObject {
 public:
  static inline int budget = 1000;
  void DuplicateMoved(VLUser3DObject** copy, const Vector3d* offset) override {
    *copy = nullptr;
    if (budget-- <= 0) return;
    *copy = MakeCopy(new Copier);
    (*copy)->Select();
    (*copy)->Move(offset);
  }
};

class ArrayCommands : public PaneDocumentFixture {
 protected:
  VLCube* Block(const Vector3d& lo, const Vector3d& hi) {
    auto* cube = new VLCube;
    Vector3d corners[boxlayout::kCorners];
    boxlayout::CornersOfExtent(lo, hi, corners);
    EXPECT_TRUE(cube->SetCorners(corners));
    cube->phase = 1;
    document->GetObjectList()->AppendPointer(cube);
    cube->Select();
    return cube;
  }
  // Every model object out of the document and disposed.
  void ClearModel() {
    for (VLUser3DObject* object : ModelObjects(document)) {
      object->Deselect();
      document->GetObjectList()->Remove(object);
      object->Dispose();
    }
  }
  // The model as the multiset of its objects' records.
  std::vector<std::string> Records() const {
    std::vector<std::string> records;
    for (VLUser3DObject* object : ModelObjects(document)) records.push_back(tasktest::RecordOf(object));
    std::sort(records.begin(), records.end());
    return records;
  }
  std::vector<VLUser3DObject*> Selected() const {
    std::vector<VLUser3DObject*> selected;
    VLArray* list = document->GetSelectionList();
    for (long i = 1; i <= list->GetNumItems(); ++i) selected.push_back(static_cast<VLUser3DObject*>(list->PointerAt(i)));
    return selected;
  }
  CTask* LastTask() const { return gApplication->GetLastTask(); }
  // The array dialog's count and two or three values, then OK.
  void ArrayDialog(const std::vector<std::string>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) input.Tab();
      input.Replace(values[i]);
    }
    input.Return();
  }
  // A click in the middle of the view pane: the picked centre.
  void ClickPane() {
    input.Then([] {
      EventRecord e;
      e.what = mouseDown;
      e.where = Point{400, 400};
      vlui::PostEvent(e);
    });
  }
  // Undo and redo, each compared with the model it should give back.
  void ExpectUndoAndRedo(const std::vector<std::string>& before, const std::vector<std::string>& after,
                         const std::string& what) {
    document->DoCommand(cmdUndo);
    EXPECT_EQ(Records(), before) << what << " undone";
    document->DoCommand(cmdUndo);
    EXPECT_EQ(Records(), after) << what << " redone";
  }
};

}  // namespace

TEST_F(ArrayCommands, EachCommandReplacesTheSelectionAndUndoesToTheSameObjects) {
  const struct {
    const char* what;
    long command;
    std::vector<std::string> dialog;
    bool pick;
    SInt16 name;
    std::size_t objects;  // after the command
  } cases[] = {
      {"duplicate", cmdDuplicate, {}, false, 6, 2},
      {"linear array", cmdLinearArray, {"3", "2", "0", "0"}, false, 20, 3},
      {"circular array", cmdCircularArray, {"4", "90", "1"}, true, 19, 4},
      {"wallify", cmdWallify, {"0.5"}, false, 8, 4},
  };
  for (const auto& c : cases) {
    ClearModel();
    VLCube* block = Block({0, 0, 0}, {10, 6, 3});
    const std::vector<std::string> before = Records();
    if (!c.dialog.empty()) ArrayDialog(c.dialog);
    if (c.pick) ClickPane();
    document->DoCommand(c.command);
    EXPECT_TRUE(input.Done()) << c.what;
    const std::vector<VLUser3DObject*> now = ModelObjects(document);
    ASSERT_EQ(now.size(), c.objects) << c.what;
    ASSERT_NE(LastTask(), nullptr) << c.what;
    EXPECT_EQ(LastTask()->GetNameIndex(), c.name) << c.what;
    // The duplicate keeps the object; the others replace it.
    EXPECT_EQ(std::count(now.begin(), now.end(), block), c.command == cmdDuplicate ? 1 : 0) << c.what;
    EXPECT_EQ(Selected().size(), c.command == cmdDuplicate ? 1u : c.objects) << c.what;
    ExpectUndoAndRedo(before, Records(), c.what);
  }
}

TEST_F(ArrayCommands, TheDuplicateOfAnOpeningIsOnTheSameOwnerAndUndoReselectsTheSource) {
  VLOpeningOwner* wall = openingtest::Wall().release();
  document->GetObjectList()->AppendPointer(wall);
  VLOpening* window = openingtest::Window(wall, 2, 1, 4, 2);
  ASSERT_NE(window, nullptr);
  window->Select();
  ASSERT_EQ(wall->Openings().size(), 1u);
  document->DoCommand(cmdDuplicate);
  ASSERT_EQ(wall->Openings().size(), 2u);
  VLOpening* copy = wall->Openings()[1] == window ? wall->Openings()[0] : wall->Openings()[1];
  EXPECT_EQ(wall->GetCurrentOpening(), copy);
  EXPECT_EQ(ModelObjects(document).size(), 1u);
  document->DoCommand(cmdUndo);
  ASSERT_EQ(wall->Openings().size(), 1u);
  EXPECT_EQ(wall->GetCurrentOpening(), window);
  document->DoCommand(cmdUndo);
  EXPECT_EQ(wall->Openings().size(), 2u);
}

TEST_F(ArrayCommands, TheSweptArrayReplacesTheObjectByItsRing) {
  modeltest::DrawingRoles roles(0, 1, 2);
  VLCube* block = Block({-1, 5, 0}, {1, 7, 1});
  const std::vector<std::string> before = Records();
  CDuplicator* duplicator = document->GetDuplicator();
  duplicator->SetCount(8);
  duplicator->SetAngle(45);
  // The task as the command makes it, about the origin.
  CCircularDupTask task;
  task.Init(21);
  task.SetDuplicator(duplicator);
  duplicator->SetSweep(true);
  task.SetPoint({0, 0, 0});
  task.Do();
  EXPECT_EQ(ModelObjects(document).size(), 8u);
  const std::vector<std::string> ring = Records();
  task.Undo();
  EXPECT_EQ(Records(), before);
  EXPECT_EQ(ModelObjects(document), std::vector<VLUser3DObject*>{block});
  task.Undo();
  EXPECT_EQ(Records(), ring);

  // An object the sweep makes nothing of stays, selected, in its place.
  VLCube* across = Block({-1, -1, 0}, {1, 1, 1});
  VLCube* other = Block({5, 5, 5}, {6, 6, 6});
  other->Deselect();
  for (VLUser3DObject* segment : ModelObjects(document)) segment->Deselect();
  across->Select();
  CCircularDupTask none;
  none.Init(21);
  none.SetDuplicator(duplicator);
  none.SetPoint({0, 0, 0});
  const std::vector<VLUser3DObject*> order = ModelObjects(document);
  none.Do();
  EXPECT_EQ(ModelObjects(document), order);
  EXPECT_TRUE(across->selected);
  EXPECT_EQ(none.GetReplaced(), nullptr);
}

TEST_F(ArrayCommands, SelectedPlanesStayAtTheirPositionsAndOnlyTheBlockIsReplaced) {
  modeltest::DrawingRoles roles(0, 1, 2);
  CDuplicator* duplicator = document->GetDuplicator();
  duplicator->SetCount(3);
  duplicator->SetAngle(45);
  duplicator->SetWallThickness(0.5);
  for (int kind = 0; kind < 3; ++kind) {
    ClearModel();
    VLArray* list = document->GetObjectList();
    VLUser3DObject* section = static_cast<VLUser3DObject*>(list->PointerAt(1));
    VLUser3DObject* working = static_cast<VLUser3DObject*>(list->PointerAt(2));
    VLCube* block = Block({-1, 5, 0}, {1, 7, 1});
    section->Select();
    working->Select();
    CObjectReplacementTask* task = kind == 0 ? static_cast<CObjectReplacementTask*>(new CLinearDupTask)
                                   : kind == 1 ? static_cast<CObjectReplacementTask*>(new CCircularDupTask)
                                               : new CWallifyTask;
    task->Init(1);
    duplicator->SetSweep(kind == 1);
    task->SetDuplicator(duplicator);
    task->SetPoint({0, 0, 0});
    task->Do();
    EXPECT_EQ(list->PointerAt(1), section) << kind;
    EXPECT_EQ(list->PointerAt(2), working) << kind;
    EXPECT_EQ(task->GetReplaced()->GetNumItems(), 1) << kind;
    EXPECT_EQ(task->GetReplaced()->PointerAt(1), block) << kind;
    EXPECT_EQ(ModelObjects(document).size(), kind == 2 ? 4u : 3u) << kind;
    section->Deselect();
    working->Deselect();
    task->Dispose();
  }
}

TEST_F(ArrayCommands, AnObjectThatMakesNoArrayStaysInItsPlaceSelectedAndTheRestAreRecorded) {
  // The objects are replaced from the last to the first: the copier makes no second copy, after
  // the block's copies were made.
  auto* copier = new Copier;
  modeltest::MakeBlock(copier);
  copier->phase = 1;
  document->GetObjectList()->AppendPointer(copier);
  copier->Select();
  VLCube* block = Block({0, 0, 0}, {1, 1, 1});
  Copier::budget = 1;  // its second copy fails
  ArrayDialog({"3", "2", "0", "0"});
  document->DoCommand(cmdLinearArray);
  const std::vector<VLUser3DObject*> now = ModelObjects(document);
  ASSERT_EQ(now.size(), 4u);
  EXPECT_EQ(now.front(), copier);
  EXPECT_TRUE(copier->selected);
  auto* task = dynamic_cast<CObjectReplacementTask*>(LastTask());
  ASSERT_NE(task, nullptr);
  ASSERT_EQ(task->GetReplaced()->GetNumItems(), 1);
  EXPECT_EQ(task->GetReplaced()->PointerAt(1), block);
  EXPECT_EQ(task->GetReplacing()->GetNumItems(), 3);
}

TEST_F(ArrayCommands, MemoryRunningOutInATaskPutsTheObjectBackAndLeavesNothingBehind) {
  modeltest::DrawingRoles roles(0, 1, 2);
  CDuplicator* duplicator = document->GetDuplicator();
  duplicator->SetCount(4);
  duplicator->SetAngle(90);
  duplicator->SetWallThickness(0.5);
  for (int kind = 0; kind < 2; ++kind) {
    VLCube* block = Block({-1, 5, 0}, {1, 7, 1});
    const std::vector<std::string> before = Records();
    bool completed = false;
    for (long allowed = 0; !completed; ++allowed) {
      ASSERT_LT(allowed, 3000);
      CObjectReplacementTask* task =
          kind == 0 ? static_cast<CObjectReplacementTask*>(new CCircularDupTask) : new CWallifyTask;
      task->Init(1);
      duplicator->SetSweep(true);
      task->SetDuplicator(duplicator);
      task->SetPoint({0, 0, 0});
      try {
        vltest::FailingAllocations failing(allowed);
        task->Do();
        completed = true;
      } catch (...) {  // a class-library failure, or std::bad_alloc
        EXPECT_EQ(Records(), before) << kind << " " << allowed;
        EXPECT_EQ(ModelObjects(document).back(), block) << allowed;
        EXPECT_TRUE(block->selected) << allowed;
        EXPECT_EQ(Selected().size(), 1u) << allowed;
      }
      if (completed) {
        task->Undo();
        EXPECT_EQ(Records(), before);
      }
      task->Dispose();
    }
    ClearModel();
  }
}

TEST_F(ArrayCommands, ExtendingMovesEverySelectedObjectAndOneUndoRestoresThemAll) {
  // Two blocks below a slab and beside a wall: up they reach the slab, along +x the wall.
  VLCube* slab = Block({-5, -5, 4}, {15, 15, 5});
  VLCube* wall = Block({12, -5, 0}, {13, 15, 4});
  slab->Deselect();
  wall->Deselect();
  VLCube* a = Block({0, 0, 0}, {1, 1, 1});
  VLCube* b = Block({3, 0, 0}, {4, 1, 2});
  const std::vector<std::string> before = Records();
  // Up both reach the slab; along +x the first stops at the second, which reaches the wall.
  // The other ways only the exchange is checked.
  const struct {
    long command;
    SInt16 axis;  // the largest coordinate on it, of the first and the second block
    double first, second;
  } cases[] = {{5021, 2, 4, 4}, {5022, 2, 1, 2}, {5023, 1, 1, 1}, {5024, 1, 1, 1}, {5025, 0, 3, 12}, {5026, 0, 1, 4}};
  for (const auto& c : cases) {
    document->DoCommand(c.command);
    ASSERT_NE(LastTask(), nullptr);
    EXPECT_EQ(LastTask()->GetNameIndex(), 18);
    if (c.command == 5021 || c.command == 5025) {
      EXPECT_NEAR(a->ExtremeCoordinate(c.axis, true), c.first, 1e-9) << c.command;
      EXPECT_NEAR(b->ExtremeCoordinate(c.axis, true), c.second, 1e-9) << c.command;
    }
    ExpectUndoAndRedo(before, Records(), std::to_string(c.command));
    document->DoCommand(cmdUndo);
    EXPECT_EQ(Records(), before) << c.command;
  }
}

TEST_F(ArrayCommands, WithNothingSelectedTheCommandsAreDisabledAndMakeNoTask) {
  VLCube* block = Block({0, 0, 0}, {1, 1, 1});
  // The menu's items; the swept array and extending are sent as commands or keys.
  const std::vector<long> items{cmdDuplicate, cmdLinearArray, cmdCircularArray, cmdWallify};
  const std::vector<long> commands{cmdDuplicate, cmdLinearArray, cmdCircularArray, cmdWallify, cmdSweptArray,
                                   5021, 5022, 5023, 5024, 5025, 5026};
  EXPECT_EQ(Enabled(items), items);
  block->Deselect();
  EXPECT_EQ(Enabled(items), std::vector<long>{});
  const std::vector<std::string> before = Records();
  for (long command : commands) {
    document->DoCommand(command);
    EXPECT_EQ(LastTask(), nullptr) << command;
    EXPECT_EQ(Records(), before) << command;
  }
  EXPECT_EQ(vlui::BeepCount(), 0);
}

TEST_F(ArrayCommands, AWallifyThatMakesNoWallsLeavesNothingToUndo) {
  // A wall with a window: the thickness accepted, then the question about its openings
  // cancelled. The wall stays as it was, and no task is kept.
  auto* wall = openingtest::Wall().release();
  document->GetObjectList()->AppendPointer(wall);
  ASSERT_NE(openingtest::Window(wall, 2, 1, 4, 2), nullptr);
  wall->currentOpening = -1;
  wall->Select();
  const std::vector<std::string> before = Records();
  input.Replace("0.5");
  input.Return();
  input.Escape();
  document->DoCommand(cmdWallify);
  EXPECT_TRUE(input.Done());
  EXPECT_EQ(LastTask(), nullptr);
  EXPECT_EQ(Records(), before);
  EXPECT_EQ(Selected(), std::vector<VLUser3DObject*>{wall});
  EXPECT_EQ(vlui::BeepCount(), 0);
}

// Memory running out at each step of each command that replaces the selection, and of its Undo
// and Redo: every step either completes or leaves the object list (its order too), the selection
// and the current opening exactly as they were, and the task holds what it held.
TEST_F(ArrayCommands, MemoryRunningOutAtAnyStepOfAReplacementChangesNothingOrCompletes) {
  modeltest::DrawingRoles roles(0, 1, 2);
  CDuplicator* duplicator = document->GetDuplicator();
  duplicator->SetCount(3);
  duplicator->SetAngle(90);
  duplicator->SetWallThickness(0.5);
  enum Kind { kLinear, kCircular, kSwept, kWallify, kScale };
  const char* names[] = {"linear array", "circular array", "swept array", "wallify", "scale"};
  for (Kind kind : {kLinear, kCircular, kSwept, kWallify, kScale}) {
    ClearModel();
    // Enough objects that the lists grow and shrink on the way; one of them left unselected in
    // the middle, and a wall whose window is the current opening (the scale copies the window).
    std::vector<VLCube*> blocks;
    for (int i = 0; i < 6; ++i) blocks.push_back(Block({-1.0 + 3 * i, 5, 0}, {1.0 + 3 * i, 7, 1}));
    blocks[2]->Deselect();
    VLOpeningOwner* wall = openingtest::Wall().release();
    document->GetObjectList()->AppendPointer(wall);
    VLOpening* window = openingtest::Window(wall, 2, 1, 4, 2);
    ASSERT_NE(window, nullptr);
    if (kind == kScale) window->Select();
    // Each object in list order, short: its record's hash, whether selected, and of the wall its
    // current opening and openings; then the selection's count.
    const auto state = [&] {
      std::vector<std::string> all;
      for (VLUser3DObject* object : ModelObjects(document)) {
        char line[64];
        std::snprintf(line, sizeof line, "%08zx%s", std::hash<std::string>{}(tasktest::RecordOf(object)) & 0xffffffffu,
                      object->selected ? "+" : "-");
        all.push_back(line);
      }
      all.push_back("wall " + std::to_string(wall->currentOpening) + "/" + std::to_string(wall->Openings().size()));
      all.push_back("selected " + std::to_string(Selected().size()));
      return all;
    };
    // The same wherever each object is in the list: what a completed Undo or Redo gives back.
    const auto whole = [&](std::vector<std::string> all) {
      std::sort(all.begin(), all.end());
      return all;
    };
    const std::vector<VLUser3DObject*> order = ModelObjects(document);
    const std::vector<std::string> before = state();
    const auto make = [&]() -> CObjectReplacementTask* {
      CObjectReplacementTask* task = kind == kLinear || kind == kCircular || kind == kSwept
                                         ? (kind == kLinear ? static_cast<CObjectReplacementTask*>(new CLinearDupTask)
                                                            : new CCircularDupTask)
                                     : kind == kWallify ? static_cast<CObjectReplacementTask*>(new CWallifyTask)
                                                        : new CScaleTask;
      task->Init(1);
      duplicator->SetSweep(kind == kSwept);
      task->SetDuplicator(kind == kScale ? nullptr : duplicator);
      task->SetPoint(kind == kScale ? Vector3d{2, 2, 2} : Vector3d{0, 0, 0});
      return task;
    };
    CObjectReplacementTask* task = nullptr;
    long failures = 0;
    for (long allowed = 0; !task; ++allowed) {
      ASSERT_LT(allowed, 20000) << names[kind];
      CObjectReplacementTask* trying = make();
      try {
        vltest::FailingAllocations failing(allowed);
        trying->Do();
        task = trying;
      } catch (...) {  // a class-library failure, or std::bad_alloc
        ++failures;
        EXPECT_EQ(state(), before) << names[kind] << " failing after " << allowed;
        EXPECT_EQ(ModelObjects(document), order) << names[kind] << " failing after " << allowed;
        trying->Dispose();
      }
    }
    EXPECT_GT(failures, 0) << names[kind];
    ASSERT_NE(task->GetReplaced(), nullptr) << names[kind];
    const std::vector<std::string> after = state();
    EXPECT_NE(after, before) << names[kind];
    // Undo, then Redo, each refused at every step until it completes.
    for (const std::vector<std::string>& to : {before, after}) {
      const std::vector<std::string> from = state();
      for (long allowed = 0;; ++allowed) {
        ASSERT_LT(allowed, 20000) << names[kind];
        try {
          vltest::FailingAllocations failing(allowed);
          task->Undo();
          break;
        } catch (...) {
          EXPECT_EQ(state(), from) << names[kind] << " exchange failing after " << allowed;
        }
      }
      EXPECT_EQ(whole(state()), whole(to)) << names[kind];
    }
    task->Dispose();
  }
}
