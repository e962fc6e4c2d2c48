// The handle classes below D3Object. None adds data: a handle's class is the tag D3Object keeps,
// chosen by D3AbstractObject::Retype from the held object's type. Tree:
//   D3AbstractObject > D3Object > D3Geometry > D3Mesh, D3Polyhedron, D3TriMesh
//   D3Object > D3Group > D3IOProxyDisplayGroup, D3LightGroup
// Each constructor adopts the caller's reference, as D3Object's does.
//
// The typed operations follow the handle's class, whatever the C++ type of the handle: each is a
// function of a handle below (geometry/ implements them), and the classes' members call it.
#pragma once

#include <cstdint>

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

class CRayTracer;
class D3Consultant;

// Made as a light-group handle whatever it holds; Retype turns it into a plain group handle.
// The group's first ambient light and first directional light (the sun) are the scene's own:
// the operations below make them, switch them together and split one total brightness between
// them by the sun's share. Other lights are left alone unless an operation says "every".
// Operations that need both lights show "CODE ERROR: Missing sun." when one is missing and then
// do nothing (queries answer false or 0). Implemented in camera/D3LightGroup.cpp.
class D3LightGroup : public D3Group {
 public:
  D3LightGroup() : D3Group(nullptr, D3HandleClass::LightGroup) {}
  explicit D3LightGroup(TQ3Object lightGroup) : D3Group(lightGroup, D3HandleClass::LightGroup) {}

  // Each handle given receives a new reference to its light, or is emptied; true only when
  // the group has both lights.
  bool FindLights(D3Object* ambient, D3Object* sun) const;
  // Adds the missing ambient light and sun, both off at brightness 0 (the sun casting shadows,
  // along kD3PrefDefaultSunDirection); when both were missing, switches them on at
  // kD3PrefDefaultBrightness split by kD3PrefDefaultSunShare.
  void EnsureDefaultLights(D3Consultant& consultant);
  // Normalises the direction of every directional and spot light of the group.
  void NormalizeDirections();
  // On when either light is.
  bool IsOn() const;
  void SetState(bool on);
  // Switches both lights to the opposite of IsOn; answers the new state.
  bool Toggle();
  // Ambient plus sun brightness.
  float GetBrightness() const;
  // Sun brightness over the total; 0 when the total is 0 or less.
  float GetSunShare() const;
  // A total of 0 or less becomes 0.001; the share is clamped to 0-1 (not a number: 0). Ambient
  // gets (1 - share) × total, the sun share × total.
  void SetBrightnessAndSunShare(float total, float share);
  void SetBrightness(float total) { SetBrightnessAndSunShare(total, GetSunShare()); }
  void SetSunShare(float share) { SetBrightnessAndSunShare(GetBrightness(), share); }
  void AdjustBrightness(float delta) { SetBrightness(GetBrightness() + delta); }
  void AdjustSunShare(float delta) { SetSunShare(GetSunShare() + delta); }
  // The sun's direction becomes the normalised vector (a zero or infinite one is refused).
  void SetSunDirection(const TQ3Vector3D& direction);
  // Aims the sun from the native sun-study settings: their sun vector (document coordinates,
  // toward the sun) negated and taken into the world by kD3PrefDocumentToWorld.
  void SetSunFromRayTracer(const CRayTracer& tracer, D3Consultant& consultant);
  // Sum of colour × brightness over every ambient light that is on.
  TQ3ColorRGB GetAmbientColor() const;
  // Sum of colour × brightness × (−d·n) over every directional light that is on and faces the
  // normal (d its normalised direction, n the normalised normal).
  TQ3ColorRGB GetDirectionalIllumination(const TQ3Vector3D& normal) const;
  // The group's saved-view number (-1: none); SetViewNumber (-1) removes it.
  std::int16_t GetViewNumber() const;
  void SetViewNumber(std::int16_t number);
  void ClearViewNumber() { SetViewNumber(-1); }

 private:
  // Both lights, or the message and false.
  bool BothOrReport(D3Object* ambient, D3Object* sun) const;
};
