#include "geometry/D3GeometryWork.h"

#include <cmath>

#include "Q3Math.h"
#include "elements/D3CustomElements.h"

D3PolyhedronTables::~D3PolyhedronTables() {
  for (const TQ3Vertex3D& v : vertices)
    if (v.attributeSet) Q3Object_Dispose(v.attributeSet);
  for (const TQ3PolyhedronEdgeData& e : edges)
    if (e.edgeAttributeSet) Q3Object_Dispose(e.edgeAttributeSet);
  for (const TQ3PolyhedronTriangleData& t : triangles)
    if (t.triangleAttributeSet) Q3Object_Dispose(t.triangleAttributeSet);
}

TQ3GeometryObject D3PolyhedronTables::NewPolyhedron(TQ3AttributeSet polyhedronSet) {
  TQ3PolyhedronData data{};
  data.numVertices = TQ3Uns32(vertices.size());
  data.vertices = vertices.data();
  data.numEdges = TQ3Uns32(edges.size());
  data.edges = edges.empty() ? nullptr : edges.data();
  data.numTriangles = TQ3Uns32(triangles.size());
  data.triangles = triangles.data();
  data.polyhedronAttributeSet = polyhedronSet;
  return Q3Polyhedron_New(&data);
}

bool D3CarryShapeSet(TQ3GeometryObject original, TQ3GeometryObject converted) {
  D3SharedRef set;
  Q3Shape_GetSet(original, set.Receive());
  if (!set) return true;
  const D3SharedRef copy(Q3Object_Duplicate(set.Get()));
  if (!copy) return false;
  for (TQ3ElementType type : {D3CornerDataElement::Type(), D3FaceDataElement::Type(),
                              D3VertexAttributeDataElement::Type(), D3EdgeAttributeDataElement::Type(),
                              D3FaceAttributeDataElement::Type(), D3EndCapArrayElement::Type()})
    if (type != 0 && Q3Set_Contains(copy.Get(), type)) Q3Set_Clear(copy.Get(), type);
  return Q3Shape_SetSet(converted, copy.Get()) == kQ3Success;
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
  // Corner products over the distinct points of the loop (the list is kept for the next face).
  thread_local std::vector<TQ3Point3D> distinct;
  distinct.clear();
  for (const TQ3Point3D& p : points)
    if (distinct.empty() || !Same(p, distinct.back())) distinct.push_back(p);
  while (distinct.size() > 1 && Same(distinct.front(), distinct.back())) distinct.pop_back();
  if (distinct.size() < 2) return false;
  const std::size_t n = distinct.size();
  double best = -1;
  V3 bestCross{0, 0, 0};
  for (std::size_t i = 0; i < n; ++i) {
    const TQ3Point3D& a = distinct[(i + n - 1) % n];
    const TQ3Point3D& b = distinct[i];
    const TQ3Point3D& c = distinct[(i + 1) % n];
    const V3 cross = Cross(Sub(b, a), Sub(c, b));
    const double l2 = Length2(cross);
    if (l2 > best) best = l2, bestCross = cross;
  }
  if (best == 0) return false;
  // Newell's sum over the whole contour, closed back to its first point.
  V3 sum{0, 0, 0};
  double perimeter = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TQ3Point3D& p = points[i];
    const TQ3Point3D& q = points[(i + 1) % points.size()];
    const V3 c = Cross({p.x, p.y, p.z}, {q.x, q.y, q.z});
    sum = {sum.x + c.x, sum.y + c.y, sum.z + c.z};
    perimeter += std::sqrt(Length2(Sub(q, p)));
  }
  if (!(perimeter > 0) || 2 * Length2(sum) / (perimeter * perimeter) < 0.0001) sum = bestCross;
  const TQ3Vector3D raw{float(sum.x), float(sum.y), float(sum.z)};
  Q3Vector3D_Normalize(&raw, normal);
  return true;
}
