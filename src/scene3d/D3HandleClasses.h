// The handle classes below D3Object. None adds data: a handle's class is the tag D3Object keeps,
// chosen by D3AbstractObject::Retype from the held object's type. Tree:
//   D3AbstractObject > D3Object > D3Geometry > D3Mesh, D3Polyhedron, D3TriMesh
//   D3Object > D3Group > D3IOProxyDisplayGroup, D3LightGroup
// Each constructor adopts the caller's reference, as D3Object's does.
#pragma once

#include "D3Object.h"

class D3Geometry : public D3Object {
 public:
  using D3Object::D3Object;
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
