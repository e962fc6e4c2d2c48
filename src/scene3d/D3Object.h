// Counted handles on scene-library objects.
//
// A handle owns exactly one reference of what it holds:
// - constructed from an object, it adopts the creator's reference (from a creation call,
//   Q3Object_Duplicate, Q3Shared_GetReference or a getter that returns a new reference);
// - Replace disposes the old object, stores the new one and re-chooses the handle's class;
// - the destructor disposes what it holds;
// - there is no copy: a second handle on the same object takes Q3Shared_GetReference, an
//   independent copy Q3Object_Duplicate;
// - getters that return objects are called into the handle through Receive, which empties it
//   first and re-chooses the class once the getter has filled it.
//
// The handle's class follows the type of the object it holds (D3HandleClasses.h lists the
// classes); it is a tag kept in the handle, so that the typed operations of the subclasses follow
// the held object after every change. Handles of the light group, view hints and camera classes
// are made as such by their constructors and keep that class until they are re-typed.
#pragma once

#include "Q3Types.h"

#include <cstdint>

// The handle classes, parents before children (see IsHandleOf for the tree).
enum class D3HandleClass : std::uint8_t {
  AbstractObject,       // nothing held
  Object,               // any other object
  Geometry,             // any other geometry
  Mesh,                 // a mesh ('mesh')
  Polyhedron,           // a polyhedron ('plhd')
  TriMesh,              // a triangle mesh ('tmsh')
  Group,                // any other group
  IOProxyDisplayGroup,  // an IO proxy display group ('iopx')
  LightGroup,           // made as such only
  ViewHints,            // made as such only
  Camera,               // made as such only
};

class D3AbstractObject {
 public:
  virtual ~D3AbstractObject() = default;
  D3AbstractObject(const D3AbstractObject&) = delete;
  D3AbstractObject& operator=(const D3AbstractObject&) = delete;

  // Chooses the handle's class again from the type of the held object; keeps the reference.
  void Retype();
  // The class the held object's type gives (AbstractObject for null).
  static D3HandleClass ClassFor(TQ3Object object);

  // The held object (still owned by the handle), or null.
  TQ3Object Get() const { return object_; }
  D3HandleClass HandleClass() const { return class_; }
  // True when the handle's class is `ancestor` or one of its subclasses.
  bool IsHandleOf(D3HandleClass ancestor) const;

 protected:
  D3AbstractObject(TQ3Object object, D3HandleClass handleClass) : object_(object), class_(handleClass) {}

  TQ3Object object_;
  D3HandleClass class_;
};

class D3Object : public D3AbstractObject {
 public:
  // An empty handle (class D3AbstractObject).
  D3Object() : D3AbstractObject(nullptr, D3HandleClass::AbstractObject) {}
  // Adopts the caller's reference of `object` (null allowed) and takes its class from it.
  explicit D3Object(TQ3Object object);
  // Takes over what `other` holds; `other` is left empty.
  D3Object(D3Object&& other) noexcept;
  D3Object& operator=(D3Object&& other) noexcept;
  // Disposes the held object, if any.
  ~D3Object() override;

  // Disposes the old object, if any, adopts `object` (null empties the handle) and re-types.
  void Replace(TQ3Object object);
  void Empty() { Replace(nullptr); }
  // Gives the held reference to the caller, who disposes it; the handle is left empty.
  TQ3Object Detach();
  // True when the held object is of `type` (false when empty).
  bool IsType(TQ3ObjectType type) const;

  // For a getter that returns a new reference: `Q3View_GetCamera(view, camera.Receive())`.
  // The handle is emptied first; when the full expression ends it is re-typed.
  class Receiver {
   public:
    explicit Receiver(D3Object& handle) : handle_(handle) {}
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { handle_.Retype(); }
    operator TQ3Object*() { return &handle_.object_; }

   private:
    D3Object& handle_;
  };
  Receiver Receive();

 protected:
  D3Object(TQ3Object object, D3HandleClass handleClass) : D3AbstractObject(object, handleClass) {}
};
