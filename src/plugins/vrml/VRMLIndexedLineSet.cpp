/*
 * Writes a polyline's points through the base class's coordinate block, then their indices in
 * order and one closing -1, so that neighbouring points join into a single strip.
 */
#include "VRMLIndexedLineSet.h"

#include "Q3Core.h"
#include "Q3Geometry.h"
#include "VRMLText.h"
#include "VRMLWriterState.h"

VRMLIndexedLineSet::VRMLIndexedLineSet(TQ3GeometryObject object) : polyLine(Q3Shared_GetReference(object)) {}

std::ostream& VRMLIndexedLineSet::Write(std::ostream& out, VRMLWriterState& state) {
  ++state.polylines;
  TQ3PolyLineData data{};
  // After a failed read the node has no points and its index list holds just the -1.
  if (Q3PolyLine_GetData(polyLine.get(), &data) != kQ3Success) data = TQ3PolyLineData{};
  WriteIndented(state, out, "#polyline\n");
  WriteIndented(state, out, "IndexedLineSet { \n");
  WriteCoordinates(out, state, data.numVertices,
                   [&](TQ3Uns32 i) -> const TQ3Point3D& { return data.vertices[i].point; });
  // Three vertices give 0, 1, 2, and then the -1.
  for (TQ3Uns32 i = 0; i < data.numVertices; ++i) {
    out << '\n';
    WriteIndented(state, out, "\t\t");
    WriteInteger(out, i);
  }
  out << '\n';
  WriteIndented(state, out, "\t\t-1");
  out << '\n';
  WriteIndented(state, out, "\t] #coordIndex\n");
  out << "} #IndexedLineSet\n";
  Q3PolyLine_EmptyData(&data);
  return out;
}
