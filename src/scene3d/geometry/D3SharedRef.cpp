/*
 * Copying takes one more library reference and Release gives one back, while a move passes the
 * pointer on with the count unchanged.
 */
#include "geometry/D3SharedRef.h"

#include <utility>

#include "Q3Core.h"

const D3SharedRef gNoSharedRef;

D3SharedRef::D3SharedRef(const D3SharedRef& other)
    : object_(other.object_ ? Q3Shared_GetReference(other.object_) : nullptr) {}

D3SharedRef& D3SharedRef::operator=(const D3SharedRef& other) {
  TQ3SharedObject taken = other.object_ ? Q3Shared_GetReference(other.object_) : nullptr;
  Release();
  object_ = taken;
  return *this;
}

D3SharedRef& D3SharedRef::operator=(D3SharedRef&& other) noexcept {
  // Without this test a self-move would dispose of its own object.
  if (this != &other) {
    Release();
    object_ = std::exchange(other.object_, nullptr);
  }
  return *this;
}

void D3SharedRef::Release() {
  if (TQ3SharedObject object = std::exchange(object_, nullptr)) Q3Object_Dispose(object);
}
