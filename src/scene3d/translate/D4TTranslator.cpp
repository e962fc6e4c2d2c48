/*
 * Chooses the translating class from a native object's type code, its material and, for polylines,
 * whether it has faces. One choice serves both entry points: WithTranslationClass passes a type
 * tag to a generic lambda, which constructs that class. DoTranslationIntoMeshes returns the
 * translation object itself, while TranslateObject returns just the scene object detached from it.
 * A null object or an unlisted type code gives an empty result from both.
 */
#include "D4TTranslator.h"

#include "D3TMaterialList.h"
#include "D4TLightObject.h"
#include "DETException.h"

namespace {

// Carries a class as an argument without constructing it, so the lambda can read the class from
// the tag's type.
template <class T>
struct TranslationClass {
  using Type = T;
};

// Calls make with a TranslationClass naming the class that translates the object; false when none does.
template <class Make>
bool WithTranslationClass(VLUser3DObject* object, D3TMaterialList* materials, Make make) {
  // Without a material list nothing counts as a light. Groups and polylines ignore the flag.
  const bool light = materials && materials->IsLight(object->GetMaterialIndex());
  switch (object->typeCode) {
    case kObjectTypeBlock:
      if (light)
        make(TranslationClass<D4TLightCube>{});
      else
        make(TranslationClass<D4TCubeMeshObject>{});
      return true;
    case kObjectTypeGroup: make(TranslationClass<D4TGroupObject>{}); return true;
    case kObjectTypePolyline:
      // Has to come before the test below, which reads the faces pointer.
      object->SetArrayPointers();
      if (object->faces && object->faceCount > 0)
        make(TranslationClass<D4TFaceObject>{});
      else
        make(TranslationClass<D4TPolylineObject>{});
      return true;
    case kObjectTypePolyhedron:
      if (light)
        make(TranslationClass<D4TLightPolyhedron>{});
      else
        make(TranslationClass<D4TPolyhedronMeshObject>{});
      return true;
    case kObjectTypeExtrusion:
      if (light)
        make(TranslationClass<D4TLightExtrusion>{});
      else
        make(TranslationClass<D4TExtrusionMeshObject>{});
      return true;
    default: return false;
  }
}

}  // namespace

std::unique_ptr<D4TGeometricObject> D4TTranslator::DoTranslationIntoMeshes(VLUser3DObject* object,
                                                                         D3TMaterialList* materials,
                                                                         D4TTranslationContext* context) {
  if (!object) return nullptr;
  std::unique_ptr<D4TGeometricObject> made;
  const auto make = [&](auto kind) { made = std::make_unique<typename decltype(kind)::Type>(object, context); };
  if (!WithTranslationClass(object, materials, make)) return nullptr;
  ThrowIfNilWithMessage(made.get(), Str255("D4TTranslator::DoTranslationIntoMeshes"));
  return made;
}

D3Object D4TTranslator::TranslateObject(VLUser3DObject* object, D3TMaterialList* materials,
                                        D4TTranslationContext* context) {
  if (!object) return D3Object();
  // The translation object only lives while it builds: it stays off the heap.
  D3Object made;
  WithTranslationClass(object, materials, [&](auto kind) {
    typename decltype(kind)::Type translation(object, context);
    // The result is detached inside the lambda because translation is destroyed at its end.
    made = D3Object(translation.DetachObject());
  });
  return made;
}
