// A polyhedron handle's conversions to a mesh (faces rebuilt from the triangles' contour edges
// and the FaceData element) and to a triangle mesh (attributes moved into arrays, what the arrays
// lose kept in the VertexAttributeData, EdgeAttributeData, FaceAttributeData and EndCapArray
// elements).
#pragma once

#include "D3Object.h"
#include "Q3Geometry.h"
#include "elements/D3Element.h"

// The handle holds a polyhedron. True when it now holds the new kind; false leaves it as it was.
bool D3PolyhedronConvertToMesh(D3Object& handle);
bool D3PolyhedronConvertToTriMesh(D3Object& handle);
// The triangle mesh a polyhedron of the data with these CornerData and FaceData flags converts
// to, its shape set a copy of the source's: what a mesh's conversion makes of its tables without
// making the polyhedron. Null when the library refuses it; the data stay the caller's.
TQ3GeometryObject D3TriMeshOfPolyhedronData(const TQ3PolyhedronData& data, const D3FlagArray& cornerFlags,
                                            const D3FlagArray& faceFlags, TQ3GeometryObject shapeSource);
