#include "UmbrascopePlugin.h"

#include "DPPluginManager.h"

UmbrascopePlugin::~UmbrascopePlugin() { FreeInputs(); }

DPPlugin* UmbrascopePlugin::Clone() const { return new UmbrascopePlugin; }

void InstallShadowPlugin() {
  DPPluginManager::SetProgramMaker("Umbrascope", [] () -> DPPlugin* { return new UmbrascopePlugin; });
}
