/*
 * Gives a document its view services by extending VLStandInDocumentViews: it makes the grid, north
 * arrow and planes, builds a window's panes, and runs or prepares the editing tasks. Work for one
 * window goes to CommandPane(), which may be null, while settings shared by the document's windows
 * go through DocumentPanes(). Queries and settings that need a grid or a ray tracer mostly fall
 * back on the base class until one exists. InstallPaneDocumentViews has to run before a document
 * is made for that document to get these views.
 */
#include "pane/VLPaneDocumentViews.h"

#include <new>

#include "CPaneBorder.h"
#include "DETException.h"
#include "ToolIconDisplay.h"
#include "Unwinding.h"
#include "VLDocument.h"
#include "VLScrollPane.h"
#include "VLViewTransform.h"
#include "VLWindow.h"
#include "adornments/COrientationDefiner.h"
#include "adornments/CSectionPlane.h"
#include "adornments/CWorkingPlaneTool.h"
#include "adornments/VLGrid.h"
#include "adornments/VLNorthArrow.h"
#include "palettes/CObjectInfoBox.h"
#include "palettes/CPhasesArrayPane.h"
#include "palettes/CPhasesTextPane.h"
#include "palettes/CPhasesWindow.h"
#include "pane/LocationBar.h"
#include "pane/VLCrosshairCursor.h"
#include "pane/VLSubWindow.h"
#include "pane/VLViewPane.h"
#include "sun/CRayTracer.h"
#include "tasks/CCircularDupTask.h"
#include "tasks/CDupTask.h"
#include "tasks/CGroupTask.h"
#include "tasks/CLinearDupTask.h"
#include "tasks/CObjectChangedTask.h"
#include "tasks/CObjectDeleteTask.h"
#include "tasks/CScaleTask.h"
#include "tasks/CWallifyTask.h"
#include "tasks/TaskSupport.h"
#include "walkthru/CQuicktimeFile.h"
#include "walkthru/CUserViewsEditor.h"
#include "walkthru/CViewsArrayPane.h"
#include "walkthru/CWalkthruArrayPane.h"
#include "walkthru/CWalkthruEditor.h"
#include "walkthru/CWalkthruTask.h"

// Null means windows have no text bar: BuildViewPanes then reserves no height and hands the view
// pane a null bar. Once set, the maker must return a bar, since a null result is treated as
// running out of memory.
LocationBarMaker gLocationBarMaker = nullptr;

namespace {

// Allocation failure comes back as null rather than as an exception.
VLDocumentViews* MakePaneDocumentViews(VLDocument* document) {
  return new (std::nothrow) VLPaneDocumentViews(document);
}

}  // namespace

// Documents that already exist keep the views they were made with. The results of the ClassInfo
// calls are discarded, so they are made for their effect alone.
void InstallPaneDocumentViews() {
  gDocumentViewsMaker = MakePaneDocumentViews;
  InstallWorkingPlaneConversions();
  CUserViewsEditor::ClassInfo();
  CViewsTable::ClassInfo();
  CViewsArrayPane::ClassInfo();
  CWalkthruEditor::ClassInfo();
  CWalkthruArrayPane::ClassInfo();
  CWalkthruTask::ClassInfo();
  CQuicktimeFile::ClassInfo();
  CPhasesWindow::ClassInfo();
  CObjectInfoBox::ClassInfo();
  CPhasesArrayPane::ClassInfo();
  CPhasesTextPane::ClassInfo();
}

// The pointers are cleared so that later calls take the no-grid path instead of reaching a
// disposed object. The pane is not disposed of here, because it sits in the scroll pane built for
// the window.
void VLPaneDocumentViews::Dispose() {
  if (grid) grid->Dispose();
  grid = nullptr;
  if (northArrow) northArrow->Dispose();
  northArrow = nullptr;
  VLStandInDocumentViews::Dispose();
}

// The grid is kept only after IVLGrid succeeds, so a throw there leaves the member as it was and
// the guard gives up the new object. The caller's box is then widened in place.
void VLPaneDocumentViews::MakeBackgroundGrid(double* box) {
  Owned<VLGrid> made(new (std::nothrow) VLGrid);
  ThrowIfNil(made.get());
  made->IVLGrid();
  grid = made.release();
  grid->ExtendBounds(box);
}

void VLPaneDocumentViews::MakeNorthArrow(double size, double distance) {
  Owned<VLNorthArrow> made(new (std::nothrow) VLNorthArrow);
  ThrowIfNil(made.get());
  made->IVLNorthArrow(size, distance);
  northArrow = made.release();
}

VLUser3DObject* VLPaneDocumentViews::MakeWorkingPlane() {
  Owned<CWorkingPlaneTool> made(new (std::nothrow) CWorkingPlaneTool);
  ThrowIfNil(made.get());
  made->InitPlane(0, 0, 0, 0);
  // The member and the caller get the same object, not a copy.
  workingPlane = made.release();
  return workingPlane;
}

// Unlike the working plane, the section plane is not stored here: the caller receives the only
// pointer and takes it over.
VLUser3DObject* VLPaneDocumentViews::MakeSectionPlane() {
  Owned<CSectionPlane> made(new (std::nothrow) CSectionPlane);
  ThrowIfNil(made.get());
  made->InitPlane(0, 0, 0, 0);
  return made.release();
}

CPane* VLPaneDocumentViews::BuildPanes(CWindow* window) {
  // The document serves twice, as the supervisor in the chain of command and as the model the pane
  // shows.
  pane = BuildViewPanes(window, document, document);
  return pane;
}

// Builds from the outside in: scroll pane, text bar, then view pane. The bar must exist before the
// view pane, because IVLViewPane attaches it to the new crosshair. Failures are thrown, so a
// returned pane is never null.
VLViewPane* BuildViewPanes(CWindow* window, CBureaucrat* supervisor, VLDocument* document) {
  // The text bar runs along the window's bottom; the scroll pane's last row is its first.
  const SInt16 barHeight = gLocationBarMaker ? SInt16(kLocationBarHeight - 1) : SInt16(0);
  // The scroll pane is the window's once it is made whole: one that fails part-way goes.
  Owned<VLScrollPane> making(new (std::nothrow) VLScrollPane);
  ThrowIfNil(making.get());
  // With a kLocationBarHeight of 16, for example, barHeight would be 15 and a window 400 high
  // would get a scroll pane 385 high.
  making->IScrollPane(window, supervisor, window->GetWidth(), SInt16(window->GetHeight() - barHeight), 0, 0,
                      sizELASTIC, sizELASTIC, true, true, true);
  VLScrollPane* scrollPane = making.release();
  LocationBar* bar = nullptr;
  if (gLocationBarMaker) {
    bar = gLocationBarMaker(window, supervisor);
    if (!bar) ThrowError(kDEErrorNotEnoughMemory, Str255("BuildViewPanes"));
  }
  SInt16 width = 0;
  SInt16 height = 0;
  // The interior can be measured only after IScrollPane has laid the scroll pane out. Taking 2 off
  // each length leaves one pixel on every side: an interior of 500 by 300 gives a view pane of 498
  // by 298 at (1, 1).
  scrollPane->GetInteriorLengths(&width, &height);
  Owned<VLViewPane> made(new (std::nothrow) VLViewPane);
  if (!made) ThrowError(kDEErrorNotEnoughMemory, Str255("BuildViewPanes"));
  made->IVLViewPane(scrollPane, supervisor, SInt16(width - 2), SInt16(height - 2), 1, 1, sizELASTIC, sizELASTIC,
                    document, bar);
  scrollPane->InstallPanorama(made.get());
  auto* border = new (std::nothrow) CPaneBorder(kBorderFrame);
  ThrowIfNil(border);
  made->SetBorder(border);
  return made.release();
}

// The box passed in is not used; the pane is simply told to reset its view. Before BuildPanes has
// set the pane this does nothing.
void VLPaneDocumentViews::TakeModelBox(const double*) {
  // The pane's views for the document's box, with the orbit angles of their eye.
  if (pane && pane->viewTransform) pane->ResetViewToModel();
}

// Takes a pane that is not null. The background kept for tracking draws must be dropped as well as
// the window refreshed, or the next drag would be drawn over the old picture.
void RefreshAfterChange(VLViewPane* pane) {
  pane->InvalidateTrackingBackground();
  pane->Refresh();
}

void VLPaneDocumentViews::RefreshView() {
  if (VLViewPane* current = CommandPane()) RefreshAfterChange(current);
}

// The box is six doubles, minimum corner first: {0, 0, 0, 10, 20, 5} becomes min (0, 0, 0) and max
// (10, 20, 5). Only the command pane is fitted, unlike TakeModelBox, which works on the document's
// own pane.
void VLPaneDocumentViews::FitViewToBox(const double* box) {
  VLViewPane* current = CommandPane();
  if (!current || !current->viewTransform) return;
  const Vector3d min{box[0], box[1], box[2]}, max{box[3], box[4], box[5]};
  current->FitViewsToBox(&min, &max);
}

// Takes the same path as RefreshView, Redraw and RedrawAfterEdit; no separate recomputation is
// started here.
void VLPaneDocumentViews::RecomputeAndRedraw() {
  if (VLViewPane* current = CommandPane()) RefreshAfterChange(current);
}

void VLPaneDocumentViews::DrawNow() {
  if (VLViewPane* current = CommandPane()) current->EraseFeedback();
}

void VLPaneDocumentViews::RestoreTool(SInt16 toolGroup, const SInt16* toolDefaults) {
  RestorePaneTool(CommandPane(), toolGroup, toolDefaults);
}

void VLPaneDocumentViews::PublishPaneModes() {
  if (VLViewPane* current = CommandPane()) current->PublishModes();
}

// The group number is also the index into toolDefaults, so group 5 needs a table of at least six
// entries. Groups 6 and 7 read nothing from the table and only reset the icons.
void RestorePaneTool(VLViewPane* pane, SInt16 toolGroup, const SInt16* toolDefaults) {
  if (!pane) return;
  switch (toolGroup) {
    case 0:
      pane->SelectEditTool(toolDefaults[0]);
      break;
    case 1:
      pane->SelectDrawingTool(toolDefaults[1]);
      break;
    case 2:
      pane->SelectViewTool(toolDefaults[2]);
      break;
    case 5:
      pane->SelectOpeningTool(toolDefaults[5]);
      break;
    case 6:
    case 7:
      if (gToolIconDisplay) {
        // Deselecting comes first so that icon 0 is the one left selected.
        gToolIconDisplay->DeselectToolIcons();
        gToolIconDisplay->SelectToolIcon(0);
      }
      break;
    default:
      break;  // the drawing-plane groups restore nothing
  }
}

// Reaches only panes open now; a new pane starts from IVLViewPane's default of 20. Each pane also
// derives its steps as 0.02 of the factor, so 20 gives a step of 0.4.
void VLPaneDocumentViews::SetViewFactors(double rotateFactor, double moveFactor) {
  for (VLViewPane* each : DocumentPanes()) each->SetNavigationFactors(rotateFactor, moveFactor);
}

void VLPaneDocumentViews::GetBackgroundGrid(double* halfSize, double* spacing) {
  if (!grid) return VLStandInDocumentViews::GetBackgroundGrid(halfSize, spacing);
  *halfSize = grid->GetHalfSize();
  *spacing = grid->GetSpacing();
}

// The grid changes first, then whatever is measured from it: the arrow, the crosshairs and the
// recorded grid lines.
void VLPaneDocumentViews::SetBackgroundGrid(double halfSize, double spacing) {
  if (!grid) return VLStandInDocumentViews::SetBackgroundGrid(halfSize, spacing);
  grid->SetSizeAndSpacing(halfSize, spacing);
  // Resize takes the spacing first, the reverse of SetSizeAndSpacing; both are doubles, so the
  // compiler would not catch a swap.
  if (northArrow) northArrow->Resize(spacing, halfSize);
  // Every pane's crosshair reaches to the new edge; its recorded grid lines are those of the grid
  // before.
  for (VLViewPane* each : DocumentPanes()) {
    each->SetCrosshairExtent(halfSize);
    each->InvalidateGrids();
  }
}

// Updates the panes already open. A pane made later reads both distances from the document's
// GetSnapGridSpacing in IVLViewPane.
void VLPaneDocumentViews::SetSnapGridSpacing(double spacing) {
  VLStandInDocumentViews::SetSnapGridSpacing(spacing);
  for (VLViewPane* each : DocumentPanes())
    if (each->crosshair) {
      each->crosshair->SetSnapSpacing(spacing);
      // The arrow keys move the selection by one snap step.
      each->crosshair->SetNudgeDistance(spacing);
    }
}

// Packs the panes without gaps, the document's own first: with that pane and view windows in slots
// 2 and 4, count is 3. An empty slot, a window of another class or one without a pane is skipped,
// so the entries counted are never null.
VLPaneDocumentViews::PaneList VLPaneDocumentViews::DocumentPanes() const {
  // Room for every slot plus the document's own pane. Raising kSubWindowSlots alone stops the
  // build instead of letting the loop write past the array.
  static_assert(std::tuple_size_v<decltype(PaneList::panes)> == VLDocument::kSubWindowSlots + 1);
  PaneList panes;
  if (pane) panes.panes[panes.count++] = pane;
  // Slots are numbered from 1, so the last one is included.
  for (SInt16 slot = 1; slot <= VLDocument::kSubWindowSlots; ++slot) {
    auto* window = dynamic_cast<VLSubWindow*>(document->GetSubWindow(slot));
    if (window && window->GetPane()) panes.panes[panes.count++] = window->GetPane();
  }
  return panes;
}

void VLPaneDocumentViews::ExtendBoxByGrid(double* box) {
  if (!grid) return VLStandInDocumentViews::ExtendBoxByGrid(box);
  grid->ExtendBounds(box);
}

// Reads the document's own pane, whichever window is in front. ChangeEverySky gives the same
// colours to the other panes, so one can answer for them.
void VLPaneDocumentViews::GetGroundAndSky(RGBColor* ground, RGBColor* sky) {
  if (!pane || !pane->rayTracer) return VLStandInDocumentViews::GetGroundAndSky(ground, sky);
  *ground = pane->rayTracer->groundColor;
  *sky = pane->rayTracer->skyColor;
}

Boolean VLPaneDocumentViews::GetSunTime(SInt16* month, SInt16* day, SInt16* hour) {
  if (!pane || !pane->rayTracer) return false;
  *month = pane->rayTracer->month;
  *day = pane->rayTracer->day;
  *hour = pane->rayTracer->hour;
  return true;
}

void VLPaneDocumentViews::SetGroundColor(const RGBColor& colour) {
  if (!pane || !pane->rayTracer) return VLStandInDocumentViews::SetGroundColor(colour);
  ChangeEverySky([&](CRayTracer& sun) { sun.groundColor = colour; });
}

void VLPaneDocumentViews::SetSkyColor(const RGBColor& colour) {
  if (!pane || !pane->rayTracer) return VLStandInDocumentViews::SetSkyColor(colour);
  ChangeEverySky([&](CRayTracer& sun) { sun.skyColor = colour; });
}

// Any nonzero value is stored as 1. No check of the pane is needed, since ChangeEverySky passes
// over panes without a ray tracer.
void VLPaneDocumentViews::SetGroundVisible(UInt8 visible) {
  ChangeEverySky([&](CRayTracer& sun) { sun.showGround = visible ? 1 : 0; });
}

// The callback runs once for each pane that has a ray tracer, so it must not count on being called
// only once. ShowSun has to follow it, or the horizon would keep the earlier values.
void VLPaneDocumentViews::ChangeEverySky(const std::function<void(CRayTracer&)>& change) {
  // The ray tracer only holds the sky and ground: what a window shows and films is its horizon's,
  // which takes them when told to (ShowSun).
  for (VLViewPane* each : DocumentPanes()) {
    if (!each->rayTracer) continue;
    change(*each->rayTracer);
    each->ShowSun();
    each->redrawNeeded = 1;
  }
}

// ---- The editing commands' view ----

void VLPaneDocumentViews::ReformatLocation() {
  // The units are the document's: every window's text bar shows them.
  for (VLViewPane* each : DocumentPanes())
    if (each->textBar) each->textBar->ReformatFields();
}

void VLPaneDocumentViews::RefreshLocator() {
  if (VLViewPane* current = CommandPane()) current->UpdateCrosshairTargets();
}

void VLPaneDocumentViews::Redraw() {
  if (VLViewPane* current = CommandPane()) RefreshAfterChange(current);
}

void VLPaneDocumentViews::RedrawAfterEdit() {
  if (VLViewPane* current = CommandPane()) RefreshAfterChange(current);
}

void VLPaneDocumentViews::LeaveShadowMode() {
  if (VLViewPane* current = CommandPane()) current->LeaveShadowMode();
}

// Covers every pane, not just the command pane. EndShadowMode drops the shadow caster and leaves
// the pane shaded with hidden lines but, unlike LeaveShadowMode, does not refresh it.
void VLPaneDocumentViews::EndShadowModeUnseen() {
  for (VLViewPane* each : DocumentPanes())
    if (each->shadowMode) each->EndShadowMode();
}

void VLPaneDocumentViews::ReturnToSelectTool() {
  VLViewPane* current = CommandPane();
  if (!current) return;
  current->SetToolGroup(0);
  current->SelectEditTool(0);
}

// Only groups 1 and 5 do anything here; they are given -1 where RestorePaneTool passes a tool
// number.
void VLPaneDocumentViews::LeaveToolGroup(SInt16 group) {
  VLViewPane* current = CommandPane();
  if (!current) return;
  if (group == 1) current->SelectDrawingTool(-1);
  if (group == 5) current->SelectOpeningTool(-1);
}

// Group 6 means the working plane and any other number the section plane. The cast gives null for
// a missing plane as well as for one of another class, and both are ignored.
void VLPaneDocumentViews::ActivatePlane(SInt16 group, Boolean active) {
  auto* plane =
      dynamic_cast<COrientationDefiner*>(group == 6 ? document->GetWorkingPlane() : document->GetSectionPlane());
  if (plane) plane->Show(active);
}

void VLPaneDocumentViews::DrawOnWorkingPlane() {
  if (VLViewPane* current = CommandPane()) current->SetWorkingPlaneMode(3);
}

PicHandle VLPaneDocumentViews::MakeSelectionPicture() { return MakePicture(true); }

PicHandle VLPaneDocumentViews::MakeViewPicture() { return MakePicture(false); }

PicHandle VLPaneDocumentViews::MakeViewPictureAtScale(float scale) { return MakePicture(false, scale); }

Boolean VLPaneDocumentViews::GetPaneSize(SInt16* width, SInt16* height) {
  VLViewPane* current = CommandPane();
  if (!current) return false;
  *width = current->GetWidth();
  *height = current->GetHeight();
  return true;
}

// False means there was no pane to draw, not that drawing failed.
Boolean VLPaneDocumentViews::DrawPage(const Rect* page) {
  VLViewPane* current = CommandPane();
  if (!current) return false;
  current->Prepare();
  current->Draw(page);
  return true;
}

Boolean VLPaneDocumentViews::GetGridScreenBounds(Rect* bounds) {
  if (!grid) return false;
  *bounds = grid->screenBounds;
  return true;
}

// Returns null when there is no command pane or DrawPicture sets no picture. Nothing here keeps
// the handle, so it passes to the caller.
PicHandle VLPaneDocumentViews::MakePicture(Boolean selectedOnly, float scale) {
  VLViewPane* current = CommandPane();
  if (!current) return nullptr;
  PicHandle picture = nullptr;
  current->DrawPicture(&picture, selectedOnly, scale);
  return picture;
}

// The Do methods return a task that has already been carried out, while the Make methods return
// one still to be done. Until release the guard holds the task, so a throw from Do does not leak
// it.
CTask* VLPaneDocumentViews::DoDeleteTask(SInt16 nameIndex, Boolean* removedOpening) {
  Owned<CObjectDeleteTask> task(new (std::nothrow) CObjectDeleteTask);
  if (!task) ThrowError(kDEErrorNotEnoughMemory, Str255("VLPaneDocumentViews::DoDeleteTask"));
  task->IObjectDeleteTask(nameIndex);
  // Must come before HasDeletedOpening, which reports on what the deletion removed.
  task->Do();
  *removedOpening = task->HasDeletedOpening();
  return task.release();
}

CTask* VLPaneDocumentViews::DoGroupTask(SInt16 nameIndex) {
  Owned<CGroupTask> task(new (std::nothrow) CGroupTask);
  if (!task) ThrowError(kDEErrorNotEnoughMemory, Str255("VLPaneDocumentViews::DoGroupTask"));
  task->IGroupTask(nameIndex);
  // Asked before Do, so an empty request changes nothing; the guard gives up the task and the
  // caller gets null.
  if (!task->HasWork()) return nullptr;
  task->Do();
  return task.release();
}

// The task is only initialised; carrying it out is left to the caller.
CTask* VLPaneDocumentViews::MakeFlipTask(SInt16 nameIndex) {
  Owned<CFlipTask> task(new (std::nothrow) CFlipTask);
  if (!task) ThrowError(kDEErrorNotEnoughMemory, Str255("VLPaneDocumentViews::MakeFlipTask"));
  task->IFlipTask(nameIndex);
  return task.release();
}

CTask* VLPaneDocumentViews::DoScaleTask(SInt16 nameIndex, const Vector3d& factors) {
  Owned<CScaleTask> task(new (std::nothrow) CScaleTask);
  if (!task) ThrowError(kDEErrorNotEnoughMemory, Str255("VLPaneDocumentViews::DoScaleTask"));
  task->Init(nameIndex);
  task->SetDuplicator(nullptr);
  // The scale factors travel in the task's point: factors (2, 1, 1) go through the same call that
  // DoArrayTask uses for its centre.
  task->SetPoint(factors);
  task->Do();
  return task.release();
}

CTask* VLPaneDocumentViews::DoDuplicateTask(SInt16 nameIndex, CDuplicator* duplicator) {
  Owned<CDupTask> task(new (std::nothrow) CDupTask);
  if (!task) ThrowError(kDEErrorNotEnoughMemory, Str255("VLPaneDocumentViews::DoDuplicateTask"));
  task->IDupTask(nameIndex);
  task->SetDuplicator(duplicator);
  task->Do();
  return task.release();
}

CTask* VLPaneDocumentViews::DoArrayTask(SInt16 nameIndex, CDuplicator* duplicator, Boolean linear,
                                        const Vector3d& centre) {
  // The cast gives both branches one type, since pointers to two sibling classes cannot otherwise
  // meet in a conditional expression.
  Owned<CObjectReplacementTask> task(linear ? static_cast<CObjectReplacementTask*>(new (std::nothrow) CLinearDupTask)
                                            : new (std::nothrow) CCircularDupTask);
  if (!task) ThrowError(kDEErrorNotEnoughMemory, Str255("VLPaneDocumentViews::DoArrayTask"));
  task->Init(nameIndex);
  task->SetDuplicator(duplicator);
  task->SetPoint(centre);
  task->Do();
  return task.release();
}

// Whether there was any work is known only after Do, unlike DoGroupTask, which can ask beforehand.
// A null result therefore means the command ran and replaced nothing.
CTask* VLPaneDocumentViews::DoWallifyTask(SInt16 nameIndex, CDuplicator* duplicator) {
  Owned<CWallifyTask> task(new (std::nothrow) CWallifyTask);
  if (!task) ThrowError(kDEErrorNotEnoughMemory, Str255("VLPaneDocumentViews::DoWallifyTask"));
  task->Init(nameIndex);
  task->SetDuplicator(duplicator);
  task->Do();
  // Nothing became walls (each object's openings question cancelled): nothing to undo.
  if (!task->GetReplaced()) return nullptr;
  return task.release();
}

CTask* VLPaneDocumentViews::MakeVerticesTask(SInt16 nameIndex) {
  Owned<CVertsChangedTask> task(new (std::nothrow) CVertsChangedTask);
  if (!task) ThrowError(kDEErrorNotEnoughMemory, Str255("VLPaneDocumentViews::MakeVerticesTask"));
  task->IVertsChangedTask(nameIndex);
  return task.release();
}

// Returns false without touching the point when there is no command pane. The snapping setting is
// read afresh at each call.
Boolean VLPaneDocumentViews::PickPoint(Vector3d* point) {
  VLViewPane* current = CommandPane();
  return current && current->PickPointWithKeys(point, gSnapToVertices);
}
