// Memory that runs out at each step of Import DWG/DXF…, of the picture import and of a trim
// drag, its Undo and its Redo, given as the user gives them to a document that already holds
// objects: each either completes whole or leaves the objects, the selection and the last task as
// they were, and says once, in words, that memory ran out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "AlertAnswers.h"
#include "BoxLayout.h"
#include "CApplication.h"
#include "CTask.h"
#include "Commands.h"
#include "Events.h"
#include "FailingAllocations.h"
#include "HeldDrag.h"
#include "MenuCommands.h"
#include "PaneDocumentFixture.h"
#include "QuickDraw.h"
#include "StandardFile.h"
#include "TaskTestSupport.h"
#include "Unwinding.h"
#include "VLCube.h"
#include "VLViewTransform.h"

namespace {

class ImportAndTrimMemory : public PaneDocumentFixture {
 protected:
  enum : long { cmdImportDrawing = 2102, cmdImportPicture = 2103 };

  void SetUp() override {
    PaneDocumentFixture::SetUp();
    vlui::SetStandardDialogAnswerer([this](const vlui::StandardDialogRequest&, vlui::StandardDialogAnswer* answer) {
      answer->chosen = true;
      answer->path = chosen;
      return true;
    });
  }
  void TearDown() override {
    vlui::SetStandardDialogAnswerer(nullptr);
    PaneDocumentFixture::TearDown();
  }
  // No model object and no task.
  void EmptyModel() {
    DisposeModel();
  }
  void AddBlock(Vector3d lo, Vector3d hi, bool selected) {
    auto* cube = new VLCube;
    Vector3d corners[boxlayout::kCorners];
    boxlayout::CornersOfExtent(lo, hi, corners);
    EXPECT_TRUE(cube->SetCorners(corners));
    cube->phase = 1;
    document->GetObjectList()->AppendPointer(cube);
    if (selected) cube->Select();
  }
  // Each object as recorded and whether it is selected, the selection list's length and the
  // last task's direction.
  std::vector<std::string> State() const {
    std::vector<std::string> all;
    for (VLUser3DObject* object : ModelObjects(document))
      all.push_back(tasktest::RecordOf(object) + (object->selected ? "+" : "-"));
    all.push_back("selected " + std::to_string(document->GetSelectionList()->GetNumItems()));
    const CTask* task = gApplication->GetLastTask();
    all.push_back(!task ? "no task" : task->IsUndone() ? "a task undone" : "a task");
    return all;
  }
  // The step as the event loop gives it, the allocations after the first `allowed` refused:
  // false, with its failure reported, when it fails.
  static bool Give(const std::function<void()>& step, long allowed) {
    return CatchFailures([&] {
      vltest::FailingAllocations failing(allowed);
      step();
    });
  }
  static std::vector<std::string> Alerts() { return vltest::AlertAnswers::Texts("alert"); }

  // Fails the step at each of its allocations in turn: each run either completes, untold, as the
  // step does, or is told once that memory ran out and leaves everything as it was (the step
  // then completes when given again) or done whole. Every step, not a sample: which steps a
  // sample spaced by the count meets changes with anything the count does (the length of the
  // file's path, for one).
  void ExpectWholeOrNothing(const std::string& what, const std::function<void()>& setUp,
                            const std::function<void()>& step) {
    setUp();
    const std::vector<std::string> before = State();
    long steps = 0;
    const std::size_t untold = Alerts().size();
    ASSERT_TRUE(CatchFailures([&] { steps = vltest::AllocationsOf(step); })) << what << ": " << Alerts().back();
    ASSERT_EQ(Alerts().size(), untold) << what;
    const std::vector<std::string> done = State();
    ASSERT_NE(done, before) << what;
    long refusals = 0;
    for (long allowed = 0; allowed < steps; ++allowed) {
      const std::string where = what + " failing after " + std::to_string(allowed);
      setUp();
      ASSERT_EQ(State(), before) << where;
      const std::size_t alerts = Alerts().size();
      const bool completed = Give(step, allowed);
      const std::vector<std::string> now = State();
      if (completed) {
        EXPECT_EQ(Alerts().size(), alerts) << where;
        EXPECT_EQ(now, done) << where;
        continue;
      }
      ++refusals;
      ASSERT_EQ(Alerts().size(), alerts + 1) << where;
      EXPECT_NE(Alerts().back().find(kNoMemory), std::string::npos) << where << ": " << Alerts().back();
      if (now == before) {
        EXPECT_TRUE(CatchFailures(step)) << where << ", given again: " << Alerts().back();
        EXPECT_EQ(State(), done) << where << ", given again";
      } else {
        EXPECT_EQ(now, done) << where;
      }
    }
    EXPECT_GT(refusals, 0) << what;
  }

  std::string chosen;
};

}  // namespace

TEST_F(ImportAndTrimMemory, EachFailingStepOfADrawingOrPictureImportImportsNothingOrTheWholeFile) {
  const std::filesystem::path exchange = std::filesystem::path(VL_SOURCE_DIR) / "tests" / "e2e" / "exchange";
  const struct {
    const char* what;
    long command;
    std::filesystem::path file;
  } rows[] = {
      {"drawing import", cmdImportDrawing, exchange / "plan-ac1009.dxf"},
      {"picture import", cmdImportPicture, exchange / "house.pict"},
  };
  // Two blocks, the first selected.
  const auto twoBlocks = [&] {
    EmptyModel();
    AddBlock({0, 0, 0}, {1, 1, 1}, true);
    AddBlock({3, 0, 0}, {4, 1, 1}, false);
  };
  for (const auto& row : rows) {
    chosen = row.file.string();
    ExpectWholeOrNothing(row.what, twoBlocks, [&] { document->DoCommand(row.command); });
  }
}

// A block from (-4, -2, 0) to (4, 2, 3), selected, and one beside it, seen in plan with the trim
// tool chosen; and a drag across the block's top along y at x = 0, in eight steps, that cuts it
// in two. The trim, its Undo and its Redo are each a test of their own, so that the programs'
// shards share their steps.
namespace {

class TrimMemory : public ImportAndTrimMemory {
 protected:
  void SetUp() override {
    ImportAndTrimMemory::SetUp();
    Blocks();
    pane->Prepare();
    for (int i = 0; i <= 8; ++i) {
      Vector3d model{0, -1.5 + 3.0 * i / 8, 3}, screen;
      pane->viewTransform->ProjectPoint(&model, &screen);
      Point p{SInt16(screen.y + 0.5), SInt16(screen.x + 0.5)};
      if (i == 0) press_ = p;
      PortLocalToGlobal(&p);
      path_.push_back(p);
    }
    Blocks();
    Trim();
    ASSERT_EQ(ModelObjects(document).size(), 3u) << "the block cut in two";
  }
  void Blocks() {
    EmptyModel();
    AddBlock({-4, -2, 0}, {4, 2, 3}, true);
    AddBlock({6, -2, 0}, {8, 2, 3}, false);
    const Vector3d min{-10, -10, 0}, max{10, 10, 5};
    pane->viewTransform->InitViewsForBox(&min, &max);
    pane->SetPlanView();
    pane->SetToolGroup(5);
    pane->SelectOpeningTool(4);
    pane->MarkObjectsChanged();
    pane->Refresh();
  }
  void Trim() {
    HeldDrag drag(path_);
    pane->DoClick(press_, 0, 0);
  }
  void Undo() { document->DoCommand(cmdUndo); }

 private:
  std::vector<Point> path_;
  Point press_{};
};

}  // namespace

TEST_F(TrimMemory, EachFailingStepOfATrimCompletesOrChangesNothing) {
  ExpectWholeOrNothing(
      "trim", [&] { Blocks(); }, [&] { Trim(); });
}

TEST_F(TrimMemory, EachFailingStepOfTheUndoOfATrimCompletesOrChangesNothing) {
  ExpectWholeOrNothing(
      "undo of trim",
      [&] {
        Blocks();
        Trim();
      },
      [&] { Undo(); });
}

TEST_F(TrimMemory, EachFailingStepOfTheRedoOfATrimCompletesOrChangesNothing) {
  ExpectWholeOrNothing(
      "redo of trim",
      [&] {
        Blocks();
        Trim();
        Undo();
      },
      [&] { Undo(); });
}
