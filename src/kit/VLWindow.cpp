/*
 * Adds title highlighting and growth limits to the class library's window; Activate and Deactivate
 * do nothing when the state already matches.
 */
#include "VLWindow.h"

#include <new>

#include "CApplication.h"
#include "CDirector.h"
#include "CException.h"
#include "Screen.h"
#include "Unwinding.h"

void VLWindow::Activate() {
  if (active) return;
  if (macWindow) PortHiliteWindow(macWindow, true);
  CWindow::Activate();
}

void VLWindow::Deactivate() {
  if (!active) return;
  if (macWindow) PortHiliteWindow(macWindow, false);
  CWindow::Deactivate();
}

void VLWindow::SetSize(SInt16 width, SInt16 height) {
  Rect client = vlui::ClientRect();
  // The fields run top, left, bottom, right: asking for 1200 by 500 with client edges at 1024 and
  // 768 allows growth up to 1200 by 768.
  Rect limits{kMinSize, kMinSize, height > client.bottom ? height : client.bottom,
              width > client.right ? width : client.right};
  SetSizeRect(&limits);
  CWindow::SetSize(width, height);
}

VLWindow* VLWindow::Make(SInt16 windowID, CDirector* director) {
  Owned<VLWindow> window(new (std::nothrow) VLWindow);
  FailNIL(window.get());
  window->Init(windowID, false, gDesktop, director);
  return window.release();
}
