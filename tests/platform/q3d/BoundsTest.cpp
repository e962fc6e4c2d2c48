// Bounding-box passes: the box of what is submitted, in world coordinates, equal to the box of
// the same points transformed here.
#include <cmath>
#include <limits>

#include "RenderSupport.h"

using namespace q3test;

namespace {

class Bounds : public Library {};

TQ3BoundingBox BoxOf(const std::vector<TQ3Object>& objects, TQ3ViewStatus* status = nullptr) {
  Obj view(Q3View_New());
  TQ3BoundingBox box{};
  EXPECT_EQ(Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact), kQ3Success);
  for (TQ3Object o : objects) Q3Object_Submit(o, view);
  TQ3ViewStatus s = Q3View_EndBoundingBox(view, &box);
  if (status) *status = s;
  return box;
}

// The box of the points, each run through the matrix.
TQ3BoundingBox Expected(std::vector<TQ3Point3D> points, const TQ3Matrix4x4& m) {
  for (TQ3Point3D& p : points) Q3Point3D_Transform(&p, &m, &p);
  TQ3BoundingBox box;
  Q3BoundingBox_SetFromPoints3D(&box, points.data(), TQ3Uns32(points.size()), sizeof(TQ3Point3D));
  return box;
}

void ExpectBox(const TQ3BoundingBox& got, const TQ3BoundingBox& want) {
  ASSERT_FALSE(got.isEmpty);
  const float* g = &got.min.x;
  const float* w = &want.min.x;
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(g[i], w[i], 1e-5f) << "coordinate " << i;
}

TQ3Matrix4x4 Turned() {
  TQ3Matrix4x4 m, t;
  Q3Matrix4x4_SetRotate_XYZ(&m, 0.3f, -0.7f, 1.1f);
  Q3Matrix4x4_SetTranslate(&t, 2, -3, 0.5f);
  Q3Matrix4x4_Multiply(&m, &t, &m);
  return m;
}

TEST_F(Bounds, EachKindOfGeometryUnderATransform) {
  const TQ3Matrix4x4 m = Turned();
  Obj transform(Q3MatrixTransform_New(&m));
  const std::vector<TQ3Point3D> points = {{0, 0, 0}, {1, 0, 0.5f}, {1.5f, 2, 0}, {-0.5f, 1, -1}};

  Obj box = Cube({-1, 2, 0.5f}, 2, {1, 1, 1});
  std::vector<TQ3Point3D> corners;
  for (int k = 0; k < 8; ++k) corners.push_back({-1.0f + 2 * (k & 1), 2.0f + 2 * ((k >> 1) & 1), 0.5f + 2 * ((k >> 2) & 1)});

  Obj mesh(Q3Mesh_New());
  std::vector<TQ3MeshVertex> v;
  for (const TQ3Point3D& p : points) {
    TQ3Vertex3D vertex{p, nullptr};
    v.push_back(Q3Mesh_VertexNew(mesh, &vertex));
  }
  Q3Mesh_FaceNew(mesh, 4, v.data(), nullptr);

  TQ3TriMeshTriangleData triangles[2] = {{{0, 1, 2}}, {{0, 2, 3}}};
  TQ3TriMeshData t{};
  t.numTriangles = 2;
  t.triangles = triangles;
  t.numPoints = 4;
  t.points = const_cast<TQ3Point3D*>(points.data());
  Obj triMesh(Q3TriMesh_New(&t));

  TQ3Vertex3D vertices[4];
  for (int i = 0; i < 4; ++i) vertices[i] = {points[size_t(i)], nullptr};
  TQ3PolyhedronTriangleData faces[2] = {{{0, 1, 2}, kQ3PolyhedronEdgeAll, nullptr}, {{0, 2, 3}, kQ3PolyhedronEdgeAll, nullptr}};
  TQ3PolyhedronData p{4, vertices, 0, nullptr, 2, faces, nullptr};
  Obj polyhedron(Q3Polyhedron_New(&p));

  struct Case {
    const char* what;
    TQ3Object object;
    const std::vector<TQ3Point3D>* points;
  } cases[] = {{"box", box, &corners}, {"mesh", mesh, &points}, {"triangle mesh", triMesh, &points},
               {"polyhedron", polyhedron, &points}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectBox(BoxOf({transform, c.object}), Expected(*c.points, m));
  }
}

// Groups nest transforms; push and pop, and groups that are not inline, keep them inside.
TEST_F(Bounds, NestedGroupsWithTransformsAndPushAndPop) {
  const TQ3Matrix4x4 outer = Turned();
  TQ3Matrix4x4 inner;
  Q3Matrix4x4_SetScale(&inner, 2, 0.5f, 3);
  Obj a(Q3MatrixTransform_New(&outer)), b(Q3MatrixTransform_New(&inner));
  TQ3PointData pd{{1, 1, 1}, nullptr};
  Obj point(Q3Point_New(&pd));
  Obj inside(Q3DisplayGroup_New()), outside(Q3Group_New());
  Q3Group_AddObject(inside, b);
  Q3Group_AddObject(inside, point);
  Q3Group_AddObject(outside, a);
  Q3Group_AddObject(outside, inside);
  Q3Group_AddObject(outside, point);  // after the inner group: the outer transform only
  TQ3Matrix4x4 both;
  Q3Matrix4x4_Multiply(&inner, &outer, &both);
  TQ3BoundingBox want = Expected({{1, 1, 1}}, both);
  TQ3BoundingBox alone = Expected({{1, 1, 1}}, outer);
  Q3BoundingBox_Union(&want, &alone, &want);
  // The point after the outer group is in world coordinates again.
  TQ3BoundingBox plain = Expected({{1, 1, 1}}, TQ3Matrix4x4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  Q3BoundingBox_Union(&want, &plain, &want);
  ExpectBox(BoxOf({outside, point}), want);

  // The same with push and pop submitted by hand.
  Obj view(Q3View_New());
  TQ3BoundingBox box;
  ASSERT_EQ(Q3View_StartBoundingBox(view, kQ3ComputeBoundsExact), kQ3Success);
  ASSERT_EQ(Q3Push_Submit(view), kQ3Success);
  Q3MatrixTransform_Submit(&outer, view);
  ASSERT_EQ(Q3Push_Submit(view), kQ3Success);
  Q3MatrixTransform_Submit(&inner, view);
  Q3Object_Submit(point, view);
  ASSERT_EQ(Q3Pop_Submit(view), kQ3Success);
  Q3Object_Submit(point, view);
  ASSERT_EQ(Q3Pop_Submit(view), kQ3Success);
  Q3Object_Submit(point, view);
  EXPECT_EQ(Q3Pop_Submit(view), kQ3Failure);  // nothing left to pop
  ASSERT_EQ(Q3View_EndBoundingBox(view, &box), kQ3ViewStatusDone);
  ExpectBox(box, want);
}

// An ellipse is bounded by the points it draws: an arc through the seam by that arc alone.
TEST_F(Bounds, AnEllipseByTheArcItDraws) {
  const struct {
    float uMin, uMax;
    TQ3BoundingBox box;
  } cases[] = {
      {0.25f, 0.75f, {{-2, -1, 0}, {0, 1, 0}, kQ3False}},
      {0.75f, 0.25f, {{0, -1, 0}, {2, 1, 0}, kQ3False}},  // through the seam
      {0.5f, 0.5f, {{-2, -1, 0}, {2, 1, 0}, kQ3False}},   // equal ends: the ring
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.uMin << " to " << c.uMax);
    TQ3EllipseData data{{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, c.uMin, c.uMax, nullptr};
    Obj ellipse(Q3Ellipse_New(&data));
    ExpectBox(BoxOf({ellipse}), c.box);
  }
}

TEST_F(Bounds, AnEmptyPassAndPointsThatAreNotFinite) {
  TQ3ViewStatus status;
  TQ3BoundingBox empty = BoxOf({}, &status);
  EXPECT_EQ(status, kQ3ViewStatusDone);
  EXPECT_TRUE(empty.isEmpty);
  EXPECT_EQ(empty.min.x, 0);
  EXPECT_EQ(empty.max.z, 0);

  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  TQ3Vertex3D v[3] = {{{0, 0, 0}, nullptr}, {{nan, 1, 1}, nullptr}, {{2, inf, 3}, nullptr}};
  TQ3PolygonData d{3, v, nullptr};
  Obj polygon(Q3Polygon_New(&d));
  TQ3BoundingBox box = BoxOf({polygon});
  ASSERT_FALSE(box.isEmpty);
  EXPECT_EQ(box.max.x, 0);
  EXPECT_EQ(box.max.y, 0);

  // Under a projective transform (w = z + 1) a point where w is 0 is left out; the others are
  // divided by their w. The points come as a triangle mesh's array, one after another.
  TQ3Matrix4x4 projective;
  Q3Matrix4x4_SetIdentity(&projective);
  projective.value[2][3] = 1;
  std::vector<TQ3Point3D> points{{2, 4, 1}, {5, 5, -1}, {-3, 0, 0}, {nan, 0, 0}};
  TQ3TriMeshTriangleData triangles[2] = {{{0, 1, 2}}, {{1, 2, 3}}};
  TQ3TriMeshData mesh{};
  mesh.numTriangles = 2;
  mesh.triangles = triangles;
  mesh.numPoints = TQ3Uns32(points.size());
  mesh.points = points.data();
  Obj triMesh(Q3TriMesh_New(&mesh));
  Obj transform(Q3MatrixTransform_New(&projective));
  ExpectBox(BoxOf({transform, triMesh}), {{-3, 0, 0}, {1, 2, 0.5f}, kQ3False});
}

}  // namespace
