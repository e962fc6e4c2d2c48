// The ray through a pane point that meets whatever the view shows at that point. A perspective
// view shows what lies ahead of the eye, and its ray starts at the eye. A parallel view
// (axonometric, plan, elevations) clips nothing: it shows every object, on either side of its
// eye, and the view memories put its eye at a face of the box they were made for (the top of
// the plan's), so that after a fit to part of the model (an import) objects lie behind it. Its
// ray runs along the view from a start ahead of every object of the list, so that clicks, the
// colour pick-up, the crosshair on a face and the ray tracer reach what the pixel shows.
#pragma once

#include "Vector3d.h"
#include "MacTypes.h"

class VLArray;
class VLViewTransform;

namespace vlviews {

class ShownRays {
 public:
  // The rays of the view as it is now, ahead of the objects of the list (any entry, null
  // entries and objects without extent passed over; a null list counts as empty). The view and
  // the objects must not change while the rays are used.
  ShownRays(const VLViewTransform* view, VLArray* objects);
  // The start and the direction (not of unit length, as VLViewTransform::GetPickRay gives it) of
  // the ray through the pane point; depths along it are in units of the direction's length.
  void Of(Point panePoint, Vector3d* origin, Vector3d* direction) const;

 private:
  const VLViewTransform* view_;
  Vector3d back_{};
};

}  // namespace vlviews
