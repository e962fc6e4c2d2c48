// The native document's object commands and tool-group steps with the views layer's panes and
// tasks: scale, flip in place, group across phases, hide and show, and the plane groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "CClipboard.h"
#include "CTask.h"
#include "Commands.h"
#include "FailingAllocations.h"
#include "ModelTestSupport.h"
#include "PaneDocumentFixture.h"
#include "TaskTestSupport.h"
#include "adornments/COrientationDefiner.h"
#include "pane/VLPaneDocumentViews.h"

namespace {

// The tests send command numbers to the document and read the outcome from the object list, the
// selected and hidden flags and the application's last task. AddL leaves its prism selected, so
// two calls give a selection of two unless a test deselects one.
class DocumentObjectCommands : public PaneDocumentFixture {
 protected:
  // An L-shaped prism moved along x, in the phase, appended to the model and selected.
  VLUser3DObject* AddL(double x, SInt16 phase) {
    auto* object = new VLUser3DObject;
    modeltest::MakeLExtrusion(object);
    AppendMoved(document, object, x, phase);
    object->Select();
    return object;
  }
  // Takes its points by value and orders them by x, then y, then z, so two vertex sets can be
  // compared whatever order their objects store them in.
  static std::vector<Vector3d> Sorted(std::vector<Vector3d> points) {
    std::sort(points.begin(), points.end(), [](const Vector3d& a, const Vector3d& b) {
      return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    });
    return points;
  }

};

}  // namespace

TEST_F(DocumentObjectCommands, FlipMirrorsEachObjectWithinItsOwnBoundsAndUndoes) {
  VLUser3DObject* left = AddL(0, 1);
  VLUser3DObject* right = AddL(5, 1);
  const std::vector<Vector3d> leftBefore = modeltest::Vertices(left);
  document->DoCommand(5003);  // x
  ASSERT_NE(gApplication->GetLastTask(), nullptr);
  EXPECT_TRUE(document->IsChanged());
  // The L spans x 0 to 2: each copy turns over within its own span.
  for (auto [object, minX] : {std::pair{left, 0.0}, std::pair{right, 5.0}}) {
    std::vector<Vector3d> mirrored;
    // The right prism is the same shape moved to x 5, so the left one's vertices serve for both:
    // with minX 5, a vertex at x 0 is expected at 7 and one at x 2 at 5.
    for (Vector3d p : leftBefore) mirrored.push_back({minX + 2.0 - p.x, p.y, p.z});
    const std::vector<Vector3d> now = Sorted(modeltest::Vertices(object));
    const std::vector<Vector3d> want = Sorted(mirrored);
    ASSERT_EQ(now.size(), want.size());
    for (size_t i = 0; i < now.size(); ++i) modeltest::ExpectNear(now[i], want[i], 1e-9);
  }
  document->DoCommand(cmdUndo);
  // Compared unsorted and without a tolerance: undo must bring back the exact coordinates in their
  // first order.
  EXPECT_EQ(modeltest::Vertices(left), leftBefore);
}

TEST_F(DocumentObjectCommands, GroupingTwoPhasesAsksAndDecliningStillMarksTheDocument) {
  AddL(0, 1);
  AddL(5, 2);
  // The answer is queued before the command, because the dialog runs inside DoCommand; Done then
  // shows that the click was used.
  input.Click(2);  // Cancel in dialog 1050
  document->DoCommand(5005);
  EXPECT_TRUE(input.Done());
  EXPECT_EQ(ModelObjects(document).size(), 2u);
  EXPECT_TRUE(document->IsChanged());

  // Both prisms are still selected after the declined attempt, so the same command can be given
  // again and accepted this time.
  input.Click(1);
  document->DoCommand(5005);
  ASSERT_EQ(ModelObjects(document).size(), 1u);
  EXPECT_EQ(ModelObjects(document)[0]->typeCode, kObjectTypeGroup);
  document->DoCommand(5006);
  EXPECT_EQ(ModelObjects(document).size(), 2u);
}

TEST_F(DocumentObjectCommands, HideDeselectsAndShowAllAfterSwapShowsEveryObject) {
  VLUser3DObject* first = AddL(0, 1);
  VLUser3DObject* second = AddL(5, 1);
  // Only the first prism stays selected, so the hide command has one object to act on and one to
  // leave alone.
  second->Deselect();
  document->DoCommand(5009);
  EXPECT_TRUE(first->hidden);
  EXPECT_FALSE(first->selected);
  EXPECT_FALSE(second->hidden);
  EXPECT_EQ(gApplication->GetLastTask(), nullptr);
  // The swap turns each hidden flag over, which leaves the second prism hidden for the show-all
  // step to bring back.
  document->DoCommand(5011);
  EXPECT_FALSE(first->hidden);
  EXPECT_TRUE(second->hidden);
  document->DoCommand(5010);
  EXPECT_FALSE(first->hidden);
  EXPECT_FALSE(second->hidden);
}

TEST_F(DocumentObjectCommands, ThePlaneGroupsShowTheirPlaneWhileCurrentAndLeaveNothingToUndo) {
  document->SetGroupTool(0, 2);
  document->SetToolGroup(0);  // already current: nothing changes
  EXPECT_EQ(document->GetGroupTool(0), 2);

  for (SInt16 group : {SInt16(6), SInt16(7)}) {
    SCOPED_TRACE(group);
    // Each pass adds a prism of its own, because the group switch of the pass before has
    // deselected the earlier one and the flip needs a selection.
    VLUser3DObject* object = AddL(0, 1);
    document->DoCommand(5003);  // something to undo
    ASSERT_NE(gApplication->GetLastTask(), nullptr);
    auto* plane = dynamic_cast<COrientationDefiner*>(group == 6 ? document->GetWorkingPlane() : document->GetSectionPlane());
    ASSERT_NE(plane, nullptr);
    document->SetToolGroup(group);
    EXPECT_FALSE(object->selected);
    EXPECT_TRUE(plane->IsShown());
    if (group == 6) {
      EXPECT_EQ(document->GetGroupTool(6), 3);
    }
    document->SetToolGroup(0);
    EXPECT_FALSE(plane->IsShown());
    // The flip had left a task, so a null here means that going into the plane group and back has
    // dropped it.
    EXPECT_EQ(gApplication->GetLastTask(), nullptr);
  }
}

TEST_F(DocumentObjectCommands, CopyPutsThePictureOfTheSelectionBesideTheObjects) {
  AddL(0, 1);
  document->DoCommand(cmdCopy);
  EXPECT_EQ(gClipboard->DataSize(FourCC("DOCC")), 1);
  EXPECT_GT(gClipboard->DataSize(FourCC("PICT")), 10);
  EXPECT_FALSE(document->IsChanged());
}

TEST_F(DocumentObjectCommands, AScaleAcceptedAsShownReplacesTheBlockByAnEqualCopyAndUndoes) {
  auto* block = new VLCube;
  Vector3d corners[boxlayout::kCorners];
  boxlayout::CornersOfExtent({0, 0, 0}, {2, 1, 3}, corners);
  ASSERT_TRUE(block->SetCorners(corners));
  block->phase = 1;
  document->GetObjectList()->AppendPointer(block);
  block->Select();
  const std::string before = tasktest::RecordOf(block);

  // Cancelling must keep the very same object and leave the document unmarked, unlike the declined
  // grouping, which marks it.
  input.Click(2);
  document->DoCommand(3003);
  EXPECT_EQ(ModelObjects(document), (std::vector<VLUser3DObject*>{block}));
  EXPECT_FALSE(document->IsChanged());

  input.Click(1);  // 100.00 each: factors 1, 1, 1
  document->DoCommand(3003);
  EXPECT_TRUE(input.Done());
  const std::vector<VLUser3DObject*> now = ModelObjects(document);
  ASSERT_EQ(now.size(), 1u);
  // A new pointer with an equal record shows that the block was replaced and not edited in place,
  // even at factors of 1.
  EXPECT_NE(now[0], block);
  EXPECT_EQ(tasktest::RecordOf(now[0]), before);
  EXPECT_TRUE(now[0]->selected);
  EXPECT_TRUE(document->IsChanged());
  ASSERT_NE(gApplication->GetLastTask(), nullptr);
  EXPECT_EQ(gApplication->GetLastTask()->GetNameIndex(), 7);
  document->DoCommand(cmdUndo);
  EXPECT_EQ(ModelObjects(document), (std::vector<VLUser3DObject*>{block}));
  // A second undo command acts as redo and must put back the same copy, not make another.
  document->DoCommand(cmdUndo);
  EXPECT_EQ(ModelObjects(document), now);
}

// Memory running out at each step of Paste, Flip and Extend: each leaves the model (its order too) and
// the selection exactly as they were, or completes whole (a failure after it, while the windows
// show it, is told but takes nothing back).
TEST_F(DocumentObjectCommands, MemoryRunningOutInPasteFlipOrExtendChangesNothingOrCompletes) {
  // One entry per object in list order, with + or - for its selected flag, then the selection
  // list's count, so a flag and a list that disagree show up too.
  const auto state = [&] {
    std::vector<std::string> all;
    for (VLUser3DObject* object : ModelObjects(document))
      all.push_back(tasktest::RecordOf(object) + (object->selected ? "+" : "-"));
    all.push_back(std::to_string(document->GetSelectionList()->GetNumItems()));
    return all;
  };
  // Three L prisms, the middle one not selected, under a slab; the selection copied for Paste.
  const auto setUp = [&] {
    // Every run starts from the same model: each old object is deselected and taken off the list
    // before it is disposed of.
    for (VLUser3DObject* object : ModelObjects(document)) {
      object->Deselect();
      document->GetObjectList()->Remove(object);
      object->Dispose();
    }
    AddL(0, 1);
    AddL(5, 1)->Deselect();
    AddL(10, 1);
    auto* slab = new VLCube;
    Vector3d corners[boxlayout::kCorners];
    boxlayout::CornersOfExtent({-5, -5, 8}, {20, 20, 9}, corners);
    ASSERT_TRUE(slab->SetCorners(corners));
    slab->phase = 1;
    document->GetObjectList()->AppendPointer(slab);
    document->DoCommand(cmdCopy);
  };
  const struct {
    const char* what;
    long command;
  } rows[] = {{"paste", cmdPaste}, {"flip", 5003}, {"extend up", 5021}};
  for (const auto& row : rows) {
    setUp();
    const std::vector<std::string> before = state();
    // A run with no failures gives the finished state to compare with. It must differ from the
    // start, or the check after each failure could not tell undone from completed.
    document->DoCommand(row.command);
    const std::vector<std::string> done = state();
    ASSERT_NE(done, before) << row.what;
    long failures = 0;
    // Allows 0 allocations, then 1, then 2, and so on, so the failure falls one step later each
    // time until the command gets through and the loop breaks. The limit of 20000 stops a command
    // that never does.
    for (long allowed = 0;; ++allowed) {
      ASSERT_LT(allowed, 20000) << row.what;
      setUp();
      try {
        // Made inside the try, after setUp, so only the command runs short of memory; it is
        // destroyed before the handler starts, where state() has to allocate.
        vltest::FailingAllocations failing(allowed);
        document->DoCommand(row.command);
        break;
      } catch (...) {  // a class-library failure, or std::bad_alloc
        ++failures;
        const std::vector<std::string> now = state();
        ASSERT_TRUE(now == before || now == done) << row.what << " failing after " << allowed;
      }
    }
    // Without at least one failure the loop would have tested nothing.
    EXPECT_GT(failures, 0) << row.what;
    EXPECT_EQ(state(), done) << row.what;
  }
}
