// The key-frame table of the walk-through window: rows and cells over the attached movie, the
// current-frame mark, picking, the table's own clipboard of frames, deleting, the rows an import
// adds, and the guard that keeps a dialog's movie attached.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CButton.h"
#include "CMenuManager.h"

#include "Commands.h"
#include "Events.h"
#include "GoldenTest.h"
#include "PString.h"
#include "Ticks.h"
#include "VLApplication.h"
#include "WalkThruTestSupport.h"
#include "model/D3Model.h"
#include "render/D3Scene.h"
#include "walkthru/CQD3DCameraTable.h"
#include "walkthru/CQD3DWalkThruDirector.h"
#include "walkthru/CQD3DWalkThruWindow.h"
#include "walkthru/CWalkThruDialog.h"

namespace walkthrutest {
namespace {

// Reads a cell the way the table draws it, through a Str255. Such a string holds at most 255
// characters, which is the limit the long caption below runs into.
std::string CellText(CQD3DCameraTable* table, long row, long column) {
  Str255 text;
  table->GetCellText(Cell{SInt16(row), SInt16(column)}, text);
  return PStrToStd(text);
}

// The point of the table's cell in its window, for a click.
Point CellPoint(CQD3DCameraTable* table, long row, long column) {
  // The middle of the cell is used so that the click does not fall on an edge shared with a
  // neighbouring row or column.
  Rect r;
  table->GetCellRect(Cell{SInt16(row), SInt16(column)}, &r);
  return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)};
}

class KeyFrameTable : public WalkThruFixture {
 protected:
  void SetUp() override {
    WalkThruFixture::SetUp();
    ASSERT_NE(OpenEditor(), nullptr);
  }
};

TEST_F(KeyFrameTable, CellsShowNumberCaptionInterpolationLetterAndDuration) {
  // Values 1 to 4 have letters. Both 0 and a value outside the known ones, here 7, show a blank.
  const struct {
    std::int32_t interpolation;
    const char* letter;
  } letters[] = {{0, " "}, {1, "L"}, {2, "C"}, {3, "B"}, {4, "N"}, {7, " "}};
  for (const auto& c : letters) {
    D3KeyFrame frame = Frame(1.0f, 45, "Hall");
    frame.SetInterpolation(c.interpolation);
    // Each inserted frame becomes the current one, so the next goes after it and the rows keep the
    // order of this list.
    model->Movie().InsertAfterCurrent(frame);
  }
  // A caption longer than a cell's text holds, as a file may carry one.
  model->Movie().InsertAfterCurrent(Frame(2.0f, 30, std::string(300, 'c').c_str()));
  // The frames went straight into the movie, so the scene is set again to make the table count
  // them.
  gWalkThruEditor->SetScene(nullptr, scene);
  CQD3DCameraTable* table = Table();
  // Six frames from the list and the one with the long caption.
  ASSERT_EQ(table->CountRows(), 7);
  for (std::size_t row = 0; row < std::size(letters); ++row) {
    EXPECT_EQ(CellText(table, long(row), CQD3DCameraTable::kInterpolationColumn), letters[row].letter) << row;
    EXPECT_EQ(CellText(table, long(row), CQD3DCameraTable::kNumberColumn), std::to_string(row));
  }
  // The last frame added, row 6, is current, so row 0 has no mark.
  EXPECT_EQ(CellText(table, 0, CQD3DCameraTable::kMarkColumn), " ");
  EXPECT_EQ(CellText(table, 0, CQD3DCameraTable::kCaptionColumn), "Hall");
  EXPECT_EQ(CellText(table, 0, CQD3DCameraTable::kDurationColumn), "45");
  // Of the 300 characters, the first 255 are shown.
  EXPECT_EQ(CellText(table, 6, CQD3DCameraTable::kCaptionColumn), std::string(255, 'c'));
  // Past the frames: the class library's empty text.
  EXPECT_EQ(CellText(table, 9, CQD3DCameraTable::kNumberColumn), "");
}

TEST_F(KeyFrameTable, PickingInTheFirstColumnMovesTheMarkAndTurnsStepBackIntoApply) {
  Show(8);
  CQD3DCameraTable* table = Table();
  CQD3DWalkThruWindow* window = gWalkThruEditor->GetWalkThruWindow();
  // Applying turns the button into Step; the pick below has to turn it back.
  gWalkThruEditor->DoCommand(CQD3DWalkThruDirector::cmdApply);
  EXPECT_EQ(ButtonState(CQD3DWalkThruWindow::kApplyButton), "Step");
  // Show leaves the last row current, so the table is brought to the top before row 5 is clicked.
  table->ScrollToRow(false, 0);
  table->DoClick(CellPoint(table, 5, 0), 0, long(PortTickCount()));
  EXPECT_EQ(model->Movie().CurrentIndex(), 5);
  EXPECT_EQ(ButtonState(CQD3DWalkThruWindow::kApplyButton), "Apply");
  EXPECT_TRUE(WindowShows(window, VL_GOLDEN("editor-row-5-picked.png")));
  // A press in another column selects, the current frame stays.
  table->DoClick(CellPoint(table, 2, 2), 0, long(PortTickCount()) + 100);
  EXPECT_EQ(model->Movie().CurrentIndex(), 5);
  EXPECT_EQ(table->SelectedRows(), std::deque<long>{2});
}

TEST_F(KeyFrameTable, CopyWithNothingSelectedEmptiesTheClipboardAndPasteThenDoesNothing) {
  Show(3);
  CQD3DCameraTable* table = Table();
  SelectRows({0, 2});
  table->DoCommand(cmdCopy);
  EXPECT_EQ(table->GetCopiedFrames().size(), 2u);
  table->ClearSelection(false);
  // Copying an empty selection replaces the two copied frames with none; it does not leave the old
  // ones in place.
  table->DoCommand(cmdCopy);
  EXPECT_TRUE(table->GetCopiedFrames().empty());
  table->DoCommand(cmdPaste);
  EXPECT_EQ(EyeXs(model->Movie()), (std::vector<float>{0, 1, 2}));
  EXPECT_EQ(table->CountRows(), 3);
}

TEST_F(KeyFrameTable, PasteGoesAfterTheCurrentFrameAndRepeats) {
  Show(3);  // frame 2 current
  CQD3DCameraTable* table = Table();
  SelectRows({0, 1});
  table->DoCommand(cmdCopy);
  // The copies of 0 and 1 go in after frame 2, and the current frame stays at 2 instead of moving
  // to the last copy.
  table->DoCommand(cmdPaste);
  EXPECT_EQ(EyeXs(model->Movie()), (std::vector<float>{0, 1, 2, 0, 1}));
  EXPECT_EQ(model->Movie().CurrentIndex(), 2);
  model->Movie().SetCurrent(0);
  // Pasting does not use up the clipboard. With frame 0 current, the same two copies go between 0
  // and the old 1, giving 0, 0, 1, 1, 2, 0, 1.
  table->DoCommand(cmdPaste);
  EXPECT_EQ(EyeXs(model->Movie()), (std::vector<float>{0, 0, 1, 1, 2, 0, 1}));
  EXPECT_EQ(table->CountRows(), 7);
}

TEST_F(KeyFrameTable, CuttingAllFramesLeavesNoCurrentFrameAndPasteThenInsertsAtTheFront) {
  Show(3);
  CQD3DCameraTable* table = Table();
  SelectRows({0, 1, 2});
  table->DoCommand(cmdCut);
  EXPECT_TRUE(model->Movie().IsEmpty());
  // An index of -1 means no current frame. Inserting after it lands at row 0, so adding to an
  // empty movie needs no separate case.
  EXPECT_EQ(model->Movie().CurrentIndex(), -1);
  EXPECT_EQ(table->CountRows(), 0);
  EXPECT_EQ(table->GetCopiedFrames().size(), 3u);
  // The next recorded frame is row 0.
  gWalkThruEditor->AddFrame(Frame(9.0f));
  EXPECT_EQ(EyeXs(model->Movie()), (std::vector<float>{9}));
  EXPECT_EQ(model->Movie().CurrentIndex(), 0);
  SelectRows({0});
  table->DoCommand(cmdCut);
  table->DoCommand(cmdCopy);  // nothing selected: the clipboard empties
  EXPECT_TRUE(table->GetCopiedFrames().empty());
  SelectRows({});
  // Into an empty movie the copies go to the front.
  gWalkThruEditor->AddFrame(Frame(4.0f));
  SelectRows({0});
  table->DoCommand(cmdCut);
  table->DoCommand(cmdPaste);
  // The second paste finds a movie that is no longer empty and must add its copy all the same.
  table->DoCommand(cmdPaste);
  EXPECT_EQ(EyeXs(model->Movie()), (std::vector<float>{4, 4}));
  EXPECT_EQ(table->CountRows(), 2);
}

TEST_F(KeyFrameTable, CutAndDeleteKeepTheCurrentFrameWhereTheMovieSays) {
  Show(5);
  CQD3DCameraTable* table = Table();
  // Frame 3 is current and is itself cut together with row 1. Frames 0, 2 and 4 remain, and the
  // current index becomes 1, which is frame 2, the nearest one left before the cut frame.
  model->Movie().SetCurrent(3);
  SelectRows({1, 3});
  table->DoCommand(cmdCut);
  EXPECT_EQ(EyeXs(model->Movie()), (std::vector<float>{0, 2, 4}));
  EXPECT_EQ(model->Movie().CurrentIndex(), 1);
  EXPECT_EQ(EyeXs(model->Movie()).size(), std::size_t(table->CountRows()));
  SelectRows({0});
  gWalkThruEditor->DoCommand(CQD3DWalkThruDirector::cmdDeleteFrames);
  EXPECT_EQ(EyeXs(model->Movie()), (std::vector<float>{2, 4}));
  EXPECT_EQ(table->CountRows(), 2);
  // The two frames are those of the cut above; Delete takes frames away without copying them.
  EXPECT_EQ(table->GetCopiedFrames().size(), 2u) << "deleting leaves the clipboard";
}

TEST_F(KeyFrameTable, StepGoesRoundAndKeepsTheCurrentRowInSight) {
  Show(30);
  CQD3DCameraTable* table = Table();
  LongPt position;
  table->GetPosition(&position);
  const long rowHeight = table->GetRowHeight();
  // The last frame current: the table shows the bottom rows.
  EXPECT_GT(position.v, 0);
  // Thirty rows end at 30 * rowHeight, and the table must be scrolled far enough down for that end
  // to be in view.
  EXPECT_GE(position.v + 195, 30 * rowHeight - 1);
  // False steps forward, from the last row 29 round to 0; true steps back, from 0 round to 29.
  table->Step(false);
  EXPECT_EQ(model->Movie().CurrentIndex(), 0);
  table->GetPosition(&position);
  EXPECT_EQ(position.v, 0);
  table->Step(true);
  EXPECT_EQ(model->Movie().CurrentIndex(), 29);
  table->GetPosition(&position);
  EXPECT_GT(position.v, 0);
  // A row in sight does not scroll.
  table->ScrollToRow(false, 28);
  LongPt again;
  table->GetPosition(&again);
  EXPECT_EQ(again.v, position.v);
}

TEST_F(KeyFrameTable, ImportNoticeAddsTheMissingRowsAfterTheCurrentRow) {
  Show(2);
  CQD3DCameraTable* table = Table();
  model->Movie().SetCurrent(0);
  // The list goes into the movie without the table hearing of it: four frames now stand against
  // two rows, until the notice below.
  model->Movie().InsertListAfterCurrent({Frame(7.0f), Frame(8.0f)});
  gWalkThruEditor->NotifyDependents(CQD3DCameraTable::kFramesImported, nullptr);
  EXPECT_EQ(table->CountRows(), 4);
  EXPECT_EQ(CellText(table, 1, CQD3DCameraTable::kNumberColumn), "1");
  // Nothing more when the rows are there.
  gWalkThruEditor->NotifyDependents(CQD3DCameraTable::kFramesImported, nullptr);
  EXPECT_EQ(table->CountRows(), 4);
}

TEST_F(KeyFrameTable, AttachAndDetachWaitWhileADialogWorksOnTheMovie) {
  Show(2);
  CQD3DCameraTable* table = Table();
  D3Model& other = NewModel();
  // Five frames against two, so the row count alone tells which movie the table shows.
  FillMovie(other, 5);
  {
    // Holds the flag for the length of the block, standing in for an open dialog; it is clear
    // again at the closing brace.
    vlwalkthru::FlagScope open(gOptionsDialogOpen);
    table->AttachData(&other.Movie());
    EXPECT_EQ(table->GetData(), &model->Movie());
  }
  {
    vlwalkthru::FlagScope open(gFrameDialogOpen);
    // Both calls must be ignored, since the dialog still works on the attached movie and its rows.
    table->DetachData(&model->Movie());
    table->AttachData(&other.Movie());
    EXPECT_EQ(table->GetData(), &model->Movie());
    EXPECT_EQ(table->CountRows(), 2);
  }
  // Attaching takes the movie's base time unit as the default duration.
  other.Movie().SetTimeBase(24);
  table->AttachData(&other.Movie());
  EXPECT_EQ(table->CountRows(), 5);
  EXPECT_EQ(gDefaultFrameDuration, 24);
  // Only the attached movie is let go.
  table->DetachData(&model->Movie());
  EXPECT_EQ(table->GetData(), &other.Movie());
  table->DetachData(&other.Movie());
  EXPECT_EQ(table->GetData(), nullptr);
  EXPECT_EQ(table->CountRows(), 0);
  EXPECT_FALSE(table->WantsClicks());
}

TEST_F(KeyFrameTable, EditMenuFollowsTheClipboardAndTheFrames) {
  gWalkThruEditor->SetScene(nullptr, scene);
  CQD3DCameraTable* table = Table();
  // The menu update asks the command target, so the table has to be it for its frames to count.
  table->BecomeCommandTarget(true);
  app->UpdateAllMenus();
  EXPECT_FALSE(gMenuManager->IsCommandEnabled(cmdCopy));
  gWalkThruEditor->AddFrame(Frame(1.0f));
  // The items change when the menus are updated again, not when the frame is added.
  app->UpdateAllMenus();
  // One frame is enough for all four commands, and nothing has been copied in this test when Paste
  // is checked.
  for (long command : {cmdCut, cmdCopy, cmdPaste, cmdSelectAll}) EXPECT_TRUE(gMenuManager->IsCommandEnabled(command));
}

}  // namespace
}  // namespace walkthrutest
