/*
 * Passes a plug-in's requests on to the scene document and finds named groups by what their
 * element sets say. A lookup goes from an object to its shape set, from there to the
 * NameAttribute, and then compares the text byte for byte. HasNamedGroup, RemoveNamedGroup and
 * AddToNamedGroup share FindNamed, which walks the model's handle list, while FindGroup walks the
 * display group itself. No lookup result is kept between calls, so each one reads the model as it
 * stands.
 */
#include "DPDocument.h"

#include <cstring>
#include <memory>

#include "D3Object.h"
#include "D3PluginHost.h"
#include "D3TMaterialList.h"
#include "DETException.h"
#include "PString.h"
#include "Q3Core.h"
#include "Q3Group.h"
#include "elements/D4CustomAttributes.h"
#include "model/D3Model.h"
#include "translate/D4TGeometricObject.h"

namespace {

// The object type of collection objects.
constexpr TQ3Uns32 kCollectionObjectType = 11;

// A C-string object's text, released when it goes.
class FetchedText {
 public:
  explicit FetchedText(TQ3Object string) {
    // A null string leaves text_ null, and Equals then answers false for every name, even an empty
    // one.
    if (string) Q3CString_GetString(string, &text_);
  }
  ~FetchedText() {
    if (text_) Q3CString_EmptyData(&text_);
  }
  // A copy would hold the same buffer, and both destructors would release it.
  FetchedText(const FetchedText&) = delete;
  FetchedText& operator=(const FetchedText&) = delete;
  bool Equals(const char* name) const { return text_ && std::strcmp(text_, name) == 0; }

 private:
  char* text_ = nullptr;
};

// The set holding a model object's own elements (its object type, its name): a group's or a
// geometry's shape set, as the translation writes them; empty for anything else.
D3Object ElementSetOf(TQ3Object object) {
  D3Object set;
  if (object && Q3Object_IsType(object, kQ3SharedTypeShape)) Q3Shape_GetSet(object, set.Receive());
  return set;
}

// The name a set's NameAttribute carries (an empty handle when none).
D3Object NameOf(const D3Object& set) {
  D3Object name;
  if (!set.Get() || !Q3Set_Contains(set.Get(), D4AttributeType(kD4NameAttribute))) return name;
  Q3Set_Get(set.Get(), D4AttributeType(kD4NameAttribute), name.Receive());
  return name;
}

// A group of the display group is a named group when its attribute set names it.
bool IsNamedGroup(TQ3Object object) { return NameOf(ElementSetOf(object)).Get() != nullptr; }

// The object type a model object's attribute set gives; -1 when it has none.
long ObjectTypeOf(const D3Object& handle) {
  D3Object set = ElementSetOf(handle.Get());
  TQ3Uns32 type = 0;
  // The -1 can't equal 11, so IsCollection is false for an object without a set or without a type.
  if (!set.Get() || Q3Set_Get(set.Get(), D4AttributeType(kD4ObjectType), &type) != kQ3Success) return -1;
  return long(type);
}

bool IsCollection(const D3Object& handle) { return ObjectTypeOf(handle) == long(kCollectionObjectType); }

}  // namespace

DPDocument::DPDocument(D3PluginDocument& document) : document_(document) {}

D3Model& DPDocument::GetModel() { return document_.PluginModel(); }

void DPDocument::AddObject(std::unique_ptr<D3Object> object) { document_.PluginAddObject(std::move(object)); }

void DPDocument::Changed() { document_.PluginChanged(); }

void DPDocument::DoCommand(long command) { document_.PluginCommand(command); }

Boolean DPDocument::FindMaterial(const char* name, D3TMaterial** material) {
  Str255 text;
  PStrFromStd(name, text);
  // FindByName also reports an id, which is dropped here.
  SInt32 id = 0;
  return document_.PluginMaterials().FindByName(text, material, &id);
}

namespace {

// The model's first collection object named `name`: its place in the object list, or the end.
D3Model::HandleList::const_iterator FindNamed(const D3Model& model, const char* name) {
  const D3Model::HandleList& handles = model.Handles();
  if (!model.Objects()) return handles.end();
  for (auto it = handles.begin(); it != handles.end(); ++it) {
    // The type is tested before the name, so a named object of another type is passed over.
    if (!IsCollection(**it)) continue;
    D3Object text = NameOf(ElementSetOf((*it)->Get()));
    // The temporary FetchedText lives to the end of the condition, so its buffer is still there
    // during the comparison.
    if (text.Get() && FetchedText(text.Get()).Equals(name)) return it;
  }
  return handles.end();
}

}  // namespace

// Existing names are not checked: a second call with the same name makes a second group, and
// FindNamed answers whichever comes first in the handle list.
D3Object* DPDocument::NewNamedGroup(const char* name) {
  D4TCollectionObject collection;
  D3Object text(Q3CString_New(name));
  ThrowIfNilWithMessage(text.Get(), Str255("DPDocument::NewNamedGroup"));
  // The attribute's value is itself an object, so the call gets the address of a variable holding
  // the reference, not the reference.
  TQ3Object value = text.Get();
  collection.AddCustomAttribute(D4AttributeType(kD4NameAttribute), &value);
  auto handle = std::make_unique<D3Object>(collection.DetachObject());
  // Taken before the move, which leaves the unique_ptr null; the caller gets a pointer it must not
  // delete.
  D3Object* held = handle.get();
  AddObject(std::move(handle));
  return held;
}

Boolean DPDocument::HasNamedGroup(const char* name) {
  D3Model& model = GetModel();
  return FindNamed(model, name) != model.Handles().end();
}

Boolean DPDocument::RemoveNamedGroup(const char* name) {
  D3Model& model = GetModel();
  auto found = FindNamed(model, name);
  if (found == model.Handles().end()) return false;
  model.RemoveObject(**found);
  Changed();
  return true;
}

Boolean DPDocument::AddToNamedGroup(TQ3Object object, const char* name) {
  D3Model& model = GetModel();
  auto found = FindNamed(model, name);
  if (found == model.Handles().end()) return false;
  Q3Group_AddObject((*found)->Get(), object);
  Changed();
  return true;
}

void DPDocument::RemoveGroups() {
  D3Model& model = GetModel();
  if (!model.Objects()) return;
  const D3Model::HandleList& handles = model.Handles();
  // The iterator moves on by itself only past objects that stay; after a removal the walk resumes
  // from the one RemoveObject returns, as the old one no longer serves. The end is read anew each
  // round because the list shrinks.
  for (auto it = handles.begin(); it != handles.end();) {
    if (IsCollection(**it))
      it = model.RemoveObject(**it);
    else
      ++it;
  }
  Changed();
}

Boolean DPDocument::FindGroup(const char* name, TQ3GroupObject group) {
  TQ3GroupObject display = GetModel().Objects();
  if (!display) return false;
  // This name is taken before any group is looked at, so a group that was itself named "default"
  // can't be fetched here.
  const bool building = std::strcmp(name, "default") == 0;
  TQ3GroupPosition position = nullptr;
  for (Q3Group_GetFirstPosition(display, &position); position; Q3Group_GetNextPosition(display, &position)) {
    D3Object member;
    Q3Group_GetPositionObject(display, position, member.Receive());
    if (building) {
      // Only the name counts, not the object type: an unnamed collection object goes in with the
      // building.
      if (!IsNamedGroup(member.Get())) Q3Group_AddObject(group, member.Get());
      continue;
    }
    D3Object text = NameOf(ElementSetOf(member.Get()));
    if (!text.Get() || !FetchedText(text.Get()).Equals(name)) continue;
    TQ3GroupPosition inner = nullptr;
    for (Q3Group_GetFirstPosition(member.Get(), &inner); inner; Q3Group_GetNextPosition(member.Get(), &inner)) {
      D3Object part;
      Q3Group_GetPositionObject(member.Get(), inner, part.Receive());
      // The set holding the group's name and type is itself a member; copying it would pass them
      // on to the caller's group.
      if (!Q3Object_IsType(part.Get(), kQ3SetTypeAttribute)) Q3Group_AddObject(group, part.Get());
    }
    return true;
  }
  return false;
}
