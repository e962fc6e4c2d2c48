// The pane's tool state as others read it, the steps of click-by-click tasks, the plane tools
// placed by a typed point, and the crosshair's forwards.
#include <algorithm>
#include <new>

#include "LongCoordinates.h"
#include "Unwinding.h"
#include "VLDocument.h"
#include "VLUser3DObject.h"
#include "VLViewTransform.h"
#include "pane/VLCrosshairCursor.h"
#include "pane/VLViewPane.h"
#include "tasks/VL3DToolVertsChangedTask.h"
#include "tools/CPolylineOpeningTask.h"

namespace {

// Reads the tool numbers that the document keeps and passes single clicks and typed points on to
// tasks, planes and the crosshair. The document, the plane and the crosshair may each be absent,
// and the methods then return a neutral value or skip that part. A typed point moves the plane
// whose tool group is current, and a clicked point goes to the task the caller hands in.
enum : SInt16 { kEditGroup = 0, kDrawingGroup = 1, kViewGroup = 2, kPlaneGroup = 3, kOpeningGroup = 5,
                kWorkingPlaneGroup = 6, kSectionPlaneGroup = 7 };
constexpr SInt16 kMoveName = 1;

}  // namespace

// ---- Tool state ----

void VLViewPane::SetViewFlag(UInt8 flag) {
  viewFlag = flag;
  if (viewTransform) viewTransform->fixedKind = flag;
}

void VLViewPane::GetToolState(SInt16* group, SInt16* drawingTool, SInt16* viewTool, SInt16* openingTool,
                              SInt16* drawingPlane, SInt16* viewCommand, SInt16* editTool) const {
  *group = *drawingTool = *viewTool = *openingTool = *drawingPlane = *editTool = -1;
  *viewCommand = viewToolCommand;
  // Without a document the tool numbers stay -1, while viewCommand comes from the pane itself and
  // is filled in either way.
  if (!document) return;
  *group = document->GetToolGroup();
  *drawingTool = document->GetGroupTool(kDrawingGroup);
  *viewTool = document->GetGroupTool(kViewGroup);
  *openingTool = document->GetGroupTool(kOpeningGroup);
  *drawingPlane = document->GetGroupTool(kPlaneGroup);
  *editTool = document->GetGroupTool(kEditGroup);
}

// ---- Click-by-click tasks ----

Boolean VLViewPane::TrackTask(CPolylineOpeningTask* task, Point point, const LongRect* pin, Boolean begin) {
  if (!task) return false;
  LongPt p;
  QDToLongPt(point, &p);
  if (pin) {
    // A point outside the pin counts as its nearest edge: with left 0 and right 300, a click at h
    // 320 becomes 300.
    p.h = std::clamp(p.h, pin->left, pin->right);
    p.v = std::clamp(p.v, pin->top, pin->bottom);
  }
  Prepare();
  if (begin) {
    task->BeginTracking(&p);
    return false;
  }
  // AddPoint decides whether this click ends the task. False leaves it open for the next click,
  // and true reaches the caller only after EndTracking has run.
  if (!task->AddPoint(&p, nullptr, nullptr)) return false;
  Prepare();
  task->EndTracking(&p, nullptr, nullptr);
  return true;
}

// ---- The plane tools ----

VLUser3DObject* VLViewPane::PlaneBeingPlaced() const {
  if (!document) return nullptr;
  switch (document->GetToolGroup()) {
    case kWorkingPlaneGroup:
      return document->GetWorkingPlane();
    case kSectionPlaneGroup:
      return document->GetSectionPlane();
    default:
      return nullptr;
  }
}

// Shifts the whole plane so that its first vertex lands on the point: from (2, 0, 5) to (3, 4, 5)
// the offset is (1, 4, 0). True means a plane tool is current and has its plane, even if that
// plane has no vertices and nothing moved.
Boolean VLViewPane::PlacePlaneAt(const Vector3d& point) {
  VLUser3DObject* plane = PlaneBeingPlaced();
  if (!plane) return false;
  plane->SetArrayPointers();
  if (plane->vertexCount < 1) return true;
  Vector3d offset{point.x - plane->vertices[0].x, point.y - plane->vertices[0].y, point.z - plane->vertices[0].z};
  // One undoable step, as a drag of the plane is.
  Owned<VL3DToolVertsChangedTask> record(new (std::nothrow) VL3DToolVertsChangedTask);
  if (record) {
    record->IToolVertsChangedTask(kMoveName);
    record->SetObject(plane);
  }
  // The record takes the plane before Move changes it. If there was no memory for the record, the
  // move still goes ahead without it.
  document->Notify(record.release());
  plane->Move(&offset);
  plane->UpdateFrame();
  plane->MarkChanged();
  InvalidateGrids();
  Refresh();
  document->InvalidateOtherViews();
  return true;
}

// ---- The crosshair's forwards ----

void VLViewPane::SetCrosshairExtent(double v) {
  if (crosshair) crosshair->SetCrosshairExtent(v);
  InvalidateGrids();
}

void VLViewPane::UpdateCrosshairTargets() {
  // Only mode 1 aims at an object's targets. If no solid is selected by now, the rebuild falls
  // back to the working plane or to free movement.
  if (crosshair && crosshair->locateMode == 1) RebuildCrosshairTargets();
}

void VLViewPane::GetCrosshairGeometry(Vector3d corners[4], SInt16* mode) const {
  *mode = crosshair ? crosshair->locateMode : SInt16(0);
  for (int i = 0; i < 4; ++i) corners[i] = crosshair ? crosshair->outline[i] : Vector3d{};
}

SInt16 VLViewPane::GetCrosshairSnapInfo(double* spacing) const {
  *spacing = crosshair ? crosshair->snapSpacing : 0.0;
  return crosshair ? crosshair->locateMode : SInt16(0);
}

void VLViewPane::DrawCrosshair() {
  if (!crosshair) return;
  Prepare();
  crosshair->DrawCrosshair();
}
