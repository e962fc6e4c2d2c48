#include "geometry/D3MeshConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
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

// Sorts a run of vertex numbers. Most runs are a vertex's few neighbours: they are sorted in
// place, where the general sort's setting up would cost more than the sorting.
void SortShortRun(TQ3Uns32* begin, TQ3Uns32* end) {
  if (end - begin > 16) {
    std::sort(begin, end);
    return;
  }
  for (TQ3Uns32* i = begin + (begin != end); i < end; ++i) {
    const TQ3Uns32 value = *i;
    TQ3Uns32* j = i;
    for (; j > begin && j[-1] > value; --j) *j = j[-1];
    *j = value;
  }
}

// ---- The conversion's steps ----

// The polyhedron's tables are built where the triangle mesh keeps them: the triangle mesh made of
// them takes them over, and only a polyhedron copies them. The mesh's parts are read at once, in
// the order and numbering of its iterators; the attribute sets stay the mesh's, which outlives
// the tables.
class MeshToPolyhedron {
 public:
  explicit MeshToPolyhedron(TQ3GeometryObject mesh) : mesh_(mesh) { tables_.Clear(); }
  ~MeshToPolyhedron() { tables_.Clear(); }
  MeshToPolyhedron(const MeshToPolyhedron&) = delete;
  MeshToPolyhedron& operator=(const MeshToPolyhedron&) = delete;

  // The edges are found from the contours unless some edge has a set.
  bool ReadParts() {
    parts_.wantEdges = false;
    return Q3Mesh_GetParts(mesh_, &parts_) == kQ3Success;
  }
  bool CollectVertices();
  bool CollectEdges();
  // Takes the edges last found from the contours when they were found from the same corners, contours
  // and vertex numbering (false otherwise); keeps those just found for the next conversion.
  bool ReuseContourEdges();
  void KeepContourEdges();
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
  // 1 when the face was a quadrilateral cut at its first corner, 0 to take the general path,
  // -1 for a corner the mesh does not know.
  int AddQuadFace(TQ3Uns32 face, std::vector<FacePoint>& points);
  TQ3Uns32 FacePointOf(TQ3Uns32 corner, TQ3Uns32 face) const;
  bool GatherFacePolygon(TQ3Uns32 face, ContourPool& pool, ContourPolygon& outer, std::vector<ContourPolygon>& holes,
                         std::vector<FacePoint>& points);
  bool AddFaceTriangles(const ContourPool& pool, const std::vector<ContourPolygon>& polygons,
                        const std::vector<FacePoint>& points, TQ3AttributeSet faceSet);
  void SortFaceTriangles(std::size_t faceStart);
  // Links every edge to the first triangle along each of its sides, once all are made; false for
  // a contour edge the mesh does not list.
  bool LinkEdges();
  // The face's triangles, numbered by face point, renumbered by the vertex carrying each corner.
  void RemapToCarriers(std::size_t faceStart, const std::vector<FacePoint>& points) {
    for (std::size_t t = faceStart; t < tables_.mesh.triangles.size(); ++t)
      for (TQ3Uns32& v : tables_.mesh.triangles[t].pointIndices) v = points[v].carrier;
  }
  // The polyhedron vertex of a mesh vertex, kUnset for one the mesh does not know.
  TQ3Uns32 MapVertex(TQ3Uns32 vertex) const { return vertex < map_.size() ? map_[vertex] : kUnset; }
  // The set of the vertex's corner in the face (of its first corner there, as the mesh answers).
  TQ3AttributeSet CornerSet(TQ3Uns32 vertex, TQ3Uns32 face) const;
  // The first corner and one past the last corner of a face.
  TQ3Uns32 FaceCornersBegin(TQ3Uns32 face) const { return parts_.contourCorners[parts_.faceContours[face]]; }
  TQ3Uns32 FaceCornersEnd(TQ3Uns32 face) const { return parts_.contourCorners[parts_.faceContours[face + 1]]; }
  void TakeGeometrySet();

  // One conversion runs at a time on a thread: its lists keep their room for the next. They are
  // reached through one reference taken at the start, not the thread's copy looked up at each use
  // inside the loops.
  struct Scratch {
    TQ3MeshParts parts;
    std::vector<TQ3Uns32> map;
    // Where each vertex's run of edges (as their lower end) begins.
    std::vector<TQ3Uns32> edgeStarts;
    std::vector<std::pair<TQ3Uns32, TQ3Uns32>> sides;
    std::vector<TQ3Uns32> uppers;
    // The last edges found from the contours and what they were found from: a model's meshes
    // are mostly of a few shapes, one after another (walls with a window).
    struct ContourEdges {
      std::vector<TQ3Uns32> corners, contourCorners, map;
      std::size_t points = 0;
      std::vector<TQ3TriMeshEdgeData> edges;
      std::vector<TQ3Uns32> starts;
      // The same edges linked to the last triangles of those corners, when they were linked.
      bool linked = false;
      std::vector<TQ3TriMeshTriangleData> triangles;
      std::vector<TQ3PolyhedronEdge> flags;
      std::vector<TQ3TriMeshEdgeData> linkedEdges;
    } lastEdges;
    // The vertex each point stands for (itself, or the vertex a corner copy copies), kept only
    // while there are corner sets.
    std::vector<TQ3Uns32> vertexOf;
    // One face's work lists.
    std::vector<TQ3Uns32> ends;
    std::vector<TQ3Point3D> first;
    ContourPool pool;
    std::vector<ContourPolygon> holes, polygons;
    std::vector<FacePoint> points;
    // The polyhedron's tables, emptied after each conversion.
    D3TriangleTables tables;
  };
  static Scratch& ThreadScratch() {
    thread_local Scratch scratch;
    return scratch;
  }

  TQ3GeometryObject mesh_;
  Scratch& scratch_ = ThreadScratch();
  TQ3MeshParts& parts_ = scratch_.parts;
  TQ3Uns32 meshVertexCount_ = 0;
  bool hasCornerSets_ = false;
  // The edges are the contours' sides, found or taken from the conversion before.
  bool edgesFromContours_ = false;
  bool edgesReused_ = false;
  std::vector<TQ3Uns32>& map_ = scratch_.map;
  std::vector<TQ3Uns32>& edgeStarts_ = scratch_.edgeStarts;
  bool wantFaceFlags_ = false;
  D3TriangleTables& tables_ = scratch_.tables;
};

TQ3AttributeSet MeshToPolyhedron::CornerSet(TQ3Uns32 vertex, TQ3Uns32 face) const {
  if (!hasCornerSets_) return nullptr;
  for (TQ3Uns32 i = FaceCornersBegin(face); i < FaceCornersEnd(face); ++i)
    if (parts_.corners[i] == vertex) return parts_.cornerSets[i];
  return nullptr;
}

bool MeshToPolyhedron::CollectVertices() {
  const auto n = TQ3Uns32(parts_.points.size());
  meshVertexCount_ = n;
  map_.assign(n, kUnset);
  if (n == 0) return true;
  // Finding a corner's set walks its face; without any corner sets there is nothing to find.
  const auto corners = std::size_t(std::count_if(parts_.cornerSets.begin(), parts_.cornerSets.end(),
                                                 [](TQ3AttributeSet set) { return set != nullptr; }));
  hasCornerSets_ = corners > 0;
  std::vector<TQ3Point3D>& points = tables_.mesh.points;
  points.reserve(std::size_t(n) + corners);
  std::vector<TQ3Uns32>& vertexOf = scratch_.vertexOf;
  vertexOf.clear();
  for (TQ3Uns32 v = 0; v < n; ++v) {
    const auto k = TQ3Uns32(points.size());
    tables_.AddPoint(parts_.points[v], parts_.vertexSets[v]);
    map_[v] = k;
    if (!hasCornerSets_) continue;
    vertexOf.push_back(k);
    // A copy of the vertex for each distinct corner set; a corner with its vertex's set reuses it.
    for (TQ3Uns32 i = parts_.vertexFaceStarts[v]; i < parts_.vertexFaceStarts[v + 1]; ++i) {
      const TQ3AttributeSet corner = CornerSet(v, parts_.vertexFaces[i]);
      if (!corner) continue;
      bool found = false;
      for (std::size_t j = k; j < points.size() && !found; ++j) found = tables_.VertexSet(j) == corner;
      if (!found) {
        tables_.AddPoint(TQ3Point3D(points[k]), corner);
        vertexOf.push_back(k);
      }
    }
  }
  if (points.size() > n) {
    tables_.cornerFlags.assign(points.size(), 0);
    for (TQ3Uns32 i = 0; i < n; ++i)
      if (map_[i] != kUnset) tables_.cornerFlags[map_[i]] = 1;
  }
  return true;
}

bool MeshToPolyhedron::ReuseContourEdges() {
  const Scratch::ContourEdges& last = scratch_.lastEdges;
  if (last.points != tables_.mesh.points.size() || last.corners != parts_.corners ||
      last.contourCorners != parts_.contourCorners || last.map != map_)
    return false;
  tables_.mesh.edges.assign(last.edges.begin(), last.edges.end());
  edgeStarts_.assign(last.starts.begin(), last.starts.end());
  edgesReused_ = true;
  return true;
}

void MeshToPolyhedron::KeepContourEdges() {
  Scratch::ContourEdges& last = scratch_.lastEdges;
  last.points = tables_.mesh.points.size();
  last.corners.assign(parts_.corners.begin(), parts_.corners.end());
  last.contourCorners.assign(parts_.contourCorners.begin(), parts_.contourCorners.end());
  last.map.assign(map_.begin(), map_.end());
  last.edges.assign(tables_.mesh.edges.begin(), tables_.mesh.edges.end());
  last.starts.assign(edgeStarts_.begin(), edgeStarts_.end());
  last.linked = false;
}

bool MeshToPolyhedron::CollectEdges() {
  const std::size_t count = parts_.edges.size() / 2;
  // Edges found from the contours depend on the corners, contours and vertex numbering alone.
  edgesFromContours_ = count == 0;
  if (count == 0 && ReuseContourEdges()) return true;
  // Where each vertex's run of edges (as their lower end) begins, so that finding an edge
  // searches its lower end's few edges rather than all of them.
  edgeStarts_.assign(tables_.mesh.points.size() + 1, 0);
  std::vector<TQ3TriMeshEdgeData>& edges = tables_.mesh.edges;
  if (count == 0) {
    // Without sets the edges are the contours' sides, each pair of vertices once: the sides are
    // put in runs by their lower vertex, then each short run in order without repeats.
    std::vector<std::pair<TQ3Uns32, TQ3Uns32>>& sides = scratch_.sides;
    std::vector<TQ3Uns32>& uppers = scratch_.uppers;
    std::vector<TQ3Uns32>& starts = edgeStarts_;
    sides.clear();
    sides.reserve(parts_.corners.size());
    // The loop reads the tables through plain pointers: it runs for every corner of the scene.
    const TQ3Uns32* corners = parts_.corners.data();
    const TQ3Uns32* map = map_.data();
    const std::size_t mapped = map_.size();
    TQ3Uns32* runs = starts.data();
    const auto mapVertex = [&](TQ3Uns32 vertex) { return vertex < mapped ? map[vertex] : kUnset; };
    for (std::size_t c = 0; c + 1 < parts_.contourCorners.size(); ++c) {
      const TQ3Uns32 first = parts_.contourCorners[c], end = parts_.contourCorners[c + 1];
      if (end - first < 2) continue;
      TQ3Uns32 a = mapVertex(corners[first]);
      if (a == kUnset) return false;
      for (TQ3Uns32 i = first; i < end; ++i) {
        const TQ3Uns32 b = i + 1 < end ? mapVertex(corners[i + 1]) : map[corners[first]];
        if (b == kUnset) return false;
        if (a != b) {
          const TQ3Uns32 lower = std::min(a, b);
          sides.emplace_back(lower, std::max(a, b));
          ++runs[lower + 1];
        }
        a = b;
      }
    }
    for (std::size_t v = 1; v < starts.size(); ++v) starts[v] += starts[v - 1];
    uppers.resize(sides.size());
    for (const auto& [lower, upper] : sides) uppers[starts[lower]++] = upper;
    // Most sides are met twice (once from each face): the runs are counted without repeats
    // first, so that the table the triangle mesh keeps is made no larger than it holds.
    std::size_t distinct = 0;
    TQ3Uns32 begin = 0;
    for (TQ3Uns32 lower = 0; lower + 1 < starts.size(); ++lower) {
      const TQ3Uns32 end = starts[lower];
      SortShortRun(uppers.data() + begin, uppers.data() + end);
      for (TQ3Uns32 i = begin; i < end; ++i) distinct += i == begin || uppers[i] != uppers[i - 1] ? 1 : 0;
      begin = end;
    }
    edges.reserve(distinct);
    begin = 0;
    for (TQ3Uns32 lower = 0; lower + 1 < starts.size(); ++lower) {
      const TQ3Uns32 end = starts[lower];
      for (TQ3Uns32 i = begin; i < end; ++i)
        if (i == begin || uppers[i] != uppers[i - 1]) edges.push_back({{lower, uppers[i]}, {kUnset, kUnset}});
      begin = end;
    }
    starts.assign(starts.size(), 0);
  } else {
    edges.reserve(count);
    for (std::size_t e = 0; e < count; ++e) {
      const TQ3Uns32 a = MapVertex(parts_.edges[2 * e]), b = MapVertex(parts_.edges[2 * e + 1]);
      if (a == kUnset || b == kUnset) return false;
      tables_.AddEdge(std::min(a, b), std::max(a, b), kUnset, kUnset, parts_.edgeSets[e]);
    }
  }
  // The mesh names each pair of vertices once, so any sort gives the one order.
  if (tables_.edgeSets.empty()) {
    if (count > 0) std::sort(edges.begin(), edges.end(), EdgeKeyLess);
  } else {
    std::vector<std::pair<TQ3TriMeshEdgeData, TQ3AttributeSet>> sorted(edges.size());
    for (std::size_t e = 0; e < edges.size(); ++e) sorted[e] = {edges[e], tables_.edgeSets[e]};
    std::sort(sorted.begin(), sorted.end(), [](const auto& x, const auto& y) { return EdgeKeyLess(x.first, y.first); });
    for (std::size_t e = 0; e < edges.size(); ++e) std::tie(edges[e], tables_.edgeSets[e]) = sorted[e];
  }
  for (const TQ3TriMeshEdgeData& edge : edges) ++edgeStarts_[edge.pointIndices[0] + 1];
  for (std::size_t v = 1; v < edgeStarts_.size(); ++v) edgeStarts_[v] += edgeStarts_[v - 1];
  if (count == 0) KeepContourEdges();
  return true;
}

bool MeshToPolyhedron::CountTriangles() {
  std::uint64_t total = 0;
  const auto faces = TQ3Uns32(parts_.faceContours.size() - 1);
  for (TQ3Uns32 f = 0; f < faces; ++f) {
    const TQ3Uns32 vertices = FaceCornersEnd(f) - FaceCornersBegin(f);
    const TQ3Uns32 contours = parts_.faceContours[f + 1] - parts_.faceContours[f];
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

// The vertex carrying the corner's set: the copy of the corner's vertex made for that set, or
// the vertex itself (which must be known).
TQ3Uns32 MeshToPolyhedron::FacePointOf(TQ3Uns32 corner, TQ3Uns32 face) const {
  const TQ3Uns32 vertex = MapVertex(parts_.corners[corner]);
  if (const TQ3AttributeSet set = CornerSet(parts_.corners[corner], face))
    for (std::size_t j = vertex; j < tables_.mesh.points.size(); ++j)
      if (tables_.VertexSet(j) == set) return TQ3Uns32(j);
  return vertex;
}

int MeshToPolyhedron::AddQuadFace(TQ3Uns32 face, std::vector<FacePoint>& points) {
  // Most faces of buildings are quadrilaterals without holes whose cut is known from their
  // corners alone: their two triangles are made here as the general path makes them (ear, then
  // the rest; each with its two contour edges from its first node; in the order of their first
  // points), without its work lists.
  const TQ3Uns32 begin = FaceCornersBegin(face);
  const std::vector<TQ3Point3D>& coordinates = tables_.mesh.points;
  TQ3Point3D corners[4];
  for (TQ3Uns32 i = 0; i < 4; ++i) {
    const TQ3Uns32 vertex = MapVertex(parts_.corners[begin + i]);
    if (vertex == kUnset) return -1;
    points.push_back({vertex, vertex, (i + 1) % 4});
    corners[i] = coordinates[vertex];
  }
  TQ3Vector3D normal{0, 0, 0};
  int axis = 2, orientation = 0;
  if (!D3ContourNormal(corners, 4, &normal)) return 0;
  DominantAxis(normal, &axis, &orientation);
  vlgeometry::Vector2 projected[4];
  for (int i = 0; i < 4; ++i) {
    float x = 0, y = 0;
    Project(corners[i], axis, &x, &y);
    projected[i] = {x, y};
  }
  if (!vlgeometry::QuadEarAtFirst(projected, orientation)) return 0;
  if (hasCornerSets_)
    for (TQ3Uns32 i = 0; i < 4; ++i) points[i].carrier = FacePointOf(begin + i, face);
  constexpr TQ3PolyhedronEdge kFirstTwo = kQ3PolyhedronEdge01 | kQ3PolyhedronEdge12;
  tables_.AddTriangle(1, 2, 3, kFirstTwo, parts_.faceSets[face]);
  tables_.AddTriangle(3, 0, 1, kFirstTwo, parts_.faceSets[face]);
  if (wantFaceFlags_) {
    tables_.faceFlags.push_back(1);
    tables_.faceFlags.push_back(0);
  }
  return 1;
}

bool MeshToPolyhedron::GatherFacePolygon(TQ3Uns32 face, ContourPool& pool, ContourPolygon& outer,
                                         std::vector<ContourPolygon>& holes, std::vector<FacePoint>& points) {
  // The face's points first, contour by contour (where each contour ends kept aside), then the
  // normal of the first contour, which decides the projection of them all.
  std::vector<TQ3Uns32>& ends = scratch_.ends;
  std::vector<TQ3Point3D>& first = scratch_.first;
  ends.clear();
  first.clear();
  const std::vector<TQ3Point3D>& coordinates = tables_.mesh.points;
  for (TQ3Uns32 c = parts_.faceContours[face]; c < parts_.faceContours[face + 1]; ++c) {
    const auto start = TQ3Uns32(points.size());
    for (TQ3Uns32 i = parts_.contourCorners[c]; i < parts_.contourCorners[c + 1]; ++i) {
      const TQ3Uns32 vertex = MapVertex(parts_.corners[i]);
      if (vertex == kUnset) return false;
      const auto index = TQ3Uns32(points.size());
      points.push_back({vertex, FacePointOf(i, face), index + 1});
      if (ends.empty()) first.push_back(coordinates[vertex]);
    }
    if (points.size() > start) points.back().next = start;
    ends.push_back(TQ3Uns32(points.size()));
  }
  TQ3Vector3D normal{0, 0, 0};
  int axis = 2, orientation = 0;
  if (!ends.empty() && D3ContourNormal(first.data(), first.size(), &normal)) DominantAxis(normal, &axis, &orientation);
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
      const TQ3Uns32 was[3] = {v[0], v[1], v[2]};
      for (int i = 0; i < 3; ++i) v[i] = was[(start + i) % 3];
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
  std::stable_sort(face.begin(), face.end(), [](const auto& x, const auto& y) {
    return TriangleOrderLess(x.first, x.second, y.first, y.second);
  });
  for (std::size_t i = faceStart; i < end; ++i) std::tie(triangles[i], flags[i]) = face[i - faceStart];
}

bool MeshToPolyhedron::LinkEdges() {
  std::vector<TQ3TriMeshEdgeData>& edgeTable = tables_.mesh.edges;
  const std::vector<TQ3TriMeshTriangleData>& triangleTable = tables_.mesh.triangles;
  // Links depend on the edges, the triangles and their flags alone: a mesh of the shape of the
  // one before (most are) takes its links.
  Scratch::ContourEdges& last = scratch_.lastEdges;
  if (edgesReused_ && last.linked && last.flags == tables_.edgeFlags && last.triangles.size() == triangleTable.size() &&
      std::memcmp(last.triangles.data(), triangleTable.data(), triangleTable.size() * sizeof(TQ3TriMeshTriangleData)) ==
          0) {
    edgeTable.assign(last.linkedEdges.begin(), last.linkedEdges.end());
    return true;
  }
  // Read through plain pointers: the tables do not grow here, and every triangle comes by.
  TQ3TriMeshEdgeData* const edges = edgeTable.data();
  const TQ3Uns32* const starts = edgeStarts_.data();
  const TQ3TriMeshTriangleData* const triangles = triangleTable.data();
  const TQ3PolyhedronEdge* const flags = tables_.edgeFlags.data();
  // Edges join vertices: a corner copy stands for the vertex it copies.
  const TQ3Uns32* const vertexOf = hasCornerSets_ ? scratch_.vertexOf.data() : nullptr;
  const std::size_t triangleEnd = triangleTable.size();
  for (std::size_t t = 0; t < triangleEnd; ++t) {
    const TQ3Uns32* v = triangles[t].pointIndices;
    for (int i = 0; i < 3; ++i) {
      if (!(flags[t] & (1u << i))) continue;
      TQ3Uns32 a = v[i], b = v[i == 2 ? 0 : i + 1];
      if (vertexOf) a = vertexOf[a], b = vertexOf[b];
      // The lower end's run holds a few edges, in order of their upper ends.
      const TQ3Uns32 lower = std::min(a, b), upper = std::max(a, b);
      TQ3TriMeshEdgeData* const end = edges + starts[lower + 1];
      TQ3TriMeshEdgeData* found = edges + starts[lower];
      while (found != end && found->pointIndices[1] < upper) ++found;
      // A contour edge the mesh does not list fails the conversion.
      if (found == end || found->pointIndices[1] != upper) return false;
      // An edge holds one triangle on each side. A second along the same side (faces wound
      // against their neighbours, both sides of a sheet, three faces on an edge) is not linked
      // to it: failing here would leave such an object out of everything that takes triangle
      // meshes only (a scene's drawing export), and nothing reads the links to rebuild faces.
      TQ3Uns32& slot = found->triangleIndices[a < b ? 0 : 1];
      if (slot == kUnset) slot = TQ3Uns32(t);
    }
  }
  if (edgesFromContours_) {
    last.linked = true;
    last.triangles.assign(triangleTable.begin(), triangleTable.end());
    last.flags.assign(tables_.edgeFlags.begin(), tables_.edgeFlags.end());
    last.linkedEdges.assign(edgeTable.begin(), edgeTable.end());
  }
  return true;
}

bool MeshToPolyhedron::BuildTriangles() {
  // One face's work lists, emptied for each face and kept for the next face and conversion.
  ContourPool& pool = scratch_.pool;
  std::vector<ContourPolygon>& holes = scratch_.holes;
  std::vector<ContourPolygon>& polygons = scratch_.polygons;
  std::vector<FacePoint>& points = scratch_.points;
  const auto faces = TQ3Uns32(parts_.faceContours.size() - 1);
  for (TQ3Uns32 f = 0; f < faces; ++f) {
    const TQ3Uns32 faceVertices = FaceCornersEnd(f) - FaceCornersBegin(f);
    points.clear();
    const std::size_t start = tables_.mesh.triangles.size();
    if (faceVertices == 4 && parts_.faceContours[f + 1] - parts_.faceContours[f] == 1) {
      const int quad = AddQuadFace(f, points);
      if (quad < 0) return false;
      if (quad > 0) {
        RemapToCarriers(start, points);
        continue;
      }
      points.clear();
    }
    pool.Clear();
    pool.Reserve(3 * faceVertices + 8);
    ContourPolygon outer;
    holes.clear();
    polygons.clear();
    points.reserve(faceVertices);
    if (!GatherFacePolygon(f, pool, outer, holes, points)) return false;
    if (!vlgeometry::Triangulate(pool, outer, polygons, holes)) return false;
    const std::size_t faceStart = tables_.mesh.triangles.size();
    if (!AddFaceTriangles(pool, polygons, points, parts_.faceSets[f])) return false;
    if (wantFaceFlags_ && faceStart < tables_.faceFlags.size()) tables_.faceFlags[faceStart] = 1;
    SortFaceTriangles(faceStart);
    RemapToCarriers(faceStart, points);
  }
  return LinkEdges();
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
  D3ConversionElementsUndo undo(polyhedron.Get());
  if (!tables_.cornerFlags.empty() && !D3AttachElement<D3CornerDataElement>(polyhedron.Get(), tables_.cornerFlags))
    return nullptr;
  if (!tables_.faceFlags.empty() && !D3AttachElement<D3FaceDataElement>(polyhedron.Get(), tables_.faceFlags))
    return nullptr;
  undo.Keep();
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
    if (!work.ReadParts() || !work.CollectVertices() || !work.CollectEdges() || !work.CountTriangles() ||
        !work.BuildTriangles())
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
