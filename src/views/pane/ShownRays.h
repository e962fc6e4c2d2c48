// The ray through a pane point that meets whatever the view shows at that point. A perspective
// view shows what lies ahead of the eye, and its ray starts at the eye. A parallel view
// (axonometric, plan, elevations) clips nothing: it shows every object, on either side of its
// eye, and the view memories put its eye at a face of the box they were made for (the top of
// the plan's), so that after a fit to part of the model (an import) objects lie behind it. Its
// ray runs along the view from a start ahead of every object of the list, so that clicks, the
// colour pick-up, the crosshair on a face and the ray tracer reach what the pixel shows.
// Depths along a ray are counted in lengths of its direction, which is as long as the eye's
// distance from the view plane whatever the size of the model: a search for the nearest hit
// starts beyond every object of the list (Beyond), so that a drawing thousands of those lengths
// away is met as one near the eye.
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
  // The depth to start a search for the nearest hit at: limit, or farther when an object of the
  // list reaches farther along some ray of the view.
  double Beyond(double limit) const { return limit > beyond_ ? limit : beyond_; }

 private:
  const VLViewTransform* view_;
  Vector3d back_{};
  double beyond_ = 0.0;
};

}  // namespace vlviews
