#include "geometry/D3PolyhedronConversion.h"

bool D3PolyhedronConvertToMesh(D3Object&) { return false; }
bool D3PolyhedronConvertToTriMesh(D3Object&) { return false; }
