// The entry of the model-to-mesh translation: chooses the translation class by the native
// object's type code and by whether its material is a light.
#pragma once

#include <memory>

#include "D4TGeometricObject.h"

class D3TMaterialList;

namespace D4TTranslator {
// The translation of the object (the caller owns it); null for an object without one (type
// codes 1, 3, 4 and codes outside 0 to 7).
std::unique_ptr<D4TGeometricObject> DoTranslationIntoMeshes(VLUser3DObject* object, D3TMaterialList* materials,
                                                            D4TTranslationContext* context);
// The same translation's scene object alone (null for an object without one); the translation
// object is gone when it returns.
D3Object TranslateObject(VLUser3DObject* object, D3TMaterialList* materials, D4TTranslationContext* context);
}  // namespace D4TTranslator
