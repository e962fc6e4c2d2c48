#include "tools/VLTrimDrawingTask.h"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "CTrimmer.h"
#include "DETException.h"
#include "ObjectList.h"
#include "QuickDraw.h"
#include "Unwinding.h"
#include "VLDocument.h"
#include "VLUser3DObject.h"
#include "VLViewTransform.h"
#include "pane/VLCrosshairCursor.h"
#include "pane/VLViewPane.h"
#include "tasks/TaskSupport.h"

namespace {

// The 3-by-3 square that marks the start of the cut, shared by every trim drag.
Rect gStartMarker{};

// Within this many pixels of the start both ways the drag draws no cut.
constexpr double kNoFeedbackPixels = 3.0;

VLUser3DObject* ItemAt(VLArray* list, long i) { return static_cast<VLUser3DObject*>(list->PointerAt(i)); }

// Appended to the model, counted and selected.
void PutIn(VLUser3DObject* object) {
  gCurrentObjectList->AppendPointer(object);
  vltasks::RefreshObjectCount();
  object->Select();
}

// Deselected and taken out of the model, searching from its end.
void TakeOut(VLUser3DObject* object) {
  for (long i = gCurrentObjectList->GetNumItems(); i >= 1; --i) {
    if (ItemAt(gCurrentObjectList, i) != object) continue;
    object->Deselect();
    gCurrentObjectList->DeleteItem(i);
    vltasks::RefreshObjectCount();
    return;
  }
}

void SetConstructing(VLViewPane* pane, UInt8 on) {
  if (pane && pane->document) pane->document->SetConstructing(on);
}

}  // namespace

VLTrimDrawingTask::~VLTrimDrawingTask() {
  if (IsUndone()) {
    // None of the pieces is in the model; the cut object is.
    for (long i = pieces ? pieces->GetNumItems() : 0; i >= 1; --i)
      if (VLUser3DObject* piece = ItemAt(pieces, i)) piece->Dispose();
    undoCopy = nullptr;
  }
  delete pieces;
}

VLUser3DObject* VLTrimDrawingTask::Target(SInt16* face) const {
  VLViewPane* pane = gCurrentViewPane;
  *face = -1;
  if (!pane || !pane->crosshair || pane->crosshair->locateMode != 1) return nullptr;
  return pane->crosshair->GetCurrentFace(face);
}

void VLTrimDrawingTask::BeginTracking(LongPt* startPt) {
  VL3DDrawingTask::BeginTracking(startPt);
  feedback = Rect{0, 0, 0, 0};
  faceIndex = -1;
  moved = 0;
  undoCopy = nullptr;
  VLViewPane* pane = gCurrentViewPane;
  if (!pane) return;
  pane->viewTransform->ProjectPoint(&startPoint, &startOnScreen);
  if (pane->crosshair) pane->crosshair->SetAnchor(&startPoint);
  SetConstructing(pane, 1);
}

void VLTrimDrawingTask::KeepTracking(LongPt* currPt, LongPt*, LongPt*) {
  VLViewPane* pane = gCurrentViewPane;
  if (!pane) return;
  const Point mouse = PanePoint(currPt);
  pane->AutoScrollToPoint(mouse);
  Vector3d located = pane->currentPoint;
  if (!pane->LocatePoint(mouse, &located, true, nullptr, false)) return;
  moved = 1;
  lastMouse = mouse;
  if (std::fabs(mouse.h - startOnScreen.x) <= kNoFeedbackPixels &&
      std::fabs(mouse.v - startOnScreen.y) <= kNoFeedbackPixels) {
    if (pane->crosshair) pane->crosshair->DrawCrosshair();
    return;
  }
  SInt16 face = -1;
  VLUser3DObject* target = Target(&face);
  if (faceIndex < 0) {
    faceIndex = face;
    gStartMarker = Rect{SInt16(std::trunc(startOnScreen.y - 1)), SInt16(std::trunc(startOnScreen.x - 1)),
                        SInt16(std::trunc(startOnScreen.y + 2)), SInt16(std::trunc(startOnScreen.x + 2))};
  }
  if (target && faceIndex >= 0) {
    // The cut across the whole face: from the located point to the face's edge both ways.
    Vector3d direction, back, endA, endB;
    VectorSubtract(&located, &startPoint, &direction);
    VectorScale(&direction, -1.0, &back);
    if (target->RayToFaceEdge(&located, faceIndex, &direction, &endA) &&
        target->RayToFaceEdge(&located, faceIndex, &back, &endB)) {
      Vector3d paneA, paneB;
      UInt8 visible = 0, keptA = 0, keptB = 0;
      pane->viewTransform->ProjectSegment(&endA, &endB, &paneA, &paneB, &visible, &keptA, &keptB);
      if (visible) {
        pane->Prepare();
        const auto h = [](double x) { return SInt16(std::trunc(x)); };
        const Rect line{std::min(h(paneA.y), h(paneB.y)), std::min(h(paneA.x), h(paneB.x)),
                        SInt16(std::max(h(paneA.y), h(paneB.y)) + 1), SInt16(std::max(h(paneA.x), h(paneB.x)) + 1)};
        if (PortEmptyRect(&feedback))
          feedback = line;
        else
          PortUnionRect(&feedback, &line, &feedback);
        // The view again where the last line was, then the marker and the new line.
        pane->Draw(&feedback);
        PortPenMode(patXor);
        PortPaintRect(&gStartMarker);
        PortPenMode(patCopy);
        PortPenMove(h(paneA.x), h(paneA.y));
        PortPenLine(h(paneB.x), h(paneB.y));
      }
    }
  }
  if (pane->crosshair) pane->crosshair->DrawCrosshair();
}

void VLTrimDrawingTask::EndTracking(LongPt*, LongPt*, LongPt*) {
  VLViewPane* pane = gCurrentViewPane;
  // However the release ends, the construction is over.
  struct Finish {
    VLViewPane* pane;
    ~Finish() { SetConstructing(pane, 0); }
  } finish{pane};
  SInt16 face = -1;
  VLUser3DObject* target = moved ? Target(&face) : nullptr;
  if (!pane || !target || !gCurrentObjectList) return;
  if (faceIndex < 0) faceIndex = face;
  Vector3d end = pane->currentPoint;
  pane->LocatePoint(lastMouse, &end, true, nullptr, false);
  // A release on the start, or a drag along the face's normal, gives no plane: nothing is cut.
  Vector3d normal;
  double offset = 0.0;
  if (!target->EdgePlane(&startPoint, &end, faceIndex, &normal, &offset)) return;

  std::unique_ptr<VLArray> made(new (std::nothrow) VLArray(VLArray::kPointerSize));
  ThrowIfNoMemory(made.get());
  Owned<CTrimmer> trimmer(new (std::nothrow) CTrimmer);
  ThrowIfNoMemory(trimmer.get());
  trimmer->SetPlane(&normal, offset);
  VLArray front(VLArray::kPointerSize), back(VLArray::kPointerSize);
  // The pieces are the cut's until they are in the model: a failure before disposes of them.
  struct Cut {
    VLArray* sides[2];
    bool placed = false;
    ~Cut() {
      for (VLArray* side : sides)
        for (long i = 1; !placed && i <= side->GetNumItems(); ++i) ItemAt(side, i)->Dispose();
    }
  } cut{{&front, &back}};
  // The pieces join the model only when the target was cut: a refusal changes nothing.
  if (!target->TrimWith(trimmer.get(), &front, &back)) return;
  std::vector<VLUser3DObject*> all;
  for (VLArray* side : cut.sides)
    for (long i = 1; i <= side->GetNumItems(); ++i) all.push_back(ItemAt(side, i));
  for (VLUser3DObject* piece : all) made->AppendPointer(piece);
  // Their room first: from here on nothing can fail, and the cut completes.
  RoomKept room;
  vltasks::MakeRoomToPutBack(all, &room);
  cut.placed = true;
  delete pieces;
  pieces = made.release();
  TakeOut(target);
  undoCopy = target;
  for (VLUser3DObject* piece : all) PutIn(piece);
  pane->RebuildCrosshairTargets();
  pane->Refresh();
}

void VLTrimDrawingTask::Undo() {
  if (!gCurrentObjectList) return;
  // The room of what comes back first: from here on nothing can fail.
  RoomKept room;
  if (undoCopy) vltasks::MakeRoomToPutBack({undoCopy}, &room);
  ToggleUndone();
  for (long i = 1; pieces && i <= pieces->GetNumItems(); ++i) TakeOut(ItemAt(pieces, i));
  if (undoCopy) {
    gCurrentObjectList->AppendPointer(undoCopy);
    undoCopy->MarkChanged();
    undoCopy->Select();
    vltasks::RefreshObjectCount();
  }
  if (VLViewPane* pane = gCurrentViewPane) pane->RebuildCrosshairTargets();
}

void VLTrimDrawingTask::Redo() {
  if (!gCurrentObjectList) return;
  std::vector<VLUser3DObject*> back;
  for (long i = 1; pieces && i <= pieces->GetNumItems(); ++i) back.push_back(ItemAt(pieces, i));
  RoomKept room;
  vltasks::MakeRoomToPutBack(back, &room);
  ToggleUndone();
  if (undoCopy) TakeOut(undoCopy);
  for (long i = pieces ? pieces->GetNumItems() : 0; i >= 1; --i) PutIn(ItemAt(pieces, i));
  if (VLViewPane* pane = gCurrentViewPane) pane->RebuildCrosshairTargets();
}
