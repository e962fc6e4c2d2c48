// A triangle-mesh handle's conversions to a polyhedron (attribute sets rebuilt from the arrays
// and the elements the polyhedron-to-triangle-mesh step recorded) and to a mesh through it.
#pragma once

#include "D3Object.h"

// The handle holds a triangle mesh. True when it now holds the polyhedron; false leaves it.
bool D3TriMeshConvertToPolyhedron(D3Object& handle);
// Through the polyhedron; true once the polyhedron step succeeded, whatever the second gives.
bool D3TriMeshConvertToMesh(D3Object& handle);
