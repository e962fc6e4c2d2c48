#include "geometry/D3TriMeshConversion.h"

bool D3TriMeshConvertToPolyhedron(D3Object&) { return false; }
bool D3TriMeshConvertToMesh(D3Object&) { return false; }
