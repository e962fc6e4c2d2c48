/*
 * Owns the two memory blocks behind a 3D object's geometry: frees them with the object and
 * duplicates them for a copy. The array pointers lead into those blocks, so a copy takes over
 * counts and capacities but starts with null pointers, which must be set again before its arrays
 * are read.
 */
#include "VL3DObject.h"

#include <new>

#include "Memory.h"

VL3DObject::~VL3DObject() {
  PortFreeHandle(storage);
  storage = nullptr;
  PortFreeHandle(viewStorage);
  viewStorage = nullptr;
}

void VL3DObject::ClearStorePointers() {
  vertices = nullptr;
  screenPoints = nullptr;
  viewPoints = nullptr;
  clipPoints = nullptr;
  edges = nullptr;
  edgeSegments = nullptr;
  vertexUnclipped = nullptr;
  edgeVisible = nullptr;
}

VL3DObject* VL3DObject::Clone(VL3DObject* target) {
  if (!target) {
    target = new (std::nothrow) VL3DObject;
    if (!target) return nullptr;
  }
  // Copying onto itself must end here, since the releases below would free the very block that is
  // to be duplicated.
  if (target == this) return target;
  PortFreeHandle(target->storage);
  target->storage = nullptr;
  PortFreeHandle(target->viewStorage);
  target->viewStorage = nullptr;
  target->ClearStorePointers();
  if (storage) {
    Handle copy = storage;
    PortDuplicateHandle(&copy);
    // The duplicate call replaces the handle in place, so an unchanged handle means failure.
    // Keeping it would leave two objects owning one block, and both destructors would free it.
    if (copy == storage) {
      // No copy: the target stays an empty store rather than counting arrays it lacks.
      target->vertexCount = target->vertexCapacity = target->screenPointCount = target->screenPointCapacity = 0;
      target->viewPointCount = target->viewPointCapacity = target->clipPointCount = target->clipPointCapacity = 0;
      target->edgeCount = target->edgeCapacity = target->edgeSegmentCount = target->edgeSegmentCapacity = 0;
      changed = 1;
      return target;
    }
    target->storage = copy;
    if (viewStorage) {
      Handle cache = viewStorage;
      PortDuplicateHandle(&cache);
      if (cache != viewStorage) target->viewStorage = cache;
    }
  }
  target->vertexCount = vertexCount;
  target->vertexCapacity = vertexCapacity;
  target->screenPointCount = screenPointCount;
  target->screenPointCapacity = screenPointCapacity;
  target->viewPointCount = viewPointCount;
  target->viewPointCapacity = viewPointCapacity;
  target->clipPointCount = clipPointCount;
  target->clipPointCapacity = clipPointCapacity;
  target->edgeCount = edgeCount;
  target->edgeCapacity = edgeCapacity;
  target->edgeSegmentCount = edgeSegmentCount;
  target->edgeSegmentCapacity = edgeSegmentCapacity;
  changed = 1;
  return target;
}
