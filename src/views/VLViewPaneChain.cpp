// The chain of blocks (drawing tool 6): the first press drags a block, every later press adds
// the next block of the wall toward the point, joined to the last one, and a double click ends
// the chain. No task: each press drops the undoable step.
#include <cmath>
#include <exception>
#include <new>

#include "Alerts.h"
#include "DialogUtilities.h"
#include "DrawingPlane.h"
#include "Events.h"
#include "QuickDraw.h"
#include "Selection.h"
#include "Unwinding.h"
#include "VLCube.h"
#include "VLDocument.h"
#include "VLUser3DObject.h"
#include "ViewDrawingFlags.h"
#include "adornments/CWorkingPlaneTool.h"
#include "pane/VLCrosshairCursor.h"
#include "pane/VLViewPane.h"
#include "tasks/TaskSupport.h"

namespace {

constexpr SInt16 kEmptyRectEdge = -9999;
constexpr SInt16 kEmptyChainBeep = 1;
// A first block narrower than this across either axis of the drawing plane is a line or a point.
constexpr double kLeastChainExtent = 1e-9;

double& Along(Vector3d& p, SInt16 axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

}  // namespace

VLCube* (*gNewChainBlock)() = [] () -> VLCube* {
  Owned<VLCube> block(new (std::nothrow) VLCube);
  if (!block || !block->InitStorage()) return nullptr;
  return block.release();
};

Boolean VLViewPane::IsDoubleClick(Point hitPt, UInt32 when) {
  // The press's own release goes first, so that the wait looks at the next click only.
  while (PortWaitMouseUp()) {
  }
  // The second press arrives in screen coordinates.
  PrepareDrawingPort();
  Point global = hitPt;
  PortLocalToGlobal(&global);
  return WaitForDoubleClick(when, global, nullptr);
}

void VLViewPane::DrawBlockChain(Point hitPt, UInt32 when) {
  const long objectsBefore = document->GetObjectList()->GetNumItems();
  bool ran = false;
  // A block put in before a later step of the press fails (showing it) is the document's: the
  // document is marked all the same, and the failure told.
  CatchFailures(
      [&] { ran = document->GetDrawingInProgress() ? ContinueBlockChain(hitPt, when) : StartBlockChain(hitPt); },
      [&](std::exception_ptr failure) {
        if (document->GetObjectList()->GetNumItems() > objectsBefore) document->SetChanged(true);
        std::rethrow_exception(failure);
      });
  // A block that cannot be made ends the press with nothing changed.
  if (!ran) return;
  // The chain hands up no task, so nothing else marks the document changed: without this its
  // blocks would be closed away unasked.
  if (document->GetObjectList()->GetNumItems() > objectsBefore) document->SetChanged(true);
  document->Notify(nullptr);
  if (shadowMode)
    LeaveShadowMode();
  else
    Refresh();
}

double VLViewPane::HeightInDrawingPlane(const Vector3d& p) const {
  Vector3d q = p;
  if (CWorkingPlaneTool* plane = WorkingPlaneInUse()) plane->WorldToPlane(&p, &q);
  return Along(q, gAxisZ);
}

void VLViewPane::StoreObjectCount() {
  gObjectCount = SInt32(document->GetObjectList()->GetNumItems());
  if (document->GetObjectHolder()) document->GetObjectHolder()->objectCount = gObjectCount;
}

void VLViewPane::AppendChainBlock(VLCube* block) {
  document->GetObjectList()->AppendPointer(block);
  StoreObjectCount();
  lastChainBlock = block;
}

void VLViewPane::DropChainStart(VLCube* block) {
  gTrackingDrawing = 0;
  document->SetDrawingInProgress(0);
  if (block->selected) block->Deselect();
  VLArray* objects = document->GetObjectList();
  if (const long at = objects->IndexOfPointer(block); at > 0) objects->DeleteItem(at);
  StoreObjectCount();
  block->Dispose();
  lastChainBlock = nullptr;
}

bool VLViewPane::SpansDrawingPlane(VLUser3DObject* block) const {
  block->SetArrayPointers();
  if (block->vertexCount < 1) return false;
  CWorkingPlaneTool* plane = WorkingPlaneInUse();
  double lo[2] = {0, 0}, hi[2] = {0, 0};
  for (SInt16 i = 0; i < block->vertexCount; ++i) {
    Vector3d q = block->vertices[i];
    if (plane) plane->WorldToPlane(&block->vertices[i], &q);
    const double across[2] = {Along(q, gAxisX), Along(q, gAxisY)};
    for (int k = 0; k < 2; ++k) {
      lo[k] = i == 0 ? across[k] : std::fmin(lo[k], across[k]);
      hi[k] = i == 0 ? across[k] : std::fmax(hi[k], across[k]);
    }
  }
  return hi[0] - lo[0] > kLeastChainExtent && hi[1] - lo[1] > kLeastChainExtent;
}

Boolean VLViewPane::StartBlockChain(Point hitPt) {
  Owned<VLCube> made(gNewChainBlock());
  if (!made) return false;
  VLCube* block = made.get();
  AppendChainBlock(block);
  made.release();
  document->SetDrawingInProgress(1);
  chainHasContinuation = 0;
  // Until the block is whole it is the press's: a press refused for memory (the coordinates
  // shown, the view drawn) or one that leaves a point or a line takes it out again, and no chain
  // starts. An empty wall never stays to be saved.
  struct Unfinished {
    VLViewPane* pane;
    VLCube* block;
    bool whole = false;
    ~Unfinished() {
      if (!whole) pane->DropChainStart(block);
    }
  } unfinished{this, block};

  PrepareDrawingPort();
  lastUpdate.left = kEmptyRectEdge;
  Vector3d p = currentPoint;
  crosshair->Locate(hitPt, &p);
  PlaceCrosshair(p, true);
  chainStartHeight = HeightInDrawingPlane(currentPoint);
  block->BuildGeometry(viewTransform, 0, &currentPoint, -1, this);
  Refresh();
  crosshair->DrawCrosshair();

  gTrackingDrawing = 1;
  while (PortStillDown()) {
    PrepareDrawingPort();
    Point mouse;
    PortGetMouse(&mouse);
    Vector3d located = currentPoint;
    if (!crosshair->Locate(mouse, &located)) continue;
    currentPoint = located;
    block->BuildGeometry(viewTransform, 1, &currentPoint, -1, this);
    Refresh();
    crosshair->DrawCrosshair();
  }
  gTrackingDrawing = 0;
  // With vertex snapping the corner goes onto another object's vertex near the release.
  Vector3d snapped;
  VLUser3DObject* snappedTo = nullptr;
  if (gSnapToVertices && FindSnapPoint(currentPoint, &snapped, &snappedTo, block)) {
    PlaceCrosshair(snapped, true);
    block->BuildGeometry(viewTransform, 1, &currentPoint, -1, this);
    Refresh();
  }
  chainGrowsUp = chainStartHeight <= HeightInDrawingPlane(currentPoint);

  if (!SpansDrawingPlane(block)) {
    // A press without a drag, or a drag straight along an axis, leaves a point or a line that
    // can carry no wall: the chain does not start, and the beep asks for a drag across.
    PortBeep(kEmptyChainBeep);
    return true;
  }
  crosshair->SetAnchor(&currentPoint);
  block->MarkChanged();
  // The selection goes once the block is whole, so that a refused press leaves it as it was.
  // The others let go of their selection together (one by one, each would search the whole
  // selection); the wall keeps what its drawing gave it.
  {
    SelectionSetAside aside;
    VLArray* objects = document->GetObjectList();
    for (long i = objects->GetNumItems(); i >= 1; --i)
      if (auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(i));
          object && object != block && object->selected)
        object->Deselect();
  }
  document->ExtendModelBounds(block);
  unfinished.whole = true;
  PlaceCrosshair(currentPoint, false);
  return true;
}

Boolean VLViewPane::ContinueBlockChain(Point hitPt, UInt32 when) {
  const bool doubleClick = IsDoubleClick(hitPt, when);
  // The crosshair follows the mouse to the press.
  Vector3d p = currentPoint;
  crosshair->Locate(hitPt, &p);
  Vector3d snapped;
  VLUser3DObject* snappedTo = nullptr;
  if (gSnapToVertices && FindSnapPoint(p, &snapped, &snappedTo, nullptr)) p = snapped;
  // The chain stays on its side of the height it started at.
  if (CWorkingPlaneTool* plane = WorkingPlaneInUse()) {
    Vector3d q;
    plane->WorldToPlane(&p, &q);
    double& height = Along(q, gAxisZ);
    height = chainGrowsUp ? std::fmax(height, chainStartHeight) : std::fmin(height, chainStartHeight);
    plane->PlaneToWorld(&q, &p);
  } else {
    double& height = Along(p, gAxisZ);
    height = chainGrowsUp ? std::fmax(height, chainStartHeight) : std::fmin(height, chainStartHeight);
  }
  PrepareDrawingPort();
  PlaceCrosshair(p, true);

  auto* last = static_cast<VLCube*>(lastChainBlock);
  if (last) {
    // The next wall's room in the object list and the selection first: a refusal leaves the
    // chain as it was, the walls before whole.
    vltasks::KeptRoom listed(document->GetObjectList(), 1);
    vltasks::KeptRoom selected(document->GetSelectionList(), 1);
    SInt16 edge = chainEdge;
    VLCube* next = chainHasContinuation ? last->ContinueWall(&currentPoint, chainEdge, chainGrowsUp)
                                        : last->ContinueWallFromNearestEnd(&currentPoint, &edge, chainGrowsUp);
    if (next) {
      AppendChainBlock(next);
      chainEdge = edge;
      chainHasContinuation = 1;
      crosshair->SetAnchor(&currentPoint);
      next->MarkChanged();
      document->ExtendModelBounds(next);
    }
  }
  if (doubleClick) {
    document->SetDrawingInProgress(0);
    lastChainBlock = nullptr;
    chainHasContinuation = 0;
    ReturnToSelectTool();
  }
  return true;
}
