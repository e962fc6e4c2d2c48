/*
 * Builds the surroundings the walk-through editor's tests run in and gives them short helpers for
 * frames, scenes, table rows and button states. SetUp puts resources, events, the virtual clock
 * and the screen in place before it creates the application, then adds one model with a scene on
 * it; TearDown takes these down again. While the program waits for events, StepInput supplies the
 * test's queued steps and moves the clock.
 */
#include "WalkThruTestSupport.h"

#include "Alerts.h"
#include "AppResources.h"
#include "CButton.h"
#include "CWindow.h"
#include "FileTypes.h"
#include "GoldenTest.h"
#include "Resources.h"
#include "Screen.h"
#include "ShellStartup.h"
#include "Ticks.h"
#include "VLApplication.h"
#include "VLStartupScreen.h"
#include "render/D3Scene.h"
#include "walkthru/CQD3DCameraTable.h"
#include "walkthru/CQD3DWalkThruDirector.h"
#include "walkthru/CQD3DWalkThruWindow.h"

namespace walkthrutest {

// Only consecutive refills without a step count: the first 200 do nothing, and from the 201st on
// each posts an Escape key (character 27).
void StepInput::Refill() {
  if (steps.empty()) {
    // A loop waiting for input the test never gives ends with a cancel rather than hanging.
    if (++idleRefills > 200) vlui::PostEvent(keyDown, PortKeyMessage(27), 0);
    return;
  }
  idleRefills = 0;
  // The step leaves the queue before it runs, so a step that opens a modal dialog can cause
  // another Refill, which then takes the next step and not the same one again.
  auto step = std::move(steps.front());
  steps.pop_front();
  step();
}

// Each poll moves the virtual clock one tick, so code waiting for a tick gets there without real
// time passing.
void StepInput::PollFor(vlui::PollKind) { vlclock::Advance(1); }

D3KeyFrame Frame(float x, std::int32_t duration, const char* caption) {
  q3test::Obj camera = modeltest::Camera(x);
  D3KeyFrame frame(camera);
  frame.SetDuration(duration);
  if (caption) frame.SetCaption(caption);
  return frame;
}

std::vector<float> EyeXs(const D3MovieSequence& movie) {
  std::vector<float> xs;
  for (const D3KeyFrame& frame : movie.Frames())
    xs.push_back(frame.ViewPlaneData().cameraData.placement.cameraLocation.x);
  return xs;
}

std::string CaptionOf(const D3KeyFrame& frame) {
  char caption[1024];
  frame.GetCaption(caption, sizeof caption);
  return caption;
}

void WalkThruFixture::SetUp() {
  ModelFixture::SetUp();
  vlres::ResetResourceChain();
  vlres::InstallApplicationResources();
  vlui::ResetEvents();
  vlclock::UseVirtualClock(true);
  vlui::InitScreen();
  vlui::SetEventSource(&input);
  PortSetFileTypes(gFileTypeTable, nullptr);
  vlui::ResetBeepCount();
  gDefaultFrameDuration = 60;
  savedLengthFormat = gLengthFormat;
  gLengthFormat = Format();
  app = new VLApplication;
  app->IVLApplication();
  // The windows are looked at alone.
  if (VLStartupScreen* screen = app->GetStartupScreen()) screen->Dispose();
  model = &NewModel();
  scene = &NewScene(*model);
}

void WalkThruFixture::TearDown() {
  // The editor closes while its scene and the application still exist. The checks below are
  // EXPECTs, so a failure still lets the rest of the cleanup run.
  if (gWalkThruEditor) gWalkThruEditor->Close(false);
  EXPECT_EQ(gWalkThruEditor, nullptr);
  EXPECT_FALSE(gFrameDialogOpen);
  EXPECT_FALSE(gOptionsDialogOpen);
  // Scenes go before the canvases whose draw contexts they were given.
  renderScenes.clear();
  canvases.clear();
  delete app;
  app = nullptr;
  gLengthFormat = savedLengthFormat;
  vlui::SetEventSource(nullptr);
  vlui::ShutdownScreen();
  vlui::ResetEvents();
  vlres::ResetResourceChain();
  vlclock::UseVirtualClock(false);
  gDefaultFrameDuration = 60;
  ModelFixture::TearDown();
}

CQD3DWalkThruDirector* WalkThruFixture::OpenEditor() {
  CQD3DWalkThruDirector::Open();
  return gWalkThruEditor;
}

CQD3DCameraTable* WalkThruFixture::Table() { return gWalkThruEditor ? gWalkThruEditor->GetTable() : nullptr; }

// The vectors hold pointers, so the returned reference stays valid when later scenes are added.
D3Scene& WalkThruFixture::NewScene(D3Model& model, float eyeX) {
  q3test::UseFewDrawingThreads();
  canvases.push_back(std::make_unique<q3test::Canvas>(60, 40));
  renderScenes.push_back(std::make_unique<D3Scene>(&model, 1.5f, 1));
  D3Scene& scene = *renderScenes.back();
  scene.SetWindowDrawContext(canvases.back()->context, {{0, 0}, {60, 40}}, {{0, 0}, {60, 40}});
  scene.SelectCamera(kD3CameraPerspective);
  scene.CameraSlot(kD3CameraPerspective).SetPlacement({{eyeX, 1, 2}, {eyeX, 1, 0}, {0, 1, 0}});
  return scene;
}

// Frames are added to those the movie already has; nothing is cleared first.
void WalkThruFixture::FillMovie(D3Model& model, int count) {
  for (int i = 0; i < count; ++i) model.Movie().InsertAfterCurrent(Frame(float(i)));
}

// Needs an open editor, since gWalkThruEditor is used unchecked.
void WalkThruFixture::Show(int count) {
  FillMovie(*model, count);
  gWalkThruEditor->SetScene(nullptr, scene);
}

// Rows count from 0, and an empty list leaves nothing selected.
void WalkThruFixture::SelectRows(std::initializer_list<long> rows) {
  CQD3DCameraTable* table = Table();
  table->ClearSelection(false);
  for (long row : rows)
    for (long column = 0; column < table->CountCols(); ++column)
      table->SetCellSelected(Cell{SInt16(row), SInt16(column)}, true);
}

testing::AssertionResult WalkThruFixture::WindowShows(CWindow* window, const std::string& golden) {
  window->Refresh();
  for (int i = 0; i < 3; ++i) app->ProcessOneEvent();
  return vltest::WindowMatches(window->GetMacWindow(), golden);
}

std::string WalkThruFixture::ButtonState(SInt16 item) {
  CButton* button = gWalkThruEditor->GetWalkThruWindow()->GetButton(item);
  Str255 title;
  button->GetTitle(title);
  return PStrToStd(title) + (button->IsControlActive() ? "" : " (off)");
}

}  // namespace walkthrutest
