/*
 * Picks a writer by the geometry's type. The trimesh and polyhedron writers copy the data out of
 * the geometry object, print it, and release the copy last. Faces name points by their place in
 * the coordinate list, so points must go out in array order. Texture coordinates follow that same
 * order, because without a texCoordIndex a VRML reader looks them up through coordIndex.
 */
#include "VRMLIndexedFaceSet.h"

#include <vector>

#include "Q3Core.h"
#include "Q3Geometry.h"
#include "VRMLText.h"
#include "VRMLWriterState.h"

namespace {

// The texture coordinates a polyhedron's vertex carries: its surface UV, else its shading UV.
bool VertexUV(const TQ3Vertex3D& vertex, TQ3Param2D* uv) {
  // The shading UV is asked for only when the surface UV is missing. After a false answer the
  // caller must not use *uv.
  if (!vertex.attributeSet) return false;
  return Q3AttributeSet_Get(vertex.attributeSet, kQ3AttributeTypeSurfaceUV, uv) == kQ3Success ||
         Q3AttributeSet_Get(vertex.attributeSet, kQ3AttributeTypeShadingUV, uv) == kQ3Success;
}

// Each triangle's corners on a line of their own, every line but the last ended by "\t-1".
template <class CornersOf>
void WriteTriangles(std::ostream& out, const VRMLWriterState& state, TQ3Uns32 count, CornersOf corners) {
  for (TQ3Uns32 i = 0; i < count; ++i) {
    out << '\n';
    WriteIndented(state, out, "\t\t");
    const TQ3Uns32* corner = corners(i);
    WriteIndexTriple(out, corner[0], corner[1], corner[2]);
    // In coordIndex a -1 ends a face, and the closing bracket ends the last one. Two triangles
    // therefore get a single -1, after the first.
    if (i + 1 < count) out << "\t-1";
  }
}

void WriteUVBlock(std::ostream& out, const VRMLWriterState& state, const std::vector<TQ3Param2D>& uvs) {
  WriteIndented(state, out, "\ttexCoord TextureCoordinate {\n");
  WriteIndented(state, out, "\t\tpoint [");
  for (const TQ3Param2D& uv : uvs) {
    out << '\n';
    WriteIndented(state, out, "\t\t\t");
    WriteNumber(out, uv.u);
    out << ' ';
    WriteNumber(out, uv.v);
  }
  out << '\n';
  WriteIndented(state, out, "\t\t] #point\n");
  WriteIndented(state, out, "\t}");
  out << '\n';
}

}  // namespace

VRMLIndexedFaceSet::VRMLIndexedFaceSet(TQ3GeometryObject object) : geometry(Q3Shared_GetReference(object)) {}

std::ostream& VRMLIndexedFaceSet::Write(std::ostream& out, VRMLWriterState& state) {
  // A geometry of another type writes nothing and changes no counter.
  switch (Q3Geometry_GetType(geometry.get())) {
    case kQ3GeometryTypeTriMesh: WriteTriMesh(out, state); break;
    case kQ3GeometryTypePolyhedron: WritePolyhedron(out, state); break;
    case kQ3GeometryTypeMesh: WriteMesh(out, state); break;
    default: break;
  }
  return out;
}

void VRMLIndexedFaceSet::WriteTriMesh(std::ostream& out, VRMLWriterState& state) {
  ++state.trimeshes;
  TQ3TriMeshData data{};
  // A failed read falls back to empty data: the loops below run zero times and the node still gets
  // its closing brackets. It stays counted as a trimesh.
  if (Q3TriMesh_GetData(geometry.get(), &data) != kQ3Success) data = TQ3TriMeshData{};
  WriteIndented(state, out, "#trimesh\n");
  WriteIndented(state, out, "IndexedFaceSet { \n");
  WriteCoordinates(out, state, data.numPoints, [&](TQ3Uns32 i) -> const TQ3Point3D& { return data.points[i]; });
  WriteTriangles(out, state, data.numTriangles, [&](TQ3Uns32 i) { return data.triangles[i].pointIndices; });
  out << '\n';
  WriteIndented(state, out, "\t] #coordIndex\n");
  // The coordinates follow the points' order; no texCoordIndex is written.
  for (TQ3Uns32 i = 0; i < data.numVertexAttributeTypes; ++i) {
    const TQ3TriMeshAttributeData& a = data.vertexAttributeTypes[i];
    if (a.attributeType != kQ3AttributeTypeSurfaceUV && a.attributeType != kQ3AttributeTypeShadingUV) continue;
    if (a.data) {
      const TQ3Param2D* uv = static_cast<const TQ3Param2D*>(a.data);
      // The attribute array holds one pair per point, so the point count is also its length.
      WriteUVBlock(out, state, std::vector<TQ3Param2D>(uv, uv + data.numPoints));
    }
    // The first UV attribute of either kind ends the search, in the order of the attribute array,
    // so a node gets at most one texCoord block.
    break;
  }
  WriteIndented(state, out, "\tsolid\tTRUE\t# backface culling = false\n");
  WriteIndented(state, out, "\tconvex\tTRUE\t# split faces = false\n");
  WriteIndented(state, out, "\tccw\tTRUE\t# face orientation = counterclockwise\n");
  WriteIndented(state, out, "} #IndexedFaceSet\n");
  // Must stay after the last use of the points, triangles and UVs, which are read straight from
  // this copy.
  Q3TriMesh_EmptyData(&data);
}

void VRMLIndexedFaceSet::WritePolyhedron(std::ostream& out, VRMLWriterState& state) {
  ++state.polyhedrons;
  TQ3PolyhedronData data{};
  if (Q3Polyhedron_GetData(geometry.get(), &data) != kQ3Success) data = TQ3PolyhedronData{};
  WriteIndented(state, out, "#polyhedron\n");
  WriteIndented(state, out, "\tIndexedFaceSet { \n");
  WriteIndented(state, out, "\tcoord Coordinate {\n");
  WriteIndented(state, out, "\t\tpoint [\n\t\t");
  for (TQ3Uns32 i = 0; i < data.numVertices; ++i) {
    out << '\n';
    WriteIndented(state, out, "\t\t");
    const TQ3Point3D& p = data.vertices[i].point;
    WritePoint3(out, p.x, p.y, p.z);
  }
  out << '\n';
  WriteIndented(state, out, "\t] #point\n\t} #Coordinate");
  out << '\n';
  WriteIndented(state, out, "\tcoordIndex [\n");
  // The vertex indices count places in data.vertices, the order in which the points were written
  // above.
  WriteTriangles(out, state, data.numTriangles, [&](TQ3Uns32 i) { return data.triangles[i].vertexIndices; });
  WriteIndented(state, out, "\t] #coordIndex\n");
  // A texture coordinate block must give every coordinate its pair: it is written only when
  // every vertex carries one.
  std::vector<TQ3Param2D> uvs(data.numVertices);
  // Starting from false when there are no vertices keeps an empty texture block out of the file.
  bool everyVertex = data.numVertices > 0;
  // Stops at the first vertex without a UV. If the third of four has none, the two pairs already
  // gathered are dropped and no block is written.
  for (TQ3Uns32 i = 0; i < data.numVertices && everyVertex; ++i) everyVertex = VertexUV(data.vertices[i], &uvs[i]);
  if (everyVertex) WriteUVBlock(out, state, uvs);
  WriteIndented(state, out, "} #IndexedFaceSet\n");
  Q3Polyhedron_EmptyData(&data);
}

void VRMLIndexedFaceSet::WriteMesh(std::ostream& out, VRMLWriterState& state) {
  // Only the error counter rises here, not state.meshes. The empty node gives the "geometry "
  // already written a value to follow it.
  ++state.errors;
  WriteIndented(state, out, "#polyhedron\n");
  WriteIndented(state, out, "IndexedFaceSet { \n");
  WriteIndented(state, out, "#internal error: object is mesh\n");
  WriteIndented(state, out, "} #IndexedFaceSet\n");
}
