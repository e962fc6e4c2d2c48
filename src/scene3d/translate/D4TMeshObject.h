// Native solids as scene-library meshes: one mesh face per native face (the face table maps a
// native face index to its mesh face while the object is built), the openings cut as holes, the
// object colour and material as attributes and texture coordinates at every corner. Open
// polylines become scene-library polylines.
//
// Implemented in D4TMeshObject.cpp (meshes and polylines), D4TSurfaceParameterization.cpp (the
// texture coordinates) and D4TMeshOpening.cpp (the opening cutter).
#pragma once

#include <vector>

#include "D4TGeometricObject.h"
#include "Q3Geometry.h"
#include "VLUser3DObject.h"

class D4TMeshOpening;

// The unit normal of a native face as its mesh face has it: the points of its loop in the
// library's axes, entries that name no vertex left out (MeshFaceNormal's answer for the mesh
// face). False when the face is not one of the object's or has no normal.
bool D4TNativeFaceNormal(const VLUser3DObject& object, SInt32 face, TQ3Vector3D* normal);

// An empty face table whose room a mesh build takes and AddOpenings gives back, so that the
// objects of a translation share one.
std::vector<TQ3MeshFace>& D4TSpareFaceTable();

// The opening cutter of the mesh classes: works on the mesh and its face table.
class D4TMeshOpeningOwner {
 public:
  virtual ~D4TMeshOpeningOwner() = default;
  // Cuts every opening of the native owner (none without an opening list), then empties the face
  // table and leaves it no room (its room goes to D4TSpareFaceTable when that has none). An
  // opening whose face numbers do not name faces of the table is left out.
  void AddOpenings(VLUser3DObject* owner, D4TTranslationContext* context);
  // Cuts one opening: a hole in each of the two faces and a ring of side faces joining them. With
  // the native owner whose faces the mesh faces were made of, the faces' normals come from its
  // loops rather than from the mesh.
  void AddVL1Opening(D4TMeshOpening* opening, SInt32 frontFace, SInt32 backFace,
                     const VLUser3DObject* native = nullptr);
  // Makes a hole contour of the owner face through the handles, first reversing them in place
  // when they face the same way as the owner face: true when it did.
  static bool CutHole(TQ3GeometryObject mesh, TQ3MeshFace ownerFace, TQ3Uns32 count, TQ3MeshVertex* vertices);
  // The same with the owner face's normal and the points of the handles known.
  static bool CutHole(TQ3GeometryObject mesh, TQ3MeshFace ownerFace, const TQ3Vector3D& ownerNormal,
                      const TQ3Point3D* points, TQ3Uns32 count, TQ3MeshVertex* vertices);

 protected:
  virtual TQ3GeometryObject OwnerMesh() const = 0;  // held by the owner
  virtual std::vector<TQ3MeshFace>& FaceTable() = 0;
};

class D4TMeshObject : public D4TPrimitiveObject, public D4TMeshOpeningOwner {
 public:
  // Q3Mesh_New with a new set and attribute set ("D4TMeshObject::CreateInternalObject").
  void CreateInternalObject() override;
  // The whole build: type, mesh, openings, colour, material, texture coordinates.
  void InitFromObject(VLUser3DObject* object, D4TTranslationContext* context) override;
  // One mesh vertex per native vertex, one mesh face per native face; loop entries that name no
  // vertex are left out, and a face left with fewer than three has no mesh face.
  virtual void InitWithVL1Data(const FaceRecord* faces, const Vector3d* vertices);
  // Texture coordinates at every corner for a material of the texture kinds (the last step of the
  // build; U and V are the object's texture frame in the library's axes, W is not used).
  void CreateSurfaceParameterization(D3TMaterial* material, const TQ3Vector3D& u, const TQ3Vector3D& v,
                                     const TQ3Vector3D& w);

 protected:
  TQ3GeometryObject OwnerMesh() const override { return Geometry(); }
  std::vector<TQ3MeshFace>& FaceTable() override { return faceTable_; }
  // The mesh fill; markEndCaps gives the last two faces the IsEndCap element.
  void FillMesh(const FaceRecord* faces, const Vector3d* vertices, bool markEndCaps);
  // Makes the object and builds it (the concrete constructors call it).
  void Build(VLUser3DObject* object, D4TTranslationContext* context);

  std::vector<TQ3MeshFace> faceTable_;
};

class D4TCubeMeshObject : public D4TMeshObject {
 public:
  D4TCubeMeshObject(VLUser3DObject* object, D4TTranslationContext* context) { Build(object, context); }
  TQ3Uns32 TypeCode() const override { return kD4TCubeMesh; }

 protected:
  D4TCubeMeshObject() = default;
};

class D4TPolyhedronMeshObject : public D4TMeshObject {
 public:
  D4TPolyhedronMeshObject(VLUser3DObject* object, D4TTranslationContext* context) { Build(object, context); }
  TQ3Uns32 TypeCode() const override { return kD4TPolyhedronMesh; }

 protected:
  D4TPolyhedronMeshObject() = default;
};

// An extrusion: its last two faces are the end caps.
class D4TExtrusionMeshObject : public D4TMeshObject {
 public:
  D4TExtrusionMeshObject(VLUser3DObject* object, D4TTranslationContext* context) { Build(object, context); }
  void InitWithVL1Data(const FaceRecord* faces, const Vector3d* vertices) override;
  TQ3Uns32 TypeCode() const override { return kD4TExtrusionMesh; }

 protected:
  D4TExtrusionMeshObject() = default;
};

// A polyline record that has faces.
class D4TFaceObject : public D4TExtrusionMeshObject {
 public:
  D4TFaceObject(VLUser3DObject* object, D4TTranslationContext* context) { Build(object, context); }
  TQ3Uns32 TypeCode() const override { return kD4TFace; }
};

// An open polyline.
class D4TPolylineObject : public D4TPrimitiveObject {
 public:
  D4TPolylineObject(VLUser3DObject* object, D4TTranslationContext* context);
  // A polyline of two vertices at the origin with a new set.
  void CreateInternalObject() override;
  void InitFromObject(VLUser3DObject* object, D4TTranslationContext* context) override;
  // Nothing below two vertices; a closed polyline repeats its first point at the end.
  virtual void InitWithVL1Data(const Vector3d* vertices, SInt32 count, bool closed);
  TQ3Uns32 TypeCode() const override { return kD4TPolyline; }
};
