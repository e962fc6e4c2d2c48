#include "geometry/D3MeshConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <tuple>
#include <utility>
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

bool EdgeKeyLess(const TQ3TriMeshEdgeData& a, const TQ3TriMeshEdgeData& b) {
  if (a.pointIndices[0] != b.pointIndices[0]) return a.pointIndices[0] < b.pointIndices[0];
  return a.pointIndices[1] < b.pointIndices[1];
}

// Triangles that carry contour edges first, then by their first point along the contours.
bool TriangleOrderLess(const TQ3TriMeshTriangleData& a, TQ3PolyhedronEdge aFlag, const TQ3TriMeshTriangleData& b,
                       TQ3PolyhedronEdge bFlag) {
  const bool aContour = aFlag != 0, bContour = bFlag != 0;
  if (aContour != bContour) return aContour;
  return a.pointIndices[0] < b.pointIndices[0];
}

// ---- The conversion's steps ----

// The polyhedron's tables are built where the triangle mesh keeps them: the triangle mesh made of
// them takes them over, and only a polyhedron copies them.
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
  // The triangle mesh that polyhedron converts to, made from the tables without it; null (the
  // tables kept) when the library refuses it.
  TQ3GeometryObject AssembleTriMesh();
  // Whether a triangle mesh took the tables (refused after taking them, nothing is left to build).
  bool TablesTaken() const { return tables_.taken; }

 private:
  bool GatherFacePolygon(TQ3MeshFace face, ContourPool& pool, ContourPolygon& outer,
                         std::vector<ContourPolygon>& holes, std::vector<FacePoint>& points);
  bool AddFaceTriangles(const ContourPool& pool, const std::vector<ContourPolygon>& polygons,
                        const std::vector<FacePoint>& points, TQ3AttributeSet faceSet);
  void SortFaceTriangles(std::size_t faceStart);
  bool LinkEdges(std::size_t faceStart, const std::vector<FacePoint>& points);
  // The polyhedron vertex of a mesh vertex, kUnset for one the mesh does not know.
  TQ3Uns32 MapVertex(TQ3MeshVertex vertex) const;
  void TakeGeometrySet();

  TQ3GeometryObject mesh_;
  TQ3Uns32 meshVertexCount_ = 0;
  bool hasCornerSets_ = false;
  std::vector<TQ3Uns32> map_;
  bool wantFaceFlags_ = false;
  D3TriangleTables tables_;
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
  std::vector<TQ3Point3D>& points = tables_.mesh.points;
  points.reserve(std::size_t(n) + corners);
  map_.assign(n, kUnset);
  TQ3MeshIterator vi;
  for (TQ3MeshVertex v = Q3Mesh_FirstMeshVertex(mesh_, &vi); v; v = Q3Mesh_NextMeshVertex(&vi)) {
    const auto k = TQ3Uns32(points.size());
    TQ3Uns32 index = kUnset;
    if (Q3Mesh_GetVertexIndex(mesh_, v, &index) != kQ3Success || index >= n) return false;
    TQ3Point3D point{};
    Q3Mesh_GetVertexCoordinates(mesh_, v, &point);
    TQ3AttributeSet set = nullptr;
    Q3Mesh_GetVertexAttributeSet(mesh_, v, &set);
    tables_.AddPoint(point, tables_.Hold(set));
    map_[index] = k;
    // A copy of the vertex for each distinct corner set; a corner with its vertex's set reuses it.
    TQ3MeshIterator fi;
    TQ3MeshFace f = hasCornerSets_ ? Q3Mesh_FirstVertexFace(v, &fi) : nullptr;
    for (; f; f = Q3Mesh_NextVertexFace(&fi)) {
      D3SharedRef corner;
      Q3Mesh_GetCornerAttributeSet(mesh_, v, f, corner.Receive());
      if (!corner.Get()) continue;
      bool found = false;
      for (std::size_t j = k; j < points.size() && !found; ++j) found = tables_.VertexSet(j) == corner.Get();
      if (found) continue;
      tables_.AddPoint(TQ3Point3D(points[k]), tables_.Hold(corner.Detach()));
    }
  }
  if (points.size() > n) {
    tables_.cornerFlags.assign(points.size(), 0);
    for (TQ3Uns32 i = 0; i < n; ++i)
      if (map_[i] != kUnset) tables_.cornerFlags[map_[i]] = 1;
  }
  return true;
}

bool MeshToPolyhedron::CollectEdges() {
  TQ3Uns32 count = 0;
  if (Q3Mesh_GetNumEdges(mesh_, &count) != kQ3Success) return false;
  if (count == 0) return true;
  std::vector<TQ3TriMeshEdgeData>& edges = tables_.mesh.edges;
  edges.reserve(count);
  TQ3MeshIterator ei;
  for (TQ3MeshEdge e = Q3Mesh_FirstMeshEdge(mesh_, &ei); e; e = Q3Mesh_NextMeshEdge(&ei)) {
    TQ3MeshVertex v1 = nullptr, v2 = nullptr;
    if (Q3Mesh_GetEdgeVertices(mesh_, e, &v1, &v2) != kQ3Success) return false;
    const TQ3Uns32 a = MapVertex(v1), b = MapVertex(v2);
    if (a == kUnset || b == kUnset) return false;
    TQ3AttributeSet set = nullptr;
    Q3Mesh_GetEdgeAttributeSet(mesh_, e, &set);
    tables_.AddEdge(std::min(a, b), std::max(a, b), kUnset, kUnset, tables_.Hold(set));
  }
  // The mesh names each pair of vertices once, so any sort gives the one order.
  if (tables_.edgeSets.empty()) {
    std::sort(edges.begin(), edges.end(), EdgeKeyLess);
    return true;
  }
  std::vector<std::pair<TQ3TriMeshEdgeData, TQ3AttributeSet>> sorted(edges.size());
  for (std::size_t e = 0; e < edges.size(); ++e) sorted[e] = {edges[e], tables_.edgeSets[e]};
  std::sort(sorted.begin(), sorted.end(), [](const auto& x, const auto& y) { return EdgeKeyLess(x.first, y.first); });
  for (std::size_t e = 0; e < edges.size(); ++e) std::tie(edges[e], tables_.edgeSets[e]) = sorted[e];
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
  tables_.mesh.triangles.reserve(std::size_t(total));
  tables_.edgeFlags.reserve(std::size_t(total));
  if (wantFaceFlags_) tables_.faceFlags.reserve(std::size_t(total));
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
  // The face's points first, contour by contour (where each contour ends kept aside), then the
  // normal of the first contour, which decides the projection of them all.
  thread_local std::vector<TQ3Uns32> ends;
  thread_local std::vector<TQ3Point3D> first;
  ends.clear();
  first.clear();
  const std::vector<TQ3Point3D>& coordinates = tables_.mesh.points;
  TQ3MeshIterator ci;
  for (TQ3MeshContour c = Q3Mesh_FirstFaceContour(face, &ci); c; c = Q3Mesh_NextFaceContour(&ci)) {
    const auto start = TQ3Uns32(points.size());
    TQ3MeshIterator vi;
    for (TQ3MeshVertex v = Q3Mesh_FirstContourVertex(c, &vi); v; v = Q3Mesh_NextContourVertex(&vi)) {
      const TQ3Uns32 vertex = MapVertex(v);
      if (vertex == kUnset) return false;
      TQ3Uns32 carrier = vertex;
      D3SharedRef corner;
      if (hasCornerSets_) Q3Mesh_GetCornerAttributeSet(mesh_, v, face, corner.Receive());
      if (corner.Get()) {
        for (std::size_t j = vertex; j < coordinates.size(); ++j) {
          if (tables_.VertexSet(j) == corner.Get()) {
            carrier = TQ3Uns32(j);
            break;
          }
        }
      }
      const auto index = TQ3Uns32(points.size());
      points.push_back({vertex, carrier, index + 1});
      if (ends.empty()) first.push_back(coordinates[vertex]);
    }
    if (points.size() > start) points.back().next = start;
    ends.push_back(TQ3Uns32(points.size()));
  }
  TQ3Vector3D normal{0, 0, 0};
  int axis = 2, orientation = 0;
  if (!ends.empty() && D3ContourNormal(first, &normal)) DominantAxis(normal, &axis, &orientation);
  outer.orientation = orientation;
  TQ3Uns32 index = 0;
  for (std::size_t c = 0; c < ends.size(); ++c) {
    ContourPolygon hole;
    ContourPolygon& polygon = c == 0 ? outer : hole;
    for (; index < ends[c]; ++index) {
      float x = 0, y = 0;
      Project(coordinates[points[index].vertex], axis, &x, &y);
      pool.Append(polygon, x, y, index);
    }
    if (c > 0) holes.push_back(hole);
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
    tables_.AddTriangle(v[0], v[1], v[2], kFlags[count], faceSet);
    if (wantFaceFlags_) tables_.faceFlags.push_back(0);
  }
  return true;
}

// A stable sort of the face's triangles by TriangleOrderLess; every triangle of a face has the
// face's set, so only the triangles and their flags move.
void MeshToPolyhedron::SortFaceTriangles(std::size_t faceStart) {
  std::vector<TQ3TriMeshTriangleData>& triangles = tables_.mesh.triangles;
  std::vector<TQ3PolyhedronEdge>& flags = tables_.edgeFlags;
  const std::size_t end = triangles.size();
  // A face of a few triangles (most of them) is sorted in place.
  if (end - faceStart <= 32) {
    for (std::size_t i = faceStart + 1; i < end; ++i) {
      const TQ3TriMeshTriangleData triangle = triangles[i];
      const TQ3PolyhedronEdge flag = flags[i];
      std::size_t j = i;
      for (; j > faceStart && TriangleOrderLess(triangle, flag, triangles[j - 1], flags[j - 1]); --j) {
        triangles[j] = triangles[j - 1];
        flags[j] = flags[j - 1];
      }
      triangles[j] = triangle;
      flags[j] = flag;
    }
    return;
  }
  std::vector<std::pair<TQ3TriMeshTriangleData, TQ3PolyhedronEdge>> face;
  face.reserve(end - faceStart);
  for (std::size_t i = faceStart; i < end; ++i) face.emplace_back(triangles[i], flags[i]);
  std::stable_sort(face.begin(), face.end(),
                   [](const auto& x, const auto& y) { return TriangleOrderLess(x.first, x.second, y.first, y.second); });
  for (std::size_t i = faceStart; i < end; ++i) std::tie(triangles[i], flags[i]) = face[i - faceStart];
}

bool MeshToPolyhedron::LinkEdges(std::size_t faceStart, const std::vector<FacePoint>& points) {
  std::vector<TQ3TriMeshEdgeData>& edges = tables_.mesh.edges;
  for (std::size_t t = faceStart; t < tables_.mesh.triangles.size(); ++t) {
    const TQ3Uns32* v = tables_.mesh.triangles[t].pointIndices;
    for (int i = 0; i < 3; ++i) {
      if (!(tables_.edgeFlags[t] & (1u << i))) continue;
      const TQ3Uns32 a = points[v[i]].vertex;
      const TQ3Uns32 b = points[v[(i + 1) % 3]].vertex;
      const TQ3TriMeshEdgeData key{{std::min(a, b), std::max(a, b)}, {kUnset, kUnset}};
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
    TQ3AttributeSet faceSet = nullptr;
    Q3Mesh_GetFaceAttributeSet(mesh_, f, &faceSet);
    const std::size_t faceStart = tables_.mesh.triangles.size();
    if (!AddFaceTriangles(pool, polygons, points, tables_.Hold(faceSet))) return false;
    if (wantFaceFlags_ && faceStart < tables_.faceFlags.size()) tables_.faceFlags[faceStart] = 1;
    SortFaceTriangles(faceStart);
    if (!LinkEdges(faceStart, points)) return false;
    for (std::size_t t = faceStart; t < tables_.mesh.triangles.size(); ++t)
      for (TQ3Uns32& v : tables_.mesh.triangles[t].pointIndices) v = points[v].carrier;
  }
  return true;
}

void MeshToPolyhedron::TakeGeometrySet() {
  TQ3AttributeSet set = nullptr;
  Q3Geometry_GetAttributeSet(mesh_, &set);
  tables_.attributeSet = tables_.Hold(set);
}

TQ3GeometryObject MeshToPolyhedron::Assemble() {
  TakeGeometrySet();
  D3SharedRef polyhedron(tables_.NewPolyhedron());
  if (!polyhedron.Get() || !D3CarryShapeSet(mesh_, polyhedron.Get())) return nullptr;
  if (!tables_.cornerFlags.empty() && !D3AttachElement<D3CornerDataElement>(polyhedron.Get(), tables_.cornerFlags))
    return nullptr;
  if (!tables_.faceFlags.empty() && !D3AttachElement<D3FaceDataElement>(polyhedron.Get(), tables_.faceFlags))
    return nullptr;
  return polyhedron.Detach();
}

TQ3GeometryObject MeshToPolyhedron::AssembleTriMesh() {
  TakeGeometrySet();
  return D3TriMeshOfTables(tables_, mesh_);
}

}  // namespace

// ---- Entry points ----

namespace {

// The mesh's polyhedron, or with triangles the triangle mesh that polyhedron converts to, made
// straight from the polyhedron step's tables, which it takes over. Only when the library refuses
// the triangle mesh does the handle take the polyhedron, as the second step would leave it.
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
    if (!converted && !work.TablesTaken()) converted = work.Assemble();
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
