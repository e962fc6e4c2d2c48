/*
 * Sets up and clears the state of a translation run; Init comes first, since it makes the light
 * group that Reset only empties.
 */
#include "D4TTranslationContext.h"

#include "D3TMaterialList.h"
#include "DETException.h"
#include "Q3.h"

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

// Leaves the list's failure counts, askAboutMissingTextures and the gathered lights alone, as they
// span objects.
void D4TTranslationContext::BeginObject() {
  lastTextureOk = 1;
  failedMaterial = nullptr;
}
