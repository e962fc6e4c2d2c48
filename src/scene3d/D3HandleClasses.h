// The handle classes below D3Object. None adds data: a handle's class is the tag D3Object keeps,
// chosen by D3AbstractObject::Retype from the held object's type. Tree:
//   D3AbstractObject > D3Object > D3Geometry > D3Mesh, D3Polyhedron, D3TriMesh
//   D3Object > D3Group > D3IOProxyDisplayGroup, D3LightGroup
// Each constructor adopts the caller's reference, as D3Object's does.
//
// The typed operations follow the handle's class, whatever the C++ type of the handle: each is a
// function of a handle below (geometry/ implements them), and the classes' members call it.
#pragma once

#include "D3Object.h"

// Slot 1: whether the handle's object is of `type`. Geometry and group handles may convert what
// they hold to answer (D3Geometry::IsType, D3Group::IsType, D3IOProxyDisplayGroup::IsType);
// other handles answer Q3Object_IsType.
bool D3HandleIsType(D3Object& handle, TQ3ObjectType type);
// Slots 2 to 4: in-place conversions of a geometry handle's object; true when the handle now
// holds the asked kind. A failed conversion leaves the handle and its object as they were.
// Handles of any other class answer false.
bool D3HandleConvertToMesh(D3Object& handle);
bool D3HandleConvertToPolyhedron(D3Object& handle);
bool D3HandleConvertToTriMesh(D3Object& handle);

class D3Geometry : public D3Object {
 public:
  using D3Object::D3Object;
  // True at once when the object is of `type`; asked for 'mesh', 'plhd' or 'tmsh', the geometry
  // converts itself to that kind when it can and answers whether it did; otherwise false.
  bool IsType(TQ3ObjectType type) { return D3HandleIsType(*this, type); }
  bool ConvertToMesh() { return D3HandleConvertToMesh(*this); }
  bool ConvertToPolyhedron() { return D3HandleConvertToPolyhedron(*this); }
  bool ConvertToTriMesh() { return D3HandleConvertToTriMesh(*this); }
};

class D3Mesh : public D3Geometry {
 public:
  using D3Geometry::D3Geometry;
};

class D3Polyhedron : public D3Geometry {
 public:
  using D3Geometry::D3Geometry;
};

class D3TriMesh : public D3Geometry {
 public:
  using D3Geometry::D3Geometry;
};

class D3Group : public D3Object {
 public:
  using D3Object::D3Object;
  // Asks every member, in order, through its own handle (nested groups recursively, geometry
  // converting itself); a member that answers true is stored back at its position, converted.
  // True when at least one member answered true. An IO proxy display group instead chooses one
  // representation and moves it to the front (D3IOProxyDisplayGroup).
  bool IsType(TQ3ObjectType type) { return D3HandleIsType(*this, type); }
};

class D3IOProxyDisplayGroup : public D3Group {
 public:
  using D3Group::D3Group;
};

// Made as a light-group handle whatever it holds; Retype turns it into a plain group handle.
class D3LightGroup : public D3Group {
 public:
  D3LightGroup() : D3Group(nullptr, D3HandleClass::LightGroup) {}
  explicit D3LightGroup(TQ3Object lightGroup) : D3Group(lightGroup, D3HandleClass::LightGroup) {}
};
