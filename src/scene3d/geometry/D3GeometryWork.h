// What the geometry conversions share: a polyhedron's tables kept as a triangle mesh keeps them,
// attaching the program's elements, putting a converted object in its handle, and the normal of a
// contour.
#pragma once

#include <vector>

#include "D3Object.h"
#include "Q3Core.h"
#include "Q3Geometry.h"
#include "elements/D3Element.h"
#include "geometry/D3SharedRef.h"

// A polyhedron's tables for the conversions that end in a triangle mesh: its points, triangles
// and edges in the triangle mesh's own records, which the mesh then takes over as they are, and
// beside them what a polyhedron has besides (attribute sets, edge flags). The attribute sets are
// not the tables' own: whoever fills the tables keeps them alive (held, for references taken
// while filling).
struct D3TriangleTables {
  TQ3TriMeshTables mesh;                      // edges with the lower point first
  std::vector<TQ3AttributeSet> vertexSets;    // one per point, or none while no point has a set
  std::vector<TQ3AttributeSet> edgeSets;      // one per edge, or none while no edge has a set
  std::vector<TQ3PolyhedronEdge> edgeFlags;   // one per triangle
  std::vector<TQ3AttributeSet> triangleSets;  // one per triangle, or none while no triangle has a set
  D3FlagArray cornerFlags;                    // the CornerData and FaceData elements (empty: none)
  D3FlagArray faceFlags;
  TQ3AttributeSet attributeSet = nullptr;     // the polyhedron's own
  std::vector<D3SharedRef> held;
  bool taken = false;  // a triangle mesh took the points, triangles and edges

  D3TriangleTables() = default;
  D3TriangleTables(const D3TriangleTables&) = delete;
  D3TriangleTables& operator=(const D3TriangleTables&) = delete;

  // Empties the tables for the next conversion and lets go of the sets held. Every list keeps its
  // room but the points, which a triangle mesh takes over as they are (room and all); a triangle
  // mesh copies triangles and edges with room to spare rather than take them.
  void Clear();
  // Keeps a reference the caller took; answers the set.
  TQ3AttributeSet Hold(TQ3AttributeSet set) {
    if (set) held.emplace_back(set);
    return set;
  }
  // Defined here: a conversion adds every point, edge and triangle through them.
  void AddPoint(const TQ3Point3D& point, TQ3AttributeSet set) {
    AddSetTo(vertexSets, mesh.points.size(), set);
    mesh.points.push_back(point);
  }
  void AddEdge(TQ3Uns32 a, TQ3Uns32 b, TQ3Uns32 t0, TQ3Uns32 t1, TQ3AttributeSet set) {
    AddSetTo(edgeSets, mesh.edges.size(), set);
    mesh.edges.push_back({{a, b}, {t0, t1}});
  }
  void AddTriangle(TQ3Uns32 a, TQ3Uns32 b, TQ3Uns32 c, TQ3PolyhedronEdge flag, TQ3AttributeSet set) {
    AddSetTo(triangleSets, mesh.triangles.size(), set);
    mesh.triangles.push_back({{a, b, c}});
    edgeFlags.push_back(flag);
  }
  TQ3AttributeSet VertexSet(std::size_t i) const { return vertexSets.empty() ? nullptr : vertexSets[i]; }
  TQ3AttributeSet EdgeSet(std::size_t i) const { return edgeSets.empty() ? nullptr : edgeSets[i]; }
  TQ3AttributeSet TriangleSet(std::size_t i) const { return triangleSets.empty() ? nullptr : triangleSets[i]; }
  bool StartsFace(std::size_t t) const { return faceFlags.empty() || faceFlags[t] == 1; }
  // A new polyhedron of the tables (the library copies them and takes its own references), or
  // null.
  TQ3GeometryObject NewPolyhedron() const;

 private:
  // Appends a set to a list kept one per element, making the list (nulls so far) when the first
  // set comes. Most tables have no sets: that test stays in line, the appending does not.
  static void AddSetTo(std::vector<TQ3AttributeSet>& sets, std::size_t before, TQ3AttributeSet set) {
    if (!sets.empty() || set) AppendSet(sets, before, set);
  }
  static void AppendSet(std::vector<TQ3AttributeSet>& sets, std::size_t before, TQ3AttributeSet set);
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
// the conversion attaches its own afterwards. False when the copy cannot be made. The caller
// replaces its handle's original with the converted object: when that handle alone holds the
// original, and the original alone holds a set without such elements, the set itself passes
// over, and a conversion that fails after attaching its elements takes them off again (a
// D3ConversionElementsUndo) before the converted object goes.
bool D3CarryShapeSet(TQ3GeometryObject original, TQ3GeometryObject converted);

// Takes the conversions' elements off the converted object's shape set when it goes out of scope
// unless the conversion was kept, however the conversion ended.
class D3ConversionElementsUndo {
 public:
  explicit D3ConversionElementsUndo(TQ3GeometryObject converted) : converted_(converted) {}
  D3ConversionElementsUndo(const D3ConversionElementsUndo&) = delete;
  D3ConversionElementsUndo& operator=(const D3ConversionElementsUndo&) = delete;
  ~D3ConversionElementsUndo();
  void Keep() { converted_ = nullptr; }

 private:
  TQ3GeometryObject converted_;
};

// The unit normal of a closed contour: the Newell sum, or the largest corner cross product when
// the sum is tiny against the perimeter (slivers, self-cancelling contours). False when the
// contour has fewer than two distinct points or no corner turns.
bool D3ContourNormal(const std::vector<TQ3Point3D>& points, TQ3Vector3D* normal);
bool D3ContourNormal(const TQ3Point3D* points, std::size_t count, TQ3Vector3D* normal);
