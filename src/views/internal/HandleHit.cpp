#include "HandleHit.h"

#include "VLUser3DObject.h"

namespace vlviews {

HandleHit FindHandleAt(VLUser3DObject* object, const Vector3d& located, Point hitPt, VLViewTransform* view) {
  HandleHit hit;
  hit.vertex = object->FindVertexHandle(&located, hitPt, false);
  if (hit.vertex < 0) hit.edge = object->FindEdgeHandle(&located, hitPt, false, view);
  if (hit.vertex >= 0)
    object->GetHandlePoint(&hit.point, hit.vertex, true);
  else if (hit.edge >= 0)
    object->GetHandlePoint(&hit.point, hit.edge, false);
  return hit;
}

}  // namespace vlviews
