/*
 * Gives each new window the next stagger position and a size that fits the client area.
 * PlaceNewWindow works out the size, StaggerWindow moves and counts the window and steps the
 * series on, and WindowClosed counts down until the series can restart.
 */
#include "VLDecorator.h"

#include "CWindow.h"
#include "Menus.h"
#include "Screen.h"

namespace {
constexpr SInt16 kStaggerH = 8;
constexpr SInt16 kStaggerV = 16;
constexpr SInt16 kStaggerSteps = 5;
}  // namespace

void VLDecorator::IVLDecorator() {
  ResetStagger();
  Rect screen;
  PortGetScreenBounds(&screen);
  if (screen.bottom - screen.top >= kLargeScreenHeight) {
    defaultWidth = kDefaultWidth;
    defaultHeight = kDefaultHeight;
  } else {
    // ResetStagger has already set nextTop. On a 640 by 480 screen with a 20-pixel menu bar it is
    // 42, so the default size becomes 544 by 432.
    defaultWidth = SInt16(screen.right - screen.left - 96);
    defaultHeight = SInt16(screen.bottom - nextTop - screen.top - 6);
  }
}

void VLDecorator::ResetStagger() {
  staggerStep = 1;
  nextLeft = kFirstLeft;
  nextTop = SInt16(PortMenuBarHeight() + kTopBelowMenuBar);
}

void VLDecorator::PlaceNewWindow(CWindow* window, Boolean useDefaultSize) {
  if (!window) return;
  WindowPtr active = PortActiveWindow();
  if (active && active->layer == WindowLayer::kDocument && PortIsWindowZoomed(active)) return;
  Rect client = vlui::ClientRect();
  SInt16 width = useDefaultSize ? defaultWidth : window->GetWidth();
  SInt16 height = useDefaultSize ? defaultHeight : window->GetHeight();
  Boolean cut = false;
  if (nextLeft + width > client.right) {
    // With client.right at 640, step 1 gives 640 - 8 - 64 = 568 and step 2 gives 640 - 16 - 72 =
    // 552. At step 5 the remainder is 0, so no right margin is kept.
    width = SInt16(client.right - (staggerStep % kStaggerSteps) * kStaggerH - nextLeft);
    cut = true;
  }
  if (nextTop + height > client.bottom) {
    height = SInt16(client.bottom - nextTop);
    cut = true;
  }
  // The size is worked out before this call because it moves nextLeft and nextTop on to the
  // following place.
  StaggerWindow(window);
  if (useDefaultSize || cut) window->SetSize(width, height);
}

void VLDecorator::StaggerWindow(CWindow* window) {
  if (!window) return;
  window->MoveTo(nextLeft, nextTop);
  window->SetDecorated(true);
  ++openWindows;
  if (staggerStep == kStaggerSteps) {
    ResetStagger();
  } else {
    nextLeft = SInt16(nextLeft + kStaggerH);
    nextTop = SInt16(nextTop + kStaggerV);
    ++staggerStep;
  }
}

void VLDecorator::WindowClosed(CWindow*) {
  if (openWindows > 0) --openWindows;
  if (openWindows == 0) ResetStagger();
}
