/*
 * Registers the function that makes a DPPluginSystem as plug-in host.
 */
#include "DPPluginSystem.h"

namespace {
std::unique_ptr<D3PluginHost> MakePluginSystem() { return std::make_unique<DPPluginSystem>(); }
}  // namespace

void InstallPluginFramework() { D3SetPluginHostMaker(MakePluginSystem); }
