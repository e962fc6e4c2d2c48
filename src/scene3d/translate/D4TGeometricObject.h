// The translation of native model objects into scene-library objects: the root of the
// translation classes, the single-primitive base, and the display groups that collect translated
// members (a native group, or a named collection a plug-in makes).
//
// Every translation class builds its scene-library object completely in its constructor; the
// translation object then owns that one reference and disposes of it with itself. A failure
// raises the program exception and leaves nothing behind.
//
// Native coordinates have z up; the scene library's have y up. Every point and direction handed
// over goes through D4TExchangeAxes, the one place where the axes are exchanged.
#pragma once

#include <memory>
#include <vector>

#include "D3Object.h"
#include "MacTypes.h"
#include "Q3Types.h"
#include "Vector3d.h"

class D3TMaterial;
class VLUser3DObject;
struct D4TTranslationContext;

// The codes of the ObjectType element, one per translation class.
enum D4TObjectType : TQ3Uns32 {
  kD4TCubeMesh = 0,
  kD4TGroup = 2,
  kD4TPolyline = 5,
  kD4TPolyhedronMesh = 6,
  kD4TExtrusionMesh = 7,
  kD4TLightExtrusion = 8,
  kD4TLightCube = 9,
  kD4TLightPolyhedron = 10,
  kD4TCollection = 11,
  kD4TFace = 12,
};

// A native point or direction (z up) as the scene library's (y up), in single precision.
inline TQ3Point3D D4TExchangeAxes(const Vector3d& native) {
  return TQ3Point3D{static_cast<float>(native.x), static_cast<float>(native.z), static_cast<float>(native.y)};
}
inline TQ3Vector3D D4TExchangeAxesVector(const Vector3d& native) {
  const TQ3Point3D p = D4TExchangeAxes(native);
  return TQ3Vector3D{p.x, p.y, p.z};
}

// The reference count of a shared scene-library object (the library's own answer).
TQ3Uns32 GetSharedObjectRefCount(TQ3Object sharedObject);

class D4TGeometricObject {
 public:
  D4TGeometricObject() = default;
  virtual ~D4TGeometricObject() = default;
  D4TGeometricObject(const D4TGeometricObject&) = delete;
  D4TGeometricObject& operator=(const D4TGeometricObject&) = delete;

  // Makes the scene-library object.
  virtual void CreateInternalObject() = 0;
  // Adds the ObjectType element with the class's code.
  virtual void SetObjectType();
  // Fills the scene-library object from the native object.
  virtual void InitFromObject(VLUser3DObject* object, D4TTranslationContext* context) = 0;
  // A new reference to the attribute set of the object's geometry, made when absent: for a group
  // its first geometry's, or (without geometry) its first attribute set, added when absent.
  // Null for anything else. A set that cannot be made raises "D4TGeometricObject::GetAttributeSet".
  virtual TQ3AttributeSet GetAttributeSet();
  // A new reference to the set that holds the custom elements: the geometry's for primitives,
  // the group's own for collections and groups.
  virtual TQ3SetObject GetElementSet();
  // The class's ObjectType code.
  virtual TQ3Uns32 TypeCode() const = 0;

  // The held object (still owned by this translation object).
  TQ3Object GetObject() const { return object_.Get(); }
  // A new reference to the geometry: the first geometry of a group (null when none), the object
  // itself when it is a geometry, null otherwise.
  TQ3GeometryObject GetGeometry() const;
  // The same geometry without a reference of its own: valid while this object holds it.
  TQ3GeometryObject Geometry() const;
  // Reads one attribute of the geometry's attribute set; false when it holds none.
  bool GetAttribute(TQ3AttributeType type, void* data);
  bool HasCustomAttribute(TQ3ElementType type);
  // Reads an element when present; "MaterialName" is answered from the set held by the
  // Material element. False when there is none.
  bool GetAttributeData(TQ3ElementType type, void* data);
  // The ObjectType code, -1 when the element is absent.
  SInt32 GetObjectType();
  // Codes 8, 9 and 10.
  bool IsLightObject();
  // Adds an element to the element set; null data raises an assertion error with the message.
  void AddCustomAttribute(TQ3ElementType type, const void* data);
  // Hands the held reference over (for a driver that keeps the object beyond the translation).
  TQ3Object DetachObject() { return object_.Detach(); }

 protected:
  D3Object object_;
};

// One primitive (a mesh or a polyline).
class D4TPrimitiveObject : public virtual D4TGeometricObject {
 public:
  // Adds an attribute to the geometry's attribute set; null data raises an assertion error.
  void AddAttribute(TQ3AttributeType type, const void* data);
  // The native colour as the diffuse colour, each 16-bit component / 65535.
  void SetColor(const RGBColor& colour);
  // The material's attributes by its kind, then its set as the Material element; texture fetch
  // failures are reported into the context.
  void ApplyMaterialInContext(D3TMaterial* material, SInt32 materialId, D4TTranslationContext* context);
  // The same without a context; a group object takes the material colour for both light kinds.
  void ApplyMaterial(D3TMaterial* material);

  SInt32 faceCount = -1;
  SInt32 vertexCount = -1;

 private:
  void ApplyMaterialAttributes(D3TMaterial* material, D4TTranslationContext* context, bool groupLightColour);
};

// A display group of translated members, which it owns.
class D4TGroupObjectBase : public D4TGeometricObject {
 public:
  // Adds the member's object to the group and takes the member over.
  void AddMember(std::unique_ptr<D4TGeometricObject> member);
  const std::vector<std::unique_ptr<D4TGeometricObject>>& Members() const { return members_; }
  TQ3SetObject GetElementSet() override;
  void InitFromObject(VLUser3DObject*, D4TTranslationContext*) override {}

 protected:
  std::vector<std::unique_ptr<D4TGeometricObject>> members_;
};

// An inline ordered display group that starts empty; its owner adds the members.
class D4TCollectionObject : public D4TGroupObjectBase {
 public:
  D4TCollectionObject();
  void CreateInternalObject() override;
  TQ3Uns32 TypeCode() const override { return kD4TCollection; }
};

// A native group: its members translated from the last to the first.
class D4TGroupObject : public D4TGroupObjectBase {
 public:
  D4TGroupObject(VLUser3DObject* group, D4TTranslationContext* context);
  void CreateInternalObject() override;
  void InitFromObject(VLUser3DObject* object, D4TTranslationContext* context) override;
  TQ3Uns32 TypeCode() const override { return kD4TGroup; }
};
