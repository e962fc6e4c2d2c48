// The sketch pencil: a 2-pixel square pen drawn freehand into the overlay and on the pane. With
// Shift held it shows a straight segment from the pen square where Shift was first seen to the
// mouse, on the screen only; the segment goes into the overlay on a release with Shift down, or
// when Shift is let go, and the freehand stroke continues from its end.
#pragma once

#include "tools/VL2DDrawingTools.h"

class CToolPencil : public VL2DDrawingTools {
  VL_REGISTERED_CLASS(CToolPencil, VL2DDrawingTools)

 public:
  static constexpr SInt16 kPencilName = 14;
  static constexpr SInt16 kPencilSize = 2;

  CToolPencil() = default;

  // Undo name 14, pen size 2, no anchor.
  virtual void IToolPencil(VLViewPane* pane, CBitMap* overlay);
  void DrawSegment(LongPt* current, LongPt* previous) override;

 private:
  // The shape filled with the sketch pattern into the overlay.
  void FillIntoOverlay(RgnHandle shape);
};
