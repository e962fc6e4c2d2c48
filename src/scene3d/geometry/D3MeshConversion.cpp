#include "geometry/D3MeshConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "Q3Core.h"
#include "Q3Math.h"
#include "Shell.h"
#include "elements/D3CustomElements.h"
#include "geometry/D3GeometryWork.h"
#include "geometry/D3PolyhedronConversion.h"
#include "geometry/D3Triangulation.h"

using vlgeometry::ContourPolygon;
using vlgeometry::ContourPool;

namespace {

constexpr TQ3Uns32 kUnset = 0xFFFFFFFFu;

// One corner of a face: the polyhedron vertex of its mesh vertex, the vertex carrying its corner
// attribute set, and the next point of the same contour (indices into the face's points).
struct FacePoint {
  TQ3Uns32 vertex;
  TQ3Uns32 carrier;
  TQ3Uns32 next;
};

bool EdgeKeyLess(const TQ3PolyhedronEdgeData& a, const TQ3PolyhedronEdgeData& b) {
  if (a.vertexIndices[0] != b.vertexIndices[0]) return a.vertexIndices[0] < b.vertexIndices[0];
  return a.vertexIndices[1] < b.vertexIndices[1];
}

// Triangles that carry contour edges first, then by their first point along the contours.
bool TriangleOrderLess(const TQ3PolyhedronTriangleData& a, const TQ3PolyhedronTriangleData& b) {
  const bool aContour = a.edgeFlag != 0, bContour = b.edgeFlag != 0;
  if (aContour != bContour) return aContour;
  return a.vertexIndices[0] < b.vertexIndices[0];
}

// ---- The conversion's steps ----

class MeshToPolyhedron {
 public:
  explicit MeshToPolyhedron(TQ3GeometryObject mesh) : mesh_(mesh) {}
  MeshToPolyhedron(const MeshToPolyhedron&) = delete;
  MeshToPolyhedron& operator=(const MeshToPolyhedron&) = delete;

  bool CollectVertices();
  bool CollectEdges();
  bool CountTriangles();
  bool BuildTriangles();
  // The polyhedron with the elements attached, or null.
  TQ3GeometryObject Assemble();
  // The triangle mesh that polyhedron converts to, made from the tables without it; null when
  // the library refuses it.
  TQ3GeometryObject AssembleTriMesh();

 private:
  bool GatherFacePolygon(TQ3MeshFace face, ContourPool& pool, ContourPolygon& outer,
                         std::vector<ContourPolygon>& holes, std::vector<FacePoint>& points);
  bool AddFaceTriangles(const ContourPool& pool, const std::vector<ContourPolygon>& polygons,
                        const std::vector<FacePoint>& points, TQ3AttributeSet faceSet);
  bool LinkEdges(std::size_t faceStart, const std::vector<FacePoint>& points);
  // The polyhedron vertex of a mesh vertex, kUnset for one the mesh does not know.
  TQ3Uns32 MapVertex(TQ3MeshVertex vertex) const;

  TQ3GeometryObject mesh_;
  TQ3Uns32 meshVertexCount_ = 0;
  bool hasCornerSets_ = false;
  std::vector<TQ3Uns32> map_;
  D3FlagArray cornerFlags_;
  D3FlagArray faceFlags_;
  bool wantFaceFlags_ = false;
  D3PolyhedronTables tables_;
};

TQ3Uns32 MeshToPolyhedron::MapVertex(TQ3MeshVertex vertex) const {
  TQ3Uns32 index = kUnset;
  if (!vertex || Q3Mesh_GetVertexIndex(mesh_, vertex, &index) != kQ3Success || index >= map_.size()) return kUnset;
  return map_[index];
}

bool MeshToPolyhedron::CollectVertices() {
  TQ3Uns32 n = 0, corners = 0;
  if (Q3Mesh_GetNumVertices(mesh_, &n) != kQ3Success) return false;
  meshVertexCount_ = n;
  if (n == 0) return true;
  Q3Mesh_GetNumCorners(mesh_, &corners);
  // Finding a corner's set walks its face; without any corner sets there is nothing to find.
  hasCornerSets_ = corners > 0;
  std::vector<TQ3Vertex3D>& vertices = tables_.vertices;
  vertices.reserve(std::size_t(n) + corners);
  map_.assign(n, kUnset);
  TQ3MeshIterator vi;
  for (TQ3MeshVertex v = Q3Mesh_FirstMeshVertex(mesh_, &vi); v; v = Q3Mesh_NextMeshVertex(&vi)) {
    const auto k = TQ3Uns32(vertices.size());
    TQ3Uns32 index = kUnset;
    if (Q3Mesh_GetVertexIndex(mesh_, v, &index) != kQ3Success || index >= n) return false;
    TQ3Point3D point{};
    Q3Mesh_GetVertexCoordinates(mesh_, v, &point);
    tables_.AddVertex(point);
    Q3Mesh_GetVertexAttributeSet(mesh_, v, &vertices.back().attributeSet);
    map_[index] = k;
    // A copy of the vertex for each distinct corner set; a corner with its vertex's set reuses it.
    TQ3MeshIterator fi;
    TQ3MeshFace f = hasCornerSets_ ? Q3Mesh_FirstVertexFace(v, &fi) : nullptr;
    for (; f; f = Q3Mesh_NextVertexFace(&fi)) {
      D3SharedRef corner;
      Q3Mesh_GetCornerAttributeSet(mesh_, v, f, corner.Receive());
      if (!corner.Get()) continue;
      bool found = false;
      for (std::size_t j = k; j < vertices.size() && !found; ++j) found = vertices[j].attributeSet == corner.Get();
      if (found) continue;
      tables_.AddVertex(TQ3Point3D(vertices[k].point));
      vertices.back().attributeSet = corner.Detach();
    }
  }
  if (vertices.size() > n) {
    cornerFlags_.assign(vertices.size(), 0);
    for (TQ3Uns32 i = 0; i < n; ++i)
      if (map_[i] != kUnset) cornerFlags_[map_[i]] = 1;
  }
  return true;
}

bool MeshToPolyhedron::CollectEdges() {
  TQ3Uns32 count = 0;
  if (Q3Mesh_GetNumEdges(mesh_, &count) != kQ3Success) return false;
  if (count == 0) return true;
  std::vector<TQ3PolyhedronEdgeData>& edges = tables_.edges;
  edges.reserve(count);
  TQ3MeshIterator ei;
  for (TQ3MeshEdge e = Q3Mesh_FirstMeshEdge(mesh_, &ei); e; e = Q3Mesh_NextMeshEdge(&ei)) {
    TQ3MeshVertex v1 = nullptr, v2 = nullptr;
    if (Q3Mesh_GetEdgeVertices(mesh_, e, &v1, &v2) != kQ3Success) return false;
    const TQ3Uns32 a = MapVertex(v1), b = MapVertex(v2);
    if (a == kUnset || b == kUnset) return false;
    tables_.AddEdge(std::min(a, b), std::max(a, b), kUnset, kUnset);
    Q3Mesh_GetEdgeAttributeSet(mesh_, e, &edges.back().edgeAttributeSet);
  }
  std::sort(edges.begin(), edges.end(), EdgeKeyLess);
  return true;
}

bool MeshToPolyhedron::CountTriangles() {
  std::uint64_t total = 0;
  TQ3MeshIterator fi;
  for (TQ3MeshFace f = Q3Mesh_FirstMeshFace(mesh_, &fi); f; f = Q3Mesh_NextMeshFace(&fi)) {
    TQ3Uns32 vertices = 0, contours = 0;
    Q3Mesh_GetFaceNumVertices(mesh_, f, &vertices);
    Q3Mesh_GetFaceNumContours(mesh_, f, &contours);
    if (vertices < 3) return false;
    if (vertices > vlgeometry::kMaxTriangulatedVertices) {
      char reason[160];
      std::snprintf(reason, sizeof reason, "Mesh conversion refused: a face of %u vertices is above the bound of %u.",
                    unsigned(vertices), unsigned(vlgeometry::kMaxTriangulatedVertices));
      PortDebugMessage(reason);
      return false;
    }
    const std::uint64_t sum = std::uint64_t(vertices) + 2 * std::uint64_t(contours);
    total += sum > 4 ? sum - 4 : 0;
    if (vertices != 3) wantFaceFlags_ = true;
  }
  tables_.triangles.reserve(std::size_t(total));
  if (wantFaceFlags_) faceFlags_.reserve(std::size_t(total));
  return true;
}

// The dominant axis of a normal (ties to z, then y) and the sign of its component there.
void DominantAxis(const TQ3Vector3D& n, int* axis, int* orientation) {
  const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  float component;
  if (az >= ay && az >= ax) {
    *axis = 2, component = n.z;
  } else if (ay >= ax) {
    *axis = 1, component = n.y;
  } else {
    *axis = 0, component = n.x;
  }
  *orientation = component > 0 ? 1 : (component < 0 ? -1 : 0);
}

// Drops the axis in cyclic order, so that turning sense about a positive component is kept.
void Project(const TQ3Point3D& p, int axis, float* u, float* v) {
  switch (axis) {
    case 0: *u = p.y, *v = p.z; break;
    case 1: *u = p.z, *v = p.x; break;
    default: *u = p.x, *v = p.y; break;
  }
}

bool MeshToPolyhedron::GatherFacePolygon(TQ3MeshFace face, ContourPool& pool, ContourPolygon& outer,
                                         std::vector<ContourPolygon>& holes, std::vector<FacePoint>& points) {
  TQ3Vector3D normal{0, 0, 0};
  int axis = 2, orientation = 0;
  if (MeshFaceNormal(mesh_, face, &normal)) DominantAxis(normal, &axis, &orientation);
  outer.orientation = orientation;
  const std::vector<TQ3Vertex3D>& vertices = tables_.vertices;
  TQ3MeshIterator ci;
  bool first = true;
  for (TQ3MeshContour c = Q3Mesh_FirstFaceContour(face, &ci); c; c = Q3Mesh_NextFaceContour(&ci)) {
    ContourPolygon hole;
    ContourPolygon& polygon = first ? outer : hole;
    const auto start = TQ3Uns32(points.size());
    TQ3MeshIterator vi;
    for (TQ3MeshVertex v = Q3Mesh_FirstContourVertex(c, &vi); v; v = Q3Mesh_NextContourVertex(&vi)) {
      const TQ3Uns32 vertex = MapVertex(v);
      if (vertex == kUnset) return false;
      TQ3Uns32 carrier = vertex;
      D3SharedRef corner;
      if (hasCornerSets_) Q3Mesh_GetCornerAttributeSet(mesh_, v, face, corner.Receive());
      if (corner.Get()) {
        for (std::size_t j = vertex; j < vertices.size(); ++j) {
          if (vertices[j].attributeSet == corner.Get()) {
            carrier = TQ3Uns32(j);
            break;
          }
        }
      }
      const auto index = TQ3Uns32(points.size());
      points.push_back({vertex, carrier, index + 1});
      float x = 0, y = 0;
      Project(vertices[vertex].point, axis, &x, &y);
      pool.Append(polygon, x, y, index);
    }
    if (points.size() > start) points.back().next = start;
    if (!first) holes.push_back(hole);
    first = false;
  }
  return true;
}

bool MeshToPolyhedron::AddFaceTriangles(const ContourPool& pool, const std::vector<ContourPolygon>& polygons,
                                        const std::vector<FacePoint>& points, TQ3AttributeSet faceSet) {
  for (const ContourPolygon& polygon : polygons) {
    if (polygon.count != 3) return false;
    const std::uint32_t second = pool.Next(polygon.first);
    TQ3Uns32 v[3] = {pool.Node(polygon.first).point, pool.Node(second).point, pool.Node(pool.Next(second)).point};
    bool contour[3];
    int count = 0;
    for (int i = 0; i < 3; ++i) count += (contour[i] = points[v[i]].next == v[(i + 1) % 3]) ? 1 : 0;
    // The contour edges form one run; it is rotated to start at the first node.
    if (count == 1 || count == 2) {
      int start = 0;
      while (!(contour[start] && !contour[(start + 2) % 3])) ++start;
      std::rotate(v, v + start, v + 3);
    }
    static constexpr TQ3PolyhedronEdge kFlags[4] = {kQ3PolyhedronEdgeNone, kQ3PolyhedronEdge01,
                                                    kQ3PolyhedronEdge01 | kQ3PolyhedronEdge12, kQ3PolyhedronEdgeAll};
    tables_.AddTriangle(v[0], v[1], v[2], kFlags[count]);
    tables_.triangles.back().triangleAttributeSet = faceSet ? Q3Shared_GetReference(faceSet) : nullptr;
    if (wantFaceFlags_) faceFlags_.push_back(0);
  }
  return true;
}

bool MeshToPolyhedron::LinkEdges(std::size_t faceStart, const std::vector<FacePoint>& points) {
  std::vector<TQ3PolyhedronEdgeData>& edges = tables_.edges;
  for (std::size_t t = faceStart; t < tables_.triangles.size(); ++t) {
    const TQ3PolyhedronTriangleData& tri = tables_.triangles[t];
    for (int i = 0; i < 3; ++i) {
      if (!(tri.edgeFlag & (1u << i))) continue;
      const TQ3Uns32 a = points[tri.vertexIndices[i]].vertex;
      const TQ3Uns32 b = points[tri.vertexIndices[(i + 1) % 3]].vertex;
      const TQ3PolyhedronEdgeData key{{std::min(a, b), std::max(a, b)}, {kUnset, kUnset}, nullptr};
      const auto found = std::lower_bound(edges.begin(), edges.end(), key, EdgeKeyLess);
      // A contour edge the mesh does not list fails the conversion.
      if (found == edges.end() || EdgeKeyLess(key, *found)) return false;
      // An edge holds one triangle on each side. A second along the same side (faces wound
      // against their neighbours, both sides of a sheet, three faces on an edge) is not linked
      // to it: failing here would leave such an object out of everything that takes triangle
      // meshes only (a scene's drawing export), and nothing reads the links to rebuild faces.
      TQ3Uns32& slot = found->triangleIndices[a < b ? 0 : 1];
      if (slot == kUnset) slot = TQ3Uns32(t);
    }
  }
  return true;
}

bool MeshToPolyhedron::BuildTriangles() {
  // One face's work lists, emptied for each face and kept for the next.
  ContourPool pool;
  std::vector<ContourPolygon> holes, polygons;
  std::vector<FacePoint> points;
  TQ3MeshIterator fi;
  for (TQ3MeshFace f = Q3Mesh_FirstMeshFace(mesh_, &fi); f; f = Q3Mesh_NextMeshFace(&fi)) {
    TQ3Uns32 faceVertices = 0;
    Q3Mesh_GetFaceNumVertices(mesh_, f, &faceVertices);
    pool.Clear();
    pool.Reserve(3 * faceVertices + 8);
    ContourPolygon outer;
    holes.clear();
    polygons.clear();
    points.clear();
    points.reserve(faceVertices);
    if (!GatherFacePolygon(f, pool, outer, holes, points)) return false;
    if (!vlgeometry::Triangulate(pool, outer, polygons, holes)) return false;
    D3SharedRef faceSet;
    Q3Mesh_GetFaceAttributeSet(mesh_, f, faceSet.Receive());
    const std::size_t faceStart = tables_.triangles.size();
    if (!AddFaceTriangles(pool, polygons, points, faceSet.Get())) return false;
    if (wantFaceFlags_ && faceStart < faceFlags_.size()) faceFlags_[faceStart] = 1;
    std::stable_sort(tables_.triangles.begin() + long(faceStart), tables_.triangles.end(), TriangleOrderLess);
    if (!LinkEdges(faceStart, points)) return false;
    for (std::size_t t = faceStart; t < tables_.triangles.size(); ++t)
      for (TQ3Uns32& v : tables_.triangles[t].vertexIndices) v = points[v].carrier;
  }
  return true;
}

TQ3GeometryObject MeshToPolyhedron::Assemble() {
  D3SharedRef geometrySet;
  Q3Geometry_GetAttributeSet(mesh_, geometrySet.Receive());
  D3SharedRef polyhedron(tables_.NewPolyhedron(geometrySet.Get()));
  if (!polyhedron.Get() || !D3CarryShapeSet(mesh_, polyhedron.Get())) return nullptr;
  if (!cornerFlags_.empty() && !D3AttachElement<D3CornerDataElement>(polyhedron.Get(), cornerFlags_)) return nullptr;
  if (!faceFlags_.empty() && !D3AttachElement<D3FaceDataElement>(polyhedron.Get(), faceFlags_)) return nullptr;
  return polyhedron.Detach();
}

TQ3GeometryObject MeshToPolyhedron::AssembleTriMesh() {
  D3SharedRef geometrySet;
  Q3Geometry_GetAttributeSet(mesh_, geometrySet.Receive());
  TQ3PolyhedronData data{};
  data.numVertices = TQ3Uns32(tables_.vertices.size());
  data.vertices = tables_.vertices.data();
  data.numEdges = TQ3Uns32(tables_.edges.size());
  data.edges = tables_.edges.empty() ? nullptr : tables_.edges.data();
  data.numTriangles = TQ3Uns32(tables_.triangles.size());
  data.triangles = tables_.triangles.data();
  data.polyhedronAttributeSet = geometrySet.Get();
  return D3TriMeshOfPolyhedronData(data, cornerFlags_, faceFlags_, mesh_);
}

}  // namespace

// ---- Entry points ----

namespace {

// The mesh's polyhedron, or with triangles the triangle mesh that polyhedron converts to, made
// straight from the polyhedron step's tables: making the polyhedron only to read it back would
// copy every table twice. Only when the triangle mesh is refused does the handle take the
// polyhedron, as the second step would leave it.
bool ConvertMesh(D3Object& handle, bool triangles) {
  if (!handle.IsType(kQ3GeometryTypeMesh)) return false;
  TQ3GeometryObject converted = nullptr;
  try {
    MeshToPolyhedron work(handle.Get());
    if (!work.CollectVertices() || !work.CollectEdges() || !work.CountTriangles() || !work.BuildTriangles())
      return false;
    if (triangles) {
      try {
        converted = work.AssembleTriMesh();
      } catch (const std::bad_alloc&) {
        converted = nullptr;
      }
    }
    if (!converted) converted = work.Assemble();
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!converted) return false;
  handle.Replace(converted);
  return true;
}

}  // namespace

bool D3MeshConvertToPolyhedron(D3Object& handle) { return ConvertMesh(handle, false); }

bool D3MeshConvertToTriMesh(D3Object& handle) { return ConvertMesh(handle, true); }

bool MeshFaceNormal(TQ3GeometryObject mesh, TQ3MeshFace face, TQ3Vector3D* normal) {
  TQ3MeshIterator ci;
  TQ3MeshContour contour = Q3Mesh_FirstFaceContour(face, &ci);
  if (!contour || !normal) return false;
  // Every face of a conversion or a translation asks: the list is kept for the next one.
  thread_local std::vector<TQ3Point3D> all;
  all.clear();
  TQ3MeshIterator vi;
  for (TQ3MeshVertex v = Q3Mesh_FirstContourVertex(contour, &vi); v; v = Q3Mesh_NextContourVertex(&vi)) {
    TQ3Point3D p{};
    Q3Mesh_GetVertexCoordinates(mesh, v, &p);
    all.push_back(p);
  }
  return D3ContourNormal(all, normal);
}
