// What the scene file entries share: owned scene objects and writing them back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Q3.h"

namespace vlfuzz {

// A scene object, disposed of when it goes (the scene library's objects end with Q3Object_Dispose).
struct SceneObject {
  TQ3Object object = nullptr;
  explicit SceneObject(TQ3Object o) : object(o) {}
  SceneObject(SceneObject&& other) noexcept : object(other.object) { other.object = nullptr; }
  SceneObject(const SceneObject&) = delete;
  ~SceneObject() {
    if (object) Q3Object_Dispose(object);
  }
};

// Reads every object of a file into *objects, the file's mode into *mode; false when the file
// does not open or an object is refused with an error (nothing without an error is an entry
// passed over, such as an unmatched end of a group).
bool ReadSceneObjects(const std::uint8_t* data, std::size_t size, std::vector<SceneObject>* objects,
                      TQ3FileMode* mode);
// Writes the objects to memory in the mode and answers the file's bytes; the writer meets
// whatever the reader made.
std::vector<std::uint8_t> WriteBack(const std::vector<SceneObject>& objects, TQ3FileMode mode);

// Starts the scene library with the program's element classes, attributes and legacy names
// registered, the first time it is asked; false when the library does not start.
bool StartSceneWithElements();

}  // namespace vlfuzz
