/*
 * Clears a square at the press and then the area swept between successive pen squares, each time
 * calling ShowThrough before erasing in the overlay inside a BeginDrawing and EndDrawing pair.
 */
#include "tools/CToolEraser.h"

#include "CBitMap.h"

void CToolEraser::IToolEraser(VLViewPane* inPane, CBitMap* inOverlay) {
  IVL2DDrawingTask(kEraserName, inPane, inOverlay);
  penSize = kEraserSize;
}

void CToolEraser::BeginTracking(LongPt* startPt) {
  VL2DDrawingTools::BeginTracking(startPt);
  LongRect square;
  PenRect(startPt, &square);
  ShowThrough(&square, nullptr, false);
  overlay->BeginDrawing();
  LongEraseRect(&square);
  overlay->EndDrawing();
}

void CToolEraser::DrawSegment(LongPt* current, LongPt* previous) {
  LongRect atCurrent, atPrevious;
  PenRect(current, &atCurrent);
  PenRect(previous, &atPrevious);
  RgnHandle shape = SweptRegion();
  // Joining both squares leaves no gap when the mouse moves far between polls.
  SweptPenShape(&atCurrent, &atPrevious, shape);
  ShowThrough(&atCurrent, shape, false);
  overlay->BeginDrawing();
  PortEraseRegion(shape);
  overlay->EndDrawing();
}
