// One counted reference to a scene object, released with Q3Object_Dispose when it goes.
#pragma once

#include <memory>

#include "Q3Core.h"

struct VRMLReferenceRelease {
  void operator()(TQ3Object object) const { Q3Object_Dispose(object); }
};
using VRMLReference = std::unique_ptr<OpaqueTQ3Object, VRMLReferenceRelease>;
