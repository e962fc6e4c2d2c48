// One counted reference to a scene-library object, held so that it is released
// (Q3Object_Dispose) whenever its owner goes, by an exception above all.
#pragma once

#include <memory>

#include "Q3Core.h"

struct SceneObjectRelease {
  void operator()(TQ3Object object) const { Q3Object_Dispose(object); }
};
using SceneObjectOwner = std::unique_ptr<OpaqueTQ3Object, SceneObjectRelease>;
