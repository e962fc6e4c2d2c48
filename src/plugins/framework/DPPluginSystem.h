// The plug-in host the application holds: the manager and the plug-ins' menus, the menus freed
// before the manager. InstallPluginFramework makes the application take it in place of the scene
// layer's stand-in.
#pragma once

#include "D3PluginHost.h"
#include "DPPluginManager.h"
#include "PluginMenuList.h"

class DPPluginSystem : public D3PluginHost {
 public:
  void Init() override { manager_.Init(); }
  Boolean DoCommand(long command) override { return manager_.DoCommand(command); }
  void BuildPluginMenus() override { menus_.BuildPluginMenus(); }
  void HandleDocumentEvent(long code, D3PluginDocument* document) override {
    manager_.HandleDocumentEvent(code, document);
  }

  DPPluginManager& Manager() { return manager_; }
  PluginMenuList& Menus() { return menus_; }

 private:
  DPPluginManager manager_;
  PluginMenuList menus_{manager_};
};

void InstallPluginFramework();
