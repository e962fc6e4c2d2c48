// Geometry data in and out, checks on what is given, and meshes.
#include <cmath>

#include "Q3TestSupport.h"

using namespace q3test;

// Creates geometry objects from plain structs, reads them back, and checks what is refused and who
// holds references to the shared sets and shaders. Most tests follow one cycle: fill a struct,
// pass it to a New call, fetch a copy with GetData, compare, and release the copy with EmptyData;
// reference counts taken along the way show leaks or missing references. The Meshes fixture then
// builds a box with a hole before each test and works through handles to its vertices, faces,
// edges and contours. Its later tests compare bulk access with the step-by-step walks, and meshes
// queried after each change with meshes queried once at the end.
class Geometry : public Library {
 protected:
  // The returned Obj holds the set's one reference, so a test can count from 1. The red value is
  // what tells one set from another.
  Obj Colored(float r) {
    Obj set(Q3AttributeSet_New());
    TQ3ColorRGB c{r, 0, 0};
    Q3AttributeSet_Add(set, kQ3AttributeTypeDiffuseColor, &c);
    return set;
  }
};

TEST_F(Geometry, DataComesBackWithItsAttributeSets) {
  Obj a = Colored(0.5f), b = Colored(1);
  // Set a sits on vertex 0 and b on vertex 2, so any geometry made from the first three or all
  // four vertices takes one vertex reference to a.
  TQ3Vertex3D v[4] = {{{0, 0, 0}, a}, {{1, 0, 0}, nullptr}, {{1, 1, 0}, b}, {{0, 1, 0}, nullptr}};
  TQ3AttributeSet segments[3] = {nullptr, a, nullptr};
  TQ3PolyLineData pl{4, v, segments, b};
  Obj polyline(Q3PolyLine_New(&pl));
  ASSERT_NE(polyline.get(), nullptr);
  TQ3PolygonData pg{4, v, nullptr};
  Obj polygon(Q3Polygon_New(&pg));
  TQ3TriangleData tr{{v[0], v[1], v[2]}, a};
  Obj triangle(Q3Triangle_New(&tr));
  // Both contours are drawn from the same array, the second using its first three vertices. Vertex
  // 0 is in each, so the polygon takes two references to a.
  TQ3GeneralPolygonContourData contours[2] = {{4, v}, {3, v}};
  TQ3GeneralPolygonData gp{2, contours, kQ3GeneralPolygonShapeHintConcave, nullptr};
  Obj general(Q3GeneralPolygon_New(&gp));
  ASSERT_NE(general.get(), nullptr);
  // Its own, polyline vertex and segment, polygon vertex, triangle vertex and set, two contours.
  EXPECT_EQ(Q3Shared_GetReferenceCount(a), 8u);

  TQ3PolyLineData out{};
  ASSERT_EQ(Q3PolyLine_GetData(polyline, &out), kQ3Success);
  EXPECT_EQ(out.numVertices, 4u);
  EXPECT_EQ(out.vertices[2].point.y, 1);
  // Compared by pointer: GetData hands out the same set object with a further reference, not a
  // duplicate of it.
  EXPECT_EQ(out.vertices[0].attributeSet, a.get());
  ASSERT_NE(out.segmentAttributeSet, nullptr);
  EXPECT_EQ(out.segmentAttributeSet[1], a.get());
  EXPECT_EQ(out.polyLineAttributeSet, b.get());
  Q3PolyLine_EmptyData(&out);
  // Emptying also clears the pointers, so the struct is left without dangling arrays.
  EXPECT_EQ(out.vertices, nullptr);

  TQ3GeneralPolygonData gout{};
  ASSERT_EQ(Q3GeneralPolygon_GetData(general, &gout), kQ3Success);
  EXPECT_EQ(gout.numContours, 2u);
  EXPECT_EQ(gout.contours[1].numVertices, 3u);
  EXPECT_EQ(gout.shapeHint, kQ3GeneralPolygonShapeHintConcave);
  Q3GeneralPolygon_EmptyData(&gout);

  polyline.reset();
  polygon.reset();
  triangle.reset();
  general.reset();
  // Back to the test's own reference. A set not released by one of the four geometries, or by
  // either EmptyData call, would leave the count above 1.
  EXPECT_EQ(Q3Shared_GetReferenceCount(a), 1u);
}

// Each case gives a New call one thing it cannot accept, and most check the posted error too.
// Three of them then mend that one thing and expect success, or use a neighbouring valid value, so
// the refusal is pinned to its cause.
TEST_F(Geometry, WhatCannotBeIsRefused) {
  TQ3Vertex3D v[3] = {{{0, 0, 0}, nullptr}, {{1, 0, 0}, nullptr}, {{0, 1, 0}, nullptr}};
  TQ3PolyLineData one{1, v, nullptr, nullptr};
  EXPECT_EQ(Q3PolyLine_New(&one), nullptr);
  EXPECT_EQ(Q3Error_Get(nullptr), kQ3ErrorGeometryInsufficientNumberOfPoints);

  Obj notASet(Q3Set_New());
  TQ3Vertex3D bad[2] = {{{0, 0, 0}, notASet}, {{1, 0, 0}, nullptr}};
  TQ3LineData line{{bad[0], bad[1]}, nullptr};
  EXPECT_EQ(Q3Line_New(&line), nullptr);  // a plain set is no attribute set
  EXPECT_EQ(Q3Error_Get(nullptr), kQ3ErrorInvalidObjectType);

  TQ3TriMeshTriangleData tri{{0, 1, 3}};
  TQ3Point3D points[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  TQ3TriMeshData tm{};
  tm.numTriangles = 1;
  tm.triangles = &tri;
  tm.numPoints = 3;
  tm.points = points;
  EXPECT_EQ(Q3TriMesh_New(&tm), nullptr);  // index 3 of 3 points
  EXPECT_EQ(Q3Error_Get(nullptr), kQ3ErrorInvalidData);

  TQ3PolyhedronTriangleData ptri{{0, 1, 2}, kQ3PolyhedronEdgeAll, nullptr};
  // The edge joins points 0 and 1 and lies between triangles 0 and 7, but the data has a single
  // triangle.
  TQ3PolyhedronEdgeData edge{{0, 1}, {0, 7}, nullptr};
  TQ3PolyhedronData ph{3, v, 1, &edge, 1, &ptri, nullptr};
  EXPECT_EQ(Q3Polyhedron_New(&ph), nullptr);  // triangle 7 does not exist
  // The null index says that there is no triangle on this side, as on an open border, and is
  // accepted where 7 was not.
  edge.triangleIndices[1] = kQ3ArrayIndexNULL;
  Obj polyhedron(Q3Polyhedron_New(&ph));
  EXPECT_NE(polyhedron.get(), nullptr);

  TQ3Uns8 image[2] = {0xFF, 0x80};
  TQ3MarkerData marker{{0, 0, 0}, 0, 0, {image, 9, 2, 1, kQ3EndianBig}, nullptr};
  EXPECT_EQ(Q3Marker_New(&marker), nullptr);  // 9 pixels need 2 bytes a row
  // Eight one-bit pixels fit the single byte given for a row. Nothing else changes, so the width
  // alone caused the refusal.
  marker.bitmap.width = 8;
  Obj m(Q3Marker_New(&marker));
  EXPECT_NE(m.get(), nullptr);

  Obj storage(Q3MemoryStorage_New(image, 2));
  // Two rows of 8 bytes need 16 bytes, and the storage was made with the 2 bytes of image.
  TQ3StoragePixmap pixmap{storage, 2, 2, 8, 32, kQ3PixelTypeRGB32, kQ3EndianBig, kQ3EndianBig};
  EXPECT_EQ(Q3PixmapTexture_New(&pixmap), nullptr);  // 16 bytes needed, 2 stored
  EXPECT_EQ(Q3Error_Get(nullptr), kQ3ErrorInvalidData);
}

// A unit square of two triangles and the edge between them, as triangle-mesh data.
struct TriMeshSquare {
  TQ3TriMeshTriangleData triangles[2] = {{{0, 1, 2}}, {{0, 2, 3}}};
  // The edge is the diagonal from point 0 to point 2, with triangle 0 on one side and triangle 1
  // on the other.
  TQ3TriMeshEdgeData edges[1] = {{{0, 2}, {0, 1}}};
  TQ3Point3D points[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  // The returned struct points into this object's arrays, so the square must outlive it, and a
  // change to an array shows through data already returned. The fields not set here, the bounding
  // box and the attribute arrays among them, are zero.
  TQ3TriMeshData Data() {
    TQ3TriMeshData data{};
    data.numTriangles = 2;
    data.triangles = triangles;
    data.numEdges = 1;
    data.edges = edges;
    data.numPoints = 4;
    data.points = points;
    return data;
  }
};

// Every index of a triangle mesh names a point or triangle it has; an edge alone may name no
// triangle on a side.
TEST_F(Geometry, TriMeshIndicesNameWhatTheMeshHas) {
  struct Case {
    const char* what;
    int which;  // 0: a triangle's corner, 1: an edge's point, 2: an edge's triangle
    TQ3Uns32 index;
    bool accepted;
  };
  // The rows sit on either side of each limit. With 4 points, 3 is the last index and 4 is one too
  // many; with 2 triangles, 1 is the last and 2 is too many. The null index is tried in all three
  // places and accepted in the last alone.
  const Case cases[] = {
      {"last point", 0, 3, true},
      {"point past the last", 0, 4, false},
      {"no point at a corner", 0, kQ3ArrayIndexNULL, false},
      {"edge to the last point", 1, 3, true},
      {"edge to a point past the last", 1, 4, false},
      {"edge to no point", 1, kQ3ArrayIndexNULL, false},
      {"edge beside the last triangle", 2, 1, true},
      {"edge beside a triangle past the last", 2, 2, false},
      {"edge beside no triangle", 2, kQ3ArrayIndexNULL, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each row, so a bad index written for one case does not carry over to the next.
    TriMeshSquare square;
    // The order of these pointers is the meaning of Case::which; the two must be changed together.
    TQ3Uns32* index[] = {&square.triangles[1].pointIndices[2], &square.edges[0].pointIndices[1],
                         &square.edges[0].triangleIndices[1]};
    *index[c.which] = c.index;
    const TQ3TriMeshData data = square.Data();
    Obj mesh(Q3TriMesh_New(&data));
    EXPECT_EQ(mesh.get() != nullptr, c.accepted);
    // An accepted mesh must leave no error, even right after a refused one: the last row follows a
    // refusal and still expects kQ3ErrorNone.
    EXPECT_EQ(Q3Error_Get(nullptr), c.accepted ? kQ3ErrorNone : kQ3ErrorInvalidData);
  }
}

TEST_F(Geometry, TriMeshArraysAndShaderReferences) {
  Obj shader(Q3TextureShader_New(nullptr));
  // One entry for each triangle; a null entry stands for a triangle without a shader.
  TQ3Object shaders[2] = {shader, nullptr};
  TQ3ColorRGB colors[2] = {{1, 0, 0}, {0, 1, 0}};
  // One flag for each triangle: the colour applies to the first and not to the second, although
  // the colour array has a value for both.
  char use[2] = {1, 0};
  TQ3TriMeshAttributeData triangleAttributes[2] = {{kQ3AttributeTypeSurfaceShader, shaders, nullptr},
                                                   {kQ3AttributeTypeDiffuseColor, colors, use}};
  TriMeshSquare square;
  TQ3TriMeshData data = square.Data();
  data.numTriangleAttributeTypes = 2;
  data.triangleAttributeTypes = triangleAttributes;
  // Data leaves the box zeroed, so it is filled from the points here. The maximum y of 1 checked
  // below then shows that the box was kept.
  Q3BoundingBox_SetFromPoints3D(&data.bBox, square.points, 4, sizeof(TQ3Point3D));
  Obj mesh(Q3TriMesh_New(&data));
  ASSERT_NE(mesh.get(), nullptr);
  EXPECT_EQ(Q3Shared_GetReferenceCount(shader), 2u);

  TQ3TriMeshData out{};
  ASSERT_EQ(Q3TriMesh_GetData(mesh, &out), kQ3Success);
  // One reference is the test's, one the mesh's and one belongs to the struct just filled.
  // EmptyData brings the count back to 2 and disposing of the mesh to 1.
  EXPECT_EQ(Q3Shared_GetReferenceCount(shader), 3u);
  ASSERT_EQ(out.numTriangleAttributeTypes, 2u);
  EXPECT_EQ(static_cast<TQ3Object*>(out.triangleAttributeTypes[0].data)[0], shader.get());
  EXPECT_EQ(static_cast<TQ3ColorRGB*>(out.triangleAttributeTypes[1].data)[1].g, 1);
  ASSERT_NE(out.triangleAttributeTypes[1].attributeUseArray, nullptr);
  EXPECT_EQ(out.triangleAttributeTypes[1].attributeUseArray[1], 0);
  EXPECT_EQ(out.edges[0].triangleIndices[1], 1u);
  EXPECT_EQ(out.bBox.max.y, 1);
  Q3TriMesh_EmptyData(&out);
  EXPECT_EQ(Q3Shared_GetReferenceCount(shader), 2u);
  mesh.reset();
  EXPECT_EQ(Q3Shared_GetReferenceCount(shader), 1u);
}

// Checks the handover of the vectors in both outcomes: a refused call leaves them with the caller,
// untouched, and a successful one empties them into the mesh.
TEST_F(Geometry, TriMeshTakesItsTablesOverAndARefusalLeavesThem) {
  TQ3TriMeshTables tables;
  tables.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  tables.triangles = {{{0, 1, 2}}, {{0, 2, 4}}};  // point 4 of 4
  tables.edges = {{{0, 2}, {0, 1}}};
  TQ3ColorRGB colors[2] = {{1, 0, 0}, {0, 1, 0}};
  TQ3TriMeshAttributeData triangleColors{kQ3AttributeTypeDiffuseColor, colors, nullptr};
  TQ3TriMeshData rest{};
  rest.numTriangleAttributeTypes = 1;
  rest.triangleAttributeTypes = &triangleColors;
  rest.numPoints = 99;  // counts come from the tables
  EXPECT_EQ(Q3TriMesh_NewFromTables(&tables, &rest), nullptr);
  EXPECT_EQ(Q3Error_Get(nullptr), kQ3ErrorInvalidData);
  EXPECT_EQ(tables.points.size(), 4u);
  EXPECT_EQ(tables.triangles.size(), 2u);
  EXPECT_EQ(tables.edges.size(), 1u);

  // Mends the one bad index and passes the same tables again, which works because the refusal left
  // their contents in place. The attribute data in rest is also used a second time.
  tables.triangles[1].pointIndices[2] = 3;
  // Noted before the handover, while the vector still has its buffer. It is used for comparing
  // addresses afterwards and is not followed.
  const TQ3Point3D* points = tables.points.data();
  Obj mesh(Q3TriMesh_NewFromTables(&tables, &rest));
  ASSERT_NE(mesh.get(), nullptr);
  EXPECT_TRUE(tables.points.empty() && tables.triangles.empty() && tables.edges.empty());
  TQ3TriMeshData out{};
  ASSERT_EQ(Q3TriMesh_GetData(mesh, &out), kQ3Success);
  EXPECT_NE(out.points, points);  // a copy of what the mesh took
  ASSERT_EQ(out.numPoints, 4u);
  EXPECT_EQ(out.points[2].y, 1);
  ASSERT_EQ(out.numTriangles, 2u);
  EXPECT_EQ(out.triangles[1].pointIndices[2], 3u);
  ASSERT_EQ(out.numEdges, 1u);
  EXPECT_EQ(out.edges[0].triangleIndices[1], 1u);
  ASSERT_EQ(out.numTriangleAttributeTypes, 1u);
  EXPECT_EQ(static_cast<TQ3ColorRGB*>(out.triangleAttributeTypes[0].data)[1].g, 1);
  Q3TriMesh_EmptyData(&out);
}

// Meshes of one shape may hold one table of triangles and edges: each still has its own data, set
// and disposed of without touching the other's.
TEST_F(Geometry, TriMeshesOfOneShapeStayApart) {
  // Builds two meshes from the same data and a third as a duplicate, then changes and disposes of
  // the first. Storage the three may share must not let that reach the other two.
  TriMeshSquare square;
  TQ3TriMeshData data = square.Data();
  Obj first(Q3TriMesh_New(&data));
  Obj second(Q3TriMesh_New(&data));
  Obj third(Q3Object_Duplicate(second));
  ASSERT_TRUE(first && second && third);

  // The same two triangles with their corners in reverse order, so that every position compared
  // below would differ if the change leaked.
  TQ3TriMeshTriangleData turned[2] = {{{2, 1, 0}}, {{3, 2, 0}}};
  data.triangles = turned;
  data.numEdges = 0;
  ASSERT_EQ(Q3TriMesh_SetData(first, &data), kQ3Success);
  first.reset();
  for (TQ3Object mesh : {second.get(), third.get()}) {
    TQ3TriMeshData out{};
    ASSERT_EQ(Q3TriMesh_GetData(mesh, &out), kQ3Success);
    ASSERT_EQ(out.numTriangles, 2u);
    // The second triangle was 0, 2, 3 and its turned form is 3, 2, 0. Finding 0 first and 3 last
    // means that this mesh kept the original.
    EXPECT_EQ(out.triangles[1].pointIndices[0], 0u);
    EXPECT_EQ(out.triangles[1].pointIndices[2], 3u);
    ASSERT_EQ(out.numEdges, 1u);
    EXPECT_EQ(out.edges[0].triangleIndices[1], 1u);
    Q3TriMesh_EmptyData(&out);
  }
}

TEST_F(Geometry, BoxEllipseMarkerAndPixmapMarker) {
  Obj face = Colored(0.25f);
  // Sets on the first and the last face with nulls between them: both ends of the six-entry array
  // must be kept in place.
  TQ3AttributeSet faces[6] = {face, nullptr, nullptr, nullptr, nullptr, face};
  TQ3BoxData box{{1, 2, 3}, {0, 1, 0}, {0, 0, 2}, {3, 0, 0}, faces, nullptr};
  Obj b(Q3Box_New(&box));
  TQ3BoxData bout{};
  ASSERT_EQ(Q3Box_GetData(b, &bout), kQ3Success);
  EXPECT_EQ(bout.origin.z, 3);
  EXPECT_EQ(bout.faceAttributeSet[5], face.get());
  Q3Box_EmptyData(&bout);

  TQ3EllipseData ellipse{{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, 0, 0.5f, nullptr};
  Obj e(Q3Ellipse_New(&ellipse));
  TQ3EllipseData eout{};
  ASSERT_EQ(Q3Ellipse_GetData(e, &eout), kQ3Success);
  EXPECT_EQ(eout.uMax, 0.5f);

  TQ3Uns8 pixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  Obj storage(Q3MemoryStorage_New(pixels, 16));
  // Two rows of 8 bytes use the 16 stored bytes exactly. Bit order and byte order are given
  // different values, so mixing up the two fields would show.
  TQ3PixmapMarkerData pm{{0, 0, 0}, -1, 1, {storage, 2, 2, 8, 32, kQ3PixelTypeARGB32, kQ3EndianBig, kQ3EndianLittle},
                         nullptr};
  Obj p(Q3PixmapMarker_New(&pm));
  ASSERT_NE(p.get(), nullptr);
  TQ3PixmapMarkerData pout{};
  ASSERT_EQ(Q3PixmapMarker_GetData(p, &pout), kQ3Success);
  EXPECT_EQ(pout.pixmap.byteOrder, kQ3EndianLittle);
  TQ3Uns8 back[16] = {};
  TQ3Uns32 got = 0;
  Q3Storage_GetData(pout.pixmap.image, 0, 16, back, &got);
  EXPECT_EQ(got, 16u);
  EXPECT_EQ(back[15], 16);
  Q3PixmapMarker_EmptyData(&pout);
}

// A box of six faces, the front one with a square hole.
class Meshes : public Library {
 protected:
  // The library has to be set up before the first mesh call. Points 0 to 3 form the back square at
  // z = 0, 4 to 7 the front one at z = 4, and 8 to 11 the smaller square inside the front.
  void SetUp() override {
    Library::SetUp();
    mesh.reset(Q3Mesh_New());
    const TQ3Point3D p[12] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 4}, {4, 0, 4},
                              {4, 4, 4}, {0, 4, 4}, {1, 1, 4}, {3, 1, 4}, {3, 3, 4}, {1, 3, 4}};
    for (int i = 0; i < 12; ++i) {
      TQ3Vertex3D v{p[i], nullptr};
      vertex[i] = Q3Mesh_VertexNew(mesh, &v);
    }
    // The corners of each face run counter-clockwise as seen from outside the box, which is what
    // makes the plane normals point outwards. Face 0 is the back and face 1 the front.
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (int f = 0; f < 6; ++f) face[f] = Face({faces[f][0], faces[f][1], faces[f][2], faces[f][3]});
    // Wound the opposite way to the front face. It is first made as a face of its own and then
    // turned into a contour of face 1, after which the hole handle no longer stands for a face.
    hole = Face({8, 11, 10, 9});
    contour = Q3Mesh_FaceToContour(mesh, face[1], hole);
  }
  TQ3MeshFace Face(std::initializer_list<int> indices) { return FaceOf(mesh, vertex, indices); }
  // A face of the mesh through the vertices numbered, without a set.
  static TQ3MeshFace FaceOf(TQ3GeometryObject m, const TQ3MeshVertex* vertices, std::initializer_list<int> indices) {
    std::vector<TQ3MeshVertex> vs;
    for (int i : indices) vs.push_back(vertices[i]);
    return Q3Mesh_FaceNew(m, TQ3Uns32(vs.size()), vs.data(), nullptr);
  }
  // Takes any of the mesh getters that share this signature. The count starts at 0, so a failed
  // call reads as 0 and not as garbage.
  TQ3Uns32 Count(TQ3Status (*get)(TQ3GeometryObject, TQ3Uns32*)) {
    TQ3Uns32 n = 0;
    get(mesh, &n);
    return n;
  }
  Obj mesh;
  // Handles, indexed as the points in SetUp are. They belong to the mesh and do not keep it alive:
  // once the mesh is disposed of they are stale.
  TQ3MeshVertex vertex[12];
  TQ3MeshFace face[6], hole;
  TQ3MeshContour contour;
};

TEST_F(Meshes, CountsAndWalks) {
  ASSERT_NE(contour, nullptr);
  EXPECT_EQ(Count(Q3Mesh_GetNumVertices), 12u);
  EXPECT_EQ(Count(Q3Mesh_GetNumFaces), 6u);  // the hole is a contour now, no face
  // The box has 12 edges and the sides of the hole add 4.
  EXPECT_EQ(Count(Q3Mesh_GetNumEdges), 16u);
  // Corners are counted when they have an attribute set of their own, and none has been given one
  // yet.
  EXPECT_EQ(Count(Q3Mesh_GetNumCorners), 0u);
  TQ3Uns32 n = 0;
  Q3Mesh_GetFaceNumVertices(mesh, face[1], &n);
  EXPECT_EQ(n, 8u);
  Q3Mesh_GetFaceNumContours(mesh, face[1], &n);
  EXPECT_EQ(n, 2u);
  TQ3MeshFace owner = nullptr;
  Q3Mesh_GetContourFace(mesh, contour, &owner);
  EXPECT_EQ(owner, face[1]);

  TQ3MeshIterator it;
  TQ3Uns32 i = 0;
  for (TQ3MeshVertex v = Q3Mesh_FirstMeshVertex(mesh, &it); v; v = Q3Mesh_NextMeshVertex(&it), ++i) {
    // Starts at 99, an index this mesh does not have, so a call that wrote nothing could not be
    // taken for a match.
    TQ3Uns32 index = 99;
    Q3Mesh_GetVertexIndex(mesh, v, &index);
    EXPECT_EQ(index, i);
  }
  EXPECT_EQ(i, 12u);
  std::vector<TQ3MeshVertex> walked;
  for (TQ3MeshContour c = Q3Mesh_FirstFaceContour(face[1], &it); c; c = Q3Mesh_NextFaceContour(&it)) {
    // The inner walk needs an iterator of its own; sharing one would lose the position of the
    // contour walk around it.
    TQ3MeshIterator vit;
    for (TQ3MeshVertex v = Q3Mesh_FirstContourVertex(c, &vit); v; v = Q3Mesh_NextContourVertex(&vit))
      walked.push_back(v);
  }
  // The outline comes first, then the hole, each in the order its vertices were given, including
  // the hole's reversed direction.
  std::vector<TQ3MeshVertex> expected{vertex[4], vertex[5], vertex[6], vertex[7],
                                      vertex[8], vertex[11], vertex[10], vertex[9]};
  EXPECT_EQ(walked, expected);
  TQ3Uns32 faceVertices = 0;
  for (TQ3MeshVertex v = Q3Mesh_FirstFaceVertex(face[1], &it); v; v = Q3Mesh_NextFaceVertex(&it)) ++faceVertices;
  EXPECT_EQ(faceVertices, 8u);

  TQ3Uns32 around = 0;
  for (TQ3MeshFace f = Q3Mesh_FirstVertexFace(vertex[0], &it); f; f = Q3Mesh_NextVertexFace(&it)) ++around;
  // Vertex 0 is a corner of faces 0, 2 and 5.
  EXPECT_EQ(around, 3u);
  around = 0;
  for (TQ3MeshEdge e = Q3Mesh_FirstVertexEdge(vertex[8], &it); e; e = Q3Mesh_NextVertexEdge(&it)) {
    TQ3MeshVertex a, b;
    Q3Mesh_GetEdgeVertices(mesh, e, &a, &b);
    EXPECT_TRUE(a == vertex[8] || b == vertex[8]);
    ++around;
  }
  // A corner of the hole touches just the two sides of the hole that meet there; no edge joins the
  // hole to the outline.
  EXPECT_EQ(around, 2u);
  TQ3Uns32 edges = 0;
  for (TQ3MeshEdge e = Q3Mesh_FirstMeshEdge(mesh, &it); e; e = Q3Mesh_NextMeshEdge(&it)) ++edges;
  EXPECT_EQ(edges, 16u);
}

TEST_F(Meshes, PlaneEquationsFaceOutwards) {
  TQ3PlaneEquation plane;
  ASSERT_EQ(Q3Mesh_GetFacePlaneEquation(mesh, face[0], &plane), kQ3Success);
  EXPECT_FLOAT_EQ(plane.normal.z, -1);
  EXPECT_FLOAT_EQ(plane.constant, 0);
  ASSERT_EQ(Q3Mesh_GetFacePlaneEquation(mesh, face[1], &plane), kQ3Success);
  EXPECT_FLOAT_EQ(plane.normal.z, 1);
  EXPECT_FLOAT_EQ(plane.constant, -4);  // n . p + c = 0 at z = 4
  // A face on one line has no plane: a warning and a failure, never a guess.
  TQ3MeshFace flat = Face({0, 1, 1});
  EXPECT_EQ(Q3Mesh_GetFacePlaneEquation(mesh, flat, &plane), kQ3Failure);
  EXPECT_EQ(Q3Warning_Get(nullptr), kQ3WarningDegenerateGeometry);
}

TEST_F(Meshes, AttributeSetsOnEveryPart) {
  // One set is shared by a face, a vertex and an edge and the other by two corners, so the
  // reference counts at the end show whether each part took and released its own.
  Obj red(Q3AttributeSet_New()), uv(Q3AttributeSet_New());
  ASSERT_EQ(Q3Mesh_SetFaceAttributeSet(mesh, face[2], red), kQ3Success);
  ASSERT_EQ(Q3Mesh_SetVertexAttributeSet(mesh, vertex[3], red), kQ3Success);
  // A corner is a vertex together with a face: vertex 0 gets separate corners for faces 2 and 0,
  // which makes the count 2.
  ASSERT_EQ(Q3Mesh_SetCornerAttributeSet(mesh, vertex[0], face[2], uv), kQ3Success);
  ASSERT_EQ(Q3Mesh_SetCornerAttributeSet(mesh, vertex[0], face[0], uv), kQ3Success);
  EXPECT_EQ(Count(Q3Mesh_GetNumCorners), 2u);
  EXPECT_EQ(Q3Mesh_SetCornerAttributeSet(mesh, vertex[8], face[2], uv), kQ3Failure);  // not a corner of it
  TQ3MeshIterator it;
  TQ3MeshEdge edge = Q3Mesh_FirstVertexEdge(vertex[0], &it);
  ASSERT_EQ(Q3Mesh_SetEdgeAttributeSet(mesh, edge, red), kQ3Success);
  TQ3AttributeSet got = nullptr;
  Q3Mesh_GetCornerAttributeSet(mesh, vertex[0], face[0], &got);
  EXPECT_EQ(got, uv.get());
  // The getter gives the caller a reference. Unless it is returned, the counts below would come
  // out too high.
  Q3Object_Dispose(got);
  Q3Mesh_GetEdgeAttributeSet(mesh, edge, &got);
  EXPECT_EQ(got, red.get());
  Q3Object_Dispose(got);
  // The test's own reference plus one each for the face, the vertex and the edge.
  EXPECT_EQ(Q3Shared_GetReferenceCount(red), 4u);
  mesh.reset();
  EXPECT_EQ(Q3Shared_GetReferenceCount(red), 1u);
  EXPECT_EQ(Q3Shared_GetReferenceCount(uv), 1u);
}

// The parts at once are what the walks over the mesh give, part by part, numbered as they number
// them: with sets on some parts, and after deletions have left gaps among the parts.
TEST_F(Meshes, PartsAtOnceAreWhatTheWalksGive) {
  Obj red(Q3AttributeSet_New()), uv(Q3AttributeSet_New());
  Q3Mesh_SetFaceAttributeSet(mesh, face[3], red);
  Q3Mesh_SetVertexAttributeSet(mesh, vertex[6], red);
  Q3Mesh_SetCornerAttributeSet(mesh, vertex[5], face[3], uv);
  TQ3MeshIterator it;
  Q3Mesh_SetEdgeAttributeSet(mesh, Q3Mesh_FirstVertexEdge(vertex[7], &it), red);
  // Vertex 3 goes with faces 0, 4 and 5: the later vertices' numbers move down.
  ASSERT_EQ(Q3Mesh_FaceDelete(mesh, face[2]), kQ3Success);
  ASSERT_EQ(Q3Mesh_VertexDelete(mesh, vertex[3]), kQ3Success);

  TQ3MeshParts parts;
  parts.points.resize(99);  // what the lists held is dropped
  ASSERT_EQ(Q3Mesh_GetParts(mesh, &parts), kQ3Success);
  // Turns a handle into its current number. The parts name vertices by number, and the deletions
  // above have shifted these.
  auto index = [&](TQ3MeshVertex v) {
    TQ3Uns32 i = 0;
    Q3Mesh_GetVertexIndex(mesh, v, &i);
    return i;
  };
  auto set = [](TQ3AttributeSet got) {
    if (got) Q3Object_Dispose(got);  // a new reference, the mesh keeps its own
    return got;
  };
  // Past the end of a list it returns a pointer that equals neither null nor a real set, so a list
  // that is too short fails the comparison instead of being read out of bounds.
  auto setAt = [](const std::vector<TQ3AttributeSet>& sets, std::size_t i) -> TQ3AttributeSet {
    return i < sets.size() ? sets[i] : reinterpret_cast<TQ3AttributeSet>(-1);
  };
  std::size_t v = 0;
  for (TQ3MeshVertex vx = Q3Mesh_FirstMeshVertex(mesh, &it); vx; vx = Q3Mesh_NextMeshVertex(&it), ++v) {
    ASSERT_LT(v, parts.points.size());
    TQ3Point3D p{};
    Q3Mesh_GetVertexCoordinates(mesh, vx, &p);
    EXPECT_EQ(parts.points[v].x, p.x);
    EXPECT_EQ(parts.points[v].z, p.z);
    TQ3AttributeSet s = nullptr;
    Q3Mesh_GetVertexAttributeSet(mesh, vx, &s);
    EXPECT_EQ(setAt(parts.vertexSets, v), set(s)) << v;
    // The faces around it, in the walk's order (given since a corner has a set).
    std::vector<TQ3Uns32> around;
    TQ3MeshIterator fi;
    for (TQ3MeshFace f = Q3Mesh_FirstVertexFace(vx, &fi); f; f = Q3Mesh_NextVertexFace(&fi)) {
      TQ3Uns32 fIndex = 0;
      Q3Mesh_GetFaceIndex(mesh, f, &fIndex);
      around.push_back(fIndex);
    }
    // One entry more than there are vertices: the faces around vertex v lie from
    // vertexFaceStarts[v] up to, but not including, vertexFaceStarts[v + 1].
    ASSERT_EQ(parts.vertexFaceStarts.size(), parts.points.size() + 1);
    EXPECT_EQ(std::vector<TQ3Uns32>(parts.vertexFaces.begin() + parts.vertexFaceStarts[v],
                                    parts.vertexFaces.begin() + parts.vertexFaceStarts[v + 1]),
              around)
        << v;
  }
  EXPECT_EQ(v, parts.points.size());
  EXPECT_EQ(v, 11u);

  // Face, contour and corner numbers run on through the whole mesh without restarting. Here the
  // first face starts at contour 0 and has two, so the second starts at contour 2; the three
  // contours of four corners start at corners 0, 4 and 8.
  std::size_t f = 0, c = 0, k = 0;
  for (TQ3MeshFace fx = Q3Mesh_FirstMeshFace(mesh, &it); fx; fx = Q3Mesh_NextMeshFace(&it), ++f) {
    TQ3AttributeSet s = nullptr;
    Q3Mesh_GetFaceAttributeSet(mesh, fx, &s);
    EXPECT_EQ(setAt(parts.faceSets, f), set(s)) << f;
    EXPECT_EQ(parts.faceContours[f], c);
    TQ3MeshIterator ci;
    for (TQ3MeshContour cx = Q3Mesh_FirstFaceContour(fx, &ci); cx; cx = Q3Mesh_NextFaceContour(&ci), ++c) {
      EXPECT_EQ(parts.contourCorners[c], k);
      TQ3MeshIterator vi;
      for (TQ3MeshVertex vx = Q3Mesh_FirstContourVertex(cx, &vi); vx; vx = Q3Mesh_NextContourVertex(&vi), ++k) {
        ASSERT_LT(k, parts.corners.size());
        EXPECT_EQ(parts.corners[k], index(vx));
        TQ3AttributeSet corner = nullptr;
        Q3Mesh_GetCornerAttributeSet(mesh, vx, fx, &corner);
        EXPECT_EQ(setAt(parts.cornerSets, k), set(corner)) << k;
      }
    }
  }
  EXPECT_EQ(f, 2u);  // faces 1 (with its hole) and 3
  // Both start lists carry a closing entry, so the last face and the last contour also have an end
  // to be read up to.
  EXPECT_EQ(parts.faceContours.size(), f + 1);
  EXPECT_EQ(parts.contourCorners.size(), c + 1);
  EXPECT_EQ(parts.corners.size(), k);

  std::size_t e = 0;
  for (TQ3MeshEdge ex = Q3Mesh_FirstMeshEdge(mesh, &it); ex; ex = Q3Mesh_NextMeshEdge(&it), ++e) {
    TQ3MeshVertex a = nullptr, b = nullptr;
    Q3Mesh_GetEdgeVertices(mesh, ex, &a, &b);
    // Each edge takes two places in the flat list, its vertex numbers at 2 * e and 2 * e + 1,
    // while edgeSets has one entry for it.
    ASSERT_LT(2 * e + 1, parts.edges.size());
    EXPECT_EQ(parts.edges[2 * e], index(a));
    EXPECT_EQ(parts.edges[2 * e + 1], index(b));
    TQ3AttributeSet s = nullptr;
    Q3Mesh_GetEdgeAttributeSet(mesh, ex, &s);
    EXPECT_EQ(setAt(parts.edgeSets, e), set(s)) << e;
  }
  // The sizes must match exactly, which the loops above do not show: they would pass over surplus
  // entries at the end of a list.
  EXPECT_EQ(parts.edges.size(), 2 * e);
  EXPECT_EQ(parts.vertexSets.size(), v);
  EXPECT_EQ(parts.faceSets.size(), f);
  EXPECT_EQ(parts.cornerSets.size(), k);
  EXPECT_EQ(parts.edgeSets.size(), e);
}

// Edges are counted when first asked for: asked after every change or only at the end, a mesh
// built, cut and pruned gives the same edges in the same order, and the same around each vertex.
TEST_F(Meshes, EdgesAskedForLateAreThoseCountedAsFacesCame) {
  using Walk = std::vector<std::pair<TQ3Uns32, TQ3Uns32>>;
  // Runs one fixed series of edits on a new mesh, then records every edge as a pair of vertex
  // numbers. Numbers are used because handles from two separate meshes cannot be compared.
  auto build = [](bool askEach) {
    Obj m(Q3Mesh_New());
    TQ3MeshVertex v[8];
    const TQ3Point3D p[8] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {9, 9, 0}};
    for (int i = 0; i < 8; ++i) {
      TQ3Vertex3D vx{p[i], nullptr};
      v[i] = Q3Mesh_VertexNew(m, &vx);
    }
    // The count itself is dropped; the call is made for its effect, since asking is what causes
    // the edges to be counted at this stage.
    auto ask = [&] {
      TQ3Uns32 n = 0;
      if (askEach) Q3Mesh_GetNumEdges(m, &n);
    };
    auto face = [&](std::initializer_list<int> ids) {
      TQ3MeshFace f = FaceOf(m, &v[0], ids);
      ask();
      return f;
    };
    TQ3MeshFace outer = face({0, 1, 2, 3});
    TQ3MeshFace gone = face({0, 3, 7});  // shares the side 0-3, then goes
    TQ3MeshFace hole = face({4, 6, 5});
    Q3Mesh_FaceToContour(m, outer, hole);
    ask();
    Q3Mesh_FaceDelete(m, gone);
    ask();
    face({1, 7, 2});
    face({3, 7, 7, 2});  // a repeated corner names no edge of its own
    Walk edges, around;
    TQ3MeshIterator it, vi;
    auto index = [&](TQ3MeshVertex x) {
      TQ3Uns32 i = 0;
      Q3Mesh_GetVertexIndex(m, x, &i);
      return i;
    };
    for (TQ3MeshEdge e = Q3Mesh_FirstMeshEdge(m, &it); e; e = Q3Mesh_NextMeshEdge(&it)) {
      TQ3MeshVertex a = nullptr, b = nullptr;
      Q3Mesh_GetEdgeVertices(m, e, &a, &b);
      edges.push_back({index(a), index(b)});
    }
    for (TQ3MeshVertex x = Q3Mesh_FirstMeshVertex(m, &it); x; x = Q3Mesh_NextMeshVertex(&it))
      for (TQ3MeshEdge e = Q3Mesh_FirstVertexEdge(x, &vi); e; e = Q3Mesh_NextVertexEdge(&vi)) {
        TQ3MeshVertex a = nullptr, b = nullptr;
        Q3Mesh_GetEdgeVertices(m, e, &a, &b);
        around.push_back({index(a), index(b)});
      }
    return std::make_pair(edges, around);
  };
  const auto eager = build(true), late = build(false);
  // The outer face gives 4 edges and the hole 3. Face 1, 7, 2 adds 1-7 and 7-2, and the last face
  // adds 3-7, which had gone with the deleted face. That makes 10.
  EXPECT_EQ(eager.first.size(), 10u);
  EXPECT_EQ(late.first, eager.first);
  EXPECT_EQ(late.second, eager.second);
}

// The faces around each vertex are listed only when asked for, yet come out as if listed as each
// face came, moved or went: asked after every step, or once at the end of a copy, the walks agree.
TEST_F(Meshes, FacesAroundAVertexAskedForLateAreThoseListedAsFacesCame) {
  using Walks = std::vector<std::vector<TQ3Uns32>>;
  // Runs one series of edits, with or without a query after each, and returns for each vertex the
  // numbers of the faces around it in walk order.
  auto build = [](bool askEach) {
    Obj m(Q3Mesh_New());
    std::vector<TQ3MeshVertex> v;
    const TQ3Point3D p[10] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0},
                              {2, 1, 0}, {2, 2, 0}, {9, 9, 0}, {3, 1, 0}, {3, 3, 0}};
    for (const TQ3Point3D& point : p) {
      TQ3Vertex3D vx{point, nullptr};
      v.push_back(Q3Mesh_VertexNew(m, &vx));
    }
    TQ3MeshIterator it;
    // Asks about vertex 0 and drops the answer, as the query is what counts. Vertex 0 is not
    // deleted below, so its handle stays good throughout.
    auto ask = [&] {
      if (askEach) Q3Mesh_FirstVertexFace(v[0], &it);
    };
    auto face = [&](std::initializer_list<int> ids) {
      TQ3MeshFace f = FaceOf(m, &v[0], ids);
      ask();
      return f;
    };
    auto move = [&](TQ3MeshFace container, TQ3MeshFace f) {
      Q3Mesh_FaceToContour(m, container, f);
      ask();
    };
    TQ3MeshFace outer = face({0, 1, 2, 3});
    TQ3MeshFace side = face({1, 8, 2});
    move(outer, face({4, 6, 5}));            // a hole just made
    move(outer, face({0, 4, 5}));            // a hole that shares a corner with its container
    TQ3MeshFace older = face({5, 8, 9, 6});  // moved after a newer face shares its corners
    face({5, 6, 9});
    move(side, older);
    Q3Mesh_FaceDelete(m, face({3, 7, 7, 2}));  // a repeated corner lists its face once
    ask();
    face({2, 9, 8});
    face({8, 9, 7});
    // Takes the face 8, 9, 7 with it. The vertices before 7 keep their numbers, so entry 5 of the
    // result still means vertex 5.
    Q3Mesh_VertexDelete(m, v[7]);
    ask();
    move(outer, face({4, 8, 6}));
    // The late run walks a duplicate, so its first query falls on a copy of a mesh that was not
    // asked before. The eager run walks the mesh itself through a second reference, which gives
    // Obj something to own.
    Obj walked(askEach ? Q3Shared_GetReference(m) : Q3Object_Duplicate(m));
    Walks around;
    for (TQ3MeshVertex x = Q3Mesh_FirstMeshVertex(walked, &it); x; x = Q3Mesh_NextMeshVertex(&it)) {
      // Added before the faces are walked, so a vertex without faces keeps an empty list and the
      // positions still match the vertex numbers.
      around.emplace_back();
      TQ3MeshIterator fi;
      for (TQ3MeshFace f = Q3Mesh_FirstVertexFace(x, &fi); f; f = Q3Mesh_NextVertexFace(&fi)) {
        TQ3Uns32 index = 99;
        Q3Mesh_GetFaceIndex(walked, f, &index);
        around.back().push_back(index);
      }
    }
    return around;
  };
  const Walks eager = build(true), late = build(false);
  // Ten vertices were made and one deleted. Asserted because entry 5 is read next.
  ASSERT_EQ(eager.size(), 9u);
  // Vertex 5: the outer face (its two holes' corner), the newer face, then the side face, which
  // took the older face's contour after the newer face had listed the vertex.
  EXPECT_EQ(eager[5], (std::vector<TQ3Uns32>{0, 2, 1}));
  EXPECT_EQ(late, eager);
}

// A caller that finds the edges from the contours is given them only when some edge has a set.
TEST_F(Meshes, PartsLeaveTheEdgesToACallerThatFindsThemUnlessOneHasASet) {
  TQ3MeshParts parts;
  // Says that the caller can do without the edges. The setting stays in parts for both calls
  // below, and what changes between them is the set on one edge.
  parts.wantEdges = false;
  ASSERT_EQ(Q3Mesh_GetParts(mesh, &parts), kQ3Success);
  EXPECT_TRUE(parts.edges.empty());
  EXPECT_TRUE(parts.edgeSets.empty());
  // Leaving the edges out of the parts does not affect the mesh's own count.
  EXPECT_EQ(Count(Q3Mesh_GetNumEdges), 16u);
  Obj red(Q3AttributeSet_New());
  TQ3MeshIterator it;
  Q3Mesh_SetEdgeAttributeSet(mesh, Q3Mesh_FirstVertexEdge(vertex[7], &it), red);
  ASSERT_EQ(Q3Mesh_GetParts(mesh, &parts), kQ3Success);
  // One set is enough for the whole list to be given: 16 edges with two vertex numbers each, and
  // an entry in edgeSets for every edge, with or without a set.
  EXPECT_EQ(parts.edges.size(), 32u);
  EXPECT_EQ(parts.edgeSets.size(), 16u);
}

TEST_F(Meshes, DeletingKeepsTheRestAndRefusesStaleHandles) {
  ASSERT_EQ(Q3Mesh_FaceDelete(mesh, face[2]), kQ3Success);
  EXPECT_EQ(Count(Q3Mesh_GetNumFaces), 5u);
  EXPECT_EQ(Count(Q3Mesh_GetNumEdges), 16u);  // each of its edges has another face
  TQ3Uns32 index = 0;
  EXPECT_EQ(Q3Mesh_GetFaceIndex(mesh, face[3], &index), kQ3Success);
  // Face 3 moves down to number 2 when face 2 goes. Its handle still finds it, so handles outlast
  // renumbering while stored numbers do not.
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(Q3Mesh_FaceDelete(mesh, face[2]), kQ3Failure);
  EXPECT_EQ(Q3Error_Get(nullptr), kQ3ErrorInvalidMeshPart);

  // A vertex takes its faces with it, and the edges only they had.
  ASSERT_EQ(Q3Mesh_VertexDelete(mesh, vertex[8]), kQ3Success);
  // Vertex 8 is a corner of the hole, so the whole front face goes, outline included, leaving
  // faces 0, 3, 4 and 5. The 4 sides of the hole go as well as edge 4-5, whose other face was
  // deleted above: 16 - 5 = 11.
  EXPECT_EQ(Count(Q3Mesh_GetNumVertices), 11u);
  EXPECT_EQ(Count(Q3Mesh_GetNumFaces), 4u);
  EXPECT_EQ(Count(Q3Mesh_GetNumEdges), 11u);
  Q3Mesh_GetVertexIndex(mesh, vertex[9], &index);
  // Vertex 9 takes the number the deleted vertex 8 had.
  EXPECT_EQ(index, 8u);
  TQ3Point3D p;
  EXPECT_EQ(Q3Mesh_GetVertexCoordinates(mesh, vertex[8], &p), kQ3Failure);
  // A face of a deleted vertex, or of another mesh's, is not made and leaves the mesh as it was.
  const TQ3MeshVertex withDeleted[3] = {vertex[9], vertex[8], vertex[10]};
  EXPECT_EQ(Q3Mesh_FaceNew(mesh, 3, withDeleted, nullptr), nullptr);
  EXPECT_EQ(Q3Error_Get(nullptr), kQ3ErrorInvalidMeshPart);
  {
    Obj elsewhere(Q3Mesh_New());
    const TQ3Vertex3D corner{{0, 0, 0}, nullptr};
    // The foreign vertex stands between two good ones, so checking just the first or the last
    // handle would not catch it.
    const TQ3MeshVertex foreign[3] = {vertex[9], Q3Mesh_VertexNew(elsewhere, &corner), vertex[10]};
    EXPECT_EQ(Q3Mesh_FaceNew(mesh, 3, foreign, nullptr), nullptr);
    EXPECT_EQ(Q3Error_Get(nullptr), kQ3ErrorInvalidMeshPart);
  }
  // The same counts as before the two refused calls: no face was added, nor any edge from the
  // valid vertices 9 and 10.
  EXPECT_EQ(Count(Q3Mesh_GetNumFaces), 4u);
  EXPECT_EQ(Count(Q3Mesh_GetNumEdges), 11u);

  // Handles of another mesh, or of a mesh that is gone, are refused.
  Obj other(Q3Mesh_New());
  EXPECT_EQ(Q3Mesh_GetVertexCoordinates(other, vertex[0], &p), kQ3Failure);
  TQ3MeshVertex stale = vertex[0];
  mesh.reset();
  TQ3MeshIterator it;
  // This call takes no mesh, so the refusal must come from the handle alone, although the mesh it
  // belonged to has been disposed of.
  EXPECT_EQ(Q3Mesh_FirstVertexFace(stale, &it), nullptr);
  EXPECT_EQ(Q3Error_Get(nullptr), kQ3ErrorInvalidMeshPart);
}
