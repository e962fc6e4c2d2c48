#include "tasks/CCircularDupTask.h"

#include "CDuplicator.h"
#include "DrawingPlane.h"

void CCircularDupTask::Do() {
  if (!itsDuplicator) return;
  const bool sweep = itsDuplicator->IsSweep();
  // The turned copies take their centre as they turn, in the drawing plane's coordinates; the
  // sweep converts the world centre itself.
  Vector3d centre = point;
  if (!sweep) WorldToDrawingPlane(&point, &centre);
  ReplaceSelection([&](VLUser3DObject* object, VLArray** made) {
    Vector3d at = centre;
    return sweep ? itsDuplicator->SweepArray(object, &at, made) : itsDuplicator->CircularArray(object, &at, made);
  });
}
