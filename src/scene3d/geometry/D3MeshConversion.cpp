#include "geometry/D3MeshConversion.h"

bool D3MeshConvertToPolyhedron(D3Object&) { return false; }
bool D3MeshConvertToTriMesh(D3Object&) { return false; }
bool MeshFaceNormal(TQ3GeometryObject, TQ3MeshFace, TQ3Vector3D*) { return false; }
