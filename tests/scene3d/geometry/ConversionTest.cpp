// Conversions between meshes, polyhedra and triangle meshes: round trips keep faces, holes and
// every kind of attribute set; the elements record what the array form loses; inconsistent
// elements from files are refused with the geometry left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <functional>
#include <tuple>

#include "D3HandleClasses.h"
#include "FailingAllocations.h"
#include "GeometryTestSupport.h"
#include "../elements/ElementTestSupport.h"
#include "elements/D3CustomElements.h"
#include "elements/D4CustomAttributes.h"

using namespace geomtest;

namespace {

using Conversion = elementtest::Elements;



// Copies the shape's element of this kind out, or gives a default value when the shape has none,
// so an empty array in a test can mean that the element is absent.
template <class Element>
typename Element::Data ElementOf(TQ3GeometryObject shape) {
  typename Element::Data value{};
  if (Q3Shape_ContainsElement(shape, Element::Type())) Q3Shape_GetElement(shape, Element::Type(), &value);
  return value;
}


// A face with a hole and a second face, every kind of set, and one corner set.
MeshSpec RichMesh() {
  MeshSpec spec;
  spec.points = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {3, 3, 0}, {3, 6, 0}, {6, 6, 0}, {6, 3, 0}, {20, 0, 0}};
  // The outer contour runs anticlockwise and the hole 4, 5, 6, 7 clockwise. The second face runs
  // 1, 8, 2 and shares the side between points 1 and 2 with the first, so one edge has a face on
  // both sides.
  spec.faces = {{{0, 1, 2, 3}, {4, 5, 6, 7}}, {{1, 8, 2}}};
  spec.faceSets = spec.vertexSets = spec.edgeSets = true;
  return spec;
}

TQ3Uns32 CountEdgeSets(TQ3GeometryObject mesh) {
  TQ3Uns32 n = 0;
  TQ3MeshIterator it;
  for (TQ3MeshEdge e = Q3Mesh_FirstMeshEdge(mesh, &it); e; e = Q3Mesh_NextMeshEdge(&it)) {
    Obj set;
    Q3Mesh_GetEdgeAttributeSet(mesh, e, set.out());
    if (set.get() && Q3AttributeSet_Contains(set, kQ3AttributeTypeHighlightState)) ++n;
  }
  return n;
}

// One red value per face in iteration order, so comparing the lists of two meshes checks the order
// of the faces as well as their colours.
std::vector<float> FaceReds(TQ3GeometryObject mesh) {
  std::vector<float> reds;
  TQ3MeshIterator it;
  for (TQ3MeshFace f = Q3Mesh_FirstMeshFace(mesh, &it); f; f = Q3Mesh_NextMeshFace(&it)) {
    Obj set;
    Q3Mesh_GetFaceAttributeSet(mesh, f, set.out());
    reds.push_back(DiffuseOf(set).r);
  }
  return reds;
}

std::vector<float> VertexNormals(TQ3GeometryObject mesh) {
  std::vector<float> zs;
  TQ3MeshIterator it;
  for (TQ3MeshVertex v = Q3Mesh_FirstMeshVertex(mesh, &it); v; v = Q3Mesh_NextMeshVertex(&it)) {
    Obj set;
    Q3Mesh_GetVertexAttributeSet(mesh, v, set.out());
    // A vertex without a set reports this z of -1, so a set lost in a conversion shows up as a
    // difference in the list.
    TQ3Vector3D n{0, 0, -1};
    if (set.get()) Q3AttributeSet_Get(set, kQ3AttributeTypeNormal, &n);
    zs.push_back(n.z);
  }
  return zs;
}

// n counts from 0 in iteration order and must be below the number of vertices, since the walk does
// not look for the end.
TQ3MeshVertex NthVertex(TQ3GeometryObject mesh, int n) {
  TQ3MeshIterator it;
  TQ3MeshVertex v = Q3Mesh_FirstMeshVertex(mesh, &it);
  while (n-- > 0) v = Q3Mesh_NextMeshVertex(&it);
  return v;
}

// Each route starts from a copy of the same mesh, converts it away and lets IsType bring it back;
// the result is then compared with the original part by part.
TEST_F(Conversion, MeshThroughPolyhedronAndTriMeshComesBackTheSame) {
  Obj original(NewMesh(RichMesh()));
  ASSERT_NE(original.get(), nullptr);
  // A corner set on vertex 1 in the first face.
  Obj cornerSet(NewColourSet(0.9f));
  TQ3MeshIterator fi;
  TQ3MeshFace firstFace = Q3Mesh_FirstMeshFace(original, &fi);
  ASSERT_EQ(Q3Mesh_SetCornerAttributeSet(original, NthVertex(original, 1), firstFace, cornerSet), kQ3Success);
  const std::vector<Contours> faces = CanonicalFaces(original);

  using Step = std::function<bool(D3Geometry&)>;
  // Steps either call a conversion directly or ask IsType for the wanted type, which converts as
  // well, so both ways in are exercised.
  const std::vector<std::pair<const char*, std::vector<Step>>> routes = {
      {"polyhedron", {[](D3Geometry& h) { return h.ConvertToPolyhedron(); }}},
      {"triangle mesh", {[](D3Geometry& h) { return h.IsType(kQ3GeometryTypeTriMesh); }}},
      {"triangle mesh and polyhedron",
       {[](D3Geometry& h) { return h.ConvertToTriMesh(); }, [](D3Geometry& h) { return h.ConvertToPolyhedron(); }}},
  };
  for (const auto& [what, steps] : routes) {
    SCOPED_TRACE(what);
    D3Geometry handle(Q3Object_Duplicate(original));
    for (const Step& step : steps) ASSERT_TRUE(step(handle));
    // This question does the work of the way back: the handle holds a polyhedron or triangle mesh
    // here and turns it into a mesh to answer true.
    ASSERT_TRUE(handle.IsType(kQ3GeometryTypeMesh));
    EXPECT_EQ(handle.HandleClass(), D3HandleClass::Mesh);
    EXPECT_EQ(CanonicalFaces(handle.Get()), faces);
    EXPECT_EQ(FaceReds(handle.Get()), FaceReds(original));
    EXPECT_EQ(VertexNormals(handle.Get()), VertexNormals(original));
    EXPECT_EQ(CountEdgeSets(handle.Get()), CountEdgeSets(original));
    TQ3MeshIterator it;
    Obj corner;
    // Finding the corner by position, vertex 1 in the first face, works only if the conversions
    // keep vertices and faces in order.
    Q3Mesh_GetCornerAttributeSet(handle.Get(), NthVertex(handle.Get(), 1), Q3Mesh_FirstMeshFace(handle.Get(), &it),
                                 corner.out());
    EXPECT_FLOAT_EQ(DiffuseOf(corner).r, 0.9f);
  }
}

// Two triangles, 0-1-2 and 0-2-3, cover a unit square cut along its diagonal 0-2. Both get the
// same flag and set, and the edge list is left empty, so conversions have the flags alone to go
// by.
TQ3GeometryObject NewFlaggedPolyhedron(TQ3PolyhedronEdge flag, TQ3AttributeSet triangleSet = nullptr) {
  TQ3Vertex3D vertices[4] = {{{0, 0, 0}, nullptr}, {{1, 0, 0}, nullptr}, {{1, 1, 0}, nullptr}, {{0, 1, 0}, nullptr}};
  TQ3PolyhedronTriangleData triangles[2] = {{{0, 1, 2}, flag, triangleSet}, {{0, 2, 3}, flag, triangleSet}};
  TQ3PolyhedronData data{};
  data.numVertices = 4;
  data.vertices = vertices;
  data.numTriangles = 2;
  data.triangles = triangles;
  return Q3Polyhedron_New(&data);
}

// Flagging all sides makes each triangle a face of its own. Straight to a mesh that gives two
// faces, but by way of a triangle mesh the sides are lost: no edges listed, then no flags set,
// then no faces.
TEST_F(Conversion, FullyFlaggedTrianglesBecomeFacesAndATriMeshWithoutEdges) {
  D3Geometry mesh(NewFlaggedPolyhedron(kQ3PolyhedronEdgeAll));
  ASSERT_TRUE(mesh.ConvertToMesh());
  EXPECT_EQ(FacesOf(mesh.Get()).size(), 2u);

  D3Geometry handle(NewFlaggedPolyhedron(kQ3PolyhedronEdgeAll));
  ASSERT_TRUE(handle.ConvertToTriMesh());
  {
    TriMeshData t(handle.Get());
    EXPECT_EQ(t.d.numEdges, 0u);
    EXPECT_EQ(t.d.numTriangles, 2u);
  }
  ASSERT_TRUE(handle.ConvertToPolyhedron());
  {
    PolyhedronData p(handle.Get());
    for (TQ3Uns32 i = 0; i < p.d.numTriangles; ++i) EXPECT_EQ(p.d.triangles[i].edgeFlag, 0u);
  }
  ASSERT_TRUE(handle.ConvertToMesh());
  EXPECT_TRUE(FacesOf(handle.Get()).empty());
}

TEST_F(Conversion, EdgesComeFromTheFlagsWhenThePolyhedronListsNone) {
  // The flags count a triangle's own corners, not the points: in the second triangle, 0-2-3, they
  // stand for the sides 0-2 and 2-3.
  D3Geometry handle(NewFlaggedPolyhedron(kQ3PolyhedronEdge01 | kQ3PolyhedronEdge12));
  ASSERT_TRUE(handle.ConvertToTriMesh());
  TriMeshData t(handle.Get());
  // 0-1 and 1-2 of the first triangle, 0-2 (both sides) and 2-3 of the second.
  ASSERT_EQ(t.d.numEdges, 4u);
  // Edges are expected in order of their end points, 0-1, 0-2, 1-2, 2-3, which puts the diagonal
  // at index 1.
  const TQ3TriMeshEdgeData& shared = t.d.edges[1];
  EXPECT_EQ(shared.pointIndices[0], 0u);
  EXPECT_EQ(shared.pointIndices[1], 2u);
  // Only the second triangle flags the diagonal. In the first it is the side from corner 2 back to
  // 0, which carries no flag, so the other slot holds no triangle.
  EXPECT_EQ(shared.triangleIndices[0], 1u);
  EXPECT_EQ(shared.triangleIndices[1], kQ3ArrayIndexNULL);
}

TEST_F(Conversion, AVertexLackingATypeGetsZerosAndAUseFlagOfZero) {
  MeshSpec spec;
  spec.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  spec.faces = {{{0, 1, 2}}};
  for (bool lacking : {false, true}) {
    SCOPED_TRACE(lacking);
    spec.vertexSets = true;
    Obj mesh(NewMesh(spec));
    if (lacking) Q3Mesh_SetVertexAttributeSet(mesh, NthVertex(mesh, 1), nullptr);
    D3Geometry handle(Q3Object_Duplicate(mesh));
    ASSERT_TRUE(handle.IsType(kQ3GeometryTypeTriMesh));
    const D3FlagArray use = ElementOf<D3VertexAttributeDataElement>(handle.Get());
    TriMeshData t(handle.Get());
    ASSERT_EQ(t.d.numVertexAttributeTypes, 1u);
    const auto* normals = static_cast<const TQ3Vector3D*>(t.d.vertexAttributeTypes[0].data);
    if (!lacking) {
      EXPECT_TRUE(use.empty());
    } else {
      EXPECT_EQ(use, (D3FlagArray{1, 0, 1}));
      EXPECT_EQ(normals[1].z, 0);
      // Vertex 2 still has its own normal, so the gap is filled in place and later entries do not
      // move up.
      EXPECT_EQ(normals[2].z, 3);
    }
  }
}

TEST_F(Conversion, EndCapsAreListedOncePerFaceAndComeBackOnEveryTriangle) {
  MeshSpec spec = SquareMesh();
  // The added point becomes index 4, giving a triangle that shares points 1 and 2 with the square
  // and is no end cap.
  spec.points.push_back({2, 0, 0});
  spec.faces.push_back({{1, 4, 2}});
  Obj mesh(NewMesh(spec));
  TQ3MeshIterator it;
  TQ3MeshFace square = Q3Mesh_FirstMeshFace(mesh, &it);
  Obj capSet(NewColourSet(0.5f));
  // The attribute counts by being present: its value is 0 here and the face is still listed as an
  // end cap.
  const TQ3Uns32 zero = 0;
  ASSERT_EQ(Q3AttributeSet_Add(capSet, D4AttributeType(kD4IsEndCap), &zero), kQ3Success);
  Q3Mesh_SetFaceAttributeSet(mesh, square, capSet);
  D3Geometry handle(Q3Object_Duplicate(mesh));
  ASSERT_TRUE(handle.ConvertToTriMesh());
  // The entry is the face's index. The square becomes two triangles but is one face, so it appears
  // once, as 0.
  EXPECT_EQ(ElementOf<D3EndCapArrayElement>(handle.Get()), (D3UnsignedArray{0}));
  ASSERT_TRUE(handle.ConvertToPolyhedron());
  // The triangle mesh's own elements do not follow the geometry into the polyhedron.
  EXPECT_FALSE(Q3Shape_ContainsElement(handle.Get(), D3EndCapArrayElement::Type()));
  PolyhedronData p(handle.Get());
  ASSERT_EQ(p.d.numTriangles, 3u);
  for (TQ3Uns32 t = 0; t < 3; ++t) {
    const TQ3AttributeSet set = p.d.triangles[t].triangleAttributeSet;
    // Triangles 0 and 1 come from the square and carry the mark again; triangle 2 comes from the
    // added face.
    EXPECT_EQ(set && Q3AttributeSet_Contains(set, D4AttributeType(kD4IsEndCap)), t < 2) << t;
  }
}

TEST_F(Conversion, SurfaceShadersInArraysAreReleasedWithThem) {
  Obj shader(Q3TextureShader_New(nullptr));
  Obj set(Q3AttributeSet_New());
  const TQ3Object value = shader.get();
  ASSERT_EQ(Q3AttributeSet_Add(set, kQ3AttributeTypeSurfaceShader, &value), kQ3Success);
  // Counted after the set took the shader, so the set's own reference is part of the number and
  // the count must return to exactly this.
  const TQ3Uns32 before = Q3Shared_GetReferenceCount(shader);
  {
    D3Geometry handle(NewFlaggedPolyhedron(kQ3PolyhedronEdgeAll, set));
    ASSERT_TRUE(handle.ConvertToTriMesh());
    ASSERT_TRUE(handle.ConvertToPolyhedron());
    PolyhedronData p(handle.Get());
    TQ3Object back = nullptr;
    ASSERT_EQ(Q3AttributeSet_Get(p.d.triangles[0].triangleAttributeSet, kQ3AttributeTypeSurfaceShader, &back),
              kQ3Success);
    EXPECT_EQ(back, shader.get());
    // Reading the attribute handed out a reference of its own, which has to be given back or the
    // final count would be one too high.
    Q3Object_Dispose(back);
  }
  EXPECT_EQ(Q3Shared_GetReferenceCount(shader), before);
}

// The object an attribute of the set names (a new reference), or null.
Obj ObjectAttribute(TQ3AttributeSet set, D4Attribute which) {
  Obj value;
  if (set && Q3AttributeSet_Contains(set, D4AttributeType(which))) Q3AttributeSet_Get(set, D4AttributeType(which), value.out());
  return value;
}

TEST_F(Conversion, AttributesNamingObjectsGoIntoTheArraysCountingTheirReferences) {
  // A name on the first vertex and on an edge, a material (a set naming it) on both triangles.
  Obj name(Q3CString_New("wall"));
  Obj material(Q3Set_New());
  Obj materialName(Q3CString_New("Brick"));
  const TQ3Object nameValue = name.get(), materialNameValue = materialName.get(), materialValue = material.get();
  ASSERT_EQ(Q3Set_Add(material, D4AttributeType(kD4MaterialName), &materialNameValue), kQ3Success);
  Obj named(Q3AttributeSet_New()), faced(Q3AttributeSet_New());
  ASSERT_EQ(Q3AttributeSet_Add(named, D4AttributeType(kD4NameAttribute), &nameValue), kQ3Success);
  ASSERT_EQ(Q3AttributeSet_Add(faced, D4AttributeType(kD4Material), &materialValue), kQ3Success);
  // Both counts include the one reference held through the sets: named holds the name once, though
  // it is used on a vertex and an edge alike.
  const TQ3Uns32 nameBefore = Q3Shared_GetReferenceCount(name), materialBefore = Q3Shared_GetReferenceCount(material);
  {
    TQ3Vertex3D vertices[4] = {{{0, 0, 0}, named}, {{1, 0, 0}, nullptr}, {{1, 1, 0}, nullptr}, {{0, 1, 0}, nullptr}};
    TQ3PolyhedronTriangleData triangles[2] = {{{0, 1, 2}, kQ3PolyhedronEdgeAll, faced},
                                              {{0, 2, 3}, kQ3PolyhedronEdgeAll, faced}};
    TQ3PolyhedronEdgeData edges[1] = {{{0, 2}, {0, 1}, named}};
    TQ3PolyhedronData data{};
    data.numVertices = 4;
    data.vertices = vertices;
    data.numEdges = 1;
    data.edges = edges;
    data.numTriangles = 2;
    data.triangles = triangles;
    D3Geometry handle(Q3Polyhedron_New(&data));
    ASSERT_TRUE(handle.ConvertToTriMesh());
    EXPECT_EQ(handle.HandleClass(), D3HandleClass::TriMesh);
    {
      // The arrays give each element its object; the data read out hold references of their own.
      TriMeshData t(handle.Get());
      ASSERT_EQ(t.d.numTriangleAttributeTypes, 1u);
      EXPECT_EQ(t.d.triangleAttributeTypes[0].attributeType, D4AttributeType(kD4Material));
      const auto* materials = static_cast<const TQ3Object*>(t.d.triangleAttributeTypes[0].data);
      EXPECT_EQ(materials[0], material.get());
      EXPECT_EQ(materials[1], material.get());
      ASSERT_EQ(t.d.numVertexAttributeTypes, 1u);
      EXPECT_EQ(static_cast<const TQ3Object*>(t.d.vertexAttributeTypes[0].data)[0], name.get());
      // A vertex without the attribute gets a null slot, which on the way back must yield no set
      // at all.
      EXPECT_EQ(static_cast<const TQ3Object*>(t.d.vertexAttributeTypes[0].data)[1], nullptr);
      ASSERT_EQ(t.d.numEdgeAttributeTypes, 1u);
      EXPECT_EQ(static_cast<const TQ3Object*>(t.d.edgeAttributeTypes[0].data)[0], name.get());
    }
    // A copy of the triangle mesh holds its own references, and gives them back when it goes.
    const TQ3Uns32 nameHeld = Q3Shared_GetReferenceCount(name), materialHeld = Q3Shared_GetReferenceCount(material);
    // Read after the data went out of scope, so the increase comes from the triangle mesh itself.
    // Growth is asked for and not a fixed number, leaving the conversion free in how many
    // references it takes.
    EXPECT_GT(nameHeld, nameBefore);
    EXPECT_GT(materialHeld, materialBefore);
    {
      Obj copy(Q3Object_Duplicate(handle.Get()));
      ASSERT_NE(copy.get(), nullptr);
      EXPECT_GT(Q3Shared_GetReferenceCount(material), materialHeld);
    }
    EXPECT_EQ(Q3Shared_GetReferenceCount(name), nameHeld);
    EXPECT_EQ(Q3Shared_GetReferenceCount(material), materialHeld);

    // Back to a polyhedron: each set names what it named, and only the elements that had it.
    ASSERT_TRUE(handle.ConvertToPolyhedron());
    PolyhedronData p(handle.Get());
    EXPECT_EQ(ObjectAttribute(p.d.vertices[0].attributeSet, kD4NameAttribute).get(), name.get());
    EXPECT_EQ(p.d.vertices[1].attributeSet, nullptr);
    EXPECT_EQ(ObjectAttribute(p.d.triangles[0].triangleAttributeSet, kD4Material).get(), material.get());
    EXPECT_EQ(ObjectAttribute(p.d.triangles[1].triangleAttributeSet, kD4Material).get(), material.get());
    ASSERT_EQ(p.d.numEdges, 1u);
    EXPECT_EQ(ObjectAttribute(p.d.edges[0].edgeAttributeSet, kD4NameAttribute).get(), name.get());
  }
  // Every reference taken on the way was given back, none twice.
  named.reset();
  faced.reset();
  // One below the starting count: letting go of named and faced ends the sets, and with them the
  // reference each set held.
  EXPECT_EQ(Q3Shared_GetReferenceCount(name), nameBefore - 1);
  EXPECT_EQ(Q3Shared_GetReferenceCount(material), materialBefore - 1);
}

TEST_F(Conversion, MeshAskedForATriMeshBecomesOne) {
  D3Geometry handle(NewMesh(CubeMesh()));
  ASSERT_TRUE(handle.IsType(kQ3GeometryTypeTriMesh));
  EXPECT_EQ(handle.HandleClass(), D3HandleClass::TriMesh);
  TriMeshData t(handle.Get());
  // Six squares make 12 triangles, while the 12 edges are the cube's own: the six diagonals that
  // cut the squares are not listed. The face data has one flag per triangle.
  EXPECT_EQ(t.d.numTriangles, 12u);
  EXPECT_EQ(t.d.numEdges, 12u);
  EXPECT_EQ(ElementOf<D3FaceDataElement>(handle.Get()).size(), 12u);
}



TEST_F(Conversion, GroupsConvertEveryMemberAndNestedGroups) {
  D3Group group(Q3DisplayGroup_New());
  AddMember(group.Get(), NewMesh(SquareMesh()));
  AddMember(group.Get(), NewSquarePolyhedron());
  Obj inner(Q3DisplayGroup_New());
  AddMember(inner, NewMesh(SquareMesh()));
  AddMember(inner, NewMesh(CubeMesh()));
  ASSERT_NE(Q3Group_AddObject(group.Get(), inner), nullptr);
  ASSERT_TRUE(group.IsType(kQ3GeometryTypeTriMesh));
  EXPECT_EQ(MemberTypes(group.Get()),
            (std::vector<TQ3ObjectType>{kQ3GeometryTypeTriMesh, kQ3GeometryTypeTriMesh, kQ3GroupTypeDisplay}));
  EXPECT_EQ(MemberTypes(inner), (std::vector<TQ3ObjectType>{kQ3GeometryTypeTriMesh, kQ3GeometryTypeTriMesh}));
}

TEST_F(Conversion, IOProxyConvertsItsFirstConvertibleMemberAndPutsItFirst) {
  D3Object proxy(Q3IOProxyDisplayGroup_New());
  const TQ3Vector3D axis{0, 0, 1};
  TQ3BoxData box{{0, 0, 0}, axis, {1, 0, 0}, {0, 1, 0}, nullptr, nullptr};
  AddMember(proxy.Get(), Q3Box_New(&box));
  AddMember(proxy.Get(), NewMesh(SquareMesh()));
  AddMember(proxy.Get(), NewSquarePolyhedron());
  // The box comes first but does not convert, so the mesh is the member turned into a triangle
  // mesh and moved to the front. The polyhedron could convert too but is left alone once one
  // member has.
  ASSERT_TRUE(D3HandleIsType(proxy, kQ3GeometryTypeTriMesh));
  EXPECT_EQ(MemberTypes(proxy.Get()),
            (std::vector<TQ3ObjectType>{kQ3GeometryTypeTriMesh, kQ3GeometryTypeBox, kQ3GeometryTypePolyhedron}));
}

// ---- Inconsistent elements ----

template <class Element>
void Put(TQ3GeometryObject shape, const typename Element::Data& value) {
  ASSERT_EQ(Q3Shape_AddElement(shape, Element::Type(), &value), kQ3Success);
}

TEST_F(Conversion, InconsistentElementsFailLeavingTheGeometry) {
  struct Case {
    const char* what;
    std::function<TQ3GeometryObject()> make;
    std::function<bool(D3Geometry&)> convert;
  };
  // EXPECT is used because a lambda returning a value cannot hold an ASSERT. Detach hands the
  // geometry over, so the handle's end does not dispose of it.
  auto triMesh = [] {
    D3Geometry h(NewMesh(RichMesh()));
    EXPECT_TRUE(h.ConvertToTriMesh());
    return h.Detach();
  };
  auto toPolyhedron = [](D3Geometry& h) { return h.ConvertToPolyhedron(); };
  auto toMesh = [](D3Geometry& h) { return h.ConvertToMesh(); };
  // In the last case each triangle flags only its first side, 0-1 and 0-2. Two sides ending at
  // points 1 and 2 do not join into a closed contour.
  const Case cases[] = {
      {"CornerData shorter than the points",
       [&] {
         TQ3GeometryObject t = triMesh();
         Put<D3CornerDataElement>(t, D3FlagArray{1, 1});
         return t;
       },
       toPolyhedron},
      {"FaceData shorter than the triangles",
       [&] {
         TQ3GeometryObject t = triMesh();
         Put<D3FaceDataElement>(t, D3FlagArray{1});
         return t;
       },
       toPolyhedron},
      {"vertex use flags of the wrong size",
       [&] {
         TQ3GeometryObject t = triMesh();
         Put<D3VertexAttributeDataElement>(t, D3FlagArray{1, 0, 1});
         return t;
       },
       toPolyhedron},
      {"end cap past the faces",
       [&] {
         TQ3GeometryObject t = triMesh();
         // Index 0 is a real face; 40 lies far beyond the two faces of the mesh, so one bad entry
         // is enough to refuse the whole list.
         Put<D3EndCapArrayElement>(t, D3UnsignedArray{0, 40});
         return t;
       },
       toPolyhedron},
      {"first point a corner copy",
       [&] {
         TQ3GeometryObject t = triMesh();
         TriMeshData d(t);
         // The array has the right length, so only its content is at fault: the 0 marks the first
         // point as a copy, with no point before it to be a copy of.
         D3FlagArray flags(d.d.numPoints, 1);
         flags[0] = 0;
         Put<D3CornerDataElement>(t, flags);
         return t;
       },
       toPolyhedron},
      {"polyhedron FaceData shorter than its triangles",
       [] {
         TQ3GeometryObject p = NewFlaggedPolyhedron(kQ3PolyhedronEdgeAll);
         Put<D3FaceDataElement>(p, D3FlagArray{1});
         return p;
       },
       toMesh},
      {"polyhedron whose first vertex is a copy",
       [] {
         TQ3GeometryObject p = NewFlaggedPolyhedron(kQ3PolyhedronEdgeAll);
         Put<D3CornerDataElement>(p, D3FlagArray{0, 1, 1, 1});
         return p;
       },
       toMesh},
      {"contour that does not close",
       [] { return NewFlaggedPolyhedron(kQ3PolyhedronEdge01); },
       toMesh},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Obj original(c.make());
    ASSERT_NE(original.get(), nullptr);
    // The handle shares the original object instead of copying it, so an equal pointer afterwards
    // proves that the refused conversion did not swap the geometry.
    D3Geometry handle(Q3Shared_GetReference(original));
    const D3HandleClass before = handle.HandleClass();
    EXPECT_FALSE(c.convert(handle));
    EXPECT_EQ(handle.Get(), original.get());
    EXPECT_EQ(handle.HandleClass(), before);
  }
}

}  // namespace

namespace {

std::string ReadKept(const char* name) {
  std::ifstream in(std::string(VL_SOURCE_DIR) + "/tests/fuzz/regressions/geometry_conversion/" + name,
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(Conversion, KeptFilesWithInconsistentElementsAreRefusedAfterReading) {
  struct Case {
    const char* file;
    TQ3ObjectType asked;
    bool converts;
  };
  const Case cases[] = {
      {"cornerdata-shorter-than-points.3dmf", kQ3GeometryTypePolyhedron, false},
      {"facedata-shorter-than-triangles.3dmf", kQ3GeometryTypePolyhedron, false},
      {"vertex-use-flags-wrong-size.3dmf", kQ3GeometryTypePolyhedron, false},
      {"endcap-past-faces.3dmf", kQ3GeometryTypeMesh, false},
      {"polyhedron-facedata-short.3dmf", kQ3GeometryTypeMesh, false},
      {"polyhedron-first-vertex-a-copy.3dmf", kQ3GeometryTypeMesh, false},
      {"hole-wound-like-outer.3dmf", kQ3GeometryTypeTriMesh, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    bool ok = false;
    std::vector<Obj> objects = elementtest::ReadObjects(ReadKept(c.file), &ok);
    // Reading has to succeed and give one object, so that a refusal further down belongs to the
    // conversion and not to the reader.
    ASSERT_TRUE(ok);
    ASSERT_EQ(objects.size(), 1u);
    D3Geometry handle(Q3Shared_GetReference(objects[0]));
    // IsType tries the conversion and answers false when it is refused. Only the last file
    // converts, so there the handle may hold a new object and the pointer is not compared.
    EXPECT_EQ(handle.IsType(c.asked), c.converts);
    if (!c.converts) EXPECT_EQ(handle.Get(), objects[0].get());
  }
}

}  // namespace

namespace {

// Memory running out at each allocation of a conversion: each step either succeeds or answers
// false with the handle still holding its geometry as it was; the leak checker sees the rest.
TEST_F(Conversion, MemoryRunningOutAtEachAllocationLeavesTheGeometry) {
  Obj mesh(NewMesh(RichMesh()));
  ASSERT_NE(mesh.get(), nullptr);
  D3Geometry polyhedronHandle(Q3Object_Duplicate(mesh));
  ASSERT_TRUE(polyhedronHandle.ConvertToPolyhedron());
  Obj polyhedron(Q3Object_Duplicate(polyhedronHandle.Get()));
  D3Geometry triMeshHandle(Q3Object_Duplicate(polyhedron));
  ASSERT_TRUE(triMeshHandle.ConvertToTriMesh());
  Obj triMesh(Q3Object_Duplicate(triMeshHandle.Get()));

  using Step = bool (*)(D3Geometry&);
  const struct {
    const char* what;
    TQ3Object from;
    Step step;
  } cases[] = {
      {"mesh to polyhedron", mesh, [](D3Geometry& h) { return h.ConvertToPolyhedron(); }},
      {"polyhedron to triangle mesh", polyhedron, [](D3Geometry& h) { return h.ConvertToTriMesh(); }},
      {"triangle mesh to polyhedron", triMesh, [](D3Geometry& h) { return h.ConvertToPolyhedron(); }},
      {"polyhedron to mesh", polyhedron, [](D3Geometry& h) { return h.ConvertToMesh(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TQ3ObjectType before = Q3Object_GetLeafType(c.from);
    long failures = 0;
    // Each round allows one more allocation than the last, so the failure moves step by step
    // through the conversion; the first success ends the case, and 10000 bounds the search.
    for (long allowed = 0; allowed < 10000; ++allowed) {
      // A fresh copy for every round, made before the limit starts so that its own allocations are
      // not counted.
      D3Geometry handle(Q3Object_Duplicate(c.from));
      bool done = false;
      {
        // The limit ends with this block, before the checks below, which may allocate for
        // themselves.
        vltest::FailingAllocations running(allowed, vltest::Failing::kPortLayerOnly);
        done = c.step(handle);
      }
      if (done) break;
      ++failures;
      ASSERT_NE(handle.Get(), nullptr);
      EXPECT_EQ(Q3Object_GetLeafType(handle.Get()), before);
    }
    // At least the round allowing no allocation must have failed, which shows that the limit
    // really reaches the conversion.
    EXPECT_GT(failures, 0);
  }
}

}  // namespace
