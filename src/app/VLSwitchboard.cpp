/*
 * Passes an activate event on only when its window has a window object.
 */
#include "VLSwitchboard.h"

#include "CDesktop.h"
#include "Windows.h"

void VLSwitchboard::DoActivate(EventRecord* event) {
  WindowPtr window = PortEventWindow(event);
  // The null test must come first, since windowKind is read through the pointer.
  if (!window || window->windowKind < userKind || !CDesktop::FindWindowObject(window)) return;
  CSwitchboard::DoActivate(event);
}
