// 3DMF files whose geometry is converted between meshes, polyhedra and triangle meshes, as the
// scene document's conversion commands and an import with triangle-mesh conversion do: the
// elements and indices a file carries are outside input to the conversions.
#include <cstdlib>
#include <vector>

#include "D3HandleClasses.h"
#include "FuzzEntries.h"
#include "FuzzSupport.h"
#include "Q3.h"
#include "SceneFuzzSupport.h"

namespace vlfuzz {
namespace {

constexpr TQ3ObjectType kKinds[] = {kQ3GeometryTypeMesh, kQ3GeometryTypePolyhedron, kQ3GeometryTypeTriMesh};

// Each kind from a copy of the geometry, then back to the kind it had; whatever a step answers,
// the handle still holds a geometry.
void ConvertEveryWay(TQ3GeometryObject geometry) {
  const TQ3ObjectType original = Q3Geometry_GetType(geometry);
  for (TQ3ObjectType kind : kKinds) {
    D3Geometry handle(Q3Object_Duplicate(geometry));
    if (!handle.Get()) continue;
    handle.IsType(kind);
    handle.IsType(original);
    if (!handle.Get() || !Q3Object_IsType(handle.Get(), kQ3ShapeTypeGeometry)) std::abort();
  }
}

void Visit(TQ3Object object, int depth) {
  if (!object || depth > 16) return;
  if (Q3Object_IsType(object, kQ3ShapeTypeGeometry)) {
    ConvertEveryWay(object);
  } else if (Q3Object_IsType(object, kQ3ShapeTypeGroup)) {
    TQ3GroupPosition position = nullptr;
    Q3Group_GetFirstPosition(object, &position);
    for (; position; Q3Group_GetNextPosition(object, &position)) {
      TQ3Object member = nullptr;
      if (Q3Group_GetPositionObject(object, position, &member) != kQ3Success) continue;
      Visit(member, depth + 1);
      Q3Object_Dispose(member);
    }
    // The group as a whole, as the scene document converts its model.
    for (TQ3ObjectType kind : kKinds) {
      D3Object copy(Q3Object_Duplicate(object));
      D3HandleIsType(copy, kind);
    }
  }
}

}  // namespace

Outcome ConvertSceneGeometry(const std::uint8_t* data, std::size_t size) {
  if (!StartSceneWithElements()) return Refused("the scene library did not start");
  std::vector<SceneObject> objects;
  TQ3FileMode mode = 0;
  const bool read = ReadSceneObjects(data, size, &objects, &mode);
  for (const SceneObject& o : objects) Visit(o.object, 0);
  Q3Error_Get(nullptr);
  return read ? Accepted() : Refused();
}

}  // namespace vlfuzz
