// Light fixtures: a block, extrusion or polyhedron whose material is a point or spot light is
// drawn as a mesh inside an ordered display group and also lights the scene. The light sits at
// the mean of the mesh vertices; a spot light shines out of the emitting face, which is drawn in
// the light's colour. Every light goes into the object's Light element and the run's light group.
#pragma once

#include "D4TMeshObject.h"

class D4TLightObject : public virtual D4TGeometricObject {
 public:
  // A centre point light for a point-light material, a centre spot light out of the emitting
  // face for a spot-light material, nothing for another material.
  void AddLight(VLUser3DObject* object, D3TMaterial* material, TQ3GroupObject* lightGroup);
  // The light object's element set, where the Light element goes.
  virtual void AddLightElement(TQ3LightObject light) = 0;
};

// Of the faces with the most vertices the lowest (by the running height of its corners): the
// face and its plane normal; false for a mesh without faces.
bool FindLightEmittingFace(TQ3GeometryObject mesh, TQ3Vector3D* normal, TQ3MeshFace* face);
// New lights from a light material ("NewPointLight", "NewSpotLight" when the library refuses).
TQ3LightObject NewPointLight(const TQ3Point3D& location, D3TMaterial* material);
TQ3LightObject NewSpotLight(const TQ3Point3D& location, const TQ3Vector3D& direction, D3TMaterial* material);
void NewCenterPointLight(D4TLightObject* object, D3TMaterial* material, TQ3GroupObject* lightGroup);
// Every face gets a new attribute set holding only its diffuse colour: the emitting face the
// material colour times the brightness, the others the object colour.
void NewCenterSpotLight(D4TLightObject* object, const TQ3Vector3D& direction, TQ3MeshFace emittingFace,
                        const TQ3ColorRGB& objectColour, D3TMaterial* material, TQ3GroupObject* lightGroup);

// The mesh light classes: the mesh inside an ordered display group.
template <class Mesh, TQ3Uns32 kCode>
class D4TLightMesh : public Mesh, public D4TLightObject {
 public:
  D4TLightMesh(VLUser3DObject* object, D4TTranslationContext* context, const char* name);
  void CreateInternalObject() override;
  void InitFromObject(VLUser3DObject* object, D4TTranslationContext* context) override;
  TQ3Uns32 TypeCode() const override { return kCode; }
  void AddLightElement(TQ3LightObject light) override;

 private:
  const char* name_;
};

class D4TLightCube : public D4TLightMesh<D4TCubeMeshObject, kD4TLightCube> {
 public:
  D4TLightCube(VLUser3DObject* object, D4TTranslationContext* context)
      : D4TLightMesh(object, context, "D4TLightCube::CreateInternalObject") {}
};
class D4TLightExtrusion : public D4TLightMesh<D4TExtrusionMeshObject, kD4TLightExtrusion> {
 public:
  D4TLightExtrusion(VLUser3DObject* object, D4TTranslationContext* context)
      : D4TLightMesh(object, context, "D4TLightExtrusion::CreateInternalObject") {}
};
class D4TLightPolyhedron : public D4TLightMesh<D4TPolyhedronMeshObject, kD4TLightPolyhedron> {
 public:
  D4TLightPolyhedron(VLUser3DObject* object, D4TTranslationContext* context)
      : D4TLightMesh(object, context, "D4TLightPolyhedron::CreateInternalObject") {}
};
