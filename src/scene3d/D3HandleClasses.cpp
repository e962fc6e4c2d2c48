/*
 * Routes type questions and conversions by the class tag of a handle. A geometry is first asked as
 * it stands and converted only if that fails, so a question can change what the handle holds.
 */
#include "D3HandleClasses.h"

#include "geometry/D3GroupHandles.h"
#include "geometry/D3MeshConversion.h"
#include "geometry/D3PolyhedronConversion.h"
#include "geometry/D3TriMeshConversion.h"

bool D3HandleIsType(D3Object& handle, TQ3ObjectType type) {
  // Has to precede the Group test: IsHandleOf also accepts ancestors, so a proxy group would be
  // caught there.
  if (handle.IsHandleOf(D3HandleClass::IOProxyDisplayGroup)) return D3IOProxyDisplayGroupIsType(handle, type);
  if (handle.IsHandleOf(D3HandleClass::Group)) return D3GroupIsType(handle, type);
  if (!handle.IsHandleOf(D3HandleClass::Geometry)) return handle.IsType(type);
  // Needed before the conversions: D3HandleConvertToMesh has no case for a handle that is a Mesh
  // already and would answer false.
  if (handle.IsType(type)) return true;
  switch (type) {
    case kQ3GeometryTypeMesh: return D3HandleConvertToMesh(handle);
    case kQ3GeometryTypePolyhedron: return D3HandleConvertToPolyhedron(handle);
    case kQ3GeometryTypeTriMesh: return D3HandleConvertToTriMesh(handle);
    // No other kind can be converted to, so the failed test above is final.
    default: return false;
  }
}

bool D3HandleConvertToMesh(D3Object& handle) {
  switch (handle.HandleClass()) {
    case D3HandleClass::Polyhedron: return D3PolyhedronConvertToMesh(handle);
    case D3HandleClass::TriMesh: return D3TriMeshConvertToMesh(handle);
    default: return false;
  }
}

bool D3HandleConvertToPolyhedron(D3Object& handle) {
  switch (handle.HandleClass()) {
    case D3HandleClass::Mesh: return D3MeshConvertToPolyhedron(handle);
    case D3HandleClass::TriMesh: return D3TriMeshConvertToPolyhedron(handle);
    default: return false;
  }
}

bool D3HandleConvertToTriMesh(D3Object& handle) {
  switch (handle.HandleClass()) {
    case D3HandleClass::Mesh: return D3MeshConvertToTriMesh(handle);
    case D3HandleClass::Polyhedron: return D3PolyhedronConvertToTriMesh(handle);
    default: return false;
  }
}
