// The pane's side of the tool palette: the document keeps one tool per tool group, the pane
// changes them, finishing what the previous tool left open, and shows the choice.
#include <exception>
#include <initializer_list>
#include <vector>

#include "Alerts.h"
#include "DrawingPlane.h"
#include "GeometryStore.h"
#include "Selection.h"
#include "ToolIconDisplay.h"
#include "Unwinding.h"
#include "VLDocument.h"
#include "VLDocumentViews.h"
#include "VLUser3DObject.h"
#include "VLViewTransform.h"
#include "adornments/CWorkingPlaneTool.h"
#include "pane/LocationBar.h"
#include "pane/VLCrosshairCursor.h"
#include "pane/VLViewPane.h"
#include "tools/CPolylineOpeningTask.h"

// Changes the tool of each group in a fixed order: what the outgoing tool left open is closed, the
// new number goes into the document, its icon is shown, and the crosshair and location bar are set
// up. The selectors call one another: the select tool applies the drawing plane again, and
// choosing a drawing plane can lead back to the select tool. That loop ends because the opening
// task or tool is cleared before the return. The axes and the working plane are globals, written
// from the document's plane number through one table.
UInt8 gOpeningEditMode = 0;

namespace {

enum : SInt16 { kEditGroup = 0, kDrawingGroup = 1, kViewGroup = 2, kPlaneGroup = 3, kOpeningGroup = 5,
                kWorkingPlaneGroup = 6 };
constexpr SInt16 kNoIcon = -1;
constexpr SInt16 kPolylineTool = 3, kBlockChainTool = 6;
constexpr SInt16 kPolylineOpeningTool = 1, kOpeningEditTool = 3, kFaceSelectionTool = 5;
// An opening outline of fewer points makes nothing.
constexpr SInt16 kLeastOpeningPoints = 3;

// Main tool icons, by tool.
constexpr SInt16 kEditIcons[] = {0, 13, kNoIcon, 0};
constexpr SInt16 kDrawingIcons[] = {7, 4, 2, 5, 1, 3, 8, 6, 9, 10};
constexpr SInt16 kViewIcons[] = {23, 24, 25, kNoIcon, kNoIcon, kNoIcon};
constexpr SInt16 kOpeningIcons[] = {11, 12, 15, 19, 17, 21};

// N is taken from the table itself, so any tool outside it gives kNoIcon. The drawing table has
// ten entries: tool 9 gives icon 10, and tool 10 or -1 gives none.
template <std::size_t N>
SInt16 IconOf(const SInt16 (&icons)[N], SInt16 tool) {
  return tool >= 0 && std::size_t(tool) < N ? icons[tool] : kNoIcon;
}

// The palette shows one main tool icon (none for kNoIcon); nothing without a palette.
void ShowToolIcon(SInt16 icon) {
  if (!gToolIconDisplay) return;
  gToolIconDisplay->DeselectToolIcons();
  if (icon != kNoIcon) gToolIconDisplay->SelectToolIcon(icon);
}

// Drawing planes: plane icons (the second -1 for one), in-plane axes and normal axis.
struct DrawingPlaneRow {
  SInt16 icons[2];
  SInt16 axes[3];
  bool onWorkingPlane;
};
// The row number is the plane number kept in the document. Rows 3 to 5 repeat the axis orders of
// rows 0 to 2 but lie on the working plane, so planes 1 and 4 both use axes 1, 2, 0.
constexpr DrawingPlaneRow kDrawingPlanes[] = {
    {{16, -1}, {0, 1, 2}, false}, {{18, -1}, {1, 2, 0}, false}, {{20, -1}, {2, 0, 1}, false},
    {{22, -1}, {0, 1, 2}, true},  {{18, 22}, {1, 2, 0}, true},  {{20, 22}, {2, 0, 1}, true},
};
constexpr SInt16 kDrawingPlaneCount = SInt16(sizeof kDrawingPlanes / sizeof kDrawingPlanes[0]);

VLUser3DObject* SelectedAt(VLArray* selection, long i) {
  return static_cast<VLUser3DObject*>(selection->PointerAt(i));
}

// The one selected object when exactly one is selected and it has a current opening.
VLUser3DObject* OneSelectedWithOpening(VLDocument* document) {
  VLArray* selection = document ? document->GetSelectionList() : nullptr;
  if (!selection || selection->GetNumItems() != 1) return nullptr;
  VLUser3DObject* object = SelectedAt(selection, 1);
  return object && object->openingCount > 0 && object->currentOpening >= 0 ? object : nullptr;
}

}  // namespace

// Runs both the object's Deselect and its Select, so the object ends up selected again with its
// selection state made anew.
void VLViewPane::Reselect(VLUser3DObject* object) {
  object->Deselect();
  object->Select();
}

// ---- Selection queries ----

Boolean VLViewPane::GetFirstModelObject(VLUser3DObject** object) const {
  // Positions count from 1. A list too short to reach kFirstModelObject counts as having no model
  // object, and the result is then null.
  VLArray* objects = document ? document->GetObjectList() : nullptr;
  *object = objects && objects->GetNumItems() >= VLDocument::kFirstModelObject
                ? static_cast<VLUser3DObject*>(objects->PointerAt(VLDocument::kFirstModelObject))
                : nullptr;
  return *object != nullptr;
}

// Takes the first fitting object in selection order, however many are selected. An extrusion fits
// only with more than two faces. When nothing fits, the caller's pointer is null.
Boolean VLViewPane::GetSelectedSolid(VLUser3DObject** object) const {
  VLUser3DObject* first;
  VLArray* selection = document ? document->GetSelectionList() : nullptr;
  *object = nullptr;
  if (!GetFirstModelObject(&first) || !selection) return false;
  for (long i = 1; i <= selection->GetNumItems(); ++i) {
    VLUser3DObject* candidate = SelectedAt(selection, i);
    if (!candidate) continue;
    const SInt16 type = candidate->typeCode;
    if (type == kObjectTypeBlock || type == kObjectTypePolyhedron ||
        (type == kObjectTypeExtrusion && candidate->faceCount > 2)) {
      *object = candidate;
      return true;
    }
  }
  return false;
}

Boolean VLViewPane::GetSelectedOpeningOwner(VLUser3DObject** object) const {
  VLUser3DObject* first;
  *object = GetFirstModelObject(&first) ? OneSelectedWithOpening(document) : nullptr;
  return *object != nullptr;
}

// ---- Tool groups and tools ----

void VLViewPane::SetToolGroup(SInt16 group) {
  if (document) document->SetToolGroup(group);
}

// The group is changed before the tool, so that a drawing plane chosen from within SelectEditTool
// no longer finds the working plane group current and does not return here again.
void VLViewPane::ReturnToSelectTool() {
  SetToolGroup(kEditGroup);
  SelectEditTool(0);
}

void VLViewPane::SetLocationBarMode(SInt16 mode, UInt8 showLook) {
  // Mode and look flag are kept even when there is no bar to show them.
  locationBarMode = mode;
  locationBarShowsLook = showLook;
  if (!textBar) return;
  if (mode == LocationBar::kModeView && viewTransform) {
    textBar->SetViewTransform(viewTransform);
    textBar->SetMode(LocationBar::kModeView);
    Vector3d shown = viewTransform->lookPoint;
    // The bar shows the look point only if asked; otherwise the eye point replaces it here.
    if (!showLook) viewTransform->GetEyePoint(&shown);
    textBar->SetReference(shown, true);
    textBar->ShowPoint(shown, true);
    return;
  }
  textBar->SetMode(UInt16(mode));
}

void VLViewPane::FreeOrPlaneCrosshair() {
  CWorkingPlaneTool* plane = document && document->GetViews() ? document->GetViews()->GetWorkingPlaneTool() : nullptr;
  if (!crosshair) return;
  // The plane has to exist and also be in use; a plane that is merely there leaves the crosshair
  // free.
  if (document && document->GetWorkingPlaneInUse() && plane)
    crosshair->SetPlaneObject(plane);
  else
    crosshair->SetLocateMode(0, nullptr, false, &currentPoint);
}

void VLViewPane::SelectEditTool(SInt16 tool) {
  if (!document) return;
  // A single selected object with a current opening overrides the tool asked for.
  // ReturnToSelectTool can therefore end in tool 3 instead of 0, and the drawing plane is then not
  // applied again from here.
  if (VLUser3DObject* owner = OneSelectedWithOpening(document)) {
    tool = 3;
    openingOwner = owner;
  }
  document->SetGroupTool(kEditGroup, tool);
  ShowToolIcon(IconOf(kEditIcons, tool));
  switch (tool) {
    case 0:
      openingOwner = nullptr;
      SetLocationBarMode(LocationBar::kModePoint);
      SelectDrawingPlane(document->GetGroupTool(kPlaneGroup));
      break;
    case 1:
      openingOwner = nullptr;
      EraseFeedback();
      break;
    case 2:
      openingOwner = nullptr;
      break;
    case 3:
      SetLocationBarMode(LocationBar::kModePoint);
      EraseFeedback();
      if (crosshair) crosshair->SetLocateMode(1, static_cast<VLUser3DObject*>(openingOwner), false, &currentPoint);
      break;
    default:
      break;
  }
}

// Needs a document and a polyline under construction; SelectDrawingTool checks both before
// calling. Fewer than two vertices make no line, so such an object is removed, while a longer one
// is completed and left as the only selection.
void VLViewPane::ClosePolylineUnderConstruction() {
  auto* polyline = static_cast<VLUser3DObject*>(polylineUnderConstruction);
  VLArray* objects = document->GetObjectList();
  document->SetDrawingInProgress(0);
  if (polyline->vertexCount < 2) {
    // Nothing was drawn: the object goes and nothing remains to undo.
    const long at = objects->IndexOfPointer(polyline);
    // IndexOfPointer counts from 1, so a result of 0 means the polyline is not in the list and
    // there is nothing to delete.
    if (at > 0) objects->DeleteItem(at);
    gObjectCount = SInt32(objects->GetNumItems());
    polyline->Dispose();
    // Both pointers named the object just disposed of, so they are cleared before Notify and
    // Refresh can reach them.
    polylineUnderConstruction = mouseTask = nullptr;
    partialCopy = 0;
    document->Notify(nullptr);
    Refresh();
    return;
  }
  polyline->BuildOutlineEdges(true);
  // The others let go together: one by one, each would search the whole selection.
  VLArray* selection = document->GetSelectionList();
  std::vector<VLUser3DObject*> others;
  for (long i = 1; i <= selection->GetNumItems(); ++i)
    if (VLUser3DObject* selected = SelectedAt(selection, i); selected != polyline) others.push_back(selected);
  DeselectEach(others);
  if (!polyline->selected) polyline->Select();
  polyline->MarkChanged();
  document->RecomputeModelBounds();
  EndConstruction();
}

void VLViewPane::FinishOpeningTask() {
  CPolylineOpeningTask* task = openingTask;
  if (!task) return;
  // Cleared before EndTracking, so that nothing set off by it finds the task still open and
  // finishes it twice. The failure path puts it back if no opening was made.
  openingTask = nullptr;
  LongPt none{};
  // An opening made whole stays, with its Undo, when showing it fails; an outline refused before
  // stays open with its corners.
  CatchFailures([&] { task->EndTracking(&none, &none, &none); },
                [&](std::exception_ptr failure) {
                  if (task->HasOpening())
                    PassUpOpeningTask(task);
                  else
                    openingTask = task;
                  std::rethrow_exception(failure);
                });
  PassUpOpeningTask(task);
}

// Takes over the task: it is either handed to Notify or disposed of, so the caller must not use it
// afterwards. The crosshair lets go of its face in both cases.
void VLViewPane::PassUpOpeningTask(CPolylineOpeningTask* task) {
  if (crosshair) {
    crosshair->taskTracking = 0;
    crosshair->UnlockFace();
  }
  if (task->HasOpening()) {
    Notify(task);
    return;
  }
  // An outline of enough corners that made no opening was refused by the face it lies on. The
  // earlier undoable step stays offered.
  if (task->PointCount() >= kLeastOpeningPoints) PortBeep(1);
  task->Dispose();
}

void VLViewPane::SelectDrawingTool(SInt16 tool) {
  if (!document) return;
  // Read before the new number is stored, since it tells which unfinished work has to be closed.
  // Choosing the same tool again closes that work too.
  const SInt16 previous = document->GetGroupTool(kDrawingGroup);
  if (previous == kPolylineTool && polylineUnderConstruction) ClosePolylineUnderConstruction();
  if (previous == kBlockChainTool && document->GetDrawingInProgress()) {
    // The blocks made so far stay.
    document->SetDrawingInProgress(0);
    lastChainBlock = nullptr;
  }
  document->SetGroupTool(kDrawingGroup, tool);
  ShowToolIcon(IconOf(kDrawingIcons, tool));
  // Tools 0 to 6 work on a drawing plane, so the plane is applied again; tool 2 alone leaves the
  // location bar as it is. Tools 7 to 9 are the text, pencil and eraser of the sketch layer and
  // only need the feedback gone.
  if (tool >= 0 && tool <= 6) {
    if (tool != 2) SetLocationBarMode(LocationBar::kModePoint);
    SelectDrawingPlane(document->GetGroupTool(kPlaneGroup));
  } else if (tool >= 7 && tool <= 9) {
    EraseFeedback();
  }
}

void VLViewPane::SelectViewTool(SInt16 tool) {
  if (!document) return;
  document->SetGroupTool(kViewGroup, tool);
  ShowToolIcon(IconOf(kViewIcons, tool));
  switch (tool) {
    case 0:
    case 1:
      EraseFeedback();
      SetLocationBarMode(LocationBar::kModeView, tool == 1);
      break;
    case 2:
      EraseFeedback();
      break;
    // Tools 3 to 5 are commands: they act once and go straight back to the select tool, while 0 to
    // 2 stay chosen.
    case 3:
      ZoomBy(0.5);
      ReturnToSelectTool();
      break;
    case 4:
      ZoomReset();
      ReturnToSelectTool();
      break;
    case 5:
      // This zooms the current view pane, which need not be the one whose method is running.
      if (gCurrentViewPane) gCurrentViewPane->ZoomToFitObjects();
      ReturnToSelectTool();
      break;
    default:
      break;
  }
}

void VLViewPane::SelectOpeningTool(SInt16 tool) {
  if (!document) return;
  const SInt16 previous = document->GetGroupTool(kOpeningGroup);
  if (previous == kPolylineOpeningTool) {
    FinishOpeningTask();
  } else if (previous == kOpeningEditTool) {
    gOpeningEditMode = 0;
    RefreshWithoutCopy();
  } else if (previous == kFaceSelectionTool) {
    VLArray* selection = document->GetSelectionList();
    for (long i = 1; i <= selection->GetNumItems(); ++i) {
      VLUser3DObject* object = SelectedAt(selection, i);
      // Only the first selected object with a valid current face is selected afresh, and the loop
      // stops there.
      if (object && object->faceMode && object->currentFace >= 0 && object->currentFace < object->faceCount) {
        Reselect(object);
        RefreshWithoutCopy();
        break;
      }
    }
  }
  document->SetGroupTool(kOpeningGroup, tool);
  ShowToolIcon(IconOf(kOpeningIcons, tool));
  // A tool of -1 is a valid way to leave the group: the old tool has been closed, -1 stored and
  // the icons cleared by this point.
  if (tool < 0 || tool > 5) return;
  SetLocationBarMode(LocationBar::kModePoint);
  VLUser3DObject* object = nullptr;
  switch (tool) {
    case 0:
    case 1:
      EraseFeedback();
      if (GetSelectedSolid(&object) && crosshair) crosshair->SetLocateMode(1, object, false, &currentPoint);
      break;
    case 2:
      EraseFeedback();
      FreeOrPlaneCrosshair();
      break;
    case 3: {
      if (GetSelectedOpeningOwner(&object) && crosshair)
        crosshair->SetLocateMode(1, object, false, &currentPoint);
      else
        FreeOrPlaneCrosshair();
      gOpeningEditMode = 1;
      VLArray* selection = document->GetSelectionList();
      // Exactly one selected object brings a full redraw; with none or several the offscreen image
      // is only copied to the window.
      if (selection->GetNumItems() == 1)
        Refresh();
      else
        CopyOffscreenToWindow();
      break;
    }
    case 4:
      EraseFeedback();
      RebuildCrosshairTargets();
      break;
    case 5:
      if (GetSelectedOpeningOwner(&object)) {
        Reselect(object);
        RefreshWithoutCopy();
      }
      EraseFeedback();
      FreeOrPlaneCrosshair();
      break;
    default:
      break;
  }
}

void VLViewPane::RebuildCrosshairTargets() {
  VLUser3DObject* solid = nullptr;
  if (!GetSelectedSolid(&solid) || !crosshair) {
    FreeOrPlaneCrosshair();
    return;
  }
  // Left first, so that the frames are made afresh even for the same object.
  crosshair->SetLocateMode(0, nullptr, false, &currentPoint);
  crosshair->SetLocateMode(1, solid, false, &currentPoint);
}

// Numbers outside 0 to 5 are ignored. An opening being made, an opening tool tied to a face or an
// opening still current is left first; then the plane takes effect.
void VLViewPane::SelectDrawingPlane(SInt16 plane) {
  if (!document || plane < 0 || plane >= kDrawingPlaneCount) return;
  document->SetGroupTool(kPlaneGroup, plane);
  const SInt16 openingTool = document->GetGroupTool(kOpeningGroup);
  VLUser3DObject* owner = nullptr;
  // FinishOpeningTask clears openingTask, and the group's tool becomes -1 before the return. The
  // nested call made by the select tool therefore finds nothing left to finish.
  if (openingTask) {
    FinishOpeningTask();
    document->SetGroupTool(kOpeningGroup, -1);
    ReturnToSelectTool();
  } else if (openingTool == 0 || openingTool == 1 || openingTool == 4) {
    // The opening tool is left before the select tool asks for the drawing plane again.
    document->SetGroupTool(kOpeningGroup, -1);
    ReturnToSelectTool();
  } else if ((openingTool == kOpeningEditTool && GetSelectedOpeningOwner(&owner)) ||
             (owner = OneSelectedWithOpening(document)) != nullptr) {
    Reselect(owner);
    document->SetGroupTool(kOpeningGroup, -1);
    ReturnToSelectTool();
  }

  // Only planes 1 and 2 let the working plane group stay current; any other choice goes back to
  // the select tool.
  if (document->GetToolGroup() == kWorkingPlaneGroup && plane != 1 && plane != 2) ReturnToSelectTool();
  // Needed even after a return to the select tool, because SelectEditTool may have settled on tool
  // 3, which does not apply the plane.
  SetWorkingPlaneMode(plane);
}

// Writes only the globals, from this pane's document; the icons, the crosshair and the document's
// in-use flag stay as they are. A working plane row counts as on only if the plane exists and is
// in use.
void VLViewPane::PublishDrawingPlane() const {
  const SInt16 plane = document ? document->GetGroupTool(kPlaneGroup) : -1;
  if (plane < 0 || plane >= kDrawingPlaneCount) return;
  const DrawingPlaneRow& row = kDrawingPlanes[plane];
  gAxisX = row.axes[0];
  gAxisY = row.axes[1];
  gAxisZ = row.axes[2];
  CWorkingPlaneTool* workingPlane = document->GetViews() ? document->GetViews()->GetWorkingPlaneTool() : nullptr;
  const bool on = row.onWorkingPlane && workingPlane && document->GetWorkingPlaneInUse();
  gWorkingPlaneOn = on ? 1 : 0;
  gWorkingPlane = on ? workingPlane : nullptr;
}

// Unlike PublishDrawingPlane, this also changes the document, the palette and the crosshair. Plane
// 4, for example, lights icons 18 and 22, sets the axes to 1, 2, 0 and turns the working plane on.
void VLViewPane::SetWorkingPlaneMode(SInt16 plane) {
  if (!document || plane < 0 || plane >= kDrawingPlaneCount) return;
  document->SetGroupTool(kPlaneGroup, plane);
  const DrawingPlaneRow& row = kDrawingPlanes[plane];
  if (gToolIconDisplay) {
    gToolIconDisplay->DeselectPlaneIcons();
    for (SInt16 icon : row.icons)
      if (icon >= 0) gToolIconDisplay->SelectPlaneIcon(icon);
  }
  gAxisX = row.axes[0];
  gAxisY = row.axes[1];
  gAxisZ = row.axes[2];

  CWorkingPlaneTool* workingPlane = document->GetViews() ? document->GetViews()->GetWorkingPlaneTool() : nullptr;
  // Without a working plane tool, rows 3 to 5 are handled like 0 to 2: the axes stay set, but the
  // plane is off and the crosshair moves freely.
  if (!row.onWorkingPlane || !workingPlane) {
    gWorkingPlaneOn = 0;
    gWorkingPlane = nullptr;
    document->SetWorkingPlaneInUse(0);
    if (crosshair) pointLocated = crosshair->SetLocateMode(0, nullptr, true, &currentPoint);
    return;
  }
  workingPlane->Activate();
  gWorkingPlaneOn = 1;
  gWorkingPlane = workingPlane;
  document->SetWorkingPlaneInUse(1);
  // The matrices are computed before the crosshair is given the plane, so that it starts from the
  // plane's present position.
  workingPlane->ComputeMatrices();
  if (VLUser3DObject* shown = document->GetWorkingPlane()) shown->MarkChanged();
  if (crosshair) crosshair->SetPlaneObject(workingPlane);
}
