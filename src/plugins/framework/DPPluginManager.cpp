#include "DPPluginManager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Alerts.h"
#include "DPDocument.h"
#include "EventBroker.h"
#include "FileOps.h"
#include "FileRefusals.h"
#include "Folders.h"
#include "PString.h"
#include "Resources.h"
#include "VRMLExporter.h"

namespace {

constexpr SInt16 kPluginNotOpenedAlert = 128;

DPPlugin* MakeExporter() { return new VRMLExporter; }

// The shadow analysis's kind code; its class lives in the layer above and installs its maker.
constexpr long kShadowKind = 4;

// The program's plug-ins, in the order the names are tried. A class without a maker (not
// installed) is passed over.
DPPluginClass gProgramClasses[] = {
    {"Umbrascope", kShadowKind, nullptr},
    {"VRML Export", VRMLExporter::kKind, MakeExporter},
};

std::vector<DPPluginClass>& ExtraClasses() {
  static std::vector<DPPluginClass> classes;
  return classes;
}

// Every class: the program's, then those a test build added.
template <class F>
void ForEachClass(F&& f) {
  for (const DPPluginClass& c : gProgramClasses)
    if (c.make && f(c)) return;
  for (const DPPluginClass& c : ExtraClasses())
    if (f(c)) return;
}

// A name selects a class when its first three characters are the class's (case as written) and
// it sorts at or after the class's name in the platform's order.
bool Selects(ConstStringPtr fileName, const char* className) {
  const Str255 name(className);
  if (fileName[0] < 3 || !std::equal(fileName + 1, fileName + 4, name.s + 1)) return false;
  return PortCompareString(fileName, name) >= 0;
}

// The catalog information of entry `index` (from 1, in name order) of a folder; its name into
// `name`.
OSErr CatalogEntry(SInt16 vRefNum, SInt32 dirID, SInt16 index, StringPtr name, CatalogInfo* info) {
  info->name = name;
  info->vRefNum = vRefNum;
  info->dirID = dirID;
  info->index = index;
  return PortFileParamCall(info, false);
}

}  // namespace

void DPPluginManager::SetProgramMaker(const char* fileName, DPPlugin* (*make)()) {
  for (DPPluginClass& c : gProgramClasses)
    if (std::strcmp(c.fileName, fileName) == 0) c.make = make;
}

void DPPluginManager::SetExtraClassesForTest(std::vector<DPPluginClass> classes) { ExtraClasses() = std::move(classes); }

DPPluginManager::DPPluginManager() : current_(&loaded_) {}

DPPluginManager::~DPPluginManager() {
  // Every document's plug-ins go with their sets (their documents are gone or going too).
  sets_.clear();
  current_ = nullptr;
  loaded_.clear();
}

void DPPluginManager::Init() {
  FindPluginFolder();
  ScanPluginFolder();
  if (EventBroker* broker = Broker()) broker->Subscribe(this, SubscribeRequest());
}

// ---- Discovery ----

void DPPluginManager::FindPluginFolder() {
  SInt16 vRefNum = 0;
  SInt32 programFolder = 0;
  if (PortFileOp806(vlfiles::ApplicationFileRef(), 0, &vRefNum, &programFolder) != noErr) return;
  static const Str255 kFolderName("VL Plug-ins");
  for (SInt16 index = 1; index > 0; ++index) {
    Str255 name;
    CatalogInfo info;
    if (CatalogEntry(vRefNum, programFolder, index, name, &info) != noErr) return;
    if ((info.attributes & kFolderAttribute) && PortEqualString(name, kFolderName) == 0) {
      folderId_ = info.entryDirID;
      folderVRefNum_ = vRefNum;
      return;
    }
  }
}

void DPPluginManager::ScanPluginFolder() {
  if (folderId_ == 0) return;
  for (SInt16 index = 1; index > 0; ++index) {
    Str255 name;
    CatalogInfo info;
    if (CatalogEntry(folderVRefNum_, folderId_, index, name, &info) != noErr) return;
    if (info.attributes & kFolderAttribute) continue;
    // The file's own fork or its sidecar, read-only; it stays open for the rest of the run.
    const SInt16 resFile = PortOpenResFileIn(folderVRefNum_, folderId_, name, kResPermRead);
    if (resFile != -1) {
      AddPlugin(name, resFile);
      continue;
    }
    Str255 error;
    PortNumToString(PortResError(), error);
    // A deep folder's path is shown by its end, so that the plug-in's name and the error are not
    // cut off the alert's 255 characters.
    const std::string path =
        ShownPath(vlfiles::FolderPathForId(folderId_) + "/" + MacRomanToUtf8(name.Std()));
    const Str255 text("Could not open plug-in. Was looking for file " + path + " (error " + error.Std() + ")");
    PortSetAlertTexts(text, nullptr, nullptr, nullptr);
    PortAlert(kPluginNotOpenedAlert);
  }
}

void DPPluginManager::AddPlugin(ConstStringPtr fileName, SInt16 resFile) {
  DPPlugin* plugin = nullptr;
  ForEachClass([&](const DPPluginClass& c) {
    if (!Selects(fileName, c.fileName)) return false;
    plugin = c.make();
    return true;
  });
  if (!plugin) return;
  PluginEntry entry;
  entry.plugin.reset(plugin);
  entry.firstOffset = nextOffset_;
  entry.commandCount = plugin->GetCommandCount();
  entry.resFile = resFile;
  nextOffset_ += entry.commandCount;
  loaded_.push_back(std::move(entry));
}

// ---- Commands and events ----

Boolean DPPluginManager::DoCommand(long command) {
  if (!current_) return false;
  for (PluginEntry& entry : *current_) {
    const long first = kCommandBase + entry.firstOffset;
    if (command >= first && command < first + entry.commandCount) {
      entry.plugin->DoCommand(command - first);
      return true;
    }
  }
  return false;
}

void DPPluginManager::HandleEvent(const BrokerRecord& record) {
  if (!current_) return;
  for (PluginEntry& entry : *current_) entry.plugin->HandleEvent(record);
}

void DPPluginManager::HandleDocumentEvent(long code, D3PluginDocument* document) {
  switch (code) {
    case kPluginDocumentDeleted: DocumentDeleted(document); break;
    case kPluginDocumentActivated: DocumentActivated(document); break;
    case kPluginDocumentDeactivated: DocumentDeactivated(document); break;
    case kPluginModelRebuilt: ModelRebuilt(document); break;
    default: break;
  }
}

PluginInstanceSet* DPPluginManager::FindSet(const D3PluginDocument* document) {
  auto found = std::find_if(sets_.begin(), sets_.end(), [&](const PluginInstanceSet& s) { return s.document == document; });
  return found == sets_.end() ? nullptr : &*found;
}

PluginList DPPluginManager::NewInstanceSet() const {
  PluginList entries;
  for (const PluginEntry& loaded : loaded_) {
    const long kind = loaded.plugin->GetKind();
    DPPlugin* plugin = nullptr;
    ForEachClass([&](const DPPluginClass& c) {
      if (c.kind != kind) return false;
      plugin = c.make();
      return true;
    });
    // A kind no class makes gets no entry: its command range stays unused in the document.
    if (!plugin) continue;
    PluginEntry entry;
    entry.plugin.reset(plugin);
    entry.firstOffset = loaded.firstOffset;
    entry.commandCount = loaded.commandCount;
    entries.push_back(std::move(entry));
  }
  return entries;
}

void DPPluginManager::DocumentActivated(D3PluginDocument* document) {
  if (PluginInstanceSet* set = FindSet(document)) {
    current_ = &set->entries;
    for (PluginEntry& entry : set->entries) entry.plugin->DocumentActivated();
    return;
  }
  PluginInstanceSet& set = sets_.emplace_back();
  set.entries = NewInstanceSet();
  set.document = document;
  current_ = &set.entries;
  for (PluginEntry& entry : set.entries) {
    entry.plugin->SetDocument(std::make_unique<DPDocument>(*document));
    entry.plugin->DocumentAttached();
    entry.plugin->DocumentActivated();
  }
}

void DPPluginManager::DocumentDeactivated(D3PluginDocument* document) {
  if (PluginInstanceSet* set = FindSet(document))
    for (auto it = set->entries.rbegin(); it != set->entries.rend(); ++it) it->plugin->DocumentDeactivated();
  current_ = nullptr;
}

void DPPluginManager::ModelRebuilt(D3PluginDocument* document) {
  PluginInstanceSet* set = FindSet(document);
  if (!set) return;
  current_ = &set->entries;
  for (PluginEntry& entry : set->entries) entry.plugin->ModelRebuilt();
}

void DPPluginManager::DocumentDeleted(D3PluginDocument* document) {
  auto found = std::find_if(sets_.begin(), sets_.end(), [&](const PluginInstanceSet& s) { return s.document == document; });
  if (found == sets_.end()) return;
  // A document destroyed while its set is current leaves no current set, so that no command or
  // scene click reaches its plug-ins.
  if (current_ == &found->entries) current_ = nullptr;
  sets_.erase(found);
}

// ---- Resource files ----

void DPPluginManager::UsePluginResFile(SInt16 resFile) {
  savedResFile_ = PortCurResFile();
  if (resFile != -1) PortUseResFile(resFile);
}

void DPPluginManager::RestoreResFile() { PortUseResFile(savedResFile_); }
