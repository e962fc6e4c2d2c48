// The Shape node of one geometry: its appearance, from the material and texture it inherits
// and those of its own attributes, and its geometry node when the geometry is of a kind VRML
// gets (triangle meshes, polyhedra and meshes as face sets, polylines as line sets).
#pragma once

#include <memory>

#include "Q3Types.h"
#include "VRMLAppearance.h"
#include "VRMLGeometry.h"

class VRMLShape : public SFNode {
 public:
  VRMLShape(TQ3GeometryObject geometry, const VRMLWriterState& state);

  std::ostream& Write(std::ostream& out, VRMLWriterState& state) override;

  const VRMLAppearance* Appearance() const { return appearance.get(); }
  const VRMLGeometry* Geometry() const { return geometry.get(); }

 private:
  std::unique_ptr<VRMLAppearance> appearance;
  std::unique_ptr<VRMLGeometry> geometry;
};
