#include "tools/CToolPencil.h"

#include "CBitMap.h"
#include "ToolboxUtilities.h"

void CToolPencil::IToolPencil(VLViewPane* inPane, CBitMap* inOverlay) {
  IVL2DDrawingTask(kPencilName, inPane, inOverlay);
  penSize = kPencilSize;
  anchorSet = 0;
}

void CToolPencil::FillIntoOverlay(RgnHandle shape) {
  overlay->BeginDrawing();
  PortFillRegion(shape, &gSketchPattern);
  overlay->EndDrawing();
}

void CToolPencil::DrawSegment(LongPt* current, LongPt* previous) {
  LongRect atCurrent, atPrevious;
  PenRect(current, &atCurrent);
  PenRect(previous, &atPrevious);
  RgnHandle shape = SweptRegion();
  if (!IsShiftKeyDown()) {
    // The straight segment shown at the last poll stays where it was.
    if (anchorSet) {
      SweptPenShape(&atPrevious, &gPencilAnchor, shape);
      FillIntoOverlay(shape);
      anchorSet = 0;
    }
    SweptPenShape(&atCurrent, &atPrevious, shape);
    FillIntoOverlay(shape);
    PortFillRegion(shape, &gSketchPattern);
    return;
  }
  if (!anchorSet) {
    gPencilAnchor = atPrevious;
    anchorSet = 1;
  } else {
    // The segment on the screen goes: the scene and the overlay show through where it was.
    SweptPenShape(&gPencilAnchor, &atPrevious, shape);
    LongRect both;
    UnionLongRect(&gPencilAnchor, &atPrevious, &both);
    ShowThrough(&both, shape, true);
  }
  SweptPenShape(&atCurrent, &gPencilAnchor, shape);
  if (ending) FillIntoOverlay(shape);
  PortFillRegion(shape, &gSketchPattern);
}
