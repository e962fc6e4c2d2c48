// The plug-in manager: switches the program's plug-ins on from the files of the plug-in folder
// "VL Plug-ins" (in the program's folder), gives each a range of command numbers from 100000,
// routes plug-in commands and scene clicks, and keeps one set of plug-in instances per scene
// document. A file's name selects the plug-in class and its resources (command names and the
// like) stay open for the rest of the run.
#pragma once

#include <list>
#include <memory>
#include <vector>

#include "D3PluginHost.h"
#include "DCEventSink.h"
#include "DPPlugin.h"
#include "MacTypes.h"

// One plug-in in a list, owning it.
struct PluginEntry {
  std::unique_ptr<DPPlugin> plugin;
  long firstOffset = 0;   // its first command number minus the command base
  long commandCount = 0;  // its command count when it was loaded
  SInt16 resFile = -1;    // the resource file of its plug-in file; -1 in a document's set
};
using PluginList = std::vector<PluginEntry>;

// The plug-ins of one scene document (not owned).
struct PluginInstanceSet {
  PluginList entries;
  D3PluginDocument* document = nullptr;
};

// A plug-in class a file name selects and a kind code makes.
struct DPPluginClass {
  const char* fileName;  // a file whose name starts like it and sorts at or after it selects it
  long kind;
  DPPlugin* (*make)();
};

class DPPluginManager : public DCEventSink {
 public:
  static constexpr long kCommandBase = 100000;

  DPPluginManager();
  // The instance sets with their plug-ins, then the loaded plug-ins, then the broker.
  ~DPPluginManager() override;

  // Finds the folder, loads its plug-ins and subscribes to the scene clicks.
  void Init();
  // The folder "VL Plug-ins" in the folder of the program's own file; not found leaves id 0.
  void FindPluginFolder();
  // Loads a plug-in for every file of the folder (folders skipped) whose resources open; a file
  // whose resources do not open gets alert 128 with its path and the error, and the walk goes on.
  void ScanPluginFolder();
  // Loads the plug-in the file name selects, with that resource file; nothing for other names.
  void AddPlugin(ConstStringPtr fileName, SInt16 resFile);

  // True when a plug-in of the current set took the command.
  Boolean DoCommand(long command);
  // One of the codes of D3PluginDocumentEvent; others are ignored.
  void HandleDocumentEvent(long code, D3PluginDocument* document);
  // Broker channel 1: passed to every plug-in of the current set.
  void HandleEvent(const BrokerRecord& record) override;

  // The list commands and scene clicks go to; null after a deactivation.
  PluginList* GetCurrentSet() const { return current_; }
  long GetCommandBase() const { return kCommandBase; }
  const PluginList& Loaded() const { return loaded_; }
  // The set of a document, or null.
  PluginInstanceSet* FindSet(const D3PluginDocument* document);
  SInt32 PluginFolderId() const { return folderId_; }

  // Makes the resource file current (-1 leaves the current one), keeping the one it replaces;
  // RestoreResFile makes that one current again.
  void UsePluginResFile(SInt16 resFile);
  void RestoreResFile();

  // The maker of the program's plug-in class that this file name selects ("Umbrascope", "VRML
  // Export"); a class that lives in a layer above installs its own at start-up. Other names are
  // ignored; null takes the class out again.
  static void SetProgramMaker(const char* fileName, DPPlugin* (*make)());
  // Test builds add classes of their own beside the program's two (cleared with an empty list).
  static void SetExtraClassesForTest(std::vector<DPPluginClass> classes);

 private:
  void DocumentActivated(D3PluginDocument* document);
  void DocumentDeactivated(D3PluginDocument* document);
  void ModelRebuilt(D3PluginDocument* document);
  void DocumentDeleted(D3PluginDocument* document);
  // A new plug-in for every loaded one, made by its kind; a kind no class makes gets no entry.
  PluginList NewInstanceSet() const;

  PluginList loaded_;
  PluginList* current_;
  std::list<PluginInstanceSet> sets_;
  SInt32 folderId_ = 0;
  SInt16 folderVRefNum_ = 0;
  long nextOffset_ = 0;
  SInt16 savedResFile_ = -1;
};
