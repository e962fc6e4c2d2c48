/*
 * Collects clicked corners in an array, draws them as a line whose free end follows the cursor
 * point, and converts them into a polyline opening at the end. Init has to run first, because
 * without the array no corner is stored or drawn. BeginTracking stores the first corner and
 * AddPoint the later ones, together with the owner and face that EndTracking uses for the
 * placement. The tracking-draw flag and the pane's partialCopy go on at the first corner and off
 * in EndTracking.
 */
#include "tools/CPolylineOpeningTask.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "DETException.h"
#include "Memory.h"
#include "ObjectInfoRecord.h"
#include "Unwinding.h"
#include "VLDocument.h"
#include "VLOpeningOwner.h"
#include "VLPolylineOpening.h"
#include "VLViewTransform.h"
#include "ViewConventions.h"
#include "ViewDrawingFlags.h"
#include "pane/CCrosshairLocator.h"
#include "pane/VLCrosshairCursor.h"
#include "pane/VLViewPane.h"

namespace {

// Items are numbered from 1, so valid indices run from 1 to GetNumItems.
Vector3d PointAt(const VLArray* points, long index) {
  Vector3d p;
  points->GetItem(&p, index);
  return p;
}

// A projected point as the outline draws it: each coordinate plus 0.5, truncated.
bool Rounded(VLViewTransform* view, const Vector3d& p, SInt16* h, SInt16* v) {
  Vector3d projected;
  view->ProjectPoint(&p, &projected);
  // If v fails, h may already be written, so the pair is usable only when the result is true.
  return PaneCoordinate(projected.x + 0.5, h) && PaneCoordinate(projected.y + 0.5, v);
}

// Right and bottom lie one past the last pixel: h = 15 against left 10 and right 10 leaves left
// alone and sets right to 16.
void Grow(Rect* rect, SInt16 h, SInt16 v) {
  if (h < rect->left) rect->left = h;
  if (h >= rect->right) rect->right = SInt16(h + 1);
  if (v < rect->top) rect->top = v;
  if (v >= rect->bottom) rect->bottom = SInt16(v + 1);
}

}  // namespace

CPolylineOpeningTask::~CPolylineOpeningTask() { delete points; }

void CPolylineOpeningTask::Init(VLViewTransform* view) {
  IDrawingTask(kDrawingName, view);
  delete points;
  points = new VLArray(long(sizeof(Vector3d)));
}

void CPolylineOpeningTask::BeginTracking(LongPt* startPt) {
  VL3DDrawingTask::BeginTracking(startPt);
  if (!points) return;
  points->InsertAt(&startPoint, 1);
  // The rubber band starts with no length, until the cursor point is moved.
  cursorPoint = startPoint;
  gTrackingDrawing = 1;
  if (gCurrentViewPane) gCurrentViewPane->partialCopy = 1;
}

Boolean CPolylineOpeningTask::AddPoint(LongPt* point, LongPt*, LongPt*) {
  VLViewPane* pane = gCurrentViewPane;
  if (!pane || !points) return false;
  Vector3d located = pane->currentPoint;
  LocatePoint(PanePoint(point), &located, gSnapToVertices, nullptr);
  if (pane->crosshair) {
    SInt16 face = -1;
    // Replaced at each click, the closing one included, so the opening goes on the owner and face
    // of the last click.
    owner = pane->crosshair->GetCurrentFace(&face);
    faceIndex = face;
  }
  pane->partialCopy = 1;
  cursorPoint = located;
  const Vector3d first = PointAt(points, 1);
  // Each axis is tested by itself: with the first corner at (0, 0, 0), a click at (0.2, 0.2, 0.2)
  // counts as on it, though it is about 0.35 away. With fewer than three corners such a click
  // neither closes the outline nor adds a point.
  if (std::fabs(located.x - first.x) < kCloseDistance && std::fabs(located.y - first.y) < kCloseDistance &&
      std::fabs(located.z - first.z) < kCloseDistance)
    return PointCount() >= kLeastPoints;
  const Vector3d last = PointAt(points, points->GetNumItems());
  if (located.x != last.x || located.y != last.y || located.z != last.z) points->Append(&located);
  return false;
}

void CPolylineOpeningTask::SetCursorPoint(const Vector3d* point) { cursorPoint = *point; }

void CPolylineOpeningTask::DrawOutline(VLViewTransform* view) {
  if (!points || points->GetNumItems() < 1) return;
  SInt16 h = 0, v = 0;
  if (!Rounded(view, PointAt(points, 1), &h, &v)) return;
  PortPenMove(h, v);
  updateRect = Rect{v, h, v, h};
  // With three corners, i = 2 and 3 draw the edges between them and i = 4 draws the line to the
  // cursor.
  for (long i = 2; i <= points->GetNumItems() + 1; ++i) {
    // The last line runs to the cursor.
    const Vector3d p = i <= points->GetNumItems() ? PointAt(points, i) : cursorPoint;
    // A point that cannot be converted is left out, and the next line starts from the last one
    // drawn.
    if (!Rounded(view, p, &h, &v)) continue;
    PortPenLine(h, v);
    Grow(&updateRect, h, v);
  }
}

void CPolylineOpeningTask::GetUpdateRect(Rect* rect) const { *rect = updateRect; }

SInt16 CPolylineOpeningTask::PointCount() const { return points ? SInt16(points->GetNumItems()) : SInt16(0); }

void CPolylineOpeningTask::EndTracking(LongPt*, LongPt*, LongPt*) {
  if (!points) return;
  VLViewPane* pane = gCurrentViewPane;
  const SInt16 n = PointCount();
  auto* onOwner = dynamic_cast<VLOpeningOwner*>(owner);
  // The trackedObject test keeps a repeated call from making a second opening.
  if (n >= kLeastPoints && onOwner && !trackedObject) {
    auto* block = reinterpret_cast<Vector3d*>(PortAllocBlock(Size(n) * Size(sizeof(Vector3d))));
    if (!block) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
    // Frees the block on every way out of this scope, including the throw when the opening cannot
    // be allocated.
    struct FreeBlock {
      Vector3d* block;
      ~FreeBlock() { PortFreeBlock(reinterpret_cast<Ptr>(block)); }
    } held{block};
    for (SInt16 i = 0; i < n; ++i) block[i] = PointAt(points, i + 1);
    auto* made = new (std::nothrow) VLPolylineOpening;
    if (!made) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
    Owned<VLPolylineOpening> opening(made);
    // A refused outline (its rays leave the owner through more than one face) makes nothing.
    if (opening->PlaceOutline(n, block, faceIndex, onOwner)) {
      opening->MarkChanged();
      opening->tracking = 0;
      opening->NotifyInfoBox(kInfoChanged);
      trackedObject = opening.release();
      created = 1;
    }
  }
  gTrackingDrawing = 0;
  if (pane) {
    pane->partialCopy = 0;
    pane->Refresh();
  }
  gTypedLock = gTypedLockX = gTypedLockY = gTypedLockZ = 0;
}

void CPolylineOpeningTask::Dispose() {
  delete points;
  // Nulled so that the destructor's delete does nothing after a Dispose.
  points = nullptr;
  COpeningDrawingTask::Dispose();
}
