#include "D4TTranslator.h"

#include "D3TMaterialList.h"
#include "D4TLightObject.h"
#include "D4TTranslationContext.h"
#include "DETException.h"
#include "Q3.h"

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

// ---- The context ----

void D4TTranslationContext::Init(D3TMaterialList* list) {
  materials = list;
  lightGroup.Replace(Q3LightGroup_New());
  ThrowIfNilWithMessage(lightGroup.Get(), Str255("D4TTranslationContext::Init"));
  if (materials) materials->ResetTextureFailures();
  askAboutMissingTextures = 1;
  lastTextureOk = 1;
  failedMaterial = nullptr;
}

void D4TTranslationContext::Reset() {
  if (materials) materials->ResetTextureFailures();
  failedMaterial = nullptr;
  askAboutMissingTextures = 1;
  lastTextureOk = 1;
  if (lightGroup.Get()) Q3Group_EmptyObjects(lightGroup.Get());
}

void D4TTranslationContext::BeginObject() {
  lastTextureOk = 1;
  failedMaterial = nullptr;
}
