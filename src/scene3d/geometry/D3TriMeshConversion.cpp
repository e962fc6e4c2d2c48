/*
 * Rebuilds a polyhedron from a triangle mesh, and a mesh by way of that polyhedron. TriMeshInput
 * reads the arrays and recorded elements, Consistent checks them and works out where faces start,
 * and NewPolyhedron then fills the tables without checking indices again, so that order must hold.
 * The handle is replaced only after the polyhedron, its shape set and its elements are all in
 * place.
 */
#include "geometry/D3TriMeshConversion.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "D3HandleClasses.h"
#include "elements/D3CustomElements.h"
#include "geometry/D3AttributeArray.h"
#include "geometry/D3GeometryWork.h"

namespace {

// The triangle mesh's data and the elements the polyhedron-to-triangle-mesh step left on it,
// checked against each other before anything is built: they may come from a file.
struct TriMeshInput {
  TQ3TriMeshData d{};
  bool read = false;
  D3FlagArray cornerFlags, faceFlags, vertexUse, edgeUse, faceUse;
  D3UnsignedArray endCaps;
  std::vector<TQ3Uns32> faceStarts;

  explicit TriMeshInput(TQ3GeometryObject triMesh) {
    read = Q3TriMesh_GetData(triMesh, &d) == kQ3Success;
    D3ReadElement<D3CornerDataElement>(triMesh, &cornerFlags);
    D3ReadElement<D3FaceDataElement>(triMesh, &faceFlags);
    D3ReadElement<D3VertexAttributeDataElement>(triMesh, &vertexUse);
    D3ReadElement<D3EdgeAttributeDataElement>(triMesh, &edgeUse);
    D3ReadElement<D3FaceAttributeDataElement>(triMesh, &faceUse);
    D3ReadElement<D3EndCapArrayElement>(triMesh, &endCaps);
  }
  // A copy would make two destructors empty the same library data.
  TriMeshInput(const TriMeshInput&) = delete;
  TriMeshInput& operator=(const TriMeshInput&) = delete;
  ~TriMeshInput() {
    if (read) Q3TriMesh_EmptyData(&d);
  }

  // An empty array means nothing was recorded and is accepted. The product is taken in 64 bits, so
  // large counts cannot wrap round to a matching size.
  static bool Fits(const D3FlagArray& use, std::uint64_t rows, std::uint64_t types) {
    return use.empty() || use.size() == rows * types;
  }
  static bool HasValues(const TQ3TriMeshAttributeData* arrays, TQ3Uns32 n, TQ3Uns32 count) {
    for (TQ3Uns32 i = 0; i < n; ++i)
      if (count > 0 && !arrays[i].data) return false;
    return true;
  }

  // Also fills faceStarts by appending, so call it once per object, before NewPolyhedron.
  bool Consistent() {
    if (!read) return false;
    if (!cornerFlags.empty() && cornerFlags.size() != d.numPoints) return false;
    if (!faceFlags.empty() && faceFlags.size() != d.numTriangles) return false;
    for (TQ3Uns32 t = 0; t < d.numTriangles; ++t)
      for (TQ3Uns32 p : d.triangles[t].pointIndices)
        if (p >= d.numPoints) return false;
    for (TQ3Uns32 e = 0; e < d.numEdges; ++e)
      for (TQ3Uns32 p : d.edges[e].pointIndices)
        if (p >= d.numPoints) return false;
    // Flag 1 opens a face: flags 1, 0, 1, 1 give starts 0, 2, 3, so triangles 0 and 1 share a
    // face. Without flags each triangle is its own face.
    for (TQ3Uns32 t = 0; t < d.numTriangles; ++t)
      if (faceFlags.empty() || faceFlags[t] == 1) faceStarts.push_back(t);
    const auto faces = TQ3Uns32(faceStarts.size());
    // End caps are face numbers, so they can be checked only once the faces have been counted.
    for (TQ3Uns32 f : endCaps)
      if (f >= faces) return false;
    return Fits(vertexUse, d.numPoints, d.numVertexAttributeTypes) && Fits(edgeUse, d.numEdges, d.numEdgeAttributeTypes) &&
           Fits(faceUse, faces, d.numTriangleAttributeTypes) &&
           HasValues(d.vertexAttributeTypes, d.numVertexAttributeTypes, d.numPoints) &&
           HasValues(d.edgeAttributeTypes, d.numEdgeAttributeTypes, d.numEdges) &&
           HasValues(d.triangleAttributeTypes, d.numTriangleAttributeTypes, d.numTriangles);
  }
};

D3AttributeArrayView View(const TQ3TriMeshAttributeData* arrays, TQ3Uns32 n) {
  return n ? D3AttributeArrayView(arrays, arrays + n) : D3AttributeArrayView();
}

// Orders by end points alone; the triangle indices take no part, so a search key may leave them at
// zero.
bool EdgeLess(const TQ3TriMeshEdgeData& a, const TQ3TriMeshEdgeData& b) {
  if (a.pointIndices[0] != b.pointIndices[0]) return a.pointIndices[0] < b.pointIndices[0];
  return a.pointIndices[1] < b.pointIndices[1];
}

TQ3GeometryObject NewPolyhedron(const TriMeshInput& in) {
  const TQ3TriMeshData& d = in.d;
  // The real vertex of each point: itself, or for a corner copy the real vertex before it.
  std::vector<TQ3Uns32> real(d.numPoints);
  for (TQ3Uns32 i = 0; i < d.numPoints; ++i) {
    const bool copy = !in.cornerFlags.empty() && in.cornerFlags[i] == 0;
    // A copy at point 0 has no earlier vertex to stand for, so the input is refused.
    if (copy && i == 0) return nullptr;
    // A run of copies resolves to one vertex: corner flags 1, 1, 0, 0 give 0, 1, 1, 1.
    real[i] = copy ? real[i - 1] : i;
  }
  const D3UnsignedArray noEndCaps;
  D3TriangleTables tables;
  const D3AttributeArrayView vertexArrays = View(d.vertexAttributeTypes, d.numVertexAttributeTypes);
  tables.mesh.points.reserve(d.numPoints);
  for (TQ3Uns32 i = 0; i < d.numPoints; ++i)
    tables.AddPoint(d.points[i], tables.Hold(BuildAttributeSet(i, vertexArrays, i, in.vertexUse, noEndCaps)));
  const D3AttributeArrayView edgeArrays = View(d.edgeAttributeTypes, d.numEdgeAttributeTypes);
  std::vector<std::pair<TQ3TriMeshEdgeData, TQ3AttributeSet>> edges;
  edges.reserve(d.numEdges);
  for (TQ3Uns32 e = 0; e < d.numEdges; ++e)
    edges.emplace_back(d.edges[e], tables.Hold(BuildAttributeSet(e, edgeArrays, e, in.edgeUse, noEndCaps)));
  // The binary search below needs this order. Each set is paired with its edge so that sorting
  // moves both, and equal edges keep their input order.
  std::stable_sort(edges.begin(), edges.end(), [](const auto& x, const auto& y) { return EdgeLess(x.first, y.first); });
  tables.mesh.edges.reserve(d.numEdges);
  for (const auto& [edge, set] : edges)
    tables.AddEdge(edge.pointIndices[0], edge.pointIndices[1], edge.triangleIndices[0], edge.triangleIndices[1], set);
  const std::vector<TQ3TriMeshEdgeData>& sorted = tables.mesh.edges;
  tables.mesh.triangles.reserve(d.numTriangles);
  for (TQ3Uns32 t = 0; t < d.numTriangles; ++t) {
    const TQ3Uns32* v = d.triangles[t].pointIndices;
    TQ3PolyhedronEdge flag = kQ3PolyhedronEdgeNone;
    for (int i = 0; i < 3; ++i) {
      // Sides are compared by real vertices, so a side that uses corner copies still finds its
      // edge. For real vertices 4, 2, 7, side 1 looks up {2, 7} and sets bit 1 when found.
      const TQ3Uns32 a = real[v[i]], b = real[v[(i + 1) % 3]];
      const TQ3TriMeshEdgeData key{{std::min(a, b), std::max(a, b)}, {0, 0}};
      if (std::binary_search(sorted.begin(), sorted.end(), key, EdgeLess)) flag |= 1u << i;
    }
    tables.AddTriangle(v[0], v[1], v[2], flag, nullptr);
  }
  const D3AttributeArrayView faceArrays = View(d.triangleAttributeTypes, d.numTriangleAttributeTypes);
  for (std::size_t f = 0; f < in.faceStarts.size(); ++f) {
    const TQ3Uns32 start = in.faceStarts[f];
    // A face runs up to the next start, and the last one to the end of the triangles. With starts
    // 0, 2, 3 and four triangles, face 1 covers triangle 2 only.
    const TQ3Uns32 end = f + 1 < in.faceStarts.size() ? in.faceStarts[f + 1] : d.numTriangles;
    const TQ3AttributeSet set = tables.Hold(BuildAttributeSet(start, faceArrays, TQ3Uns32(f), in.faceUse, in.endCaps));
    if (!set) continue;
    // The per-triangle list is made only when a face first has a set; triangles of faces without
    // one stay null.
    if (tables.triangleSets.empty()) tables.triangleSets.assign(d.numTriangles, nullptr);
    for (TQ3Uns32 t = start; t < end; ++t) tables.triangleSets[t] = set;
  }
  tables.attributeSet = d.triMeshAttributeSet;
  return tables.NewPolyhedron();
}

}  // namespace

bool D3TriMeshConvertToPolyhedron(D3Object& handle) {
  if (!handle.IsType(kQ3GeometryTypeTriMesh)) return false;
  try {
    TriMeshInput in(handle.Get());
    if (!in.Consistent()) return false;
    D3SharedRef polyhedron(NewPolyhedron(in));
    if (!polyhedron) return false;
    if (!D3CarryShapeSet(handle.Get(), polyhedron.Get())) return false;
    D3ConversionElementsUndo undo(polyhedron.Get());
    if ((!in.cornerFlags.empty() && !D3AttachElement<D3CornerDataElement>(polyhedron.Get(), in.cornerFlags)) ||
        (!in.faceFlags.empty() && !D3AttachElement<D3FaceDataElement>(polyhedron.Get(), in.faceFlags)))
      return false;
    undo.Keep();
    // Every failure returns before this point, so the handle still holds its triangle mesh then.
    // Detach passes the reference on, leaving none for the local to release.
    handle.Replace(polyhedron.Detach());
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The mesh step's result is dropped, so after true the caller must check the handle's type rather
// than assume a mesh.
bool D3TriMeshConvertToMesh(D3Object& handle) {
  if (!D3HandleConvertToPolyhedron(handle)) return false;
  D3HandleConvertToMesh(handle);
  return true;
}
