/*
 * Hands menu updates to the supervisor; without one nothing happens.
 */
#include "VLPopupMenu.h"

void VLPopupMenu::UpdateMenus() {
  if (itsSupervisor) itsSupervisor->UpdateMenus();
}
