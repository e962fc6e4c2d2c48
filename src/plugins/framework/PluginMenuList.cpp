#include "PluginMenuList.h"

#include <utility>

#include "CMenuManager.h"
#include "DPPluginManager.h"
#include "Menus.h"
#include "PString.h"

namespace {

enum : SInt16 {
  kApplicationMenu = 1,
  kViewsMenu = 6,
  kImportMenu = 129,
  kExport2DMenu = 130,
  kExport3DMenu = 139,
  kPluginsMenu = 143,
  kViewPluginsMenu = 144,
};
enum : long {
  cmdPluginsMenu = 29999,
  cmdViewPluginsMenu = 29998,
  cmdSaveViewAsPicture = 2207,
  // The File menu's items that open the import and export plug-ins' menus.
  cmdImportMenu = 29996,
  cmdExport3DMenu = 29997,
  cmdExport2DMenu = 29995,
};
constexpr SInt16 kFileMenu = 2;

// Takes the submenu out and puts it back behind its item, holding only the names of the
// resources of that type, disabled until a plug-in command enables it.
void RebuildSubmenu(SInt16 menuId, long command, SInt16 parentId, SInt16 afterItem, ResType names) {
  gMenuManager->RemoveMenu(menuId);
  gMenuManager->RemoveCommandItem(command);
  gMenuManager->AddSubmenu(menuId, command, parentId, afterItem);
  if (MenuRecord* menu = gMenuManager->GetMenu(menuId)) {
    // The menu manager's model holds the items; the resource names are listed through a
    // scratch menu of the screen layer.
    MenuHandle scratch = PortNewMenu(menuId, Str255(""));
    PortAppendResMenu(scratch, names);
    for (const MenuItemInfo& item : scratch->items)
      gMenuManager->AddCommandItem(0, Str255(std::string_view(item.text)), menuId, menu->CountItems());
    PortDisposeMenu(scratch);
  }
  gMenuManager->SetDimOption(menuId, 0);
  gMenuManager->SetUnDimmed(menuId, true);
  gMenuManager->DisableMenu(menuId);
}

// The menu that takes a plug-in's further commands; 0 for none.
SInt16 ClassMenu(DPPlugin* plugin) {
  if (dynamic_cast<DPImportPlugin*>(plugin)) return kImportMenu;
  if (dynamic_cast<DP3DExportPlugin*>(plugin)) return kExport3DMenu;
  if (dynamic_cast<DP2DExportPlugin*>(plugin)) return kExport2DMenu;
  if (dynamic_cast<DPViewPlugin*>(plugin)) return kViewPluginsMenu;
  return 0;
}

// Import and export plug-ins' menus hang from the File menu, after its picture export, from the
// first build that has a plug-in for them; their item is enabled at every build, as the plug-in
// submenus' items are made anew. Like the plug-in submenus they are not dimmed by a menu update.
void HangClassMenu(SInt16 menuId) {
  const long command = menuId == kImportMenu ? cmdImportMenu : menuId == kExport3DMenu ? cmdExport3DMenu : cmdExport2DMenu;
  if (!gMenuManager->GetMenu(menuId)) {
    SInt16 parent = 0, item = 0;
    if (!gMenuManager->FindMenuItem(cmdSaveViewAsPicture, &parent, &item) || parent != kFileMenu)
      item = gMenuManager->CountItems(kFileMenu);
    gMenuManager->AddSubmenu(menuId, command, kFileMenu, item);
    gMenuManager->SetDimOption(menuId, 0);
    gMenuManager->SetUnDimmed(menuId, true);
  }
  gMenuManager->EnableCommand(command);
}

}  // namespace

void PluginMenuList::BuildPluginMenus() {
  if (!gMenuManager) return;
  RebuildSubmenu(kViewPluginsMenu, cmdViewPluginsMenu, kViewsMenu, 15, FourCC("ADVN"));
  RebuildSubmenu(kPluginsMenu, cmdPluginsMenu, kApplicationMenu, 2, FourCC("PLGN"));

  const long base = manager_.GetCommandBase();
  PluginList* set = manager_.GetCurrentSet();

  // Every plug-in's first command, at the top of the plug-ins menu in set order.
  SInt16 placed = 0;
  if (set) {
    for (PluginEntry& entry : *set) {
      Str255 name;
      if (!CommandName(entry, 0, name)) continue;
      const long command = base + entry.firstOffset;
      gMenuManager->AddCommandItem(command, name, kPluginsMenu, placed++);
      gMenuManager->EnableCommand(command);
      gMenuManager->EnableMenu(kPluginsMenu);
    }
  }

  // The class menus' items of the last build go. Every command put there was recorded, so that
  // none is left behind to be added again.
  for (auto it = commands_.rbegin(); it != commands_.rend(); ++it) gMenuManager->RemoveCommandItem(*it);
  commands_.clear();
  gMenuManager->DisableMenu(kViewPluginsMenu);

  if (set) AddFurtherCommands(*set);
  // A submenu left disabled dims the item that opens it.
  for (auto [menuId, command] : {std::pair{kPluginsMenu, cmdPluginsMenu}, std::pair{kViewPluginsMenu, cmdViewPluginsMenu}})
    if (MenuRecord* menu = gMenuManager->GetMenu(menuId); menu && !menu->enabled) gMenuManager->DisableCommand(command);
}

void PluginMenuList::AddFurtherCommands(PluginList& set) {
  const long base = manager_.GetCommandBase();
  for (PluginEntry& entry : set) {
    const SInt16 menuId = ClassMenu(entry.plugin.get());
    if (menuId == 0) continue;
    if (menuId == kViewPluginsMenu)
      gMenuManager->EnableMenu(kViewPluginsMenu);
    else
      HangClassMenu(menuId);
    const SInt16 count = gMenuManager->CountItems(menuId);
    for (long i = 1; i < entry.commandCount; ++i) {
      const long command = base + entry.firstOffset + i;
      Str255 name;
      if (!CommandName(entry, i, name)) continue;
      gMenuManager->AddCommandItem(command, name, menuId, SInt16(count + i));
      gMenuManager->EnableCommand(command);
      gMenuManager->CheckCommand(command, entry.plugin->IsCommandChecked(i));
      commands_.push_back(command);
    }
  }
}

Boolean PluginMenuList::CommandName(PluginEntry& entry, long index, StringPtr name) {
  manager_.UsePluginResFile(entry.resFile);
  const Boolean named = entry.plugin->GetCommandName(index, name);
  manager_.RestoreResFile();
  return named;
}
