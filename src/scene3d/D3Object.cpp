/*
 * Keeps one object reference in each handle together with a class tag derived from that object.
 * Replace and Detach swap the object and retag at once, so the two stay in step; IsHandleOf climbs
 * from the tag through ParentOf to answer for ancestors. The reference has one owner: moves and
 * Detach pass it on, Replace and the destructor dispose of it.
 */
#include "D3Object.h"

#include "Q3Core.h"
#include "Q3Geometry.h"

#include <utility>

D3HandleClass D3AbstractObject::ClassFor(TQ3Object object) {
  if (!object) return D3HandleClass::AbstractObject;
  // Most handles hold a mesh, a polyhedron, a triangle mesh or a set: their own type names the
  // class with one call, where walking the type tree takes three.
  switch (Q3Object_GetLeafType(object)) {
    case kQ3GeometryTypeMesh: return D3HandleClass::Mesh;
    case kQ3GeometryTypePolyhedron: return D3HandleClass::Polyhedron;
    case kQ3GeometryTypeTriMesh: return D3HandleClass::TriMesh;
    case kQ3DisplayGroupTypeIOProxy: return D3HandleClass::IOProxyDisplayGroup;
    case kQ3SharedTypeSet:
    case kQ3SetTypeAttribute: return D3HandleClass::Object;
    default: break;
  }
  // Leaf types not listed above are still sorted by walking the type tree.
  if (Q3Object_IsType(object, kQ3ShapeTypeGeometry)) {
    switch (Q3Geometry_GetType(object)) {
      case kQ3GeometryTypeMesh: return D3HandleClass::Mesh;
      case kQ3GeometryTypePolyhedron: return D3HandleClass::Polyhedron;
      case kQ3GeometryTypeTriMesh: return D3HandleClass::TriMesh;
      default: return D3HandleClass::Geometry;
    }
  }
  if (Q3Object_IsType(object, kQ3ShapeTypeGroup))
    return Q3Object_IsType(object, kQ3DisplayGroupTypeIOProxy) ? D3HandleClass::IOProxyDisplayGroup
                                                                : D3HandleClass::Group;
  return D3HandleClass::Object;
}

// ClassFor never answers LightGroup, ViewHints or Camera, so a handle made with one of those tags
// loses it here.
void D3AbstractObject::Retype() { class_ = ClassFor(object_); }

namespace {

D3HandleClass ParentOf(D3HandleClass c) {
  switch (c) {
    case D3HandleClass::AbstractObject: return D3HandleClass::AbstractObject;
    case D3HandleClass::Object: return D3HandleClass::AbstractObject;
    case D3HandleClass::Geometry:
    case D3HandleClass::Group:
    case D3HandleClass::ViewHints:
    case D3HandleClass::Camera: return D3HandleClass::Object;
    case D3HandleClass::Mesh:
    case D3HandleClass::Polyhedron:
    case D3HandleClass::TriMesh: return D3HandleClass::Geometry;
    case D3HandleClass::IOProxyDisplayGroup:
    case D3HandleClass::LightGroup: return D3HandleClass::Group;
  }
  // A tag without a case counts as a child of the root, which lets the climb in IsHandleOf end.
  return D3HandleClass::AbstractObject;
}

}  // namespace

bool D3AbstractObject::IsHandleOf(D3HandleClass ancestor) const {
  // A Mesh handle asked about Object climbs Mesh, Geometry, Object and answers true; asked about
  // Group it goes on to AbstractObject and answers false.
  for (D3HandleClass c = class_;; c = ParentOf(c)) {
    if (c == ancestor) return true;
    if (c == D3HandleClass::AbstractObject) return false;
  }
}

D3Object::D3Object(TQ3Object object) : D3AbstractObject(object, ClassFor(object)) {}

// Copies the tag instead of deriving it, so a light-group handle stays one; move assignment goes
// through Replace and derives it anew.
D3Object::D3Object(D3Object&& other) noexcept : D3AbstractObject(other.object_, other.class_) {
  other.object_ = nullptr;
  other.class_ = D3HandleClass::AbstractObject;
}

D3Object& D3Object::operator=(D3Object&& other) noexcept {
  if (this != &other) Replace(other.Detach());
  return *this;
}

D3Object::~D3Object() {
  class_ = D3HandleClass::Object;
  if (object_) Q3Object_Dispose(object_);
}

void D3Object::Replace(TQ3Object object) {
  // The new object is in place before the old one is disposed. Passing the object already held
  // needs a further reference, since the old one is given up.
  TQ3Object old = std::exchange(object_, object);
  if (old) Q3Object_Dispose(old);
  Retype();
}

TQ3Object D3Object::Detach() {
  TQ3Object object = std::exchange(object_, nullptr);
  Retype();
  return object;
}

bool D3Object::IsType(TQ3ObjectType type) const { return object_ && Q3Object_IsType(object_, type); }

D3Object::Receiver D3Object::Receive() {
  // Emptied first, so the former object is let go even if nothing is received.
  Empty();
  return Receiver(*this);
}
