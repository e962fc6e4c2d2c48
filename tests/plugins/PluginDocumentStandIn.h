// A scene document as a plug-in reaches it, holding only a model and its materials: for
// programs that drive a plug-in without the scene document and its windows.
#pragma once

#include <memory>
#include <utility>

#include "D3Object.h"
#include "D3PluginHost.h"
#include "D3TMaterialList.h"
#include "model/D3Model.h"

class PluginDocumentStandIn : public D3PluginDocument {
 public:
  D3Model& PluginModel() override { return model; }
  void PluginAddObject(std::unique_ptr<D3Object> object) override { model.AddObject(std::move(object)); }
  void PluginChanged() override {}
  void PluginCommand(long) override {}
  D3TMaterialList& PluginMaterials() override { return materials; }

  D3Model model{nullptr, nullptr, nullptr};
  D3TMaterialList materials;
};
