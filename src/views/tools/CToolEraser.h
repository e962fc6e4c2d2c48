// The sketch eraser: a 16-pixel square pen that clears the overlay along the drag and lets the
// scene show through on the screen.
#pragma once

#include "tools/VL2DDrawingTools.h"

class CToolEraser : public VL2DDrawingTools {
  VL_REGISTERED_CLASS(CToolEraser, VL2DDrawingTools)

 public:
  static constexpr SInt16 kEraserName = 15;
  static constexpr SInt16 kEraserSize = 16;

  CToolEraser() = default;

  // Undo name 15, pen size 16.
  virtual void IToolEraser(VLViewPane* pane, CBitMap* overlay);
  // The base's, then the pen square at the start cleared in the overlay and on the screen.
  void BeginTracking(LongPt* startPt) override;
  // The swept shape cleared in the overlay; the screen repaired inside the current pen square.
  void DrawSegment(LongPt* current, LongPt* previous) override;
};
