#include "geometry/D3GeometryWork.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Q3Math.h"
#include "elements/D3CustomElements.h"

void D3TriangleTables::AppendSet(std::vector<TQ3AttributeSet>& sets, std::size_t before, TQ3AttributeSet set) {
  if (sets.empty()) sets.assign(before, nullptr);
  sets.push_back(set);
}

void D3TriangleTables::Clear() {
  // A triangle mesh takes the points; the triangles and edges it mostly shares with a mesh made
  // before, and their lists keep their room for the next conversion.
  mesh.triangles.clear();
  mesh.edges.clear();
  mesh.points = {};
  vertexSets.clear();
  edgeSets.clear();
  edgeFlags.clear();
  triangleSets.clear();
  cornerFlags.clear();
  faceFlags.clear();
  attributeSet = nullptr;
  held.clear();
  taken = false;
}

TQ3GeometryObject D3TriangleTables::NewPolyhedron() const {
  std::vector<TQ3Vertex3D> vertices(mesh.points.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) vertices[i] = {mesh.points[i], VertexSet(i)};
  std::vector<TQ3PolyhedronEdgeData> edges(mesh.edges.size());
  for (std::size_t e = 0; e < edges.size(); ++e) {
    const TQ3TriMeshEdgeData& edge = mesh.edges[e];
    edges[e] = {
        {edge.pointIndices[0], edge.pointIndices[1]}, {edge.triangleIndices[0], edge.triangleIndices[1]}, EdgeSet(e)};
  }
  std::vector<TQ3PolyhedronTriangleData> triangles(mesh.triangles.size());
  for (std::size_t t = 0; t < triangles.size(); ++t) {
    const TQ3Uns32* v = mesh.triangles[t].pointIndices;
    triangles[t] = {{v[0], v[1], v[2]}, edgeFlags[t], TriangleSet(t)};
  }
  TQ3PolyhedronData data{};
  data.numVertices = TQ3Uns32(vertices.size());
  data.vertices = vertices.data();
  data.numEdges = TQ3Uns32(edges.size());
  data.edges = edges.empty() ? nullptr : edges.data();
  data.numTriangles = TQ3Uns32(triangles.size());
  data.triangles = triangles.data();
  data.polyhedronAttributeSet = attributeSet;
  return Q3Polyhedron_New(&data);
}

namespace {

// The elements by which conversions describe the kind converted from.
std::array<TQ3ElementType, 6> ConversionElementTypes() {
  return {D3CornerDataElement::Type(),          D3FaceDataElement::Type(),
          D3VertexAttributeDataElement::Type(), D3EdgeAttributeDataElement::Type(),
          D3FaceAttributeDataElement::Type(),   D3EndCapArrayElement::Type()};
}

// Whether the set holds any of them. A set holds a few elements: each is looked at once, rather
// than the set asked for each kind.
bool HasConversionElement(TQ3SetObject set) {
  const auto types = ConversionElementTypes();
  TQ3ElementType type = kQ3ElementTypeNone;
  while (Q3Set_GetNextElementType(set, &type) == kQ3Success && type != kQ3ElementTypeNone)
    if (std::find(types.begin(), types.end(), type) != types.end()) return true;
  return false;
}

void ClearConversionElements(TQ3SetObject set) {
  for (TQ3ElementType type : ConversionElementTypes())
    if (type != 0) Q3Set_Clear(set, type);
}

}  // namespace

bool D3CarryShapeSet(TQ3GeometryObject original, TQ3GeometryObject converted) {
  D3SharedRef set;
  Q3Shape_GetSet(original, set.Receive());
  if (!set) return true;
  // A set that only the original holds, held only by the caller's handle, has no other reader:
  // without stale elements it passes over as it is instead of being copied.
  if (Q3Shared_GetReferenceCount(original) == 1 && Q3Shared_GetReferenceCount(set.Get()) == 2 &&
      !HasConversionElement(set.Get()))
    return Q3Shape_SetSet(converted, set.Get()) == kQ3Success;
  const D3SharedRef copy(Q3Object_Duplicate(set.Get()));
  if (!copy) return false;
  ClearConversionElements(copy.Get());
  return Q3Shape_SetSet(converted, copy.Get()) == kQ3Success;
}

D3ConversionElementsUndo::~D3ConversionElementsUndo() {
  if (!converted_) return;
  D3SharedRef set;
  Q3Shape_GetSet(converted_, set.Receive());
  if (set) ClearConversionElements(set.Get());
}

namespace {

struct V3 {
  double x, y, z;
};

V3 Sub(const TQ3Point3D& a, const TQ3Point3D& b) { return {double(a.x) - b.x, double(a.y) - b.y, double(a.z) - b.z}; }
V3 Cross(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length2(const V3& a) { return a.x * a.x + a.y * a.y + a.z * a.z; }
bool Same(const TQ3Point3D& a, const TQ3Point3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

bool D3ContourNormal(const std::vector<TQ3Point3D>& points, TQ3Vector3D* normal) {
  return D3ContourNormal(points.data(), points.size(), normal);
}

bool D3ContourNormal(const TQ3Point3D* points, std::size_t count, TQ3Vector3D* normal) {
  // Corner products over the distinct points of the loop. Most loops repeat no point: they are
  // taken as they are; the others are copied without their repeats (the copy's room is kept for
  // the next face).
  bool repeats = count > 0 && Same(points[0], points[count - 1]);
  for (std::size_t i = 1; i < count && !repeats; ++i) repeats = Same(points[i - 1], points[i]);
  thread_local std::vector<TQ3Point3D> copy;
  const TQ3Point3D* distinct = points;
  std::size_t n = count;
  if (repeats) {
    copy.clear();
    for (std::size_t i = 0; i < count; ++i)
      if (copy.empty() || !Same(points[i], copy.back())) copy.push_back(points[i]);
    while (copy.size() > 1 && Same(copy.front(), copy.back())) copy.pop_back();
    distinct = copy.data();
    n = copy.size();
  }
  if (n < 2) return false;
  double best = -1;
  V3 bestCross{0, 0, 0};
  V3 sum{0, 0, 0};
  double perimeter = 0;
  if (!repeats) {
    // The loop is its own distinct loop: one walk takes each edge once for the corners, the sum
    // and the perimeter, in the order the two walks below take them.
    V3 in = Sub(points[0], points[n - 1]);
    for (std::size_t i = 0; i < n; ++i) {
      const TQ3Point3D& p = points[i];
      const TQ3Point3D& q = points[i + 1 == n ? 0 : i + 1];
      const V3 out = Sub(q, p);
      const V3 cross = Cross(in, out);
      const double l2 = Length2(cross);
      if (l2 > best) best = l2, bestCross = cross;
      const V3 c = Cross(V3{p.x, p.y, p.z}, V3{q.x, q.y, q.z});
      sum = {sum.x + c.x, sum.y + c.y, sum.z + c.z};
      perimeter += std::sqrt(Length2(out));
      in = out;
    }
    if (best == 0) return false;
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      const TQ3Point3D& a = distinct[i == 0 ? n - 1 : i - 1];
      const TQ3Point3D& b = distinct[i];
      const TQ3Point3D& c = distinct[i + 1 == n ? 0 : i + 1];
      const V3 cross = Cross(Sub(b, a), Sub(c, b));
      const double l2 = Length2(cross);
      if (l2 > best) best = l2, bestCross = cross;
    }
    if (best == 0) return false;
    // Newell's sum over the whole contour, closed back to its first point.
    for (std::size_t i = 0; i < count; ++i) {
      const TQ3Point3D& p = points[i];
      const TQ3Point3D& q = points[i + 1 == count ? 0 : i + 1];
      const V3 c = Cross(V3{p.x, p.y, p.z}, V3{q.x, q.y, q.z});
      sum = {sum.x + c.x, sum.y + c.y, sum.z + c.z};
      perimeter += std::sqrt(Length2(Sub(q, p)));
    }
  }
  if (!(perimeter > 0) || 2 * Length2(sum) / (perimeter * perimeter) < 0.0001) sum = bestCross;
  const TQ3Vector3D raw{float(sum.x), float(sum.y), float(sum.z)};
  Q3Vector3D_Normalize(&raw, normal);
  return true;
}
