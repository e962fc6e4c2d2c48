// The walk-through editor's dialogs: Frame Properties filled from a frame, storing on OK,
// Previous and Next, what its fields keep; Group Frame Properties on the selected frames; Movie
// Options with its limits and its shown-only compressor; the errors they meet; and how each
// looks.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Alerts.h"
#include "CBureaucrat.h"
#include "CButton.h"
#include "CDialogText.h"
#include "CRadioControl.h"
#include "CView.h"
#include "Commands.h"
#include "DCObserver.h"
#include "Dialogs.h"
#include "GoldenTest.h"
#include "Measurement.h"
#include "PString.h"
#include "Unwinding.h"
#include "WalkThruTestSupport.h"
#include "model/D3Model.h"
#include "render/D3Scene.h"
#include "walkthru/CFramePropertyDialog.h"
#include "walkthru/CGroupFramePropertyDialog.h"
#include "walkthru/COptionDialog.h"
#include "walkthru/CQD3DCameraTable.h"
#include "walkthru/CQD3DWalkThruDirector.h"
#include "walkthru/CQD3DWalkThruWindow.h"

namespace walkthrutest {
namespace {

using Fields = CFramePropertyDialog;

// Opens the editor before each test, so gWalkThruEditor and Table() exist when the director
// helpers use them. Most tests drive a director straight through DoCommand, with no run loop, and
// then read GetDismissCmd and the movie to see what the command did.
class FrameDialogs : public WalkThruFixture {
 protected:
  void SetUp() override {
    WalkThruFixture::SetUp();
    // A fatal failure in SetUp makes the test framework skip the test body, so no test goes on
    // with a missing editor.
    ASSERT_NE(OpenEditor(), nullptr);
  }
  D3MovieSequence& Movie() { return model->Movie(); }
  // The director is filled in two steps, construction and then the I-method, which loads the
  // dialog's fields. A test must therefore change the frame before calling this if the fields are
  // to show the change. The position is the zero-based row of the frame.
  Owned<CFramePropertyDirector> FrameDirector(std::int16_t position) {
    Owned<CFramePropertyDirector> director(new CFramePropertyDirector);
    director->IFramePropertyDirector(Table(), &Movie(), position, gWalkThruEditor);
    return director;
  }
  // Takes no position: the frames come from the rows selected in the table, so SelectRows has to
  // run first.
  Owned<CGroupFramePropertyDirector> GroupDirector() {
    Owned<CGroupFramePropertyDirector> director(new CGroupFramePropertyDirector);
    director->IGroupFramePropertyDirector(Table(), &Movie(), gWalkThruEditor);
    return director;
  }
  Owned<COptionDirector> OptionDirector() {
    Owned<COptionDirector> director(new COptionDirector);
    director->IOptionDirector(&Movie(), gWalkThruEditor);
    return director;
  }
  static std::string Text(CWalkThruDialogDirector* director, SInt16 item) {
    return director->GetWalkThruDialog()->GetItemText(item);
  }
  static void SetText(CWalkThruDialogDirector* director, SInt16 item, const std::string& text) {
    director->GetWalkThruDialog()->SetItemText(item, text);
  }
  // Show gives each frame an eye x equal to its row, so this value also tells which frame is being
  // looked at.
  static float EyeX(const D3KeyFrame& frame) { return frame.ViewPlaneData().cameraData.placement.cameraLocation.x; }
};

TEST_F(FrameDialogs, FramePropertiesShowsTheFrameAndOkStoresItsFields) {
  Show(3);
  // Frame 1 is neither the first nor the current one, so a dialog that showed the wrong frame
  // would fail the checks below.
  modeltest::ChangeFrame(Movie(), 1, [](D3KeyFrame& frame) {
    frame.SetCaption("Porch");
    frame.SetInterpolation(2);
  });
  auto director = FrameDirector(1);
  EXPECT_EQ(Text(director.get(), Fields::kCaptionItem), "Porch");
  EXPECT_EQ(Text(director.get(), Fields::kNumberItem), "1");
  // The expected text is made with ShowLength, the counterpart of the ParseLength used below, so
  // the test does not fix the way lengths are written.
  EXPECT_EQ(Text(director.get(), Fields::kEyeXItem), vlwalkthru::ShowLength(1.0f));
  EXPECT_EQ(Text(director.get(), Fields::kLookZItem), vlwalkthru::ShowLength(0.0f));
  EXPECT_EQ(Text(director.get(), Fields::kDurationItem), "60");
  CWalkThruDialog* dialog = director->GetWalkThruDialog();
  EXPECT_FALSE(dialog->IsRadioSet(Fields::kNoneItem));
  // Interpolation 2, set above, is the value that the Cubic button stands for.
  EXPECT_TRUE(dialog->IsRadioSet(Fields::kCubicItem));
  dialog->Reveal();
  dialog->Select();
  // The picture is compared before the fields are edited, so it holds the frame as it was loaded.
  EXPECT_TRUE(WindowShows(dialog, VL_GOLDEN("frame-properties.png")));

  SetText(director.get(), Fields::kEyeXItem, "12");
  SetText(director.get(), Fields::kLookYItem, "-3");
  SetText(director.get(), Fields::kDurationItem, "45");
  // Setting None has to clear Cubic as well, since the frame must come out with interpolation 0
  // and not 2.
  dialog->SetRadio(Fields::kNoneItem, true);
  director->DoCommand(cmdOK);
  EXPECT_EQ(director->GetDismissCmd(), cmdOK);
  const D3KeyFrame& frame = Movie().FrameAt(1);
  // What was typed goes through the length parser, so the stored number is compared with the
  // parser's result and not with 12 itself.
  EXPECT_NEAR(EyeX(frame), vlwalkthru::ParseLength("12"), 1e-5f);
  EXPECT_NEAR(frame.ViewPlaneData().cameraData.placement.pointOfInterest.y, vlwalkthru::ParseLength("-3"), 1e-5f);
  EXPECT_EQ(frame.Duration(), 45);
  EXPECT_EQ(frame.Interpolation(), 0);
  EXPECT_EQ(CaptionOf(frame), "Porch");
  // Show(3) leaves the last frame, 2, current, while the dialog worked on frame 1.
  EXPECT_EQ(Movie().CurrentIndex(), 2) << "the dialog does not change the current frame";
}

TEST_F(FrameDialogs, DurationAndCaptionFieldsKeepOrChangeTheFrame) {
  // A duration that reads as zero or not at all keeps the frame's 60. Otherwise the leading number
  // counts: "  +25x" gives 25, with the blanks, the sign and the trailing letter passed over, and
  // "-5" is stored as it is. The caption is stored in each case, even when empty.
  const struct {
    const char* duration;
    const char* caption;
    std::int32_t storedDuration;
    const char* storedCaption;
  } cases[] = {
      {"0", "Hall", 60, "Hall"},
      {"abc", "Hall", 60, "Hall"},
      {"  +25x", "", 25, ""},
      {"-5", "Two words", -5, "Two words"},
  };
  for (const auto& c : cases) {
    // Each case starts again from one frame with duration 60, so a kept value can be told from one
    // left by the case before.
    Movie().Clear();
    Movie().InsertAfterCurrent(Frame(0.0f, 60, "Old"));
    // The movie was changed behind the table's back; setting the scene again brings the table's
    // rows in line before the dialog opens on row 0.
    gWalkThruEditor->SetScene(nullptr, scene);
    auto director = FrameDirector(0);
    SetText(director.get(), Fields::kDurationItem, c.duration);
    SetText(director.get(), Fields::kCaptionItem, c.caption);
    director->DoCommand(cmdOK);
    EXPECT_EQ(Movie().FrameAt(0).Duration(), c.storedDuration) << c.duration;
    EXPECT_EQ(CaptionOf(Movie().FrameAt(0)), c.storedCaption) << c.duration;
  }
}

TEST_F(FrameDialogs, NextAndPreviousStoreTheFrameLeftAndGoRound) {
  // Thirty rows are more than the table can show at once, which makes its scrolling visible in the
  // position read below.
  Show(30);
  CQD3DCameraTable* table = Table();
  auto director = FrameDirector(29);
  SetText(director.get(), Fields::kCaptionItem, "Last");
  // Next stores the frame being left before it moves on. From row 29, the last of 30, it goes
  // round to row 0.
  director->DoCommand(Fields::cmdNextFrame);
  EXPECT_EQ(director->GetPosition(), 0);
  EXPECT_EQ(Text(director.get(), Fields::kNumberItem), "0");
  EXPECT_EQ(CaptionOf(Movie().FrameAt(29)), "Last");
  LongPt position;
  table->GetPosition(&position);
  EXPECT_EQ(position.v, 0) << "the table scrolls to the top";
  // Previous goes round the other way, from 0 to 29. The caption shown afterwards is loaded from
  // the movie again, which proves that Next had stored it.
  director->DoCommand(Fields::cmdPreviousFrame);
  EXPECT_EQ(director->GetPosition(), 29);
  EXPECT_EQ(Text(director.get(), Fields::kCaptionItem), "Last");
  table->GetPosition(&position);
  EXPECT_GT(position.v, 0);
  // Cancel drops only the edits of the frame shown.
  SetText(director.get(), Fields::kCaptionItem, "Dropped");
  director->DoCommand(cmdCancel);
  EXPECT_EQ(CaptionOf(Movie().FrameAt(29)), "Last");
  EXPECT_EQ(Movie().CurrentIndex(), 29);
}

TEST_F(FrameDialogs, AnEyeFieldThatDoesNotParseIsReportedAndLeavesTheFrame) {
  Show(2);
  auto director = FrameDirector(0);
  // A good edit is made beside the bad one to show that storing is all or nothing: the caption
  // must not reach the frame when the eye field fails.
  SetText(director.get(), Fields::kCaptionItem, "Changed");
  SetText(director.get(), Fields::kEyeYItem, "3 feet of");
  // No run loop stands between the test and the director here, so the parse error comes straight
  // out of DoCommand.
  EXPECT_ANY_THROW(director->DoCommand(cmdOK));
  EXPECT_EQ(CaptionOf(Movie().FrameAt(0)), "");
  EXPECT_FLOAT_EQ(Movie().FrameAt(0).ViewPlaneData().cameraData.placement.cameraLocation.y, 1.0f);
  // A dismiss command of 0 means that no command has ended the dialog yet.
  EXPECT_EQ(director->GetDismissCmd(), 0) << "the dialog stays";
  // Run modally, the failure reaches the run loop's report and the dialog goes on until cancelled.
  CWalkThruDialogDirector* running = director.get();
  // The steps are queued before RunModal, which does not return until the dialog ends. They use
  // the raw pointer because the director itself is moved into RunModal; it is still alive while
  // the steps run. OK raises the alert and leaves the dialog up, and Cancel then ends it.
  input.Then([running] { running->GetWalkThruDialog()->FindButton(cmdOK)->SimulateClick(); });
  input.Then([running] { running->GetWalkThruDialog()->FindButton(cmdCancel)->SimulateClick(); });
  EXPECT_EQ(vlwalkthru::RunModal(std::move(director)), cmdCancel);
  // One alert for the one failed OK; Cancel must not parse the bad field again.
  EXPECT_EQ(vltest::AlertAnswers::Ids("alert").size(), 1u);
  EXPECT_EQ(CaptionOf(Movie().FrameAt(0)), "");
}

TEST_F(FrameDialogs, AFrameThatIsGoneEndsTheDialogs) {
  Show(2);
  // Opening on a row without a frame: the table's handler catches the error and nothing runs.
  CQD3DCameraTable* table = Table();
  // The row is added to the table alone, so three rows stand over two frames and row 2 has none.
  table->InsertRows(1, 1);
  table->DoDblClick(Cell{2, 1}, 0, 0);
  // A flag left set would keep the table from attaching or detaching movies from then on.
  EXPECT_FALSE(gFrameDialogOpen);
  // The frame shown goes away under the dialog: OK ends it, cancelled.
  auto director = FrameDirector(1);
  // The director still holds position 1, but the movie now has just frame 0.
  Movie().Remove(1);
  // Nothing is left to store into, so OK has to be reported as Cancel and must not throw.
  director->DoCommand(cmdOK);
  EXPECT_EQ(director->GetDismissCmd(), cmdCancel);
}

TEST_F(FrameDialogs, DoubleClickRunsFramePropertiesWithTheFlagSet) {
  Show(3);
  bool flagWhileOpen = false;
  // This runs inside the modal loop that the double click starts. The test has no pointer to that
  // dialog, so it finds it through the command target's window. A failed ASSERT leaves just this
  // function, not the test.
  input.Then([&flagWhileOpen] {
    flagWhileOpen = gFrameDialogOpen;
    auto* target = dynamic_cast<CView*>(gCommandTarget);
    auto* dialog = target ? dynamic_cast<CWalkThruDialog*>(target->GetWindow()) : nullptr;
    ASSERT_NE(dialog, nullptr);
    dialog->SetItemText(CFramePropertyDialog::kCaptionItem, "Typed");
    dialog->FindButton(cmdOK)->SimulateClick();
  });
  // The call returns after the dialog has ended, which is why the input was queued first.
  Table()->DoDblClick(Cell{1, 2}, 0, 0);
  EXPECT_TRUE(flagWhileOpen);
  EXPECT_FALSE(gFrameDialogOpen);
  EXPECT_EQ(CaptionOf(Movie().FrameAt(1)), "Typed");
}

TEST_F(FrameDialogs, GroupPropertiesChangeOnlyTheFilledFieldsOfTheSelectedFrames) {
  Show(4);
  // Gives one selected frame an interpolation of its own, to show at the end that a group OK with
  // no radio button picked leaves it alone.
  modeltest::ChangeFrame(Movie(), 1, [](D3KeyFrame& frame) { frame.SetInterpolation(2); });
  SelectRows({1, 3});
  auto director = GroupDirector();
  EXPECT_EQ(Text(director.get(), CGroupFramePropertyDialog::kCountItem), "2");
  CWalkThruDialog* dialog = director->GetWalkThruDialog();
  dialog->Reveal();
  dialog->Select();
  EXPECT_TRUE(WindowShows(dialog, VL_GOLDEN("group-frame-properties.png")));
  SetText(director.get(), Fields::kDurationItem, "15");
  SetText(director.get(), Fields::kEyeXItem, "2");
  // Reset must empty the typed fields without storing them. Had the eye x of 2 survived, OK would
  // have written it to frames 1 and 3.
  director->DoCommand(CGroupFramePropertyDialog::cmdReset);
  EXPECT_EQ(Text(director.get(), Fields::kEyeXItem), "");
  SetText(director.get(), Fields::kDurationItem, "15");
  director->DoCommand(cmdOK);
  EXPECT_EQ(director->GetDismissCmd(), cmdOK);
  // Rows 0 to 3 must end with durations 60, 15, 60, 15, while eye x stays 0, 1, 2, 3 because its
  // field was empty at OK.
  for (std::int32_t row = 0; row < 4; ++row) {
    const D3KeyFrame& frame = Movie().FrameAt(row);
    EXPECT_EQ(frame.Duration(), row == 1 || row == 3 ? 15 : 60) << row;
    EXPECT_FLOAT_EQ(EyeX(frame), float(row));
  }
  EXPECT_EQ(Movie().FrameAt(1).Interpolation(), 2);
}

TEST_F(FrameDialogs, GroupPropertiesBeepAndStopAtARowWithoutAFrame) {
  Show(4);
  SelectRows({1, 3});
  // Made while rows 1 and 3 both have frames, so that the loss comes after the dialog has opened.
  auto director = GroupDirector();
  Movie().Remove(3);  // the table still shows four rows
  SetText(director.get(), Fields::kDurationItem, "15");
  SetText(director.get(), Fields::kLookXItem, "4");
  director->GetWalkThruDialog()->SetRadio(Fields::kCubicItem, true);
  // Earlier beeps must not count towards the single one expected from OK.
  vlui::ResetBeepCount();
  director->DoCommand(cmdOK);
  EXPECT_EQ(vlui::BeepCount(), 1);
  // The selected rows are stored from the highest down. Row 3 comes first and has no frame, so
  // storing stops before row 1, which keeps its 60; the dialog still closes with OK.
  EXPECT_EQ(Movie().FrameAt(1).Duration(), 60) << "storing ends at the highest row";
  EXPECT_EQ(director->GetDismissCmd(), cmdOK);
}

TEST_F(FrameDialogs, MovieOptionsKeepTheirLimitsAndSetTheDefaultDuration) {
  // Both values may run from 1 to 60. Zero or unreadable text keeps the movie's value, here 30 and
  // 20. Anything else out of range, negative numbers included, becomes 60 for the time base and 15
  // for the rate: "75" and "-4" store 60, "61" and "-1" store 15.
  const struct {
    const char* timeBase;
    const char* rate;
    std::int16_t storedTimeBase;
    std::int16_t storedRate;
  } cases[] = {
      {"75", "61", 60, 15}, {"0", "abc", 30, 20}, {"24", "1", 24, 1}, {"-4", "-1", 60, 15}, {"60", "60", 60, 60},
  };
  for (const auto& c : cases) {
    // Put back for each case, since the movie and the global default still hold what the last case
    // stored.
    Movie().SetTimeBase(30);
    Movie().SetFramesPerSecond(20);
    gDefaultFrameDuration = 30;
    auto director = OptionDirector();
    EXPECT_TRUE(gOptionsDialogOpen);
    EXPECT_EQ(Text(director.get(), COptionDialog::kTimeBaseItem), "30");
    EXPECT_EQ(Text(director.get(), COptionDialog::kRateItem), "20");
    SetText(director.get(), COptionDialog::kTimeBaseItem, c.timeBase);
    SetText(director.get(), COptionDialog::kRateItem, c.rate);
    director->DoCommand(cmdOK);
    EXPECT_EQ(Movie().TimeBase(), c.storedTimeBase) << c.timeBase;
    EXPECT_EQ(Movie().FramesPerSecond(), c.storedRate) << c.rate;
    // The default follows the stored time base, not the typed one: "75" makes it 60.
    EXPECT_EQ(gDefaultFrameDuration, c.storedTimeBase) << c.timeBase;
    // The flag lasts as long as the director does, so the director has to be destroyed before the
    // flag is checked.
    director.reset();
    EXPECT_FALSE(gOptionsDialogOpen);
  }
  // A frame recorded now gets the stored base time unit as its duration.
  gWalkThruEditor->SetScene(nullptr, scene);
  auto director = OptionDirector();
  SetText(director.get(), COptionDialog::kTimeBaseItem, "75");
  director->DoCommand(cmdOK);
  director.reset();
  // Record adds a frame at once and makes it current, so stopping straight away leaves one new
  // frame to look at.
  gWalkThruEditor->DoCommand(CQD3DWalkThruDirector::cmdRecord);
  gWalkThruEditor->DoCommand(CQD3DWalkThruDirector::cmdEndRecording);
  // 75 was typed and 60 stored, and 60 is what the new frame must carry.
  EXPECT_EQ(Movie().FrameAt(Movie().CurrentIndex()).Duration(), 60);
}

TEST_F(FrameDialogs, EveryEditOfTheWalkThroughIsToldToTheModelWithoutDrawingAgain) {
  // The model's observers (its document among them) hear of each edit; the scenes draw nothing
  // anew, since the model's change count stays.
  class Listener : public DCObserver {
   public:
    // Registers with the model on construction, so notices are counted from here on, those of Show
    // included; the loop sets the count back before each edit.
    explicit Listener(D3Model& model) { Observe(&model); }
    void Update(DCSubject*) override { ++told; }
    int told = 0;
  } listener(*model);
  // Still null while the list of edits is built, and set once Show has run. The edits that use it
  // capture it by reference for that reason; a copy would stay null.
  CQD3DCameraTable* table = nullptr;
  // The edits run in this order on one movie and build on each other: paste needs the frame that
  // cut put on the clipboard. From three frames the count goes to 4 with record, 3 with cut, 4
  // with paste and 3 with delete.
  const struct {
    const char* what;
    std::function<void()> edit;
  } edits[] = {
      {"record", [] {
         gWalkThruEditor->DoCommand(CQD3DWalkThruDirector::cmdRecord);
         gWalkThruEditor->DoCommand(CQD3DWalkThruDirector::cmdEndRecording);
       }},
      {"frame properties", [this] {
         auto director = FrameDirector(1);
         SetText(director.get(), Fields::kDurationItem, "45");
         director->DoCommand(cmdOK);
       }},
      {"group frame properties", [this] {
         SelectRows({0, 2});
         auto director = GroupDirector();
         SetText(director.get(), Fields::kEyeXItem, "7");
         director->DoCommand(cmdOK);
       }},
      {"movie options", [this] {
         auto director = OptionDirector();
         SetText(director.get(), COptionDialog::kRateItem, "24");
         director->DoCommand(cmdOK);
       }},
      {"cut", [this, &table] {
         SelectRows({1});
         table->DoCommand(cmdCut);
       }},
      {"paste", [&table] { table->DoCommand(cmdPaste); }},
      {"delete", [this] {
         SelectRows({0});
         gWalkThruEditor->DoCommand(CQD3DWalkThruDirector::cmdDeleteFrames);
       }},
  };
  Show(3);
  table = Table();
  for (const auto& e : edits) {
    SCOPED_TRACE(e.what);
    const std::uint32_t changes = model->ChangeCount();
    listener.told = 0;
    e.edit();
    // One edit may send several notices, so the test asks for at least one.
    EXPECT_GE(listener.told, 1);
    EXPECT_EQ(model->ChangeCount(), changes);
  }
  // Looking at the frames changes nothing.
  listener.told = 0;
  gWalkThruEditor->DoCommand(CQD3DWalkThruDirector::cmdApply);
  gWalkThruEditor->DoCommand(CQD3DWalkThruDirector::cmdStep);
  table->DoCommand(cmdCopy);
  // OK on untouched fields must not count as an edit, although the same command does notify when a
  // field has changed.
  auto director = FrameDirector(0);
  director->DoCommand(cmdOK);
  EXPECT_EQ(listener.told, 0);
}

TEST_F(FrameDialogs, CompressorRadiosShowTheStoredCodeAndNeverChangeIt) {
  // A code has four characters, so the blank at the end of "rle " is part of it.
  const struct {
    std::uint32_t code;
    SInt16 item;
  } cases[] = {{FourCC("rpza"), COptionDialog::kVideoItem},
               {FourCC("cvid"), COptionDialog::kCinepakItem},
               {FourCC("rle "), COptionDialog::kAnimationItem}};
  for (const auto& c : cases) {
    const std::uint32_t code = c.code;
    Movie().SetCompressor(code);
    auto director = OptionDirector();
    CWalkThruDialog* dialog = director->GetWalkThruDialog();
    for (SInt16 item : {COptionDialog::kVideoItem, COptionDialog::kCinepakItem, COptionDialog::kAnimationItem}) {
      EXPECT_EQ(dialog->IsRadioSet(item), item == c.item) << c.code;
      // The buttons are inactive, so they show the movie's code but cannot be used to pick
      // another.
      EXPECT_FALSE(dialog->RadioItem(item)->IsControlActive());
    }
    // One picture is enough for the look of the dialog; it is taken with the middle button set.
    if (c.item == COptionDialog::kCinepakItem) {
      dialog->Reveal();
      dialog->Select();
      EXPECT_TRUE(WindowShows(dialog, VL_GOLDEN("movie-options.png")));
    }
    // OK stores the other options, and must pass the compressor by.
    director->DoCommand(cmdOK);
    EXPECT_EQ(Movie().Compressor(), code);
  }
}

TEST_F(FrameDialogs, SpaceKeyAndTextNoticesAreIgnored) {
  Show(1);
  auto director = FrameDirector(0);
  EventRecord event{};
  // The key goes to the director itself, where a space must not act as a press of a button and end
  // the dialog.
  director->DoKeyDown(' ', 0, &event);
  EXPECT_EQ(director->GetDismissCmd(), 0);
  CDialogText* caption = director->GetWalkThruDialog()->TextItem(Fields::kCaptionItem);
  // The notice is sent by hand and with no data, so the director must cope with a null argument.
  caption->NotifyDependents(kDialogTextChanged, nullptr);
  EXPECT_EQ(director->GetDismissCmd(), 0);
}

}  // namespace
}  // namespace walkthrutest
