// A scene document as a plug-in sees it: its scene model, its materials, and named groups in the
// model in which a plug-in keeps what it shows. A named group is a collection object of the model
// (a group of object type 11) whose attribute set, a member of the group, carries a NameAttribute.
// The name "default" stands for everything in the model that is no named group: the building.
// Names compare byte for byte (case matters).
#pragma once

#include <memory>

#include "D3Consultant.h"
#include "MacTypes.h"
#include "Q3Types.h"

class D3Model;
class D3Object;
class D3PluginDocument;
class D3TMaterial;

class DPDocument : public D3Consultant {
 public:
  // The facade of a document it does not own; the plug-in owns the facade.
  explicit DPDocument(D3PluginDocument& document);

  D3Model& GetModel();
  // The object joins the model's list and display group; the document is marked changed.
  void AddObject(std::unique_ptr<D3Object> object);
  // Marks the document changed and tells its dependents, so that its views redraw.
  void Changed();
  // The scene document's own command handling.
  void DoCommand(long command);
  // The material of that name: in the native document's list when the scene came from one,
  // otherwise in the scene document's. A name is cut at 255 characters.
  Boolean FindMaterial(const char* name, D3TMaterial** material);

  // A new collection object named by its NameAttribute, added to the model (and the document
  // marked changed); answers the model's handle on it.
  D3Object* NewNamedGroup(const char* name);
  Boolean HasNamedGroup(const char* name);
  // Takes the first group of that name (in the model's object list) out of the model; marks the
  // document changed. False, and nothing changed, when no group has the name.
  Boolean RemoveNamedGroup(const char* name);
  // Adds the object to the first group of that name (the group takes its own reference); marks
  // the document changed. False, and nothing changed, when no group has the name.
  Boolean AddToNamedGroup(TQ3Object object, const char* name);
  // Takes every collection object, named or not, out of the model, then marks the document
  // changed once.
  void RemoveGroups();
  // Adds references to the caller's group, leaving the model unchanged: for "default", every
  // object of the model's display group that is no named group (the answer is then false); for
  // another name, the members of the first named group of that name but its attribute set (true).
  Boolean FindGroup(const char* name, TQ3GroupObject group);

 private:
  D3PluginDocument& document_;
};
