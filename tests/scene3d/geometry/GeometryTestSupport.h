// Meshes and polyhedra built by hand for the conversion and group tests.
#pragma once

#include <vector>

#include "Q3TestSupport.h"

namespace geomtest {

using q3test::Obj;

struct MeshSpec {
  std::vector<TQ3Point3D> points;
  // Faces, each a list of contours (the first the outer one), each a list of point indices.
  std::vector<std::vector<std::vector<TQ3Uns32>>> faces;
  bool faceSets = false;    // each face gets a set with its own diffuse colour
  bool vertexSets = false;  // each vertex gets a set with its own normal
  bool edgeSets = false;    // each edge gets a set with a highlight state
};

// The mesh, or null when the library refused a part of it.
TQ3GeometryObject NewMesh(const MeshSpec& spec);
// One square face in the plane z = 0, counter-clockwise about +z.
MeshSpec SquareMesh();
// The unit cube, faces turning outwards.
MeshSpec CubeMesh();
// One triangle over the square's first three corners, all edges on the contour.
TQ3GeometryObject NewSquarePolyhedron();

// The mesh's faces as lists of contours of point coordinates, in iteration order.
using Contours = std::vector<std::vector<TQ3Point3D>>;
std::vector<Contours> FacesOf(TQ3GeometryObject mesh);
// The same, each contour starting at its least point (x, then y, then z): faces compared whatever
// vertex a conversion starts them at.
std::vector<Contours> CanonicalFaces(TQ3GeometryObject mesh);

// The diffuse colour a set holds (red -1 when none).
TQ3ColorRGB DiffuseOf(TQ3AttributeSet set);
TQ3AttributeSet NewColourSet(float red);

// A polyhedron's or triangle mesh's data, released at the end of the scope.
struct PolyhedronData {
  TQ3PolyhedronData d{};
  explicit PolyhedronData(TQ3GeometryObject polyhedron);
  ~PolyhedronData() { Q3Polyhedron_EmptyData(&d); }
};
struct TriMeshData {
  TQ3TriMeshData d{};
  explicit TriMeshData(TQ3GeometryObject triMesh);
  ~TriMeshData() { Q3TriMesh_EmptyData(&d); }
};

// Adds the object to the group and releases the caller's reference.
void AddMember(TQ3GroupObject group, TQ3Object object);
// The leaf types of the group's members, in order.
std::vector<TQ3ObjectType> MemberTypes(TQ3GroupObject group);

}  // namespace geomtest

inline bool operator==(const TQ3Point3D& a, const TQ3Point3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
