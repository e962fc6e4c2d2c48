#include "VRMLFileTrailer.h"

#include "VRMLText.h"
#include "VRMLWriterState.h"

namespace {

// "label", the count, a full stop and the line feeds.
void WriteCount(std::ostream& out, const char* label, std::uint32_t count, const char* end = ".\n") {
  out << label;
  WriteInteger(out, count);
  out << end;
}

}  // namespace

std::ostream& VRMLFileTrailer::Write(std::ostream& out, VRMLWriterState& state) {
  out << "\n\n#Summary\n";
  WriteCount(out, "#Trimeshes: ", state.trimeshes);
  WriteCount(out, "#Polyhedrons: ", state.polyhedrons);
  WriteCount(out, "#Meshes: ", state.meshes);
  WriteCount(out, "#Polylines: ", state.polylines, ".\n\n");
  WriteCount(out, "#VL Cubes: ", state.vlCubes);
  WriteCount(out, "#VL Polyhedron: ", state.vlPolyhedron);
  WriteCount(out, "#VL Extrusion: ", state.vlExtrusion);
  WriteCount(out, "#VL Polyline: ", state.vlPolyline);
  // A line that repeats the extrusion count under the light cube's label; readers of these
  // files may look for it, so it stays as it always was.
  WriteCount(out, "#VL Light Cube: ", state.vlExtrusion);
  WriteCount(out, "#VL Light Extrusion: ", state.vlLightExtrusion);
  WriteCount(out, "#VL Light Cube: ", state.vlLightCube, ".\n\n");
  WriteCount(out, "#Errors: ", state.errors);
  return out << "#EOF\n";
}
