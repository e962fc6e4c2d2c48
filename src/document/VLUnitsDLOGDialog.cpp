/*
 * Builds the dialog's items, turning pop-up controls into panes, and translates between a pane's
 * menu items and command numbers. MakeControl moves each command out of the item's text into the
 * item's command id, which ItemCommand reads and CommandItem searches.
 */
#include "VLUnitsDLOGDialog.h"

#include <string>

#include "CException.h"
#include "CMenuManager.h"
#include "CPopupMenu.h"
#include "Menus.h"
#include "PString.h"
#include "Resources.h"
#include "VLPopupPane.h"

CView* VLUnitsDLOGDialog::MakeItem(SInt16 itemNumber, const vlres::DialogItem& item) {
  // The top bit of an item's type only marks it disabled, so it is masked off before comparing.
  if ((item.kind & 0x7F) == vlres::kControlItem) return MakeControl(itemNumber, item);
  return CDLOGDialog::MakeItem(itemNumber, item);
}

CView* VLUnitsDLOGDialog::MakeControl(SInt16 itemNumber, const vlres::DialogItem& item) {
  Handle cntl = PortLoadResource(FourCC("CNTL"), item.resourceId);
  vlres::ControlTemplate control;
  if (!cntl || !vlres::ParseControl(cntl, &control)) Failure(resNotFound, 0);
  if (control.procId != kPopupControlKind) return MakeUserItem(itemNumber, item);
  auto* popup = new VLPopupPane;
  // A pop-up control keeps its menu's id in its minimum.
  popup->IVLPopupPaneFromMenu(control.minimum, this, this, SInt16(item.bounds.right - item.bounds.left),
                              SInt16(item.bounds.bottom - item.bounds.top), item.bounds.left, item.bounds.top);
  // The commands move from the items' texts into the items.
  if (MenuHandle menu = popup->GetPopupMenu() ? popup->GetPopupMenu()->GetMacMenu() : nullptr) {
    for (SInt16 i = 1; i <= PortCountMenuItems(menu); ++i) {
      Str255 text;
      PortGetMenuItemText(menu, i, text);
      std::string shown = PStrToStd(text);
      // An item without a suffix stores 0, which means no command.
      long command = 0;
      SplitCommandSuffix(&shown, &command);
      PortSetMenuItemText(menu, i, Str255(shown));
      PortSetMenuItemCommandID(menu, i, SInt32(command));
    }
    // The texts have just changed, so the pane is laid out again.
    popup->Layout();
  }
  return popup;
}

long VLUnitsDLOGDialog::ItemCommand(VLPopupPane* popup, SInt16 menuItem) {
  CPopupMenu* menu = popup ? popup->GetPopupMenu() : nullptr;
  if (!menu || !menu->GetMacMenu() || menuItem < 1 || menuItem > menu->CountItems()) return 0;
  return PortGetMenuItemCommandID(menu->GetMacMenu(), menuItem);
}

SInt16 VLUnitsDLOGDialog::CommandItem(VLPopupPane* popup, long command) {
  CPopupMenu* menu = popup ? popup->GetPopupMenu() : nullptr;
  // Items without a command carry 0, so searching for 0 would wrongly match one of them.
  if (!menu || command == 0) return 0;
  // When two items name the same command, the first one wins.
  for (SInt16 i = 1; i <= menu->CountItems(); ++i)
    if (ItemCommand(popup, i) == command) return i;
  return 0;
}
