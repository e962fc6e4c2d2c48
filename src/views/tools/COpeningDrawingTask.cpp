/*
 * Turns a drag over an opening owner's face into an opening, placed once and then rebuilt from the
 * crosshair's face outline. KeepTracking does both, choosing by the created flag; EndTracking
 * calls it again when the polls alone did not finish the shape, then applies the snapped release
 * point and resets the global tracking and typed-lock state. The owner found at placement stays in
 * a file-level variable reached through DragOwner, so a reshape goes to that same owner whatever
 * the locator meets later. Undo works on trackedObject, Redo on undoCopy.
 */
#include "tools/COpeningDrawingTask.h"

#include <new>

#include "CRectangularOpening.h"
#include "ObjectInfoRecord.h"
#include "Unwinding.h"
#include "VLDocument.h"
#include "VLOpening.h"
#include "VLOpeningOwner.h"
#include "ViewDrawingFlags.h"
#include "pane/CCrosshairLocator.h"
#include "pane/VLCrosshairCursor.h"
#include "pane/VLViewPane.h"

namespace {

VLOpeningOwner* gOpeningOwner = nullptr;
VLOpeningOwner* gRectangularOpeningOwner = nullptr;

}  // namespace

// The cast is unchecked, so trackedObject must be null or a VLOpening; null stays null, which Undo
// tests for.
VLOpening* COpeningDrawingTask::GetOpening() const { return static_cast<VLOpening*>(trackedObject); }

VL3DDrawingTask* COpeningDrawingTask::NewTypedEntryTask() { return new (std::nothrow) COpeningDrawingTask; }

VLOpening* COpeningDrawingTask::NewOpening() { return new (std::nothrow) VLOpening; }

VLOpeningOwner*& COpeningDrawingTask::DragOwner() { return gOpeningOwner; }

VLOpeningOwner* COpeningDrawingTask::FaceUnderLocator() {
  VLCrosshairCursor* cursor = gCurrentViewPane ? gCurrentViewPane->crosshair : nullptr;
  SInt16 face = -1;
  return cursor ? dynamic_cast<VLOpeningOwner*>(cursor->GetCurrentFace(&face)) : nullptr;
}

Boolean COpeningDrawingTask::LockedFaceOutline(Vector3d points[4], SInt16* face) {
  VLCrosshairCursor* cursor = gCurrentViewPane ? gCurrentViewPane->crosshair : nullptr;
  if (!cursor) return false;
  *face = cursor->GetFaceOutline(points);
  return *face >= 0;
}

void COpeningDrawingTask::KeepTracking(LongPt* currPt, LongPt*, LongPt*) {
  VLViewPane* pane = gCurrentViewPane;
  Vector3d point;
  if (!LocateDragPoint(currPt, &point)) return;
  Vector3d outline[4];
  SInt16 face = -1;
  if (!created) {
    VLOpeningOwner* owner = FaceUnderLocator();
    // Stored before the test, so a poll that finds no owner leaves null here and not an owner from
    // an earlier poll.
    DragOwner() = owner;
    if (!owner || !LockedFaceOutline(outline, &face)) return;
    Owned<VLOpening> opening(NewOpening());
    if (!opening) {
      outOfMemory = 1;
      return;
    }
    // A refused placement leaves nothing behind: the next poll tries again.
    if (!opening->CreateOnFace(0, outline, face, owner)) return;
    if (!gShadedMode && !gHiddenLineMode) gTrackingDrawing = 1;
    pane->partialCopy = 1;
    trackedObject = opening.release();
    created = 1;
    trackedObject->MarkChanged();
    trackedObject->tracking = 1;
  } else if (LockedFaceOutline(outline, &face)) {
    // The first argument is 1 to rebuild an opening already placed and 0 for the first placement.
    GetOpening()->CreateOnFace(1, outline, face, DragOwner());
    trackedObject->MarkChanged();
    reshaped = 1;
  }
  RedrawPane();
}

// A press at (10, 10) released at (40, 30) with no poll between goes through KeepTracking twice:
// the first call places the opening, the second reshapes it. A release on the press point with
// nothing created skips both calls and leaves at the created test below.
void COpeningDrawingTask::EndTracking(LongPt* currPt, LongPt* prevPt, LongPt* startPt) {
  // A drag the program saw in one move (the release before any poll, or every poll at the point
  // of the first) still cuts the opening from the press to the release.
  if (!created && currPt && startPt && (currPt->h != startPt->h || currPt->v != startPt->v))
    KeepTracking(currPt, prevPt, startPt);
  if (created && !reshaped) {
    // The mouse has not moved since that poll: the locate must run all the same.
    if (gCurrentViewPane && gCurrentViewPane->crosshair) gCurrentViewPane->crosshair->forceLocate = 1;
    KeepTracking(currPt, prevPt, startPt);
  }
  gTrackingDrag = 0;
  if (!created || !trackedObject) return;
  if (gTypedEntryTask) {
    gTypedEntryTask->Dispose();
    gTypedEntryTask = nullptr;
  }
  VLViewPane* pane = gCurrentViewPane;
  Vector3d snapped = pane ? pane->currentPoint : startPoint;
  // Without vertex snapping, or when the locate fails, the shape from the last KeepTracking call
  // stands.
  if (gSnapToVertices && LocatePoint(PanePoint(currPt), &snapped, true, trackedObject))
    trackedObject->BuildGeometry(viewTransform, 1, &snapped, -1, pane);
  gTrackingDrawing = 0;
  trackedObject->MarkChanged();
  trackedObject->tracking = 0;
  finished = 1;
  trackedObject->NotifyInfoBox(kInfoChanged);
  if (pane) {
    pane->partialCopy = 0;
    pane->Refresh();
  }
  gTypedLock = gTypedLockX = gTypedLockY = gTypedLockZ = 0;
}

void COpeningDrawingTask::Undo() {
  VL3DDrawingTask::Undo();
  if (VLOpening* opening = GetOpening()) opening->DetachFromOwner();
}

void COpeningDrawingTask::Withdraw() { Undo(); }

void COpeningDrawingTask::Redo() {
  if (!undoCopy) return;
  static_cast<VLOpening*>(undoCopy)->AttachToOwner();
  // Cleared so that a second Redo stops at the test above and does not attach the opening twice.
  undoCopy = nullptr;
}

// ---- CRectangularOpeningTask ----

VL3DDrawingTask* CRectangularOpeningTask::NewTypedEntryTask() { return new (std::nothrow) COpeningDrawingTask; }

VLOpening* CRectangularOpeningTask::NewOpening() { return new (std::nothrow) CRectangularOpening; }

VLOpeningOwner*& CRectangularOpeningTask::DragOwner() { return gRectangularOpeningOwner; }
