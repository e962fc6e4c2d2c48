/*
 * Builds small meshes, polyhedra and attribute sets through Q3 calls and reads them back as plain
 * values that tests can compare. NewMesh turns a MeshSpec into a live mesh, while FacesOf and
 * CanonicalFaces go the other way, from a mesh to point coordinates. Objects returned by the
 * builders carry a reference the caller must release, by holding it in an Obj or by handing it to
 * AddMember.
 */
#include "GeometryTestSupport.h"

#include <algorithm>
#include <tuple>

namespace geomtest {

TQ3AttributeSet NewColourSet(float red) {
  TQ3AttributeSet set = Q3AttributeSet_New();
  const TQ3ColorRGB colour{red, 0.5f, 0.25f};
  Q3AttributeSet_Add(set, kQ3AttributeTypeDiffuseColor, &colour);
  return set;
}

// The -1 components stay in place both for a null set and for a set without a diffuse colour.
TQ3ColorRGB DiffuseOf(TQ3AttributeSet set) {
  TQ3ColorRGB colour{-1, -1, -1};
  if (set && Q3AttributeSet_Contains(set, kQ3AttributeTypeDiffuseColor))
    Q3AttributeSet_Get(set, kQ3AttributeTypeDiffuseColor, &colour);
  return colour;
}

TQ3GeometryObject NewMesh(const MeshSpec& spec) {
  TQ3GeometryObject mesh = Q3Mesh_New();
  std::vector<TQ3MeshVertex> vertices;
  for (std::size_t i = 0; i < spec.points.size(); ++i) {
    Obj set;
    if (spec.vertexSets) {
      set.reset(Q3AttributeSet_New());
      // The length i + 1 tells the normals apart, so they are not unit vectors: the third vertex
      // gets {0, 0, 3}.
      const TQ3Vector3D normal{0, 0, float(i + 1)};
      Q3AttributeSet_Add(set, kQ3AttributeTypeNormal, &normal);
    }
    const TQ3Vertex3D vertex{spec.points[i], set.get()};
    vertices.push_back(Q3Mesh_VertexNew(mesh, &vertex));
  }
  for (std::size_t f = 0; f < spec.faces.size(); ++f) {
    TQ3MeshFace outer = nullptr;
    for (std::size_t c = 0; c < spec.faces[f].size(); ++c) {
      std::vector<TQ3MeshVertex> ring;
      // at() throws on an index outside points instead of reading past the vertices.
      for (TQ3Uns32 index : spec.faces[f][c]) ring.push_back(vertices.at(index));
      Obj set;
      // Only the outer contour carries the set, since the later ones end up inside its face.
      // Sixteenths are exact in a float: the first face gets red 0.0625, the sixth 0.375.
      if (spec.faceSets && c == 0) set.reset(NewColourSet(float(f + 1) / 16));
      TQ3MeshFace face = Q3Mesh_FaceNew(mesh, TQ3Uns32(ring.size()), ring.data(), set.get());
      if (!face) {
        Q3Object_Dispose(mesh);
        return nullptr;
      }
      // Each further contour is first made as a face of its own and then turned into a contour of
      // the outer one, which must therefore exist already.
      if (c == 0)
        outer = face;
      else
        Q3Mesh_FaceToContour(mesh, outer, face);
    }
  }
  // Edges come into being with the faces, so this pass has to follow the face loop.
  if (spec.edgeSets) {
    TQ3MeshIterator it;
    for (TQ3MeshEdge edge = Q3Mesh_FirstMeshEdge(mesh, &it); edge; edge = Q3Mesh_NextMeshEdge(&it)) {
      Obj set(Q3AttributeSet_New());
      const TQ3Switch on = kQ3On;
      Q3AttributeSet_Add(set, kQ3AttributeTypeHighlightState, &on);
      Q3Mesh_SetEdgeAttributeSet(mesh, edge, set);
    }
  }
  return mesh;
}

MeshSpec SquareMesh() {
  MeshSpec spec;
  spec.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  spec.faces = {{{0, 1, 2, 3}}};
  return spec;
}

MeshSpec CubeMesh() {
  MeshSpec spec;
  spec.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  spec.faces = {{{0, 3, 2, 1}}, {{4, 5, 6, 7}}, {{0, 1, 5, 4}}, {{1, 2, 6, 5}}, {{2, 3, 7, 6}}, {{3, 0, 4, 7}}};
  return spec;
}

TQ3GeometryObject NewSquarePolyhedron() {
  TQ3Vertex3D vertices[3] = {{{0, 0, 0}, nullptr}, {{1, 0, 0}, nullptr}, {{1, 1, 0}, nullptr}};
  TQ3PolyhedronTriangleData triangle = {{0, 1, 2}, kQ3PolyhedronEdgeAll, nullptr};
  TQ3PolyhedronData data{};
  data.numVertices = 3;
  data.vertices = vertices;
  data.numTriangles = 1;
  data.triangles = &triangle;
  return Q3Polyhedron_New(&data);
}

std::vector<Contours> FacesOf(TQ3GeometryObject mesh) {
  std::vector<Contours> faces;
  TQ3MeshIterator fi;
  for (TQ3MeshFace face = Q3Mesh_FirstMeshFace(mesh, &fi); face; face = Q3Mesh_NextMeshFace(&fi)) {
    Contours contours;
    TQ3MeshIterator ci;
    for (TQ3MeshContour c = Q3Mesh_FirstFaceContour(face, &ci); c; c = Q3Mesh_NextFaceContour(&ci)) {
      std::vector<TQ3Point3D> ring;
      TQ3MeshIterator vi;
      for (TQ3MeshVertex v = Q3Mesh_FirstContourVertex(c, &vi); v; v = Q3Mesh_NextContourVertex(&vi)) {
        TQ3Point3D p;
        Q3Mesh_GetVertexCoordinates(mesh, v, &p);
        ring.push_back(p);
      }
      contours.push_back(ring);
    }
    faces.push_back(contours);
  }
  return faces;
}

std::vector<Contours> CanonicalFaces(TQ3GeometryObject mesh) {
  std::vector<Contours> faces = FacesOf(mesh);
  for (Contours& contours : faces)
    for (auto& ring : contours) {
      // Rotation keeps the winding: (1,1,0), (0,1,0), (0,0,0), (1,0,0) becomes (0,0,0), (1,0,0),
      // (1,1,0), (0,1,0). Faces and contours keep their own order.
      auto least = std::min_element(ring.begin(), ring.end(), [](const TQ3Point3D& a, const TQ3Point3D& b) {
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
      });
      std::rotate(ring.begin(), least, ring.end());
    }
  return faces;
}

PolyhedronData::PolyhedronData(TQ3GeometryObject polyhedron) {
  EXPECT_EQ(Q3Polyhedron_GetData(polyhedron, &d), kQ3Success);
}

TriMeshData::TriMeshData(TQ3GeometryObject triMesh) { EXPECT_EQ(Q3TriMesh_GetData(triMesh, &d), kQ3Success); }

void AddMember(TQ3GroupObject group, TQ3Object object) {
  const TQ3GroupPosition position = Q3Group_AddObject(group, object);
  // Released before the check, because a failed ASSERT_NE returns at once. It leaves only this
  // function, and the calling test goes on.
  Q3Object_Dispose(object);
  ASSERT_NE(position, nullptr);
}

std::vector<TQ3ObjectType> MemberTypes(TQ3GroupObject group) {
  std::vector<TQ3ObjectType> types;
  for (TQ3Uns32 i = 0; i < q3test::CountOf(group); ++i) types.push_back(Q3Object_GetLeafType(q3test::MemberAt(group, i)));
  return types;
}

}  // namespace geomtest
