// 3DMF files read with the program's element classes, attributes and legacy names registered, as
// a model file is read: the preferences record has a model to go into.
#include <cstring>
#include <vector>

#include "FuzzEntries.h"
#include "FuzzSupport.h"
#include "Q3.h"
#include "elements/D3CustomElements.h"
#include "elements/D3ModelPreferences.h"
#include "elements/D4CustomAttributes.h"

namespace vlfuzz {
namespace {

struct ElementObject {
  TQ3Object object = nullptr;
  explicit ElementObject(TQ3Object o) : object(o) {}
  ElementObject(ElementObject&& other) noexcept : object(other.object) { other.object = nullptr; }
  ElementObject(const ElementObject&) = delete;
  ~ElementObject() {
    if (object) Q3Object_Dispose(object);
  }
};

bool StartWithElements() {
  if (Q3Initialize() != kQ3Success) return false;
  D4RegisterAllCustomAttributes();
  D3RegisterAllCustomElements();
  return true;
}

// Reads every object; false when the reader reported an error.
bool ReadAll(const std::uint8_t* data, std::size_t size, std::vector<ElementObject>* objects, TQ3FileMode* mode) {
  Q3Error_Get(nullptr);
  ElementObject storage(Q3MemoryStorage_New(data, TQ3Uns32(size)));
  ElementObject file(Q3File_New());
  Q3File_SetStorage(file.object, storage.object);
  if (Q3File_OpenRead(file.object, mode) != kQ3Success) return false;
  bool fine = true;
  while (!Q3File_IsEndOfFile(file.object)) {
    TQ3Object o = Q3File_ReadObject(file.object);
    if (!o && Q3Error_Get(nullptr) != kQ3ErrorNone) {
      fine = false;
      break;
    }
    if (o) objects->emplace_back(o);
  }
  Q3File_Close(file.object);
  return fine;
}

std::vector<std::uint8_t> WriteAll(const std::vector<ElementObject>& objects, TQ3FileMode mode) {
  ElementObject storage(Q3MemoryStorage_New(nullptr, 0));
  ElementObject file(Q3File_New());
  Q3File_SetStorage(file.object, storage.object);
  if (Q3File_OpenWrite(file.object, mode) != kQ3Success) return {};
  ElementObject view(Q3View_New());
  if (Q3View_StartWriting(view.object, file.object) == kQ3Success) {
    do {
      for (const ElementObject& o : objects) Q3Object_Submit(o.object, view.object);
    } while (Q3View_EndWriting(view.object) == kQ3ViewStatusRetraverse);
  }
  Q3File_Close(file.object);
  unsigned char* buffer = nullptr;
  TQ3Uns32 valid = 0;
  TQ3Uns32 bufferSize = 0;
  if (Q3MemoryStorage_GetBuffer(storage.object, &buffer, &valid, &bufferSize) != kQ3Success || !buffer) return {};
  return std::vector<std::uint8_t>(buffer, buffer + valid);
}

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
  static const bool started = StartWithElements();
  if (!started) return Refused("the scene library did not start");
  // Outlives every object that may point to it through a Preferences element.
  D3ModelPreferences model;
  model.lengthFormat = Format({gFeet, gInches}, Format::kFractions, 16);
  model.angleFormat = Format({gDegrees}, Format::kDecimals, 2);
  std::vector<ElementObject> objects;
  TQ3FileMode mode = 0;
  gModelBeingRead = &model;
  const bool read = ReadAll(data, size, &objects, &mode);
  gModelBeingRead = nullptr;
  for (const ElementObject& o : objects) {
    if (Q3Object_IsType(o.object, kQ3SharedTypeSet)) CheckArrays(o.object);
    TQ3SetObject set = nullptr;
    if (Q3Object_IsType(o.object, kQ3SharedTypeShape) && Q3Shape_GetSet(o.object, &set) == kQ3Success && set) {
      CheckArrays(set);
      Q3Object_Dispose(set);
    }
  }
  // Duplicated and written, then read again with no model being read.
  std::vector<ElementObject> copies;
  for (const ElementObject& o : objects) copies.emplace_back(Q3Object_Duplicate(o.object));
  const std::vector<std::uint8_t> written = WriteAll(copies, mode);
  std::vector<ElementObject> again;
  if (!written.empty()) ReadAll(written.data(), written.size(), &again, &mode);
  Q3Error_Get(nullptr);
  return read ? Accepted() : Refused();
}

}  // namespace vlfuzz
