// The walk-through editor. Sections: opening and closing; the scene; commands; recording;
// applying and playing; options and files; buttons.
#include "CQD3DWalkThruDirector.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Alerts.h"
#include "CApplication.h"
#include "CButton.h"
#include "CMenuManager.h"
#include "Commands.h"
#include "COptionDialog.h"
#include "CQD3DCameraTable.h"
#include "CQD3DWalkThruWindow.h"
#include "DETException.h"
#include "Events.h"
#include "Ticks.h"
#include "Unwinding.h"
#include "file/D3ModelFile.h"
#include "model/D3Model.h"
#include "render/D3Scene.h"
#include "window/DUScenePanorama.h"

CQD3DWalkThruDirector* gWalkThruEditor = nullptr;

namespace {

// A camera may go on a view when its placement gives it a direction and an up vector not along
// that direction, all of it finite: a frame read from a file may carry anything.
bool IsPlaceable(TQ3CameraObject camera) {
  TQ3CameraPlacement placement{};
  if (Q3Camera_GetPlacement(camera, &placement) != kQ3Success) return false;
  const TQ3Point3D& eye = placement.cameraLocation;
  const TQ3Point3D& target = placement.pointOfInterest;
  const TQ3Vector3D& up = placement.upVector;
  const float values[] = {eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z};
  for (float value : values)
    if (!std::isfinite(value)) return false;
  const double dx = double(target.x) - eye.x, dy = double(target.y) - eye.y, dz = double(target.z) - eye.z;
  const double direction = std::sqrt(dx * dx + dy * dy + dz * dz);
  const double upLength = std::sqrt(double(up.x) * up.x + double(up.y) * up.y + double(up.z) * up.z);
  if (direction <= 0.0 || upLength <= 0.0 || !std::isfinite(direction) || !std::isfinite(upLength)) return false;
  const double cx = dy * up.z - dz * up.y, cy = dz * up.x - dx * up.z, cz = dx * up.y - dy * up.x;
  const double sine = std::sqrt(cx * cx + cy * cy + cz * cz) / (direction * upLength);
  return sine > 1e-6;
}

// The alert of a Record refused because the scene's view is not a perspective one.
constexpr SInt16 kNotPerspectiveAlert = 6030;

// The scene's view by its camera kind, as the alert names it.
const char* ViewNameOfKind(std::int32_t kind) {
  switch (kind) {
    case 1: return "an axonometric view";
    case 2: return "the plan";
    case 3: return "the east elevation";
    case 4: return "the west elevation";
    case 5: return "the north elevation";
    case 6: return "the south elevation";
    default: return "a view that is not a perspective one";
  }
}

// How long the frame is shown while playing: its duration in base time units, as ticks.
std::uint32_t ShownTicks(D3MovieSequence& movie, std::int32_t index) {
  const std::int64_t duration = std::max<std::int32_t>(movie.FrameAt(index).Duration(), 0);
  return std::uint32_t(duration * 60 / std::max<std::int16_t>(movie.TimeBase(), 1));
}

}  // namespace

// ---- Opening and closing ----

void CQD3DWalkThruDirector::Open() {
  if (gWalkThruEditor) return;
  auto* owner = dynamic_cast<CDirectorOwner*>(gApplication);
  Owned<CQD3DWalkThruDirector> made(new (std::nothrow) CQD3DWalkThruDirector);
  if (!made || !owner) return;
  made->IQD3DWalkThruDirector(owner);
  made.release();
}

void CQD3DWalkThruDirector::IQD3DWalkThruDirector(CDirectorOwner* supervisor) {
  Init(supervisor);
  Owned<CQD3DWalkThruWindow> window(new (std::nothrow) CQD3DWalkThruWindow);
  ThrowIfNil(window.get());
  window->IQD3DWalkThruWindow(this);
  window.release();  // the director's window now
  CQD3DCameraTable* table = GetTable();
  // The director's broadcasts (20000 after an import) reach the table and the window.
  table->AttachToProvider(this);
  itsWindow->AttachToProvider(this);
  table->SetWantsClicks(false);
  for (SInt16 item :
       {CQD3DWalkThruWindow::kRecordButton, CQD3DWalkThruWindow::kPlayButton, CQD3DWalkThruWindow::kApplyButton})
    EnableButton(item, false);
  itsWindow->Show();
  // A floating window is never the active window, but its panes work as an active window's do.
  itsWindow->CView::Activate();
  gWalkThruEditor = this;
  D3Model::SetWalkThroughRecorder(&CQD3DWalkThruDirector::Record);
}

void CQD3DWalkThruDirector::Dispose() {
  if (gWalkThruEditor == this) {
    gWalkThruEditor = nullptr;
    D3Model::SetWalkThroughRecorder(nullptr);
  }
  if (CQD3DCameraTable* table = GetTable(); table && model) table->DetachData(&model->Movie());
  scene = nullptr;
  model = nullptr;
  pane = nullptr;
  CDirector::Dispose();
}

CQD3DWalkThruWindow* CQD3DWalkThruDirector::GetWalkThruWindow() const {
  return dynamic_cast<CQD3DWalkThruWindow*>(itsWindow);
}

CQD3DCameraTable* CQD3DWalkThruDirector::GetTable() const {
  CQD3DWalkThruWindow* window = GetWalkThruWindow();
  return window ? window->GetTable() : nullptr;
}

// ---- The scene ----

void CQD3DWalkThruDirector::SetScene(DUScenePanorama* newPane, D3Scene* newScene) {
  itsWindow->DoCommand(cmdEndRecording);
  itsWindow->DoCommand(cmdEndPlaying);
  D3Model* newModel = newScene ? newScene->Model() : nullptr;
  CQD3DCameraTable* table = GetTable();
  if (newModel)
    table->AttachData(&newModel->Movie());
  else if (model)
    table->DetachData(&model->Movie());
  pane = newPane;
  scene = newScene;
  model = newModel;
  for (SInt16 item :
       {CQD3DWalkThruWindow::kRecordButton, CQD3DWalkThruWindow::kPlayButton, CQD3DWalkThruWindow::kApplyButton})
    EnableButton(item, scene != nullptr);
}

void CQD3DWalkThruDirector::ClearScene(D3Scene* gone) {
  if (!gone || gone != scene) return;
  itsWindow->DoCommand(cmdEndRecording);
  itsWindow->DoCommand(cmdEndPlaying);
  if (model) GetTable()->DetachData(&model->Movie());
  scene = nullptr;
  model = nullptr;
  pane = nullptr;
  for (SInt16 item :
       {CQD3DWalkThruWindow::kRecordButton, CQD3DWalkThruWindow::kPlayButton, CQD3DWalkThruWindow::kApplyButton})
    EnableButton(item, false);
}

void CQD3DWalkThruDirector::AddFrame(const D3KeyFrame& frame) {
  if (model) GetTable()->AddFrame(frame);
}

void CQD3DWalkThruDirector::ViewSwitched(D3Scene* switched) {
  if (!recording || !switched || switched != scene) return;
  TQ3CameraObject camera = nullptr;
  Q3View_GetCamera(scene->View(), &camera);
  D3Object held(camera);  // the view's reference, released on every exit
  if (camera && D3KeyFrame::CanHold(camera)) return;
  EndRecordingOutsidePerspective();
}

// ---- Commands ----

void CQD3DWalkThruDirector::DoCommand(long command) {
  switch (command) {
    case cmdEndRecording:
      EndRecording();
      return;
    case cmdEndPlaying:
      EndPlaying();
      return;
    case cmdRecord:
      StartRecording();
      return;
    case cmdPlay:
      StartPlaying();
      return;
    case cmdApply:
      if (ApplyCurrentFrame()) SetButton(CQD3DWalkThruWindow::kApplyButton, "Step", cmdStep);
      return;
    case cmdFramePicked:
      SetButton(CQD3DWalkThruWindow::kApplyButton, "Apply", cmdApply);
      return;
    case cmdStep:
      if (!scene || !model || model->Movie().IsEmpty()) return;
      GetTable()->Step((vlui::CurrentModifiers() & optionKey) != 0);
      ApplyCurrentFrame();
      return;
    case cmdOptions:
      RunOptions();
      return;
    case cmdDeleteFrames:
      GetTable()->DeleteSelected();
      return;
    case cmdImport:
      Import();
      return;
    case cmdExport:
      Export();
      return;
    default:
      // The editor floats over its scene: a click in its table takes the commands, so what the
      // editor does not handle goes on to the scene, not past it to the application.
      if (pane && command != cmdClose) {
        pane->DoCommand(command);
        return;
      }
      CDirector::DoCommand(command);
  }
}

void CQD3DWalkThruDirector::UpdateMenus() {
  if (!pane) {
    CDirector::UpdateMenus();
    return;
  }
  // The scene's chain reaches the application once; the editor adds the Close it handles itself.
  pane->UpdateMenus();
  if (gMenuManager) gMenuManager->EnableCommand(cmdClose);
}

// ---- Recording ----

void CQD3DWalkThruDirector::StartRecording() {
  if (!scene || !model) return;
  TQ3CameraObject camera = nullptr;
  Q3View_GetCamera(scene->View(), &camera);
  D3Object held(camera);  // the view's reference, released on every exit
  if (!camera || !D3KeyFrame::CanHold(camera)) {
    // Only a perspective camera (one with a view plane) can be a key frame: recording would take
    // nothing, so it does not start, and the user is told why and what to do.
    TellNotPerspective();
    return;
  }
  recording = 1;
  SetButton(CQD3DWalkThruWindow::kRecordButton, "Stop", cmdEndRecording);
  EnableAllBut(CQD3DWalkThruWindow::kRecordButton, false);
  AddFrame(D3KeyFrame(camera));
  if (pane) pane->BecomeCommandTarget(true);
}

void CQD3DWalkThruDirector::EndRecording() {
  recording = 0;
  SetButton(CQD3DWalkThruWindow::kRecordButton, "Record", cmdRecord);
  EnableAllBut(CQD3DWalkThruWindow::kRecordButton, true);
}

void CQD3DWalkThruDirector::TellNotPerspective() {
  PortSetAlertTexts(Str255(ViewNameOfKind(scene ? scene->GetCameraKind() : -1)), nullptr, nullptr, nullptr);
  PortAlert(kNotPerspectiveAlert);
}

void CQD3DWalkThruDirector::EndRecordingOutsidePerspective() {
  // Going on would record nothing while the button still reads Stop: the recording ends, and the
  // user hears why and how to record again.
  itsWindow->DoCommand(cmdEndRecording);
  TellNotPerspective();
}

void CQD3DWalkThruDirector::Record(D3Model& changed, TQ3CameraObject camera) {
  CQD3DWalkThruDirector* editor = gWalkThruEditor;
  // Only the camera changes of the scene being recorded become its frames.
  if (!editor || editor->recording != 1 || editor->model != &changed || !camera) return;
  if (!D3KeyFrame::CanHold(camera)) {
    editor->EndRecordingOutsidePerspective();
    return;
  }
  editor->AddFrame(D3KeyFrame(camera));
}

// ---- Applying and playing ----

bool CQD3DWalkThruDirector::ApplyCurrentFrame() {
  if (!scene || !model || model->Movie().IsEmpty()) return false;
  D3MovieSequence& movie = model->Movie();
  const D3KeyFrame& frame = movie.FrameAt(movie.CurrentIndex());
  D3Object camera(frame.PlainCamera());
  if (!camera.Get()) ThrowError(kDEErrorNotEnoughMemory, Str255("CQD3DWalkThruDirector::Apply"));
  if (!IsPlaceable(camera.Get()) || !scene->ApplyCamera(camera.Get())) {
    PortBeep(1);
    return false;
  }
  // Drawn through the pane, so that the picture it keeps for its updates is the new view.
  if (pane)
    pane->DrawScene();
  else
    scene->Render();
  return true;
}

void CQD3DWalkThruDirector::StartPlaying() {
  if (!scene || !model || model->Movie().IsEmpty()) return;
  playing = true;
  SetButton(CQD3DWalkThruWindow::kPlayButton, "Stop", cmdEndPlaying);
  EnableAllBut(CQD3DWalkThruWindow::kPlayButton, false);
  D3MovieSequence& movie = model->Movie();
  if (movie.CurrentIndex() < 0)
    movie.SetCurrent(0);
  else if (movie.CurrentIndex() + 1 >= std::int32_t(movie.Count()))
    // From the last frame (where recording leaves the mark) there would be nothing to play: the
    // movie starts again from the first.
    GetTable()->Step(false);
  ApplyCurrentFrame();
  playUntil = PortTickCount() + ShownTicks(movie, movie.CurrentIndex());
}

bool CQD3DWalkThruDirector::PlayStep() {
  if (!playing || !model) return false;
  if (std::int32_t(PortTickCount() - playUntil) < 0) return false;
  D3MovieSequence& movie = model->Movie();
  const std::int32_t next = movie.CurrentIndex() + 1;
  if (next >= std::int32_t(movie.Count())) {
    itsWindow->DoCommand(cmdEndPlaying);
    return true;
  }
  CQD3DCameraTable* table = GetTable();
  table->Step(false);
  ApplyCurrentFrame();
  // From when the frame before ended, so that late idle steps do not stretch the movie.
  playUntil += ShownTicks(movie, next);
  return true;
}

void CQD3DWalkThruDirector::EndPlaying() {
  playing = false;
  SetButton(CQD3DWalkThruWindow::kPlayButton, "Play", cmdPlay);
  EnableAllBut(CQD3DWalkThruWindow::kPlayButton, true);
}

// ---- Options and files ----

void CQD3DWalkThruDirector::RunOptions() {
  if (!model) return;
  try {
    Owned<COptionDirector> director(new (std::nothrow) COptionDirector);
    ThrowIfNil(director.get());
    director->IOptionDirector(&model->Movie(), this);
    vlwalkthru::RunModal(std::move(director));
  } catch (walkthrough::error) {
  }
}

void CQD3DWalkThruDirector::Import() {
  if (!model) return;
  D3ModelFile::ImportObjects(*model);
  NotifyDependents(CQD3DCameraTable::kFramesImported, nullptr);
}

void CQD3DWalkThruDirector::Export() {
  if (model) D3ModelFile::ExportObjects(*model);
}

// ---- Buttons ----

void CQD3DWalkThruDirector::SetButton(SInt16 item, const char* title, long command) {
  CButton* button = GetWalkThruWindow()->GetButton(item);
  button->SetTitle(Str255(title));
  button->SetClickCmd(command);
}

void CQD3DWalkThruDirector::EnableButton(SInt16 item, bool enabled) {
  CButton* button = GetWalkThruWindow()->GetButton(item);
  // Without a scene the first row stays off whatever else ends.
  const bool sceneButton = item == CQD3DWalkThruWindow::kRecordButton || item == CQD3DWalkThruWindow::kPlayButton ||
                           item == CQD3DWalkThruWindow::kApplyButton;
  // The program's own change, also while a scene pane's activation passes down its window (the
  // class library otherwise takes it for the window's state).
  const int depth = CView::activationDepth;
  CView::activationDepth = 0;
  if (enabled && !(sceneButton && !scene))
    button->Activate();
  else
    button->Deactivate();
  CView::activationDepth = depth;
}

void CQD3DWalkThruDirector::EnableAllBut(SInt16 kept, bool enabled) {
  for (SInt16 item :
       {CQD3DWalkThruWindow::kRecordButton, CQD3DWalkThruWindow::kPlayButton, CQD3DWalkThruWindow::kApplyButton,
        CQD3DWalkThruWindow::kImportButton, CQD3DWalkThruWindow::kExportButton})
    if (item != kept) EnableButton(item, enabled);
  SetTableClicks(enabled);
}

void CQD3DWalkThruDirector::SetTableClicks(bool on) {
  CQD3DCameraTable* table = GetTable();
  table->SetWantsClicks(on && table->GetData() != nullptr);
}
