// The handle of a model object under a pane point, shared by the drags (which start on one) and
// the space key (which puts the crosshair on one).
#pragma once

#include "QuickDraw.h"
#include "Vector3d.h"

class VLUser3DObject;
class VLViewTransform;

namespace vlviews {

// A vertex handle, else an edge handle (-1 each when none), with the handle's model point.
struct HandleHit {
  SInt16 vertex = -1;
  SInt16 edge = -1;
  Vector3d point;
  bool Hit() const { return vertex >= 0 || edge >= 0; }
};

// The object's handle at the pane point (located: the model point under it); no hit when none.
HandleHit FindHandleAt(VLUser3DObject* object, const Vector3d& located, Point hitPt, VLViewTransform* view);
// The same through the object's own handle search (FindHandle), for objects whose handles are
// not all their vertices (a polyline opening's corner rectangles).
HandleHit FindOwnHandleAt(VLUser3DObject* object, const Vector3d& located, Point hitPt, VLViewTransform* view);

}  // namespace vlviews
