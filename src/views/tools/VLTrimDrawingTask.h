// The trim tool's undoable mouse task (opening tool 4): the user drags across a face of the
// object the crosshair is constrained to; the drag and the face's normal make a cutting plane,
// and on release the object is replaced by the pieces the plane cuts it into. While dragging the
// cut shows as a line across the whole face. Undo puts the cut object back; Redo the pieces.
#pragma once

#include "VLArray.h"
#include "tools/VL3DDrawingTask.h"

class VLTrimDrawingTask : public VL3DDrawingTask {
  VL_REGISTERED_CLASS(VLTrimDrawingTask, VL3DDrawingTask)

 public:
  // The undo name of the trim tool.
  static constexpr SInt16 kTrimName = 16;

  VLTrimDrawingTask() = default;
  // Undone: frees the pieces, none of which is in the model; otherwise the cut object.
  ~VLTrimDrawingTask() override;

  // Locates the start point, marks where it lies on the screen, anchors the crosshair there and
  // sets the document's construction flag.
  void BeginTracking(LongPt* startPt) override;
  // Locates the mouse; beyond 3 pixels from the start, the cut across the target's face as a
  // line (the start marked by a 3-by-3 square in exclusive-or).
  void KeepTracking(LongPt* currPt, LongPt* prevPt, LongPt* startPt) override;
  // A drag that located a point cuts the target along the plane through the start and the last
  // point standing across its face: on success the target leaves the model (kept for Undo) and
  // the pieces come in, selected. A drag that never moved, no target, no plane or a refused cut
  // changes nothing. The construction flag is cleared.
  void EndTracking(LongPt* currPt, LongPt* prevPt, LongPt* startPt) override;
  // The pieces leave the model; the cut object comes back, selected.
  void Undo() override;
  // The cut object leaves the model; the pieces come back, from the last to the first, selected.
  void Redo() override;

  // Whether the release cut the target: only then is the task worth handing up.
  Boolean HasCut() const { return undoCopy != nullptr; }
  // The objects that replaced the target.
  VLArray* GetPieces() const { return pieces; }

 protected:
  VL3DDrawingTask* NewTypedEntryTask() override { return nullptr; }

 private:
  // The object the pane's crosshair is constrained to, and the face it started on.
  VLUser3DObject* Target(SInt16* face) const;

  VLArray* pieces = nullptr;
  Point lastMouse{};
  SInt16 faceIndex = -1;
  Rect feedback{};
  Vector3d startOnScreen;
  UInt8 moved = 0;
};
