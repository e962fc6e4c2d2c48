// What the renderers draw, against golden pictures recorded under llvmpipe (Mesa 22.3, the
// OpenGL of Debian 12). Rasterisation may differ in a few edge pixels between drivers: a picture
// holds while at most 1 % of its pixels differ, and by no more than 8 in any channel.
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "AllocationWatch.h"
#include "GoldenTest.h"
#include "RenderSupport.h"
#include "internal/Pass.h"
#include "internal/Render.h"

using namespace q3test;

namespace {

const vlui::GoldenTolerance kTolerance{8, 0.01};

class Golden : public Library {
 protected:
  void SetUp() override {
    UseFewDrawingThreads();
    Library::SetUp();
  }
  // Renders the objects into a 64 x 64 picture.
  vlui::Picture Draw(TQ3ObjectType renderer, TQ3Object camera, TQ3Object lights, const std::vector<TQ3Object>& objects,
                     TQ3ColorARGB clear = {1, 1, 1, 1}) {
    Canvas canvas(64, 64);
    Q3DrawContext_SetClearImageColor(canvas.context, &clear);
    Obj view = View(renderer, camera, lights, canvas);
    EXPECT_EQ(Render(view, objects), kQ3ViewStatusDone);
    return canvas.Picture();
  }
  // The objects drawn in one go and with something out of sight between each two (which keeps
  // any of them from joining the one before), with the lit draws each took.
  struct Batched {
    vlui::Picture joined, single;
    std::uint64_t joinedDraws = 0, singleDraws = 0;
  };
  Batched DrawTogetherAndApart(TQ3Object camera, TQ3Object lights, const std::vector<TQ3Object>& first,
                               const std::vector<TQ3Object>& objects) {
    TQ3Vertex3D away[2] = {{{50, 50, 50}, nullptr}, {{51, 50, 50}, nullptr}};
    TQ3PolyLineData lineData{2, away, nullptr, nullptr};
    Obj outOfSight(Q3PolyLine_New(&lineData));
    std::vector<TQ3Object> together(first), apart(first);
    for (TQ3Object object : objects) {
      together.push_back(object);
      apart.push_back(object);
      apart.push_back(outOfSight);
    }
    // The view's idle method is asked after the first object only (then not again for a long
    // while), and what is held back is drawn before it is asked.
    q3d::SetPassIdleTicksForTest(1000000);
    Batched b;
    std::uint64_t before = q3d::LitDrawsForTest();
    b.joined = Draw(kQ3RendererTypeInteractive, camera, lights, together);
    b.joinedDraws = q3d::LitDrawsForTest() - before;
    before = q3d::LitDrawsForTest();
    b.single = Draw(kQ3RendererTypeInteractive, camera, lights, apart);
    b.singleDraws = q3d::LitDrawsForTest() - before;
    q3d::SetPassIdleTicksForTest(q3d::kPassIdleTicks);
    return b;
  }
};

const TQ3Vector3D* ToVector(float x, float y, float z) {
  static TQ3Vector3D v;
  v = {x, y, z};
  return &v;
}

Obj Illumination(TQ3ObjectType type) {
  return Obj(type == kQ3IlluminationTypePhong     ? Q3PhongIllumination_New()
             : type == kQ3IlluminationTypeLambert ? Q3LambertIllumination_New()
                                                  : Q3NULLIllumination_New());
}

// Ambient light, a directional light from above and the right, and a point light near the front
// face, low and to the left, whose highlight the camera sees on that face.
Obj PointLit() {
  Obj lights = LightGroup(0.15f, {-0.5f, -1, -0.3f}, 0.4f);
  TQ3PointLightData p{{kQ3True, 0.9f, {1, 1, 1}}, kQ3False, kQ3AttenuationTypeNone, {-1.2f, -0.8f, 2.0f}};
  Obj point(Q3PointLight_New(&p));
  Q3Group_AddObject(lights, point);
  return lights;
}

// Objects that differ only in their vertices go to OpenGL in one draw, and look exactly as they do
// drawn one by one (a line out of sight between them makes each a draw of its own): overlapping
// cubes at many depths, where the order of drawing decides what a pixel shows.
TEST_F(Golden, ObjectsDrawnAlikeGoInOneDrawAndLookAsDrawnOneByOne) {
  Obj camera = PerspectiveCamera({1.5f, 1.2f, 2.0f});
  Obj lights = PointLit();
  std::vector<Obj> cubes;
  for (int i = 0; i < 40; ++i)
    cubes.push_back(Cube({-0.8f + 0.04f * float(i), -0.5f + 0.02f * float(i % 7), -0.6f + 0.03f * float(i % 5)}, 0.35f,
                         {0.8f, 0.3f, 0.2f}));
  const Batched b = DrawTogetherAndApart(camera, lights, {}, std::vector<TQ3Object>(cubes.begin(), cubes.end()));
  // Two draws: the first object before the idle method is asked, then the rest.
  EXPECT_EQ(b.joinedDraws, 2u);
  EXPECT_EQ(b.singleDraws, cubes.size());
  EXPECT_TRUE(b.joined.pixels == b.single.pixels);
  // The cubes are there: the picture is not the clear colour throughout.
  EXPECT_NE(std::count(b.joined.pixels.begin(), b.joined.pixels.end(), b.joined.pixels.front()),
            std::ptrdiff_t(b.joined.pixels.size()));
}

TEST_F(Golden, ALitCubeUnderEachIlluminationAndInterpolation) {
  struct Case {
    const char* golden;
    TQ3ObjectType illumination;
    TQ3InterpolationStyle interpolation;
  } cases[] = {
      {"cube-phong-none.png", kQ3IlluminationTypePhong, kQ3InterpolationStyleNone},
      {"cube-phong-vertex.png", kQ3IlluminationTypePhong, kQ3InterpolationStyleVertex},
      {"cube-phong-pixel.png", kQ3IlluminationTypePhong, kQ3InterpolationStylePixel},
      {"cube-lambert-vertex.png", kQ3IlluminationTypeLambert, kQ3InterpolationStyleVertex},
      {"cube-null-vertex.png", kQ3IlluminationTypeNULL, kQ3InterpolationStyleVertex},
  };
  Obj camera = PerspectiveCamera({1.5f, 1.2f, 2.0f});
  Obj lights = PointLit();
  Obj cube = Cube({-0.5f, -0.5f, -0.5f}, 1, {0.8f, 0.3f, 0.2f});
  Obj specular = ColorSet({0.8f, 0.3f, 0.2f});
  const TQ3ColorRGB white{1, 1, 1};
  const float shininess = 20;
  Q3AttributeSet_Add(specular, kQ3AttributeTypeSpecularColor, &white);
  Q3AttributeSet_Add(specular, kQ3AttributeTypeSpecularControl, &shininess);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    Obj shader = Illumination(c.illumination);
    Obj style(Q3InterpolationStyle_New(c.interpolation));
    EXPECT_TRUE(vltest::PictureMatches(Draw(kQ3RendererTypeInteractive, camera, lights, {specular, shader, style, cube}),
                                       VL_GOLDEN(c.golden), kTolerance));
  }
}

// A square facing the camera on the left, one facing away on the right, lit from the camera.
TEST_F(Golden, BackfacingRemoveBothAndFlip) {
  Obj camera = OrthographicCamera(1);
  Obj lights = LightGroup(0.2f, {0, 0, -1});
  Obj lambert(Q3LambertIllumination_New());
  Obj front(Q3TranslateTransform_New(ToVector(-0.5f, 0, 0)));
  Obj facing = Square(0.4f, 0, {0.2f, 0.7f, 0.3f});
  TQ3Matrix4x4 turn, move;
  Q3Matrix4x4_SetRotate_Y(&turn, 3.14159265f);
  Q3Matrix4x4_Multiply(&turn, Q3Matrix4x4_SetTranslate(&move, 0.5f, 0, 0), &turn);
  for (auto [golden, style] : {std::pair{"backfacing-remove.png", kQ3BackfacingStyleRemove},
                               std::pair{"backfacing-both.png", kQ3BackfacingStyleBoth},
                               std::pair{"backfacing-flip.png", kQ3BackfacingStyleFlip}}) {
    SCOPED_TRACE(golden);
    Obj backfacing(Q3BackfacingStyle_New(style));
    Obj left(Q3DisplayGroup_New()), right(Q3DisplayGroup_New());
    Q3Group_AddObject(left, front);
    Q3Group_AddObject(left, facing);
    Obj away(Q3MatrixTransform_New(&turn));
    Q3Group_AddObject(right, away);
    Q3Group_AddObject(right, facing);
    EXPECT_TRUE(vltest::PictureMatches(Draw(kQ3RendererTypeInteractive, camera, lights, {lambert, backfacing, left, right}),
                                       VL_GOLDEN(golden), kTolerance));
  }
}

// A square face with a square hole, drawn filled and as a wireframe (its contours only).
Obj MeshWithHole() {
  Obj mesh(Q3Mesh_New());
  auto face = [&](std::initializer_list<TQ3Point3D> points) {
    std::vector<TQ3MeshVertex> v;
    for (const TQ3Point3D& p : points) {
      TQ3Vertex3D vertex{p, nullptr};
      v.push_back(Q3Mesh_VertexNew(mesh, &vertex));
    }
    return Q3Mesh_FaceNew(mesh, TQ3Uns32(v.size()), v.data(), nullptr);
  };
  TQ3MeshFace outline = face({{-0.8f, -0.8f, 0}, {0.8f, -0.8f, 0}, {0.8f, 0.8f, 0}, {-0.8f, 0.8f, 0}});
  TQ3MeshFace hole = face({{-0.3f, -0.4f, 0}, {-0.3f, 0.4f, 0}, {0.4f, 0.4f, 0}, {0.4f, -0.4f, 0}});
  Q3Mesh_FaceToContour(mesh, outline, hole);
  Obj set = ColorSet({0.1f, 0.2f, 0.8f});
  Q3Geometry_SetAttributeSet(mesh, set);
  return mesh;
}

// A triangle mesh of the attribute set (or none) with the values at each vertex given.
Obj TriMeshOf(std::vector<TQ3Point3D>& points, std::vector<TQ3TriMeshTriangleData>& triangles, TQ3AttributeSet set,
              std::vector<TQ3TriMeshAttributeData> perVertex = {}) {
  TQ3TriMeshData d{};
  d.triMeshAttributeSet = set;
  d.numTriangles = TQ3Uns32(triangles.size());
  d.triangles = triangles.data();
  d.numPoints = TQ3Uns32(points.size());
  d.points = points.data();
  d.numVertexAttributeTypes = TQ3Uns32(perVertex.size());
  d.vertexAttributeTypes = perVertex.empty() ? nullptr : perVertex.data();
  Q3BoundingBox_SetFromPoints3D(&d.bBox, d.points, d.numPoints, sizeof(TQ3Point3D));
  return Obj(Q3TriMesh_New(&d));
}

// A triangle mesh of one colour and no other values.
Obj PlainTriMesh(std::vector<TQ3Point3D>& points, std::vector<TQ3TriMeshTriangleData>& triangles, TQ3ColorRGB diffuse) {
  Obj set = ColorSet(diffuse);
  return TriMeshOf(points, triangles, set);
}

// A 2 x 2 grid of squares cut into triangles, without an edge list: every triangle edge shows.
Obj TriangleGrid() {
  std::vector<TQ3Point3D> points;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) points.push_back({-0.8f + 0.8f * float(c), -0.8f + 0.8f * float(r), 0});
  std::vector<TQ3TriMeshTriangleData> triangles;
  for (TQ3Uns32 r = 0; r < 2; ++r)
    for (TQ3Uns32 c = 0; c < 2; ++c) {
      TQ3Uns32 a = r * 3 + c;
      triangles.push_back({{a, a + 1, a + 4}});
      triangles.push_back({{a, a + 4, a + 3}});
    }
  return PlainTriMesh(points, triangles, {0.8f, 0.1f, 0.1f});
}

TEST_F(Golden, WireframesShowContoursAndTriangleEdges) {
  Obj camera = OrthographicCamera(1);
  Obj mesh = MeshWithHole();
  Obj grid = TriangleGrid();
  const TQ3ColorARGB grey{1, 0.5f, 0.5f, 0.5f};
  EXPECT_TRUE(vltest::PictureMatches(Draw(kQ3RendererTypeWireFrame, camera, nullptr, {mesh}, grey),
                                     VL_GOLDEN("wireframe-mesh-with-hole.png"), kTolerance));
  EXPECT_TRUE(vltest::PictureMatches(Draw(kQ3RendererTypeWireFrame, camera, nullptr, {grid}, grey),
                                     VL_GOLDEN("wireframe-triangle-mesh.png"), kTolerance));
  EXPECT_TRUE(vltest::PictureMatches(Draw(kQ3RendererTypeInteractive, camera, nullptr, {mesh}),
                                     VL_GOLDEN("mesh-with-hole.png"), kTolerance));
}

// A 16 x 16 pixmap texture of 4 x 4 checks, red and white, its top-left check green so that its
// orientation shows, on a square whose UVs run from 0 to 2.
Obj Checker(TQ3ShaderUVBoundary boundary) {
  std::vector<TQ3Uns8> bytes;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) {
      bool red = (r / 4 + c / 4) % 2 == 0, green = r < 4 && c < 4;
      TQ3Uns8 px[4] = {0, TQ3Uns8(green ? 0 : 255), TQ3Uns8(red && !green ? 0 : 255), TQ3Uns8(red ? 0 : 255)};
      bytes.insert(bytes.end(), px, px + 4);
    }
  Obj storage(Q3MemoryStorage_New(bytes.data(), TQ3Uns32(bytes.size())));
  TQ3StoragePixmap pm{storage, 16, 16, 64, 32, kQ3PixelTypeRGB32, kQ3EndianBig, kQ3EndianBig};
  Obj texture(Q3PixmapTexture_New(&pm));
  Obj shader(Q3TextureShader_New(texture));
  Q3Shader_SetUBoundary(shader, boundary);
  Q3Shader_SetVBoundary(shader, boundary);
  return shader;
}

TEST_F(Golden, TexturesTiledAndClamped) {
  Obj camera = OrthographicCamera(1);
  Obj square = Square(0.9f, 0, {0.5f, 0.5f, 0.5f}, 2);
  for (auto [golden, boundary] : {std::pair{"texture-tiled.png", kQ3ShaderUVBoundaryWrap},
                                  std::pair{"texture-clamped.png", kQ3ShaderUVBoundaryClamp}}) {
    SCOPED_TRACE(golden);
    Obj shader = Checker(boundary);
    EXPECT_TRUE(vltest::PictureMatches(Draw(kQ3RendererTypeInteractive, camera, nullptr, {shader, square}),
                                       VL_GOLDEN(golden), kTolerance));
  }
}

// A floor seen from above, lit per pixel by a point light that fades with distance and by a spot
// light whose cone fades linearly from its hot angle to its outer angle.
TEST_F(Golden, PointAndSpotLights) {
  Obj camera = OrthographicCamera(1);
  Obj floor = Square(1, 0, {0.9f, 0.9f, 0.9f});
  Obj lambert(Q3LambertIllumination_New());
  Obj perPixel(Q3InterpolationStyle_New(kQ3InterpolationStylePixel));
  Obj pointLights(Q3LightGroup_New());
  TQ3PointLightData p{{kQ3True, 0.6f, {1, 1, 0.8f}}, kQ3False, kQ3AttenuationTypeInverseDistance, {-0.3f, 0.2f, 0.5f}};
  Obj point(Q3PointLight_New(&p));
  Q3Group_AddObject(pointLights, point);
  EXPECT_TRUE(vltest::PictureMatches(Draw(kQ3RendererTypeInteractive, camera, pointLights, {lambert, perPixel, floor}),
                                     VL_GOLDEN("light-point.png"), kTolerance));
  Obj spotLights(Q3LightGroup_New());
  TQ3SpotLightData sd{{kQ3True, 1.0f, {1, 1, 1}}, kQ3False, kQ3AttenuationTypeNone, {0.2f, 0, 2},
                      {0, 0, -1}, 0.15f, 0.35f, kQ3FallOffTypeLinear};
  Obj spot(Q3SpotLight_New(&sd));
  Q3Group_AddObject(spotLights, spot);
  EXPECT_TRUE(vltest::PictureMatches(Draw(kQ3RendererTypeInteractive, camera, spotLights, {lambert, perPixel, floor}),
                                     VL_GOLDEN("light-spot.png"), kTolerance));
}

// Half of what lies behind the red square shows through it.
TEST_F(Golden, ATransparentFaceOverAnOpaqueOne) {
  Obj camera = OrthographicCamera(1);
  Obj blue = Square(0.5f, 0, {0, 0, 1});
  Obj red = Square(0.5f, 0.5f, {1, 0, 0});
  const TQ3ColorRGB half{0.5f, 0.5f, 0.5f};
  Obj set(Q3AttributeSet_New());
  Q3AttributeSet_Add(set, kQ3AttributeTypeTransparencyColor, &half);
  Obj shifted(Q3TranslateTransform_New(ToVector(0.35f, 0.35f, 0)));
  Obj group(Q3DisplayGroup_New());
  Q3Group_AddObject(group, shifted);
  Q3Group_AddObject(group, set);
  Q3Group_AddObject(group, red);
  // The transparent square goes first: it is still drawn over the opaque one.
  EXPECT_TRUE(vltest::PictureMatches(Draw(kQ3RendererTypeInteractive, camera, nullptr, {group, blue}),
                                     VL_GOLDEN("transparent-over-opaque.png"), kTolerance));
}

// A closed triangle mesh without values of its own: a bumpy sphere of many small triangles, some
// of them seen nearly edge-on along its outline, and some of none at its poles. Mirrored, its
// points are those seen in the plane x = 0 and its triangles turn the other way round.
Obj BumpySphere(TQ3ColorRGB diffuse, bool mirrored = false) {
  constexpr int kRings = 24, kSides = 36;
  std::vector<TQ3Point3D> points;
  for (int r = 0; r <= kRings; ++r)
    for (int s = 0; s < kSides; ++s) {
      const float a = 3.14159265f * float(r) / kRings, b = 6.2831853f * float(s) / kSides;
      const float radius = 0.6f + 0.05f * std::sin(5.0f * a) * std::cos(7.0f * b);
      const float x = radius * std::sin(a) * std::cos(b);
      points.push_back({mirrored ? -x : x, radius * std::cos(a), radius * std::sin(a) * std::sin(b)});
    }
  std::vector<TQ3TriMeshTriangleData> triangles;
  auto at = [](int r, int s) { return TQ3Uns32(r * kSides + (s % kSides)); };
  for (int r = 0; r < kRings; ++r)
    for (int s = 0; s < kSides; ++s) {
      triangles.push_back({{at(r, s), at(r, s + 1), at(r + 1, s)}});
      triangles.push_back({{at(r, s + 1), at(r + 1, s + 1), at(r + 1, s)}});
    }
  if (mirrored)
    for (TQ3TriMeshTriangleData& t : triangles) std::swap(t.pointIndices[1], t.pointIndices[2]);
  return PlainTriMesh(points, triangles, diffuse);
}

// A mirroring transform turns its triangles' order round: with back faces removed, a closed solid
// under a mirror shows its outside, as the solid whose points were mirrored does.
TEST_F(Golden, AMirroredSolidShowsItsOutsideWithBackFacesRemoved) {
  Obj lights = PointLit();
  Obj remove(Q3BackfacingStyle_New(kQ3BackfacingStyleRemove));
  Obj phong(Q3PhongIllumination_New());
  TQ3Matrix4x4 m;
  Obj none(Q3MatrixTransform_New(Q3Matrix4x4_SetIdentity(&m)));
  Obj mirror(Q3MatrixTransform_New(Q3Matrix4x4_SetScale(&m, -1, 1, 1)));
  Obj camera = PerspectiveCamera({-1.2f, 0.4f, 1.8f});
  const vlui::Picture underMirror =
      Draw(kQ3RendererTypeInteractive, camera, lights, {phong, remove, mirror, BumpySphere({0.3f, 0.6f, 0.8f})});
  const vlui::Picture mirrored =
      Draw(kQ3RendererTypeInteractive, camera, lights, {phong, remove, none, BumpySphere({0.3f, 0.6f, 0.8f}, true)});
  ASSERT_EQ(underMirror.pixels.size(), mirrored.pixels.size());
  // The two differ only by rounding: a few pixels along the outline at most.
  std::ptrdiff_t differing = 0;
  for (size_t i = 0; i < mirrored.pixels.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(int((underMirror.pixels[i] >> shift) & 0xFF) - int((mirrored.pixels[i] >> shift) & 0xFF)) >
          kTolerance.channel) {
        ++differing;
        break;
      }
  EXPECT_LE(differing, std::ptrdiff_t(kTolerance.share * double(mirrored.pixels.size()))) << differing;
}

// Triangles facing away are left out before OpenGL sees them where OpenGL would cull them: the
// picture is the same pixel for pixel as with every triangle sent, from any side, under any
// transform (mirroring, squashing), in perspective and parallel projection.
TEST_F(Golden, TrianglesFacingAwayLeftOutAsOpenGLCullsThem) {
  Obj lights = PointLit();
  Obj sphere = BumpySphere({0.3f, 0.6f, 0.8f});
  Obj remove(Q3BackfacingStyle_New(kQ3BackfacingStyleRemove));
  Obj phong(Q3PhongIllumination_New());
  TQ3Matrix4x4 m;
  Obj none(Q3MatrixTransform_New(Q3Matrix4x4_SetIdentity(&m)));
  Obj mirror(Q3MatrixTransform_New(Q3Matrix4x4_SetScale(&m, -1, 1, 1)));
  Obj squash(Q3MatrixTransform_New(Q3Matrix4x4_SetScale(&m, 1.4f, 0.3f, 1)));
  Q3Matrix4x4_SetRotate_Y(&m, 0.7f);
  TQ3Matrix4x4 move;
  Q3Matrix4x4_Multiply(&m, Q3Matrix4x4_SetTranslate(&move, 0.1f, -0.2f, 0.05f), &m);
  Q3Matrix4x4_Multiply(Q3Matrix4x4_SetScale(&move, 1.3f, 1.3f, 1.3f), &m, &m);
  Obj turned(Q3MatrixTransform_New(&m));
  // The last case draws in one pass under three matrices, the last of them mirroring.
  struct Case {
    const char* name;
    Obj camera;
    std::vector<TQ3Object> placed;
  } cases[] = {
      {"perspective", PerspectiveCamera({1.5f, 1.2f, 2.0f}), {none, sphere}},
      {"from below, close", PerspectiveCamera({0.3f, -1.1f, 0.9f}), {none, sphere}},
      {"mirrored", PerspectiveCamera({-1.2f, 0.4f, 1.8f}), {mirror, sphere}},
      {"squashed", PerspectiveCamera({1.0f, 0.2f, 2.2f}), {squash, sphere}},
      {"turned, moved, scaled", PerspectiveCamera({0.2f, 1.9f, 1.1f}, {0, 0, 0}, {0, 0, 1}), {turned, sphere}},
      {"parallel", OrthographicCamera(1), {turned, sphere}},
      {"several matrices", PerspectiveCamera({-1.2f, 0.4f, 1.8f}), {sphere, turned, sphere, mirror, sphere}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TQ3Object> objects{phong, remove};
    objects.insert(objects.end(), c.placed.begin(), c.placed.end());
    const vlui::Picture culled = Draw(kQ3RendererTypeInteractive, c.camera, lights, objects);
    q3d::SetBackFaceCullingForTest(false);
    const vlui::Picture sent = Draw(kQ3RendererTypeInteractive, c.camera, lights, objects);
    q3d::SetBackFaceCullingForTest(true);
    EXPECT_TRUE(culled.pixels == sent.pixels);
    EXPECT_NE(std::count(culled.pixels.begin(), culled.pixels.end(), culled.pixels.front()),
              std::ptrdiff_t(culled.pixels.size()));
  }
}

// A triangle mesh with a colour at each vertex.
Obj VertexColoredTriMesh(std::vector<TQ3Point3D>& points, std::vector<TQ3TriMeshTriangleData>& triangles,
                         std::vector<TQ3ColorRGB>& colors) {
  return TriMeshOf(points, triangles, nullptr, {{kQ3AttributeTypeDiffuseColor, colors.data(), nullptr}});
}

// An octahedron about the centre: a closed solid, as a triangle mesh of no values of its own or
// with a colour at each vertex.
Obj Octahedron(TQ3Point3D c, float r, TQ3ColorRGB diffuse, bool vertexColors = false) {
  std::vector<TQ3Point3D> points{{c.x + r, c.y, c.z}, {c.x - r, c.y, c.z}, {c.x, c.y + r, c.z},
                                 {c.x, c.y - r, c.z}, {c.x, c.y, c.z + r}, {c.x, c.y, c.z - r}};
  std::vector<TQ3TriMeshTriangleData> triangles;
  for (TQ3Uns32 x = 0; x < 2; ++x)
    for (TQ3Uns32 y = 2; y < 4; ++y)
      for (TQ3Uns32 z = 4; z < 6; ++z) {
        // Counter-clockwise seen from outside: an odd number of negative axes turns it round.
        if ((x + y + z) % 2 == 0)
          triangles.push_back({{x, y, z}});
        else
          triangles.push_back({{x, z, y}});
      }
  if (!vertexColors) return PlainTriMesh(points, triangles, diffuse);
  std::vector<TQ3ColorRGB> colors(points.size(), diffuse);
  colors[2] = {0.9f, 0.9f, 0.2f};
  return VertexColoredTriMesh(points, triangles, colors);
}

// Triangle meshes of no values of their own go into the renderer's batch as it comes, among
// geometry that is built first: they join it where the surface, its shader, the columns and the
// matrix are the batch's, begin the next where they are not, and look exactly as they do drawn one
// by one.
// Overlapping solids, where the order of drawing decides what a pixel shows.
TEST_F(Golden, PlainTriangleMeshesJoinTheBatchAndLookAsDrawnOneByOne) {
  Obj camera = PerspectiveCamera({1.5f, 1.2f, 2.0f});
  Obj lights = PointLit();
  Obj remove(Q3BackfacingStyle_New(kQ3BackfacingStyleRemove));
  Obj phong(Q3PhongIllumination_New());
  const TQ3ColorRGB red{0.8f, 0.3f, 0.2f}, blue{0.2f, 0.3f, 0.8f};
  TQ3Matrix4x4 m;
  const Obj solids[] = {
      Octahedron({-0.5f, 0, 0}, 0.4f, red),  Octahedron({-0.3f, 0.1f, 0.1f}, 0.4f, red),  // one batch
      Octahedron({-0.1f, 0, 0}, 0.4f, blue),                                                // another surface
      Cube({0, -0.2f, -0.2f}, 0.4f, red),       Octahedron({0.2f, 0, 0.1f}, 0.4f, red),   // a built one first
      Octahedron({0.3f, 0.2f, 0}, 0.4f, red, true),                                        // with a column
      Octahedron({0.5f, 0, 0}, 0.4f, red),                                                  // without
      Obj(Q3MatrixTransform_New(Q3Matrix4x4_SetRotate_Y(&m, 0.4f))),
      Octahedron({0.6f, -0.2f, 0}, 0.4f, red),  // under another matrix
      Checker(kQ3ShaderUVBoundaryWrap),
      Octahedron({0.7f, 0, -0.1f}, 0.4f, red),  // under another shader
  };
  const Batched b =
      DrawTogetherAndApart(camera, lights, {phong, remove}, std::vector<TQ3Object>(std::begin(solids), std::end(solids)));
  EXPECT_EQ(b.joinedDraws, 7u);
  EXPECT_EQ(b.singleDraws, std::size(solids) - 2);
  EXPECT_TRUE(b.joined.pixels == b.single.pixels);
  EXPECT_NE(std::count(b.joined.pixels.begin(), b.joined.pixels.end(), b.joined.pixels.front()),
            std::ptrdiff_t(b.joined.pixels.size()));
}

// A sheet of side by side points in the plane z, too large to join anything, of the diffuse colour:
// with that colour at each point, or with a normal at each point leaning toward its edges (and the
// colour at each point too where colors).
enum class SheetColumns { kColors, kNormals, kNormalsAndColors };
Obj Sheet(float z, int side, TQ3ColorRGB diffuse, SheetColumns columns = SheetColumns::kColors) {
  std::vector<TQ3Point3D> points;
  std::vector<TQ3Vector3D> normals;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      points.push_back({-0.9f + 1.8f * float(x) / float(side - 1), -0.9f + 1.8f * float(y) / float(side - 1), z});
      normals.push_back({0.6f * points.back().x, 0.4f * points.back().y, 1});
    }
  std::vector<TQ3TriMeshTriangleData> triangles;
  for (TQ3Uns32 y = 0; y + 1 < TQ3Uns32(side); ++y)
    for (TQ3Uns32 x = 0; x + 1 < TQ3Uns32(side); ++x) {
      const TQ3Uns32 at = y * TQ3Uns32(side) + x, up = at + TQ3Uns32(side);
      triangles.push_back({{at, at + 1, up + 1}});
      triangles.push_back({{at, up + 1, up}});
    }
  std::vector<TQ3ColorRGB> colors(points.size(), diffuse);
  if (columns == SheetColumns::kColors) return VertexColoredTriMesh(points, triangles, colors);
  std::vector<TQ3TriMeshAttributeData> perVertex{{kQ3AttributeTypeNormal, normals.data(), nullptr}};
  if (columns == SheetColumns::kNormalsAndColors)
    perVertex.push_back({kQ3AttributeTypeDiffuseColor, colors.data(), nullptr});
  Obj surface = ColorSet(diffuse);
  return TriMeshOf(points, triangles, surface, perVertex);
}

// A mesh larger than a batch goes to OpenGL from its own lists, after the batch before it and
// before what follows: cubes whose faces lie in a sheet of 70,000 points, where the later drawing
// shows, look as drawn one by one.
TEST_F(Golden, AMeshLargerThanABatchIsDrawnInItsTurn) {
  Obj camera = PerspectiveCamera({0.3f, 0.2f, 2.5f});
  Obj lights = PointLit();
  const TQ3ColorRGB red{0.8f, 0.3f, 0.2f};
  const Obj objects[] = {
      Cube({-0.7f, -0.2f, -0.5f}, 0.5f, red), Cube({-0.4f, 0.1f, -0.5f}, 0.5f, red),  // fronts in the sheet
      Sheet(0, 265, {0.2f, 0.3f, 0.8f}),
      Cube({0.1f, -0.3f, 0}, 0.5f, red),      Cube({0.3f, 0.2f, -0.2f}, 0.5f, red),  // a back in it, one through
  };
  const Batched b = DrawTogetherAndApart(camera, lights, {}, std::vector<TQ3Object>(std::begin(objects), std::end(objects)));
  EXPECT_TRUE(b.joined.pixels == b.single.pixels);
  // Both show: the sheet's blue over most of the picture, the cubes' red in a good part of it.
  const auto bluish = std::count_if(b.joined.pixels.begin(), b.joined.pixels.end(), [](UInt32 p) {
    return (p & 0xFF) > ((p >> 16) & 0xFF);
  });
  const auto reddish = std::count_if(b.joined.pixels.begin(), b.joined.pixels.end(), [](UInt32 p) {
    return ((p >> 16) & 0xFF) > (p & 0xFF) + 40;
  });
  EXPECT_GT(bluish, 64 * 64 / 4);
  EXPECT_GT(reddish, 64 * 64 / 20);
}

// A large mesh with a normal at each point and nothing else goes to OpenGL from the mesh's own
// lists, uncopied: between cubes drawn before and after it, it looks as the same mesh whose lists
// are built (a colour at each point, its surface's own, has them built). Seen through (a
// transparency in its group), it is not drawn from its lists as if opaque: it looks as the built
// one does, among the transparent drawings after the opaque ones, the cube behind it showing.
TEST_F(Golden, ALargeMeshOfNormalsLooksAsItsBuiltLists) {
  Obj camera = PerspectiveCamera({0.3f, 0.2f, 2.5f});
  Obj lights = PointLit();
  Obj phong(Q3PhongIllumination_New());
  const TQ3ColorRGB red{0.8f, 0.3f, 0.2f}, blue{0.2f, 0.3f, 0.8f}, half{0.5f, 0.5f, 0.5f};
  Obj before = Cube({-0.7f, -0.2f, -0.5f}, 0.5f, red), after = Cube({0.1f, -0.3f, 0}, 0.5f, red);
  Obj glass(Q3AttributeSet_New());
  Q3AttributeSet_Add(glass, kQ3AttributeTypeTransparencyColor, &half);
  vlui::Picture opaque;
  for (const bool seeThrough : {false, true}) {
    SCOPED_TRACE(seeThrough ? "seen through" : "opaque");
    const auto sheet = [&](SheetColumns columns) {
      Obj group(Q3DisplayGroup_New());
      if (seeThrough) Q3Group_AddObject(group, glass);
      Obj mesh = Sheet(0, 265, blue, columns);
      Q3Group_AddObject(group, mesh);
      return group;
    };
    Obj own = sheet(SheetColumns::kNormals), built = sheet(SheetColumns::kNormalsAndColors);
    const vlui::Picture drawn = Draw(kQ3RendererTypeInteractive, camera, lights, {phong, before, own, after});
    const vlui::Picture expected = Draw(kQ3RendererTypeInteractive, camera, lights, {phong, before, built, after});
    EXPECT_TRUE(drawn.pixels == expected.pixels);
    // The sheet's normals shade it: many tones of blue, and the cubes' red.
    std::set<UInt32> blues;
    for (UInt32 p : drawn.pixels)
      if ((p & 0xFF) > ((p >> 16) & 0xFF)) blues.insert(p);
    EXPECT_GT(blues.size(), 20u);
    EXPECT_GT(std::count_if(drawn.pixels.begin(), drawn.pixels.end(),
                            [](UInt32 p) { return ((p >> 16) & 0xFF) > (p & 0xFF) + 40; }),
              64 * 64 / 20);
    if (seeThrough)
      EXPECT_FALSE(drawn.pixels == opaque.pixels);
    else
      opaque = drawn;
  }
}

// The batch keeps its room from one picture to the next: a large scene's batch was allocated,
// faulted in and given back to the system with every picture. Counted in the allocations of the
// second picture, which hold none of the batch's size.
TEST_F(Golden, TheBatchKeepsItsRoomFromOnePictureToTheNext) {
  Obj camera = PerspectiveCamera({1.5f, 1.2f, 2.0f});
  Obj lights = PointLit();
  constexpr int kCubes = 2000;
  std::vector<Obj> cubes;
  for (int i = 0; i < kCubes; ++i)
    cubes.push_back(Cube({-0.8f + 0.0008f * float(i), -0.5f + 0.0003f * float(i % 11), -0.6f}, 0.3f, {0.8f, 0.3f, 0.2f}));
  const std::vector<TQ3Object> objects(cubes.begin(), cubes.end());
  q3d::SetPassIdleTicksForTest(1000000);
  const vlui::Picture first = Draw(kQ3RendererTypeInteractive, camera, lights, objects);
  ResetLargestAllocation();
  const vlui::Picture second = Draw(kQ3RendererTypeInteractive, camera, lights, objects);
  const std::size_t largest = LargestAllocation();
  q3d::SetPassIdleTicksForTest(q3d::kPassIdleTicks);
  EXPECT_TRUE(first.pixels == second.pixels);
  // A cube has eight corners at least: the batch's points alone take more than this.
  EXPECT_LT(largest, kCubes * 8 * sizeof(TQ3Point3D) / 4) << "the second picture allocated its batch again";
}

// Whether a triangle faces away: only by more than the margin, from a point or along a direction,
// whatever the length of its normal.
TEST(FacesAway, OnlyClearlyAwayFromTheViewer) {
  const q3d::NormalSums up{0, 0, 1}, longUp{0, 0, 8};
  const TQ3Point3D origin{0, 0, 0};
  const struct {
    q3d::NormalSums normal;
    TQ3Point3D point;
    TQ3RationalPoint4D viewer;
    bool away;
  } cases[] = {
      {up, origin, {0, 0, 5, 1}, false},            // seen from the front
      {up, origin, {0, 0, -5, 1}, true},            // from behind
      {up, {3, 4, 2}, {0, 0, 1, 1}, true},          // behind, seen from off its centre
      {up, origin, {100, 0, -1, 1}, false},         // nearly edge-on: left to OpenGL
      {up, origin, {100, 0, -2, 1}, true},          // just past the margin
      {longUp, origin, {100, 0, -1, 1}, false},     // the same with a longer normal
      {longUp, origin, {100, 0, -2, 1}, true},
      {up, origin, {0, 0, 0, 1}, false},            // the viewer in its plane
      {{0, 0, 0}, origin, {0, 0, -5, 1}, false},    // no normal
      {up, {7, 7, 7}, {0, 0.3f, -1, 0}, true},      // parallel projection, looking along +z
      {up, {7, 7, 7}, {0, 0.3f, 1, 0}, false},      // and along -z
  };
  for (const auto& c : cases)
    EXPECT_EQ(q3d::FacesAway(c.normal, c.point, c.viewer), c.away) << c.viewer.x << " " << c.viewer.z;
}

}  // namespace
