// What the shadow caster asks of a view pane: the pane's document's objects, the sun of the
// pane's CRayTracer, and the pane's background, grid and horizon.
#pragma once

#include "CShadowCaster.h"

class VLViewPane;

class VLPaneShadowHost : public ShadowCasterHost {
 public:
  explicit VLPaneShadowHost(VLViewPane* pane) : pane_(pane) {}

  long ObjectCount() override;
  Boolean IsVisible(long position) override;
  void FreeLitPatches(long position) override;
  void TransformToView(long position, const Matrix4d* matrix, CShadowCaster* caster) override;
  void InsertLitPatch(VLUser3DObject* owner, Handle patch) override;
  // The ray tracer's sun; straight up for a pane without one.
  Vector3d SunDirection() override;
  void PreparePane() override;
  long CountObjectsIn(long position, const Rect* area) override;
  void DrawBackground(VLViewTransform* view, const Rect* area) override;
  void GroundColour(RGBColor* colour, Boolean* showGround) override;
  Boolean GroundPlaneOn() override;
  void DrawGroundShadows(long position, VLViewTransform* view) override;
  void DrawObject(long position, VLViewTransform* view, const Rect* area) override;

 private:
  VLUser3DObject* ObjectAt(long position) const;

  VLViewPane* pane_;
};
