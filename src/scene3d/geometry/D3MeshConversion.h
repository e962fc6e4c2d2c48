// A mesh handle's conversions: to a polyhedron, cutting every face into triangles and recording
// in the polyhedron's elements what a conversion back needs (CornerData: which vertices are
// copies made for corner attribute sets; FaceData: where each face's triangles begin), and to a
// triangle mesh through the polyhedron. Also the unit normal of a mesh face.
#pragma once

#include "D3Object.h"
#include "Q3Geometry.h"

// The handle holds a mesh. True when it now holds the polyhedron; false leaves the mesh (a face
// of fewer than three vertices or above the triangulation's bound). Each polyhedron edge links
// the first triangle found on each of its sides; further triangles along a side (faces wound
// against their neighbours, both sides of a sheet) are kept but not linked to it.
bool D3MeshConvertToPolyhedron(D3Object& handle);
// As through the polyhedron, which is made only when the triangle mesh is refused: true once the
// polyhedron step succeeded, whatever the second gives.
bool D3MeshConvertToTriMesh(D3Object& handle);
// The unit normal of the face's first contour; false when it has none (fewer than two distinct
// vertices, or all of them on one line).
bool MeshFaceNormal(TQ3GeometryObject mesh, TQ3MeshFace face, TQ3Vector3D* normal);
