// The views layer's side of the document's view commands: the saved views as records of the
// pane's camera, the projection and display switches of the current pane, and the sub-windows.
#include <cmath>
#include <memory>
#include <new>

#include "CApplication.h"
#include "CMenuManager.h"
#include "CShadowCaster.h"
#include "CViewInfo.h"
#include "CWindow.h"
#include "DETException.h"
#include "DrawingPlane.h"
#include "Unwinding.h"
#include "VLDocument.h"
#include "VLGWorld.h"
#include "VLViewTransform.h"
#include "ViewConventions.h"
#include "ViewDrawingFlags.h"
#include "WatchCursor.h"
#include "adornments/CSectionPlane.h"
#include "adornments/VLGrid.h"
#include "palettes/CObjectInfoBox.h"
#include "palettes/CPhasesWindow.h"
#include "pane/VLPaneDocumentViews.h"
#include "pane/VLSubWindow.h"
#include "pane/VLViewPane.h"
#include "sun/CRayTracer.h"
#include "sun/CSunStudyWindow.h"
#include "sun/VLPaneShadowHost.h"
#include "walkthru/CUserViewsEditor.h"
#include "walkthru/CWalkthruEditor.h"
#include "walkthru/CWalkthruTask.h"

namespace {

// A record of the pane's current camera (null when memory runs out).
CViewInfo* CaptureCamera(VLViewPane* pane) {
  // Without a pane or its transform the record keeps its constructed values, so a non-null answer
  // does not prove that a camera was captured.
  auto* view = new (std::nothrow) CViewInfo;
  if (view && pane && pane->viewTransform) pane->SaveCurrentView(view);
  return view;
}

}  // namespace

// The pane a command acts on: the front one when it shows this document, which may be a
// sub-window's, else the document's main pane. That can be null, so callers check the result.
VLViewPane* VLPaneDocumentViews::CommandPane() const {
  if (gCurrentViewPane && gCurrentViewPane->document == document) return gCurrentViewPane;
  return pane;
}

// ---- Saved views ----

CViewInfo* VLPaneDocumentViews::MakeWorkingView(SInt16 number) {
  // Takes the main pane's camera rather than CommandPane's, so a sub-window in front does not
  // affect the working view. Running out of memory throws here, whereas MakeSavedView answers
  // null.
  CViewInfo* view = CaptureCamera(pane);
  ThrowIfNil(view);
  view->SetViewNumber(number);
  view->SetMenuNumber(1);
  view->scriptView = 0;
  if (pane) pane->showingSavedView = 1;
  return view;
}

CViewInfo* VLPaneDocumentViews::MakeSavedView(ConstStringPtr name, SInt16 number, SInt16 index) {
  // The camera comes from the pane the user is working in, so a view saved from a sub-window
  // records that sub-window's camera.
  CViewInfo* view = CaptureCamera(CommandPane());
  if (!view) return nullptr;
  view->SetName(name);
  view->SetViewNumber(number);
  view->SetMenuNumber(index);
  view->current = 1;
  return view;
}

// An editor that is already open is only brought forward. False means there is no main pane;
// failure to make the editor throws instead.
Boolean VLPaneDocumentViews::OpenViewsEditor() {
  if (!pane) return false;
  if (gUserViewsEditor) {
    if (CWindow* window = gUserViewsEditor->GetWindow()) window->Reveal();
    return true;
  }
  Rect frame{};
  if (CWindow* window = document->GetWindow()) window->GetFrameRect(&frame);
  // Owned disposes of the editor if its initialisation throws; after release this function no
  // longer owns it.
  Owned<CUserViewsEditor> editor(new (std::nothrow) CUserViewsEditor);
  ThrowIfNil(editor.get());
  editor->IUserViewsEditor(gApplication, document->GetSavedViews(), &frame, document);
  CUserViewsEditor* made = editor.release();
  AttachToolWindows();
  // The two editors listen to each other. Whichever opens second makes both links, so
  // OpenWalkthroughEditor holds the same step the other way round.
  if (gWalkthruEditor) {
    made->AttachToProvider(gWalkthruEditor);
    gWalkthruEditor->AttachToProvider(made);
  }
  return true;
}

Boolean VLPaneDocumentViews::OpenPhasesWindow() {
  // An open window counts as success and, unlike the editors, is not brought forward.
  if (gPhasesWindow) return true;
  Rect frame{};
  if (CWindow* window = document->GetWindow()) window->GetFrameRect(&frame);
  Owned<CPhasesWindow> phases(new (std::nothrow) CPhasesWindow);
  ThrowIfNil(phases.get());
  phases->IPhasesWindow(gApplication, &frame);
  phases.release();
  // The document hears Apply while it is in front.
  document->AttachToProvider(gPhasesWindow->PhasesCollaborator());
  return true;
}

void VLPaneDocumentViews::ShowBackgroundImage(Boolean show) {
  VLViewPane* current = CommandPane();
  if (!current) return;
  current->ShowBackgroundImage(show);
  current->Refresh();
}

Boolean VLPaneDocumentViews::HasBackgroundImage() {
  VLViewPane* current = CommandPane();
  // Asks the same pane that ShowBackgroundImage acts on, so the answer fits the command even with
  // a sub-window in front.
  return current && current->BackgroundPicture() != nullptr;
}

Boolean VLPaneDocumentViews::OpenObjectInfoBox() {
  if (gObjectInfoBox) return true;
  Rect frame{};
  if (CWindow* window = document->GetWindow()) window->GetFrameRect(&frame);
  Owned<CObjectInfoBox> palette(new (std::nothrow) CObjectInfoBox);
  ThrowIfNil(palette.get());
  palette->IObjectInfoBox(gApplication, &frame);
  palette.release();
  return true;
}

// Links run both ways, so the document hears the editors and they hear the document. An editor
// that is not open is skipped, and DetachToolWindows must undo both directions.
void VLPaneDocumentViews::AttachToolWindows() {
  for (CDirector* editor : {static_cast<CDirector*>(gUserViewsEditor), gWalkthruEditor}) {
    if (!editor) continue;
    editor->AttachToProvider(document);
    document->AttachToProvider(editor);
  }
}

void VLPaneDocumentViews::DetachToolWindows() {
  for (CDirector* editor : {static_cast<CDirector*>(gUserViewsEditor), gWalkthruEditor}) {
    if (!editor) continue;
    editor->DetachFromProvider(document);
    document->DetachFromProvider(editor);
  }
}

// ---- Walkthroughs ----

Boolean VLPaneDocumentViews::OpenWalkthroughEditor() {
  if (!pane) return false;
  if (gWalkthruEditor) {
    if (CWindow* window = gWalkthruEditor->GetWindow()) window->Reveal();
    return true;
  }
  // Remade before the editor is handed GetWalkthroughViews below, so that it opens on the current
  // list. Revealing an open editor does not remake it.
  document->RemakeWalkthroughList();
  Rect frame{};
  if (CWindow* window = document->GetWindow()) window->GetFrameRect(&frame);
  Owned<CWalkthruEditor> editor(new (std::nothrow) CWalkthruEditor);
  ThrowIfNil(editor.get());
  editor->IWalkthruEditor(gApplication, document->GetWalkthroughViews(), &frame);
  CWalkthruEditor* made = editor.release();
  made->AttachToProvider(document);
  document->AttachToProvider(made);
  if (gUserViewsEditor) {
    made->AttachToProvider(gUserViewsEditor);
    gUserViewsEditor->AttachToProvider(made);
  }
  return true;
}

void VLPaneDocumentViews::RunWalkthrough(VLArray* views) {
  // The task lives only for this call: Owned disposes of it when Do returns or throws, so nothing
  // may keep a pointer to it. The views stay the caller's.
  Owned<CWalkthruTask> task(new (std::nothrow) CWalkthruTask);
  ThrowIfNil(task.get());
  task->IWalkthruTask(0, views);
  task->Do();
}

// ---- The sun ----

Boolean VLPaneDocumentViews::EditSunSettings() {
  VLViewPane* current = CommandPane();
  // A false answer leaves the document unmarked and the other windows as they were.
  if (!current || !current->EditSunSettings()) return false;
  // Marked before the other windows show the new sun, which may fail.
  document->SetChanged(true);
  // The sun, sky and ground are the document's, which its file keeps: every window shows them.
  for (VLViewPane* each : DocumentPanes()) {
    if (each == current) continue;
    each->TakeSunSettings(current);
    // Its shadows are the old sun's: it leaves shadow display, as the front window does, and the
    // display globals stay the front window's.
    if (each->shadowMode) {
      each->EndShadowMode();
      // Has to follow EndShadowMode: publishing last leaves the front window's modes in the
      // globals.
      current->PublishDisplayMode();
    }
    RefreshAfterChange(each);
  }
  return true;
}

// Renders the study in a temporary window that borrows the current pane's camera and sun, so the
// pane's own view is not moved. A refused dialog or a frame count of 0 or less ends it before
// anything is marked or made.
void VLPaneDocumentViews::MakeSunStudy() {
  VLViewPane* current = CommandPane();
  if (!current || !current->rayTracer) return;
  CRayTracer::StudyParameters study;
  if (!current->rayTracer->DoSunStudyDialog(&study) || study.frameCount <= 0) return;
  // The study's settings are saved with the document.
  document->SetChanged(true);
  WatchCursor watch;
  // The camera travels as a saved view record: captured from the current pane here and restored
  // into the study's pane below.
  Owned<CViewInfo> saved(CaptureCamera(current));
  ThrowIfNil(saved.get());
  auto* window = new (std::nothrow) CSunStudyWindow;
  ThrowIfNil(window);
  window->ISunStudyWindow(document, study.width, study.height);
  // The window goes however the study ends.
  Owned<CSunStudyWindow> owner(window);
  VLViewPane* studyPane = window->GetPane();
  // The view and the sun go in before the objects are marked, drawn and prepared, because the ray
  // tracer then works from this pane's transform and settings.
  studyPane->RestoreSavedView(saved.get());
  studyPane->TakeSunSettings(current);
  studyPane->MarkObjectsChanged();
  studyPane->Refresh();
  studyPane->Prepare();
  studyPane->rayTracer->MakeSunStudy(studyPane->viewTransform, study);
  // Closed here, not at the end of the scope, so that the study window is gone before the current
  // pane is redrawn.
  owner.reset();
  saved.reset();
  // The study projected the same objects for its own pane, so the current pane must project them
  // afresh.
  current->MarkObjectsChanged();
  RefreshAfterChange(current);
}

// ---- View and display commands ----

SInt16 VLPaneDocumentViews::GetViewCommand() {
  VLViewPane* current = CommandPane();
  return current ? current->viewToolCommand : SInt16(0);
}

UInt8 VLPaneDocumentViews::InPerspective() {
  VLViewPane* current = CommandPane();
  return current ? current->perspectiveActive : UInt8(0);
}

UInt8 VLPaneDocumentViews::ShowsSavedView() {
  VLViewPane* current = CommandPane();
  return current ? current->showingSavedView : UInt8(0);
}

void VLPaneDocumentViews::SetShowsSavedView(UInt8 shown) {
  if (VLViewPane* current = CommandPane()) current->showingSavedView = shown ? 1 : 0;
}

void VLPaneDocumentViews::SwitchProjection(SInt16 command) {
  VLViewPane* current = CommandPane();
  if (!current) return;
  switch (command) {
    case VLViewPane::kPlanCommand: current->SetPlanView(); break;
    case VLViewPane::kPerspectiveCommand: current->SetPerspectiveView(1); break;
    case VLViewPane::kAxonometricCommand: current->SetAxonometricView(); break;
    // Every command other than the three above is passed on as an elevation, so a caller must not
    // send unrelated commands here.
    default: current->SetElevationView(command); break;
  }
  RefreshAfterChange(current);
  // Stored last, so the pane ends with this command whatever the calls above left in the field.
  current->viewToolCommand = command;
}

void VLPaneDocumentViews::ShowView(CViewInfo* info, SInt16 viewCommand, UInt8 perspective) {
  VLViewPane* current = CommandPane();
  if (!current || !info) return;
  current->RestoreSavedView(info);
  // These two follow RestoreSavedView so that the caller's command and perspective flag win over
  // what the restore set, and they precede SyncDrawingPlane and the redraw so that both work with
  // the final values.
  current->viewToolCommand = viewCommand;
  current->perspectiveActive = perspective ? 1 : 0;
  current->SyncDrawingPlane();
  RefreshAfterChange(current);
}

void VLPaneDocumentViews::CaptureView(CViewInfo* info) {
  VLViewPane* current = CommandPane();
  if (!info || !current) return;
  // The camera only: the view keeps its name, numbers and flags.
  const CViewInfo kept(*info);
  current->SaveCurrentView(info);
  info->SetName(kept.name);
  info->menuNumber = kept.menuNumber;
  info->scriptView = kept.scriptView;
  info->current = kept.current;
  info->interpolated = kept.interpolated;
  info->markedForRemoval = kept.markedForRemoval;
}

// The reverse of PublishDisplayMode: here the globals are the source and the pane takes them over.
// Leaving shadow mode also drops the caster.
void VLPaneDocumentViews::TakeDisplayMode(Boolean resetOffscreen) {
  VLViewPane* current = CommandPane();
  if (!current) return;
  current->wireframe = gWireframeMode;
  current->hiddenLine = gHiddenLineMode;
  current->shaded = gShadedMode;
  current->shadowMode = gShadowMode;
  if (!gShadowMode) current->DropShadowCaster();
  if (resetOffscreen && current->offscreen) current->ClearOffscreen();
  RefreshAfterChange(current);
}

void VLPaneDocumentViews::EnterShadowMode() {
  VLViewPane* current = CommandPane();
  if (!current) return;
  // Shadow display excludes the other three modes, so they are cleared together. The globals are
  // not written here.
  current->wireframe = current->hiddenLine = current->shaded = 0;
  current->shadowMode = 1;
  // The old caster goes before the pointer is overwritten below; otherwise nothing would refer to
  // it any more.
  current->DropShadowCaster();
  auto* caster = new CShadowCaster;
  // The pane holds the caster before Compute runs, so that patches finished before a failure can
  // still be drawn and a later DropShadowCaster can remove it.
  current->shadowCaster = caster;
  caster->IShadowCaster(std::make_unique<VLPaneShadowHost>(current));
  // A failure leaves the caster in the pane with the patches attached so far; the pane redraws
  // whatever happens.
  try {
    caster->Compute();
  } catch (...) {
    RefreshAfterChange(current);
    // The caller still learns of the failure; the catch is there only to get the redraw done
    // first.
    throw;
  }
  RefreshAfterChange(current);
}

void VLPaneDocumentViews::UpdateMenuChecks() {
  VLViewPane* current = CommandPane();
  // A pane that is itself the command target is skipped, leaving its checks to the command chain.
  if (current && current != gCommandTarget) current->UpdateMenuChecks();
}

SInt16 VLPaneDocumentViews::GetViewKind() {
  VLViewPane* current = CommandPane();
  // -1 stands for no pane or no transform, so callers must not use the answer as a view kind
  // unchecked.
  return current && current->viewTransform ? current->viewTransform->viewKind : SInt16(-1);
}

VLViewTransform* VLPaneDocumentViews::GetViewTransform() {
  VLViewPane* current = CommandPane();
  return current ? current->viewTransform : nullptr;
}

Boolean VLPaneDocumentViews::HasPendingTask() {
  VLViewPane* current = CommandPane();
  return current && current->openingTask;
}

Boolean VLPaneDocumentViews::IsSectionCutting() {
  // The cast answers null both for a document without a section plane and for an object of another
  // class, and either counts as not cutting.
  auto* section = dynamic_cast<CSectionPlane*>(document->GetSectionPlane());
  return section && section->IsCutting();
}

Boolean VLPaneDocumentViews::IsGridShown() { return grid && grid->visible; }

// ---- Sub-windows ----

CCollaborator* VLPaneDocumentViews::MakeSubWindow() { return new (std::nothrow) VLSubWindow; }

// Sizes the new window after its source and gives it the source's pane to start from. A source
// that is null or not a sub-window falls back to the main pane and the document's window; with no
// window at all the size is 0 by 0.
void VLPaneDocumentViews::InitSubWindow(CCollaborator* window, CCollaborator* source, SInt16 slot, SInt16 number) {
  auto* subWindow = dynamic_cast<VLSubWindow*>(window);
  if (!subWindow) return;
  auto* from = dynamic_cast<VLSubWindow*>(source);
  VLViewPane* sourcePane = from && from->GetPane() ? from->GetPane() : pane;
  CWindow* sourceWindow = from && from->GetWindow() ? from->GetWindow() : document->GetWindow();
  const SInt16 width = sourceWindow ? sourceWindow->GetWidth() : SInt16(0);
  const SInt16 height = sourceWindow ? sourceWindow->GetHeight() : SInt16(0);
  subWindow->Init(document, sourcePane, width, height, slot, number);
}

void VLPaneDocumentViews::SetSubWindowNeedsRefresh(CCollaborator* window) {
  if (auto* subWindow = dynamic_cast<VLSubWindow*>(window)) subWindow->SetNeedsRefresh(1);
}

void VLPaneDocumentViews::MarkViewsChanged() {
  // Projections are tracked by pane serial, so each of the document's panes is marked separately;
  // marking only the front one would leave the others with old projections.
  for (VLViewPane* each : DocumentPanes()) ChangeProjectedView(each->serial);
}

// Clears the pending redraw of a pane that has just been drawn. The main pane's mark is kept in
// the document, a sub-window's in the window itself, hence the two branches. Slots count from 1,
// and an empty one fails the cast and is passed over.
void VLPaneDocumentViews::ShownInItsWindow(VLViewPane* shown) {
  if (shown == pane) {
    document->SetRefreshOnActivation(false);
    return;
  }
  for (SInt16 slot = 1; slot <= VLDocument::kSubWindowSlots; ++slot)
    if (auto* window = dynamic_cast<VLSubWindow*>(document->GetSubWindow(slot)); window && window->GetPane() == shown)
      window->SetNeedsRefresh(0);
}

void VLPaneDocumentViews::RedrawAllViews() {
  VLViewPane* current = CommandPane();
  // Remembered because the loop points the global at each pane's transform in turn. With panes A,
  // B and C and A current, B and C are refreshed under their own transforms, then A's is put back.
  VLViewTransform* const currentTransform = gCurrentViewTransform;
  // Each pane keeps its own projection of the objects and projects again only what the edit
  // changed. The current pane drew the edit itself; the objects hold its projection again after.
  for (VLViewPane* each : DocumentPanes()) {
    if (each == current) continue;
    gCurrentViewTransform = each->viewTransform;
    each->Refresh();
    // Drawn whole, it shows the edit: it need not draw again when it comes to the front. One
    // whose drawing could not finish keeps the mark.
    if (!each->redrawNeeded) ShownInItsWindow(each);
  }
  // Restored before TakeProjection, so that the current pane takes the objects back under its own
  // transform and not under that of the last pane drawn.
  gCurrentViewTransform = currentTransform;
  if (current) current->TakeProjection();
}
