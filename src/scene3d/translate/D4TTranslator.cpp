#include "D4TTranslator.h"

#include "D3TMaterialList.h"
#include "D4TLightObject.h"
#include "DETException.h"

std::unique_ptr<D4TGeometricObject> D4TTranslator::DoTranslationIntoMeshes(VLUser3DObject* object,
                                                                         D3TMaterialList* materials,
                                                                         D4TTranslationContext* context) {
  if (!object) return nullptr;
  const bool light = materials && materials->IsLight(object->GetMaterialIndex());
  std::unique_ptr<D4TGeometricObject> made;
  switch (object->typeCode) {
    case kObjectTypeBlock:
      if (light)
        made = std::make_unique<D4TLightCube>(object, context);
      else
        made = std::make_unique<D4TCubeMeshObject>(object, context);
      break;
    case kObjectTypeGroup: made = std::make_unique<D4TGroupObject>(object, context); break;
    case kObjectTypePolyline:
      object->SetArrayPointers();
      if (object->faces && object->faceCount > 0)
        made = std::make_unique<D4TFaceObject>(object, context);
      else
        made = std::make_unique<D4TPolylineObject>(object, context);
      break;
    case kObjectTypePolyhedron:
      if (light)
        made = std::make_unique<D4TLightPolyhedron>(object, context);
      else
        made = std::make_unique<D4TPolyhedronMeshObject>(object, context);
      break;
    case kObjectTypeExtrusion:
      if (light)
        made = std::make_unique<D4TLightExtrusion>(object, context);
      else
        made = std::make_unique<D4TExtrusionMeshObject>(object, context);
      break;
    default: return nullptr;
  }
  ThrowIfNilWithMessage(made.get(), Str255("D4TTranslator::DoTranslationIntoMeshes"));
  return made;
}
