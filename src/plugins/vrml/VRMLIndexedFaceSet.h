// The IndexedFaceSet node of a triangle mesh or a polyhedron. A mesh is written as an error
// comment and counted as an error.
#pragma once

#include "Q3Types.h"
#include "SceneObjectOwner.h"
#include "VRMLGeometry.h"

class VRMLIndexedFaceSet : public VRMLGeometry {
 public:
  // Keeps a reference of its own to the geometry.
  explicit VRMLIndexedFaceSet(TQ3GeometryObject geometry);

  // Called right after "geometry ", at the geometry's level; counts the trimesh, polyhedron or
  // error in the state.
  std::ostream& Write(std::ostream& out, VRMLWriterState& state) override;

 private:
  void WriteTriMesh(std::ostream& out, VRMLWriterState& state);
  void WritePolyhedron(std::ostream& out, VRMLWriterState& state);
  void WriteMesh(std::ostream& out, VRMLWriterState& state);

  SceneObjectOwner geometry;
};
