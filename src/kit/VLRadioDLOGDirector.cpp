/*
 * Looks dialog items up by number and casts them to the control needed, passing over a missing
 * dialog or item.
 */
#include "VLRadioDLOGDirector.h"

#include "CDialog.h"
#include "CRadioControl.h"

void VLRadioDLOGDirector::SelectItem(SInt16 item) {
  CDialog* dialog = GetDialog();
  // Accepts any CControl, whereas TagItem needs a CRadioControl.
  if (auto* control = dialog ? dynamic_cast<CControl*>(dialog->FindItem(item)) : nullptr) control->SetValue(1);
}

void VLRadioDLOGDirector::TagItem(SInt16 item) {
  CDialog* dialog = GetDialog();
  if (auto* radio = dialog ? dynamic_cast<CRadioControl*>(dialog->FindItem(item)) : nullptr) radio->SetTag(item);
}
