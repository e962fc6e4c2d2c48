/*
 * Builds a polyline over many clicks, with the created flag telling the start of the outline from
 * its continuation. KeepTracking only moves the free end, while EndTracking and TrackToPoint take
 * a point into the outline and call FinishPolyline once the polyline reports itself closed. Undo
 * and Redo ask InProgress whether to work on one vertex or on the whole object.
 */
#include "tools/CPolyLineDrawingTask.h"

#include <new>

#include "CApplication.h"
#include "DrawingPlane.h"
#include "LongCoordinates.h"
#include "ObjectList.h"
#include "Selection.h"
#include "VLDocument.h"
#include "VLPolyline.h"
#include "ViewDrawingFlags.h"
#include "pane/VLCrosshairCursor.h"
#include "pane/VLViewPane.h"
#include "tasks/TaskSupport.h"

namespace {

VLCrosshairCursor* Cursor() { return gCurrentViewPane ? gCurrentViewPane->crosshair : nullptr; }

}  // namespace

VLPolyline* CPolyLineDrawingTask::GetPolyline() const { return static_cast<VLPolyline*>(trackedObject); }

// False both before a polyline exists and after it is finished, so Undo and Redo take their
// whole-object branch in either case.
bool CPolyLineDrawingTask::InProgress() const { return GetPolyline() && GetPolyline()->underConstruction; }

VL3DDrawingTask* CPolyLineDrawingTask::NewTypedEntryTask() { return new (std::nothrow) CLineDrawingTask; }

void CPolyLineDrawingTask::ShowChange() {
  VLViewPane* pane = gCurrentViewPane;
  if (!pane) return;
  pane->Prepare();
  RedrawPane();
}

void CPolyLineDrawingTask::BeginTracking(LongPt* startPt) {
  if (!created) VL3DDrawingTask::BeginTracking(startPt);
}

void CPolyLineDrawingTask::KeepTracking(LongPt* currPt, LongPt*, LongPt*) {
  VLViewPane* pane = gCurrentViewPane;
  Vector3d point;
  if (!LocateDragPoint(currPt, &point)) return;
  if (!created && !StartPolyline(true)) return;
  pane->polylineUnderConstruction = trackedObject;
  // Moves the free end only; the vertex is added by BuildGeometry at the release.
  GetPolyline()->SetTrackPoint(&point);
  trackedObject->MarkChanged();
  ShowChange();
}

void CPolyLineDrawingTask::EndTracking(LongPt* currPt, LongPt*, LongPt*) {
  gTrackingDrag = 0;
  VLViewPane* pane = gCurrentViewPane;
  VLCrosshairCursor* cursor = Cursor();
  // When a poll has already started the polyline, even the first click's release takes the else
  // branch and adds its point.
  if (!created) {
    // A click without a located drag starts the outline at its point.
    if (!StartPolyline(true)) return;
    if (pane) pane->polylineUnderConstruction = trackedObject;
    if (cursor) cursor->SetAnchor(&startPoint);
  } else {
    // Preset because the result of LocatePoint is not tested.
    Vector3d point = pane ? pane->currentPoint : startPoint;
    LocatePoint(PanePoint(currPt), &point, gSnapToVertices, nullptr);
    trackedObject->BuildGeometry(viewTransform, 1, &point, -1, pane);
    if (cursor) {
      cursor->BroadcastPoint(&point, true);
      cursor->SetAnchor(&point);
    }
  }
  trackedObject->MarkChanged();
  if (pane) pane->Prepare();
  if (GetPolyline()->closed) {
    FinishPolyline();
  } else if (pane) {
    // The flag is off just for this refresh and goes back on because the outline is still being
    // drawn.
    pane->partialCopy = 0;
    pane->Refresh();
    pane->partialCopy = 1;
  }
  // The next Undo command undoes the vertex just added.
  undone = false;
  if (gApplication) gApplication->ClearUndone();
}

void CPolyLineDrawingTask::TrackToPoint(const Vector3d* point) {
  if (VLCrosshairCursor* cursor = Cursor()) cursor->BroadcastPoint(point, true);
  if (!created && !StartPolyline(false)) return;
  VL3DDrawingTask::TrackToPoint(point);
  // Tested after the base has taken the point, since that point may be the one that closes the
  // outline.
  if (GetPolyline()->closed) FinishPolyline();
}

void CPolyLineDrawingTask::FinishPolyline() {
  VLPolyline* polyline = GetPolyline();
  if (!polyline) return;
  polyline->BuildOutlineEdges(true);
  if (gTypedEntryTask) {
    gTypedEntryTask->Dispose();
    gTypedEntryTask = nullptr;
  }
  polyline->MarkChanged();
  polyline->tracking = 0;
  if (gWorkingPlaneOn) polyline->CreateFrame();
  // Must come before Select, or the polyline would be deselected along with the rest.
  DeselectAll();
  vltasks::RefreshObjectCount();
  polyline->Select();
  VLViewPane* pane = gCurrentViewPane;
  if (pane && pane->document) pane->document->SetDrawingInProgress(0);
  if (pane) pane->EndConstruction();
  // The next Undo takes the whole polyline out, even after an undone vertex: redoing the vertex
  // of a finished outline would put the polyline in the list a second time.
  undone = false;
  if (gApplication) gApplication->ClearUndone();
  polyline->MarkChanged();
  if (pane && pane->document) pane->document->RecomputeModelBounds();
  vltasks::ShowSelectTool(vltasks::kSelectObjectsTool);
}

void CPolyLineDrawingTask::Undo() {
  if (InProgress()) {
    // Calls CTask directly, past the parent drawing classes, because the polyline itself stays and
    // only a vertex goes.
    CTask::Undo();
    VLPolyline* polyline = GetPolyline();
    // With vertices A, B and C, C moves to removedVertex, B is announced and the free end falls
    // back onto B. Redo then feeds C to BuildGeometry as a click would. There is room for one
    // removed vertex, so each Undo here overwrites the previous one.
    polyline->PopVertex(&removedVertex);
    Vector3d last;
    polyline->GetLastVertex(&last);
    if (VLCrosshairCursor* cursor = Cursor()) cursor->BroadcastPoint(&last, true);
    polyline->SetTrackPoint(&last);
    polyline->MarkChanged();
  } else {
    TakeObjectOut();
  }
  ShowChange();
}

void CPolyLineDrawingTask::Redo() {
  if (InProgress()) {
    trackedObject->BuildGeometry(viewTransform, 1, &removedVertex, -1, gCurrentViewPane);
    trackedObject->MarkChanged();
    // Cleared by hand, as this branch calls no base Redo.
    undone = false;
  } else {
    PutObjectBack();
  }
  ShowChange();
}
