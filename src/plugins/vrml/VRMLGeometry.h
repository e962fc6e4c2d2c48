// The base of the geometry nodes of a Shape; it writes nothing itself.
#pragma once

#include "Q3Types.h"
#include "SFNode.h"
#include "VRMLText.h"

class VRMLGeometry : public SFNode {
 protected:
  // The coordinate block as triangle meshes and polylines write it, up to "coordIndex [": the
  // points (point(i) the i-th of count), each on a line of its own.
  template <class PointAt>
  static void WriteCoordinates(std::ostream& out, const VRMLWriterState& state, TQ3Uns32 count, PointAt point) {
    WriteIndented(state, out, "\tcoord Coordinate {\n");
    WriteIndented(state, out, "\t\tpoint [\t\t");
    for (TQ3Uns32 i = 0; i < count; ++i) {
      out << '\n';
      WriteIndented(state, out, "\t\t\t");
      const TQ3Point3D& p = point(i);
      WritePoint3(out, p.x, p.y, p.z);
    }
    out << '\n';
    WriteIndented(state, out, "\t\t] #point\n");
    WriteIndented(state, out, "\t} #coord\n");
    WriteIndented(state, out, "\tcoordIndex [");
  }
};
