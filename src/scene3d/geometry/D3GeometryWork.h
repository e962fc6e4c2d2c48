// What the geometry conversions share: work tables of a polyhedron that own the attribute sets
// they hold, attaching the program's elements, putting a converted object in its handle, and
// the normal of a contour.
#pragma once

#include <vector>

#include "D3Object.h"
#include "Q3Core.h"
#include "Q3Geometry.h"
#include "geometry/D3SharedRef.h"

// Vertex, edge and triangle records; every attribute set in them is a reference the tables
// release when they go. Records are added with no set, which is then stored in place, so that a
// failed addition never leaves a set unowned.
struct D3PolyhedronTables {
  std::vector<TQ3Vertex3D> vertices;
  std::vector<TQ3PolyhedronEdgeData> edges;
  std::vector<TQ3PolyhedronTriangleData> triangles;

  D3PolyhedronTables() = default;
  D3PolyhedronTables(const D3PolyhedronTables&) = delete;
  D3PolyhedronTables& operator=(const D3PolyhedronTables&) = delete;
  ~D3PolyhedronTables();

  void AddVertex(TQ3Point3D point) { vertices.push_back({point, nullptr}); }
  void AddEdge(TQ3Uns32 v0, TQ3Uns32 v1, TQ3Uns32 t0, TQ3Uns32 t1) { edges.push_back({{v0, v1}, {t0, t1}, nullptr}); }
  void AddTriangle(TQ3Uns32 v0, TQ3Uns32 v1, TQ3Uns32 v2, TQ3PolyhedronEdge flag) {
    triangles.push_back({{v0, v1, v2}, flag, nullptr});
  }
  // A new polyhedron over the tables (which keep their references), or null.
  TQ3GeometryObject NewPolyhedron(TQ3AttributeSet polyhedronSet);
};

// Adds the element's value to the shape; false when the element class is not registered or the
// library refuses it.
template <class Element>
bool D3AttachElement(TQ3ShapeObject shape, const typename Element::Data& value) {
  return Element::Type() != 0 && Q3Shape_AddElement(shape, Element::Type(), &value) == kQ3Success;
}

// Reads the element's value when the shape has it; false (value untouched) when it has none.
template <class Element>
bool D3ReadElement(TQ3ShapeObject shape, typename Element::Data* value) {
  return Element::Type() != 0 && Q3Shape_ContainsElement(shape, Element::Type()) &&
         Q3Shape_GetElement(shape, Element::Type(), value) == kQ3Success;
}

// Gives the converted object a copy of the original's shape set, without the elements by which
// conversions describe the kind converted from (they are stored in that set, and would go stale);
// the conversion attaches its own afterwards. False when the copy cannot be made.
bool D3CarryShapeSet(TQ3GeometryObject original, TQ3GeometryObject converted);

// The unit normal of a closed contour: the Newell sum, or the largest corner cross product when
// the sum is tiny against the perimeter (slivers, self-cancelling contours). False when the
// contour has fewer than two distinct points or no corner turns.
bool D3ContourNormal(const std::vector<TQ3Point3D>& points, TQ3Vector3D* normal);
