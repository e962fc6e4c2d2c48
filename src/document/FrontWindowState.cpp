#include "FrontWindowState.h"

#include "CDesktop.h"
#include "CDirector.h"
#include "CWindow.h"
#include "Windows.h"

void PublishWindowInFront() {
  // Walked without asking for memory: it runs as a window goes, after memory ran out as well.
  for (WindowPtr each = PortGetWindowList(); each; each = PortGetNextWindow(each)) {
    // Dialogs, alerts and palettes stand before the documents; a window still hidden is one being
    // made, or one that never came to the front.
    if (each->layer != WindowLayer::kDocument || !PortIsWindowVisible(each)) continue;
    CWindow* window = CDesktop::FindWindowObject(each);
    CDirector* director = window ? window->GetDirector() : nullptr;
    if (!director) continue;
    auto* publisher = dynamic_cast<PublishesWhileInFront*>(director);
    if (!publisher) return;
    if (publisher->PublishWhileInFront()) return;
  }
}
