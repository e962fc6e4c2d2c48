/*
 * Turns mouse polls into pinned pen segments for the sketch tools and supplies the shapes they
 * draw with. BeginTracking saves the overlay, then each poll goes through KeepTracking to the
 * virtual DrawSegment, which a tool overrides. The scratch region is one global shared by the
 * tools, so its contents last only until the next shape is recorded.
 */
#include "tools/VL2DDrawingTools.h"

#include <array>

#include "CBitMap.h"
#include "DETException.h"
#include "VLGWorld.h"
#include "pane/VLCrosshairCursor.h"
#include "pane/VLViewPane.h"

Pattern gSketchPattern{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
LongRect gPencilAnchor;
RgnHandle gUtilityRegion = nullptr;

RgnHandle VL2DDrawingTools::SweptRegion() {
  // A failed allocation leaves the global null, so the next call tries again; a caller that gets a
  // result has a non-null region.
  if (!gUtilityRegion) gUtilityRegion = PortNewRegion();
  if (!gUtilityRegion) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
  return gUtilityRegion;
}

void VL2DDrawingTools::PenRect(const LongPt* point, LongRect* out) {
  SetLongRect(out, point->h, point->v, long(point->h) + penSize, long(point->v) + penSize);
}

void VL2DDrawingTools::SweptPenShape(const LongRect* a, const LongRect* b, RgnHandle region) {
  struct Corner {
    SInt32 h, v;
  };
  // The hull's corners by where A lies from B: the two squares joined by their outer sides.
  std::array<Corner, 6> corners;
  // With a pen of 4, A at (10,10) and B at (0,0), the first case gives (14,10), (14,14), (10,14),
  // (0,4), (0,0), (4,0).
  if (a->left > b->left && a->top > b->top)
    corners = {{{a->right, a->top}, {a->right, a->bottom}, {a->left, a->bottom},
               {b->left, b->bottom}, {b->left, b->top},    {b->right, b->top}}};
  else if (a->left > b->left)
    corners = {{{a->left, a->top},     {a->right, a->top}, {a->right, a->bottom},
               {b->right, b->bottom}, {b->left, b->bottom}, {b->left, b->top}}};
  else if (a->top > b->top)
    corners = {{{a->right, a->bottom}, {a->left, a->bottom}, {a->left, a->top},
               {b->left, b->top},     {b->right, b->top},   {b->right, b->bottom}}};
  else
    corners = {{{a->left, a->bottom}, {a->left, a->top},     {a->right, a->top},
               {b->right, b->top},   {b->right, b->bottom}, {b->left, b->bottom}}};
  PortBeginRegion();
  LongMoveTo(corners[0].h, corners[0].v);
  // At k = 6 the index wraps to 0, which closes the outline at its first corner.
  for (int k = 1; k <= 6; ++k) LongLineTo(corners[k % 6].h, corners[k % 6].v);
  PortEndRegion(region);
}

void VL2DDrawingTools::DrawSegment(LongPt*, LongPt*) {}

void VL2DDrawingTools::ShowThrough(const LongRect* rect, RgnHandle mask, Boolean withOverlay) {
  Rect shortRect;
  LongToQDRect(rect, &shortRect);
  if (pane->offscreen) pane->offscreen->CopyRectMasked(&shortRect, mask);
  if (pane->crosshair) pane->crosshair->SkipNextErase();
  if (withOverlay) overlay->CopyToPort(rect, mask);
}

void VL2DDrawingTools::BeginTracking(LongPt*) {
  // A previous release leaves this set, and unmoved polls would then draw.
  ending = 0;
  LongRect all;
  overlay->GetBounds(&all);
  changed = 0;
  SaveBackup(&all);
  changed = 1;
  PortPenNormal();
}

void VL2DDrawingTools::KeepTracking(LongPt* currPt, LongPt* prevPt, LongPt*) {
  // The raw points are compared, before pinning, so motion outside the frame still draws to its
  // edge.
  if (EqualLongPt(currPt, prevPt) && !ending) return;
  LongRect frame;
  pane->GetFrame(&frame);
  LongPt current = PinRect(&frame, *currPt);
  DrawSegment(&current, prevPt);
}

void VL2DDrawingTools::EndTracking(LongPt* currPt, LongPt* prevPt, LongPt* startPt) {
  ending = 1;
  KeepTracking(currPt, prevPt, startPt);
}
