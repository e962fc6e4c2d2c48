// The IndexedLineSet node of a polyline: one line strip through all its vertices.
#pragma once

#include "Q3Types.h"
#include "SceneObjectOwner.h"
#include "VRMLGeometry.h"

class VRMLIndexedLineSet : public VRMLGeometry {
 public:
  // Keeps a reference of its own to the polyline.
  explicit VRMLIndexedLineSet(TQ3GeometryObject polyLine);

  // Called right after "geometry ", at the geometry's level; counts the polyline.
  std::ostream& Write(std::ostream& out, VRMLWriterState& state) override;

 private:
  SceneObjectOwner polyLine;
};
