// A polyhedron handle's conversions to a mesh (faces rebuilt from the triangles' contour edges
// and the FaceData element) and to a triangle mesh (attributes moved into arrays, what the arrays
// lose kept in the VertexAttributeData, EdgeAttributeData, FaceAttributeData and EndCapArray
// elements).
#pragma once

#include "D3Object.h"
#include "Q3Geometry.h"
#include "geometry/D3GeometryWork.h"

// The handle holds a polyhedron. True when it now holds the new kind; false leaves it as it was.
bool D3PolyhedronConvertToMesh(D3Object& handle);
bool D3PolyhedronConvertToTriMesh(D3Object& handle);
// The triangle mesh of a polyhedron's tables, with the elements that record what its arrays lose
// and a copy of the source's shape set, or null. The mesh takes the points, triangles and edges
// over (tables.taken): a refusal of the mesh itself leaves the tables as they were, one of a later
// step (an element the library refuses) leaves them taken.
TQ3GeometryObject D3TriMeshOfTables(D3TriangleTables& tables, TQ3GeometryObject shapeSource);
