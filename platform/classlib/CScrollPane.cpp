/*
 * Ties a panorama to up to two scroll bars. Arrow and page parts become a delta in PartDelta, are
 * cut to the bar's range by WithinBar and reach the panorama through Scroll; thumb drags arrive
 * with their delta already known. Both paths end in Calibrate, which sets the bars again from the
 * panorama's extent, span and position, so the panorama's position is what counts and the bars
 * follow it.
 */
#include "CScrollPane.h"

#include "CPanorama.h"
#include "CScrollBar.h"
#include "Unwinding.h"

namespace {
// A bar overlaps the interior's edge by one pixel, as the bars of a window overlap its frame.
constexpr SInt16 kBarRoom = kScrollBarWidth - 1;
}

CScrollPane::~CScrollPane() {
  // The panorama may have been installed in another pane since, and that link must stay.
  if (itsPanorama && itsPanorama->GetScrollPane() == this) itsPanorama->SetScrollPane(nullptr);
  itsPanorama = nullptr;
  // The bars are subviews and go with the pane; they must not call back meanwhile.
  if (itsHorizSBar) itsHorizSBar->SetScrollPane(nullptr);
  if (itsVertSBar) itsVertSBar->SetScrollPane(nullptr);
}

void CScrollPane::IScrollPane(CView* enclosure, CBureaucrat* supervisor, SInt16 w, SInt16 h, SInt16 hE, SInt16 vE,
                              SizingOption hS, SizingOption vS, Boolean hasHoriz, Boolean hasVert,
                              Boolean sizeBox) {
  Init(enclosure, supervisor, w, h, hE, vE, hS, vS);
  hasSizeBox = sizeBox;
  // A bar is the pane's once it is made whole; one that fails part-way goes, control and all.
  if (hasHoriz) {
    Owned<CScrollBar> bar(new CScrollBar);
    // The bar stops short of the corner when a vertical bar or a size box needs it; otherwise it
    // runs the full width.
    SInt16 length = SInt16(width - ((hasVert || sizeBox) ? kBarRoom : 0));
    bar->IScrollBar(this, this, true, length, 0, SInt16(height - kScrollBarWidth));
    bar->SetScrollPane(this);
    itsHorizSBar = bar.release();
  }
  if (hasVert) {
    Owned<CScrollBar> bar(new CScrollBar);
    SInt16 length = SInt16(height - ((hasHoriz || sizeBox) ? kBarRoom : 0));
    bar->IScrollBar(this, this, false, length, SInt16(width - kScrollBarWidth), 0);
    bar->SetScrollPane(this);
    itsVertSBar = bar.release();
  }
}

void CScrollPane::GetInterior(LongRect* r) const {
  *r = frame;
  // A size box beside a single bar sits in that bar's strip and takes no more room. With no bars
  // at all it takes room on both sides.
  Boolean roomRight = itsVertSBar || (hasSizeBox && !itsHorizSBar);
  Boolean roomBottom = itsHorizSBar || (hasSizeBox && !itsVertSBar);
  if (roomRight) r->right -= kBarRoom;
  if (roomBottom) r->bottom -= kBarRoom;
}

void CScrollPane::GetInteriorLengths(SInt16* w, SInt16* h) const {
  LongRect r;
  GetInterior(&r);
  if (w) *w = ClampToShort(r.right - r.left);
  if (h) *h = ClampToShort(r.bottom - r.top);
}

void CScrollPane::InstallPanorama(CPanorama* panorama) {
  // The former panorama is told to let go, so that it does not keep pointing at a pane that no
  // longer scrolls it.
  if (itsPanorama && itsPanorama != panorama) itsPanorama->SetScrollPane(nullptr);
  itsPanorama = panorama;
  if (panorama) panorama->SetScrollPane(this);
  Calibrate();
}

void CScrollPane::AdjustScrollMax() {
  if (!itsPanorama) return;
  long extentH = 0, extentV = 0;
  itsPanorama->GetExtent(&extentH, &extentV);
  SInt16 spanH = 0, spanV = 0;
  itsPanorama->GetFrameSpan(&spanH, &spanV);
  // The range is the part that does not fit: an extent of 500 with a span of 120 gives 380, and an
  // extent of 80 gives 0.
  if (itsHorizSBar) itsHorizSBar->SetMaxValue(ClampToShort(extentH > spanH ? extentH - spanH : 0));
  if (itsVertSBar) itsVertSBar->SetMaxValue(ClampToShort(extentV > spanV ? extentV - spanV : 0));
}

void CScrollPane::Calibrate() {
  // Ranges come before values, so that each thumb is placed against the range that now applies.
  AdjustScrollMax();
  if (!itsPanorama) return;
  LongRect b;
  itsPanorama->GetBounds(&b);
  LongPt p;
  itsPanorama->GetPosition(&p);
  // Bars count from 0 while bounds may start elsewhere: position 30 with a left bound of -20 gives
  // 50.
  if (itsHorizSBar) itsHorizSBar->SetValue(ClampToShort(long(p.h) - b.left));
  if (itsVertSBar) itsVertSBar->SetValue(ClampToShort(long(p.v) - b.top));
}

void CScrollPane::Scroll(long h, long v, Boolean redraw) {
  if (!itsPanorama) return;
  itsPanorama->Scroll(h, v, redraw);
  Calibrate();
}

long CScrollPane::PartDelta(SInt16 part, Boolean horiz) const {
  SInt16 spanH = 1, spanV = 1;
  if (itsPanorama) itsPanorama->GetFrameSpan(&spanH, &spanV);
  long step = horiz ? hStep : vStep;
  long page = horiz ? long(spanH) - hOverlap : long(spanV) - vOverlap;
  // An overlap as large as the span would stop paging or turn it round: span 5 less overlap 8 is
  // -3, which becomes 1.
  if (page < 1) page = 1;
  switch (part) {
    case kControlUpButtonPart: return -step;
    case kControlDownButtonPart: return step;
    case kControlPageUpPart: return -page;
    case kControlPageDownPart: return page;
    default: return 0;
  }
}

namespace {
// The delta kept within the bar's range.
long WithinBar(const CScrollBar* bar, long delta) {
  // Without a bar there is no range to keep to. With one at 95 of at most 100, a delta of 10
  // becomes 5, and at 100 it becomes 0, so the callers do not scroll.
  if (!bar) return delta;
  long target = long(bar->GetValue()) + delta;
  if (target < bar->GetMinValue()) target = bar->GetMinValue();
  if (target > bar->GetMaxValue()) target = bar->GetMaxValue();
  return target - bar->GetValue();
}
}  // namespace

void CScrollPane::DoHorizScroll(SInt16 part) {
  long delta = WithinBar(itsHorizSBar, PartDelta(part, true));
  if (delta != 0) Scroll(delta, 0, true);
}

void CScrollPane::DoVertScroll(SInt16 part) {
  long delta = WithinBar(itsVertSBar, PartDelta(part, false));
  if (delta != 0) Scroll(0, delta, true);
}

void CScrollPane::DoThumbDragged(long hDelta, long vDelta) {
  if (itsPanorama && (hDelta != 0 || vDelta != 0)) itsPanorama->Scroll(hDelta, vDelta, true);
  // Runs even when nothing was scrolled, which puts the thumb back to where the panorama really
  // is.
  Calibrate();
}

void CScrollPane::SetSteps(SInt16 h, SInt16 v) {
  // At least 1, since a step of 0 would leave the arrows dead and a negative one would reverse
  // them.
  hStep = h < 1 ? 1 : h;
  vStep = v < 1 ? 1 : v;
}

void CScrollPane::GetSteps(SInt16* h, SInt16* v) const {
  if (h) *h = hStep;
  if (v) *v = vStep;
}

void CScrollPane::SetOverlaps(SInt16 h, SInt16 v) {
  hOverlap = h < 0 ? 0 : h;
  vOverlap = v < 0 ? 0 : v;
}

void CScrollPane::GetOverlaps(SInt16* h, SInt16* v) const {
  if (h) *h = hOverlap;
  if (v) *v = vOverlap;
}

void CScrollPane::ChangeSize(const Rect* delta, Boolean redraw) {
  // The inherited resize goes first, so that the ranges are worked out from the new sizes.
  CPane::ChangeSize(delta, redraw);
  Calibrate();
}

void CScrollPane::Draw(const Rect*) {
  // The corner between the bars stays blank.
  if (!hasSizeBox && !(itsHorizSBar && itsVertSBar)) return;
  Rect corner{SInt16(frame.bottom - kBarRoom), SInt16(frame.right - kBarRoom), ClampToShort(frame.bottom),
              ClampToShort(frame.right)};
  PortEraseRect(&corner);
}
