#include "FrontWindowState.h"

#include "CApplication.h"
#include "CDesktop.h"
#include "CDirector.h"
#include "CWindow.h"
#include "Windows.h"

void PublishWindowInFront() {
  if (!gDesktop) return;
  for (CWindow* window : gDesktop->GetWindows()) {
    // A window still hidden is one being made, or one that never came to the front.
    if (window->IsFloating() || !PortIsWindowVisible(window->GetMacWindow())) continue;
    CDirector* director = window->GetDirector();
    if (!director) continue;
    auto* publisher = dynamic_cast<PublishesWhileInFront*>(director);
    if (!publisher) return;
    if (publisher->PublishWhileInFront()) return;
  }
}
