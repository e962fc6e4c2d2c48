/*
 * Finds the handle of an object under a pane point and fetches that handle's model point. The two
 * entry points differ only in how they look for a vertex; both finish in Completed, which falls
 * back to edges.
 */
#include "HandleHit.h"

#include "VLUser3DObject.h"

namespace vlviews {

namespace {

HandleHit Completed(HandleHit hit, VLUser3DObject* object, const Vector3d& located, Point hitPt,
                    VLViewTransform* view) {
  // Edges are tried only without a vertex, so at most one index is set and the point belongs to
  // it.
  if (hit.vertex < 0) hit.edge = object->FindEdgeHandle(&located, hitPt, false, view);
  if (hit.vertex >= 0)
    object->GetHandlePoint(&hit.point, hit.vertex, true);
  else if (hit.edge >= 0)
    object->GetHandlePoint(&hit.point, hit.edge, false);
  return hit;
}

}  // namespace

HandleHit FindHandleAt(VLUser3DObject* object, const Vector3d& located, Point hitPt, VLViewTransform* view) {
  HandleHit hit;
  hit.vertex = object->FindVertexHandle(&located, hitPt, false);
  return Completed(hit, object, located, hitPt, view);
}

HandleHit FindOwnHandleAt(VLUser3DObject* object, const Vector3d& located, Point hitPt, VLViewTransform* view) {
  HandleHit hit;
  SInt16 index = -1;
  if (object->FindHandle(&located, hitPt, &index, nullptr, false, view) && index >= 0) hit.vertex = index;
  return Completed(hit, object, located, hitPt, view);
}

}  // namespace vlviews
