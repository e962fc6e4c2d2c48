// 3DMF files read with the program's element classes, attributes and legacy names registered, as
// a model file is read: the preferences record has a model to go into.
#include <cstring>
#include <vector>

#include "FuzzEntries.h"
#include "FuzzSupport.h"
#include "Q3.h"
#include "SceneFuzzSupport.h"
#include "elements/D3CustomElements.h"
#include "elements/D3ModelPreferences.h"
#include "elements/D4CustomAttributes.h"

namespace vlfuzz {
namespace {

// Every array element of a set read out again: flags are 0 or 1.
void CheckArrays(TQ3SetObject set) {
  const TQ3ElementType flagTypes[] = {D3CornerDataElement::Type(), D3FaceDataElement::Type(),
                                      D3VertexAttributeDataElement::Type(), D3EdgeAttributeDataElement::Type(),
                                      D3FaceAttributeDataElement::Type()};
  for (TQ3ElementType type : flagTypes) {
    D3FlagArray flags;
    if (Q3Set_Get(set, type, &flags) != kQ3Success) continue;
    for (std::uint8_t flag : flags)
      if (flag > 1) std::abort();
  }
  D3UnsignedArray values;
  Q3Set_Get(set, D3EndCapArrayElement::Type(), &values);
}

}  // namespace

Outcome ReadSceneElements(const std::uint8_t* data, std::size_t size) {
  if (!StartSceneWithElements()) return Refused("the scene library did not start");
  // Outlives every object that may point to it through a Preferences element.
  D3ModelPreferences model;
  model.lengthFormat = Format({gFeet, gInches}, Format::kFractions, 16);
  model.angleFormat = Format({gDegrees}, Format::kDecimals, 2);
  std::vector<SceneObject> objects;
  TQ3FileMode mode = 0;
  gModelBeingRead = &model;
  const bool read = ReadSceneObjects(data, size, &objects, &mode);
  gModelBeingRead = nullptr;
  for (const SceneObject& o : objects) {
    if (Q3Object_IsType(o.object, kQ3SharedTypeSet)) CheckArrays(o.object);
    TQ3SetObject set = nullptr;
    if (Q3Object_IsType(o.object, kQ3SharedTypeShape) && Q3Shape_GetSet(o.object, &set) == kQ3Success && set) {
      CheckArrays(set);
      Q3Object_Dispose(set);
    }
  }
  // Duplicated and written, then read again with no model being read.
  std::vector<SceneObject> copies;
  for (const SceneObject& o : objects) copies.emplace_back(Q3Object_Duplicate(o.object));
  const std::vector<std::uint8_t> written = WriteBack(copies, mode);
  std::vector<SceneObject> again;
  if (!written.empty()) ReadSceneObjects(written.data(), written.size(), &again, &mode);
  Q3Error_Get(nullptr);
  return read ? Accepted() : Refused();
}

}  // namespace vlfuzz
