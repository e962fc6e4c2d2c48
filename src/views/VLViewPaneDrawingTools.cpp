// The drawing tools' presses in the pane: a drag tool's task tracks the mouse and, when it drew
// something, becomes the document's one undoable step; the polyline tool keeps one task across
// the clicks of its outline.
#include <exception>
#include <new>

#include "Alerts.h"
#include "DETException.h"
#include "LongCoordinates.h"
#include "Unwinding.h"
#include "VLDocument.h"
#include "VLPolyline.h"
#include "ViewDrawingFlags.h"
#include "pane/VLCrosshairCursor.h"
#include "pane/VLViewPane.h"
#include "tasks/TaskSupport.h"
#include "tools/COpeningDrawingTask.h"
#include "tools/CPolyLineDrawingTask.h"
#include "tools/CPolylineOpeningTask.h"
#include "tools/VL3DDrawingTask.h"
#include "tools/VLTrimDrawingTask.h"

namespace {

enum : SInt16 { kDrawingGroup = 1, kOpeningGroup = 5 };
enum : SInt16 { kBlockTool = 0, kCylinderTool = 1, kRectangleTool = 2, kPolylineTool = 3, kLineTool = 4, kArcTool = 5,
                  kTextTool = 7, kPencilTool = 8, kEraserTool = 9 };
enum : SInt16 { kRectangularOpeningTool = 0 };
// A pane point no mouse can be at: the task's first locate always runs.
constexpr SInt16 kNoPanePoint = -9999;
constexpr SInt16 kNoSizeBeep = 1;

VL3DDrawingTask* NewToolTask(SInt16 group, SInt16 tool) {
  if (group == kOpeningGroup)
    return tool == kRectangularOpeningTool ? new (std::nothrow) CRectangularOpeningTask : nullptr;
  if (group != kDrawingGroup) return nullptr;
  switch (tool) {
    case kBlockTool:
      return new (std::nothrow) VLBlockDrawingTask;
    case kCylinderTool:
      return new (std::nothrow) CCylinderDrawingTask;
    case kRectangleTool:
      return new (std::nothrow) CRectangleDrawingTask;
    case kPolylineTool:
      return new (std::nothrow) CPolyLineDrawingTask;
    case kLineTool:
      return new (std::nothrow) CLineDrawingTask;
    case kArcTool:
      return new (std::nothrow) CArcDrawingTask;
    default:
      return nullptr;
  }
}

}  // namespace

VL3DDrawingTask* (*gNewDrawingTask)(SInt16 group, SInt16 tool) = NewToolTask;

void VLViewPane::DrawWithTool(Point hitPt, SInt16 tool, UInt32 when) {
  switch (tool) {
    case kPolylineTool:
      DrawPolylineClick(hitPt, when);
      break;
    case kBlockTool:
    case kCylinderTool:
    case kRectangleTool:
    case kLineTool:
    case kArcTool:
      DrawWithTask(hitPt, kDrawingGroup, tool);
      break;
    case kTextTool:
    case kPencilTool:
    case kEraserTool:
      SketchToolClick(hitPt, tool);
      break;
    default:
      RefusePress();
      break;
  }
}

void VLViewPane::TrackDrawingTask(VL3DDrawingTask* task, Point hitPt) {
  LongPt start;
  QDToLongPt(hitPt, &start);
  LongRect pin;
  GetFrame(&pin);
  lastUpdate.left = kNoPanePoint;
  if (crosshair) crosshair->lastPanePoint.h = kNoPanePoint;
  // The task's release clears it.
  gTrackingDrag = 1;
  TrackMouse(task, &start, &pin);
}

void VLViewPane::TrackOnFirstFace(VL3DDrawingTask* task, Point hitPt) {
  Prepare();
  // The crosshair is let go however the drag ends, a failure included.
  struct Locked {
    VLCrosshairCursor* crosshair;
    ~Locked() {
      if (!crosshair) return;
      crosshair->UnlockFace();
      crosshair->taskTracking = 0;
    }
  } locked{crosshair};
  if (crosshair) {
    crosshair->taskTracking = 1;
    crosshair->LockToFirstFace();
  }
  TrackDrawingTask(task, hitPt);
}

void VLViewPane::DrawWithTask(Point hitPt, SInt16 group, SInt16 tool) {
  VLArray* objects = document->GetObjectList();
  const long before = objects->GetNumItems();
  Owned<VL3DDrawingTask> task(gNewDrawingTask(group, tool));
  // A task that cannot be had ends the press with nothing changed, told.
  ThrowIfNoMemory(task.get());
  task->IDrawingTask(VL3DDrawingTask::kDrawingName, viewTransform);
  const auto made = [&] {
    if (group != kOpeningGroup) return objects->GetNumItems() > before;
    auto* opening = dynamic_cast<COpeningDrawingTask*>(task.get());
    return opening && opening->GetOpening();
  };
  // A drag refused for memory leaves nothing of the object it was making; one the release
  // finished whole stays with its Undo when showing it fails. The failure is told either way.
  CatchFailures(
      [&] {
        if (group == kOpeningGroup) {
          // The opening follows the face the crosshair first meets, on the selected solid.
          TrackOnFirstFace(task.get(), hitPt);
        } else {
          if (tool == kLineTool) EraseFeedback();
          TrackDrawingTask(task.get(), hitPt);
        }
      },
      [&](std::exception_ptr failure) {
        gTrackingDrag = 0;
        gTrackingDrawing = 0;
        partialCopy = 0;
        if (task->IsFinished())
          Notify(task.release());
        else
          task->Abandon();
        std::rethrow_exception(failure);
      });
  bool drew = made();
  if (drew && group != kOpeningGroup && tool == kCylinderTool && DropShapeWithoutSize(task.get())) drew = false;
  // A press that drew nothing (a click without a drag, an object that could not be made) leaves
  // the previous undoable step in place; memory that ran out for the object is told.
  if (!drew && task->RanOutOfMemory()) ThrowIfNoMemory(nullptr);
  if (drew) {
    Notify(task.release());
    if (group == kDrawingGroup)
      document->ExtendModelBounds(static_cast<VLUser3DObject*>(objects->PointerAt(objects->GetNumItems())));
  }
  if (group == kDrawingGroup && (tool == kCylinderTool || tool == kRectangleTool || tool == kArcTool))
    ReturnToSelectTool();
  if (shadowMode) LeaveShadowMode();
}

Boolean VLViewPane::DropShapeWithoutSize(VL3DDrawingTask* task) {
  VLUser3DObject* shape = task->GetTrackedObject();
  if (!shape) return false;
  double lo[3], hi[3];
  shape->GetBounds(&lo[0], &lo[1], &lo[2], &hi[0], &hi[1], &hi[2]);
  if (lo[0] != hi[0] || lo[1] != hi[1] || lo[2] != hi[2]) return false;
  // A drag straight along an axis gives the outline a square of side 0: every vertex on one
  // point, nothing anyone could see or pick. It goes, and the beep asks for a drag across.
  VLArray* objects = document->GetObjectList();
  if (shape->selected) shape->Deselect();
  if (const long at = objects->IndexOfPointer(shape); at > 0) objects->DeleteItem(at);
  vltasks::RefreshObjectCount();
  shape->Dispose();
  PortBeep(kNoSizeBeep);
  Refresh();
  return true;
}

void VLViewPane::TrimWithTask(Point hitPt) {
  Owned<VLTrimDrawingTask> task(new (std::nothrow) VLTrimDrawingTask);
  // A press whose task cannot be had cuts nothing, told.
  ThrowIfNoMemory(task.get());
  task->IDrawingTask(VLTrimDrawingTask::kTrimName, viewTransform);
  // A cut that is made is undoable, even when showing it afterwards ran out of memory.
  CatchFailures([&] { TrackOnFirstFace(task.get(), hitPt); },
                [&](std::exception_ptr failure) {
                  if (task->HasCut()) Notify(task.release());
                  std::rethrow_exception(failure);
                });
  if (task->HasCut()) Notify(task.release());
  if (shadowMode) LeaveShadowMode();
}

void VLViewPane::OpeningOutlineClick(Point hitPt, UInt32 when) {
  const bool doubleClick = IsDoubleClick(hitPt, when);
  LongRect pin;
  GetFrame(&pin);
  // Each click locates its own point, even where the mouse was located last.
  if (crosshair) crosshair->forceLocate = 1;
  if (!openingTask) {
    Owned<CPolylineOpeningTask> task(new (std::nothrow) CPolylineOpeningTask);
    if (!task) return;
    task->Init(viewTransform);
    // The corners stay on the face of the first click until the outline ends.
    if (crosshair) {
      crosshair->taskTracking = 1;
      crosshair->LockToFirstFace();
    }
    TrackTask(task.get(), hitPt, &pin, true);
    openingTask = task.release();
    Refresh();
    return;
  }
  CPolylineOpeningTask* task = openingTask;
  bool closed = false;
  // An opening made whole stays, with its Undo, when showing it fails.
  CatchFailures([&] { closed = TrackTask(task, hitPt, &pin, false); },
                [&](std::exception_ptr failure) {
                  if (task->HasOpening()) {
                    openingTask = nullptr;
                    PassUpOpeningTask(task);
                  }
                  std::rethrow_exception(failure);
                });
  if (!closed) {
    // A double click's point is the outline's last.
    if (doubleClick)
      FinishOpeningTask();
    else
      Refresh();
    return;
  }
  openingTask = nullptr;
  PassUpOpeningTask(task);
}

void VLViewPane::DrawPolylineClick(Point hitPt, UInt32 when) {
  const bool doubleClick = IsDoubleClick(hitPt, when);
  lastUpdate = Rect{};
  auto* task = dynamic_cast<CPolyLineDrawingTask*>(mouseTask);
  if (!task || !document->GetDrawingInProgress()) {
    Owned<VL3DDrawingTask> made(gNewDrawingTask(kDrawingGroup, kPolylineTool));
    ThrowIfNoMemory(made.get());
    made->IDrawingTask(VL3DDrawingTask::kDrawingName, viewTransform);
    // A first click refused for memory leaves no outline behind.
    CatchFailures([&] { TrackDrawingTask(made.get(), hitPt); },
                  [&](std::exception_ptr failure) {
                    gTrackingDrag = 0;
                    gTrackingDrawing = 0;
                    partialCopy = 0;
                    polylineUnderConstruction = nullptr;
                    made->Abandon();
                    std::rethrow_exception(failure);
                  });
    // An outline that could not be started leaves everything as it was (told when memory ran
    // out for it).
    if (!made->IsCreated()) {
      if (made->RanOutOfMemory()) ThrowIfNoMemory(nullptr);
      return;
    }
    mouseTask = made.get();
    Notify(made.release());
    document->SetDrawingInProgress(1);
    return;
  }
  if (!doubleClick) {
    TrackDrawingTask(task, hitPt);
    return;
  }
  // The double click's point ends the outline.
  auto* polyline = task->GetPolyline();
  Vector3d point = currentPoint;
  pointLocated = LocatePoint(hitPt, &point, gSnapToVertices, polyline, false);
  polyline->BuildGeometry(viewTransform, 1, &point, -1, this);
  if (crosshair) crosshair->SetAnchor(&point);
  polyline->MarkChanged();
  Prepare();
  EndPolyline(task);
}

void VLViewPane::EndPolyline(CPolyLineDrawingTask* task) {
  if (task->GetPolyline()->vertexCount < 2) {
    ClosePolylineUnderConstruction();
    ReturnToSelectTool();
  } else {
    task->FinishPolyline();
  }
}

Boolean VLViewPane::FinishMouseTaskAt(const Vector3d& point) {
  auto* task = dynamic_cast<VL3DDrawingTask*>(mouseTask);
  if (!task) return false;
  task->TrackToPoint(&point);
  // A typed point that closed the outline has finished it already.
  if (auto* polyline = dynamic_cast<CPolyLineDrawingTask*>(task); polyline && mouseTask == task) {
    Prepare();
    EndPolyline(polyline);
  }
  return true;
}
