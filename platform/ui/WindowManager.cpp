// The window manager: the window list in three layers, regions, frames, hit testing, dragging
// and growing, update regions and update events, activation and activate events.
#include <algorithm>
#include <deque>
#include <map>
#include <new>

#include "MenuHighlight.h"
#include "PString.h"
#include "Resources.h"
#include "Screen.h"
#include "UiInternal.h"
#include "Windows.h"

namespace vlui {
namespace {

using namespace internal;

// The visible areas of one window, kept by the last layout: visStruct is the part of its structure
// that neither the menu bar nor a window further front covers, and visCont is the part of its
// content inside that. ExtraOf makes the regions on first use and TakeOffScreen frees them.
struct Extra {
  RgnHandle visStruct = nullptr;  // global
  RgnHandle visCont = nullptr;    // global
};

// Sorted by LayerRank at all times; Insert depends on that order to find a layer's range. After a
// change here Relink must run, since each record repeats the order in nextWindow.
std::vector<WindowPtr> gWindows;  // front to back
std::map<WindowPtr, Extra> gExtra;
// The screen less the menu bar and the structures of the visible windows. Null until the first
// layout; Relayout compares the old and the new value to find the desktop area to repaint.
RgnHandle gDesktop = nullptr;     // the visible desktop, global
// The front visible window that is not floating, as UpdateActivation last saw it. TakeOffScreen
// clears it, so a window that is gone gets no deactivate event.
WindowPtr gActive = nullptr;
// Zero is skipped when the counter wraps, because gUpdateHandedOut uses zero for no window and a
// released window has its id set to zero.
UInt32 gNextId = 1;

// Holds an id, not a pointer, so that an entry whose window closed before delivery can be
// recognised by a failed lookup and dropped.
struct Activation {
  UInt32 id;
  bool activate;
};
std::deque<Activation> gActivations;

// The update event handed out last: when the program took it but drew nothing (no
// PortBeginUpdate and the region still there), the region is let go at the next request, so an
// ignored update cannot come back for ever.
UInt32 gUpdateHandedOut = 0;
// Set by PortBeginUpdate when the window is the one in gUpdateHandedOut; it tells GenerateEvent
// that the program answered the event.
bool gUpdateBegun = false;

// A change of the window list that could not be laid out and drawn for want of memory (a window
// closed): the next layout, at the latest at the next request for an event, lays out and draws
// every window whole, since what each showed before is no longer known.
bool gLayoutPending = false;

// A lower rank lies further to the front. Insert compares these numbers, so a new layer needs its
// own place in the order here.
int LayerRank(WindowLayer layer) {
  switch (layer) {
    case WindowLayer::kModal: return 0;
    case WindowLayer::kFloating: return 1;
    case WindowLayer::kDocument: return 2;
  }
  return 2;
}

SInt16 TitleHeight(WindowPtr w) {
  if (!w->hasTitleBar) return 0;
  return w->layer == WindowLayer::kFloating ? kFloatTitleBarHeight : kTitleBarHeight;
}

// Only compares the pointer with the list and never reads through it, so the public calls can test
// a window with this before touching its fields.
bool Known(WindowPtr w) {
  return w && std::find(gWindows.begin(), gWindows.end(), w) != gWindows.end();
}

void Relink() {
  for (std::size_t i = 0; i < gWindows.size(); ++i)
    gWindows[i]->nextWindow = i + 1 < gWindows.size() ? gWindows[i + 1] : nullptr;
}

// Where a window goes in the list for its layer and a behind argument.
void Insert(WindowPtr w, WindowPtr behind) {
  // The window must not be in the list yet. The two searches bracket its layer: with one modal,
  // one floating and two document windows listed, a new floating window gets firstOfLayer at index
  // 1 and endOfLayer at index 2. A null behind puts it last in the layer, at 2;
  // kFirstWindowOfClass puts it first, at 1.
  int rank = LayerRank(w->layer);
  auto firstOfLayer = std::find_if(gWindows.begin(), gWindows.end(),
                                   [&](WindowPtr o) { return LayerRank(o->layer) >= rank; });
  auto endOfLayer = std::find_if(firstOfLayer, gWindows.end(),
                                 [&](WindowPtr o) { return LayerRank(o->layer) > rank; });
  auto at = firstOfLayer;
  if (behind == nullptr) {
    at = endOfLayer;
  } else if (behind != kFirstWindowOfClass && Known(behind) && behind->layer == w->layer) {
    // Reached only for a listed window of the same layer, so the place after it is still within
    // the layer. Any other behind value falls back to the front of the layer.
    at = std::find(gWindows.begin(), gWindows.end(), behind) + 1;
  }
  gWindows.insert(at, w);
  Relink();
}

void Remove(WindowPtr w) {
  gWindows.erase(std::remove(gWindows.begin(), gWindows.end(), w), gWindows.end());
  Relink();
}

// Splits procID into a definition (the bits above the low four) and a variation (the low four).
// For example 1990 is 124 * 16 + 6: a floating window, with a grow box since 6 & 2 is set and a
// zoom box since 6 & 4 is set. The flags are reset first because the cases set only what differs.
void ApplyProc(WindowPtr w, SInt16 procID) {
  w->procID = procID;
  w->hasTitleBar = true;
  w->hasGrow = false;
  w->hasZoom = false;
  w->layer = WindowLayer::kDocument;
  int def = procID >> 4, variation = procID & 15;
  if (def == 124) {  // floating palettes
    w->layer = WindowLayer::kFloating;
    w->hasGrow = (variation & 2) != 0;
    w->hasZoom = (variation & 4) != 0;
    return;
  }
  if (def == 1) return;  // rounded document: no grow box
  switch (variation) {
    case documentProc: w->hasGrow = true; break;
    case dBoxProc:
    case plainDBox:
    case altDBoxProc:
      w->layer = WindowLayer::kModal;
      w->hasTitleBar = false;
      break;
    case movableDBoxProc: w->layer = WindowLayer::kModal; break;
    case noGrowDocProc: break;
    case zoomDocProc: w->hasGrow = w->hasZoom = true; break;
    case zoomNoGrow: w->hasZoom = true; break;
    // A variation not listed above behaves like documentProc: title bar and grow box, in the
    // document layer.
    default: w->hasGrow = true; break;
  }
}

// The result is a content rectangle, not a structure, so the top leaves room for the title bar as
// well as the margin of 4. With a client top of 20 and a title bar 20 high the content starts at
// 44.
Rect DefaultStdState(WindowPtr w) {
  Rect r = ClientRect();
  r.top = SInt16(r.top + TitleHeight(w) + 4);
  PortInsetRect(&r, 4, 0);
  r.bottom = SInt16(r.bottom - 4);
  return r;
}

void SetRectRgn(RgnHandle rgn, const Rect& r) { PortRectRegion(rgn, &r); }

// Rebuilds both global regions from content alone, so it has to run after each change of content;
// Relayout does this for every window in the list.
void ComputeStructure(WindowPtr w) {
  Rect s = StructureFor(w, w->content);
  SetRectRgn(w->strucRgn, s);
  if (!w->hasTitleBar && (w->procID & 15) == altDBoxProc && (w->procID >> 4) == 0) {
    // The shadow right of and below the frame.
    RgnHandle shadow = PortNewRegion();
    // The structure region includes the shadow, so the layout and hit testing count it as part of
    // the window. For content from 100 to 200 across, the frame spans 99 to 201, the shadow 101 to
    // 203, and the region ends at 203. PaintFrame paints the same 2 pixels.
    Rect sh = s;
    PortOffsetRect(&sh, 2, 2);
    SetRectRgn(shadow, sh);
    PortUnionRegion(w->strucRgn, shadow, w->strucRgn);
    PortFreeRegion(shadow);
  }
  SetRectRgn(w->contRgn, w->content);
}

// Adds an entry for whatever pointer it is given, so callers make sure the window is in the list
// or about to be set up. References stay valid while other windows are added, since map entries do
// not move.
Extra& ExtraOf(WindowPtr w) {
  Extra& e = gExtra[w];
  if (!e.visStruct) e.visStruct = PortNewRegion();
  if (!e.visCont) e.visCont = PortNewRegion();
  return e;
}

void EraseGlobal(RgnHandle rgn, UInt32 rgb) {
  if (PortEmptyRegion(rgn)) return;
  PortKeeper keep;
  UseScreenPort(rgn);
  // The fill covers the whole screen; the region handed to UseScreenPort is what limits it to the
  // area wanted.
  FillRect(ScreenBounds(), rgb);
}

// ---- Frames -----------------------------------------------------------------------------------

Rect InteriorTitle(WindowPtr w) {
  // The title bar without its one pixel border, and without the line above the content that
  // PaintFrame draws. For content top 100 and a title bar 20 high the structure starts at 79 and
  // this rectangle runs from 80 to 99.
  Rect s = StructureFor(w, w->content);
  return Rect{SInt16(s.top + 1), SInt16(s.left + 1), SInt16(w->content.top - 1), SInt16(s.right - 1)};
}

// The close box sits 7 pixels from the left, the zoom box 7 pixels from the right, both centred
// vertically: in an interior from 80 to 99, a box of 11 starts at 80 + (19 - 11) / 2 = 84.
// Painting, hit testing and tracking all take the boxes from here, so they agree.
Rect BoxAt(WindowPtr w, bool right) {
  Rect t = InteriorTitle(w);
  SInt16 size = w->layer == WindowLayer::kFloating ? 7 : 11;
  SInt16 top = SInt16(t.top + (t.bottom - t.top - size) / 2);
  SInt16 left = right ? SInt16(t.right - 7 - size) : SInt16(t.left + 7);
  return Rect{top, left, SInt16(top + size), SInt16(left + size)};
}

void PaintTitleBar(WindowPtr w) {
  Rect t = InteriorTitle(w);
  if (t.bottom <= t.top) return;
  FillRect(t, kFaceColor);
  bool floating = w->layer == WindowLayer::kFloating;
  UseFont(floating ? kSmallSize : kSystemSize);
  Rect closeBox = BoxAt(w, false), zoomBox = BoxAt(w, true);
  // The title is cut to the space between the two box positions even when the window has neither
  // box, so it never runs into them.
  SInt16 textLeft = SInt16(closeBox.right + 8), textRight = SInt16(zoomBox.left - 8);
  std::string title = FitText(w->title, SInt16(std::max(0, textRight - textLeft)));
  SInt16 width = TextWidth(title);
  // Centred on the whole bar, not on the space between the boxes.
  SInt16 h = SInt16(t.left + (t.right - t.left - width) / 2);
  if (w->hilited) {
    // Stripes across the bar, broken by the title and the boxes.
    for (SInt16 y = SInt16(t.top + 2); y < t.bottom - 2; y = SInt16(y + 2)) {
      Rect stripe{y, SInt16(t.left + 2), SInt16(y + 1), SInt16(t.right - 2)};
      FillRect(stripe, kStripeColor);
    }
    // The stripes must be down already: this and the box code below clear gaps in them, with 6
    // pixels either side of the title and 2 beside each box.
    if (width > 0) FillRect(Rect{t.top, SInt16(h - 6), t.bottom, SInt16(h + width + 6)}, kFaceColor);
    if (w->goAwayFlag) {
      Rect clear = closeBox;
      PortInsetRect(&clear, -2, 0);
      FillRect(clear, kFaceColor);
      FrameRect(closeBox, kBlack);
    }
    if (w->hasZoom) {
      Rect clear = zoomBox;
      PortInsetRect(&clear, -2, 0);
      FillRect(clear, kFaceColor);
      FrameRect(zoomBox, kBlack);
      // A smaller square in the top left corner of the zoom box; for a box of 11 its side is 11 /
      // 2 + 1 = 6.
      Rect inner{zoomBox.top, zoomBox.left, SInt16(zoomBox.top + (zoomBox.bottom - zoomBox.top) / 2 + 1),
                 SInt16(zoomBox.left + (zoomBox.right - zoomBox.left) / 2 + 1)};
      FrameRect(inner, kBlack);
    }
  }
  FontInfo fi;
  PortGetFontInfo(&fi);
  // Centres ascent and descent together. In a bar from 80 to 99 with ascent 12 and descent 3 the
  // baseline is 80 + (19 + 9) / 2 = 94, so the text reaches from 82 to 97.
  SInt16 base = SInt16(t.top + (t.bottom - t.top + fi.ascent - fi.descent) / 2);
  DrawText(title, h, base, w->hilited ? kBlack : kDimTextColor);
}

void PaintFrame(WindowPtr w) {
  Rect s = StructureFor(w, w->content);
  // This fills the content area too. DrawFrame keeps the content out of the clip, and without that
  // clip each frame redraw would wipe what the program drew.
  FillRect(s, kFaceColor);
  if ((w->procID >> 4) == 0 && (w->procID & 15) == altDBoxProc) {
    FillRect(Rect{SInt16(s.top + 2), s.right, SInt16(s.bottom + 2), SInt16(s.right + 2)}, kBlack);
    FillRect(Rect{s.bottom, SInt16(s.left + 2), SInt16(s.bottom + 2), SInt16(s.right + 2)}, kBlack);
  }
  FrameRect(s, kBlack);
  if (w->hasTitleBar) {
    FillRect(Rect{SInt16(w->content.top - 1), s.left, w->content.top, s.right}, kBlack);
    PaintTitleBar(w);
  } else if ((w->procID >> 4) == 0 && (w->procID & 15) == dBoxProc) {
    Rect inner = w->content;
    PortInsetRect(&inner, -1, -1);
    FrameRect(inner, kBlack);
  }
}

// ---- Ports ------------------------------------------------------------------------------------

void SetVisible(WindowPtr w, RgnHandle globalVis) {
  // The layout works in global coordinates while visRgn is local to the port, hence the shift.
  // With content.left 50 and portRect.left 0, dh is -50 and global 60 becomes local 10.
  SInt16 dh = SInt16(w->portRect.left - w->content.left), dv = SInt16(w->portRect.top - w->content.top);
  PortCopyRegion(globalVis, w->visRgn);
  PortOffsetRegion(w->visRgn, dh, dv);
}

void TrackOutline(const Rect& start, Point from, const Rect& limit, bool grow, const Rect& sizeLimits, Point* delta);

}  // namespace

namespace internal {

const std::vector<WindowPtr>& Windows() { return gWindows; }

// The outer rectangle for a given content, without the shadow of altDBoxProc. For content top 100
// and a title bar 20 high the top is 79, and the other sides lie 1 pixel out. Layout, painting and
// dragging share this one formula, so a change to frame sizes belongs here and in PaintFrame
// together.
Rect StructureFor(WindowPtr w, const Rect& content) {
  Rect s = content;
  if (w->hasTitleBar) {
    PortInsetRect(&s, -1, -1);
    s.top = SInt16(content.top - TitleHeight(w) - 1);
    return s;
  }
  if ((w->procID >> 4) == 0 && (w->procID & 15) == dBoxProc) {
    PortInsetRect(&s, -4, -4);
    return s;
  }
  PortInsetRect(&s, -1, -1);
  return s;
}

// Makes local coordinates land on the right screen pixels by shifting the bounds of a copy of the
// screen's pixel map. With content at left 50, top 100 and a port origin of 0, 0, screen bounds
// starting at 0, 0 become -50, -100, so local 0, 0 is 50 pixels across and 100 down in the buffer.
// It must run again after each move or resize, which Relayout sees to.
void AttachPort(WindowPtr w) {
  const PixMap* fb = ScreenPixMap();
  if (!fb) return;
  SInt16 width = SInt16(w->content.right - w->content.left), height = SInt16(w->content.bottom - w->content.top);
  w->portRect.right = SInt16(w->portRect.left + width);
  w->portRect.bottom = SInt16(w->portRect.top + height);
  SInt16 dh = SInt16(w->portRect.left - w->content.left), dv = SInt16(w->portRect.top - w->content.top);
  PixMap pm = *fb;
  pm.bounds = Rect{SInt16(fb->bounds.top + dv), SInt16(fb->bounds.left + dh), SInt16(fb->bounds.bottom + dv),
                   SInt16(fb->bounds.right + dh)};
  w->portPixMap = pm;
  // Points into the window record itself, so a record must stay at its address for as long as the
  // window exists.
  w->pixMapMaster = &w->portPixMap;
  Extra& e = ExtraOf(w);
  SetVisible(w, e.visCont);
}

// The region still belongs to gExtra: the caller must neither free it nor keep it past the closing
// of the window. It is in global coordinates.
RgnHandle VisibleContent(WindowPtr w) {
  if (!Known(w)) return nullptr;
  return ExtraOf(w).visCont;
}

void DrawFrame(WindowPtr w) {
  if (!Known(w) || !w->visible || !ScreenReady()) return;
  Extra& e = ExtraOf(w);
  OwnedRegion owned(PortNewRegion());
  RgnHandle clip = owned.get();
  // The clip is the visible structure less the content, so a frame can be redrawn at any time
  // without touching the content or the windows in front. It relies on visStruct from the last
  // layout.
  PortDiffRegion(e.visStruct, w->contRgn, clip);
  if (!PortEmptyRegion(clip)) {
    PortKeeper keep;
    UseScreenPort(clip);
    PaintFrame(w);
  }
}

// Works in three passes: save what each window showed, compute the visible regions from front to
// back, then paint only what is newly visible. Windows in contentLost get their whole visible
// content erased and marked for update; callers pass the windows whose pixels no longer match,
// such as one moved or resized.
void Relayout(const std::vector<WindowPtr>& contentLost) {
  if (!ScreenReady()) return;
  // After a layout that could not be finished nothing showed before: all is drawn. One that
  // stops on the way is made whole by the next.
  const bool whole = gLayoutPending;
  gLayoutPending = true;
  // What each window showed before. The working regions are owned: memory that runs out on the
  // way leaks none of them.
  std::map<WindowPtr, OwnedRegion> old;
  for (WindowPtr w : gWindows) {
    OwnedRegion& r = old[w];
    r.reset(PortNewRegion());
    auto it = gExtra.find(w);
    // When the last layout was left unfinished the saved region stays empty, so the differences
    // below come out as everything visible.
    if (!whole && it != gExtra.end() && it->second.visCont) PortCopyRegion(it->second.visCont, r.get());
  }
  OwnedRegion oldDesktopOwned(PortNewRegion());
  RgnHandle oldDesktop = oldDesktopOwned.get();
  if (gDesktop) {
    if (!whole) PortCopyRegion(gDesktop, oldDesktop);
  } else {
    gDesktop = PortNewRegion();
  }

  OwnedRegion screenOwned(PortNewRegion());
  RgnHandle screen = screenOwned.get();
  Rect all = ScreenBounds();
  SetRectRgn(screen, all);
  OwnedRegion coveredOwned(PortNewRegion());
  RgnHandle covered = coveredOwned.get();
  Rect bar{0, 0, std::min<SInt16>(kMenuBarHeight, all.bottom), all.right};
  // The menu bar counts as covered before any window is looked at, so no window is ever shown or
  // painted there.
  SetRectRgn(covered, bar);
  for (WindowPtr w : gWindows) {
    ComputeStructure(w);
    Extra& e = ExtraOf(w);
    // A hidden window gets empty visible regions and adds nothing to covered, so whatever lies
    // behind it shows.
    if (!w->visible) {
      PortSetEmptyRegion(e.visStruct);
      PortSetEmptyRegion(e.visCont);
      continue;
    }
    PortSectRegion(w->strucRgn, screen, e.visStruct);
    PortDiffRegion(e.visStruct, covered, e.visStruct);
    PortSectRegion(w->contRgn, e.visStruct, e.visCont);
    // Must come after the window's own visible region is worked out, or it would cover itself. For
    // a front window spanning 0 to 100 and one behind spanning 50 to 150 at the same height, the
    // second keeps 100 to 150.
    PortUnionRegion(covered, w->strucRgn, covered);
  }
  PortDiffRegion(screen, covered, gDesktop);
  // What became visible gets drawn: desktop, frames, and content as update.
  OwnedRegion exposedOwned(PortNewRegion());
  RgnHandle exposed = exposedOwned.get();
  PortDiffRegion(gDesktop, oldDesktop, exposed);
  EraseGlobal(exposed, kDesktopColor);
  for (WindowPtr w : gWindows) {
    Extra& e = ExtraOf(w);
    bool lost = std::find(contentLost.begin(), contentLost.end(), w) != contentLost.end();
    if (lost) {
      PortCopyRegion(e.visCont, exposed);
      // Replaced, not merged: updateRgn is global, so after a move the old region would describe
      // the old place.
      PortCopyRegion(e.visCont, w->updateRgn);
    } else {
      // Only the part that was not visible before is erased and added to the update region; pixels
      // that stayed visible are kept as they are.
      PortDiffRegion(e.visCont, old[w].get(), exposed);
      PortUnionRegion(w->updateRgn, exposed, w->updateRgn);
    }
    EraseGlobal(exposed, kWhite);
    // The port follows the new layout even for hidden windows, whose visible region is then empty.
    AttachPort(w);
    if (w->visible) DrawFrame(w);
  }
  gLayoutPending = false;
}

namespace {

// The screen after a window went: laid out now, or whole at the next request for an event when
// memory runs out, so that taking a window away never fails.
void RelayoutOrLater() noexcept {
  try {
    Relayout();
    // Comes after the layout because the frames it redraws are clipped by the visible regions that
    // the layout has just computed.
    UpdateActivation();
  } catch (const std::bad_alloc&) {
    gLayoutPending = true;
  }
}

// Made at the next request for an event: a failure leaves it for the one after.
void SettlePendingLayout() {
  if (!gLayoutPending) return;
  try {
    Relayout();
    UpdateActivation();
  } catch (const std::bad_alloc&) {
    gLayoutPending = true;
  }
}

}  // namespace

bool ModalLayerShowing() {
  return std::any_of(gWindows.begin(), gWindows.end(),
                     [](WindowPtr w) { return w->visible && w->layer == WindowLayer::kModal; });
}

bool ProgramActive() { return true; }

// Picks the front visible window that is not floating and, if it changed, queues a deactivate and
// then an activate event, updates the highlight and redraws both frames. Floating windows only
// change their look here and get no events. It should follow Relayout, as all callers that change
// the list or visibility do.
void UpdateActivation() {
  WindowPtr want = nullptr;
  for (WindowPtr w : gWindows) {
    if (!w->visible || w->layer == WindowLayer::kFloating) continue;
    want = w;
    break;
  }
  // Floating palettes look active while nothing modal is up.
  bool modal = ModalLayerShowing();
  for (WindowPtr w : gWindows) {
    if (w->layer != WindowLayer::kFloating) continue;
    bool hl = w->visible && ProgramActive() && !modal;
    if (w->hilited != hl) {
      w->hilited = hl;
      DrawFrame(w);
    }
  }
  // Repeated calls without a change in front queue nothing, which is why GenerateEvent can call
  // this at each request.
  if (want == gActive) return;
  // Both events are queued before anything changes: a failure leaves the change to be made again.
  WindowPtr was = gActive && Known(gActive) ? gActive : nullptr;
  const std::size_t queued = gActivations.size();
  try {
    if (was) gActivations.push_back({was->id, false});
    if (want) gActivations.push_back({want->id, true});
  } catch (const std::bad_alloc&) {
    // Takes back the deactivate event if the activate event could not be added, so that the retry
    // does not queue it twice.
    gActivations.resize(queued);
    throw;
  }
  gActive = want;
  if (was) was->hilited = false;
  if (want) want->hilited = true;
  if (was) DrawFrame(was);
  if (want) DrawFrame(want);
}

namespace {
bool gModalUpdatesOnly = false;
}

// While on, GenerateEvent passes over windows outside the modal layer. Their update regions are
// kept, so those updates are delivered once this is off again.
void RestrictUpdatesToModal(bool on) { gModalUpdatesOnly = on; }

// Offers activation events first, then updates. Updates are not queued: each request walks the
// windows from front to back and reports the first one with a visible area to redraw. With remove
// false the same event is found again at the next call, since neither the queue entry nor the
// handed out mark changes.
Boolean GenerateEvent(SInt16 mask, EventRecord* event, Boolean remove) {
  if (UInt16(mask) & activMask) {
    // A change of the window in front that memory running out kept from being queued (a window
    // shown or gone meanwhile) is made now: otherwise the window left in front would never be
    // activated.
    try {
      UpdateActivation();
    } catch (const std::bad_alloc&) {
    }
    while (!gActivations.empty() && !WindowFromId(gActivations.front().id)) gActivations.pop_front();
    if (!gActivations.empty()) {
      Activation a = gActivations.front();
      if (remove) gActivations.pop_front();
      *event = EventRecord{};
      event->what = activateEvt;
      event->message = a.id;
      event->modifiers = a.activate ? activeFlag : 0;
      return true;
    }
  }
  if (!(UInt16(mask) & updateMask)) return false;
  SettlePendingLayout();
  // Only a request that takes events may drop the ignored region; a mere look at the next event
  // must not use up an update.
  if (remove && gUpdateHandedOut) {
    WindowPtr last = WindowFromId(gUpdateHandedOut);
    if (last && !gUpdateBegun) PortSetEmptyRegion(last->updateRgn);
    gUpdateHandedOut = 0;
  }
  for (WindowPtr w : gWindows) {
    if (!w->visible) continue;
    if (gModalUpdatesOnly && w->layer != WindowLayer::kModal) continue;
    Extra& e = ExtraOf(w);
    // Set by ChangeUpdate when it lacked the memory to record an added area; the whole visible
    // content stands in for it.
    if (w->updateWhole) {
      PortCopyRegion(e.visCont, w->updateRgn);
      w->updateWhole = false;
    }
    // Covered parts are dropped here for good, which loses nothing: when they are uncovered,
    // Relayout finds them newly visible and adds them again.
    PortSectRegion(w->updateRgn, e.visCont, w->updateRgn);
    if (PortEmptyRegion(w->updateRgn)) continue;
    *event = EventRecord{};
    event->what = updateEvt;
    event->message = w->id;
    if (remove) {
      gUpdateHandedOut = w->id;
      gUpdateBegun = false;
    }
    return true;
  }
  return false;
}

}  // namespace internal

// Returns null for zero and for closed windows, since listed windows have ids from 1 up.
// GenerateEvent relies on this to discard stale activations.
WindowPtr WindowFromId(UInt32 id) {
  for (WindowPtr w : gWindows)
    if (w->id == id) return w;
  return nullptr;
}

std::string WindowTitleUtf8(WindowPtr window) { return Known(window) ? MacRomanToUtf8(window->title) : ""; }

// Compares in UTF-8, converting each stored Mac Roman title. With several matches the front one
// wins, and hidden windows are not considered.
WindowPtr FindWindowByTitle(const std::string& utf8Title) {
  for (WindowPtr w : gWindows)
    if (w->visible && MacRomanToUtf8(w->title) == utf8Title) return w;
  return nullptr;
}

// This and the other rectangle functions give an empty rectangle when the part does not exist, so
// a hit test on the result fails without a separate check.
Rect CloseBoxRect(WindowPtr w) { return Known(w) && w->hasTitleBar && w->goAwayFlag ? BoxAt(w, false) : Rect{}; }
Rect ZoomBoxRect(WindowPtr w) { return Known(w) && w->hasTitleBar && w->hasZoom ? BoxAt(w, true) : Rect{}; }
Rect GrowBoxRect(WindowPtr w) {
  if (!Known(w) || !w->hasGrow) return Rect{};
  // The grow box lies inside the content, in its bottom right corner, so hit testing has to look
  // for it before answering inContent.
  return Rect{SInt16(w->content.bottom - kGrowBoxSize), SInt16(w->content.right - kGrowBoxSize), w->content.bottom,
              w->content.right};
}
Rect TitleBarRect(WindowPtr w) { return Known(w) && w->hasTitleBar ? InteriorTitle(w) : Rect{}; }

// Empties only the queue; the active window and the highlights stay, so no new events arise until
// the front window changes.
void ForgetActivations() { gActivations.clear(); }

namespace {

// Follows the mouse with a grey outline until the button is released, then reports the total
// movement in delta. The outline is drawn in exclusive-or mode: a second drawing of the same
// rectangle removes it, so every draw must be paired with one at the same place. With grow set,
// only the right and bottom edges move.
void TrackOutline(const Rect& start, Point from, const Rect& limit, bool grow, const Rect& sizeLimits, Point* delta) {
  PortKeeper keep;
  Rect clipRect = ClientRect();
  auto draw = [&](const Rect& r) {
    UseScreenPortRect(clipRect);
    PortPenMode(patXor);
    PortPenPattern(&qd.gray);
    PortFrameRect(&r);
  };
  auto outlineFor = [&](Point d) {
    Rect r = start;
    if (grow) {
      r.right = SInt16(r.right + d.h);
      r.bottom = SInt16(r.bottom + d.v);
    } else {
      PortOffsetRect(&r, d.h, d.v);
    }
    return r;
  };
  auto pin = [&](Point p) {
    // The right and bottom edges are exclusive, hence the minus 1. The inner max keeps the upper
    // bound from falling below the lower one for an empty limit, which clamp does not allow.
    p.h = std::clamp<SInt16>(p.h, limit.left, SInt16(std::max<int>(limit.left, limit.right - 1)));
    p.v = std::clamp<SInt16>(p.v, limit.top, SInt16(std::max<int>(limit.top, limit.bottom - 1)));
    return p;
  };
  // Clamps the resulting size and turns it back into a movement. With a width of 200, a movement
  // of -180 and a minimum of 64, the width of 20 becomes 64 and the movement -136. In sizeLimits,
  // left and top hold the minimum width and height, right and bottom the maximum.
  auto clampSize = [&](Point d) {
    if (!grow) return d;
    int w = start.right - start.left + d.h, h = start.bottom - start.top + d.v;
    w = std::clamp<int>(w, sizeLimits.left, std::max<int>(sizeLimits.left, sizeLimits.right));
    h = std::clamp<int>(h, sizeLimits.top, std::max<int>(sizeLimits.top, sizeLimits.bottom));
    return Point{SInt16(h - (start.bottom - start.top)), SInt16(w - (start.right - start.left))};
  };
  Point d{};
  Rect shown = outlineFor(d);
  draw(shown);
  while (PortButton()) {
    // The mouse is read with the screen port current, because from and limit are in global
    // coordinates.
    PortSetPort(ScreenPort());
    Point now;
    PortGetMouse(&now);
    now = pin(now);
    Point nd = clampSize(Point{SInt16(now.v - from.v), SInt16(now.h - from.h)});
    // Without this the outline would be removed and redrawn on every pass and flicker while the
    // mouse rests.
    if (nd == d) continue;
    draw(shown);
    d = nd;
    shown = outlineFor(d);
    draw(shown);
  }
  draw(shown);
  *delta = d;
}

}  // namespace
}  // namespace vlui

using namespace vlui;
using namespace vlui::internal;

// ---- Making and releasing -----------------------------------------------------------------------

namespace vlui::internal {

namespace {

// The window leaves the list, the activation and the visible regions kept for it.
void TakeOffScreen(WindowPtr w) {
  // UnmadeWindow can call this at any stage of the set-up, so each step also copes with a window
  // that is not in the list, not active and has no regions kept for it.
  Remove(w);
  if (gActive == w) gActive = nullptr;
  if (auto it = gExtra.find(w); it != gExtra.end()) {
    PortFreeRegion(it->second.visStruct);
    PortFreeRegion(it->second.visCont);
    gExtra.erase(it);
  }
}

// Its regions and port go; it is no window from now on.
void ReleaseWindowParts(WindowPtr w) {
  // The port must stop being current before it is closed below, or later drawing would go through
  // a port that no longer exists.
  if (PortCurrentPort() == w) PortSetPort(nullptr);
  PortFreeRegion(w->strucRgn);
  PortFreeRegion(w->contRgn);
  PortFreeRegion(w->updateRgn);
  w->strucRgn = w->contRgn = w->updateRgn = nullptr;
  PortClosePort(w);
  w->id = 0;
}

// Gives back what SetUpWindow made of a window when memory ran out part-way (the window record
// itself is its maker's), asking for no memory: the window is off the list and holds nothing.
class UnmadeWindow {
 public:
  explicit UnmadeWindow(WindowPtr w) : w(w) {}
  ~UnmadeWindow() {
    if (!w) return;
    TakeOffScreen(w);
    ReleaseWindowParts(w);
  }
  UnmadeWindow(const UnmadeWindow&) = delete;
  UnmadeWindow& operator=(const UnmadeWindow&) = delete;
  // The window is made: it stays.
  WindowPtr Made() {
    WindowPtr made = w;
    w = nullptr;
    return made;
  }

 private:
  WindowPtr w;
};

}  // namespace

// Builds the window in a record that the caller supplies. Failure shows as null or as bad_alloc,
// and in both cases the destructor of unmade takes the window apart again; only Made at the end
// lets it stay.
WindowPtr SetUpWindow(WindowPtr w, const Rect* bounds, const std::string& title, Boolean visible, SInt16 procID,
                      WindowPtr behind, Boolean goAwayFlag, SInt32 refCon) {
  UnmadeWindow unmade(w);
  ApplyProc(w, procID);
  w->content = *bounds;
  // Bounds given the wrong way round become an empty width or height, so later sizes are never
  // negative.
  if (w->content.right < w->content.left) w->content.right = w->content.left;
  if (w->content.bottom < w->content.top) w->content.bottom = w->content.top;
  w->title = title;
  w->goAwayFlag = goAwayFlag && w->hasTitleBar;
  w->refCon = refCon;
  w->id = gNextId++;
  if (gNextId == 0) gNextId = 1;
  PortOpenPort(w);
  w->portRect = Rect{0, 0, SInt16(w->content.bottom - w->content.top), SInt16(w->content.right - w->content.left)};
  w->strucRgn = PortNewRegion();
  w->contRgn = PortNewRegion();
  w->updateRgn = PortNewRegion();
  // Returning here runs the destructor of unmade, so the regions that were made are released.
  if (!w->visRgn || !w->clipRgn || !w->strucRgn || !w->contRgn || !w->updateRgn) return nullptr;
  w->userState = w->content;
  w->stdState = DefaultStdState(w);
  // Has to precede Relayout, which handles listed windows only, and follow ApplyProc, which sets
  // the layer that decides the place.
  Insert(w, behind);
  w->visible = visible;
  ComputeStructure(w);
  AttachPort(w);
  if (visible) {
    // If memory runs out in here, the window is removed again while gLayoutPending stays set, so
    // the next event request repaints the screen without it.
    Relayout({w});
    UpdateActivation();
  }
  PortSetPort(w);
  return unmade.Made();
}

}  // namespace vlui::internal

static WindowPtr MakeWindow(void* storage, const Rect* bounds, const std::string& title, Boolean visible, SInt16 procID,
                            WindowPtr behind, Boolean goAwayFlag, SInt32 refCon) {
  if (!ScreenReady() || !bounds) return nullptr;
  WindowPtr w = storage ? new (storage) WindowRecord() : new (std::nothrow) WindowRecord();
  if (!w) return nullptr;
  // Remembers who owns the memory: null means the caller's storage. PortDisposeWindow uses it to
  // choose between delete and a bare destructor call.
  w->ownedStorage = storage ? nullptr : w;
  // A window that could not be set up, memory having run out, is given back whole: null answers.
  WindowPtr made = nullptr;
  try {
    made = SetUpWindow(w, bounds, title, visible, procID, behind, goAwayFlag, refCon);
  } catch (const std::bad_alloc&) {
  }
  if (!made) {
    if (storage)
      w->~WindowRecord();
    else
      delete w;
  }
  return made;
}

WindowPtr PortNewWindow(void* storage, const Rect* bounds, ConstStringPtr title, Boolean visible, SInt16 procID,
                        WindowPtr behind, Boolean goAwayFlag, SInt32 refCon) {
  return MakeWindow(storage, bounds, title ? PStrToStd(title) : std::string(), visible, procID, behind, goAwayFlag,
                    refCon);
}

WindowPtr PortNewCWindow(void* storage, const Rect* bounds, ConstStringPtr title, Boolean visible, SInt16 procID,
                         WindowPtr behind, Boolean goAwayFlag, SInt32 refCon) {
  return PortNewWindow(storage, bounds, title, visible, procID, behind, goAwayFlag, refCon);
}

WindowPtr PortGetNewWindow(SInt16 windowID, void* storage, WindowPtr behind) {
  Handle h = PortLoadResource(FourCC("WIND"), windowID);
  vlres::WindowTemplate t;
  if (!h || !vlres::ParseWindow(h, &t)) return nullptr;
  return MakeWindow(storage, &t.bounds, t.title, t.visible, t.procId, behind, t.goAway, t.refCon);
}

WindowPtr PortGetNewCWindow(SInt16 windowID, void* storage, WindowPtr behind) {
  return PortGetNewWindow(windowID, storage, behind);
}

// Releases what the window holds but not the record, which still belongs to its owner. The window
// leaves the list before the layout, so the area it covered is computed as exposed; its own
// regions go last.
void PortCloseWindow(WindowPtr window) {
  if (!Known(window)) return;
  // Done while the window is still in the list and its port is open.
  KillControlsOf(window);
  bool wasVisible = window->visible;
  TakeOffScreen(window);
  if (wasVisible) RelayoutOrLater();
  ReleaseWindowParts(window);
}

void PortDisposeWindow(WindowPtr window) {
  if (!Known(window) || DisposeIfDialog(window)) return;
  // Read before the window is closed; the closing call leaves the record in place, and only then
  // is it destroyed in the way that fits its storage.
  void* owned = window->ownedStorage;
  PortCloseWindow(window);
  if (owned) {
    delete window;
  } else {
    window->~WindowRecord();
  }
}

void PortSetWindowLayer(WindowPtr window, WindowLayer layer) {
  if (!Known(window) || window->layer == layer) return;
  // The window must leave the list before its layer changes, or the list would be out of rank
  // order when Insert searches it. It ends up in front within its new layer.
  Remove(window);
  window->layer = layer;
  Insert(window, kFirstWindowOfClass);
  Relayout({window});
  UpdateActivation();
}

// ---- Attributes -----------------------------------------------------------------------------

void PortSetWTitle(WindowPtr window, ConstStringPtr title) {
  if (!Known(window)) return;
  window->title = title ? PStrToStd(title) : std::string();
  DrawFrame(window);
}

void PortGetWTitle(WindowPtr window, StringPtr title) {
  if (!title) return;
  if (!Known(window)) {
    title[0] = 0;
    return;
  }
  PStrFromStd(window->title, title);
}

void PortSetWRefCon(WindowPtr window, SInt32 refCon) {
  if (Known(window)) window->refCon = refCon;
}
SInt32 PortGetWRefCon(WindowPtr window) { return Known(window) ? window->refCon : 0; }
void PortSetWindowObject(WindowPtr window, void* object) {
  if (Known(window)) window->object = object;
}
void* PortFindWindowObject(WindowPtr window) { return Known(window) ? window->object : nullptr; }
void* PortNativeWindow(WindowPtr window) { return Known(window) ? window : nullptr; }

// ---- Showing, ordering, activation ------------------------------------------------------------

void PortShowWindow(WindowPtr window) { PortShowHide(window, true); }
void PortHideWindow(WindowPtr window) { PortShowHide(window, false); }

void PortShowHide(WindowPtr window, Boolean show) {
  if (!Known(window) || window->visible == show) return;
  window->visible = show;
  if (show) PortSetEmptyRegion(window->updateRgn);
  // A window that is shown has no pixels on screen, so all its content is marked for update. For
  // hiding no window is passed: those behind get an update only for what is uncovered.
  Relayout(show ? std::vector<WindowPtr>{window} : std::vector<WindowPtr>{});
  UpdateActivation();
  if (show) vlui::internal::NoteWindowShown(window);
}

// Moves the window to the front of its own layer only, so a document window stays behind floating
// and modal ones. Content that was already visible is not redrawn.
void PortBringToFront(WindowPtr window) {
  if (!Known(window)) return;
  Remove(window);
  Insert(window, kFirstWindowOfClass);
  Relayout();
  UpdateActivation();
}

void PortSelectWindow(WindowPtr window) { PortBringToFront(window); }

void PortSendBehind(WindowPtr window, WindowPtr behindWindow) {
  if (!Known(window)) return;
  Remove(window);
  // The window has just left the list, so passing it as its own behind would not be found and
  // would send it to the front; null places it last in its layer instead.
  Insert(window, behindWindow == window ? nullptr : behindWindow);
  Relayout();
  UpdateActivation();
}

// May return a floating or modal window; PortFrontNonFloatingWindow applies the same rule that
// chooses the active window.
WindowPtr PortFrontWindow() {
  for (WindowPtr w : gWindows)
    if (w->visible) return w;
  return nullptr;
}

WindowPtr PortFrontNonFloatingWindow() {
  for (WindowPtr w : gWindows)
    if (w->visible && w->layer != WindowLayer::kFloating) return w;
  return nullptr;
}

WindowPtr PortActiveWindow() { return Known(gActive) ? gActive : nullptr; }
WindowPtr PortGetWindowList() { return gWindows.empty() ? nullptr : gWindows.front(); }
WindowPtr PortGetNextWindow(WindowPtr window) { return Known(window) ? window->nextWindow : nullptr; }

// Changes the look only: no event is queued and the active window stays the same, so a later
// UpdateActivation may set the highlight anew.
void PortHiliteWindow(WindowPtr window, Boolean hilite) {
  if (!Known(window) || window->hilited == hilite) return;
  window->hilited = hilite;
  DrawFrame(window);
}

Boolean PortIsWindowVisible(WindowPtr window) { return Known(window) && window->visible; }
Boolean PortIsWindowHilited(WindowPtr window) { return Known(window) && window->hilited; }
Boolean PortIsWindow(WindowPtr window) { return Known(window); }

// ---- Hit testing ------------------------------------------------------------------------------

SInt16 PortFindWindow(Point where, WindowPtr* window) {
  if (window) *window = nullptr;
  if (!ScreenReady()) return inDesk;
  Rect all = ScreenBounds();
  // Tested before the windows because the layout never lets one show in the menu bar, even if its
  // structure reaches there.
  if (where.v >= 0 && where.v < kMenuBarHeight && where.h >= all.left && where.h < all.right) return inMenuBar;
  for (WindowPtr w : gWindows) {
    // The full structure is enough here, without the visible region: the walk goes from front to
    // back, so the first window hit is the one seen at that point.
    if (!w->visible || !PortPtInRegion(where, w->strucRgn)) continue;
    if (window) *window = w;
    // The boxes answer only in a highlighted window. In others a click on the close box counts as
    // inDrag and one on the grow box as inContent.
    bool live = w->hilited;
    if (PortPtInRect(where, &w->content)) {
      Rect grow = GrowBoxRect(w);
      if (live && PortPtInRect(where, &grow)) return inGrow;
      return inContent;
    }
    if (w->hasTitleBar) {
      Rect close = CloseBoxRect(w), zoom = ZoomBoxRect(w);
      if (live && PortPtInRect(where, &close)) return inGoAway;
      if (live && PortPtInRect(where, &zoom)) return w->zoomed ? inZoomIn : inZoomOut;
      return inDrag;
    }
    // The border of a window without a title bar counts as content, since there is nothing to drag
    // it by.
    return inContent;
  }
  return inDesk;
}

// ---- Moving and sizing --------------------------------------------------------------------------

void PortMoveWindow(WindowPtr window, SInt16 h, SInt16 v, Boolean front) {
  if (!Known(window)) return;
  if (h != window->content.left || v != window->content.top) {
    PortOffsetRect(&window->content, h - window->content.left, v - window->content.top);
    // While the window is not zoomed, the user state follows each move, so zooming in later
    // returns to the latest place. Moves while zoomed leave it alone.
    if (!window->zoomed) window->userState = window->content;
    // Passing the window marks all its visible content for redrawing; its pixels are not copied to
    // the new place.
    Relayout({window});
  }
  if (front) PortSelectWindow(window);
}

void PortSizeWindow(WindowPtr window, SInt16 width, SInt16 height, Boolean) {
  if (!Known(window)) return;
  width = std::max<SInt16>(width, 1);
  height = std::max<SInt16>(height, 1);
  if (width == window->content.right - window->content.left && height == window->content.bottom - window->content.top)
    return;
  window->content.right = SInt16(window->content.left + width);
  window->content.bottom = SInt16(window->content.top + height);
  if (!window->zoomed) window->userState = window->content;
  Relayout({window});
}

// Limits a content origin so that part of the window stays in reach. For a client area 640 wide
// from 0, h is held between -200 and 592; with a client bottom of 480, v is at most 472.
void PortCall6317(Point* where) {
  if (!where || !ScreenReady()) return;
  Rect client = ClientRect();
  SInt16 minTop = SInt16(client.top + kFloatTitleBarHeight + 1);
  SInt16 maxTop = SInt16(std::max<int>(minTop, client.bottom - 8));
  where->v = std::clamp(where->v, minTop, maxTop);
  SInt16 maxLeft = SInt16(std::max<int>(client.left, client.right - 48));
  where->h = std::clamp(where->h, SInt16(client.left - 200), maxLeft);
}

void PortDragWindow(WindowPtr window, Point startPt, const Rect* limit) {
  if (!Known(window)) return;
  // With the command key held the window is dragged without coming to the front.
  bool command = (CurrentModifiers() & cmdKey) != 0;
  if (!command) PortSelectWindow(window);
  Rect bounds = limit && !PortEmptyRect(limit) ? *limit : ClientRect();
  Point d{};
  TrackOutline(StructureFor(window, window->content), startPt, bounds, false, Rect{}, &d);
  if (d.h == 0 && d.v == 0) return;
  Point to{SInt16(window->content.top + d.v), SInt16(window->content.left + d.h)};
  PortCall6317(&to);
  // The whole title bar stays below the menu bar.
  to.v = std::max<SInt16>(to.v, SInt16(ClientRect().top + TitleHeight(window) + 1));
  PortMoveWindow(window, to.h, to.v, false);
}

// Returns the new size with the height in the upper 16 bits and the width in the lower, or zero
// when nothing changed: 300 wide by 200 high gives 200 * 65536 + 300 = 13107500. The window itself
// is not resized; the caller passes the size on to PortSizeWindow.
SInt32 PortGrowWindow(WindowPtr window, Point startPt, const Rect* sizeRect) {
  if (!Known(window)) return 0;
  Rect client = ClientRect();
  Rect limits = sizeRect ? *sizeRect
                         : Rect{kMinWindowHeight, kMinWindowWidth, SInt16(client.bottom - client.top),
                                SInt16(client.right - client.left)};
  limits.left = std::max<SInt16>(limits.left, 1);
  limits.top = std::max<SInt16>(limits.top, 1);
  Point d{};
  TrackOutline(window->content, startPt, ScreenBounds(), true, limits, &d);
  if (d.h == 0 && d.v == 0) return 0;
  SInt32 width = window->content.right - window->content.left + d.h;
  SInt32 height = window->content.bottom - window->content.top + d.v;
  return (height << 16) | (width & 0xFFFF);
}

// Inverts the box while the mouse is inside it and returns whether it was inside at the last
// sample. The loop body runs before the button is tested, so a quick click that is already over
// still counts.
static Boolean TrackBoxRect(WindowPtr window, const Rect& box) {
  if (PortEmptyRect(&box)) return false;
  bool inside = false, shown = false;
  auto show = [&](bool on) {
    if (on == shown) return;
    shown = on;
    PortKeeper keep;
    UseScreenPortRect(box);
    PortInvertRect(&box);
  };
  PortKeeper keep;
  do {
    PortSetPort(ScreenPort());
    Point now;
    PortGetMouse(&now);
    inside = PortPtInRect(now, &box);
    show(inside);
  } while (PortButton());
  // Inverting again restores the pixels if the button was released inside the box.
  show(false);
  (void)window;
  return inside;
}

Boolean PortTrackGoAway(WindowPtr window, Point) { return Known(window) && TrackBoxRect(window, CloseBoxRect(window)); }

Boolean PortTrackBox(WindowPtr window, Point, SInt16 part) {
  if (!Known(window)) return false;
  Rect box = part == inGoAway ? CloseBoxRect(window) : ZoomBoxRect(window);
  return TrackBoxRect(window, box);
}

// Swaps content between the user and the standard state. A part that does not fit the current
// state does nothing at all, and does not bring the window forward either.
void PortZoomWindow(WindowPtr window, SInt16 part, Boolean front) {
  if (!Known(window)) return;
  if (part == inZoomOut && !window->zoomed) {
    // Saved here so that zooming in can restore the exact rectangle.
    window->userState = window->content;
    window->content = window->stdState;
    window->zoomed = true;
  } else if (part == inZoomIn && window->zoomed) {
    window->content = window->userState;
    window->zoomed = false;
  } else {
    return;
  }
  Relayout({window});
  if (front) PortSelectWindow(window);
}

void PortSetWindowStandardState(WindowPtr window, const Rect* state) {
  if (Known(window) && state) window->stdState = *state;
}
void PortSetWindowUserState(WindowPtr window, const Rect* state) {
  if (Known(window) && state) window->userState = *state;
}
Boolean PortIsWindowZoomed(WindowPtr window) { return Known(window) && window->zoomed; }

// ---- Updates --------------------------------------------------------------------------------

static void LocalToGlobalRgn(WindowPtr w, RgnHandle rgn) {
  // The opposite shift to the one in SetVisible: callers give regions in port coordinates, while
  // update regions are kept global.
  PortOffsetRegion(rgn, SInt16(w->content.left - w->portRect.left), SInt16(w->content.top - w->portRect.top));
}

// Adds a local region to the update region (add) or takes it out. Never fails: without the
// memory to record an added area, the whole content is drawn at the next update; an area that
// cannot be taken out is simply drawn again.
static void ChangeUpdate(WindowPtr window, RgnHandle rgn, bool add) noexcept {
  if (!Known(window) || !rgn) return;
  try {
    OwnedRegion owned(PortNewRegion());
    RgnHandle g = owned.get();
    PortCopyRegion(rgn, g);
    LocalToGlobalRgn(window, g);
    if (add) {
      // Limits the addition to the content but not to its visible part; GenerateEvent does the
      // latter when it looks for an update.
      PortSectRegion(g, window->contRgn, g);
      PortUnionRegion(window->updateRgn, g, window->updateRgn);
    } else {
      PortDiffRegion(window->updateRgn, g, window->updateRgn);
    }
  } catch (const std::bad_alloc&) {
    if (add) window->updateWhole = true;
  }
}

static void ChangeUpdate(WindowPtr window, const Rect* r, bool add) noexcept {
  if (!Known(window) || !r) return;
  try {
    OwnedRegion rgn(PortNewRegion());
    PortRectRegion(rgn.get(), r);
    // The region version handles its own lack of memory, so the catch below serves only the making
    // of this temporary region.
    ChangeUpdate(window, rgn.get(), add);
  } catch (const std::bad_alloc&) {
    if (add) window->updateWhole = true;
  }
}

void PortInvalRect(WindowPtr window, const Rect* r) { ChangeUpdate(window, r, true); }
void PortInvalRgn(WindowPtr window, RgnHandle rgn) { ChangeUpdate(window, rgn, true); }
void PortValidRect(WindowPtr window, const Rect* r) { ChangeUpdate(window, r, false); }
void PortValidRgn(WindowPtr window, RgnHandle rgn) { ChangeUpdate(window, rgn, false); }

// The current port need not be a window. The cast pointer is only compared with the list before
// use, so for any other port the call does nothing.
void PortInvalWindowRect(const Rect* r) { PortInvalRect(static_cast<WindowPtr>(PortCurrentPort()), r); }
void PortValidWindowRect(const Rect* r) { PortValidRect(static_cast<WindowPtr>(PortCurrentPort()), r); }

// Narrows drawing to the visible part of the update region, then empties that region. Areas
// invalidated while the program draws therefore collect as a new update. PortEndUpdate has to
// follow, or drawing stays limited to the old area until something else resets visRgn.
void PortBeginUpdate(WindowPtr window) {
  if (!Known(window)) return;
  RgnHandle vis = PortNewRegion();
  // Must precede the emptying below, which destroys the region this reads.
  PortSectRegion(ExtraOf(window).visCont, window->updateRgn, vis);
  SetVisible(window, vis);
  PortFreeRegion(vis);
  PortSetEmptyRegion(window->updateRgn);
  if (window->id == gUpdateHandedOut) gUpdateBegun = true;
}

void PortEndUpdate(WindowPtr window) {
  if (!Known(window)) return;
  SetVisible(window, ExtraOf(window).visCont);
}

void PortDrawWindowFrame(WindowPtr window) { DrawFrame(window); }

void PortDrawGrowIcon(WindowPtr window) {
  if (!Known(window) || !window->hasGrow || !window->visible) return;
  Rect box = GrowBoxRect(window);
  RgnHandle clip = PortNewRegion();
  PortRectRegion(clip, &box);
  // The box lies in the content, so a window in front may cover it; drawing through the screen
  // port needs this clip to leave that window alone.
  PortSectRegion(clip, ExtraOf(window).visCont, clip);
  {
    PortKeeper keep;
    UseScreenPort(clip);
    FillRect(box, kWhite);
    FillRect(Rect{box.top, box.left, box.bottom, SInt16(box.left + 1)}, kBlack);
    FillRect(Rect{box.top, box.left, SInt16(box.top + 1), box.right}, kBlack);
    // An inactive window shows only the two edge lines. The small square is drawn after the big
    // one, so it appears to lie on top.
    if (window->hilited) {
      Rect big{SInt16(box.top + 5), SInt16(box.left + 5), SInt16(box.bottom - 2), SInt16(box.right - 2)};
      Rect small{SInt16(box.top + 3), SInt16(box.left + 3), SInt16(box.top + 9), SInt16(box.left + 9)};
      FillRect(big, kWhite);
      FrameRect(big, kBlack);
      FillRect(small, kWhite);
      FrameRect(small, kBlack);
    }
  }
  PortFreeRegion(clip);
}

void PortGetWindowContentRect(WindowPtr window, Rect* r) {
  if (r) *r = Known(window) ? window->content : Rect{};
}

void PortGetWindowStructureRect(WindowPtr window, Rect* r) {
  if (r) *r = Known(window) ? StructureFor(window, window->content) : Rect{};
}

// In local coordinates, unlike the content and structure rectangles above, which are global. An
// unknown window gives an empty rectangle in all three.
void PortGetWindowPortBounds(WindowPtr window, Rect* r) {
  if (r) *r = Known(window) ? window->portRect : Rect{};
}
