// The state of one translation run: the document's materials, the texture-failure report of the
// object being translated, and the light group that collects the lights of every light object.
#pragma once

#include "D3Object.h"
#include "MacTypes.h"

class D3TMaterial;
class D3TMaterialList;

struct D4TTranslationContext {
  // Stores the list, makes the light group (failure: "D4TTranslationContext::Init"), clears the
  // list's texture-failure counts, both flags 1, no failed material.
  void Init(D3TMaterialList* list);
  // The texture-failure counts again, both flags 1, no failed material, the light group emptied.
  void Reset();
  // Before each top-level object: lastTextureOk 1, no failed material.
  void BeginObject();

  D3TMaterialList* materials = nullptr;  // not owned
  UInt8 askAboutMissingTextures = 1;
  UInt8 lastTextureOk = 1;
  D3TMaterial* failedMaterial = nullptr;  // not owned
  D3Object lightGroup;
};
