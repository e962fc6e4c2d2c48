/*
 * Drives a mouse drag from the press to a finished, selected object in the model, and its undo.
 * BeginTracking fixes the start point, the polls create the object once through the virtual
 * NewObject and then reshape that same object, and EndTracking settles the last point before
 * FinishObject. The active pane, object list, selection and typed-entry task are globals, so
 * nothing is made until both pane and list exist. Ownership is carried by undoCopy: while it is
 * non-null, the destructor disposes of the object.
 */
#include "tools/VL3DDrawingTask.h"

#include <cmath>
#include <cstring>
#include <new>

#include "CArc.h"
#include "CBureaucrat.h"
#include "CCylinder.h"
#include "CPreferences.h"
#include "CRectangle.h"
#include "DrawingPlane.h"
#include "Events.h"
#include "LongCoordinates.h"
#include "ObjectList.h"
#include "Selection.h"
#include "Unwinding.h"
#include "VLCube.h"
#include "VLDocument.h"
#include "VLPolyline.h"
#include "VLUser3DObject.h"
#include "ViewDrawingFlags.h"
#include "pane/CCrosshairLocator.h"
#include "pane/VLCrosshairCursor.h"
#include "pane/VLViewPane.h"
#include "tasks/TaskSupport.h"

VL3DDrawingTask* gTypedEntryTask = nullptr;

namespace {

// A snapped release point closer than this to the last located point reshapes nothing.
constexpr double kSamePoint = 0.0001;
// A pane point no mouse can be at: the next locate always runs.
constexpr SInt16 kNoPanePoint = -9999;
// The keys that start typed coordinates during a drag.
constexpr char kCoordinateKeys[] = "xXyYzZeEsSvV";

SInt16 CircleFaceting(VLViewPane* pane) {
  // A missing pane, document or preferences object falls back to the minimum faceting.
  CPreferences* preferences = pane && pane->document ? pane->document->GetPreferences() : nullptr;
  return preferences ? preferences->GetCircleFaceting() : kMinCircleFaceting;
}

void ForgetTypedEntry() {
  if (!gTypedEntryTask) return;
  gTypedEntryTask->Dispose();
  // Cleared so that a second call does nothing and a later coordinate key can make a new task.
  gTypedEntryTask = nullptr;
}

}  // namespace

// ---- VL3DDrawingTask ----

Point VL3DDrawingTask::PanePoint(const LongPt* p) {
  Point q;
  LongToQDPt(p, &q);
  return q;
}

void VL3DDrawingTask::DeselectAll() {
  // All together: one by one, each would move the whole selection.
  DeselectEach(gCurrentSelection, 1);
}

VL3DDrawingTask::~VL3DDrawingTask() {
  if (undoCopy) undoCopy->Dispose();
}

void VL3DDrawingTask::IDrawingTask(SInt16 nameIndex, VLViewTransform* view) {
  viewTransform = view;
  created = 0;
  undoCopy = nullptr;
  trackedObject = nullptr;
  objectIndex = 0;
  CMouseTask::Init(nameIndex);
}

Boolean VL3DDrawingTask::LocatePoint(Point panePoint, Vector3d* point, Boolean snapToVertices, VLUser3DObject* skip) {
  VLViewPane* pane = gCurrentViewPane;
  return pane && pane->LocateMousePoint(panePoint, point, snapToVertices, skip, false);
}

void VL3DDrawingTask::BeginTracking(LongPt* startPt) {
  VLViewPane* pane = gCurrentViewPane;
  // The pane's last located point stands in first, because the result of the locate below is not
  // checked.
  if (pane) startPoint = pane->currentPoint;
  LocatePoint(PanePoint(startPt), &startPoint, gSnapToVertices, nullptr);
  if (pane && pane->crosshair) pane->crosshair->BroadcastPoint(&startPoint, true);
}

VLUser3DObject* VL3DDrawingTask::NewObject() { return nullptr; }

void VL3DDrawingTask::AppendObject(VLUser3DObject* object) {
  gCurrentObjectList->AppendPointer(object);
  trackedObject = object;
  vltasks::RefreshObjectCount();
  // List positions count from 1, so the count after an append is the new object's position: the
  // third object gets 3. TakeObjectOut looks there first.
  objectIndex = SInt16(gCurrentObjectList->GetNumItems());
}

void VL3DDrawingTask::RedrawPane() {
  VLViewPane* pane = gCurrentViewPane;
  if (!pane) return;
  pane->Refresh();
  if (pane->crosshair) pane->crosshair->DrawCrosshair();
}

void VL3DDrawingTask::TakeTypedEntry() {
  EventRecord event;
  // Peeking leaves the event queued, so anything other than a key press stays for its own handler.
  if (!PortPeekEvent(everyEvent, &event) || event.what != keyDown) return;
  // The key is taken out of the queue: left there, every later poll would type it again.
  PortGetNextEvent(keyDownMask, &event);
  const char key = char(event.message & charCodeMask);
  // The zero test is needed because strchr also finds the string's terminating null, which would
  // make a key of 0 count as a coordinate key.
  if (!gTypedEntryTask && key != 0 && std::strchr(kCoordinateKeys, key)) {
    VL3DDrawingTask* entry = NewTypedEntryTask();
    if (entry) {
      entry->viewTransform = viewTransform;
      entry->trackedObject = trackedObject;
      // The entry task only borrows the object. With undoCopy null its destructor leaves the
      // object alone, and the drag goes on using it.
      entry->undoCopy = nullptr;
      entry->created = created;
    }
    // Null when memory ran out; the key is still passed on, and the next coordinate key tries
    // again.
    gTypedEntryTask = entry;
  }
  // The low byte of the message is the character and the next byte the key code: 0x0778 gives 'x'
  // (0x78) and code 0x07.
  if (gCommandTarget) gCommandTarget->DoKeyDown(key, UInt8((event.message & keyCodeMask) >> 8), &event);
}

Boolean VL3DDrawingTask::LocateDragPoint(LongPt* currPt, Vector3d* point) {
  VLViewPane* pane = gCurrentViewPane;
  if (!pane || !gCurrentObjectList) return false;
  TakeTypedEntry();
  // Scrolling gets a copy, so whatever it does to the point, the locate below uses the mouse
  // position of this poll.
  LongPt mouse = *currPt;
  pane->AutoScroll(&mouse);
  return LocatePoint(PanePoint(currPt), point, false, nullptr);
}

// The poll that creates the object builds it with step 0 from the start point alone; its located
// point does not shape it. Later polls use step 1 with their own point and set reshaped, which
// EndTracking checks.
void VL3DDrawingTask::DragStep(LongPt* currPt) {
  VLViewPane* pane = gCurrentViewPane;
  Vector3d point;
  if (!LocateDragPoint(currPt, &point)) return;
  if (!created) {
    // An object that cannot be made leaves everything as it was: the next poll tries again.
    Owned<VLUser3DObject> object(NewObject());
    if (!object) {
      outOfMemory = 1;
      return;
    }
    AppendObject(object.get());
    // Released only after the append: if the append raises, the Owned holder still disposes of the
    // object.
    object.release();
    gTrackingDrawing = 1;
    pane->partialCopy = 1;
    trackedObject->BuildGeometry(viewTransform, 0, &startPoint, -1, pane);
    created = 1;
    trackedObject->tracking = 1;
  } else {
    trackedObject->BuildGeometry(viewTransform, 1, &point, -1, pane);
    reshaped = 1;
  }
  trackedObject->MarkChanged();
  RedrawPane();
}

void VL3DDrawingTask::EndTracking(LongPt* currPt, LongPt*, LongPt* startPt) {
  // A drag the program saw in one move (a fast hand on a busy machine: the release before any
  // poll, or every poll at the point of the first) still draws, from the press to the point
  // last located.
  if (!created && currPt && startPt && (currPt->h != startPt->h || currPt->v != startPt->v)) DragStep(currPt);
  // Covers an object that only ever got step 0. For a press at (10,10) and a release at (40,30)
  // with no poll between, DragStep creates it and this line stretches it to the point just
  // located.
  if (created && !reshaped && trackedObject && gCurrentViewPane)
    trackedObject->BuildGeometry(viewTransform, 1, &gCurrentViewPane->currentPoint, -1, gCurrentViewPane);
  gTrackingDrag = 0;
  if (!created || !trackedObject) return;
  ForgetTypedEntry();
  VLViewPane* pane = gCurrentViewPane;
  if (gSnapToVertices && pane) {
    const Vector3d last = pane->currentPoint;
    Vector3d snapped = last;
    // The object itself is skipped, or the release could snap to one of its own vertices. One axis
    // beyond the tolerance is enough: from (1,2,0), a snap to (1.5,2,0) reshapes, while one to
    // (1,2,0.00005) does not.
    if (LocatePoint(PanePoint(currPt), &snapped, true, trackedObject) &&
        (std::fabs(snapped.x - last.x) > kSamePoint || std::fabs(snapped.y - last.y) > kSamePoint ||
         std::fabs(snapped.z - last.z) > kSamePoint))
      trackedObject->BuildGeometry(viewTransform, 1, &snapped, -1, pane);
  }
  FinishObject();
}

void VL3DDrawingTask::FinishObject() {
  VLViewPane* pane = gCurrentViewPane;
  gTrackingDrawing = 0;
  trackedObject->MarkChanged();
  trackedObject->tracking = 0;
  if (gWorkingPlaneOn) trackedObject->CreateFrame();
  if (pane) pane->partialCopy = 0;
  {
    // The room to select it first: a refusal deselects nothing.
    vltasks::KeptRoom room(gCurrentSelection, 1);
    DeselectAll();
    vltasks::RefreshObjectCount();
    trackedObject->Select();
  }
  // Set after the selection, so if an earlier step raises, Abandon still withdraws the object.
  finished = 1;
  if (pane) pane->Refresh();
  gTypedLock = gTypedLockX = gTypedLockY = gTypedLockZ = 0;
}

void VL3DDrawingTask::Abandon() {
  // The typed-entry task shares the object: it goes first.
  ForgetTypedEntry();
  // An object in the document is the task's from its append on, shaped or not.
  if (!trackedObject || finished) return;
  trackedObject->tracking = 0;
  Withdraw();
}

void VL3DDrawingTask::Withdraw() { TakeObjectOut(); }

void VL3DDrawingTask::TrackToPoint(const Vector3d* point) {
  if (trackedObject) {
    trackedObject->BuildGeometry(viewTransform, 1, point, -1, gCurrentViewPane);
    trackedObject->MarkChanged();
  }
  RedrawPane();
}

void VL3DDrawingTask::TakeObjectOut() {
  // The qualified call is essential: the listed tools override Undo to call TakeObjectOut, so a
  // virtual call would recurse without end. It runs before the list check, so the task records the
  // object as its own even when there is no list.
  VL3DDrawingTask::Undo();
  if (!trackedObject || !gCurrentObjectList) return;
  trackedObject->Deselect();
  // The object at its recorded place; should the list have changed since, the object itself.
  if (objectIndex >= 1 && objectIndex <= gCurrentObjectList->GetNumItems() &&
      gCurrentObjectList->PointerAt(objectIndex) == trackedObject)
    gCurrentObjectList->DeleteItem(objectIndex);
  else
    gCurrentObjectList->Remove(trackedObject);
  vltasks::RefreshObjectCount();
}

void VL3DDrawingTask::PutObjectBack() {
  // Qualified for the same reason as in TakeObjectOut, since the listed tools' Redo leads back
  // here.
  VL3DDrawingTask::Redo();
  if (!trackedObject || !gCurrentObjectList) return;
  // The recorded position is not updated. An object drawn at 2 with a third added after it comes
  // back at 3 while objectIndex stays 2; the next undo finds another object there and removes by
  // pointer instead.
  gCurrentObjectList->AppendPointer(trackedObject);
  trackedObject->Select();
  vltasks::RefreshObjectCount();
}

void VL3DDrawingTask::Undo() {
  CTask::Undo();
  undoCopy = trackedObject;
}

// Dropping the pointer gives up ownership; left set, the destructor would dispose of an object the
// document still lists.
void VL3DDrawingTask::Redo() { undoCopy = nullptr; }

// ---- The drag tools ----

VLUser3DObject* VLBlockDrawingTask::NewObject() {
  Owned<VLCube> block(new (std::nothrow) VLCube);
  // If the storage cannot be set up, the holder disposes of the half-made block, and the caller
  // sees null as it does for a failed allocation.
  if (!block || !block->InitStorage()) return nullptr;
  return block.release();
}

VL3DDrawingTask* VLBlockDrawingTask::NewTypedEntryTask() { return new (std::nothrow) VLBlockDrawingTask; }

VLUser3DObject* CRectangleDrawingTask::NewObject() {
  Owned<CRectangle> rectangle(new (std::nothrow) CRectangle);
  if (!rectangle) return nullptr;
  rectangle->InitRectangle();
  return rectangle.release();
}

VL3DDrawingTask* CRectangleDrawingTask::NewTypedEntryTask() { return new (std::nothrow) CRectangleDrawingTask; }

VLUser3DObject* CCylinderDrawingTask::NewObject() {
  Owned<CCylinder> cylinder(new (std::nothrow) CCylinder);
  if (!cylinder) return nullptr;
  cylinder->InitCylinder(CircleFaceting(gCurrentViewPane));
  return cylinder.release();
}

VL3DDrawingTask* CCylinderDrawingTask::NewTypedEntryTask() { return new (std::nothrow) CCylinderDrawingTask; }

VLUser3DObject* CArcDrawingTask::NewObject() {
  Owned<CArc> arc(new (std::nothrow) CArc);
  if (!arc) return nullptr;
  arc->InitArc(CircleFaceting(gCurrentViewPane));
  return arc.release();
}

VL3DDrawingTask* CArcDrawingTask::NewTypedEntryTask() { return new (std::nothrow) CArcDrawingTask; }

void CArcDrawingTask::BeginTracking(LongPt* startPt) {
  VL3DDrawingTask::BeginTracking(startPt);
  // Suspended after the base has located the start point, so the press itself is still located
  // under the constraint.
  if (gCurrentViewPane && gCurrentViewPane->crosshair) gCurrentViewPane->crosshair->SuspendShiftConstraint();
}

void CArcDrawingTask::EndTracking(LongPt* currPt, LongPt* prevPt, LongPt* startPt) {
  VL3DDrawingTask::EndTracking(currPt, prevPt, startPt);
  // Runs after the base in every case where it returns, including a release that made no object,
  // so the suspension does not outlast the drag.
  if (gCurrentViewPane && gCurrentViewPane->crosshair) gCurrentViewPane->crosshair->ResumeShiftConstraint();
}

// ---- The line ----

VLUser3DObject* CLineDrawingTask::NewObject() {
  Owned<VLPolyline> polyline(new (std::nothrow) VLPolyline);
  if (!polyline) return nullptr;
  polyline->InitStorage();
  return polyline.release();
}

VL3DDrawingTask* CLineDrawingTask::NewTypedEntryTask() { return new (std::nothrow) CLineDrawingTask; }

VLUser3DObject* CLineDrawingTask::StartPolyline(bool withFirstVertex) {
  VLViewPane* pane = gCurrentViewPane;
  Owned<VLUser3DObject> polyline(NewObject());
  if (!polyline) outOfMemory = 1;
  // Only a failed NewObject counts as memory running out. With no pane or list the new polyline is
  // disposed of by its holder and created stays clear.
  if (!polyline || !pane || !gCurrentObjectList) return nullptr;
  AppendObject(polyline.get());
  polyline.release();
  gTrackingDrawing = 1;
  pane->partialCopy = 1;
  if (pane->crosshair) pane->crosshair->lastPanePoint.h = kNoPanePoint;
  // Without the first vertex the polyline stays as NewObject set it up, and the caller has to
  // supply its points.
  if (withFirstVertex) trackedObject->BuildGeometry(viewTransform, 0, &startPoint, -1, pane);
  created = 1;
  return trackedObject;
}

void CLineDrawingTask::KeepTracking(LongPt* currPt, LongPt*, LongPt*) {
  VLViewPane* pane = gCurrentViewPane;
  Vector3d point;
  if (!LocateDragPoint(currPt, &point)) return;
  // Read before StartPolyline, which sets created. Unlike DragStep, the creating poll goes on to
  // set the track point, so the line already reaches the mouse on its first poll.
  const bool first = !created;
  if (first && !StartPolyline(true)) return;
  auto* polyline = static_cast<VLPolyline*>(trackedObject);
  if (first) polyline->Select();
  polyline->SetTrackPoint(&point);
  polyline->MarkChanged();
  if (first)
    pane->Refresh();
  else
    RedrawPane();
}

void CLineDrawingTask::EndTracking(LongPt* currPt, LongPt*, LongPt*) {
  gTrackingDrag = 0;
  if (!created || !trackedObject) return;
  ForgetTypedEntry();
  VLViewPane* pane = gCurrentViewPane;
  // The release point always ends the line; the pane's last located point stays as it was.
  const Vector3d last = pane ? pane->currentPoint : startPoint;
  // Starts from the last located point, so a release that locates nothing has an end to use.
  Vector3d end = last;
  LocatePoint(PanePoint(currPt), &end, gSnapToVertices, trackedObject);
  if (pane) pane->currentPoint = last;
  // Step 1 fixes the end as geometry; during the drag the free end was only a track point.
  trackedObject->BuildGeometry(viewTransform, 1, &end, -1, pane);
  trackedObject->BuildOutlineEdges(true);
  FinishObject();
}
