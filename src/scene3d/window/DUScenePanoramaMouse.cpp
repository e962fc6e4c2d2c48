// The scene pane's keys, presses and cursors: every press is posted to the event broker first,
// then the current tool decides between a drag gesture, a zoom box, re-centring and the
// coordinate probe. The loops poll the button and draw synchronously until it is released.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "BrokerRecords.h"
#include "CScrollPane.h"
#include "Cursors.h"
#include "EventBroker.h"
#include "Events.h"
#include "PString.h"
#include "Ticks.h"
#include "camera/D3Gesture.h"
#include "camera/D3VectorOps.h"
#include "model/D3Area.h"
#include "window/DUScenePanorama.h"

namespace {

// Key codes 123 to 126 are left, right, down and up, so one closed range covers the four arrows.
constexpr UInt8 kLeftArrow = 123, kUpArrow = 126;
bool IsArrow(UInt8 keyCode) { return keyCode >= kLeftArrow && keyCode <= kUpArrow; }

// A box counts as moved once the mouse is this far from the press in either direction.
constexpr SInt16 kMoveSlop = 4;
// Tolerance of the probe's ray against the ground plane (0.01 degree in radians).
constexpr float kProbeTolerance = 0.00017453292f;

enum : SInt16 {
  kCrossCursor = 2,
  kOrbitCursor = 128,
  kNativeViewCursor = 131,
  kGrabCursor = 135,
  kWalkCursor = 141,
  kMovingCursor = 142,
  kLookCursor = 1000,
  kRecentreCursor = 1001,
  kZoomCursor = 1002,
};

// If no cursor with that id can be had, the one now showing stays.
void ShowCursor(SInt16 id) {
  if (CursHandle cursor = PortGetCursor(id)) PortSetCursor(*cursor);
}

// The modifiers of the pending input event (or of the moment when none is pending); the window
// manager's update and activate events carry none.
UInt16 PendingModifiers(UInt32* when = nullptr) {
  EventRecord event;
  PortEventAvail(SInt16(mDownMask | mUpMask | keyDownMask | keyUpMask | autoKeyMask), &event);
  if (when) *when = event.when;
  return event.modifiers;
}

// A pane point in the scene library's frame coordinates (vertical axis turned over).
TQ3Point2D FramePoint(Point p) { return {float(p.h), float(-p.v)}; }

// Turns FramePoint's flip back: the area's largest y becomes the top edge. An area with y from
// -120 to -20 gives top 20 and bottom 120, each edge rounded to the nearest pixel.
Rect ScreenRect(const D3Area& area) {
  return Rect{SInt16(std::lround(-area.max.y)), SInt16(std::lround(area.min.x)), SInt16(std::lround(-area.min.y)),
              SInt16(std::lround(area.max.x))};
}

// Draws the box in exclusive-or mode, so that drawing it again erases it.
void DrawBox(const Rect& box, bool withCross, bool shift) {
  RgnHandle saved = PortNewRegion();
  // The cross narrows the clip to the box, so a small box cuts the arms short; the caller's clip
  // is kept here and put back at the end.
  PortGetClip(saved);
  PortPenNormal();
  PortPenMode(patXor);
  PortFrameRect(&box);
  if (withCross) {
    PortClipRect(&box);
    PortPenPattern(&qd.black);
    const SInt16 h = SInt16((box.left + box.right) / 2), v = SInt16((box.top + box.bottom) / 2);
    const Rect across{v, SInt16(h - 31), SInt16(v + 1), SInt16(h + 33)};
    const Rect down{SInt16(v - 31), h, SInt16(v + 33), SInt16(h + 1)};
    // Both bars cover this pixel, so in exclusive-or mode they cancel there; painting it a third
    // time makes it show.
    const Rect centre{v, h, SInt16(v + 1), SInt16(h + 1)};
    PortPaintRect(&across);
    PortPaintRect(&down);
    PortPaintRect(&centre);
  }
  // The frame has already been inverted whole in black, so this second pass turns back only the
  // pattern's pixels and leaves a dotted line that tells shift from no shift.
  PortPenPattern(shift ? &qd.gray : &qd.dkGray);
  PortFrameRect(&box);
  PortSetClip(saved);
  PortFreeRegion(saved);
  PortPenNormal();
}

// The comparison is strict: 4 pixels in one direction still count as a click, 5 as a drag.
bool Moved(Point from, Point to) { return std::abs(to.h - from.h) > kMoveSlop || std::abs(to.v - from.v) > kMoveSlop; }

}  // namespace

// A null point gives an empty Pascal string, which Probe uses for a ray that misses the ground.
// The point (1, 2.5, -3) gives "(1.00,2.50,-3.00)". At most 127 characters leave the buffer, so a
// Str255 holds them.
void FormatProbePoint(const TQ3Point3D* point, StringPtr text) {
  if (!point) {
    text[0] = 0;
    return;
  }
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "(%.2f,%.2f,%.2f)", double(point->x), double(point->y), double(point->z));
  PStrFromStd(buffer, text);
}

// ---- Keys ----

void DUScenePanorama::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) {
  if (!IsArrow(keyCode)) {
    CPanorama::DoKeyDown(theChar, keyCode, event);
    return;
  }
  // A null event counts as no modifiers held.
  DUMacGesture gesture(keyCode, event ? event->modifiers : 0);
  RunGesture(gesture, false);
}

// A held arrow repeats its gesture through DoKeyDown, one for each auto-key event.
void DUScenePanorama::DoAutoKey(char theChar, UInt8 keyCode, EventRecord* event) {
  if (IsArrow(keyCode))
    DoKeyDown(theChar, keyCode, event);
  else
    CPanorama::DoAutoKey(theChar, keyCode, event);
}

// ---- Presses ----

void DUScenePanorama::PostClick(Point hitPt, SInt16 modifiers, long when) {
  EventBroker* broker = EventBroker::Current();
  if (!broker) return;
  SceneClickEvent click;
  // The vertical goes in the high half and the horizontal in the low half. Going through UInt16
  // stops a negative horizontal from spreading its sign bits over the vertical: v 20 and h -1 pack
  // to 0x0014FFFF.
  click.word2 = std::int32_t((std::uint32_t(std::uint16_t(hitPt.v)) << 16) | std::uint16_t(hitPt.h));
  click.value16 = modifiers;
  click.word4 = std::int32_t(when);
  click.pane = this;
  click.scene = &scene;
  click.document = document;
  broker->Post(click);
}

void DUScenePanorama::DoClick(Point hitPt, SInt16 modifiers, long when) {
  // Keys and menus act on the scene clicked, also after the walk-through table had them.
  if (!IsCommandTarget()) BecomeCommandTarget(true);
  // Posted before the tool acts, because the tool loops in this file return only once the button
  // is up.
  PostClick(hitPt, modifiers, when);
  const std::int32_t tool = CurrentTool();
  switch (tool) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case kToolLook: DragGesture(hitPt, modifiers, when, tool); break;
    case kToolZoomBox:
      // Command at the moment of the press chooses re-centring for the whole drag; command pressed
      // later, inside ZoomBox, moves the box instead.
      if (modifiers & cmdKey)
        Recentre(hitPt);
      else
        ZoomBox(hitPt, modifiers);
      break;
    case kToolRecentre: Recentre(hitPt); break;
    case kToolProbe: Probe(hitPt); break;
    default: CPanorama::DoClick(hitPt, modifiers, when);
  }
}

// Runs a drag as a series of gesture updates until release. The look tool sets no cursor here, so
// the one from AdjustCursor stays.
void DUScenePanorama::DragGesture(Point hitPt, SInt16 modifiers, long when, std::int32_t tool) {
  if (tool == 2 || tool == 4)
    ShowCursor(kGrabCursor);
  else if (tool != kToolLook)
    ShowCursor(kMovingCursor);
  // A walk begins at speed 0, whatever the preference held before.
  if (tool == kToolWalk) {
    const float stopped = 0.0f;
    scene.SetPref(kD3PrefTypeFloat, kD3PrefWalkSpeed, &stopped);
  }
  DUMouseGesture gesture(hitPt, std::int16_t(modifiers), std::uint32_t(when));
  // The flag and the open interaction last exactly as long as the loop; both the normal and the
  // exception path below must end them, or the scene would stay in interaction after the drag.
  tracking = true;
  scene.BeginInteraction();
  try {
    while (PortStillDown()) {
      UInt32 time = 0;
      const UInt16 held = PendingModifiers(&time);
      Prepare();
      Point mouse;
      PortGetMouse(&mouse);
      // The gesture is updated on each pass, even when the mouse rests, so a held button keeps it
      // going. An event time of 0 is replaced by the current tick count.
      gesture.Update(mouse, std::int16_t(held), time ? time : PortTickCount());
      scene.HandleGesture(gesture);
      Resync();
      if (!StampIsCurrent()) DrawScene();
    }
  } catch (...) {
    scene.EndInteraction();
    tracking = false;
    throw;
  }
  scene.EndInteraction();
  tracking = false;
}

// Follows the drag with an exclusive-or box and zooms once, on release. Each pass that sees a
// change erases the old box, works out the new area in frame coordinates and draws again; zoom
// holds the area to use whenever the button comes up.
void DUScenePanorama::ZoomBox(Point hitPt, SInt16 modifiers) {
  Prepare();
  const D3Area frameArea(float(frame.left), float(-frame.bottom), float(frame.right), float(-frame.top));
  // This is the result of a plain click: the view's frame centred on the press and scaled by half.
  D3Area zoom = frameArea;
  zoom.CentreOn(FramePoint(hitPt));
  zoom.Scale(0.5f);
  // The box keeps the proportion of the view: the pane's width over its height.
  const float aspect = height > 0 ? float(width) / float(height) : 1.0f;

  Point anchor = hitPt, last = hitPt;
  UInt16 lastModifiers = UInt16(modifiers);
  bool moved = false, shown = false;
  Rect drawn{};
  bool drawnCross = false, drawnShift = false;
  while (PortStillDown()) {
    Point mouse;
    PortGetMouse(&mouse);
    const UInt16 held = PendingModifiers();
    const UInt16 watched = UInt16(held & (cmdKey | shiftKey | optionKey));
    // A change of command, shift or option also gets through, so the box follows the keys while
    // the mouse rests.
    if (mouse.h == last.h && mouse.v == last.v && watched == (lastModifiers & (cmdKey | shiftKey | optionKey)))
      continue;
    // Erasing needs the very rectangle and flags the box was drawn with, not those of this pass.
    if (shown) DrawBox(drawn, drawnCross, drawnShift);
    shown = false;
    const bool command = held & cmdKey, shift = held & shiftKey, option = held & optionKey;
    // Once set, this stays set: coming back to the press does not turn the drag into a click
    // again.
    if (Moved(hitPt, mouse)) moved = true;
    ShowCursor(!moved ? kZoomCursor : command ? kRecentreCursor : kCrossCursor);
    const SInt16 dh = SInt16(mouse.h - last.h), dv = SInt16(mouse.v - last.v);
    if (!moved) {
      if (command) zoom.Offset({float(dh), float(-dv)});
    } else {
      Rect box;
      if (command) {
        // The anchor travels with the box, so when command is let go the drag goes on from the
        // shifted place with its extent kept.
        anchor.h = SInt16(anchor.h + dh);
        anchor.v = SInt16(anchor.v + dv);
        box = drawn;
        PortOffsetRect(&box, dh, dv);
      } else if (option) {
        // With option the anchor is the centre. Anchor (100, 100) and mouse (130, 120) give half
        // sizes 30 and 20, so the box runs from 70 to 130 across and from 80 to 120 down.
        const SInt16 halfH = SInt16(std::abs(mouse.h - anchor.h)), halfV = SInt16(std::abs(mouse.v - anchor.v));
        box = Rect{SInt16(anchor.v - halfV), SInt16(anchor.h - halfH), SInt16(anchor.v + halfV),
                   SInt16(anchor.h + halfH)};
      } else {
        box = Rect{std::min(anchor.v, mouse.v), std::min(anchor.h, mouse.h), std::max(anchor.v, mouse.v),
                   std::max(anchor.h, mouse.h)};
      }
      D3Area area(float(box.left), float(-box.bottom), float(box.right), float(-box.top));
      unsigned fit = D3Area::kAnchorCentre;
      if (shift && !option)
        fit = (anchor.h <= mouse.h ? D3Area::kAnchorLeft : D3Area::kAnchorRight) |
              (anchor.v <= mouse.v ? D3Area::kAnchorBottom : D3Area::kAnchorTop);
      FitAreaToAspect(&area, aspect, fit);
      zoom = area;
      // The zoom uses the area fitted to the view's proportion in either case; only with shift is
      // that fitted area shown, otherwise the box shows the raw drag.
      drawn = shift ? ScreenRect(area) : box;
      drawnCross = option;
      drawnShift = shift;
      DrawBox(drawn, drawnCross, drawnShift);
      shown = true;
    }
    last = mouse;
    lastModifiers = held;
  }
  // The last box is still on the screen at release and must be erased before the view changes
  // under it.
  if (shown) DrawBox(drawn, drawnCross, drawnShift);
  scene.ZoomToWindowRectangle(zoom);
  Resync();
  // Only a dragged box hands over to the move tool; a click leaves the zoom tool chosen, so clicks
  // can be repeated.
  if (moved && gCommandTarget) gCommandTarget->DoCommand(kMoveToolCommand);
}

// Moves a box of the frame's size with the mouse and centres the view on it at release. The steps
// add up, so a press at (100, 50) released at (110, 50) centres on frame point (110, -50). The
// slop only decides whether the box is shown; shorter moves still count.
void DUScenePanorama::Recentre(Point hitPt) {
  Prepare();
  D3Area area(float(frame.left), float(-frame.bottom), float(frame.right), float(-frame.top));
  area.CentreOn(FramePoint(hitPt));
  Point last = hitPt;
  bool moved = false, shown = false;
  Rect drawn{};
  while (PortStillDown()) {
    Point mouse;
    PortGetMouse(&mouse);
    if (mouse.h == last.h && mouse.v == last.v) continue;
    if (shown) DrawBox(drawn, true, true);
    shown = false;
    if (Moved(hitPt, mouse)) moved = true;
    area.Offset({float(mouse.h - last.h), float(-(mouse.v - last.v))});
    last = mouse;
    if (moved) {
      drawn = ScreenRect(area);
      DrawBox(drawn, true, true);
      shown = true;
    }
  }
  if (shown) DrawBox(drawn, true, true);
  scene.CentreAtWindowPoint(area.Centre());
  Resync();
}

// Shows the ground coordinates under the mouse while the button is down. Text is drawn in
// exclusive-or mode, so each string must be drawn a second time, at the same place, before it is
// replaced.
void DUScenePanorama::Probe(Point hitPt) {
  Prepare();
  const SInt16 oldMode = macPort->txMode;
  PortTextMode(srcXor);
  Str255 shownText;
  // Empty at first, so the first erasing pass draws nothing.
  shownText[0] = 0;
  auto drawText = [&] {
    PortPenMove(SInt16(frame.left + 4), SInt16(frame.top + 20));
    PortDrawString(shownText);
  };
  Point mouse = hitPt, last{};
  bool first = true;
  do {
    if (!first) PortGetMouse(&mouse);
    // In this do loop, continue goes to the button test, so a resting mouse still ends on release.
    // The first pass is exempt because last starts at (0, 0), which may be the press itself.
    if (!first && mouse.h == last.h && mouse.v == last.v) continue;
    first = false;
    last = mouse;
    const TQ3Point2D at = FramePoint(mouse);
    TQ3Point3D hit;
    const bool hits = scene.GroundPointUnder(at, kProbeTolerance, &hit);
    drawText();  // erases the text shown
    FormatProbePoint(hits ? &hit : nullptr, shownText);
    // Keeps the latest reading after the text has left the screen; it is empty when the last ray
    // missed.
    PStrCopy(lastProbeText, shownText);
    drawText();
  } while (PortStillDown());
  drawText();
  PortTextMode(oldMode);
}

// ---- Cursor ----

void DUScenePanorama::AdjustCursor(Point where, RgnHandle mouseRgn) {
  switch (CurrentTool()) {
    case 1: ShowCursor(kNativeViewCursor); break;
    case 2:
    case 4: ShowCursor(kOrbitCursor); break;
    case 3:
    case 5:
    case 6: ShowCursor(kWalkCursor); break;
    // Command previews the choice DoClick will make for this tool.
    case kToolZoomBox: ShowCursor((PendingModifiers() & cmdKey) ? kRecentreCursor : kZoomCursor); break;
    case kToolLook: ShowCursor(kLookCursor); break;
    case kToolRecentre: ShowCursor(kRecentreCursor); break;
    default: CPanorama::AdjustCursor(where, mouseRgn);
  }
}
