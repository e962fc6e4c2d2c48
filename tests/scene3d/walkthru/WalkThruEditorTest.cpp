// The walk-through editor: opening, following the scene pane, recording camera changes (refused
// in words without a perspective view), Apply and Step (one rendering each), Play on the virtual
// clock (from the first frame when the last is marked), the button states (with pictures of
// the window), frames that cannot be placed, and the movie files it refuses until they exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "AlertAnswers.h"
#include "Alerts.h"
#include "CButton.h"
#include "D3TApplication.h"
#include "Events.h"
#include "GoldenTest.h"
#include "StandardFile.h"
#include "TempFolder.h"
#include "Ticks.h"
#include "WalkThruTestSupport.h"
#include "model/D3Model.h"
#include "render/D3Scene.h"
#include "walkthru/CQD3DCameraTable.h"
#include "walkthru/CQD3DWalkThruDirector.h"
#include "walkthru/CQD3DWalkThruWindow.h"

namespace walkthrutest {
namespace {

using Window = CQD3DWalkThruWindow;
using Editor = CQD3DWalkThruDirector;

class WalkThruEditor : public WalkThruFixture {
 protected:
  // The buttons 1, 2, 3, 8, 9 and 4 in one line.
  std::string Buttons() {
    std::string line;
    for (SInt16 item : {Window::kRecordButton, Window::kPlayButton, Window::kApplyButton, Window::kImportButton,
                        Window::kExportButton, Window::kOptionsButton})
      line += (line.empty() ? "" : ", ") + ButtonState(item);
    return line;
  }
  testing::AssertionResult EditorMatches(const std::string& golden) {
    return WindowShows(gWalkThruEditor->GetWindow(), golden);
  }
  float ViewEyeX(D3Scene& shown) { return shown.CameraSlot(shown.GetCameraKind()).GetPlacement().cameraLocation.x; }
  // The renderings the scenes logged since the log was started.
  long Renderings() {
    std::ifstream in(logPath);
    long lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
  }
  // The log goes to a configuration folder of the test's own.
  void StartRenderLog() {
    logPath = std::filesystem::path(logConfig.UseAsConfigHome()) / "velmora" / "Render.log";
    gLogTimings = true;
  }
  void TearDown() override {
    gLogTimings = false;
    WalkThruFixture::TearDown();
  }

  vltest::TempFolder logConfig;
  std::filesystem::path logPath;
};

TEST_F(WalkThruEditor, OpensOnceWithoutASceneAndFollowsTheScenePane) {
  Editor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  Editor::Open();
  EXPECT_EQ(gWalkThruEditor, editor) << "one editor";
  CWindow* window = editor->GetWindow();
  Str255 title;
  window->GetTitle(title);
  EXPECT_EQ(PStrToStd(title), "QuickTime Movie Walk Through");
  EXPECT_TRUE(window->IsFloating());
  EXPECT_EQ(window->GetWidth(), 200);
  EXPECT_EQ(window->GetHeight(), 262);
  EXPECT_EQ(Buttons(), "Record (off), Play (off), Apply (off), Import, Export, Options");
  EXPECT_TRUE(EditorMatches(VL_GOLDEN("editor-no-scene.png")));

  FillMovie(*model, 2);
  editor->SetScene(nullptr, scene);
  EXPECT_EQ(Buttons(), "Record, Play, Apply, Import, Export, Options");
  EXPECT_EQ(Table()->CountRows(), 2);
  EXPECT_TRUE(EditorMatches(VL_GOLDEN("editor-idle.png")));
  // Another scene going away changes nothing; the scene shown going away empties the table.
  D3Scene& other = NewScene(*model);
  editor->ClearScene(&other);
  EXPECT_EQ(Table()->CountRows(), 2);
  editor->ClearScene(scene);
  EXPECT_EQ(gWalkThruEditor, editor);
  EXPECT_EQ(Buttons(), "Record (off), Play (off), Apply (off), Import, Export, Options");
  EXPECT_EQ(Table()->CountRows(), 0);
  EXPECT_EQ(Table()->GetData(), nullptr);
  EXPECT_EQ(model->Movie().Count(), 2u) << "the frames stay with the model";
  // The close box.
  window->Close(false);
  EXPECT_EQ(gWalkThruEditor, nullptr);
}

TEST_F(WalkThruEditor, RecordingAddsTheViewCameraThenOneFramePerCameraChange) {
  scene->Pan(0.5f, 0.0f);  // no editor: nothing recorded
  Editor* editor = OpenEditor();
  editor->SetScene(nullptr, scene);
  scene->Pan(0.5f, 0.0f);  // not recording
  EXPECT_TRUE(model->Movie().IsEmpty());
  editor->DoCommand(Editor::cmdRecord);
  EXPECT_TRUE(editor->IsRecording());
  ASSERT_EQ(model->Movie().Count(), 1u);
  EXPECT_EQ(model->Movie().CurrentIndex(), 0);
  EXPECT_EQ(Buttons(), "Stop, Play (off), Apply (off), Import (off), Export (off), Options");
  EXPECT_FALSE(Table()->WantsClicks());
  EXPECT_TRUE(EditorMatches(VL_GOLDEN("editor-recording.png")));
  for (int i = 0; i < 3; ++i) scene->Pan(0.25f, 0.0f);
  EXPECT_EQ(model->Movie().Count(), 4u);
  EXPECT_EQ(model->Movie().CurrentIndex(), 3);
  EXPECT_EQ(Table()->CountRows(), 4);
  // A scene of another model navigating meanwhile records nothing here.
  D3Model& otherModel = NewModel();
  D3Scene& otherScene = NewScene(otherModel);
  otherScene.Pan(0.5f, 0.0f);
  EXPECT_TRUE(otherModel.Movie().IsEmpty());
  editor->DoCommand(Editor::cmdEndRecording);
  EXPECT_EQ(Buttons(), "Record, Play, Apply, Import, Export, Options");
  scene->Pan(0.5f, 0.0f);
  EXPECT_EQ(model->Movie().Count(), 4u);
  // Recording again goes on after the current frame.
  model->Movie().SetCurrent(1);
  editor->DoCommand(Editor::cmdRecord);
  EXPECT_EQ(model->Movie().Count(), 5u);
  EXPECT_EQ(model->Movie().CurrentIndex(), 2);
}

TEST_F(WalkThruEditor, RecordInAViewWithoutAViewPlaneIsRefusedInWordsAndDoesNotStart) {
  Editor* editor = OpenEditor();
  editor->SetScene(nullptr, scene);
  scene->SelectCamera(kD3CameraPlan);
  {
    vltest::AlertAnswers answers;
    vlui::ResetBeepCount();
    editor->DoCommand(Editor::cmdRecord);
    EXPECT_EQ(vltest::AlertAnswers::Texts("alert"),
              (std::vector<std::string>{"6030 Record takes key frames from a perspective view only, and the scene shows "
                                        "the plan. Choose Views > Perspective in the scene window, then Record."}));
  }
  EXPECT_EQ(vlui::BeepCount(), 0);
  EXPECT_TRUE(model->Movie().IsEmpty());
  EXPECT_FALSE(editor->IsRecording());
  EXPECT_EQ(Buttons(), "Record, Play, Apply, Import, Export, Options");
  scene->Pan(0.5f, 0.0f);
  EXPECT_TRUE(model->Movie().IsEmpty());
  // In perspective, as the alert says, Record records.
  scene->SelectCamera(kD3CameraPerspective);
  editor->DoCommand(Editor::cmdRecord);
  EXPECT_TRUE(editor->IsRecording());
  EXPECT_EQ(model->Movie().Count(), 1u);
}

TEST_F(WalkThruEditor, ARecordingWhoseCameraLeavesPerspectiveEndsInWords) {
  // The scene turned to the plan, as its Views menu tells the editor; and a plan camera reaching
  // the recording through the model, as the scene's pan in the plan hands it on.
  const struct {
    const char* route;
    std::function<void(Editor*)> leave;
  } cases[] = {
      {"the view switched", [this](Editor* editor) {
         scene->SelectCamera(kD3CameraPlan);
         editor->ViewSwitched(scene);
       }},
      {"a camera recorded", [this](Editor*) {
         scene->SelectCamera(kD3CameraPlan);
         scene->Pan(0.5f, 0.0f);
       }},
  };
  Editor* editor = OpenEditor();
  editor->SetScene(nullptr, scene);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route);
    scene->SelectCamera(kD3CameraPerspective);
    editor->DoCommand(Editor::cmdRecord);
    ASSERT_TRUE(editor->IsRecording());
    const std::size_t frames = model->Movie().Count();
    {
      vltest::AlertAnswers answers;
      c.leave(editor);
      EXPECT_EQ(vltest::AlertAnswers::Texts("alert"),
                (std::vector<std::string>{"6030 Record takes key frames from a perspective view only, and the scene "
                                          "shows the plan. Choose Views > Perspective in the scene window, then "
                                          "Record."}));
    }
    EXPECT_FALSE(editor->IsRecording());
    EXPECT_EQ(Buttons(), "Record, Play, Apply, Import, Export, Options");
    scene->Pan(0.5f, 0.0f);
    EXPECT_EQ(model->Movie().Count(), frames) << "nothing recorded after it";
  }
}

TEST_F(WalkThruEditor, ASecondSceneWhileRecordingStopsItAndShowsItsFrames) {
  Editor* editor = OpenEditor();
  editor->SetScene(nullptr, scene);
  editor->DoCommand(Editor::cmdRecord);
  D3Model& second = NewModel();
  FillMovie(second, 3);
  D3Scene& secondScene = NewScene(second);
  editor->SetScene(nullptr, &secondScene);
  EXPECT_FALSE(editor->IsRecording());
  EXPECT_EQ(Table()->GetData(), &second.Movie());
  EXPECT_EQ(Table()->CountRows(), 3);
  EXPECT_EQ(Buttons(), "Record, Play, Apply, Import, Export, Options");
  secondScene.Pan(0.5f, 0.0f);
  scene->Pan(0.5f, 0.0f);
  EXPECT_EQ(second.Movie().Count(), 3u);
  EXPECT_EQ(model->Movie().Count(), 1u);
}

TEST_F(WalkThruEditor, ApplyAndStepPutTheFrameOnTheViewRenderingOnceEach) {
  FillMovie(*model, 3);  // eye x 0, 1, 2; frame 2 current
  Editor* editor = OpenEditor();
  editor->SetScene(nullptr, scene);
  StartRenderLog();
  scene->CameraSlot(kD3CameraPerspective).SetPlacement({{9, 1, 2}, {9, 1, 0}, {0, 1, 0}});
  editor->DoCommand(Editor::cmdApply);
  EXPECT_FLOAT_EQ(ViewEyeX(*scene), 2.0f);
  EXPECT_EQ(Renderings(), 1);
  EXPECT_EQ(ButtonState(Window::kApplyButton), "Step");
  // Step from the last frame goes to the first.
  editor->DoCommand(Editor::cmdStep);
  EXPECT_EQ(model->Movie().CurrentIndex(), 0);
  EXPECT_FLOAT_EQ(ViewEyeX(*scene), 0.0f);
  EXPECT_EQ(Renderings(), 2);
  // With the option key, from the first to the last.
  vlui::SetModifiers(optionKey);
  editor->DoCommand(Editor::cmdStep);
  vlui::SetModifiers(0);
  EXPECT_EQ(model->Movie().CurrentIndex(), 2);
  EXPECT_FLOAT_EQ(ViewEyeX(*scene), 2.0f);
  EXPECT_EQ(Renderings(), 3);
  // Without a scene or frames nothing happens.
  editor->ClearScene(scene);
  editor->DoCommand(Editor::cmdApply);
  editor->DoCommand(Editor::cmdStep);
  EXPECT_EQ(Renderings(), 3);
}

TEST_F(WalkThruEditor, AFrameThatCannotBePlacedIsNotAppliedAndBeeps) {
  D3KeyFrame flat = Frame(3.0f);
  TQ3ViewPlaneCameraData data = flat.ViewPlaneData();
  const struct {
    TQ3CameraPlacement placement;
    const char* why;
  } cases[] = {
      {{{3, 1, 2}, {3, 1, 2}, {0, 1, 0}}, "eye on the point looked at"},
      {{{3, 1, 2}, {3, 1, 0}, {0, 0, 0}}, "no up vector"},
      {{{3, 1, 2}, {3, 1, 0}, {0, 0, 1}}, "up along the view"},
      {{{3, std::numeric_limits<float>::quiet_NaN(), 2}, {3, 1, 0}, {0, 1, 0}}, "not a number"},
  };
  Editor* editor = OpenEditor();
  for (const auto& c : cases) {
    model->Movie().Clear();
    data.cameraData.placement = c.placement;
    flat.SetViewPlaneData(data);
    model->Movie().InsertAfterCurrent(flat);
    editor->SetScene(nullptr, scene);
    vlui::ResetBeepCount();
    editor->DoCommand(Editor::cmdApply);
    EXPECT_EQ(vlui::BeepCount(), 1) << c.why;
    EXPECT_FLOAT_EQ(ViewEyeX(*scene), 0.0f) << c.why;
    EXPECT_EQ(ButtonState(Window::kApplyButton), "Apply") << c.why;
  }
}

TEST_F(WalkThruEditor, PlayShowsEachFrameForItsDurationAndEndsIdle) {
  const std::int32_t durations[] = {60, 30, 30};
  for (int i = 0; i < 3; ++i) model->Movie().InsertAfterCurrent(Frame(float(i), durations[i]));
  model->Movie().SetCurrent(0);
  Editor* editor = OpenEditor();
  editor->SetScene(nullptr, scene);
  vlclock::SetTicks(1000);
  editor->DoCommand(Editor::cmdPlay);
  EXPECT_TRUE(editor->IsPlaying());
  EXPECT_EQ(Buttons(), "Record (off), Stop, Apply (off), Import (off), Export (off), Options");
  EXPECT_TRUE(EditorMatches(VL_GOLDEN("editor-playing.png")));
  // The eye x shown at each tick the run loop idles at, whether the step moved on, and when the
  // next is due (the program is woken then, not at every tick between).
  const struct {
    UInt32 tick;
    float eyeX;
    bool playing, moved;
    UInt32 due;
  } steps[] = {{1001, 0, true, false, 1060}, {1059, 0, true, false, 1060}, {1060, 1, true, true, 1090},
               {1089, 1, true, false, 1090}, {1090, 2, true, true, 1120},  {1119, 2, true, false, 1120},
               {1120, 2, false, true, 1120}};
  for (const auto& s : steps) {
    vlclock::SetTicks(s.tick);
    EXPECT_EQ(editor->PlayStep(), s.moved) << s.tick;
    EXPECT_FLOAT_EQ(ViewEyeX(*scene), s.eyeX) << s.tick;
    EXPECT_EQ(editor->IsPlaying(), s.playing) << s.tick;
    EXPECT_EQ(editor->NextPlayTick(), s.due) << s.tick;
  }
  EXPECT_EQ(Buttons(), "Record, Play, Apply, Import, Export, Options");
  // Stop ends it at once.
  model->Movie().SetCurrent(0);
  editor->DoCommand(Editor::cmdPlay);
  editor->DoCommand(Editor::cmdEndPlaying);
  EXPECT_FALSE(editor->IsPlaying());
  vlclock::Advance(600);
  editor->PlayStep();
  EXPECT_EQ(model->Movie().CurrentIndex(), 0);
  // From the last frame, where recording leaves the mark, Play starts again from the first.
  model->Movie().SetCurrent(2);
  editor->DoCommand(Editor::cmdPlay);
  EXPECT_EQ(model->Movie().CurrentIndex(), 0);
  EXPECT_FLOAT_EQ(ViewEyeX(*scene), 0.0f);
  EXPECT_TRUE(editor->IsPlaying());
}

TEST_F(WalkThruEditor, ExportedFramesImportAfterTheCurrentFrameOfAnotherScene) {
  for (int i = 0; i < 3; ++i)
    model->Movie().InsertAfterCurrent(Frame(float(i), 10 + i, ("Shot " + std::to_string(i)).c_str()));
  modeltest::ChangeFrame(model->Movie(), 1, [](D3KeyFrame& frame) { frame.SetInterpolation(2); });
  model->Movie().SetTimeBase(24);
  vltest::TempFolder temp;
  const std::string path = temp.Path("walk.3dmf");
  std::vector<std::string> kinds;
  vlui::SetStandardDialogAnswerer([&](const vlui::StandardDialogRequest& request, vlui::StandardDialogAnswer* answer) {
    kinds.push_back(request.kind);
    answer->chosen = true;
    answer->path = path;
    return true;
  });
  Editor* editor = OpenEditor();
  editor->SetScene(nullptr, scene);
  editor->DoCommand(Editor::cmdExport);
  D3Model& other = NewModel();
  FillMovie(other, 2);
  other.Movie().SetCurrent(0);
  other.Movie().SetTimeBase(50);
  other.Movie().SetFramesPerSecond(12);
  D3Scene& otherScene = NewScene(other);
  editor->SetScene(nullptr, &otherScene);
  editor->DoCommand(Editor::cmdImport);
  vlui::SetStandardDialogAnswerer(nullptr);
  EXPECT_EQ(kinds, (std::vector<std::string>{"putfile", "getfile"}));
  EXPECT_EQ(EyeXs(other.Movie()), (std::vector<float>{0, 0, 1, 2, 1}));
  EXPECT_EQ(other.Movie().CurrentIndex(), 0);
  EXPECT_EQ(CaptionOf(other.Movie().FrameAt(2)), "Shot 1");
  EXPECT_EQ(other.Movie().FrameAt(2).Duration(), 11);
  EXPECT_EQ(other.Movie().FrameAt(2).Interpolation(), 2);
  EXPECT_EQ(other.Movie().TimeBase(), 50);
  EXPECT_EQ(other.Movie().FramesPerSecond(), 12);
  EXPECT_EQ(Table()->CountRows(), 5) << "the import notice shows the new rows";
}

}  // namespace
}  // namespace walkthrutest
