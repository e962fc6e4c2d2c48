/*
 * Rebuilds a polyhedron as a mesh or as a triangle mesh and puts the result in the handle. Both
 * conversions first read the polyhedron and its flag elements into one input object and check them
 * together. The mesh path makes vertices, then faces by chaining flagged triangle sides into
 * closed contours, then edge attribute sets, each step relying on the one before. The triangle
 * mesh path copies the data into tables, turns attribute sets into arrays and attaches elements
 * for what arrays cannot express. The handle is replaced only as the last step, so a failure
 * leaves the polyhedron in it.
 */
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

// Fills the side of an edge record on which no triangle was found.
constexpr TQ3Uns32 kNone = 0xFFFFFFFFu;

// The polyhedron's data and the program's elements on it, checked against each other: the data
// may come from a file, so every index and every element's length is outside input.
struct PolyhedronInput {
  // Filled by the read and emptied in the destructor only if that read succeeded. Attribute sets
  // reached through it are borrowed, so this object must outlive whatever uses them.
  TQ3PolyhedronData d{};
  bool read = false;
  // One flag per vertex: 1 for a vertex of its own, 0 for a copy of the nearest earlier vertex
  // flagged 1. Empty when there are no copies.
  D3FlagArray cornerFlags;
  D3FlagArray faceFlags;

  explicit PolyhedronInput(TQ3GeometryObject polyhedron) {
    read = Q3Polyhedron_GetData(polyhedron, &d) == kQ3Success;
    D3ReadElement<D3CornerDataElement>(polyhedron, &cornerFlags);
    D3ReadElement<D3FaceDataElement>(polyhedron, &faceFlags);
  }
  PolyhedronInput(const PolyhedronInput&) = delete;
  PolyhedronInput& operator=(const PolyhedronInput&) = delete;
  ~PolyhedronInput() {
    if (read) Q3Polyhedron_EmptyData(&d);
  }

  // Must hold before the vertex indices or flags are used, since the later loops index arrays with
  // them unchecked. An empty flag array passes and has its own meaning, while a non-empty one must
  // match its count exactly.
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
  // Without face flags each triangle is a face by itself.
  bool StartsFace(TQ3Uns32 t) const { return faceFlags.empty() || faceFlags[t] == 1; }
};

// ---- Polyhedron to mesh ----

class PolyhedronToMesh {
 public:
  // Keeps a reference to the input and does not own the mesh, so both must outlive this object.
  // MakeVertices, MakeFaces and GiveEdgeSets have to run in that order.
  PolyhedronToMesh(const PolyhedronInput& in, TQ3GeometryObject mesh) : in_(in), mesh_(mesh) {}
  bool MakeVertices();
  bool MakeFaces();
  void GiveEdgeSets();

 private:
  bool CloseContour(TQ3AttributeSet faceSet);

  const PolyhedronInput& in_;
  TQ3GeometryObject mesh_;
  std::vector<TQ3MeshVertex> meshVertices_;  // per polyhedron vertex: its mesh vertex
  // The contour being followed, as polyhedron vertex indices in order. The first index is not
  // repeated at the end, and an empty chain means no contour is open.
  std::vector<TQ3Uns32> chain_;
  TQ3MeshFace face_ = nullptr;  // the mesh face of the face being rebuilt, once its outer contour closed
};

// Copies share the mesh vertex of the original before them: flags 1, 0, 0, 1 make two mesh
// vertices A and B and the map A, A, A, B.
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

// Turns the finished chain into a mesh face. The first contour of a face becomes the face itself;
// a later one is made as a face too and then handed to the first as a further contour.
bool PolyhedronToMesh::CloseContour(TQ3AttributeSet faceSet) {
  std::vector<TQ3MeshVertex> ring;
  ring.reserve(chain_.size());
  for (TQ3Uns32 v : chain_) ring.push_back(meshVertices_[v]);
  // Only the outer contour carries the face's attribute set, as later ones stop being faces of
  // their own.
  TQ3MeshFace made = Q3Mesh_FaceNew(mesh_, TQ3Uns32(ring.size()), ring.data(), face_ ? nullptr : faceSet);
  if (!made) return false;
  if (!face_)
    face_ = made;
  else if (!Q3Mesh_FaceToContour(mesh_, face_, made))
    return false;
  // A corner is named by its vertex and its face, so corner sets can be given only now that the
  // face exists. A copy's set goes to the corner; an original's set already went in with its
  // vertex.
  for (TQ3Uns32 v : chain_)
    if (!in_.cornerFlags.empty() && in_.cornerFlags[v] == 0)
      Q3Mesh_SetCornerAttributeSet(mesh_, meshVertices_[v], face_, in_.d.vertices[v].attributeSet);
  chain_.clear();
  return true;
}

// Joins the flagged sides of a face's triangles into contours. A quad cut into (0,1,2) with flags
// 3 and (0,2,3) with flags 6 gives sides 0-1, 1-2, 2-3 and 3-0: the chain grows to 0, 1, 2, 3 and
// the last side, returning to 0, closes it.
bool PolyhedronToMesh::MakeFaces() {
  TQ3AttributeSet faceSet = nullptr;
  for (TQ3Uns32 t = 0; t < in_.d.numTriangles; ++t) {
    const TQ3PolyhedronTriangleData& tri = in_.d.triangles[t];
    if (in_.StartsFace(t)) {
      // A contour may not run on into the next face, so a chain still open here refuses the
      // polyhedron.
      if (!chain_.empty()) return false;
      face_ = nullptr;
      faceSet = nullptr;
    }
    for (int i = 0; i < 3; ++i) {
      // An unflagged side is a cut inside the face and belongs to no contour.
      if (!(tri.edgeFlag & (1u << i))) continue;
      const TQ3Uns32 p = tri.vertexIndices[i], q = tri.vertexIndices[(i + 1) % 3];
      if (chain_.empty()) {
        chain_.push_back(p);
        chain_.push_back(q);
        // The face's set comes from the triangle that opens its outer contour; contours after it
        // leave the set as it is.
        if (!face_) faceSet = tri.triangleAttributeSet;
      } else if (p != chain_.back()) {
        // Sides must arrive in contour order, each starting where the last one ended. They are not
        // searched for or sorted.
        return false;
      } else if (q != chain_.front()) {
        chain_.push_back(q);
      } else if (!CloseContour(faceSet)) {
        return false;
      }
    }
  }
  // A chain left over after the last triangle is a contour that never closed.
  return chain_.empty();
}

// Runs after the faces, because the mesh's edges come into being with them. An edge whose two
// vertices are joined by no mesh edge is passed over without failing.
void PolyhedronToMesh::GiveEdgeSets() {
  for (TQ3Uns32 e = 0; e < in_.d.numEdges; ++e) {
    const TQ3PolyhedronEdgeData& edge = in_.d.edges[e];
    if (!edge.edgeAttributeSet) continue;
    TQ3MeshVertex a = meshVertices_[edge.vertexIndices[0]], b = meshVertices_[edge.vertexIndices[1]];
    TQ3MeshIterator it;
    for (TQ3MeshEdge m = Q3Mesh_FirstVertexEdge(a, &it); m; m = Q3Mesh_NextVertexEdge(&it)) {
      TQ3MeshVertex v1 = nullptr, v2 = nullptr;
      Q3Mesh_GetEdgeVertices(mesh_, m, &v1, &v2);
      // The mesh may hold the edge in either direction, so both orders of its ends match.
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
    // Widened before multiplying, so a large count of rows and types cannot wrap in 32 bits.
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
std::vector<TQ3TriMeshEdgeData> EdgesFromFlags(const D3TriangleTables& tables) {
  const std::vector<TQ3TriMeshTriangleData>& triangles = tables.mesh.triangles;
  std::vector<TQ3TriMeshEdgeData> edges;
  for (TQ3Uns32 t = 0; t < triangles.size(); ++t) {
    const TQ3Uns32* v = triangles[t].pointIndices;
    for (int i = 0; i < 3; ++i) {
      if (!(tables.edgeFlags[t] & (1u << i))) continue;
      const TQ3Uns32 a = v[i], b = v[(i + 1) % 3];
      const TQ3Uns32 lo = std::min(a, b), hi = std::max(a, b);
      // The slot tells the direction: the first is for a triangle walking from the lower index to
      // the higher, the second for the opposite way.
      edges.push_back(a <= b ? TQ3TriMeshEdgeData{{lo, hi}, {t, kNone}} : TQ3TriMeshEdgeData{{lo, hi}, {kNone, t}});
    }
  }
  // Being stable, the sort keeps records of the same two points in triangle order, which makes the
  // merge below predictable.
  std::stable_sort(edges.begin(), edges.end(), [](const TQ3TriMeshEdgeData& x, const TQ3TriMeshEdgeData& y) {
    if (x.pointIndices[0] != y.pointIndices[0]) return x.pointIndices[0] < y.pointIndices[0];
    return x.pointIndices[1] < y.pointIndices[1];
  });
  std::vector<TQ3TriMeshEdgeData> merged;
  for (const TQ3TriMeshEdgeData& e : edges) {
    if (!merged.empty() && merged.back().pointIndices[0] == e.pointIndices[0] &&
        merged.back().pointIndices[1] == e.pointIndices[1]) {
      // When several triangles walk the same side in the same direction, the last one keeps the
      // slot.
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

// What the triangle mesh's arrays lose, recorded in elements.
struct LostInArrays {
  // Each array stays empty when its arrays lose nothing, and the caller then attaches no element
  // for it.
  D3FlagArray vertexUse, edgeUse, faceUse;
  D3UnsignedArray endCaps;
};

// The triangle mesh of the tables, which it takes over (untouched when refused: null).
TQ3GeometryObject NewTriMesh(D3TriangleTables& tables, LostInArrays* lost) {
  const auto pointCount = TQ3Uns32(tables.mesh.points.size());
  AttributeColumns vertex;
  if (!tables.vertexSets.empty()) {
    vertex.Collect(pointCount, pointCount, pointCount, [&](TQ3Uns32 i) { return tables.vertexSets[i]; });
    for (TQ3Uns32 i = 0; i < pointCount; ++i)
      FillAttributeValues(tables.vertexSets[i], i, vertex.list, i, vertex.useFlags, nullptr);
  }

  // Without edges of its own the mesh gets those of the triangles' flags, handed back if refused.
  std::vector<TQ3TriMeshEdgeData> derived;
  AttributeColumns edge;
  const auto edgeCount = TQ3Uns32(tables.mesh.edges.size());
  if (edgeCount > 0) {
    if (!tables.edgeSets.empty()) {
      edge.Collect(edgeCount, edgeCount, edgeCount, [&](TQ3Uns32 e) { return tables.edgeSets[e]; });
      for (TQ3Uns32 e = 0; e < edgeCount; ++e)
        FillAttributeValues(tables.edgeSets[e], e, edge.list, e, edge.useFlags, nullptr);
    }
  } else if (!std::all_of(tables.edgeFlags.begin(), tables.edgeFlags.end(),
                          [](TQ3PolyhedronEdge f) { return f == 7; })) {
    derived = EdgesFromFlags(tables);
  }

  const auto triangleCount = TQ3Uns32(tables.mesh.triangles.size());
  AttributeColumns face;
  if (!tables.triangleSets.empty()) {
    // A face has a triangle at least: the list is given that room, kept for the next mesh.
    thread_local std::vector<TQ3Uns32> faceStarts;
    faceStarts.clear();
    faceStarts.reserve(triangleCount);
    for (TQ3Uns32 t = 0; t < triangleCount; ++t)
      if (tables.StartsFace(t)) faceStarts.push_back(t);
    const auto faceCount = TQ3Uns32(faceStarts.size());
    // Types are gathered from the first triangle of each face, which speaks for the whole face.
    // The arrays still have room for every triangle, while the use flags have one row per face.
    face.Collect(faceCount, faceCount, triangleCount, [&](TQ3Uns32 f) { return tables.triangleSets[faceStarts[f]]; });
    for (TQ3Uns32 f = 0; f < faceCount; ++f) {
      const TQ3Uns32 end = f + 1 < faceCount ? faceStarts[f + 1] : triangleCount;
      for (TQ3Uns32 t = faceStarts[f]; t < end; ++t) {
        // With no arrays to fill, a set met again in its face only says again whether it ends a cap.
        if (face.list.empty() && t > faceStarts[f] && tables.triangleSets[t] == tables.triangleSets[t - 1]) continue;
        // The value goes to the triangle's own entry t, the use flag to the row of its face f.
        FillAttributeValues(tables.triangleSets[t], t, face.list, f, face.useFlags, &lost->endCaps);
      }
    }
  }

  // These vectors must live until the mesh has been created, because data points into their
  // storage.
  const std::vector<TQ3TriMeshAttributeData> vertexRecords = vertex.Records(), edgeRecords = edge.Records(),
                                             faceRecords = face.Records();
  TQ3TriMeshData data{};
  data.triMeshAttributeSet = tables.attributeSet;
  data.numTriangleAttributeTypes = TQ3Uns32(faceRecords.size());
  data.triangleAttributeTypes =
      faceRecords.empty() ? nullptr : const_cast<TQ3TriMeshAttributeData*>(faceRecords.data());
  data.numEdgeAttributeTypes = TQ3Uns32(edgeRecords.size());
  data.edgeAttributeTypes = edgeRecords.empty() ? nullptr : const_cast<TQ3TriMeshAttributeData*>(edgeRecords.data());
  data.numVertexAttributeTypes = TQ3Uns32(vertexRecords.size());
  data.vertexAttributeTypes =
      vertexRecords.empty() ? nullptr : const_cast<TQ3TriMeshAttributeData*>(vertexRecords.data());
  // Without points the box stays zeroed from the initialisation of data.
  if (pointCount > 0)
    Q3BoundingBox_SetFromPoints3D(&data.bBox, tables.mesh.points.data(), pointCount, sizeof(TQ3Point3D));
  // Edges are derived only when the tables had none, so swapping a second time after a refusal
  // gives the tables their empty list back.
  if (!derived.empty()) tables.mesh.edges.swap(derived);
  TQ3GeometryObject triMesh = Q3TriMesh_NewFromTables(&tables.mesh, &data);
  if (!triMesh) {
    if (!derived.empty()) tables.mesh.edges.swap(derived);
    return nullptr;
  }
  tables.taken = true;
  lost->vertexUse = std::move(vertex.useFlags);
  lost->edgeUse = std::move(edge.useFlags);
  lost->faceUse = std::move(face.useFlags);
  return triMesh;
}

// The tables of the polyhedron's data; its attribute sets stay the input's.
void TablesOf(const PolyhedronInput& in, D3TriangleTables& tables) {
  const TQ3PolyhedronData& d = in.d;
  tables.mesh.points.reserve(d.numVertices);
  for (TQ3Uns32 i = 0; i < d.numVertices; ++i) tables.AddPoint(d.vertices[i].point, d.vertices[i].attributeSet);
  tables.mesh.edges.reserve(d.numEdges);
  for (TQ3Uns32 e = 0; e < d.numEdges; ++e) {
    const TQ3PolyhedronEdgeData& edge = d.edges[e];
    tables.AddEdge(edge.vertexIndices[0], edge.vertexIndices[1], edge.triangleIndices[0], edge.triangleIndices[1],
                   edge.edgeAttributeSet);
  }
  tables.mesh.triangles.reserve(d.numTriangles);
  tables.edgeFlags.reserve(d.numTriangles);
  for (TQ3Uns32 t = 0; t < d.numTriangles; ++t) {
    const TQ3PolyhedronTriangleData& tri = d.triangles[t];
    tables.AddTriangle(tri.vertexIndices[0], tri.vertexIndices[1], tri.vertexIndices[2], tri.edgeFlag,
                       tri.triangleAttributeSet);
  }
  tables.cornerFlags = in.cornerFlags;
  tables.faceFlags = in.faceFlags;
  tables.attributeSet = d.polyhedronAttributeSet;
}

}  // namespace

// Returns false for another type of geometry, inconsistent data, a broken contour or lack of
// memory. A half-built mesh is held by its own reference and never reaches the handle.
bool D3PolyhedronConvertToMesh(D3Object& handle) {
  if (!handle.IsType(kQ3GeometryTypePolyhedron)) return false;
  try {
    const PolyhedronInput in(handle.Get());
    if (!in.Consistent()) return false;
    D3SharedRef mesh(Q3Mesh_New());
    if (!mesh) return false;
    // Updates are held back while vertices, faces and edge sets are added one by one, and resumed
    // once the mesh is complete.
    Q3Mesh_DelayUpdates(mesh.Get());
    PolyhedronToMesh work(in, mesh.Get());
    if (!work.MakeVertices() || !work.MakeFaces()) return false;
    work.GiveEdgeSets();
    Q3Mesh_ResumeUpdates(mesh.Get());
    if (in.d.polyhedronAttributeSet) Q3Geometry_SetAttributeSet(mesh.Get(), in.d.polyhedronAttributeSet);
    if (!D3CarryShapeSet(handle.Get(), mesh.Get())) return false;
    // Detach gives up the local reference, so the mesh passes to the handle instead of being
    // released on return.
    handle.Replace(mesh.Detach());
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool D3PolyhedronConvertToTriMesh(D3Object& handle) {
  if (!handle.IsType(kQ3GeometryTypePolyhedron)) return false;
  try {
    const PolyhedronInput in(handle.Get());
    if (!in.Consistent()) return false;
    // Declared after the input, so the tables are destroyed before the attribute sets they borrow.
    D3TriangleTables tables;
    TablesOf(in, tables);
    // Every element goes on before the handle changes, so a refusal leaves the polyhedron.
    TQ3GeometryObject triMesh = D3TriMeshOfTables(tables, handle.Get());
    if (!triMesh) return false;
    handle.Replace(triMesh);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Creates the triangle mesh, copies over the shape's set from shapeSource and attaches the
// elements. Null means some step failed; the caller owns a mesh that is returned. A refusal after
// the mesh was made does not give the tables back their contents.
TQ3GeometryObject D3TriMeshOfTables(D3TriangleTables& tables, TQ3GeometryObject shapeSource) {
  LostInArrays lost;
  D3SharedRef triMesh(NewTriMesh(tables, &lost));
  if (!triMesh) return nullptr;
  TQ3GeometryObject t = triMesh.Get();
  if (!D3CarryShapeSet(shapeSource, t)) return nullptr;
  // Declared after the mesh reference, so on an early return it is destroyed while the mesh is
  // still held.
  D3ConversionElementsUndo undo(t);
  // Empty arrays count as nothing to attach, and the first element refused ends the chain, so the
  // ones after it are not tried.
  if ((!tables.cornerFlags.empty() && !D3AttachElement<D3CornerDataElement>(t, tables.cornerFlags)) ||
      (!tables.faceFlags.empty() && !D3AttachElement<D3FaceDataElement>(t, tables.faceFlags)) ||
      (!lost.vertexUse.empty() && !D3AttachElement<D3VertexAttributeDataElement>(t, lost.vertexUse)) ||
      (!lost.edgeUse.empty() && !D3AttachElement<D3EdgeAttributeDataElement>(t, lost.edgeUse)) ||
      (!lost.faceUse.empty() && !D3AttachElement<D3FaceAttributeDataElement>(t, lost.faceUse)) ||
      (!lost.endCaps.empty() && !D3AttachElement<D3EndCapArrayElement>(t, lost.endCaps)))
    return nullptr;
  // Reached only once every needed element is on the mesh.
  undo.Keep();
  return triMesh.Detach();
}
