/*
 * Turns the model's objects into the flat arrays the calculating library reads, choosing by
 * material name whether an object is a building, the site outline, a regulation area or nothing.
 * UmbExtractGeometry walks the model twice through UmbExtractPass: the first walk has no arrays
 * and only counts building polygons and vertices, the second fills arrays of exactly that size.
 * Both walks must therefore accept the same faces in the same way. Points and planes are brought
 * into site coordinates, whose third axis is up, before they are judged or stored.
 */
#include "UmbExtractGeometry.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "D3HandleClasses.h"
#include "Q3.h"
#include "UmbPreferences.h"
#include "UmbRegulationAreas.h"
#include "elements/D4CustomAttributes.h"
#include "model/D3Model.h"
#include "translate/D4TGeometricObject.h"

using shadowlib::UmbFaceVertex;
using shadowlib::UmbGeometry;
using shadowlib::UmbPoint2;
using shadowlib::UmbPolygonRec;
using shadowlib::UmbWallVertex;

namespace {

constexpr SInt16 kRoleNames = 7002;
enum RoleItem : SInt16 { kBuildingItem = 1, kSiteItem = 2, kIgnoredItem = 3, kAreaPrefixItem = 4 };
constexpr TQ3ObjectType kGroupObjectType = 2;
// A face whose normal's upward share is at least this faces up; at most its negative, down.
constexpr float kFacingTolerance = 0.001f;

// The four role names of string list 7002, fetched once for a walk of the model.
struct RoleNames {
  RoleNames()
      : building(UmbListString(kRoleNames, kBuildingItem)),
        site(UmbListString(kRoleNames, kSiteItem)),
        ignored(UmbListString(kRoleNames, kIgnoredItem)),
        areaPrefix(UmbListString(kRoleNames, kAreaPrefixItem)) {}
  std::string building, site, ignored, areaPrefix;
};

void ExtractObject(D4TGeometricObject& object, const RoleNames& roles, const TQ3Matrix4x4& matrix,
                   UmbGeometry& geometry, std::vector<UmbPoint2>& site, UmbRegulationAreas& table, int pass);

// The material name an object carries, as the scene library hands it out; released with it.
class MaterialName {
 public:
  explicit MaterialName(D4TGeometricObject& object) {
    if (object.GetAttributeData(D4AttributeType(kD4MaterialName), string_.Receive()) && string_.Get())
      Q3CString_GetString(string_.Get(), &text_);
  }
  // The library allocates the characters for the caller, so they are given back here. Copying is
  // barred because two owners would release the same text twice.
  ~MaterialName() {
    if (text_) Q3CString_EmptyData(&text_);
  }
  MaterialName(const MaterialName&) = delete;
  MaterialName& operator=(const MaterialName&) = delete;
  // Null when the object has none.
  const char* Text() const { return text_; }

 private:
  D3Object string_;
  char* text_ = nullptr;
};

// The members of a group that are shapes (groups or geometry), each a new reference.
template <class F>
void ForEachMember(TQ3GroupObject group, F&& f) {
  TQ3GroupPosition position = nullptr;
  for (Q3Group_GetFirstPosition(group, &position); position; Q3Group_GetNextPosition(group, &position)) {
    D3Object member;
    if (Q3Group_GetPositionObject(group, position, member.Receive()) != kQ3Success || !member.Get()) continue;
    // Members of other kinds, such as styles, carry no shape to extract and are passed over.
    if (Q3Object_IsType(member.Get(), kQ3ShapeTypeGroup) || Q3Object_IsType(member.Get(), kQ3ShapeTypeGeometry))
      f(member.Get());
  }
}

// The upward share of a plane's normal in site coordinates.
float UpwardShare(const TQ3PlaneEquation& plane) {
  const float length = Q3Vector3D_Length(&plane.normal);
  return length > 0.0f ? plane.normal.z / length : 0.0f;
}

// The plane times the inverse matrix: the inverse times the column (n, c).
void MultiplyPlane(const TQ3PlaneEquation& plane, const TQ3Matrix4x4& inverse, TQ3PlaneEquation* out) {
  const float column[4] = {plane.normal.x, plane.normal.y, plane.normal.z, plane.constant};
  float result[4] = {};
  for (int row = 0; row < 4; ++row)
    for (int k = 0; k < 4; ++k) result[row] += inverse.value[row][k] * column[k];
  out->normal = TQ3Vector3D{result[0], result[1], result[2]};
  out->constant = result[3];
}

// A face of a mesh with its plane in site coordinates.
struct SitePlane {
  TQ3MeshFace face;
  TQ3PlaneEquation plane;
};

// The site plane of each face of a mesh, in iteration order (the matrix inverted once); faces
// without a plane are left out.
std::vector<SitePlane> FacePlanes(TQ3GeometryObject mesh, const TQ3Matrix4x4& matrix) {
  TQ3Matrix4x4 inverse{};
  Q3Matrix4x4_Invert(&matrix, &inverse);
  std::vector<SitePlane> planes;
  TQ3MeshIterator iterator;
  for (TQ3MeshFace face = Q3Mesh_FirstMeshFace(mesh, &iterator); face; face = Q3Mesh_NextMeshFace(&iterator)) {
    TQ3PlaneEquation plane{};
    if (Q3Mesh_GetFacePlaneEquation(mesh, face, &plane) != kQ3Success) continue;
    MultiplyPlane(plane, inverse, &plane);
    planes.push_back({face, plane});
  }
  return planes;
}

// The one downward face's plane; false when there is none or more than one.
bool FindBottom(const std::vector<SitePlane>& planes, TQ3PlaneEquation* bottom) {
  int found = 0;
  for (const SitePlane& p : planes) {
    if (UpwardShare(p.plane) > -kFacingTolerance) continue;
    if (++found == 1) *bottom = p.plane;
  }
  return found == 1;
}

// Widens the polygon's bounds by a vertex (the first vertex sets them).
void Bound(UmbPolygonRec& rec, double x, double y) {
  if (rec.vertexCount == 0) {
    rec.minX = rec.maxX = x;
    rec.minY = rec.maxY = y;
    return;
  }
  if (x < rec.minX)
    rec.minX = x;
  else if (x > rec.maxX)
    rec.maxX = x;
  if (y < rec.minY)
    rec.minY = y;
  else if (y > rec.maxY)
    rec.maxY = y;
}

// The height of the bottom plane straight below a point.
double HeightBelow(const TQ3Point3D& point, const TQ3PlaneEquation& bottom) {
  const UmbRay ray{point, TQ3Vector3D{0.0f, 0.0f, -1.0f}};
  float t = 0.0f;
  if (!UmbIntersectRayPlane(ray, bottom, &t)) return point.z;
  TQ3Point3D below{};
  UmbPointAlongVector(point, ray.direction, t, &below);
  return below.z;
}

// A list being counted or filled: its polygon and vertex arrays and counts.
struct FaceList {
  UmbPolygonRec* polygons;
  std::uint32_t& polygonCount;
  std::uint32_t& vertexCount;
  bool Fills(const void* vertices) const { return polygons && vertices; }
};

}  // namespace

// ---- Roles ----

UmbModelObject::UmbModelObject(TQ3Object object) { object_.Replace(Q3Shared_GetReference(object)); }

// A group keeps its set as a shape and is asked directly; everything else goes the base class's
// way. The set starts as null, which is the answer when the call supplies none.
TQ3SetObject UmbModelObject::GetElementSet() {
  if (!Q3Object_IsType(object_.Get(), kQ3ShapeTypeGroup)) return D4TGeometricObject::GetElementSet();
  TQ3SetObject set = nullptr;
  Q3Shape_GetSet(object_.Get(), &set);
  return set;
}

namespace {

void ExtractObject(D4TGeometricObject& object, const RoleNames& roles, const TQ3Matrix4x4& matrix,
                   UmbGeometry& geometry, std::vector<UmbPoint2>& site, UmbRegulationAreas& table, int pass) {
  // A group is only a container here: its members are judged one by one, at any depth, and its own
  // material name is not looked at.
  if (object.GetObjectType() == SInt32(kGroupObjectType)) {
    ForEachMember(object.GetObject(), [&](TQ3Object member) {
      UmbModelObject child(member);
      ExtractObject(child, roles, matrix, geometry, site, table, pass);
    });
    return;
  }
  const MaterialName material(object);
  const char* name = material.Text();
  if (!name) return;
  if (roles.building == name) {
    D3Object shape(object.GetGeometry());
    UmbExtractBuilding(shape.Get(), matrix, geometry);
  } else if (roles.site == name) {
    // This runs in both passes, and each polyline that can be read replaces the one before, so the
    // last in model order stays.
    UmbExtractSitePolyline(object, site);
  } else if (roles.ignored == name) {
    return;
  } else {
    const std::string& prefix = roles.areaPrefix;
    // Areas are entered in the filling pass alone, since the walk meets each of them twice.
    if (pass != 1 || table.count >= UmbRegulationAreas::kSlotCount || prefix.empty() ||
        std::strncmp(name, prefix.c_str(), prefix.size()) != 0)
      return;
    // The number must follow the prefix at once; a name without one is passed over.
    const char* digits = name + prefix.size();
    int n = 0;
    int used = 0;
    if (std::sscanf(digits, "%d%n", &n, &used) != 1 || used == 0) return;
    // The number is handed on less one: a name of the prefix followed by 3 passes 2.
    if (n < UmbRegulationAreas::kSlotCount) UmbAddRegulationArea(object, table, name, n - 1);
  }
}

}  // namespace

// Fetches the role names anew on every call, whereas UmbExtractPass fetches them once for the
// whole walk.
void UmbExtractObject(D4TGeometricObject& object, const TQ3Matrix4x4& matrix, UmbGeometry& geometry,
                      std::vector<UmbPoint2>& site, UmbRegulationAreas& table, int pass) {
  ExtractObject(object, RoleNames(), matrix, geometry, site, table, pass);
}

// ---- Buildings ----

void UmbExtractBuilding(TQ3Object geometryObject, const TQ3Matrix4x4& matrix, UmbGeometry& geometry) {
  // Adds the upward faces of one mesh to the counts or the arrays. Anything that is not a mesh
  // adds nothing.
  if (!geometryObject || !Q3Object_IsType(geometryObject, kQ3ShapeTypeGeometry)) return;
  D3Geometry mesh(Q3Shared_GetReference(geometryObject));
  if (!mesh.IsType(kQ3GeometryTypeMesh)) return;
  TQ3PlaneEquation bottom{};
  const std::vector<SitePlane> planes = FacePlanes(mesh.Get(), matrix);
  // A box has one downward face and is taken; a body with undersides at two levels has two and is
  // left out, as there is no single plane to measure the lower heights from.
  if (!FindBottom(planes, &bottom)) return;
  // Standing on the ground: the bottom lies in the plane Z = 0 exactly.
  const bool onGround = bottom.normal.x == 0.0f && bottom.normal.y == 0.0f && bottom.constant == 0.0f;
  // A building on the ground goes to the face list, which stores one height per vertex; a raised
  // one goes to the wall list, which stores a low and a high one.
  FaceList list = onGround ? FaceList{geometry.facePolygons, geometry.facePolygonCount, geometry.faceVertexCount}
                           : FaceList{geometry.wallPolygons, geometry.wallPolygonCount, geometry.wallVertexCount};
  const bool fill = onGround ? list.Fills(geometry.faceVertices) : list.Fills(geometry.wallVertices);
  for (const auto& [face, plane] : planes) {
    // The test stands before the split between counting and filling, so both passes take the same
    // faces and the arrays have the right size.
    if (UpwardShare(plane) < kFacingTolerance) continue;
    if (!fill) {
      TQ3Uns32 n = 0;
      Q3Mesh_GetFaceNumVertices(mesh.Get(), face, &n);
      ++list.polygonCount;
      list.vertexCount += n;
      continue;
    }
    // While filling, the counts double as write positions, which is why they must start again from
    // 0.
    UmbPolygonRec& rec = list.polygons[list.polygonCount++];
    rec = UmbPolygonRec{};
    // The polygon's vertices lie together from here on: faces of 4 and 3 vertices start at 0 and 4
    // and leave the vertex count at 7.
    rec.firstVertex = list.vertexCount;
    TQ3MeshIterator iterator;
    for (TQ3MeshVertex v = Q3Mesh_FirstFaceVertex(face, &iterator); v; v = Q3Mesh_NextFaceVertex(&iterator)) {
      TQ3Point3D point{};
      Q3Mesh_GetVertexCoordinates(mesh.Get(), v, &point);
      Q3Point3D_Transform(&point, &matrix, &point);
      // Bounds come before the count is stepped, because Bound takes a count of 0 as the first
      // vertex.
      Bound(rec, point.x, point.y);
      ++rec.vertexCount;
      if (onGround) {
        UmbFaceVertex& out = geometry.faceVertices[list.vertexCount++];
        out.x = point.x;
        out.y = point.y;
        out.z = point.z;
      } else {
        UmbWallVertex& out = geometry.wallVertices[list.vertexCount++];
        out.x = point.x;
        out.y = point.y;
        // The underside may slope, so the low height is worked out separately for each vertex.
        out.zLow = HeightBelow(point, bottom);
        out.zHigh = point.z;
      }
    }
  }
}

// ---- Polylines ----

bool UmbReadSitePolyline(TQ3Object geometryObject, std::vector<UmbPoint2>& points) {
  if (!geometryObject || !Q3Object_IsType(geometryObject, kQ3GeometryTypePolyLine)) return false;
  TQ3PolyLineData data{};
  if (Q3PolyLine_GetData(geometryObject, &data) != kQ3Success) return false;
  std::uint32_t n = data.numVertices;
  if (n > 1) {
    const TQ3Point3D& first = data.vertices[0].point;
    const TQ3Point3D& last = data.vertices[n - 1].point;
    // A closing point that repeats the first is dropped, so a square drawn with 5 points yields 4.
    // The comparison is exact; an end that is merely close stays.
    if (first.x == last.x && first.y == last.y && first.z == last.z) --n;
  }
  points.resize(n);
  // The same turn as UmbSiteMatrix with the height left out: a model point (2, 5, 3) becomes (-3,
  // -2).
  for (std::uint32_t i = 0; i < n; ++i) points[i] = UmbPoint2{-data.vertices[i].point.z, -data.vertices[i].point.x};
  // The library allocated the vertex data for this call, so it is released once the points are
  // copied.
  Q3PolyLine_EmptyData(&data);
  return true;
}

// The polyline is read into a local list first, so one that cannot be read leaves the earlier site
// in place.
void UmbExtractSitePolyline(D4TGeometricObject& object, std::vector<UmbPoint2>& site) {
  D3Object geometry(object.GetGeometry());
  std::vector<UmbPoint2> points;
  if (UmbReadSitePolyline(geometry.Get(), points)) site = std::move(points);
}

// ---- Passes ----

const TQ3Matrix4x4& UmbSiteMatrix() {
  // With row vectors this maps (x, y, z) to (-z, -x, y): the model's height, its second axis,
  // becomes the third.
  static const TQ3Matrix4x4 kMatrix{{{0, -1, 0, 0}, {0, 0, 1, 0}, {-1, 0, 0, 0}, {0, 0, 0, 1}}};
  return kMatrix;
}

// One walk over the model's top objects, with null handles skipped. The area table is cleared
// before and compacted after each walk, so what it holds at the end comes from the last one.
void UmbExtractPass(D3Model& model, const TQ3Matrix4x4& matrix, UmbGeometry& geometry, std::vector<UmbPoint2>& site,
                    UmbRegulationAreas& table, int pass) {
  table.ClearUsed();
  const RoleNames roles;
  for (const std::unique_ptr<D3Object>& handle : model.Handles()) {
    if (!handle->Get()) continue;
    UmbModelObject object(handle->Get());
    ExtractObject(object, roles, matrix, geometry, site, table, pass);
  }
  table.Compact();
}

void UmbExtractGeometry(D3Model& model, UmbModelArrays& arrays, UmbGeometry& geometry, std::vector<UmbPoint2>& site,
                        UmbRegulationAreas& table) {
  arrays = UmbModelArrays{};
  geometry = UmbGeometry{};
  const TQ3Matrix4x4& matrix = UmbSiteMatrix();
  // The array pointers are still null here, which makes UmbExtractBuilding count instead of fill.
  UmbExtractPass(model, matrix, geometry, site, table, 0);
  // Each array once, at the exact size the counting pass found.
  const auto allocate = [](auto& array, std::uint32_t count) {
    using Element = typename std::remove_reference_t<decltype(array)>::element_type;
    // A count of 0 leaves the pointer null. Otherwise the elements start zeroed.
    if (count) array.reset(new Element[count]());
  };
  allocate(arrays.faces, geometry.facePolygonCount);
  allocate(arrays.faceVertices, geometry.faceVertexCount);
  allocate(arrays.walls, geometry.wallPolygonCount);
  allocate(arrays.wallVertices, geometry.wallVertexCount);
  // Setting the counts back to 0 is essential: they become the write positions of the second pass,
  // and starting from the totals would write past the arrays. After that pass they are the totals
  // again.
  geometry = UmbGeometry{};
  // The geometry block only borrows these pointers; the arrays own the memory and must outlive its
  // use.
  geometry.facePolygons = arrays.faces.get();
  geometry.faceVertices = arrays.faceVertices.get();
  geometry.wallPolygons = arrays.walls.get();
  geometry.wallVertices = arrays.wallVertices.get();
  UmbExtractPass(model, matrix, geometry, site, table, 1);
}

// ---- Plane and ray operations ----

void UmbTransformPlane(const TQ3PlaneEquation& plane, const TQ3Matrix4x4& matrix, TQ3PlaneEquation* out) {
  // Inverts the matrix on every call; for many planes under one matrix, FacePlanes inverts it
  // once.
  TQ3Matrix4x4 inverse{};
  Q3Matrix4x4_Invert(&matrix, &inverse);
  MultiplyPlane(plane, inverse, out);
}

bool UmbIsParallelToPlane(const TQ3PlaneEquation& plane, const TQ3Vector3D& vector, float* dot) {
  const TQ3Vector3D& n = plane.normal;
  *dot = n.x * vector.x + n.y * vector.y + n.z * vector.z;
  const float nn = n.x * n.x + n.y * n.y + n.z * n.z;
  const float vv = vector.x * vector.x + vector.y * vector.y + vector.z * vector.z;
  // Compares squares to avoid the roots: the vector counts as parallel when the cosine of its
  // angle to the normal is below 0.001 in size. The dot product is handed out in either case, and
  // UmbIntersectRayPlane divides by it.
  return *dot * *dot < 1e-6f * nn * vv;
}

// Here t counts in lengths of the direction vector and is negative when the plane lies behind the
// origin. It is not written when false is answered.
bool UmbIntersectRayPlane(const UmbRay& ray, const TQ3PlaneEquation& plane, float* t) {
  float dot = 0.0f;
  if (UmbIsParallelToPlane(plane, ray.direction, &dot)) return false;
  const TQ3Vector3D& n = plane.normal;
  const TQ3Point3D& o = ray.origin;
  *t = -(n.x * o.x + n.y * o.y + n.z * o.z + plane.constant) / dot;
  return true;
}

// The new point is complete before it is stored, so out may be the starting point itself.
void UmbPointAlongVector(const TQ3Point3D& point, const TQ3Vector3D& vector, float t, TQ3Point3D* out) {
  *out = TQ3Point3D{point.x + t * vector.x, point.y + t * vector.y, point.z + t * vector.z};
}
