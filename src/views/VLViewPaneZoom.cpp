// Zooming and scrolling. The pane never scrolls its pixels: both move the view transform's
// sub-window, and the panorama's bounds only tell the scroll bars how far the zoomed view reaches.
#include <algorithm>
#include <cmath>

#include "CScrollPane.h"
#include "Cursors.h"
#include "QuickDraw.h"
#include "VLDocument.h"
#include "VLGWorld.h"
#include "VLUser3DObject.h"
#include "VLViewTransform.h"
#include "ViewDrawingFlags.h"
#include "pane/VLCrosshairCursor.h"
#include "pane/VLViewPane.h"

namespace {

constexpr long kZoomChanged = 5000;
constexpr double kScrollStepShare = 0.1;
constexpr long kFitMarginShare = 10;
// A zoom drag narrower or lower than this counts as a click.
constexpr SInt16 kLeastZoomDrag = 5;

void ShowWatchCursor() {
  if (CursHandle watch = PortGetCursor(watchCursor)) PortSetCursor(*watch);
}

}  // namespace

// ---- Zoom ----

double VLViewPane::ZoomRatio() const { return width > 0 ? double(bounds.right - bounds.left) / double(width) : 1.0; }

namespace {
// One edge of the whole window in pane coordinates, kept where long coordinates reach.
SInt32 WindowEdge(double edge) {
  // Two edges at opposite limits are 2.0e9 apart, so each edge and the difference between them
  // still fit in a signed 32-bit number.
  constexpr double kFarthest = 1.0e9;
  return SInt32(std::lround(std::clamp(edge, -kFarthest, kFarthest)));
}
}  // namespace

// Inverts the transform's sub-window, whose x0 to x1 and y0 to y1 are the visible part as
// fractions of the whole. In a pane 0 to 400 wide with x0 0.25 and x1 0.75, the span is 0.5, left
// is 0 - 0.25 * 400 / 0.5 = -200 and right is -200 + 400 / 0.5 = 600.
LongRect VLViewPane::SubWindowBounds(const LongRect& paneFrame) const {
  const double spanX = viewTransform->x1 - viewTransform->x0, spanY = viewTransform->y1 - viewTransform->y0;
  // The negated comparisons also refuse NaN, which a plain test for spans at or below 0 would let
  // through to the divisions. The pane's own frame then stands for the whole window.
  if (!(spanX > 0.0) || !(spanY > 0.0) || !std::isfinite(spanX) || !std::isfinite(spanY)) return paneFrame;
  const double W = double(paneFrame.right - paneFrame.left), H = double(paneFrame.bottom - paneFrame.top);
  const double left = paneFrame.left - viewTransform->x0 * W / spanX;
  const double top = paneFrame.top - viewTransform->y0 * H / spanY;
  LongRect whole;
  whole.left = WindowEdge(left);
  whole.top = WindowEdge(top);
  whole.right = WindowEdge(left + W / spanX);
  whole.bottom = WindowEdge(top + H / spanY);
  return whole;
}

// The ratio goes out as the address of this call's parameter, so a dependent has to read it during
// the notification and must not keep the pointer.
void VLViewPane::BroadcastZoom(double ratio) { NotifyDependents(kZoomChanged, &ratio); }

void VLViewPane::CalibrateScrolling() {
  if (!itsScrollPane) return;
  // The pane's width sets the step both across and down: a pane 455 wide gives 45 for each. The
  // same number serves as the overlap.
  const SInt16 step = SInt16(std::trunc(width * kScrollStepShare));
  itsScrollPane->SetSteps(step, step);
  itsScrollPane->SetOverlaps(step, step);
  itsScrollPane->Calibrate();
}

// Builds a rectangle of the pane's size divided by the factor about its centre and hands it to
// ZoomIntoRect. In a pane of 400 by 300, factor 2 gives 100 to 300 across and 75 to 225 down;
// factor 0.5 gives -200 to 600 across, which zooms out.
void VLViewPane::ZoomBy(double factor) {
  // A factor that is not above 0 has no rectangle to show.
  if (!(factor > 0.0) || !std::isfinite(factor)) return;
  ShowWatchCursor();
  const double W = width, H = height;
  const double ch = std::trunc(W * 0.5), cv = std::trunc(H * 0.5);
  Rect r{SInt16(std::trunc(cv - H / (2.0 * factor))), SInt16(std::trunc(ch - W / (2.0 * factor))),
         SInt16(std::trunc(cv + H / (2.0 * factor))), SInt16(std::trunc(ch + W / (2.0 * factor)))};
  // Only a rectangle narrower than the bounds is slid back inside them; a wider one, as in zooming
  // out, stays centred.
  if (r.right - r.left < bounds.right - bounds.left) KeepInsideBounds(&r);
  ZoomIntoRect(&r);
}

void VLViewPane::ZoomIntoRect(Rect* r) {
  // The transform goes first: when it refuses the rectangle, the bounds, the scroll bars and the
  // dependents are left as they were.
  if (!viewTransform->ZoomToRect(r)) return;
  MarkObjectsChanged();
  // A copy, because the new right and bottom need the old width and height after left and top have
  // been overwritten.
  const LongRect old = bounds;
  const double W = width, H = height;
  const double rw = r->right - r->left, rh = r->bottom - r->top;
  const double bw = old.right - old.left, bh = old.bottom - old.top;
  // The rectangle is stretched to fill the pane and the bounds grow by the same scale. With a pane
  // and old bounds of 0 to 400 and r from 100 to 300, the scale is 2: left becomes 0 - 100 * 2 =
  // -200 and right -200 + 400 * 2 = 600.
  bounds.left = SInt32(std::trunc(frame.left - (r->left - old.left) * W / rw));
  bounds.top = SInt32(std::trunc(frame.top - (r->top - old.top) * H / rh));
  bounds.right = SInt32(std::trunc(bounds.left + bw * W / rw));
  bounds.bottom = SInt32(std::trunc(bounds.top + bh * H / rh));
  CalibrateScrolling();
  Refresh();
  // AutoScrollToPoint scrolls only while this is set.
  zoomed = 1;
  // Sent last, since ZoomRatio reads the bounds just computed; 800 over a pane of 400 reports 2.0.
  BroadcastZoom(ZoomRatio());
}

// Slides the rectangle without resizing it. The right and bottom tests run last and win when it
// does not fit: -20 to 130 in bounds of 0 to 100 first moves to 0 to 150, then to -50 to 100.
// Callers therefore compare sizes before calling.
void VLViewPane::KeepInsideBounds(Rect* r) const {
  if (r->left < bounds.left) PortOffsetRect(r, SInt16(bounds.left - r->left), 0);
  if (r->right > bounds.right) PortOffsetRect(r, SInt16(-(r->right - bounds.right)), 0);
  if (r->top < bounds.top) PortOffsetRect(r, 0, SInt16(bounds.top - r->top));
  if (r->bottom > bounds.bottom) PortOffsetRect(r, 0, SInt16(-(r->bottom - bounds.bottom)));
}

void VLViewPane::ZoomDrag(Point hit) {
  // The rectangle's trail is wiped from the save-under image, which holds no crosshair.
  if (savedImageStale) CopyOffscreenToWindow();
  PrepareDrawingPort();
  if (crosshair) crosshair->Erase();
  PortPenPattern(&qd.dkGray);
  Rect shown{};
  Point last = hit;
  while (PortStillDown()) {
    Point mouse;
    PortGetMouse(&mouse);
    // A mouse that has not moved draws nothing. A press released on the spot leaves the rectangle
    // empty, and the code after the loop takes it as a click.
    if (mouse.h == last.h && mouse.v == last.v) continue;
    last = mouse;
    // The smaller and larger coordinates are sorted into top, left, bottom, right, so that a drag
    // up or to the left gives a proper rectangle too.
    Rect next{std::min(hit.v, mouse.v), std::min(hit.h, mouse.h), std::max(hit.v, mouse.v), std::max(hit.h, mouse.h)};
    // The view under the last rectangle comes back from the offscreen image.
    if (offscreen && !PortEmptyRect(&shown)) {
      Rect edges = shown;
      // A negative inset enlarges the rectangle by a pixel on each side, so that the copy covers
      // the whole outline.
      PortInsetRect(&edges, -1, -1);
      offscreen->CopyRectToCurrentPort(&edges);
    }
    PortFrameRect(&next);
    shown = next;
  }
  const bool dragged = shown.right - shown.left >= kLeastZoomDrag && shown.bottom - shown.top >= kLeastZoomDrag;
  Rect r = shown;
  if (!dragged) {
    // A click: half the pane in each direction about the point.
    const SInt16 halfWidth = SInt16(std::trunc(width * 0.25)), halfHeight = SInt16(std::trunc(height * 0.25));
    r = Rect{SInt16(hit.v - halfHeight), SInt16(hit.h - halfWidth), SInt16(hit.v + halfHeight),
             SInt16(hit.h + halfWidth)};
    // The click's rectangle is kept inside unless the bounds are smaller than the pane both ways.
    // In a pane 400 wide with bounds from 0, a click at 50 gives -50 to 150, which moves to 0 to
    // 200.
    if (!(width > bounds.right - bounds.left && height > bounds.bottom - bounds.top)) KeepInsideBounds(&r);
  }
  PortPenNormal();
  ZoomIntoRect(&r);
  // Only a drag goes back to tool 0 of group 0; after a click the current tool stays, ready for
  // another click.
  if (dragged) {
    SetToolGroup(0);
    SelectEditTool(0);
  }
}

void VLViewPane::ZoomToFitObjects() {
  VLArray* objects = document ? document->GetObjectList() : nullptr;
  Rect u{};
  bool any = false;
  for (long i = 1; objects && i <= objects->GetNumItems(); ++i) {
    auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(i));
    Rect r;
    if (!object || !object->GetScreenBounds(&r)) continue;
    object->MarkChanged();
    if (any)
      PortUnionRect(&u, &r, &u);
    else
      u = r;
    any = true;
  }
  // A tenth of the size is added on each side: a union 200 wide grows to 240. The division is
  // whole, so a union without width or height gets no margin there and still fails the test below.
  const SInt16 dh = SInt16((u.right - u.left) / kFitMarginShare), dv = SInt16((u.bottom - u.top) / kFitMarginShare);
  PortInsetRect(&u, SInt16(-dh), SInt16(-dv));
  // Tested with the margin included: a union that reaches exactly from edge to edge of the frame
  // in one direction leaves the view alone.
  const bool spansFrame =
      (u.left == frame.left && u.right == frame.right) || (u.top == frame.top && u.bottom == frame.bottom);
  // Objects that fill no width or no height (a line seen edge on, nothing at all) give no
  // rectangle to zoom to: the view stays.
  if (any && !spansFrame && u.right > u.left && u.bottom > u.top) {
    const double kx = double(width) / (u.right - u.left), ky = double(height) / (u.bottom - u.top);
    bounds.left -= SInt32(std::trunc(u.left * kx));
    bounds.top -= SInt32(std::trunc(u.top * ky));
    bounds.right += SInt32(std::trunc((width - u.right) * kx));
    bounds.bottom += SInt32(std::trunc((height - u.bottom) * ky));
    CalibrateScrolling();
    viewTransform->ZoomToRect(&u);
    MarkObjectsChanged();
    zoomed = 0;
    Refresh();
  }
  // Dependents hear the ratio even when the view stayed as it was.
  BroadcastZoom(ZoomRatio());
}

void VLViewPane::ZoomReset() {
  if (!viewTransform->ResetSubWindow()) return;
  // With the bounds equal to the frame again the ratio is 1, which is the value broadcast below.
  bounds = frame;
  ShowWatchCursor();
  MarkObjectsChanged();
  if (itsScrollPane) itsScrollPane->Calibrate();
  Refresh();
  zoomed = 0;
  BroadcastZoom(1.0);
}

// ---- Scrolling ----

void VLViewPane::Scroll(long h, long v, Boolean redraw) {
  // Kept to measure how far the base class moves the frame. The transform must get that distance
  // before ShiftFrame moves the frame back.
  const SInt32 oldLeft = frame.left, oldTop = frame.top;
  CPanorama::Scroll(h, v, false);
  viewTransform->ScrollSubWindow(SInt16(frame.left - oldLeft), SInt16(frame.top - oldTop));
  // The pane keeps its own coordinates: only the bounds move.
  position.h -= SInt32(h);
  position.v -= SInt32(v);
  ShiftFrame(-h, -v);
  // Both edges move together, so the zoom ratio holds: scrolling 30 to the right takes bounds of
  // -200 to 600 to -230 to 570.
  OffsetLongRect(&bounds, -h, -v);
  gViewScrolled = 1;
  if (redraw) Refresh();
}

void VLViewPane::ScrollTo(const LongPt* newPosition, Boolean) {
  if (gPrintingView) return;
  const SInt32 oldLeft = frame.left, oldTop = frame.top;
  // The base class scrolls by distances, so the target is turned into one: from position 120 to
  // 150 is 30.
  CPanorama::Scroll(long(newPosition->h) - position.h, long(newPosition->v) - position.v, false);
  viewTransform->ScrollSubWindow(SInt16(frame.left - oldLeft), SInt16(frame.top - oldTop));
  Refresh();
}

Boolean VLViewPane::AutoScroll(LongPt*) { return false; }

void VLViewPane::AutoScrollToPoint(Point p) {
  if (!crosshair) return;
  if (!zoomed) {
    crosshair->scrolled = 0;
    return;
  }
  // The distance by which the point lies outside the frame, signed, and 0 inside it: with a frame
  // of 0 to 400, 412 gives 12 and -7 gives -7.
  const long dh = p.h < frame.left ? p.h - frame.left : p.h > frame.right ? p.h - frame.right : 0;
  const long dv = p.v < frame.top ? p.v - frame.top : p.v > frame.bottom ? p.v - frame.bottom : 0;
  if (dh == 0 && dv == 0) {
    crosshair->scrolled = 0;
    return;
  }
  // Cleared for the scroll and put back afterwards, because drawing code takes other paths while
  // it is set; COrientationDefiner::DrawAxes, for one, then passes over the clipped segments.
  const UInt8 tracking = gTrackingDrawing;
  gTrackingDrawing = 0;
  gViewScrolled = 1;
  if (itsScrollPane)
    itsScrollPane->Scroll(dh, dv, true);
  else
    Scroll(dh, dv, true);
  gTrackingDrawing = tracking;
  // Tells the crosshair that this call moved the view; the early returns clear it.
  crosshair->scrolled = 1;
}
