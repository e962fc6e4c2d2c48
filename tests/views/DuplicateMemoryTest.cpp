// Memory that runs out at each step of Duplicate, its Undo and its Redo, of Select All and of
// Clear, given as the user gives them: every step either completes or leaves the model, the
// selection and what Undo then does as they were, and says so in words.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "AlertAnswers.h"
#include "BoxLayout.h"
#include "CApplication.h"
#include "CGroup.h"
#include "CTask.h"
#include "Commands.h"
#include "FailingAllocations.h"
#include "MenuCommands.h"
#include "PaneDocumentFixture.h"
#include "Selection.h"
#include "Unwinding.h"
#include "VLCube.h"

namespace {

class DuplicateMemory : public PaneDocumentFixture {
 protected:
  // A fresh model of three blocks, the first two selected, and no task.
  void MakeModel() {
    DisposeModel();
    blocks.clear();
    for (int i = 0; i < 3; ++i) {
      auto* cube = new VLCube;
      Vector3d corners[boxlayout::kCorners];
      boxlayout::CornersOfExtent({3.0 * i, 0, 0}, {3.0 * i + 1, 1, 1}, corners);
      EXPECT_TRUE(cube->SetCorners(corners));
      cube->phase = 1;
      document->GetObjectList()->AppendPointer(cube);
      if (i < 2) cube->Select();
      blocks.push_back(cube);
    }
  }
  // The selection list, in the order of the addresses.
  std::vector<VLUser3DObject*> Selected() const {
    std::vector<VLUser3DObject*> selected;
    VLArray* list = document->GetSelectionList();
    for (long i = 1; i <= list->GetNumItems(); ++i) selected.push_back(static_cast<VLUser3DObject*>(list->PointerAt(i)));
    std::sort(selected.begin(), selected.end());
    return selected;
  }
  // What a step leaves: the objects, which of them are selected, and the last task and which
  // way it stands.
  struct State {
    std::vector<VLUser3DObject*> objects;
    std::vector<long> selected;  // positions among the objects
    CTask* task = nullptr;
    bool undone = false;
    bool operator==(const State&) const = default;
  };
  State Now() const {
    State state;
    state.objects = ModelObjects(document);
    for (std::size_t i = 0; i < state.objects.size(); ++i)
      if (state.objects[i]->selected) state.selected.push_back(long(i));
    state.task = gApplication->GetLastTask();
    state.undone = state.task && state.task->IsUndone();
    return state;
  }
  // The same without the identities of the objects and the task, which a new run makes anew.
  struct Shape {
    std::size_t objects = 0;
    std::vector<long> selected;
    bool task = false, undone = false;
    bool operator==(const Shape&) const = default;
  };
  friend void PrintTo(const Shape& shape, std::ostream* out) {
    *out << shape.objects << " objects, selected at";
    for (long position : shape.selected) *out << " " << position;
    *out << (shape.task ? shape.undone ? ", a task undone" : ", a task" : ", no task");
  }
  static Shape ShapeOf(const State& state) {
    return {state.objects.size(), state.selected, state.task != nullptr, state.undone};
  }
  // The selection list as the objects' flags say it is: the same objects, each once.
  void ExpectSelectionListed(const std::string& where) const {
    std::vector<VLUser3DObject*> flagged;
    for (VLUser3DObject* object : ModelObjects(document))
      if (object->selected) flagged.push_back(object);
    std::sort(flagged.begin(), flagged.end());
    EXPECT_EQ(Selected(), flagged) << where;
  }
  // The command as the event loop gives it, the allocations after the first `allowed` refused:
  // false, with its failure reported, when it fails.
  bool Give(long command, long allowed) {
    return CatchFailures([&] {
      vltest::FailingAllocations failing(allowed);
      document->DoCommand(command);
    });
  }
  static std::size_t AlertCount() { return vltest::AlertAnswers::Texts("alert").size(); }
  static std::string LastAlert() {
    const std::vector<std::string> texts = vltest::AlertAnswers::Texts("alert");
    return texts.empty() ? std::string() : texts.back();
  }

  std::vector<VLUser3DObject*> blocks;
};

}  // namespace

TEST_F(DuplicateMemory, EachStepThatRunsOutLeavesEverythingAsItWasOrCompletesWhole) {
  const struct {
    const char* what;
    std::vector<long> first;  // given before, without failures
    long command;
  } cases[] = {
      {"duplicate", {}, cmdDuplicate},
      {"undo of duplicate", {cmdDuplicate}, cmdUndo},
      {"redo of duplicate", {cmdDuplicate, cmdUndo}, cmdUndo},
      {"select all", {}, cmdSelectAll},
      {"clear", {}, cmdClear},
      {"undo of clear", {cmdClear}, cmdUndo},
  };
  for (const auto& c : cases) {
    // What the step does, and what an Undo then does, without a failure.
    MakeModel();
    for (long command : c.first) document->DoCommand(command);
    document->DoCommand(c.command);
    const Shape done = ShapeOf(Now());
    document->DoCommand(cmdUndo);
    const Shape undoneAfter = ShapeOf(Now());

    int refusals = 0;
    for (long allowed = 0;; ++allowed) {
      ASSERT_LT(allowed, 5000) << c.what;
      MakeModel();
      for (long command : c.first) document->DoCommand(command);
      const State before = Now();
      const std::size_t alerts = AlertCount();
      const bool completed = Give(c.command, allowed);
      const std::string where = std::string(c.what) + " failing after " + std::to_string(allowed);
      ExpectSelectionListed(where);
      if (completed) {
        EXPECT_EQ(AlertCount(), alerts) << where;
        EXPECT_EQ(ShapeOf(Now()), done) << where;
        break;
      }
      ++refusals;
      // Told in words, once.
      ASSERT_EQ(AlertCount(), alerts + 1) << where;
      EXPECT_NE(LastAlert().find(kNoMemory), std::string::npos) << where << ": " << LastAlert();
      // As it was, and the step then does what it does; or done whole, and Undo takes it back.
      const State after = Now();
      if (after == before) {
        document->DoCommand(c.command);
        EXPECT_EQ(ShapeOf(Now()), done) << where << ", given again";
      } else {
        EXPECT_EQ(ShapeOf(after), done) << where;
        document->DoCommand(cmdUndo);
        EXPECT_EQ(ShapeOf(Now()), undoneAfter) << where << ", then undone";
      }
      ExpectSelectionListed(where);
    }
    EXPECT_GT(refusals, 0) << c.what;
  }
}

TEST_F(DuplicateMemory, TheCopiesAloneAreSelectedAfterDuplicateAndRedoAndTheSourcesAfterUndo) {
  MakeModel();
  const std::vector<VLUser3DObject*> sources = Selected();
  document->DoCommand(cmdDuplicate);
  std::vector<VLUser3DObject*> copies = Selected();
  ASSERT_EQ(copies.size(), 2u);
  for (VLUser3DObject* copy : copies) EXPECT_EQ(std::count(sources.begin(), sources.end(), copy), 0);
  EXPECT_EQ(ModelObjects(document).size(), 5u);
  document->DoCommand(cmdUndo);
  EXPECT_EQ(Selected(), sources);
  EXPECT_EQ(ModelObjects(document).size(), 3u);
  document->DoCommand(cmdUndo);
  EXPECT_EQ(Selected(), copies);
  EXPECT_EQ(ModelObjects(document).size(), 5u);
  // A Clear now takes the copies only: the user's originals stay.
  document->DoCommand(cmdClear);
  EXPECT_EQ(ModelObjects(document), blocks);

  // A Duplicate refused for memory leaves the sources selected as they were.
  MakeModel();
  const std::vector<VLUser3DObject*> selected = Selected();
  EXPECT_FALSE(Give(cmdDuplicate, 3));
  EXPECT_EQ(Selected(), selected);
  EXPECT_EQ(ModelObjects(document), blocks);
}

// The Redo of a Duplicate of nested groups puts the copies back and marks each of them, member
// by member, changed: a refusal leaves the model as the Undo left it, and once the copies are
// back nothing is refused. The task's Redo alone, without the palette: the document's redraw
// after it and the palette's notice have tables of their own.
TEST_F(DuplicateMemory, ARedoOfADuplicateOfNestedGroupsIsRefusedOnlyBeforeItChangesAnything) {
  InfoBoxSilence noPalette;
  // The first two blocks grouped, that group grouped with the third: one group of a group.
  const auto nestedModel = [&] {
    MakeModel();
    document->DoCommand(cmdGroup);
    for (VLUser3DObject* object : ModelObjects(document)) object->Select();
    document->DoCommand(cmdGroup);
    gApplication->KeepTask(nullptr, nullptr);
    ASSERT_EQ(ModelObjects(document).size(), 1u);
    ASSERT_EQ(CGroup::NestingOf(ModelObjects(document)[0]), 2);
    document->DoCommand(cmdDuplicate);
    document->DoCommand(cmdUndo);
  };
  nestedModel();
  document->DoCommand(cmdUndo);
  const Shape done = ShapeOf(Now());
  ASSERT_EQ(done.objects, 2u);
  for (long allowed = 0;; ++allowed) {
    ASSERT_LT(allowed, 5000);
    nestedModel();
    const State before = Now();
    const std::size_t alerts = AlertCount();
    const bool completed = CatchFailures([&] {
      vltest::FailingAllocations failing(allowed);
      gApplication->DoCommand(cmdUndo);
    });
    const std::string where = "redo failing after " + std::to_string(allowed);
    ExpectSelectionListed(where);
    if (completed) {
      EXPECT_EQ(AlertCount(), alerts) << where;
      EXPECT_EQ(ShapeOf(Now()), done) << where;
      break;
    }
    ASSERT_EQ(AlertCount(), alerts + 1) << where;
    EXPECT_TRUE(Now() == before) << where << ": refused after it changed the model: " << LastAlert();
    document->DoCommand(cmdUndo);
    EXPECT_EQ(ShapeOf(Now()), done) << where << ", given again";
  }
}
