// The progress dialog on a screen of its own: when a job shows it, when the bar is redrawn, how
// Stop and command-period reach the job through the continue flags, and what the bar shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AlertSink.h"
#include "AppResources.h"
#include "CProgressDialog.h"
#include "Events.h"
#include "Resources.h"
#include "Screen.h"
#include "Ticks.h"
#include "ToolboxUtilities.h"
#include "Windows.h"
#include "headless/HeadlessBackend.h"

namespace {

// A dialog that notes the count of its job and the fraction at every bar drawing.
class WatchedDialog : public CProgressDialog {
 public:
  struct Drawing {
    SInt32 count;
    double fraction;
  };
  std::vector<Drawing> drawings;
  // The base class reaches this override when a job's step redraws the bar, so the list holds the
  // redraws in order. The note is taken before the base class runs, with the count that caused the
  // redraw.
  Boolean Update(double fraction) override {
    // The first active job in this order gives the count. paintCount is also what gets noted when
    // Update is called with no job running.
    drawings.push_back({wireActive ? wireCount : submitActive ? submitCount : sortActive ? sortCount : paintCount,
                        fraction});
    return CProgressDialog::Update(fraction);
  }
  std::vector<SInt32> Counts() const {
    std::vector<SInt32> counts;
    for (const Drawing& d : drawings) counts.push_back(d.count);
    return counts;
  }
};

class ProgressDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Delays are counted in ticks, so a virtual clock lets a test pass them by advancing it
    // instead of waiting.
    vlclock::UseVirtualClock(true);
    vlclock::SetTicks(1000);
    vlres::ResetResourceChain();
    vlres::InstallApplicationResources();
    vlui::ResetEvents();
    vlui::SetEventSource(nullptr);
    vlalert::ClearLog();
    vlui::InitScreen(640, 480);
    // Comes last because the dialog is made from the resources installed above and lives on the
    // screen just set up.
    progress.OpenDialog();
  }
  void TearDown() override {
    // The dialog is closed while its screen still exists.
    if (progress.dialog) PortCloseDialog(progress.dialog);
    progress.dialog = nullptr;
    vlui::ShutdownScreen();
    vlui::ResetEvents();
    vlalert::ClearLog();
    vlres::ResetResourceChain();
    // The flags are globals, and a failed ASSERT leaves a test before it ends its job, so they are
    // put back here for the next test.
    gProgressContinue = gWireframeContinue = 1;
  }

  bool Visible() { return progress.dialog && PortIsWindowVisible(progress.dialog); }
  std::string Message() { return vlui::DialogItemTextUtf8(progress.dialog, kProgressMessageItem); }
  Rect GlobalItem(SInt16 item) {
    Rect r{};
    // EXPECT is used because ASSERT can't return from a function that has a value. If the item
    // isn't found, the rectangle handed back stays at zeros.
    EXPECT_TRUE(vlui::DialogItemGlobalRect(progress.dialog, item, &r));
    return r;
  }
  // Queues a press at the middle of r, which must be in global coordinates. Nothing is handled
  // until a step of the job looks at the queue.
  void PressAt(const Rect& r) {
    EventRecord press;
    press.what = mouseDown;
    press.where = Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)};
    vlui::PostEvent(press);
  }
  static UInt32 ScreenPixel(int h, int v) {
    const PixMap* pm = vlui::ScreenPixMap();
    // The top byte is masked off so that black compares equal to 0 whatever that byte holds.
    return reinterpret_cast<const UInt32*>(pm->baseAddr + v * pm->rowBytes)[h] & 0xFFFFFF;
  }
  // The columns of the bar's inside holding a black pixel.
  std::vector<int> FilledColumns() {
    const Rect bar = GlobalItem(kProgressBarItem);
    std::vector<int> columns;
    // The one-pixel frame is skipped on each side, as it is black whatever the fraction. Columns
    // count from the bar's left edge, so the first that can appear is 1, and one black pixel is
    // enough to list a column.
    for (int h = bar.left + 1; h < bar.right - 1; ++h)
      for (int v = bar.top + 1; v < bar.bottom - 1; ++v)
        if (ScreenPixel(h, v) == 0) {
          columns.push_back(h - bar.left);
          break;
        }
    return columns;
  }

  WatchedDialog progress;
};

TEST_F(ProgressDialogTest, IsMadeHiddenFromItsResource) {
  ASSERT_NE(progress.dialog, nullptr);
  EXPECT_FALSE(Visible());
  EXPECT_FALSE(progress.IsOpen());
  EXPECT_TRUE(vlalert::Log().empty());
  EXPECT_EQ(gProgressContinue, 1);
  EXPECT_EQ(gWireframeContinue, 1);
}

TEST_F(ProgressDialogTest, AJobShorterThanItsDelayNeverShowsIt) {
  progress.BeginWireframeJob(20, 240, SInt32(PortTickCount()));
  progress.SetWireframeTotal(150);
  // A hundred steps of 2 ticks make 200, short of the delay of 240.
  for (int i = 0; i < 100; ++i) {
    vlclock::Advance(2);
    progress.StepWireframeObject();
  }
  EXPECT_FALSE(Visible());
  EXPECT_TRUE(progress.drawings.empty());
  EXPECT_TRUE(vlalert::Log().empty());
  // Past the delay the next count shows it with the job's message and the bar where it stands.
  for (int i = 0; i < 21; ++i) {
    vlclock::Advance(2);
    progress.StepWireframeObject();
  }
  EXPECT_TRUE(Visible());
  EXPECT_TRUE(progress.wireShown);
  // Twenty more steps bring the clock to 240 ticks at count 120, which shows the dialog and draws
  // the bar. Count 121 draws nothing, being neither a multiple of 20 nor the total of 150.
  ASSERT_EQ(progress.Counts(), (std::vector<SInt32>{120}));
  EXPECT_DOUBLE_EQ(progress.drawings[0].fraction, 120.0 / 150.0);
  // Showing the dialog adds an entry with its id and message to the alert log, which was empty
  // while the job stayed hidden.
  ASSERT_EQ(vlalert::Log().size(), 1u);
  EXPECT_EQ(vlalert::Log()[0].id, kProgressDialogId);
  EXPECT_EQ(vlalert::Log()[0].texts, (std::vector<std::string>{"Drawing the model\u2026"}));
  progress.EndWireframeJob();
  EXPECT_FALSE(Visible());
  EXPECT_FALSE(progress.IsOpen());
}

TEST_F(ProgressDialogTest, AShownJobRedrawsTheBarAtItsModulusAndItsTotal) {
  // With modulus 20 and total 25 the bar is drawn at 20 and again at the end. With total 40 the
  // last count is both a multiple and the total, and is still drawn just once.
  struct Case {
    SInt32 modulus;
    SInt32 total;
    std::vector<SInt32> redrawn;
  };
  // A modulus below 1 would divide by zero: every count redraws.
  const Case cases[] = {{20, 25, {20, 25}}, {20, 40, {20, 40}}, {0, 3, {1, 2, 3}}, {-5, 2, {1, 2}}};
  for (const Case& c : cases) {
    progress.drawings.clear();
    progress.BeginWireframeJob(c.modulus, 240, SInt32(PortTickCount()));
    progress.SetWireframeTotal(c.total);
    // Shows the dialog without waiting for the delay. This makes no Update call of its own, or a
    // count of 0 would head the list.
    progress.Show();
    for (SInt32 i = 0; i < c.total; ++i) progress.StepWireframeObject();
    EXPECT_EQ(progress.Counts(), c.redrawn) << "modulus " << c.modulus << ", total " << c.total;
    EXPECT_DOUBLE_EQ(progress.drawings.back().fraction, 1.0);
    progress.EndWireframeJob();
  }
}

TEST_F(ProgressDialogTest, StopAndCommandPeriodClearTheContinueFlagUntilTheNextJob) {
  for (bool byKey : {false, true}) {
    progress.BeginWireframeJob(20, 0, SInt32(PortTickCount()));
    progress.SetWireframeTotal(40);
    progress.StepWireframeObject();  // shows it: the delay has passed
    ASSERT_TRUE(Visible());
    if (byKey) {
      vlui::PostEvent(keyDown, PortKeyMessage('.'), cmdKey);
    } else {
      PressAt(GlobalItem(kProgressStopItem));
    }
    // The key or press is already queued, but with a modulus of 20 the steps up to 19 don't look
    // for it. The step to 20 redraws the bar and finds it.
    const UInt32 before = PortTickCount();
    while (progress.wireCount < 19) progress.StepWireframeObject();
    EXPECT_EQ(gWireframeContinue, 1) << "the request waits for the next redraw";
    progress.StepWireframeObject();
    EXPECT_EQ(gWireframeContinue, 0) << (byKey ? "command-period" : "Stop");
    // Checked for both ways of stopping, since command-period flashes the button just as a click
    // does.
    EXPECT_GE(PortTickCount() - before, 8u) << "Stop flashes for 8 ticks";
    progress.EndWireframeJob();
    EXPECT_EQ(gWireframeContinue, 1);
    EXPECT_FALSE(Visible());
    // Without this a click or key made during the job would act on whatever comes after it.
    EXPECT_EQ(vlui::PendingEventCount(), 0u) << "hiding discards what the user did meanwhile";
    progress.BeginWireframeJob(20, 0, SInt32(PortTickCount()));
    EXPECT_EQ(gWireframeContinue, 1);
    progress.EndWireframeJob();
  }
}

// A user's click or command-period reaches a job that polls the queue while it works: the
// headless backend hands the script's next input line to such a poll.
TEST_F(ProgressDialogTest, AScriptedStopReachesAJobAsItWorks) {
  // This first job serves only to bring the dialog up, so that the place of the Stop button can be
  // read for the script.
  progress.BeginWireframeJob(1, 0, SInt32(PortTickCount()));
  progress.SetWireframeTotal(100);
  progress.StepWireframeObject();
  ASSERT_TRUE(Visible());
  const Rect stop = GlobalItem(kProgressStopItem);
  // The script takes the horizontal position first, the reverse of the order in a Point.
  const std::string click =
      "click " + std::to_string((stop.left + stop.right) / 2) + " " + std::to_string((stop.top + stop.bottom) / 2);
  for (const std::string& line : {click, std::string("key . cmd")}) {
    // Beginning again starts the count over, which the limit of 20 below relies on.
    progress.BeginWireframeJob(1, 0, SInt32(PortTickCount()));
    progress.SetWireframeTotal(100);
    progress.Show();
    vlheadless::Script script;
    std::string error;
    ASSERT_TRUE(vlheadless::ParseScript(line + "\n", "stop", &script, &error)) << error;
    vlheadless::HeadlessBackend backend(script);
    backend.Install();
    while (gWireframeContinue && progress.wireCount < 100) progress.StepWireframeObject();
    backend.Uninstall();
    // The loop also ends at 100, so a count below 20 shows that the stop ended it and not the end
    // of the work.
    EXPECT_LT(progress.wireCount, 20) << line;
    EXPECT_EQ(gWireframeContinue, 0) << line;
    progress.EndWireframeJob();
  }
}

// A task that reports after every small step looks for a stop by the clock: a hundred thousand
// reports within a second look a handful of times, the first report after Show at once, and a
// scripted command-period still reaches the task once it is given.
TEST_F(ProgressDialogTest, UpdateWhenDueLooksByTheClockNotByTheReport) {
  // Counts how often the queue is polled and supplies no events, so every report finds nothing and
  // goes on.
  struct CountingSource : vlui::EventSource {
    void Refill() override {}
    void PollFor(vlui::PollKind) override { ++polls; }
    long polls = 0;
  } source;
  vlui::SetEventSource(&source);
  // The interval is a global that outlives the test, so it is kept here and put back at the end.
  const double interval = gProgressLookInterval;
  // Long enough that no second look falls due during the run; only the one that Show allows at
  // once is left.
  gProgressLookInterval = 3600.0;
  progress.Show();
  for (int k = 0; k < 100000; ++k) ASSERT_TRUE(progress.UpdateWhenDue(k / 100000.0));
  // One look (the key and the press over Stop looked for), not one a report.
  EXPECT_GT(source.polls, 0);
  // A single look may poll more than once, for the key and for the press, so the limit is a little
  // above one but far below the number of reports.
  EXPECT_LE(source.polls, 4);
  // The source is a local object and must not stay installed after the test returns.
  vlui::SetEventSource(nullptr);

  // With no interval every report is due for a look, so the scripted key is met within a few
  // reports. The limit of 1000 only keeps the loop from running on if it never is.
  gProgressLookInterval = 0.0;
  vlheadless::Script script;
  std::string error;
  ASSERT_TRUE(vlheadless::ParseScript("key . cmd\n", "stop", &script, &error)) << error;
  vlheadless::HeadlessBackend backend(script);
  backend.Install();
  int reports = 0;
  while (reports < 1000 && progress.UpdateWhenDue(0.5)) ++reports;
  backend.Uninstall();
  EXPECT_LT(reports, 20);
  gProgressLookInterval = interval;
  progress.Hide();
}

TEST_F(ProgressDialogTest, StopDuringPaintingStopsTheSortJob) {
  // A sort job runs through three stages in this order: submission, first phase and second phase,
  // each with its own total and its own step method.
  progress.BeginSortJob(20, 0, SInt32(PortTickCount()));
  progress.SetSubmissionTotal(5);
  for (int i = 0; i < 5; ++i) progress.StepFaceSubmission();
  progress.StartFirstPhase(40, 20);
  for (int i = 0; i < 40; ++i) progress.Step();
  progress.StartSecondPhase(40);
  // Posted after the second phase has started, so the earlier stages can't consume it. With a
  // modulus of 20 the twentieth painting step is the one that finds it.
  PressAt(GlobalItem(kProgressStopItem));
  for (int i = 0; i < 20; ++i) progress.StepSecondPhase();
  EXPECT_EQ(gProgressContinue, 0);
  // The two kinds of job have separate flags, and stopping a sort must not stop a wireframe job.
  EXPECT_EQ(gWireframeContinue, 1);
  progress.EndSortJob();
  EXPECT_EQ(gProgressContinue, 1);
  EXPECT_FALSE(Visible());
}

TEST_F(ProgressDialogTest, APressOutsideStopGoesOnAndStaysQueued) {
  // A modulus of 1 makes every step look at the queue, so one step after posting is enough.
  progress.BeginWireframeJob(1, 0, SInt32(PortTickCount()));
  progress.SetWireframeTotal(10);
  progress.StepWireframeObject();
  PressAt(GlobalItem(kProgressBarItem));
  vlui::PostEvent(keyDown, PortKeyMessage('a'), 0);
  progress.StepWireframeObject();
  EXPECT_EQ(gWireframeContinue, 1);
  EXPECT_EQ(vlui::PendingEventCount(), 1u) << "the key is taken, the press stays";
  progress.EndWireframeJob();
}

TEST_F(ProgressDialogTest, ASortJobShowsItsThreeMessagesAndTheBarNeverMovesBack) {
  progress.BeginSortJob(20, 0, SInt32(PortTickCount()));
  progress.SetSubmissionTotal(30);
  std::vector<std::string> messages;
  // The delay is 0, so the first step already shows the dialog.
  for (int i = 0; i < 30; ++i) progress.StepFaceSubmission();
  messages.push_back(Message());
  EXPECT_TRUE(progress.sortShown);
  progress.StartFirstPhase(50, 20);
  messages.push_back(Message());
  for (int i = 0; i < 60; ++i) progress.Step();  // a count past the total stays at the band's end
  progress.StartSecondPhase(45);
  messages.push_back(Message());
  for (int i = 0; i < 45; ++i) progress.StepSecondPhase();
  EXPECT_EQ(messages, (std::vector<std::string>{"Sorting the faces\u2026", "Sorting Polygons \u2026",
                                                "Painting the faces\u2026"}));
  // Runs over the drawings of all three stages together, so it also covers the joins between them,
  // where a count starts again from a low number.
  for (std::size_t i = 1; i < progress.drawings.size(); ++i)
    EXPECT_GE(progress.drawings[i].fraction, progress.drawings[i - 1].fraction) << "drawing " << i;
  // Submission fills the first 0.33 of the bar. The dialog appears at count 1 of 30 and draws the
  // bar where it stands, at 0.011, although 1 is no multiple of 20.
  EXPECT_NEAR(progress.drawings.front().fraction, 0.33 / 30, 1e-12);
  EXPECT_DOUBLE_EQ(progress.drawings.back().fraction, 1.0);
  progress.EndSortJob();
  EXPECT_FALSE(Visible());
}

TEST_F(ProgressDialogTest, TheBarFillsWithTheFractionAndAFractionAboveOneFillsIt) {
  progress.Show();
  const Rect bar = GlobalItem(kProgressBarItem);
  const int inside = bar.right - bar.left - 2;
  progress.Update(0.5);
  std::vector<int> half = FilledColumns();
  ASSERT_FALSE(half.empty());
  EXPECT_EQ(half.front(), 1);
  // The fill is measured from the frame's left edge and stops before half the width: a bar 200
  // wide would be black in columns 1 to 99.
  EXPECT_EQ(half.back(), (bar.right - bar.left) / 2 - 1);
  progress.Update(1.5);
  // A fraction of 1.5 fills exactly the columns between the frame's sides.
  EXPECT_EQ(FilledColumns().size(), std::size_t(inside));
  for (int v = bar.top; v < bar.bottom; ++v) EXPECT_EQ(ScreenPixel(bar.right - 1, v), 0u) << "the frame stays whole";
  progress.Hide();
}

TEST_F(ProgressDialogTest, WithoutADialogJobsStillCount) {
  CProgressDialog bare;
  // With the resources gone, OpenDialog can't find the dialog and leaves the pointer null.
  vlres::ResetResourceChain();
  bare.OpenDialog();
  EXPECT_EQ(bare.dialog, nullptr);
  bare.BeginWireframeJob(20, 0, SInt32(PortTickCount()));
  bare.SetWireframeTotal(30);
  for (int i = 0; i < 30; ++i) bare.StepWireframeObject();
  EXPECT_EQ(bare.wireCount, 30);
  EXPECT_FALSE(bare.IsOpen());
  // False here doesn't mean that the user stopped the job: the continue flag stays at 1, so
  // callers have to go by the flag.
  EXPECT_FALSE(bare.Update(0.5));
  EXPECT_EQ(gWireframeContinue, 1);
  bare.EndWireframeJob();
}

TEST_F(ProgressDialogTest, CommandPeriodPendingTakesTheKeysAndLeavesTheRest) {
  vlui::PostEvent(keyDown, PortKeyMessage('x'), 0);
  EventRecord press;
  press.what = mouseDown;
  vlui::PostEvent(press);
  // Looking removes the x from the queue even though it isn't command-period. The press is left
  // for others to handle.
  EXPECT_FALSE(CommandPeriodPending());
  vlui::PostEvent(keyDown, PortKeyMessage('.'), cmdKey);
  vlui::PostEvent(keyUp, PortKeyMessage('.'), cmdKey);
  EXPECT_TRUE(CommandPeriodPending());
  // What remains is the press: the x, the period's key down and its key up have all been taken.
  EXPECT_EQ(vlui::PendingEventCount(), 1u);
  vlui::PostEvent(keyDown, PortKeyMessage('.'), 0);
  EXPECT_FALSE(CommandPeriodPending()) << "a period alone is typing";
}

}  // namespace
