/*
 * Builds native objects, runs them through the translator and turns the resulting meshes into
 * plain data that tests can compare. SetUp makes a material list and a context that refers to it;
 * a test then adds materials, makes an object with a helper such as Block or Wall, and passes it
 * to Translate. Materials have to be in the list by then, since the translator is handed that
 * list. The mesh is read either directly, through Faces and FaceContours, or as triangles from
 * TrianglesOf, which Volume, OpenEdges and Stl work on.
 */
#include "TranslateTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <tuple>

#include "AppResources.h"
#include "translate/D4TTranslator.h"
#include "VLCube.h"
#include "VLPolylineOpening.h"
#include "geometry/D3MeshConversion.h"

namespace translatetest {

void Translation::SetUp() {
  elementtest::Elements::SetUp();
  vlres::InstallApplicationResources();
  // Replaces the check with one that says yes, so the tests do not depend on what the machine
  // offers. TearDown takes it away again.
  gQuickDraw3DCheck = []() -> Boolean { return true; };
  materials_ = std::make_unique<D3TMaterialList>();
  context_ = std::make_unique<D4TTranslationContext>();
  context_->Init(materials_.get());
}

void Translation::TearDown() {
  // The context was given a plain pointer to the material list, so it goes first and never
  // outlives the list.
  context_.reset();
  materials_.reset();
  gQuickDraw3DCheck = nullptr;
  elementtest::Elements::TearDown();
}

D3TMaterial* Translation::AddMaterial(const std::string& record) {
  auto* material = new D3TMaterial(materials_.get(), D3TMaterial::kProperties, Str255(""));
  std::istringstream in(record);
  SInt32 id = 0;
  // The id comes out of the record's own text: " Brick\n5\n..." is stored under 5. The list can
  // therefore only be given the material after it has been read.
  material->ReadText(in, &id, '\n');
  materials_->AddMaterial(id, material);
  return material;
}

std::unique_ptr<D4TGeometricObject> Translation::Translate(VLUser3DObject* object) {
  context_->BeginObject();
  return D4TTranslator::DoTranslationIntoMeshes(object, materials_.get(), context_.get());
}

namespace {

// Scales every vertex componentwise, then moves it, and recomputes the planes.
void Place(VLUser3DObject* object, const Vector3d& scale, const Vector3d& offset) {
  // The vertices are reached through pointers that this call sets, so it comes before the loop.
  // The planes are computed last, because they depend on the moved vertices.
  object->SetArrayPointers();
  for (SInt16 i = 0; i < object->vertexCount; ++i) {
    Vector3d& v = object->vertices[i];
    v = Vector3d{v.x * scale.x + offset.x, v.y * scale.y + offset.y, v.z * scale.z + offset.z};
  }
  object->CalcFacePlanes();
}

}  // namespace

ObjectPtr Block(const Vector3d& from, const Vector3d& to) {
  ObjectPtr block(new VLCube);
  modeltest::MakeBlock(block.get());
  // MakeBlock gives a unit cube at the origin, so scaling by the difference and moving by from
  // puts its corners at from and to. Each part of to should exceed that of from: a single negative
  // factor would mirror the block and turn its faces inside out.
  Place(block.get(), Vector3d{to.x - from.x, to.y - from.y, to.z - from.z}, from);
  return block;
}

ObjectPtr Wall() {
  ObjectPtr wall(new VLCube);
  // The footprint's first edge lies at y = 0 and its third at y = 0.2, which makes faces 0 and 2
  // the two large faces that openings join. The prism is 1 high and is stretched to 3.
  modeltest::MakePrism(wall.get(), {{0, 0, 0}, {4, 0, 0}, {4, 0.2, 0}, {0, 0.2, 0}});
  Place(wall.get(), Vector3d{1, 1, 3}, Vector3d{});
  return wall;
}

void AddWindow(VLUser3DObject* wall, double x0, double x1, double z0, double z1, SInt16 front, SInt16 back) {
  auto* opening = new VLOpening;
  ASSERT_TRUE(opening->InitBoxStorage());
  opening->SetArrayPointers();
  const Vector3d outline[4] = {{x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1}};
  for (int i = 0; i < 4; ++i) {
    opening->vertices[i] = outline[i];
    // Vertex 4 + i lies straight behind vertex i, at the wall's thickness of 0.2, so the opening
    // reaches exactly from one face to the other.
    opening->vertices[4 + i] = Vector3d{outline[i].x, 0.2, outline[i].z};
  }
  // Stored as given, without a check, so that tests can pass numbers that fit no face.
  opening->frontFace = front;
  opening->backFace = back;
  // The cast is not checked at run time, so the object passed in must really be a VLOpeningOwner.
  static_cast<VLOpeningOwner*>(wall)->AddOpening(opening);
}

void AddPolylineOpening(VLUser3DObject* wall, const std::vector<std::pair<double, double>>& outline) {
  auto* opening = new VLPolylineOpening;
  const auto k = static_cast<SInt16>(outline.size());
  ASSERT_TRUE(opening->InitOutlineStorage(k));
  opening->SetArrayPointers();
  for (SInt16 i = 0; i < k; ++i) {
    // The front outline fills vertices 0 to k - 1 and the back one k to 2k - 1, so a pentagon uses
    // ten.
    opening->vertices[i] = Vector3d{outline[i].first, 0, outline[i].second};
    opening->vertices[k + i] = Vector3d{outline[i].first, 0.2, outline[i].second};
  }
  opening->frontFace = 0;
  opening->backFace = 2;
  static_cast<VLOpeningOwner*>(wall)->AddOpening(opening);
}

ObjectPtr Polyline(const std::vector<Vector3d>& points, const std::vector<std::vector<SInt16>>& faces, bool closed) {
  auto* polyline = new VLPolyline;
  ObjectPtr object(polyline);
  // The entries in faces go in unchecked, which lets tests build loops that name vertices outside
  // points.
  modeltest::SetGeometry(polyline, points, faces, false);
  polyline->typeCode = kObjectTypePolyline;
  polyline->closed = closed ? 1 : 0;
  return object;
}

ObjectPtr LExtrusion() {
  ObjectPtr extrusion(new VLPolyline);
  modeltest::MakeLExtrusion(extrusion.get());
  extrusion->typeCode = kObjectTypeExtrusion;
  return extrusion;
}

ObjectPtr GroupOf(std::vector<VLUser3DObject*> objects) {
  // The list carries pointers only and ends with this function.
  VLArray list(VLArray::kPointerSize);
  for (VLUser3DObject* object : objects) list.AppendPointer(object);
  auto* group = new CGroup;
  ObjectPtr held(group);
  group->MakeFromObjects(&list);
  return held;
}

std::vector<TQ3MeshFace> Faces(TQ3GeometryObject mesh) {
  std::vector<TQ3MeshFace> faces;
  TQ3MeshIterator it;
  for (TQ3MeshFace face = Q3Mesh_FirstMeshFace(mesh, &it); face; face = Q3Mesh_NextMeshFace(&it)) faces.push_back(face);
  return faces;
}

TQ3BoundingBox MeshBox(TQ3GeometryObject mesh) {
  TQ3BoundingBox box{};
  // Marked empty so that the first vertex sets the box; otherwise the zeroed box would always
  // include the origin. A mesh without vertices leaves it empty.
  box.isEmpty = kQ3True;
  TQ3MeshIterator it;
  for (TQ3MeshVertex v = Q3Mesh_FirstMeshVertex(mesh, &it); v; v = Q3Mesh_NextMeshVertex(&it)) {
    TQ3Point3D p;
    Q3Mesh_GetVertexCoordinates(mesh, v, &p);
    Q3BoundingBox_UnionPoint3D(&box, &p, &box);
  }
  return box;
}

std::vector<std::vector<TQ3Uns32>> FaceContours(TQ3GeometryObject mesh) {
  std::vector<std::vector<TQ3Uns32>> result;
  for (TQ3MeshFace face : Faces(mesh)) {
    // The counts follow the mesh's contour order, outline first: {4, 5} is a four-cornered face
    // with a five-cornered hole.
    std::vector<TQ3Uns32> counts;
    TQ3MeshIterator it;
    for (TQ3MeshContour contour = Q3Mesh_FirstFaceContour(face, &it); contour; contour = Q3Mesh_NextFaceContour(&it)) {
      TQ3Uns32 n = 0;
      Q3Mesh_GetContourNumVertices(mesh, contour, &n);
      counts.push_back(n);
    }
    result.push_back(counts);
  }
  return result;
}

Triangles TrianglesOf(TQ3GeometryObject mesh) {
  Triangles out;
  // The conversion changes the handle it is given, so it works on a duplicate and the caller's
  // mesh can still be read as a mesh.
  D3Object copy(Q3Object_Duplicate(mesh));
  EXPECT_TRUE(copy.Get());
  EXPECT_TRUE(D3MeshConvertToTriMesh(copy));
  if (!copy.IsType(kQ3GeometryTypeTriMesh)) {
    ADD_FAILURE() << "the mesh did not become a triangle mesh";
    return out;
  }
  TQ3TriMeshData data{};
  if (Q3TriMesh_GetData(copy.Get(), &data) != kQ3Success) return out;
  out.points.assign(data.points, data.points + data.numPoints);
  for (TQ3Uns32 i = 0; i < data.numTriangles; ++i) {
    const TQ3Uns32* p = data.triangles[i].pointIndices;
    out.triangles.push_back({p[0], p[1], p[2]});
  }
  // Q3TriMesh_GetData allocates the arrays in data, so they are released here, after everything
  // needed has been copied out.
  Q3TriMesh_EmptyData(&data);
  return out;
}

double Volume(const Triangles& mesh) {
  double sum = 0.0;
  for (const auto& t : mesh.triangles) {
    const TQ3Point3D& a = mesh.points[t[0]];
    const TQ3Point3D& b = mesh.points[t[1]];
    const TQ3Point3D& c = mesh.points[t[2]];
    // Adds a · (b × c), six times the signed volume of the tetrahedron between the origin and the
    // triangle. The parts outside the solid cancel only if the mesh is closed and wound one way;
    // winding it all inwards turns the sign.
    sum += a.x * (double(b.y) * c.z - double(b.z) * c.y) - a.y * (double(b.x) * c.z - double(b.z) * c.x) +
           a.z * (double(b.x) * c.y - double(b.y) * c.x);
  }
  return sum / 6.0;
}

int OpenEdges(const Triangles& mesh) {
  using Key = std::tuple<long, long, long>;
  const auto key = [&](TQ3Uns32 i) {
    const TQ3Point3D& p = mesh.points[i];
    // Points are matched by position on a grid of 0.0001 and not by index, so two triangles meet
    // even where the mesh repeats a vertex. For example, 0.2 becomes 2000.
    return Key{std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)};
  };
  std::map<std::pair<Key, Key>, int> directed;
  for (const auto& t : mesh.triangles)
    for (int k = 0; k < 3; ++k) ++directed[{key(t[k]), key(t[(k + 1) % 3])}];
  int open = 0;
  for (const auto& [edge, count] : directed) {
    const auto back = directed.find({edge.second, edge.first});
    const int partners = back == directed.end() ? 0 : back->second;
    // Only the surplus counts, so an edge met twice one way and once the other adds 1. A single
    // triangle gives 3.
    if (partners < count) open += count - partners;
  }
  return open;
}

std::string Stl(const Triangles& mesh) {
  std::ostringstream out;
  // Nine significant digits are enough to restore a 32-bit float exactly.
  out.precision(9);
  out << "solid translated\n";
  for (const auto& t : mesh.triangles) {
    // A zero normal leaves readers to work it out from the order of the vertices.
    out << " facet normal 0 0 0\n  outer loop\n";
    for (TQ3Uns32 i : t) {
      const TQ3Point3D& p = mesh.points[i];
      out << "   vertex " << p.x << ' ' << p.y << ' ' << p.z << '\n';
    }
    out << "  endloop\n endfacet\n";
  }
  out << "endsolid translated\n";
  return out.str();
}

}  // namespace translatetest
