// The root of everything drawn in the 3D view. It keeps the bookkeeping of the geometry store:
// the store's block, the view cache's block (GeometryStore.h) and, for each kind of array, a
// count, a capacity and a pointer into its block. The pointers are valid only right after VLUser3DObject::SetArrayPointers, since the
// block moves when memory is allocated.
#pragma once

#include "CCollaborator.h"
#include "GeometryStore.h"
#include "MacTypes.h"
#include "Vector3d.h"

class VLViewTransform;

constexpr UInt8 kChangedEdited = 1;
constexpr UInt8 kChangedView = 2;

class VL3DObject : public CCollaborator {
  VL_REGISTERED_CLASS(VL3DObject, CCollaborator)

 public:
  VL3DObject() = default;
  // Releases the store and the view cache.
  ~VL3DObject() override;

  using CCollaborator::Clone;
  // Copies the store (a duplicate of its block) with every count and capacity into target, or
  // into a new VL3DObject when target is null (null when that cannot be made), and the view
  // cache when there is one. The target's array pointers are cleared; its own store and cache,
  // if any, are released first. Sets changed on this object so that it projects afresh. When the
  // store cannot be duplicated the target is left without a store and PortMemError tells why;
  // a cache that cannot be duplicated is left out (the target projects afresh).
  virtual VL3DObject* Clone(VL3DObject* target);
  // Sets the cached point pointers from the store before they are used; nothing here.
  virtual void PreparePoints() {}
  // Draws the object through the view into the current port; updateRect is only passed on.
  // Nothing here.
  virtual void Draw(VLViewTransform* view, Rect* updateRect) {}

  Handle storage = nullptr;
  // The view cache: null until the object is first projected (VLUser3DObject::BuildViewCache).
  Handle viewStorage = nullptr;
  SInt16 vertexCount = 0;
  SInt16 vertexCapacity = 0;
  Vector3d* vertices = nullptr;
  SInt16 screenPointCount = 0;
  SInt16 screenPointCapacity = 0;
  Vector3d* screenPoints = nullptr;
  SInt16 viewPointCount = 0;
  SInt16 viewPointCapacity = 0;
  Vector3d* viewPoints = nullptr;
  SInt16 clipPointCount = 0;
  SInt16 clipPointCapacity = 0;
  Vector3d* clipPoints = nullptr;
  SInt16 edgeCount = 0;
  SInt16 edgeCapacity = 0;
  EdgeRecord* edges = nullptr;
  SInt16 edgeSegmentCount = 0;
  SInt16 edgeSegmentCapacity = 0;
  EdgeSegment* edgeSegments = nullptr;
  UInt8* vertexUnclipped = nullptr;
  UInt8* edgeVisible = nullptr;
  // What changed since the last projection (bits): the object's geometry or attributes
  // (kChangedEdited), or the view it is drawn in (kChangedView).
  UInt8 changed = 0;

 protected:
  // Forgets every pointer into the store.
  void ClearStorePointers();
};
