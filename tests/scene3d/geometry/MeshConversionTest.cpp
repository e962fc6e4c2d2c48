// Meshes converted to polyhedra: vertex copies for corner sets, edges, triangles in face order
// with their edge flags, the CornerData and FaceData elements, face normals, and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "D3HandleClasses.h"
#include "DebugMessages.h"
#include "GeometryTestSupport.h"
#include "../elements/ElementTestSupport.h"
#include "elements/D3CustomElements.h"
#include "geometry/D3GeometryWork.h"
#include "geometry/D3MeshConversion.h"
#include "geometry/D3PolyhedronConversion.h"

using namespace geomtest;

namespace {

using MeshConversion = elementtest::Elements;

D3FlagArray FlagsOf(TQ3GeometryObject shape, TQ3ElementType type) {
  D3FlagArray flags;
  if (Q3Shape_ContainsElement(shape, type)) Q3Shape_GetElement(shape, type, &flags);
  return flags;
}


TEST_F(MeshConversion, EmptyMeshGivesAnEmptyPolyhedron) {
  D3Geometry handle(Q3Mesh_New());
  ASSERT_TRUE(handle.ConvertToPolyhedron());
  EXPECT_EQ(handle.HandleClass(), D3HandleClass::Polyhedron);
  PolyhedronData data(handle.Get());
  EXPECT_EQ(data.d.numVertices, 0u);
  EXPECT_EQ(data.d.numEdges, 0u);
  EXPECT_EQ(data.d.numTriangles, 0u);
}

TEST_F(MeshConversion, QuadGivesTwoTrianglesWithTwoContourEdgesEach) {
  D3Geometry handle(NewMesh(SquareMesh()));
  ASSERT_TRUE(handle.IsType(kQ3GeometryTypePolyhedron));
  PolyhedronData data(handle.Get());
  ASSERT_EQ(data.d.numTriangles, 2u);
  for (TQ3Uns32 t = 0; t < 2; ++t) EXPECT_EQ(data.d.triangles[t].edgeFlag, 3u);
  EXPECT_EQ(FlagsOf(handle.Get(), D3FaceDataElement::Type()), (D3FlagArray{1, 0}));
  EXPECT_FALSE(Q3Shape_ContainsElement(handle.Get(), D3CornerDataElement::Type()));
  // Each of the four edges has one triangle on its counter-clockwise side and none on the other.
  ASSERT_EQ(data.d.numEdges, 4u);
  for (TQ3Uns32 e = 0; e < 4; ++e) {
    const TQ3PolyhedronEdgeData& edge = data.d.edges[e];
    EXPECT_LT(edge.vertexIndices[0], edge.vertexIndices[1]);
    EXPECT_EQ((edge.triangleIndices[0] == kQ3ArrayIndexNULL) + (edge.triangleIndices[1] == kQ3ArrayIndexNULL), 1);
  }
}

// Quadrilaterals cut at their first corner give (1, 2, 3) and (3, 0, 1); a straight or a reflex
// corner elsewhere takes the diagonal from the first corner instead. Cut by hand.
TEST_F(MeshConversion, QuadrilateralsAreCutAsTheRuleCutsThem) {
  using Triangles = std::vector<std::vector<TQ3Uns32>>;
  const Triangles atFirst{{1, 2, 3}, {3, 0, 1}}, fromFirst{{0, 1, 2}, {2, 3, 0}};
  struct Case {
    const char* what;
    std::vector<TQ3Point3D> points;
    Triangles expected;
  };
  const Case cases[] = {
      {"a square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, atFirst},
      {"a square turning clockwise", {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}, atFirst},
      {"an upright square", {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, atFirst},
      {"a straight second corner", {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {2, 3, 0}}, fromFirst},
      {"a reflex third corner", {{0, 0, 0}, {4, 0, 0}, {1, 1, 0}, {0, 4, 0}}, fromFirst},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeshSpec spec;
    spec.points = c.points;
    spec.faces = {{{0, 1, 2, 3}}};
    D3Geometry handle(NewMesh(spec));
    ASSERT_TRUE(handle.ConvertToPolyhedron());
    PolyhedronData data(handle.Get());
    Triangles triangles;
    for (TQ3Uns32 t = 0; t < data.d.numTriangles; ++t) {
      const TQ3Uns32* v = data.d.triangles[t].vertexIndices;
      triangles.push_back({v[0], v[1], v[2]});
      EXPECT_EQ(data.d.triangles[t].edgeFlag, 3u);
    }
    EXPECT_EQ(triangles, c.expected);
    EXPECT_EQ(FlagsOf(handle.Get(), D3FaceDataElement::Type()), (D3FlagArray{1, 0}));
  }
  // Each contour edge is linked to its triangle on the side the contour runs.
  D3Geometry square(NewMesh(SquareMesh()));
  ASSERT_TRUE(square.ConvertToPolyhedron());
  PolyhedronData data(square.Get());
  ASSERT_EQ(data.d.numEdges, 4u);
  const TQ3Uns32 none = kQ3ArrayIndexNULL;
  const TQ3Uns32 links[4][4] = {{0, 1, 1, none}, {0, 3, none, 1}, {1, 2, 0, none}, {2, 3, 0, none}};
  for (TQ3Uns32 e = 0; e < 4; ++e) {
    const TQ3PolyhedronEdgeData& edge = data.d.edges[e];
    EXPECT_EQ((std::vector<TQ3Uns32>{edge.vertexIndices[0], edge.vertexIndices[1], edge.triangleIndices[0],
                                     edge.triangleIndices[1]}),
              (std::vector<TQ3Uns32>(links[e], links[e] + 4)));
  }
}

TEST_F(MeshConversion, AllTriangleMeshCarriesNoFaceData) {
  MeshSpec spec;
  spec.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  spec.faces = {{{0, 1, 2}}, {{0, 2, 3}}};
  D3Geometry handle(NewMesh(spec));
  ASSERT_TRUE(handle.ConvertToPolyhedron());
  PolyhedronData data(handle.Get());
  EXPECT_EQ(data.d.numTriangles, 2u);
  for (TQ3Uns32 t = 0; t < 2; ++t) EXPECT_EQ(data.d.triangles[t].edgeFlag, 7u);
  EXPECT_FALSE(Q3Shape_ContainsElement(handle.Get(), D3FaceDataElement::Type()));
}

TEST_F(MeshConversion, CornerSetsAddOneVertexCopyPerDistinctSet) {
  struct Case {
    const char* what;
    bool shareVertexSet;  // the corners take the vertex's own set
    TQ3Uns32 vertices;
  };
  for (const Case& c : {Case{"vertex's own set", true, 5}, Case{"one set for two corners", false, 6}}) {
    SCOPED_TRACE(c.what);
    MeshSpec spec;
    spec.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}};
    spec.faces = {{{0, 1, 2, 3}}, {{1, 4, 2}}};
    spec.vertexSets = true;
    Obj mesh(NewMesh(spec));
    TQ3MeshIterator vi;
    TQ3MeshVertex second = Q3Mesh_FirstMeshVertex(mesh, &vi);
    second = Q3Mesh_NextMeshVertex(&vi);
    Obj set;
    if (c.shareVertexSet)
      Q3Mesh_GetVertexAttributeSet(mesh, second, set.out());
    else
      set.reset(NewColourSet(0.75f));
    TQ3MeshIterator fi;
    for (TQ3MeshFace f = Q3Mesh_FirstVertexFace(second, &fi); f; f = Q3Mesh_NextVertexFace(&fi))
      Q3Mesh_SetCornerAttributeSet(mesh, second, f, set);
    D3Geometry handle(Q3Shared_GetReference(mesh));
    ASSERT_TRUE(handle.ConvertToPolyhedron());
    PolyhedronData data(handle.Get());
    EXPECT_EQ(data.d.numVertices, c.vertices);
    const D3FlagArray corners = FlagsOf(handle.Get(), D3CornerDataElement::Type());
    if (c.shareVertexSet) {
      EXPECT_TRUE(corners.empty());
    } else {
      // The copy follows its vertex directly and carries the corners' set in every triangle.
      EXPECT_EQ(corners, (D3FlagArray{1, 1, 0, 1, 1, 1}));
      EXPECT_EQ(data.d.vertices[2].attributeSet, set.get());
      for (TQ3Uns32 t = 0; t < data.d.numTriangles; ++t)
        for (TQ3Uns32 v : data.d.triangles[t].vertexIndices) EXPECT_NE(v, 1u);
    }
  }
}

TEST_F(MeshConversion, FaceWithAHoleGivesOuterPlusHoleVertexTriangles) {
  MeshSpec spec;
  spec.points = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {3, 3, 0}, {3, 6, 0}, {6, 6, 0}, {6, 3, 0}, {5, 8, 0}};
  spec.faces = {{{0, 1, 2, 3}, {4, 5, 6, 7}}};
  spec.faceSets = true;
  D3Geometry handle(NewMesh(spec));
  ASSERT_TRUE(handle.ConvertToPolyhedron());
  PolyhedronData data(handle.Get());
  EXPECT_EQ(data.d.numTriangles, 8u);
  // Contour triangles first, every triangle with the face's set.
  bool seenInner = false;
  for (TQ3Uns32 t = 0; t < data.d.numTriangles; ++t) {
    if (data.d.triangles[t].edgeFlag == 0) seenInner = true;
    else EXPECT_FALSE(seenInner);
    EXPECT_EQ(DiffuseOf(data.d.triangles[t].triangleAttributeSet).r, 1.0f / 16);
  }
}

TEST_F(MeshConversion, SliverTakesItsNormalFromTheBestCorner) {
  MeshSpec spec;
  spec.points = {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}};  // a bow tie: Newell's sum cancels
  spec.faces = {{{0, 1, 2, 3}}};
  Obj mesh(NewMesh(spec));
  TQ3MeshIterator fi;
  TQ3Vector3D normal{};
  ASSERT_TRUE(MeshFaceNormal(mesh, Q3Mesh_FirstMeshFace(mesh, &fi), &normal));
  EXPECT_FLOAT_EQ(normal.z, 1);
  // Fewer than two distinct points, or no turn at all: no normal.
  EXPECT_FALSE(D3ContourNormal({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, &normal));
  EXPECT_FALSE(D3ContourNormal({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, &normal));
}

// Twice the area vector of a polyhedron triangle.
TQ3Vector3D AreaVector(const TQ3PolyhedronData& d, TQ3Uns32 t) {
  const TQ3Point3D& a = d.vertices[d.triangles[t].vertexIndices[0]].point;
  const TQ3Point3D& b = d.vertices[d.triangles[t].vertexIndices[1]].point;
  const TQ3Point3D& c = d.vertices[d.triangles[t].vertexIndices[2]].point;
  const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
  return {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
}

TEST_F(MeshConversion, VerticalFacesKeepTheirTurningSense) {
  // An L-shaped face in the x-z plane, counter-clockwise about +y, then reversed.
  for (bool flip : {false, true}) {
    MeshSpec spec;
    spec.points = {{0, 0, 0}, {0, 0, 4}, {1, 0, 4}, {1, 0, 1}, {4, 0, 1}, {4, 0, 0}};
    spec.faces = {{{0, 1, 2, 3, 4, 5}}};
    if (flip) spec.faces = {{{5, 4, 3, 2, 1, 0}}};
    D3Geometry handle(NewMesh(spec));
    ASSERT_TRUE(handle.ConvertToPolyhedron());
    PolyhedronData data(handle.Get());
    ASSERT_EQ(data.d.numTriangles, 4u);
    float area = 0;
    for (TQ3Uns32 t = 0; t < 4; ++t) {
      const TQ3Vector3D n = AreaVector(data.d, t);
      EXPECT_EQ(n.y > 0, !flip) << t;
      area += std::fabs(n.y) / 2;
    }
    EXPECT_FLOAT_EQ(area, 7);
  }
}

TEST_F(MeshConversion, ClosedMeshLinksEveryEdgeToBothOfItsTriangles) {
  D3Geometry handle(NewMesh(CubeMesh()));
  ASSERT_TRUE(handle.ConvertToPolyhedron());
  PolyhedronData data(handle.Get());
  EXPECT_EQ(data.d.numTriangles, 12u);
  ASSERT_EQ(data.d.numEdges, 12u);
  for (TQ3Uns32 e = 0; e < data.d.numEdges; ++e) {
    EXPECT_NE(data.d.edges[e].triangleIndices[0], kQ3ArrayIndexNULL);
    EXPECT_NE(data.d.edges[e].triangleIndices[1], kQ3ArrayIndexNULL);
  }
  EXPECT_EQ(FlagsOf(handle.Get(), D3FaceDataElement::Type()),
            (D3FlagArray{1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}));
}

TEST_F(MeshConversion, FacesAboveTheVertexBoundAreRefusedWithTheirReason) {
  const vltest::DebugMessagesKept kept;
  std::vector<std::string>& messages = vltest::DebugMessagesKept::Messages();
  for (TQ3Uns32 n : {65537u, 65536u}) {
    SCOPED_TRACE(n);
    MeshSpec spec;
    spec.faces.resize(1);
    spec.faces[0].resize(1);
    // Points on one line: the face has no normal, so its ears are cut at its first vertex.
    for (TQ3Uns32 i = 0; i < n; ++i) {
      spec.points.push_back({float(i), 0, 0});
      spec.faces[0][0].push_back(i);
    }
    Obj mesh(NewMesh(spec));
    ASSERT_NE(mesh.get(), nullptr);
    D3Geometry handle(Q3Shared_GetReference(mesh));
    const bool converted = handle.ConvertToPolyhedron();
    EXPECT_EQ(converted, n == 65536u);
    if (!converted) {
      EXPECT_EQ(handle.Get(), mesh.get());
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_NE(messages[0].find("65537"), std::string::npos);
      EXPECT_NE(messages[0].find("65536"), std::string::npos);
    } else {
      PolyhedronData data(handle.Get());
      EXPECT_EQ(data.d.numTriangles, n - 2);
    }
  }
}

TEST_F(MeshConversion, FacesSharingAnEdgeSideConvertAndTheEdgeLinksTheFirst) {
  // Faces that do not close a solid as its neighbours would: each still becomes triangles, and
  // converts on to a triangle mesh and back to the same faces.
  const struct {
    const char* name;
    std::vector<std::vector<std::vector<TQ3Uns32>>> faces;
  } cases[] = {
      {"two faces wound alike along one edge", {{{0, 1, 2}}, {{0, 1, 3}}}},
      {"both sides of a sheet", {{{0, 1, 2, 3}}, {{0, 3, 2, 1}}}},
      {"three faces on one edge", {{{0, 1, 2}}, {{1, 0, 3}}, {{0, 1, 4}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MeshSpec spec;
    spec.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0, 1}};
    spec.faces = c.faces;
    Obj mesh(NewMesh(spec));
    ASSERT_NE(mesh.get(), nullptr);
    const std::vector<Contours> faces = CanonicalFaces(mesh);
    D3Geometry handle(Q3Shared_GetReference(mesh));
    ASSERT_TRUE(handle.ConvertToPolyhedron());
    TQ3Uns32 triangles = 0;
    for (const auto& face : c.faces) triangles += TQ3Uns32(face[0].size() - 2);
    {
      PolyhedronData data(handle.Get());
      EXPECT_EQ(data.d.numTriangles, triangles);
      // The edge 0-1 runs from 0 to 1 in the first face: its side of that direction links a
      // triangle of the first face, not one of those after it.
      const TQ3PolyhedronEdgeData* shared = nullptr;
      for (TQ3Uns32 e = 0; e < data.d.numEdges; ++e)
        if (data.d.edges[e].vertexIndices[0] == 0 && data.d.edges[e].vertexIndices[1] == 1) shared = &data.d.edges[e];
      ASSERT_NE(shared, nullptr);
      EXPECT_LT(shared->triangleIndices[0], c.faces[0][0].size() - 2);
    }
    ASSERT_TRUE(handle.ConvertToTriMesh());
    {
      TriMeshData t(handle.Get());
      EXPECT_EQ(t.d.numTriangles, triangles);
    }
    ASSERT_TRUE(handle.ConvertToMesh());
    EXPECT_EQ(CanonicalFaces(handle.Get()), faces);
  }
}

// A triangle mesh made straight from a mesh's tables is the one its polyhedron converts to.
std::string TriMeshText(TQ3GeometryObject triMesh) {
  TriMeshData t(triMesh);
  std::string text;
  const auto add = [&text](const void* bytes, std::size_t size) {
    text.append(static_cast<const char*>(bytes), size);
    text += '|';
  };
  add(t.d.points, t.d.numPoints * sizeof(TQ3Point3D));
  add(t.d.triangles, t.d.numTriangles * sizeof(TQ3TriMeshTriangleData));
  add(t.d.edges, t.d.numEdges * sizeof(TQ3TriMeshEdgeData));
  add(&t.d.bBox, sizeof t.d.bBox);
  const auto attributes = [&](const TQ3TriMeshAttributeData* types, TQ3Uns32 count, TQ3Uns32 elements) {
    for (TQ3Uns32 i = 0; i < count; ++i) {
      TQ3Uns32 size = 0;
      Q3XElementType_GetElementSize(types[i].attributeType, &size);
      add(&types[i].attributeType, sizeof types[i].attributeType);
      add(types[i].data, std::size_t(size) * elements);
    }
  };
  attributes(t.d.vertexAttributeTypes, t.d.numVertexAttributeTypes, t.d.numPoints);
  attributes(t.d.edgeAttributeTypes, t.d.numEdgeAttributeTypes, t.d.numEdges);
  attributes(t.d.triangleAttributeTypes, t.d.numTriangleAttributeTypes, t.d.numTriangles);
  text += t.d.triMeshAttributeSet ? "set|" : "no set|";
  for (TQ3ElementType type : {D3CornerDataElement::Type(), D3FaceDataElement::Type(),
                              D3VertexAttributeDataElement::Type(), D3EdgeAttributeDataElement::Type(),
                              D3FaceAttributeDataElement::Type()}) {
    const D3FlagArray flags = FlagsOf(triMesh, type);
    add(flags.data(), flags.size());
  }
  D3UnsignedArray endCaps;
  if (Q3Shape_ContainsElement(triMesh, D3EndCapArrayElement::Type()))
    Q3Shape_GetElement(triMesh, D3EndCapArrayElement::Type(), &endCaps);
  add(endCaps.data(), endCaps.size() * sizeof(TQ3Uns32));
  return text;
}

TEST_F(MeshConversion, TrianglesMadeStraightFromAMeshAreThoseOfItsPolyhedron) {
  MeshSpec holed;
  holed.points = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}};
  holed.faces = {{{0, 1, 2, 3}, {4, 5, 6, 7}}};
  MeshSpec cube = CubeMesh();
  cube.faceSets = cube.vertexSets = cube.edgeSets = true;
  struct Case {
    const char* what;
    MeshSpec spec;
    bool cornerSet;  // one corner of the first vertex gets a set of its own
  };
  for (const Case& c : {Case{"a face with a hole", holed, false}, Case{"a cube with every kind of set", cube, false},
                        Case{"a corner with its own set", SquareMesh(), true}}) {
    SCOPED_TRACE(c.what);
    Obj mesh(NewMesh(c.spec));
    ASSERT_NE(mesh.get(), nullptr);
    if (c.cornerSet) {
      Obj set(NewColourSet(0.5f));
      TQ3MeshIterator vi, fi;
      TQ3MeshVertex v = Q3Mesh_FirstMeshVertex(mesh, &vi);
      Q3Mesh_SetCornerAttributeSet(mesh, v, Q3Mesh_FirstVertexFace(v, &fi), set);
    }
    D3Geometry straight(Q3Object_Duplicate(mesh));
    D3Geometry through(Q3Object_Duplicate(mesh));
    ASSERT_TRUE(D3MeshConvertToTriMesh(straight));
    ASSERT_TRUE(D3MeshConvertToPolyhedron(through));
    ASSERT_TRUE(D3PolyhedronConvertToTriMesh(through));
    ASSERT_TRUE(Q3Object_IsType(straight.Get(), kQ3GeometryTypeTriMesh));
    EXPECT_EQ(TriMeshText(straight.Get()), TriMeshText(through.Get()));
  }
}

// The edges of a mesh without edge sets are its contours' sides, each pair of vertices once, in
// order of their lower then upper vertex: a vertex with many neighbours as with few, and the lists a
// conversion keeps for the next leave nothing of one mesh (its sets) in the next.
TEST_F(MeshConversion, EdgesAreTheContoursSidesOnceInOrderWhateverCameBefore) {
  MeshSpec fan;  // 24 triangles round vertex 0, which has 24 neighbours
  fan.points.push_back({0, 0, 0});
  for (int i = 0; i < 24; ++i) {
    const double angle = 2 * 3.14159265358979 * i / 24;
    fan.points.push_back({float(std::cos(angle)), float(std::sin(angle)), 0});
  }
  for (TQ3Uns32 i = 0; i < 24; ++i) fan.faces.push_back({{0, 1 + i, 1 + (i + 1) % 24}});
  MeshSpec holed;
  holed.points = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}};
  holed.faces = {{{0, 1, 2, 3}, {4, 5, 6, 7}}};
  MeshSpec withSets = CubeMesh();
  withSets.faceSets = withSets.vertexSets = withSets.edgeSets = true;
  for (const auto& [what, spec] : {std::pair{"a fan", fan}, std::pair{"a cube", CubeMesh()},
                                   std::pair{"a face with a hole", holed}}) {
    SCOPED_TRACE(what);
    std::set<std::pair<TQ3Uns32, TQ3Uns32>> expected;
    for (const auto& face : spec.faces)
      for (const auto& contour : face)
        for (std::size_t i = 0; i < contour.size(); ++i) {
          const TQ3Uns32 a = contour[i], b = contour[(i + 1) % contour.size()];
          expected.insert({std::min(a, b), std::max(a, b)});
        }
    Obj mesh(NewMesh(spec));
    ASSERT_NE(mesh.get(), nullptr);
    D3Geometry alone(Q3Object_Duplicate(mesh));
    ASSERT_TRUE(D3MeshConvertToTriMesh(alone));
    TriMeshData t(alone.Get());
    std::vector<std::pair<TQ3Uns32, TQ3Uns32>> edges;
    for (TQ3Uns32 e = 0; e < t.d.numEdges; ++e)
      edges.push_back({t.d.edges[e].pointIndices[0], t.d.edges[e].pointIndices[1]});
    EXPECT_EQ(edges, std::vector(expected.begin(), expected.end()));
    // Each converts to the same after the other: nothing of one conversion is left in the next.
    Obj setMesh(NewMesh(withSets));
    const auto converted = [](TQ3GeometryObject original) {
      D3Geometry handle(Q3Object_Duplicate(original));
      return D3MeshConvertToTriMesh(handle) ? TriMeshText(handle.Get()) : std::string();
    };
    const std::string plain = TriMeshText(alone.Get()), sets = converted(setMesh);
    EXPECT_EQ(converted(mesh), plain);
    EXPECT_EQ(converted(setMesh), sets);
  }
}

// A conversion takes the edges found for the mesh before, and their links, when the corners and
// triangles are the same; meshes whose corners run the same but split into other contours, whose
// vertices are numbered otherwise (a corner set's copy placed after another vertex), or whose
// face is cut otherwise (a quadrilateral bent in at its first corner) have edges of their own, also
// when only a later face is cut otherwise and the first triangles agree.
TEST_F(MeshConversion, EdgesOfTheMeshBeforeAreTakenOnlyForTheSameCornersContoursNumberingAndTriangles) {
  MeshSpec quads, octagon;
  for (int i = 0; i < 8; ++i) {
    const double angle = 2 * 3.14159265358979 * i / 8;
    quads.points.push_back({float(std::cos(angle)), float(std::sin(angle)), 0});
  }
  octagon.points = quads.points;
  quads.faces = {{{0, 1, 2, 3}}, {{4, 5, 6, 7}}};
  octagon.faces = {{{0, 1, 2, 3, 4, 5, 6, 7}}};
  // The square and triangle of two faces, a corner set on both corners of one vertex.
  const auto withCornerSet = [](TQ3Uns32 vertex) {
    MeshSpec spec;
    spec.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}};
    spec.faces = {{{0, 1, 2, 3}}, {{1, 4, 2}}};
    Obj mesh(NewMesh(spec));
    TQ3MeshIterator vi;
    TQ3MeshVertex v = Q3Mesh_FirstMeshVertex(mesh, &vi);
    for (TQ3Uns32 i = 0; i < vertex; ++i) v = Q3Mesh_NextMeshVertex(&vi);
    Obj set(NewColourSet(0.75f));
    TQ3MeshIterator fi;
    for (TQ3MeshFace f = Q3Mesh_FirstVertexFace(v, &fi); f; f = Q3Mesh_NextVertexFace(&fi))
      Q3Mesh_SetCornerAttributeSet(mesh, v, f, set);
    return mesh;
  };
  const auto converted = [](TQ3GeometryObject original) {
    D3Geometry handle(Q3Object_Duplicate(original));
    return D3MeshConvertToTriMesh(handle) ? TriMeshText(handle.Get()) : std::string();
  };
  MeshSpec dart = SquareMesh();
  dart.points = {{1, 1, 0}, {0, 3, 0}, {-1, 0, 0}, {3, 0, 0}};
  // A square, then a second square or a dart: the second face's triangles alone differ.
  MeshSpec squares = SquareMesh(), squareAndDart = SquareMesh();
  squares.points.insert(squares.points.end(), {{4, 0, 0}, {5, 0, 0}, {5, 1, 0}, {4, 1, 0}});
  squareAndDart.points.insert(squareAndDart.points.end(), {{5, 1, 0}, {4, 3, 0}, {3, 0, 0}, {7, 0, 0}});
  squares.faces = squareAndDart.faces = {{{0, 1, 2, 3}}, {{4, 5, 6, 7}}};
  Obj cube(NewMesh(CubeMesh())), quadMesh(NewMesh(quads)), octagonMesh(NewMesh(octagon));
  Obj atSecond = withCornerSet(1), atFourth = withCornerSet(2);
  Obj squareMesh(NewMesh(SquareMesh())), dartMesh(NewMesh(dart));
  Obj squaresMesh(NewMesh(squares)), squareAndDartMesh(NewMesh(squareAndDart));
  for (const auto& [a, b] : {std::pair{quadMesh.get(), octagonMesh.get()}, std::pair{atSecond.get(), atFourth.get()},
                             std::pair{squareMesh.get(), dartMesh.get()},
                             std::pair{squaresMesh.get(), squareAndDartMesh.get()}}) {
    // Each converted after a mesh of other corners, then each after the other and after itself.
    converted(cube);
    const std::string aloneA = converted(a);
    converted(cube);
    const std::string aloneB = converted(b);
    ASSERT_FALSE(aloneA.empty());
    ASSERT_FALSE(aloneB.empty());
    EXPECT_NE(aloneA, aloneB);
    for (TQ3GeometryObject mesh : {a, a, b, b, a}) EXPECT_EQ(converted(mesh), mesh == a ? aloneA : aloneB);
  }
}

TEST_F(MeshConversion, AShapeSetHeldElsewhereIsCopiedAndOneOnlyTheMeshHoldsGoesOver) {
  const TQ3ElementType mark = D3UpVectorElement::Type();
  for (bool heldElsewhere : {true, false}) {
    SCOPED_TRACE(heldElsewhere);
    D3Geometry handle(NewMesh(SquareMesh()));
    D3SharedRef set(Q3Set_New());
    Q3Shape_SetSet(handle.Get(), set.Get());
    const TQ3SetObject original = set.Get();
    if (!heldElsewhere) set = D3SharedRef();
    ASSERT_TRUE(D3MeshConvertToTriMesh(handle));
    D3SharedRef converted;
    Q3Shape_GetSet(handle.Get(), converted.Receive());
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted.Get() != original, heldElsewhere);
    // What the scene's object gets from now on is its own: the other holder does not see it.
    const TQ3Vector3D up{0, 0, 1};
    ASSERT_EQ(Q3Set_Add(converted.Get(), mark, &up), kQ3Success);
    if (heldElsewhere) EXPECT_FALSE(Q3Set_Contains(set.Get(), mark));
  }
}

}  // namespace
