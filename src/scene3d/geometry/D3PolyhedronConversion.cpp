#include "geometry/D3PolyhedronConversion.h"

#include <algorithm>
#include <new>
#include <vector>

#include "D3HandleClasses.h"
#include "Q3Math.h"
#include "elements/D3CustomElements.h"
#include "geometry/D3AttributeArray.h"
#include "geometry/D3GeometryWork.h"

namespace {

constexpr TQ3Uns32 kNone = 0xFFFFFFFFu;

// The polyhedron's data and the program's elements on it, checked against each other: the data
// may come from a file, so every index and every element's length is outside input.
struct PolyhedronInput {
  TQ3PolyhedronData d{};
  bool read = false;
  bool owned = false;  // d is a copy the library made, released with the input
  D3FlagArray cornerFlags;
  D3FlagArray faceFlags;

  explicit PolyhedronInput(TQ3GeometryObject polyhedron) {
    read = owned = Q3Polyhedron_GetData(polyhedron, &d) == kQ3Success;
    D3ReadElement<D3CornerDataElement>(polyhedron, &cornerFlags);
    D3ReadElement<D3FaceDataElement>(polyhedron, &faceFlags);
  }
  // Data that are not a polyhedron yet, with the flags its elements would hold.
  PolyhedronInput(const TQ3PolyhedronData& data, const D3FlagArray& corners, const D3FlagArray& faces)
      : d(data), read(true), cornerFlags(corners), faceFlags(faces) {}
  PolyhedronInput(const PolyhedronInput&) = delete;
  PolyhedronInput& operator=(const PolyhedronInput&) = delete;
  ~PolyhedronInput() {
    if (owned) Q3Polyhedron_EmptyData(&d);
  }

  bool Consistent() const {
    if (!read) return false;
    if (!cornerFlags.empty() && cornerFlags.size() != d.numVertices) return false;
    if (!faceFlags.empty() && faceFlags.size() != d.numTriangles) return false;
    for (TQ3Uns32 t = 0; t < d.numTriangles; ++t)
      for (TQ3Uns32 v : d.triangles[t].vertexIndices)
        if (v >= d.numVertices) return false;
    for (TQ3Uns32 e = 0; e < d.numEdges; ++e)
      for (TQ3Uns32 v : d.edges[e].vertexIndices)
        if (v >= d.numVertices) return false;
    return true;
  }
  bool StartsFace(TQ3Uns32 t) const { return faceFlags.empty() || faceFlags[t] == 1; }
};

// ---- Polyhedron to mesh ----

class PolyhedronToMesh {
 public:
  PolyhedronToMesh(const PolyhedronInput& in, TQ3GeometryObject mesh) : in_(in), mesh_(mesh) {}
  bool MakeVertices();
  bool MakeFaces();
  void GiveEdgeSets();

 private:
  bool CloseContour(TQ3AttributeSet faceSet);

  const PolyhedronInput& in_;
  TQ3GeometryObject mesh_;
  std::vector<TQ3MeshVertex> meshVertices_;  // per polyhedron vertex: its mesh vertex
  std::vector<TQ3Uns32> chain_;
  TQ3MeshFace face_ = nullptr;  // the mesh face of the face being rebuilt, once its outer contour closed
};

bool PolyhedronToMesh::MakeVertices() {
  meshVertices_.assign(in_.d.numVertices, nullptr);
  TQ3MeshVertex last = nullptr;
  for (TQ3Uns32 i = 0; i < in_.d.numVertices; ++i) {
    if (in_.cornerFlags.empty() || in_.cornerFlags[i] == 1) {
      last = Q3Mesh_VertexNew(mesh_, &in_.d.vertices[i]);
      if (!last) return false;
    } else if (!last) {
      return false;  // a corner copy of no vertex
    }
    meshVertices_[i] = last;
  }
  return true;
}

bool PolyhedronToMesh::CloseContour(TQ3AttributeSet faceSet) {
  std::vector<TQ3MeshVertex> ring;
  ring.reserve(chain_.size());
  for (TQ3Uns32 v : chain_) ring.push_back(meshVertices_[v]);
  TQ3MeshFace made = Q3Mesh_FaceNew(mesh_, TQ3Uns32(ring.size()), ring.data(), face_ ? nullptr : faceSet);
  if (!made) return false;
  if (!face_)
    face_ = made;
  else if (!Q3Mesh_FaceToContour(mesh_, face_, made))
    return false;
  for (TQ3Uns32 v : chain_)
    if (!in_.cornerFlags.empty() && in_.cornerFlags[v] == 0)
      Q3Mesh_SetCornerAttributeSet(mesh_, meshVertices_[v], face_, in_.d.vertices[v].attributeSet);
  chain_.clear();
  return true;
}

bool PolyhedronToMesh::MakeFaces() {
  TQ3AttributeSet faceSet = nullptr;
  for (TQ3Uns32 t = 0; t < in_.d.numTriangles; ++t) {
    const TQ3PolyhedronTriangleData& tri = in_.d.triangles[t];
    if (in_.StartsFace(t)) {
      if (!chain_.empty()) return false;
      face_ = nullptr;
      faceSet = nullptr;
    }
    for (int i = 0; i < 3; ++i) {
      if (!(tri.edgeFlag & (1u << i))) continue;
      const TQ3Uns32 p = tri.vertexIndices[i], q = tri.vertexIndices[(i + 1) % 3];
      if (chain_.empty()) {
        chain_.push_back(p);
        chain_.push_back(q);
        if (!face_) faceSet = tri.triangleAttributeSet;
      } else if (p != chain_.back()) {
        return false;
      } else if (q != chain_.front()) {
        chain_.push_back(q);
      } else if (!CloseContour(faceSet)) {
        return false;
      }
    }
  }
  return chain_.empty();
}

void PolyhedronToMesh::GiveEdgeSets() {
  for (TQ3Uns32 e = 0; e < in_.d.numEdges; ++e) {
    const TQ3PolyhedronEdgeData& edge = in_.d.edges[e];
    if (!edge.edgeAttributeSet) continue;
    TQ3MeshVertex a = meshVertices_[edge.vertexIndices[0]], b = meshVertices_[edge.vertexIndices[1]];
    TQ3MeshIterator it;
    for (TQ3MeshEdge m = Q3Mesh_FirstVertexEdge(a, &it); m; m = Q3Mesh_NextVertexEdge(&it)) {
      TQ3MeshVertex v1 = nullptr, v2 = nullptr;
      Q3Mesh_GetEdgeVertices(mesh_, m, &v1, &v2);
      if ((v1 == a && v2 == b) || (v1 == b && v2 == a)) {
        Q3Mesh_SetEdgeAttributeSet(mesh_, m, edge.edgeAttributeSet);
        break;
      }
    }
  }
}

// ---- Polyhedron to triangle mesh ----

// The attribute arrays of one kind of element and their use flags.
struct AttributeColumns {
  D3AttributeArrayList list;
  D3FlagArray useFlags;

  // The types of every set; the use-flag matrix when some element lacks some type.
  template <class SetOf>
  void Collect(TQ3Uns32 elements, TQ3Uns32 flagRows, TQ3Uns32 dataCount, SetOf setOf) {
    std::uint64_t counter = 0;
    for (TQ3Uns32 i = 0; i < elements; ++i) CollectAttributeTypes(setOf(i), dataCount, list, &counter);
    const std::uint64_t cells = std::uint64_t(flagRows) * list.size();
    if (counter < cells) useFlags.assign(std::size_t(cells), 0);
  }
  std::vector<TQ3TriMeshAttributeData> Records() const {
    std::vector<TQ3TriMeshAttributeData> records;
    for (const D3AttributeArray& a : list) records.push_back(a.Record());
    return records;
  }
};

// Edges from the triangles' flags when the polyhedron lists none: each flagged side once, the
// triangle on each of its sides merged into one record.
std::vector<TQ3TriMeshEdgeData> EdgesFromFlags(const TQ3PolyhedronData& d) {
  std::vector<TQ3TriMeshEdgeData> edges;
  for (TQ3Uns32 t = 0; t < d.numTriangles; ++t) {
    const TQ3PolyhedronTriangleData& tri = d.triangles[t];
    for (int i = 0; i < 3; ++i) {
      if (!(tri.edgeFlag & (1u << i))) continue;
      const TQ3Uns32 a = tri.vertexIndices[i], b = tri.vertexIndices[(i + 1) % 3];
      const TQ3Uns32 lo = std::min(a, b), hi = std::max(a, b);
      edges.push_back(a <= b ? TQ3TriMeshEdgeData{{lo, hi}, {t, kNone}} : TQ3TriMeshEdgeData{{lo, hi}, {kNone, t}});
    }
  }
  std::stable_sort(edges.begin(), edges.end(), [](const TQ3TriMeshEdgeData& x, const TQ3TriMeshEdgeData& y) {
    if (x.pointIndices[0] != y.pointIndices[0]) return x.pointIndices[0] < y.pointIndices[0];
    return x.pointIndices[1] < y.pointIndices[1];
  });
  std::vector<TQ3TriMeshEdgeData> merged;
  for (const TQ3TriMeshEdgeData& e : edges) {
    if (!merged.empty() && merged.back().pointIndices[0] == e.pointIndices[0] &&
        merged.back().pointIndices[1] == e.pointIndices[1]) {
      if (e.triangleIndices[0] != kNone)
        merged.back().triangleIndices[0] = e.triangleIndices[0];
      else
        merged.back().triangleIndices[1] = e.triangleIndices[1];
    } else {
      merged.push_back(e);
    }
  }
  return merged;
}

TQ3GeometryObject NewTriMesh(const PolyhedronInput& in, D3FlagArray* vertexUse, D3FlagArray* edgeUse,
                             D3FlagArray* faceUse, D3UnsignedArray* endCaps) {
  const TQ3PolyhedronData& d = in.d;
  std::vector<TQ3Point3D> points;
  points.reserve(d.numVertices);
  for (TQ3Uns32 i = 0; i < d.numVertices; ++i) points.push_back(d.vertices[i].point);

  AttributeColumns vertex;
  vertex.Collect(d.numVertices, d.numVertices, d.numVertices, [&](TQ3Uns32 i) { return d.vertices[i].attributeSet; });
  for (TQ3Uns32 i = 0; i < d.numVertices; ++i)
    FillAttributeValues(d.vertices[i].attributeSet, i, vertex.list, i, vertex.useFlags, nullptr);

  std::vector<TQ3TriMeshEdgeData> edges;
  AttributeColumns edge;
  if (d.numEdges > 0) {
    edges.reserve(d.numEdges);
    for (TQ3Uns32 e = 0; e < d.numEdges; ++e)
      edges.push_back({{d.edges[e].vertexIndices[0], d.edges[e].vertexIndices[1]},
                       {d.edges[e].triangleIndices[0], d.edges[e].triangleIndices[1]}});
    edge.Collect(d.numEdges, d.numEdges, d.numEdges, [&](TQ3Uns32 e) { return d.edges[e].edgeAttributeSet; });
    for (TQ3Uns32 e = 0; e < d.numEdges; ++e)
      FillAttributeValues(d.edges[e].edgeAttributeSet, e, edge.list, e, edge.useFlags, nullptr);
  } else {
    const bool allFlagged = std::all_of(d.triangles, d.triangles + d.numTriangles,
                                        [](const TQ3PolyhedronTriangleData& t) { return t.edgeFlag == 7; });
    if (!allFlagged) edges = EdgesFromFlags(d);
  }

  std::vector<TQ3TriMeshTriangleData> triangles;
  triangles.reserve(d.numTriangles);
  std::vector<TQ3Uns32> faceStarts;
  for (TQ3Uns32 t = 0; t < d.numTriangles; ++t) {
    const TQ3PolyhedronTriangleData& tri = d.triangles[t];
    triangles.push_back({{tri.vertexIndices[0], tri.vertexIndices[1], tri.vertexIndices[2]}});
    if (in.StartsFace(t)) faceStarts.push_back(t);
  }
  const auto faceCount = TQ3Uns32(faceStarts.size());
  AttributeColumns face;
  face.Collect(faceCount, faceCount, d.numTriangles,
               [&](TQ3Uns32 f) { return d.triangles[faceStarts[f]].triangleAttributeSet; });
  for (TQ3Uns32 f = 0; f < faceCount; ++f) {
    const TQ3Uns32 end = f + 1 < faceCount ? faceStarts[f + 1] : d.numTriangles;
    for (TQ3Uns32 t = faceStarts[f]; t < end; ++t)
      FillAttributeValues(d.triangles[t].triangleAttributeSet, t, face.list, f, face.useFlags, endCaps);
  }

  const std::vector<TQ3TriMeshAttributeData> vertexRecords = vertex.Records(), edgeRecords = edge.Records(),
                                             faceRecords = face.Records();
  TQ3TriMeshData data{};
  data.triMeshAttributeSet = d.polyhedronAttributeSet;
  data.numTriangles = TQ3Uns32(triangles.size());
  data.triangles = triangles.data();
  data.numTriangleAttributeTypes = TQ3Uns32(faceRecords.size());
  data.triangleAttributeTypes = faceRecords.empty() ? nullptr : const_cast<TQ3TriMeshAttributeData*>(faceRecords.data());
  data.numEdges = TQ3Uns32(edges.size());
  data.edges = edges.empty() ? nullptr : edges.data();
  data.numEdgeAttributeTypes = TQ3Uns32(edgeRecords.size());
  data.edgeAttributeTypes = edgeRecords.empty() ? nullptr : const_cast<TQ3TriMeshAttributeData*>(edgeRecords.data());
  data.numPoints = TQ3Uns32(points.size());
  data.points = points.data();
  data.numVertexAttributeTypes = TQ3Uns32(vertexRecords.size());
  data.vertexAttributeTypes =
      vertexRecords.empty() ? nullptr : const_cast<TQ3TriMeshAttributeData*>(vertexRecords.data());
  if (!points.empty()) Q3BoundingBox_SetFromPoints3D(&data.bBox, points.data(), data.numPoints, sizeof(TQ3Point3D));
  *vertexUse = std::move(vertex.useFlags);
  *edgeUse = std::move(edge.useFlags);
  *faceUse = std::move(face.useFlags);
  return Q3TriMesh_New(&data);
}

}  // namespace

bool D3PolyhedronConvertToMesh(D3Object& handle) {
  if (!handle.IsType(kQ3GeometryTypePolyhedron)) return false;
  try {
    const PolyhedronInput in(handle.Get());
    if (!in.Consistent()) return false;
    D3SharedRef mesh(Q3Mesh_New());
    if (!mesh) return false;
    Q3Mesh_DelayUpdates(mesh.Get());
    PolyhedronToMesh work(in, mesh.Get());
    if (!work.MakeVertices() || !work.MakeFaces()) return false;
    work.GiveEdgeSets();
    Q3Mesh_ResumeUpdates(mesh.Get());
    if (in.d.polyhedronAttributeSet) Q3Geometry_SetAttributeSet(mesh.Get(), in.d.polyhedronAttributeSet);
    if (!D3CarryShapeSet(handle.Get(), mesh.Get())) return false;
    handle.Replace(mesh.Detach());
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

namespace {

// The triangle mesh of the input with every element on it and a copy of the source's shape set;
// null when the library refuses any of it.
TQ3GeometryObject TriMeshOf(const PolyhedronInput& in, TQ3GeometryObject shapeSource) {
  D3FlagArray vertexUse, edgeUse, faceUse;
  D3UnsignedArray endCaps;
  D3SharedRef triMesh(NewTriMesh(in, &vertexUse, &edgeUse, &faceUse, &endCaps));
  if (!triMesh) return nullptr;
  TQ3GeometryObject t = triMesh.Get();
  if (!D3CarryShapeSet(shapeSource, t) ||
      (!in.cornerFlags.empty() && !D3AttachElement<D3CornerDataElement>(t, in.cornerFlags)) ||
      (!in.faceFlags.empty() && !D3AttachElement<D3FaceDataElement>(t, in.faceFlags)) ||
      (!vertexUse.empty() && !D3AttachElement<D3VertexAttributeDataElement>(t, vertexUse)) ||
      (!edgeUse.empty() && !D3AttachElement<D3EdgeAttributeDataElement>(t, edgeUse)) ||
      (!faceUse.empty() && !D3AttachElement<D3FaceAttributeDataElement>(t, faceUse)) ||
      (!endCaps.empty() && !D3AttachElement<D3EndCapArrayElement>(t, endCaps)))
    return nullptr;
  return triMesh.Detach();
}

}  // namespace

bool D3PolyhedronConvertToTriMesh(D3Object& handle) {
  if (!handle.IsType(kQ3GeometryTypePolyhedron)) return false;
  try {
    const PolyhedronInput in(handle.Get());
    if (!in.Consistent()) return false;
    // Every element goes on before the handle changes, so a refusal leaves the polyhedron.
    TQ3GeometryObject triMesh = TriMeshOf(in, handle.Get());
    if (!triMesh) return false;
    handle.Replace(triMesh);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

TQ3GeometryObject D3TriMeshOfPolyhedronData(const TQ3PolyhedronData& data, const D3FlagArray& cornerFlags,
                                            const D3FlagArray& faceFlags, TQ3GeometryObject shapeSource) {
  const PolyhedronInput in(data, cornerFlags, faceFlags);
  return in.Consistent() ? TriMeshOf(in, shapeSource) : nullptr;
}
