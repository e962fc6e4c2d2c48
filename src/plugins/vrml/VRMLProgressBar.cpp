/*
 * Draws an export's progress window and polls its button. The constructor records the caller's
 * world and makes the dialog; Show places the window and measures the bar, and SetProgress fills
 * that measured frame, so Show has to run before the first SetProgress, an order Start keeps. Step
 * turns its count into a fraction and goes through SetProgress as well.
 */
#include "VRMLProgressBar.h"

#include "Controls.h"
#include "Cursors.h"
#include "Events.h"
#include "Screen.h"
#include "Ticks.h"
#include "ToolboxUtilities.h"
#include "Windows.h"

namespace {

constexpr SInt16 kButtonNormal = 0;
constexpr SInt16 kButtonHighlighted = 1;

Rect ItemFrame(DialogPtr dialog, SInt16 item) {
  SInt16 kind = 0;
  Handle handle = nullptr;
  Rect box;
  PortGetDialogItem(dialog, item, &kind, &handle, &box);
  return box;
}

void HighlightButton(DialogPtr dialog, SInt16 item, SInt16 state) {
  ControlHandle control = nullptr;
  if (PortGetDialogItemAsControl(dialog, item, &control)) PortHiliteControl(control, state);
}

// While it lives the dialog's world is current; then the world saved with the bar comes back.
class DialogWorld {
 public:
  // The world to restore is passed in rather than read here, so a scope ends in the world saved
  // when the bar was made.
  DialogWorld(DialogPtr dialog, CGrafPtr saved, GDHandle device) : saved_(saved), device_(device) {
    PortSetWorld(dialog, device);
  }
  ~DialogWorld() { PortSetWorld(saved_, device_); }
  DialogWorld(const DialogWorld&) = delete;
  DialogWorld& operator=(const DialogWorld&) = delete;

 private:
  CGrafPtr saved_;
  GDHandle device_;
};

}  // namespace

VRMLProgressBar::VRMLProgressBar(ConstStringPtr title) {
  GrafPtr port = nullptr;
  // The port is put back after the dialog is made, so construction leaves the caller's port
  // current.
  PortSavePort(&port);
  PortGetWorld(&savedWorld, &savedDevice);
  dialog = PortNewDialog(kDialogId, nullptr, kFirstWindowOfClass);
  if (dialog) PortSetWRefCon(dialog, 0);
  PortSetPort(port);
  SetTitle(title);
}

// The qualified name fixes the call to this class's Close; an override in a derived class could
// not run during destruction in any case.
VRMLProgressBar::~VRMLProgressBar() { VRMLProgressBar::Close(); }

void VRMLProgressBar::Close() {
  if (dialog) PortDisposeDialog(dialog);
  // Cleared so that a second Close, such as the destructor's after an explicit one, disposes
  // nothing.
  dialog = nullptr;
  shown = false;
}

Boolean VRMLProgressBar::IsShown() { return shown; }

void VRMLProgressBar::SetTitle(ConstStringPtr title) {
  if (!dialog) return;
  SInt16 kind = 0;
  Handle text = nullptr;
  Rect box;
  PortGetDialogItem(dialog, kTitleItem, &kind, &text, &box);
  if (text) PortSetDialogItemText(text, title);
}

Point VRMLProgressBar::PlaceAlertPosition(const Rect& window) {
  Rect place = window;
  const Rect screen = vlui::ScreenBounds();
  PositionRectOnScreen(&place, &screen, vlui::ClientRect().top);
  return Point{place.top, place.left};
}

void VRMLProgressBar::Show() {
  if (!dialog) return;
  DialogWorld world(dialog, savedWorld, savedDevice);
  const Point corner = PlaceAlertPosition(dialog->content);
  // Moved before it is shown, so the window appears in its final place.
  PortMoveWindow(dialog, corner.h, corner.v, false);
  // Measured at each Show; SetProgress works from these two fields and does not look the frame up
  // again.
  barFrame = ItemFrame(dialog, kBarItem);
  barWidth = SInt16(barFrame.right - barFrame.left);
  PortShowWindow(dialog);
  PortSelectWindow(dialog);
  PortDrawDialog(dialog);
  PortForeColor(blackColor);
  PortBackColor(whiteColor);
  PortFrameRect(&barFrame);
  PortSetCursor(nullptr);
}

void VRMLProgressBar::Hide() {
  if (!dialog) return;
  DialogWorld world(dialog, savedWorld, savedDevice);
  PortHideWindow(dialog);
  PortFlushEvents(everyEvent, 0);
  shown = false;
}

void VRMLProgressBar::Start() {
  steps = 0;
  // Show leaves the flag alone, so it is set here.
  MarkShown();
  Show();
  SetProgress(0.0);
}

void VRMLProgressBar::Step() {
  ++steps;
  // Needs total above startValue. With startValue 0 and total 10 the third step asks for 3 / 10 =
  // 0.3.
  SetProgress(double(steps) / (total - startValue));
}

Boolean VRMLProgressBar::SetProgress(double value) {
  // The raw value is kept, even beyond 1 or without a dialog; only the drawn fraction is limited.
  fraction = value;
  if (!dialog) return false;
  DialogWorld world(dialog, savedWorld, savedDevice);
  PortForeColor(blackColor);
  PortBackColor(whiteColor);
  // More steps than the total show a half-filled bar; nothing fills backwards or past the frame.
  const double shownFraction = value > 1.0 ? 0.5 : value > 0.0 ? value : 0.0;
  // For a frame from 20 to 220 the width is 200: 0.25 fills 50, so the inside runs from 21 to 70.
  // At 0 the right edge (20) lies left of the left edge (21) and nothing is painted; at 1 it would
  // be 220 and is cut to 219, which spares the frame's own line.
  const int filled = int(barWidth * shownFraction);
  Rect inside;
  PortSetRect(&inside, barFrame.left + 1, barFrame.top + 1, barFrame.left + filled, barFrame.bottom - 1);
  if (inside.right > barFrame.right - 1) inside.right = SInt16(barFrame.right - 1);
  PortFrameRect(&barFrame);
  PortPenPattern(&qd.gray);
  PortPaintRect(&inside);
  // Undoes the gray pattern, so the next call frames the bar in solid lines.
  PortPenNormal();

  // Only a press already waiting is taken: asking for the next event would give the user's
  // further input (a script's next lines) to the export.
  EventRecord press;
  if (!PortEventAvail(mDownMask, &press)) return true;
  PortGetNextEvent(mDownMask, &press);
  Point where = press.where;
  // The press is in screen coordinates and the button's frame in the dialog's; the conversion uses
  // the current port, which is still the dialog's here.
  PortGlobalToLocal(&where);
  const Rect button = ItemFrame(dialog, kButtonItem);
  if (!PortPtInRect(where, &button)) return true;
  HighlightButton(dialog, kButtonItem, kButtonHighlighted);
  PortDelay(kButtonFlashTicks, nullptr);
  HighlightButton(dialog, kButtonItem, kButtonNormal);
  return false;
}
