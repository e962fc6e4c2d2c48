// Plug-ins of the tests' own classes, which log what they are told, and a scene document stand-in
// with its own model and materials.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "D3Object.h"
#include "D3PluginHost.h"
#include "D3TMaterialList.h"
#include "DPBuiltinPlugin.h"
#include "DPPluginManager.h"
#include "PString.h"
#include "model/D3Model.h"

namespace plugintest {

// Every call of a test plug-in: "<name>#<serial> <what>".
inline std::vector<std::string> gCalls;
inline int gLiving = 0;
inline int gSerial = 0;

// A test plug-in of any family: it names `count` commands ("<name> 0", ...) except those listed
// as unnamed, checks those listed as checked, and logs every call.
template <class Base>
class Recorder : public Base {
 public:
  Recorder(std::string name, long kind, long count) : name_(std::move(name)), kind_(kind), count_(count) {
    ++gLiving;
    serial_ = ++gSerial;
  }
  ~Recorder() override {
    --gLiving;
    Log("gone");
  }
  DPPlugin* Clone() const override { return new Recorder(name_, kind_, count_); }
  long GetCommandCount() const override { return count_; }
  Boolean GetCommandName(long index, StringPtr name) override {
    if (index < 0 || index >= count_ || (index == 0 && unnamedFirst)) return false;
    PStrFromStd(name_ + " " + std::to_string(index), name);
    return true;
  }
  Boolean IsCommandChecked(long index) override {
    return std::find(checked.begin(), checked.end(), index) != checked.end();
  }
  void DocumentAttached() override { Log(std::string("attached") + (this->GetDocument() ? "" : " without document")); }
  void ModelRebuilt() override { Log("rebuilt"); }
  void DocumentActivated() override { Log("activated"); }
  void DocumentDeactivated() override { Log("deactivated"); }
  void DoCommand(long index) override { Log("command " + std::to_string(index)); }
  void HandleEvent(const BrokerRecord& record) override { Log("event " + std::to_string(record.channel)); }
  long GetKind() const override { return kind_; }

  static inline std::vector<long> checked;
  static inline bool unnamedFirst = false;

 private:
  void Log(const std::string& what) { gCalls.push_back(name_ + "#" + std::to_string(serial_) + " " + what); }

  std::string name_;
  long kind_;
  long count_;
  int serial_;
};

using ViewRecorder = Recorder<DPViewPlugin>;
using ExportRecorder = Recorder<DP3DExportPlugin>;
using ImportRecorder = Recorder<DPImportPlugin>;
using PlainRecorder = Recorder<DPPlugin>;

// The shadow analysis as the framework knows it without the layer above: kind 4, six commands
// named by string list 7000, each refused with a beep.
class ShadowIdentity : public DPBuiltinPlugin<DPViewPlugin, 4, 7000, 6> {
 public:
  DPPlugin* Clone() const override { return new ShadowIdentity; }
};

// The classes the tests add: a file whose name starts with "Vie" selects the view plug-in, and so
// on; "Odd" makes a plug-in of a kind that nothing makes again.
inline void InstallTestClasses() {
  DPPluginManager::SetProgramMaker("Umbrascope", [] () -> DPPlugin* { return new ShadowIdentity; });
  DPPluginManager::SetExtraClassesForTest({
      {"Viewer", 100, [] () -> DPPlugin* { return new ViewRecorder("V", 100, 3); }},
      {"Exporter", 101, [] () -> DPPlugin* { return new ExportRecorder("E", 101, 3); }},
      {"Plain", 102, [] () -> DPPlugin* { return new PlainRecorder("P", 102, 2); }},
      {"Importer", 103, [] () -> DPPlugin* { return new ImportRecorder("I", 103, 2); }},
      {"Odd", 104, [] () -> DPPlugin* { return new PlainRecorder("O", 999, 2); }},
  });
}

// A scene document as the plug-ins reach it; the model is made on first use (the scene library
// must be up then).
class TestDocument : public D3PluginDocument {
 public:
  D3Model& PluginModel() override {
    if (!model) model = std::make_unique<D3Model>(nullptr, nullptr, nullptr);
    return *model;
  }
  void PluginAddObject(std::unique_ptr<D3Object> object) override {
    PluginModel().AddObject(std::move(object));
    ++changes;
  }
  void PluginChanged() override { ++changes; }
  void PluginCommand(long command) override { commands.push_back(command); }
  D3TMaterialList& PluginMaterials() override { return materials; }

  std::unique_ptr<D3Model> model;
  D3TMaterialList materials;
  int changes = 0;
  std::vector<long> commands;
};

}  // namespace plugintest
