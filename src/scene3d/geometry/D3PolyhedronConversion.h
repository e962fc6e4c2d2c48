// A polyhedron handle's conversions to a mesh (faces rebuilt from the triangles' contour edges
// and the FaceData element) and to a triangle mesh (attributes moved into arrays, what the arrays
// lose kept in the VertexAttributeData, EdgeAttributeData, FaceAttributeData and EndCapArray
// elements).
#pragma once

#include "D3Object.h"

// The handle holds a polyhedron. True when it now holds the new kind; false leaves it as it was.
bool D3PolyhedronConvertToMesh(D3Object& handle);
bool D3PolyhedronConvertToTriMesh(D3Object& handle);
