// The plug-ins' menus, rebuilt from the manager's current set at start-up and at every menu
// update of a scene document: each plug-in's first command goes into the plug-ins submenu (143,
// hanging from the application menu), its further commands into the menu of its class (129
// import, 139 3D export, 130 2D export, 144 view plug-ins, hanging from the Views menu).
#pragma once

#include <vector>

#include "DPPluginManager.h"

class PluginMenuList {
 public:
  explicit PluginMenuList(DPPluginManager& manager) : manager_(manager) {}

  void BuildPluginMenus();
  // The commands the last build put into the class menus.
  const std::vector<long>& Commands() const { return commands_; }

 private:
  // Each plug-in's commands after its first, into the menu of its class.
  void AddFurtherCommands(PluginList& set);
  // A command's name, read with the plug-in's resource file current.
  Boolean CommandName(PluginEntry& entry, long index, StringPtr name);

  DPPluginManager& manager_;
  std::vector<long> commands_;
};
