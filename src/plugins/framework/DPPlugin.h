// The plug-in interface: what the plug-in manager asks of a plug-in (its identity and commands),
// what it tells it (its document's life, commands, broker events) and what the menu builder reads
// (command names and check marks). The intermediate classes say what a plug-in is for, which
// decides the menu its further commands go into.
#pragma once

#include <memory>

#include "DCEventSink.h"
#include "MacTypes.h"

class DPDocument;

class DPPlugin : public DCEventSink {
 public:
  // Takes the application's broker; subscribes to nothing (the manager forwards scene clicks).
  DPPlugin();
  // Frees the document facade, then leaves the broker.
  ~DPPlugin() override;

  // Broker events while the plug-in's set is current; nothing by default.
  void HandleEvent(const BrokerRecord& record) override;
  // A new plug-in of the same class.
  virtual DPPlugin* Clone() const = 0;
  // Identity texts, copied into the caller's 256-byte buffer.
  virtual void GetTypeString(StringPtr text) const;
  virtual void GetCompanyString(StringPtr text) const;
  virtual void GetVersionString(StringPtr text) const;
  virtual void GetAboutString(StringPtr text) const;
  virtual long GetCommandCount() const;
  // True when the 0-based index names a command; its name goes into the buffer.
  virtual Boolean GetCommandName(long index, StringPtr name) = 0;
  // Whether the command's menu item carries a check mark.
  virtual Boolean IsCommandChecked(long index);
  // The document has just been set.
  virtual void DocumentAttached();
  // The document's scene model was rebuilt from its native document.
  virtual void ModelRebuilt();
  virtual void DocumentActivated();
  virtual void DocumentDeactivated();
  // Offered and never called by the program.
  virtual void Reserved();
  // The command of this local index (0 .. count - 1).
  virtual void DoCommand(long index) = 0;
  // The kind code from which a document's instance is made (0 the VRML exporter, 4 the shadow
  // analysis).
  virtual long GetKind() const = 0;

  // The plug-in's document facade; null until the manager attached one.
  DPDocument* GetDocument() const { return document_.get(); }
  // The manager gives an instance its facade once, when it joins a document's set.
  void SetDocument(std::unique_ptr<DPDocument> document);

 private:
  std::unique_ptr<DPDocument> document_;
};

// A plug-in that writes the scene in a 3D format; its further commands go to the 3D export menu.
class DP3DExportPlugin : public virtual DPPlugin {
 public:
  void GetTypeString(StringPtr text) const override;
};

// A plug-in that shows something in the scene; its further commands go to the view plug-ins menu.
class DPViewPlugin : public virtual DPPlugin {
 public:
  void GetTypeString(StringPtr text) const override;
};

// Further families the menus know; the program has no plug-in of them.
class DPImportPlugin : public virtual DPPlugin {};
class DP2DExportPlugin : public virtual DPPlugin {};

// Command names from a string list of the current resource chain: item index + 1 for the indices
// 0 .. count - 1 (true), false for any other index.
Boolean DPListCommandName(SInt16 listId, long count, long index, StringPtr name);
