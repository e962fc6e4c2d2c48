// The room an undoable step keeps before it changes the model: each step is given with the list
// it fills exactly full (as many items as its block has room for), so that the first item it
// puts in needs the block to grow, and every allocation from some point on refused, at each point
// in turn. A step that did not keep its room fails halfway there; each must complete whole, or be
// refused with the model, the selection and the last task as they were.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "AlertAnswers.h"
#include "BoxLayout.h"
#include "CApplication.h"
#include "CTask.h"
#include "Commands.h"
#include "FailingAllocations.h"
#include "MenuCommands.h"
#include "OpeningTestSupport.h"
#include "PaneDocumentFixture.h"
#include "Unwinding.h"
#include "VLCube.h"
#include "WrittenText.h"
#include "tasks/CGroupTask.h"
#include "tasks/CObjectChangedTask.h"

namespace {

class KeptRoomMemory : public PaneDocumentFixture {
 protected:
  // Which list the step fills: the object list or the selection.
  enum class Full { kObjects, kSelection };

  // Two blocks, a group of two blocks and a wall with a window; no task and nothing selected.
  enum : std::size_t { kBlockA, kBlockB, kGroup, kWall, kModelObjects };
  void MakeModel() {
    DisposeModel();
    // Both lists as a new document has them, whatever room the runs before made in them: the
    // planes alone, and nothing selected.
    for (VLArray* list : {document->GetObjectList(), document->GetSelectionList()}) {
      std::vector<void*> kept;
      for (long i = 1; i <= list->GetNumItems(); ++i) kept.push_back(list->PointerAt(i));
      list->IArray(list->GetItemSize(), list->GetBlockSize());
      for (void* item : kept) list->AppendPointer(item);
    }
    modelObjects.clear();
    modelObjects.push_back(AddBlock({0, 0, 0}));
    modelObjects.push_back(AddBlock({3, 0, 0}));
    VLUser3DObject* first = AddBlock({6, 0, 0});
    VLUser3DObject* second = AddBlock({9, 0, 0});
    first->Select();
    second->Select();
    Owned<CGroupTask> grouping(new CGroupTask);
    grouping->IGroupTask(CGroupTask::kGroupName);
    grouping->Do();
    modelObjects.push_back(ModelObjects(document).back());
    modelObjects.back()->Deselect();
    openingtest::OwnerPtr wall = openingtest::Wall();
    EXPECT_NE(openingtest::Window(wall.get(), 1, 1, 2, 2), nullptr);
    const Vector3d away{0, -5, 0};
    wall->Move(&away);
    wall->phase = 1;
    modelObjects.push_back(wall.get());
    document->GetObjectList()->AppendPointer(wall.release());
    gApplication->KeepTask(nullptr, nullptr);
  }
  VLUser3DObject* AddBlock(const Vector3d& at) {
    auto* cube = new VLCube;
    Vector3d corners[boxlayout::kCorners];
    boxlayout::CornersOfExtent(at, {at.x + 1, at.y + 1, at.z + 1}, corners);
    EXPECT_TRUE(cube->SetCorners(corners));
    cube->phase = 1;
    document->GetObjectList()->AppendPointer(cube);
    return cube;
  }
  void Select(const std::vector<std::size_t>& places) {
    for (VLUser3DObject* object : ModelObjects(document))
      if (object->selected) object->Deselect();
    for (std::size_t place : places) modelObjects.at(place)->Select();
  }

  // What Save would write, which objects are selected, and the last task and which way it stands.
  struct State {
    std::string file;
    std::vector<long> selected;
    const CTask* task = nullptr;
    bool undone = false;
    bool operator==(const State&) const = default;
  };
  friend void PrintTo(const State& state, std::ostream* out) {
    *out << state.file.size() << " bytes saved, selected at";
    for (long place : state.selected) *out << " " << place;
    *out << (state.task ? state.undone ? ", a task undone" : ", a task" : ", no task");
  }
  State Now() const {
    State state;
    state.file = vltest::WrittenText([&](std::FILE* file) { document->WriteText(file, "model.vl"); });
    const std::vector<VLUser3DObject*> objects = ModelObjects(document);
    for (std::size_t i = 0; i < objects.size(); ++i)
      if (objects[i]->selected) state.selected.push_back(long(i));
    state.task = gApplication->GetLastTask();
    state.undone = state.task && state.task->IsUndone();
    return state;
  }
  static bool SameButTheTask(State a, const State& b) {
    a.task = b.task;
    return a == b;
  }
  static std::size_t AlertCount() { return vltest::AlertAnswers::Texts("alert").size(); }
  static std::string LastAlert() {
    const std::vector<std::string> texts = vltest::AlertAnswers::Texts("alert");
    return texts.empty() ? std::string() : texts.back();
  }

  // A row: what is given first, without failures, from a model of MakeModel; then the step.
  struct Row {
    const char* what;
    Full full;
    std::vector<std::function<void()>> first;
    std::function<void()> step;
  };
  std::function<void()> Giving(long command) {
    return [this, command] { document->DoCommand(command); };
  }
  std::function<void()> Selecting(std::vector<std::size_t> places) {
    return [this, places] { Select(places); };
  }

  VLArray* ListOf(Full full) const {
    return full == Full::kObjects ? document->GetObjectList() : document->GetSelectionList();
  }
  // The row's model after its first steps, its list then filled with blocks (selected, for the
  // selection) up to the room it has but `spare` items: the step's first item (or the one after
  // the spare ones, when the step has changed the model already) needs the list to grow.
  void Prepare(const Row& row, long spare) {
    MakeModel();
    for (const auto& step : row.first) step();
    VLArray* list = ListOf(row.full);
    long added = 0;
    const auto add = [&] {
      VLUser3DObject* block = AddBlock({0, 2.0 * double(added++) + 10, 0});
      if (row.full == Full::kSelection) block->Select();
    };
    // A full list grows by its step first when it must keep room for one.
    while (list->GetNumItems() + spare > list->GetSlotCount()) add();
    while (list->GetNumItems() + spare < list->GetSlotCount()) add();
    document->SetChanged(false);
  }

  // Fails each allocation of the step in turn, every one after it refused too, until the step
  // completes: each run completes whole or is refused, told once, with everything as it was. The
  // list is full; the object list then has room for one item but not two, so that a step which
  // changed the model before its first item went in fails after that item.
  void ExpectWholeOrAsItWas(const Row& row) {
    ExpectWholeOrAsItWas(row, 0);
    // A selection of fifty is costly to run through every failure twice.
    if (row.full == Full::kObjects) ExpectWholeOrAsItWas(row, 1);
  }
  void ExpectWholeOrAsItWas(const Row& row, long spare) {
    Prepare(row, spare);
    const State before = Now();
    row.step();
    const State done = Now();
    ASSERT_NE(done, before) << row.what;
    long refusals = 0;
    for (long allowed = 0;; ++allowed) {
      ASSERT_LT(allowed, 20000) << row.what;
      const std::string where =
          std::string(row.what) + (spare ? ", room for one," : "") + " failing after " + std::to_string(allowed);
      Prepare(row, spare);
      VLArray* list = ListOf(row.full);
      ASSERT_EQ(list->GetNumItems() + spare, list->GetSlotCount()) << where << ": the list has other room";
      const State start = Now();
      ASSERT_TRUE(SameButTheTask(start, before)) << where;
      const std::size_t alerts = AlertCount();
      const bool completed = CatchFailures([&] {
        vltest::FailingAllocations failing(allowed);
        row.step();
      });
      const State after = Now();
      if (completed) {
        EXPECT_EQ(AlertCount(), alerts) << where;
        EXPECT_TRUE(SameButTheTask(after, done)) << where << ": " << testing::PrintToString(after);
        break;
      }
      ++refusals;
      ASSERT_EQ(AlertCount(), alerts + 1) << where;
      EXPECT_NE(LastAlert().find(kNoMemory), std::string::npos) << where << ": " << LastAlert();
      if (after == start) continue;
      if (!SameButTheTask(after, done)) {
        ADD_FAILURE() << where << ": neither as it was nor whole: " << testing::PrintToString(after);
        return;
      }
    }
    EXPECT_GT(refusals, 0) << row.what;
  }

  // The wall with six windows in all, selected, its edit recorded by a keeper task made by
  // `make`, then the wall cut to a tenth of its length: every window comes off it.
  std::function<void()> ShrinkingTheWall(std::function<CObjectChangedTask*()> make) {
    return [this, make] {
      auto* wall = dynamic_cast<VLOpeningOwner*>(modelObjects.at(kWall));
      ASSERT_NE(wall, nullptr);
      const Vector3d back{0, 5, 0};
      wall->Move(&back);
      for (int i = 1; i < 6; ++i) ASSERT_NE(openingtest::Window(wall, 1.2 * i + 1, 1, 1.2 * i + 2, 2), nullptr);
      VLArray* openings = wall->OpeningListForRoom();
      ASSERT_EQ(openings->GetNumItems(), openings->GetSlotCount());
      const Vector3d away{0, -5, 0};
      wall->Move(&away);
      Select({kWall});
      CObjectChangedTask* task = make();
      wall->SetArrayPointers();
      for (SInt16 i = 0; i < wall->vertexCount; ++i) wall->vertices[i].x *= 0.1;
      wall->GeometryChanged();
      ASSERT_TRUE(wall->Openings().empty());
      document->Notify(task);
    };
  }

  std::vector<VLUser3DObject*> modelObjects;
};

}  // namespace

TEST_F(KeptRoomMemory, EachStepOfDuplicateDeleteGroupAndPasteFillingAFullListIsWholeOrRefusedAsItWas) {
  MakeModel();
  Select({kBlockA, kWall});
  document->DoCommand(cmdCopy);  // the clipboard keeps its copies from one model to the next
  const std::vector<Row> rows = {
      {"duplicate", Full::kObjects, {Selecting({kBlockA, kGroup, kWall})}, Giving(cmdDuplicate)},
      {"redo of duplicate",
       Full::kObjects,
       {Selecting({kBlockA, kGroup, kWall}), Giving(cmdDuplicate), Giving(cmdUndo)},
       Giving(cmdUndo)},
      {"undo of duplicate", Full::kSelection, {Selecting({kBlockA, kGroup}), Giving(cmdDuplicate)}, Giving(cmdUndo)},
      {"undo of clear", Full::kObjects, {Selecting({kBlockA, kGroup, kWall}), Giving(cmdClear)}, Giving(cmdUndo)},
      {"undo of clear, the selection full",
       Full::kSelection,
       {Selecting({kBlockA, kGroup, kWall}), Giving(cmdClear)},
       Giving(cmdUndo)},
      {"group", Full::kObjects, {Selecting({kBlockA, kBlockB})}, Giving(cmdGroup)},
      {"undo of group", Full::kObjects, {Selecting({kBlockA, kGroup, kWall}), Giving(cmdGroup)}, Giving(cmdUndo)},
      {"ungroup", Full::kObjects, {Selecting({kGroup})}, Giving(cmdUngroup)},
      {"ungroup, the selection full", Full::kSelection, {Selecting({kGroup})}, Giving(cmdUngroup)},
      {"redo of ungroup", Full::kObjects, {Selecting({kGroup}), Giving(cmdUngroup), Giving(cmdUndo)}, Giving(cmdUndo)},
      {"paste", Full::kObjects, {}, Giving(cmdPaste)},
      {"paste, the selection full", Full::kSelection, {}, Giving(cmdPaste)},
  };
  for (const Row& row : rows) {
    ExpectWholeOrAsItWas(row);
  }
}

TEST_F(KeptRoomMemory, EachStepOfAKeeperTasksUndoAndRedoGivingBackAFullOpeningListIsWholeOrRefusedAsItWas) {
  const auto vertices = [] {
    auto* task = new CVertsChangedTask;
    task->IVertsChangedTask(18);
    return static_cast<CObjectChangedTask*>(task);
  };
  const auto verticesAndType = [] {
    auto* task = new CVertsAndTypeChangedTask;
    task->IVertsAndTypeChangedTask(2);
    return static_cast<CObjectChangedTask*>(task);
  };
  const std::vector<Row> rows = {
      {"undo of a vertex edit", Full::kObjects, {ShrinkingTheWall(vertices)}, Giving(cmdUndo)},
      {"redo of a vertex edit", Full::kObjects, {ShrinkingTheWall(vertices), Giving(cmdUndo)}, Giving(cmdUndo)},
      {"undo of a geometry edit", Full::kObjects, {ShrinkingTheWall(verticesAndType)}, Giving(cmdUndo)},
      {"redo of a geometry edit",
       Full::kObjects,
       {ShrinkingTheWall(verticesAndType), Giving(cmdUndo)},
       Giving(cmdUndo)},
      {"flip", Full::kObjects, {Selecting({kBlockA, kWall})}, Giving(cmdFlip)},
      {"undo of flip", Full::kObjects, {Selecting({kBlockA, kWall}), Giving(cmdFlip)}, Giving(cmdUndo)},
  };
  for (const Row& row : rows) {
    ExpectWholeOrAsItWas(row);
  }
}
