// The walk-through editor with the program's scene windows: the panes hand it their scene as
// they are activated and take it back as they go, the arrow keys of a pane record while Record
// is on, and Play moves on between the run loop's events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../window/SceneWindowFixture.h"
#include "CButton.h"
#include "Events.h"
#include "Ticks.h"
#include "WalkThruTestSupport.h"
#include "walkthru/CQD3DCameraTable.h"
#include "walkthru/CQD3DWalkThruDirector.h"
#include "walkthru/CQD3DWalkThruWindow.h"

namespace {

using Editor = CQD3DWalkThruDirector;
using Window = CQD3DWalkThruWindow;

class ScenePaneWalkThru : public SceneWindowFixture {
 protected:
  void SetUp() override {
    SceneWindowFixture::SetUp();
    vlclock::UseVirtualClock(true);
    first = NewScene("First");
    ASSERT_NE(first, nullptr);
  }
  void TearDown() override {
    SceneWindowFixture::TearDown();
    vlclock::UseVirtualClock(false);
  }
  // The pane's window becomes the active window, the one before it inactive: their panes follow.
  static void Activate(DUScenePanorama* pane, DUScenePanorama* before = nullptr) {
    if (before) before->GetWindow()->Deactivate();
    pane->GetWindow()->Activate();
  }
  static void PressRightArrow(DUScenePanorama* pane) {
    EventRecord event{};
    event.what = keyDown;
    event.message = UInt32(kRightArrowKeyCode) << 8;
    pane->DoKeyDown(0, kRightArrowKeyCode, &event);
  }
  static bool Enabled(SInt16 item) { return gWalkThruEditor->GetWalkThruWindow()->GetButton(item)->IsControlActive(); }
  static float EyeX(DUScenePanorama* pane) {
    D3Scene& scene = pane->GetScene();
    return scene.CameraSlot(scene.GetCameraKind()).GetPlacement().cameraLocation.x;
  }

  DUModelDocument* first = nullptr;
};

TEST_F(ScenePaneWalkThru, ArrowKeysBetweenRecordAndStopAddOneFrameEach) {
  DUScenePanorama* pane = Pane(first);
  D3MovieSequence& movie = first->GetModel().Movie();
  PressRightArrow(pane);  // no editor yet
  DUScenePanorama::OpenWalkThrough();
  ASSERT_NE(gWalkThruEditor, nullptr);
  Activate(pane);
  EXPECT_EQ(gWalkThruEditor->GetScene(), &pane->GetScene());
  PressRightArrow(pane);  // not recording
  EXPECT_TRUE(movie.IsEmpty());
  gWalkThruEditor->DoCommand(Editor::cmdRecord);
  EXPECT_EQ(gCommandTarget, pane) << "the keys go on to the scene";
  ASSERT_EQ(movie.Count(), 1u);
  for (int i = 0; i < 3; ++i) PressRightArrow(pane);
  EXPECT_EQ(movie.Count(), 4u);
  EXPECT_EQ(movie.CurrentIndex(), 3);
  EXPECT_EQ(gWalkThruEditor->GetTable()->CountRows(), 4);
  gWalkThruEditor->DoCommand(Editor::cmdEndRecording);
  PressRightArrow(pane);
  EXPECT_EQ(movie.Count(), 4u);
}

TEST_F(ScenePaneWalkThru, ASecondSceneWindowStopsRecordingAndShowsItsFrames) {
  DUModelDocument* second = NewScene("Second");
  for (int i = 0; i < 3; ++i) second->GetModel().Movie().InsertAfterCurrent(walkthrutest::Frame(float(i)));
  DUScenePanorama::OpenWalkThrough();
  Activate(Pane(first));
  gWalkThruEditor->DoCommand(Editor::cmdRecord);
  Activate(Pane(second), Pane(first));
  EXPECT_FALSE(gWalkThruEditor->IsRecording());
  EXPECT_EQ(gWalkThruEditor->GetTable()->GetData(), &second->GetModel().Movie());
  EXPECT_EQ(gWalkThruEditor->GetTable()->CountRows(), 3);
  for (SInt16 item : {Window::kRecordButton, Window::kPlayButton, Window::kApplyButton, Window::kImportButton})
    EXPECT_TRUE(Enabled(item)) << item;
}

TEST_F(ScenePaneWalkThru, ClosingTheShownWindowLeavesTheEditorEmpty) {
  DUScenePanorama::OpenWalkThrough();
  Activate(Pane(first));
  gWalkThruEditor->DoCommand(Editor::cmdRecord);
  ASSERT_EQ(gWalkThruEditor->GetTable()->CountRows(), 1);
  answers = {2};  // the recorded frame changed the scene: closed without saving
  EXPECT_TRUE(Director(first)->Close(false));
  ASSERT_NE(gWalkThruEditor, nullptr);
  EXPECT_EQ(gWalkThruEditor->GetScene(), nullptr);
  EXPECT_EQ(gWalkThruEditor->GetTable()->CountRows(), 0);
  for (SInt16 item : {Window::kRecordButton, Window::kPlayButton, Window::kApplyButton})
    EXPECT_FALSE(Enabled(item)) << item;
  EXPECT_TRUE(Enabled(Window::kOptionsButton));
}

TEST_F(ScenePaneWalkThru, PlayShowsTheFramesInTurnBetweenEventsAndEndsIdle) {
  D3MovieSequence& movie = first->GetModel().Movie();
  const std::int32_t durations[] = {60, 30, 30};
  for (int i = 0; i < 3; ++i) movie.InsertAfterCurrent(walkthrutest::Frame(float(i + 1), durations[i]));
  movie.SetCurrent(0);
  DUScenePanorama::OpenWalkThrough();
  DUScenePanorama* pane = Pane(first);
  Activate(pane);
  // The window's own activation and updates first: activating a pane again ends playing.
  for (int i = 0; i < 3; ++i) app->ProcessOneEvent();
  vlclock::SetTicks(5000);
  gWalkThruEditor->DoCommand(Editor::cmdPlay);
  // The eye x shown, noted whenever it changes, with the tick it changed at; and the ticks the
  // program asks to be woken at, each frame's end (not every tick between).
  std::vector<std::pair<UInt32, float>> shown{{0, EyeX(pane)}};
  std::vector<UInt32> wakes;
  for (UInt32 tick = 5000; tick < 5300 && gWalkThruEditor->IsPlaying(); tick += 5) {
    vlclock::SetTicks(tick);
    app->ProcessOneEvent();
    if (EyeX(pane) != shown.back().second) shown.emplace_back(tick - 5000, EyeX(pane));
    if (UInt32 due = 0; vlui::NextWake(&due) && (wakes.empty() || wakes.back() != due - 5000))
      wakes.push_back(due - 5000);
  }
  EXPECT_FALSE(gWalkThruEditor->IsPlaying());
  const std::vector<std::pair<UInt32, float>> expected{{0, 1.0f}, {60, 2.0f}, {90, 3.0f}};
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(wakes, (std::vector<UInt32>{60, 90, 120}));
  EXPECT_GE(PortTickCount() - 5000, 120u);
  EXPECT_LE(PortTickCount() - 5000, 125u) << "about two seconds";
  EXPECT_TRUE(Enabled(Window::kRecordButton));
  EXPECT_TRUE(Enabled(Window::kImportButton));
}

}  // namespace
