/*
 * Answers the shadow caster's questions by passing them on to a view pane, its document's object
 * list and its ray tracer. Objects are named by position, and ObjectAt looks the position up
 * afresh on each call, so nothing about the list is cached here. A missing document, ray tracer or
 * object gives a neutral answer or no action, which spares the caster those checks. The pane
 * itself is used unchecked and must exist for as long as the host is used.
 */
#include "sun/VLPaneShadowHost.h"

#include "VLArray.h"
#include "VLDocument.h"
#include "VLUser3DObject.h"
#include "pane/VLViewPane.h"
#include "sun/CRayTracer.h"

VLUser3DObject* VLPaneShadowHost::ObjectAt(long position) const {
  VLArray* objects = pane_->document ? pane_->document->GetObjectList() : nullptr;
  // Positions start at 1: with three objects, 1 to 3 are looked up, while 0 and 4 give null.
  if (!objects || position < 1 || position > objects->GetNumItems()) return nullptr;
  return static_cast<VLUser3DObject*>(objects->PointerAt(position));
}

long VLPaneShadowHost::ObjectCount() {
  VLArray* objects = pane_->document ? pane_->document->GetObjectList() : nullptr;
  return objects ? objects->GetNumItems() : 0;
}

Boolean VLPaneShadowHost::IsVisible(long position) {
  VLUser3DObject* object = ObjectAt(position);
  return object && object->IsVisible();
}

void VLPaneShadowHost::FreeLitPatches(long position) {
  // A caster that leaves its pane (VLViewPane::DropShadowCaster) leaves the patches of the
  // document's sun to another window still showing shadows; one computing frees them to make
  // them again.
  if (!pane_->shadowCaster && pane_->OtherPaneShowsShadows()) return;
  if (VLUser3DObject* object = ObjectAt(position)) object->FreeLitPatches();
}

void VLPaneShadowHost::TransformToView(long position, const Matrix4d* matrix, CShadowCaster* caster) {
  if (VLUser3DObject* object = ObjectAt(position)) object->TransformToView(matrix, caster);
}

void VLPaneShadowHost::InsertLitPatch(VLUser3DObject* owner, Handle patch) { owner->InsertLitPatch(patch); }

Vector3d VLPaneShadowHost::SunDirection() {
  return pane_->rayTracer ? pane_->rayTracer->sunDirection : Vector3d{0, 0, 1};
}

void VLPaneShadowHost::PreparePane() { pane_->Prepare(); }

long VLPaneShadowHost::CountObjectsIn(long position, const Rect* area) {
  VLUser3DObject* object = ObjectAt(position);
  // An object whose screen bounds miss the area adds 0; otherwise CountObjects decides how much
  // this one position counts for.
  return object && object->HitScreenBounds(area) ? object->CountObjects() : 0;
}

void VLPaneShadowHost::DrawBackground(VLViewTransform* view, const Rect* area) {
  pane_->DrawShadowBackground(view, area);
}

void VLPaneShadowHost::GroundColour(RGBColor* colour, Boolean* showGround) {
  *colour = pane_->rayTracer ? pane_->rayTracer->groundColor : RGBColor{};
  *showGround = pane_->rayTracer && pane_->rayTracer->showGround;
}

Boolean VLPaneShadowHost::GroundPlaneOn() { return pane_->document && pane_->document->GetGroundPlaneVisible(); }

void VLPaneShadowHost::DrawGroundShadows(long position, VLViewTransform* view) {
  if (VLUser3DObject* object = ObjectAt(position)) object->DrawGroundShadows(view);
}

void VLPaneShadowHost::DrawObject(long position, VLViewTransform* view, const Rect* area) {
  if (VLUser3DObject* object = ObjectAt(position)) {
    // Draw takes a rectangle it could write to, so it gets a copy and the caller's area stays as
    // it was.
    Rect update = *area;
    object->Draw(view, &update);
  }
}
