/*
 * Turns one geometry into a Shape node: the constructor settles the appearance and picks the
 * geometry's writer, and Write prints whichever of the two exist, one indent level deeper.
 */
#include "VRMLShape.h"

#include "Q3Geometry.h"
#include "VRMLIndexedFaceSet.h"
#include "VRMLIndexedLineSet.h"
#include "VRMLText.h"
#include "VRMLWriterState.h"

VRMLShape::VRMLShape(TQ3GeometryObject object, const VRMLWriterState& state) {
  // The attributes are read into a copy, so they do not leak into the caller's state and on to
  // sibling nodes.
  VRMLWriterState own(state);
  own.ReadAttributes(object);
  appearance = std::make_unique<VRMLAppearance>(own);
  switch (Q3Geometry_GetType(object)) {
    case kQ3GeometryTypePolyhedron:
    case kQ3GeometryTypeTriMesh:
    case kQ3GeometryTypeMesh: geometry = std::make_unique<VRMLIndexedFaceSet>(object); break;
    case kQ3GeometryTypePolyLine: geometry = std::make_unique<VRMLIndexedLineSet>(object); break;
    // Other kinds leave the geometry null, and Write then omits that part.
    default: break;
  }
}

std::ostream& VRMLShape::Write(std::ostream& out, VRMLWriterState& state) {
  out << "\n\n";
  WriteIndented(state, out, "Shape {");
  ++state.indent;
  if (appearance) {
    out << " \n";
    WriteIndented(state, out, "appearance ");
    appearance->Write(out, state);
  }
  if (geometry) {
    out << '\n';
    WriteIndented(state, out, "geometry ");
    geometry->Write(out, state);
  }
  --state.indent;
  out << '\n';
  WriteIndented(state, out, "} #Shape\n");
  return out;
}
