// How the scene layer reaches the plug-ins, which live in a layer above it: the application holds
// a plug-in host (the manager with the plug-ins' menus), offers it the commands it does not handle
// itself and has it build the plug-in menus; a scene document reports its life to it. The program
// installs the real host before the application is made; without one the application holds the
// stand-in below, which finds no plug-ins.
#pragma once

#include <memory>
#include <vector>

#include "MacTypes.h"

class D3Model;
class D3Object;
class D3TMaterialList;

// What a plug-in may reach of a scene document; the scene document implements it.
class D3PluginDocument {
 public:
  virtual ~D3PluginDocument() = default;
  // The document's scene model.
  virtual D3Model& PluginModel() = 0;
  // The object joins the model's object list and display group, the document is marked changed
  // and its dependents are told 'Doc3'.
  virtual void PluginAddObject(std::unique_ptr<D3Object> object) = 0;
  // Marks the document changed and tells its dependents 'Doc3' (its views redraw).
  virtual void PluginChanged() = 0;
  // The document's own command handling.
  virtual void PluginCommand(long command) = 0;
  // The materials plug-ins look up: the native document's when the scene was made from one,
  // otherwise the scene document's own.
  virtual D3TMaterialList& PluginMaterials() = 0;
};

// The codes a scene document reports to the plug-ins.
enum D3PluginDocumentEvent : long {
  kPluginDocumentDeleted = 0,      // from its destructor, before its model goes
  kPluginDocumentActivated = 1,    // its window became active
  kPluginDocumentDeactivated = 2,  // its window became inactive
  kPluginModelRebuilt = 3,         // its model was rebuilt from its native document
};

class D3PluginHost {
 public:
  virtual ~D3PluginHost() = default;
  // Finds the plug-ins; once, from the application's constructor.
  virtual void Init() = 0;
  // True when a plug-in took the command.
  virtual Boolean DoCommand(long command) = 0;
  // Rebuilds the plug-in menus from the current plug-ins.
  virtual void BuildPluginMenus() = 0;
  // One of the codes above for a scene document.
  virtual void HandleDocumentEvent(long code, D3PluginDocument* document) = 0;
};

// The host the application holds when the program installed none: no plug-ins, no menus, every
// command declined. It notes what is offered, so that nothing passing through is lost.
class D3PluginStandIn : public D3PluginHost {
 public:
  void Init() override {}
  Boolean DoCommand(long command) override;
  void BuildPluginMenus() override {}
  void HandleDocumentEvent(long, D3PluginDocument*) override {}

  const std::vector<long>& OfferedCommands() const { return offered_; }
  // A test's answer to the commands offered (null: decline all); answers the previous one.
  using CommandAnswer = Boolean (*)(long command);
  static CommandAnswer SetCommandAnswerForTest(CommandAnswer answer);

 private:
  std::vector<long> offered_;
};

// The maker of the application's plug-in host (null: the stand-in); answers the previous one.
using D3PluginHostMaker = std::unique_ptr<D3PluginHost> (*)();
D3PluginHostMaker D3SetPluginHostMaker(D3PluginHostMaker maker);
std::unique_ptr<D3PluginHost> D3MakePluginHost();
