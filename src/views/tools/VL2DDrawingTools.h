// The common base of the sketch tools that follow the mouse (pencil, eraser) or place once at a
// click (text): a square pen of penSize pixels, the swept shape of that pen between two polls,
// and the repair of the screen where something shown only there must go.
//
// Tracking: the first press backs the overlay up and marks the task changed; each poll with a
// new point (and the release, always) pins the point into the pane's frame and draws the
// segment from the previous point.
#pragma once

#include "QuickDraw.h"
#include "tools/VL2DDrawingTask.h"

// The pencil's fill pattern. The program keeps no pattern lists: it is solid.
extern Pattern gSketchPattern;
// The pen square at the anchor of a Shift-constrained pencil segment.
extern LongRect gPencilAnchor;
// The scratch region the pencil and the eraser record each swept shape into (made on first use).
extern RgnHandle gUtilityRegion;

class VL2DDrawingTools : public VL2DDrawingTask {
  VL_REGISTERED_CLASS(VL2DDrawingTools, VL2DDrawingTask)

 public:
  VL2DDrawingTools() = default;

  // The pen square with its top-left corner at the point.
  virtual void PenRect(const LongPt* point, LongRect* out);
  // Records into region the convex hull of the two pen squares, traced as a hexagon (the square
  // itself when they are equal).
  virtual void SweptPenShape(const LongRect* a, const LongRect* b, RgnHandle region);
  // One segment from the previous point to the current one; the base draws nothing.
  virtual void DrawSegment(LongPt* current, LongPt* previous);
  // The scene image of the rectangle onto the pane through the mask (none when null), and with
  // withOverlay the overlay's bits over it: what was shown only on the screen there goes.
  virtual void ShowThrough(const LongRect* rect, RgnHandle mask, Boolean withOverlay);

  // Backs the whole overlay up (a failure passes on with changed clear), marks the task
  // changed and resets the pen.
  void BeginTracking(LongPt* startPt) override;
  // Nothing when the point has not moved (unless ending); else the point pinned into the
  // pane's frame and DrawSegment from the previous point.
  void KeepTracking(LongPt* currPt, LongPt* prevPt, LongPt* startPt) override;
  // The release: the last poll, which draws even without motion.
  void EndTracking(LongPt* currPt, LongPt* prevPt, LongPt* startPt) override;

  SInt16 GetPenSize() const { return penSize; }

 protected:
  // The scratch region, made when it is missing (raises the out-of-memory failure).
  static RgnHandle SweptRegion();

  SInt16 penSize = 0;
  UInt8 ending = 0;
  UInt8 anchorSet = 0;
};
