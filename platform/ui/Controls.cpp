// Controls: push buttons, check boxes, radio buttons, scroll bars and popup menus.
#include "Controls.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <set>

#include "Memory.h"
#include "PString.h"
#include "Resources.h"
#include "Screen.h"
#include "UiInternal.h"

namespace {

using namespace vlui::internal;

// Maps each handle, the address of a record's own master field, to its record. Public functions
// look handles up here first, so a null or disposed handle is answered without being dereferenced.
// The records are plain owning pointers: PortNewControl puts them in, and Forget is where they are
// taken out and deleted.
std::map<ControlHandle, ControlRecord*> gControls;
// The first control made in each window; the rest hang from it through nextControl, in the order
// made. A window without controls has no entry, so code that finds an entry may use its record
// without a null check.
std::map<WindowPtr, ControlRecord*> gFirst;

// Compares the handle as a map key without reading through it. Code that has let callbacks or
// menus run calls this again before touching its record pointer.
ControlRecord* Rec(ControlHandle c) {
  auto it = gControls.find(c);
  return it == gControls.end() ? nullptr : it->second;
}

bool IsScrollBar(const ControlRecord* c) { return (c->procID & ~15) == scrollBarProc; }
bool IsPopup(const ControlRecord* c) { return (c->procID & ~15) == popupMenuProc; }
// Scroll bars and popups are told apart by the procID without its low four bits, so 16 to 31 are
// scroll bars and 1008 to 1023 popups. For the others the low three bits decide, which drops
// useWFont: 9 (checkBoxProc + useWFont) gives 1, a check box.
SInt16 Kind(const ControlRecord* c) { return IsScrollBar(c) || IsPopup(c) ? c->procID & ~15 : c->procID & 7; }
bool Active(const ControlRecord* c) { return c->hilite != kControlInactive; }

// Scroll bar geometry.
struct BarParts {
  bool vertical;
  Rect up, down, track, thumb;
  bool hasThumb;
};

// Drawing, hit testing and thumb dragging all take their rectangles from here, so what is seen and
// what is clicked agree. The geometry is worked out anew from bounds, range and value on each
// call; nothing is stored.
BarParts Parts(const ControlRecord* c) {
  BarParts p{};
  const Rect& b = c->bounds;
  // The longer side gives the direction; a square bar counts as vertical.
  p.vertical = (b.bottom - b.top) >= (b.right - b.left);
  SInt16 length = p.vertical ? SInt16(b.bottom - b.top) : SInt16(b.right - b.left);
  // Arrows shrink on a short bar so that some track is left: a length of 30 gives arrows of 10, a
  // length of 100 the full 16.
  SInt16 arrow = std::min<SInt16>(kScrollBarWidth, SInt16(length / 3));
  if (p.vertical) {
    p.up = Rect{b.top, b.left, SInt16(b.top + arrow), b.right};
    p.down = Rect{SInt16(b.bottom - arrow), b.left, b.bottom, b.right};
    p.track = Rect{p.up.bottom, b.left, p.down.top, b.right};
  } else {
    p.up = Rect{b.top, b.left, b.bottom, SInt16(b.left + arrow)};
    p.down = Rect{b.top, SInt16(b.right - arrow), b.bottom, b.right};
    p.track = Rect{b.top, p.up.right, b.bottom, p.down.left};
  }
  SInt16 trackLen = p.vertical ? SInt16(p.track.bottom - p.track.top) : SInt16(p.track.right - p.track.left);
  SInt16 thumbLen = std::min<SInt16>(kScrollBarWidth, trackLen);
  // Without a thumb the track is drawn empty and takes no clicks. That happens when the control is
  // inactive, the range is empty, or the track is 4 pixels or shorter.
  p.hasThumb = Active(c) && c->maximum > c->minimum && trackLen >= thumbLen && thumbLen > 4;
  if (p.hasThumb) {
    long range = long(c->maximum) - c->minimum;
    // The thumb's travel is the track less its own length. A bar 100 long has a track of 68 and a
    // travel of 52, so value 25 in 0 to 50 sits at 25 * 52 / 50 = 26. The sum is done in long
    // because the range can reach 65535 and the product would not fit 16 bits.
    SInt16 offset = SInt16((long(c->value) - c->minimum) * (trackLen - thumbLen) / range);
    if (p.vertical)
      p.thumb = Rect{SInt16(p.track.top + offset), b.left, SInt16(p.track.top + offset + thumbLen), b.right};
    else
      p.thumb = Rect{b.top, SInt16(p.track.left + offset), b.bottom, SInt16(p.track.left + offset + thumbLen)};
  }
  return p;
}

void Triangle(const Rect& box, int direction, UInt32 ink) {
  // direction: 0 up, 1 down, 2 left, 3 right
  SInt16 cx = SInt16((box.left + box.right) / 2), cy = SInt16((box.top + box.bottom) / 2);
  // Four lines, 1, 3, 5 and 7 pixels wide, grow from the tip to the base; each case only changes
  // which way they are stacked.
  for (SInt16 i = 0; i < 4; ++i) {
    switch (direction) {
      case 0: FillRect(Rect{SInt16(cy - 2 + i), SInt16(cx - i), SInt16(cy - 1 + i), SInt16(cx + i + 1)}, ink); break;
      case 1: FillRect(Rect{SInt16(cy + 1 - i), SInt16(cx - i), SInt16(cy + 2 - i), SInt16(cx + i + 1)}, ink); break;
      case 2: FillRect(Rect{SInt16(cy - i), SInt16(cx - 2 + i), SInt16(cy + i + 1), SInt16(cx - 1 + i)}, ink); break;
      default: FillRect(Rect{SInt16(cy - i), SInt16(cx + 1 - i), SInt16(cy + i + 1), SInt16(cx + 2 - i)}, ink); break;
    }
  }
}

// Centres ascent plus descent in the rectangle, using the font now set in the port, so the font
// must be chosen first (Draw does). With a height of 20, ascent 12 and descent 3, the baseline is
// (20 + 12 - 3) / 2 = 14 below the top.
SInt16 Baseline(const Rect& r) {
  FontInfo fi;
  PortGetFontInfo(&fi);
  return SInt16(r.top + (r.bottom - r.top + fi.ascent - fi.descent) / 2);
}

void DrawButton(const ControlRecord* c) {
  Rect r = c->bounds;
  bool pressed = c->hilite == kControlButtonPart;
  SetFore(pressed ? kSelectColor : kWhite);
  PortPaintRoundRect(&r, 12, 12);
  SetFore(Active(c) ? kBlack : kDimTextColor);
  PortFrameRoundRect(&r, 12, 12);
  SInt16 w = TextWidth(c->title);
  DrawText(c->title, SInt16(r.left + (r.right - r.left - w) / 2), Baseline(r),
           pressed ? kSelectTextColor : Active(c) ? kBlack : kDimTextColor);
}

// The 12-pixel box is centred in height and the label starts 5 pixels right of it. The whole
// bounds are painted white first, so a mark or pressed ring from the last drawing goes. A radio
// button is filled for any value but 0; a check box shows a cross for 1, a bar for 2 and nothing
// for other values.
void DrawCheck(const ControlRecord* c, bool radio) {
  const Rect& r = c->bounds;
  SInt16 top = SInt16(r.top + (r.bottom - r.top - 12) / 2);
  Rect box{top, SInt16(r.left + 2), SInt16(top + 12), SInt16(r.left + 14)};
  FillRect(r, kWhite);
  UInt32 ink = Active(c) ? kBlack : kDimTextColor;
  // Both part codes count as pressed: Test answers kControlCheckBoxPart here, but a program may
  // pass kControlButtonPart to PortHiliteControl.
  bool pressed = c->hilite == kControlCheckBoxPart || c->hilite == kControlButtonPart;
  if (radio) {
    SetFore(ink);
    PortFrameOval(&box);
    if (pressed) {
      Rect in = box;
      PortInsetRect(&in, 1, 1);
      PortFrameOval(&in);
    }
    if (c->value) {
      Rect dot = box;
      PortInsetRect(&dot, 3, 3);
      PortPaintOval(&dot);
    }
  } else {
    FrameRect(box, ink);
    if (pressed) {
      Rect in = box;
      PortInsetRect(&in, 1, 1);
      FrameRect(in, ink);
    }
    if (c->value == 1) {
      SetFore(ink);
      PortPenSize(1, 1);
      PortPenMove(SInt16(box.left + 2), SInt16(box.top + 2));
      PortPenLine(SInt16(box.right - 3), SInt16(box.bottom - 3));
      PortPenMove(SInt16(box.right - 3), SInt16(box.top + 2));
      PortPenLine(SInt16(box.left + 2), SInt16(box.bottom - 3));
    } else if (c->value == 2) {  // mixed
      FillRect(Rect{SInt16(box.top + 5), SInt16(box.left + 3), SInt16(box.top + 7), SInt16(box.right - 3)}, ink);
    }
  }
  DrawText(c->title, SInt16(box.right + 5), Baseline(r), ink);
}

void DrawScrollBar(const ControlRecord* c) {
  BarParts p = Parts(c);
  FillRect(c->bounds, kWhite);
  FrameRect(c->bounds, kBlack);
  // A bar that is inactive or has nothing to scroll stays a plain framed box, without arrows or
  // track.
  if (!Active(c) || c->maximum <= c->minimum) return;
  for (const Rect* arrow : {&p.up, &p.down}) {
    bool pressed = (arrow == &p.up && c->hilite == kControlUpButtonPart) ||
                   (arrow == &p.down && c->hilite == kControlDownButtonPart);
    FillRect(*arrow, pressed ? kSelectColor : kFaceColor);
    FrameRect(*arrow, kBlack);
    int dir = p.vertical ? (arrow == &p.up ? 0 : 1) : (arrow == &p.up ? 2 : 3);
    Triangle(*arrow, dir, pressed ? kWhite : kBlack);
  }
  Rect track = p.track;
  // Pulled in by one pixel on the long sides only, so the grey does not paint over the frame; at
  // the ends the track meets the arrows.
  if (p.vertical) PortInsetRect(&track, 1, 0);
  else PortInsetRect(&track, 0, 1);
  PortFillRect(&track, &qd.ltGray);
  if (p.hasThumb) {
    FillRect(p.thumb, kFaceColor);
    FrameRect(p.thumb, kBlack);
  }
}

// The part of the bounds right of the label. The maximum is the label's width here: bounds from 10
// to 210 with maximum 80 give a box from 90 to 209. The left edge is held at least 20 pixels
// before the right edge of the bounds, and the last column and row are left free for the shadow.
Rect PopupBox(const ControlRecord* c) {
  Rect box = c->bounds;
  if (c->maximum > 0 && !c->title.empty()) box.left = SInt16(std::min<int>(box.right - 20, box.left + c->maximum));
  box.right = SInt16(box.right - 1);
  box.bottom = SInt16(box.bottom - 1);
  return box;
}

void DrawPopup(const ControlRecord* c) {
  FillRect(c->bounds, kWhite);
  UInt32 ink = Active(c) ? kBlack : kDimTextColor;
  Rect box = PopupBox(c);
  if (!c->title.empty()) DrawText(FitText(c->title, SInt16(box.left - c->bounds.left - 4)), c->bounds.left, Baseline(box), ink);
  FrameRect(box, ink);
  // The shadow is a column and a row just outside the box, each starting 2 pixels in; they fall in
  // the strip PopupBox left free.
  FillRect(Rect{SInt16(box.top + 2), box.right, SInt16(box.bottom + 1), SInt16(box.right + 1)}, ink);
  FillRect(Rect{box.bottom, SInt16(box.left + 2), SInt16(box.bottom + 1), SInt16(box.right + 1)}, ink);
  Str255 text;
  text[0] = 0;
  // Without a menu the text stays an empty string and the box is drawn with its arrow alone.
  if (c->popupMenu) PortGetMenuItemText(c->popupMenu, c->value, text);
  Rect arrow{box.top, SInt16(box.right - 18), box.bottom, box.right};
  DrawText(FitText(PStrToStd(text), SInt16(arrow.left - box.left - 8)), SInt16(box.left + 6), Baseline(box), ink);
  Triangle(arrow, 1, ink);
}

// The one way to the drawing helpers. It sets port, pen and system font, which they rely on, and
// does nothing for a hidden control or window, so callers may change a record and call it without
// checking first.
void Draw(ControlRecord* c) {
  if (!c->visible || !PortIsWindow(c->owner) || !c->owner->visible) return;
  PortKeeper keep;
  PortSetPort(c->owner);
  PortPenNormal();
  UseFont(kSystemSize);
  switch (Kind(c)) {
    case pushButProc: DrawButton(c); break;
    case checkBoxProc: DrawCheck(c, false); break;
    case radioButProc: DrawCheck(c, true); break;
    case scrollBarProc: DrawScrollBar(c); break;
    case popupMenuProc: DrawPopup(c); break;
    default: DrawButton(c); break;
  }
}

// Hidden and inactive controls answer no part, so they can be neither found nor tracked. For a
// popup the whole bounds count, label included.
SInt16 Test(const ControlRecord* c, Point pt) {
  if (!c->visible || !Active(c) || !PortPtInRect(pt, &c->bounds)) return kControlNoPart;
  switch (Kind(c)) {
    case checkBoxProc:
    case radioButProc: return kControlCheckBoxPart;
    case scrollBarProc: {
      if (c->maximum <= c->minimum) return kControlNoPart;
      BarParts p = Parts(c);
      if (PortPtInRect(pt, &p.up)) return kControlUpButtonPart;
      if (PortPtInRect(pt, &p.down)) return kControlDownButtonPart;
      if (p.hasThumb && PortPtInRect(pt, &p.thumb)) return kControlIndicatorPart;
      // A track too short for a thumb still has working arrows, but no page areas, since there is
      // no thumb to be before or after.
      if (!p.hasThumb) return kControlNoPart;
      // Arrows and thumb are ruled out by now, so the point is in the track and only its side of
      // the thumb matters.
      bool before = p.vertical ? pt.v < p.thumb.top : pt.h < p.thumb.left;
      return before ? kControlPageUpPart : kControlPageDownPart;
    }
    default: return kControlButtonPart;
  }
}

Point LocalMouse(WindowPtr w) {
  PortKeeper keep;
  PortSetPort(w);
  Point p;
  PortGetMouse(&p);
  return p;
}

// Draws only on a change, so the tracking loop can call it on every pass without flicker.
void SetHilite(ControlRecord* c, UInt8 h) {
  if (c->hilite == h) return;
  c->hilite = h;
  Draw(c);
}

// Finds the menu whose id is in minimum. One that FindAnyMenu knows is borrowed; one loaded by
// PortGetMenu belongs to the control and is disposed with it. ownsPopupMenu keeps the two apart,
// so that a menu still used elsewhere is not disposed.
void ApplyMenu(ControlRecord* c) {
  if (!IsPopup(c)) return;
  if (c->ownsPopupMenu && c->popupMenu) PortDisposeMenu(c->popupMenu);
  c->popupMenu = nullptr;
  c->ownsPopupMenu = false;
  c->popupMenu = FindAnyMenu(c->minimum);
  if (!c->popupMenu) {
    c->popupMenu = PortGetMenu(c->minimum);
    c->ownsPopupMenu = c->popupMenu != nullptr;
  }
  // The value is the current item; the range is the menu's items.
  c->minimum = c->popupMenu ? c->popupMenu->menuID : c->minimum;
  if (c->value < 1) c->value = 1;
}

// The control leaves its window's list and the controls known, and goes, without drawing.
void Forget(ControlRecord* c) {
  auto it = gFirst.find(c->owner);
  if (it != gFirst.end()) {
    if (it->second == c) {
      it->second = c->nextControl;
      // An entry with a null record would break PortGetFirstControl and PortKillControls, so the
      // entry goes with the window's last control.
      if (!it->second) gFirst.erase(it);
    } else {
      for (ControlRecord* o = it->second; o; o = o->nextControl) {
        if (o->nextControl == c) {
          o->nextControl = c->nextControl;
          break;
        }
      }
    }
  }
  if (c->ownsPopupMenu && c->popupMenu) PortDisposeMenu(c->popupMenu);
  // The key is the address of a field inside the record, so the handle is taken off the map before
  // the record is deleted.
  gControls.erase(&c->master);
  delete c;
}

}  // namespace

namespace vlui::internal {

void KillControlsOf(WindowPtr window) { PortKillControls(window); }

}  // namespace vlui::internal

ControlHandle PortNewControl(WindowPtr window, const Rect* bounds, ConstStringPtr title, Boolean visible, SInt16 value,
                             SInt16 minimum, SInt16 maximum, SInt16 procID, SInt32 refCon) {
  if (!PortIsWindow(window) || !bounds) return nullptr;
  // Memory running out at any step leaves no trace of the control (but what was drawn of it).
  std::unique_ptr<ControlRecord> made(new ControlRecord);
  ControlRecord* c = made.get();
  // The handle given out is the address of this field, so *handle must lead back to the record.
  c->master = c;
  c->owner = window;
  c->bounds = *bounds;
  c->visible = visible;
  c->procID = procID;
  c->refCon = refCon;
  c->title = title ? PStrToStd(title) : std::string();
  c->minimum = minimum;
  c->maximum = maximum;
  c->value = value;
  // If this insertion throws, made still deletes the record. Only once the map holds it is
  // ownership let go, and from there Unmade cleans up through Forget.
  gControls[&c->master] = c;
  made.release();
  struct Unmade {
    ControlRecord* c;
    ~Unmade() {
      if (c) Forget(c);
    }
  } unmade{c};
  // Appended to the window's list.
  auto [slot, firstOfWindow] = gFirst.try_emplace(window, c);
  if (!firstOfWindow) {
    ControlRecord* last = slot->second;
    while (last->nextControl) last = last->nextControl;
    last->nextControl = c;
  }
  if (IsPopup(c)) {
    ApplyMenu(c);
  } else {
    // A maximum below the minimum is raised to it, which std::clamp also requires. Minimum 10,
    // maximum 5 and value 7 end as 10, 10 and 10. Popups skip this because their minimum and
    // maximum are not a value range.
    if (c->maximum < c->minimum) c->maximum = c->minimum;
    c->value = std::clamp(c->value, c->minimum, c->maximum);
  }
  Draw(c);
  // Disarms the clean-up last, so an exception from the menu lookup or the drawing still removes
  // the control.
  unmade.c = nullptr;
  return &c->master;
}

ControlHandle PortGetNewControl(SInt16 resourceID, WindowPtr window) {
  Handle h = PortLoadResource(FourCC("CNTL"), resourceID);
  if (!h) return nullptr;
  vlres::ControlTemplate t;
  if (!vlres::ParseControl(h, &t)) return nullptr;
  Str255 title(t.title);
  return PortNewControl(window, &t.bounds, title, t.visible, t.value, t.minimum, t.maximum, t.procId, t.refCon);
}

// Erases while bounds and owner can still be read, then forgets the record. The handle is unknown
// from then on, and disposing it again does nothing.
void PortDisposeControl(ControlHandle control) {
  ControlRecord* c = Rec(control);
  if (!c) return;
  if (PortIsWindow(c->owner) && c->visible) {
    PortKeeper keep;
    PortSetPort(c->owner);
    Rect r = c->bounds;
    if (IsPopup(c)) {
      r.right = SInt16(r.right + 1);
      r.bottom = SInt16(r.bottom + 1);
    }
    // A control goes from destructors and closes: erasing may need memory, so without it the
    // window is drawn whole at its next update instead.
    try {
      PortEraseRect(&r);
      PortInvalRect(c->owner, &r);
    } catch (const std::bad_alloc&) {
      c->owner->updateWhole = true;
    }
  }
  Forget(c);
}

void PortKillControls(WindowPtr window) {
  auto it = gFirst.find(window);
  // Each disposal changes the window's list and may erase its entry, so the entry is looked up
  // afresh every time. The loop ends when Forget removes it with the last control.
  while (it != gFirst.end()) {
    ControlRecord* c = it->second;
    c->visible = false;  // nothing to erase: the window goes
    PortDisposeControl(&c->master);
    it = gFirst.find(window);
  }
}

ControlHandle PortGetFirstControl(WindowPtr window) {
  auto it = gFirst.find(window);
  return it == gFirst.end() ? nullptr : &it->second->master;
}

ControlHandle PortGetNextControl(ControlHandle control) {
  ControlRecord* c = Rec(control);
  return c && c->nextControl ? &c->nextControl->master : nullptr;
}

Boolean PortIsControl(ControlHandle control) { return Rec(control) != nullptr; }

void PortDrawControls(WindowPtr window) {
  auto it = gFirst.find(window);
  if (it == gFirst.end()) return;
  for (ControlRecord* c = it->second; c; c = c->nextControl) Draw(c);
}

void PortDraw1Control(ControlHandle control) {
  if (ControlRecord* c = Rec(control)) Draw(c);
}

void PortShowControl(ControlHandle control) {
  ControlRecord* c = Rec(control);
  if (!c || c->visible) return;
  c->visible = true;
  Draw(c);
}

// Erases the bounds and also invalidates them, so that whatever lay under the control is drawn at
// the window's next update.
void PortHideControl(ControlHandle control) {
  ControlRecord* c = Rec(control);
  if (!c || !c->visible) return;
  if (PortIsWindow(c->owner)) {
    PortKeeper keep;
    PortSetPort(c->owner);
    Rect r = c->bounds;
    PortEraseRect(&r);
    PortInvalRect(c->owner, &r);
  }
  c->visible = false;
}

void PortHiliteControl(ControlHandle control, SInt16 state) {
  // Clamped before narrowing to a byte: 300 becomes 255, inactive, rather than wrapping to 44, and
  // -1 becomes 0.
  if (ControlRecord* c = Rec(control)) SetHilite(c, UInt8(std::clamp<SInt16>(state, 0, 255)));
}

// Hides before changing the bounds so that the old place is erased, then shows at the new one. A
// control that was hidden is moved but stays hidden.
void PortMoveControl(ControlHandle control, SInt16 h, SInt16 v) {
  ControlRecord* c = Rec(control);
  if (!c) return;
  bool shown = c->visible;
  PortHideControl(control);
  PortOffsetRect(&c->bounds, h - c->bounds.left, v - c->bounds.top);
  if (shown) PortShowControl(control);
}

void PortSizeControl(ControlHandle control, SInt16 width, SInt16 height) {
  ControlRecord* c = Rec(control);
  if (!c) return;
  bool shown = c->visible;
  PortHideControl(control);
  // The top-left corner stays put; a negative size counts as 0.
  c->bounds.right = SInt16(c->bounds.left + std::max<SInt16>(width, 0));
  c->bounds.bottom = SInt16(c->bounds.top + std::max<SInt16>(height, 0));
  if (shown) PortShowControl(control);
}

void PortGetControlBounds(ControlHandle control, Rect* bounds) {
  ControlRecord* c = Rec(control);
  if (bounds) *bounds = c ? c->bounds : Rect{};
}

// Out-of-range values are pulled in, not refused. A popup takes 1 up to its number of items, and 1
// when the menu has none. An unchanged value draws nothing, and the action procedure is not
// called.
void PortSetControlValue(ControlHandle control, SInt16 value) {
  ControlRecord* c = Rec(control);
  if (!c) return;
  if (IsPopup(c)) value = std::clamp<SInt16>(value, 1, std::max<SInt16>(1, PortCountMenuItems(c->popupMenu)));
  else value = std::clamp(value, c->minimum, c->maximum);
  if (value == c->value) return;
  c->value = value;
  Draw(c);
}

SInt16 PortGetControlValue(ControlHandle control) {
  ControlRecord* c = Rec(control);
  return c ? c->value : 0;
}

// A new range; the value stays inside it. A popup's maximum is its title width, its range is
// its menu's items, so only the maximum is kept.
static void SetRange(ControlHandle control, const SInt16* minimum, const SInt16* maximum) {
  ControlRecord* c = Rec(control);
  if (!c) return;
  if (IsPopup(c)) {
    if (maximum) c->maximum = *maximum;
  } else {
    if (minimum) c->minimum = *minimum;
    if (maximum) c->maximum = *maximum;
    c->maximum = std::max(c->maximum, c->minimum);
    c->value = std::clamp(c->value, c->minimum, c->maximum);
  }
  Draw(c);
}

void PortSetControlMinimum(ControlHandle control, SInt16 minimum) { SetRange(control, &minimum, nullptr); }
void PortSetControlMaximum(ControlHandle control, SInt16 maximum) { SetRange(control, nullptr, &maximum); }

SInt16 PortGetControlMinimum(ControlHandle control) {
  ControlRecord* c = Rec(control);
  return c ? c->minimum : 0;
}

SInt16 PortGetControlMaximum(ControlHandle control) {
  ControlRecord* c = Rec(control);
  return c ? c->maximum : 0;
}

void PortSetControlTitle(ControlHandle control, ConstStringPtr title) {
  ControlRecord* c = Rec(control);
  if (!c) return;
  c->title = title ? PStrToStd(title) : std::string();
  Draw(c);
}

void PortGetControlTitle(ControlHandle control, StringPtr title) {
  if (!title) return;
  ControlRecord* c = Rec(control);
  if (!c) {
    title[0] = 0;
    return;
  }
  PStrFromStd(c->title, title);
}

void PortSetControlReference(ControlHandle control, SInt32 refCon) {
  if (ControlRecord* c = Rec(control)) c->refCon = refCon;
}

SInt32 PortGetControlReference(ControlHandle control) {
  ControlRecord* c = Rec(control);
  return c ? c->refCon : 0;
}

void PortSetControlAction(ControlHandle control, ControlActionProcPtr action) {
  if (ControlRecord* c = Rec(control)) c->action = action;
}

ControlActionProcPtr PortGetControlAction(ControlHandle control) {
  ControlRecord* c = Rec(control);
  return c ? c->action : nullptr;
}

MenuHandle PortGetControlPopupMenu(ControlHandle control) {
  ControlRecord* c = Rec(control);
  return c ? c->popupMenu : nullptr;
}

SInt16 PortFindControl(Point where, WindowPtr window, ControlHandle* control) {
  if (control) *control = nullptr;
  auto it = gFirst.find(window);
  if (it == gFirst.end()) return kControlNoPart;
  // The last made lies on top.
  SInt16 found = kControlNoPart;
  // No early exit: a later control overwrites an earlier hit, so where two overlap the one drawn
  // last is found.
  for (ControlRecord* c = it->second; c; c = c->nextControl) {
    SInt16 part = Test(c, where);
    if (part == kControlNoPart) continue;
    found = part;
    if (control) *control = &c->master;
  }
  return found;
}

SInt16 PortTestControl(ControlHandle control, Point where) {
  ControlRecord* c = Rec(control);
  return c ? Test(c, where) : SInt16(kControlNoPart);
}

// Polls the mouse until release. Popups hand over to their menu, the thumb is dragged with the
// value following, and other parts are shown pressed. Action procedures and menus can dispose the
// control, so the handle is looked up again after them before the record is used.
SInt16 PortTrackControl(ControlHandle control, Point where, ControlActionProcPtr action) {
  ControlRecord* c = Rec(control);
  if (!c) return kControlNoPart;
  SInt16 part = Test(c, where);
  if (part == kControlNoPart) return kControlNoPart;
  if (!action) action = c->action;
  // Kept apart from the record so the loops can ask for the mouse position before checking that
  // the control is still there.
  WindowPtr owner = c->owner;

  if (IsPopup(c)) {
    Rect box = PopupBox(c);
    Point topLeft{box.top, box.left};
    {
      PortKeeper keep;
      PortSetPort(owner);
      PortLocalToGlobal(&topLeft);
    }
    Rect global{topLeft.v, topLeft.h, SInt16(topLeft.v + box.bottom - box.top), SInt16(topLeft.h + box.right - box.left)};
    SInt16 chosen = PopUpAt(c->popupMenu, global, c->value);
    if (!Rec(control)) return kControlNoPart;
    // Nothing was chosen: the value stays and the caller sees no part, as for a release outside.
    if (chosen == 0) return SInt16(kControlNoPart);
    PortSetControlValue(control, chosen);
    return part;
  }

  if (part == kControlIndicatorPart) {
    BarParts p = Parts(c);
    // Where in the thumb it was gripped. Taking this off each mouse position keeps the thumb from
    // jumping its edge to the mouse when the drag starts.
    SInt16 grab = p.vertical ? SInt16(where.v - p.thumb.top) : SInt16(where.h - p.thumb.left);
    SInt16 trackLen = p.vertical ? SInt16(p.track.bottom - p.track.top) : SInt16(p.track.right - p.track.left);
    SInt16 thumbLen = p.vertical ? SInt16(p.thumb.bottom - p.thumb.top) : SInt16(p.thumb.right - p.thumb.left);
    // At least 1, because valueAt divides by it and the thumb may fill the whole track.
    SInt16 span = SInt16(std::max(1, trackLen - thumbLen));
    auto valueAt = [&](Point pt) {
      SInt16 offset = p.vertical ? SInt16(pt.v - grab - p.track.top) : SInt16(pt.h - grab - p.track.left);
      offset = std::clamp<SInt16>(offset, 0, span);
      long range = long(c->maximum) - c->minimum;
      // The reverse of the offset in Parts, rounded to the nearest value. With span 52 and range 0
      // to 50, offset 26 gives (26 * 50 + 26) / 52 = 25, the value that put the thumb there.
      // Offsets 0 and 52 give exactly 0 and 50.
      return SInt16(c->minimum + (long(offset) * range + span / 2) / span);
    };
    Point pt = where;
    while (PortButton()) {
      pt = LocalMouse(owner);
      if (!Rec(control)) return kControlNoPart;
      SInt16 v = valueAt(pt);
      if (v != c->value) {
        // Already clamped by valueAt, so it is stored directly. The value follows the drag on
        // every pass, but no action procedure is called; the caller reads the value after the
        // return.
        c->value = v;
        Draw(c);
      }
    }
    return part;
  }

  bool inside = true;
  SetHilite(c, UInt8(part));
  // Called once before polling, so even a click too short for the loop scrolls one step.
  if (action && IsScrollBar(c)) action(control, part);
  while (PortButton()) {
    Point pt = LocalMouse(owner);
    if (!Rec(control)) return kControlNoPart;
    SInt16 now = Test(c, pt);
    // Page areas follow the thumb: they stay pressed only while the mouse is in the same part.
    inside = now == part;
    SetHilite(c, inside ? UInt8(part) : 0);
    // Runs on every pass, also with part 0 while the mouse is elsewhere, so an action procedure
    // must be ready for 0.
    if (action && IsScrollBar(c)) {
      action(control, inside ? part : SInt16(0));
      if (!Rec(control)) return kControlNoPart;
    }
  }
  Point last = LocalMouse(owner);
  if (!Rec(control)) return kControlNoPart;
  // For buttons and check boxes the place of release decides. A scroll bar's action may have just
  // moved the thumb under the mouse, which changes the part there, so being inside on the last
  // pass counts as well.
  inside = Test(c, last) == part || (IsScrollBar(c) && inside);
  SetHilite(c, 0);
  return inside ? part : SInt16(kControlNoPart);
}
