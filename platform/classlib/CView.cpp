/*
 * Passes clicks, drawing and state through a tree of views that share their window's port.
 * DispatchClick looks for the view under the mouse, prepares the port for it and calls its
 * DoClick; DrawAll does the same for Draw and then goes on to the subviews. Refresh only marks an
 * area of the window for a later update. Since views share one port, Prepare has to run before a
 * view draws or reads the mouse.
 */
#include "CView.h"

#include <algorithm>

#include "CMouseTask.h"
#include "CWindow.h"
#include "Cursors.h"
#include "Events.h"

CView* gLastViewHit = nullptr;
CView* gLastMouseView = nullptr;
int CView::activationDepth = 0;

PortStateKeeper::PortStateKeeper(GrafPtr port) : saved(PortCurrentPort()), kept(port) {
  // With a null port only the current port is kept and put back.
  if (!kept) return;
  origin = Point{kept->portRect.top, kept->portRect.left};
  // Freed here should the clip not be taken: the destructor runs only for a keeper made.
  OwnedRegion owned(PortNewRegion());
  // The clip is read from the current port, so the kept port is current for just that moment.
  PortSetPort(kept);
  PortGetClip(owned.get());
  PortSetPort(saved);
  clip = owned.release();
}

PortStateKeeper::~PortStateKeeper() {
  if (kept) {
    // Origin and clip are set in the current port, so the kept port comes first and the port that
    // was current before is put back last.
    PortSetPort(kept);
    PortSetOrigin(origin.h, origin.v);
    PortSetClip(clip);
    PortFreeRegion(clip);
  }
  PortSetPort(saved);
}

CView::~CView() {
  // Takes the last subview anew each time, because a subview's destructor removes it from this
  // list through RemoveSubview.
  while (!itsSubviews.empty()) {
    CView* sub = itsSubviews.back();
    sub->Dispose();
    // A subview whose Dispose did not take it out of the list is forgotten all the same.
    if (!itsSubviews.empty() && itsSubviews.back() == sub) itsSubviews.pop_back();
  }
  if (itsEnclosure) itsEnclosure->RemoveSubview(this);
  itsEnclosure = nullptr;
  if (gLastViewHit == this) gLastViewHit = nullptr;
  if (gLastMouseView == this) gLastMouseView = nullptr;
  // Commands go on to the supervisor, so the target does not point to a view that is gone.
  if (gCommandTarget == this) gCommandTarget = itsSupervisor;
}

void CView::IView(CView* enclosure, CBureaucrat* supervisor) {
  IBureaucrat(supervisor);
  if (itsEnclosure && itsEnclosure != enclosure) itsEnclosure->RemoveSubview(this);
  itsEnclosure = enclosure;
  if (enclosure) {
    // A view already in the list is not added twice, so a second call with the same enclosure does
    // no harm to the order.
    enclosure->AddSubview(this);
    macPort = enclosure->GetMacPort();
    active = enclosure->IsActive();
  }
}

CWindow* CView::GetWindow() const { return itsEnclosure ? itsEnclosure->GetWindow() : nullptr; }

void CView::SetMacPort(GrafPtr port) {
  macPort = port;
  for (CView* sub : itsSubviews) sub->SetMacPort(port);
}

void CView::AddSubview(CView* view) {
  if (view && std::find(itsSubviews.begin(), itsSubviews.end(), view) == itsSubviews.end())
    itsSubviews.push_back(view);
}

void CView::RemoveSubview(CView* view) {
  auto it = std::find(itsSubviews.begin(), itsSubviews.end(), view);
  if (it != itsSubviews.end()) itsSubviews.erase(it);
}

// Looks at this view first, then depth first in the order the subviews were added; with duplicate
// identifiers the first one met is returned.
CView* CView::FindViewByID(long id) {
  if (viewID == id) return this;
  for (CView* sub : itsSubviews)
    if (CView* found = sub->FindViewByID(id)) return found;
  return nullptr;
}

CView* CView::FindSubview(Point windowPt) {
  // The last added subview lies on top.
  for (auto it = itsSubviews.rbegin(); it != itsSubviews.rend(); ++it) {
    CView* sub = *it;
    if (!sub->IsVisible() || !sub->ContainsPoint(windowPt)) continue;
    CView* inner = sub->FindSubview(windowPt);
    return inner ? inner : sub;
  }
  return nullptr;
}

CView* CView::FindSubview(const std::function<Boolean(const CView*)>& test) {
  for (CView* sub : itsSubviews) {
    if (test(sub)) return sub;
    if (CView* found = sub->FindSubview(test)) return found;
  }
  return nullptr;
}

Boolean CView::ReallyVisible() const {
  for (const CView* v = this; v; v = v->itsEnclosure)
    if (!v->visible) return false;
  return true;
}

void CView::Show() {
  if (visible) return;
  visible = true;
  Refresh();
}

void CView::Hide() {
  if (!visible) return;
  // Must come before the flag is cleared, since Refresh does nothing for a hidden view. Show sets
  // the flag first for the same reason.
  Refresh();
  visible = false;
}

void CView::Activate() {
  active = true;
  ++activationDepth;
  // Goes through a copy of the list, so that a subview added or removed during the calls does not
  // upset the loop.
  for (CView* sub : std::vector<CView*>(itsSubviews)) sub->Activate();
  --activationDepth;
}

void CView::Deactivate() {
  active = false;
  ++activationDepth;
  for (CView* sub : std::vector<CView*>(itsSubviews)) sub->Deactivate();
  --activationDepth;
}

Boolean CView::ContainsPoint(Point windowPt) const {
  LongRect r = aperture;
  FrameToWindR(&r);
  LongPt p;
  QDToLongPt(windowPt, &p);
  return PtInLongRect(&p, &r);
}

CView* CView::FindClickTarget(Point windowPt) {
  // The last added subview lies on top. One that takes no clicks (a dialog's user item drawn
  // around its default button) does not hide the views beneath it.
  for (auto it = itsSubviews.rbegin(); it != itsSubviews.rend(); ++it) {
    CView* sub = *it;
    if (!sub->IsVisible() || !sub->ContainsPoint(windowPt)) continue;
    if (CView* inner = sub->FindClickTarget(windowPt)) return inner;
    if (sub->WantsClicks()) return sub;
  }
  return nullptr;
}

Boolean CView::DispatchClick(const EventRecord* event) {
  CView* hit = FindClickTarget(event->where);
  if (!hit) return false;
  // Set before DoClick, so that if the click disposes of the view, its destructor can clear the
  // pointer.
  gLastMouseView = hit;
  hit->Prepare();
  LongPt p;
  QDToLongPt(event->where, &p);
  hit->WindToFrame(&p);
  Point local;
  LongToQDPt(&p, &local);
  hit->DoClick(local, SInt16(event->modifiers), long(event->when));
  return true;
}

void CView::DoClick(Point, SInt16, long) {}

void CView::AdjustCursor(Point, RgnHandle) { PortSetArrowCursor(); }

void CView::MouseExited(Point) {}

// The origin is set before the clip, because the aperture is in the view's own coordinates. A view
// without a port leaves the current port as it is.
void CView::Prepare() {
  if (printingPort) {
    PortSetPort(printingPort);
    PortSetOrigin(0, 0);
    const Rect page = printingPort->portRect;
    PortClipRect(&page);
    return;
  }
  if (!macPort) return;
  PortSetPort(macPort);
  PortSetOrigin(ClampToShort(hOrigin), ClampToShort(vOrigin));
  Rect clip;
  LongToQDRect(&aperture, &clip);
  PortClipRect(&clip);
}

void CView::Refresh() {
  if (!ReallyVisible()) return;
  CWindow* window = GetWindow();
  if (!window) return;
  LongRect r = aperture;
  FrameToWindR(&r);
  Rect area;
  LongToQDRect(&r, &area);
  window->InvalidateArea(&area);
}

// The area and the aperture are compared in window coordinates, and the common part is then moved
// into the view's own for Draw. Subviews come after their enclosure and so draw over it; each
// makes its own test against the area. A hidden view stops the drawing of everything inside it.
void CView::DrawAll(const Rect* area) {
  if (!visible || !macPort) return;
  LongRect mine = aperture, wanted;
  FrameToWindR(&mine);
  QDToLongRect(area, &wanted);
  LongRect common;
  if (SectLongRect(&mine, &wanted, &common)) {
    Prepare();
    WindToFrameR(&common);
    Rect local;
    LongToQDRect(&common, &local);
    Draw(&local);
  }
  for (CView* sub : std::vector<CView*>(itsSubviews)) sub->DrawAll(area);
}

void CView::Draw(const Rect*) {}

void CView::DrawNow() {
  if (!ReallyVisible()) return;
  LongRect r = aperture;
  FrameToWindR(&r);
  Rect area;
  LongToQDRect(&r, &area);
  DrawAll(&area);
}

void CView::GetOrigin(long* h, long* v) const {
  if (h) *h = hOrigin;
  if (v) *v = vOrigin;
}

void CView::FrameToWind(LongPt* p) const {
  p->h -= hOrigin;
  p->v -= vOrigin;
}

// With hOrigin = -20, the window's h = 50 is the view's h = 30; FrameToWind turns 30 back into 50.
void CView::WindToFrame(LongPt* p) const {
  p->h += hOrigin;
  p->v += vOrigin;
}

void CView::FrameToWindR(LongRect* r) const { OffsetLongRect(r, -hOrigin, -vOrigin); }

void CView::WindToFrameR(LongRect* r) const { OffsetLongRect(r, hOrigin, vOrigin); }

// The base only passes the call down; its own origin and aperture stay as they are.
void CView::CalcAperture() {
  for (CView* sub : itsSubviews) sub->CalcAperture();
}

Boolean CView::AutoScroll(LongPt*) { return false; }

namespace {
// The mouse in the view's coordinates (the view prepared).
LongPt MouseInView(CView* view) {
  view->Prepare();
  Point m;
  PortGetMouse(&m);  // local to the current port: the view's coordinates
  LongPt p;
  QDToLongPt(m, &p);
  return p;
}
}  // namespace

void CView::TrackMouse(CMouseTask* task, LongPt* startPt, LongRect* pinRect) {
  if (!task || !startPt) return;
  // Works on copies, so the caller's start point is not changed by pinning or by the task.
  LongPt start = *startPt;
  LongPt prev = start;
  LongPt curr = start;
  Prepare();
  task->BeginTracking(&start);
  while (PortStillDown()) {
    curr = MouseInView(this);
    // Once the view has scrolled, the same mouse position is another point in its coordinates, so
    // the mouse is read again before pinning.
    if (AutoScroll(&curr)) curr = MouseInView(this);
    if (pinRect) PinInLongRect(pinRect, &curr);
    Prepare();
    task->KeepTracking(&curr, &prev, &start);
    prev = curr;
  }
  // The release: the point of the press's own mouse-up event when it is there, else the last
  // point. A mouse-up behind another press belongs to that later click.
  EventRecord up;
  // Asking for presses as well shows which comes first in the queue; with mouse-ups alone, one
  // behind a later press would be taken too.
  if (PortEventAvail(mDownMask | mUpMask, &up) && up.what == mouseUp) {
    PortGetNextEvent(mUpMask, &up);
    // The event's point is global, and its conversion depends on the current port and origin, so
    // the view must be prepared first.
    Prepare();
    Point where = up.where;
    PortGlobalToLocal(&where);
    QDToLongPt(where, &curr);
  }
  // The release point may come straight from the event and has not been pinned by the loop.
  if (pinRect) PinInLongRect(pinRect, &curr);
  Prepare();
  task->EndTracking(&curr, &prev, &start);
}
