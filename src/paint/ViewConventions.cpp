/*
 * Converts a projected point to a 16-bit pane point.
 */
#include "ViewConventions.h"

#include <algorithm>
#include <cmath>

bool PanePointFromProjected(const Vector3d* projected, Point* out) {
  Point point;
  // Filling a local first keeps out unchanged if only y fails.
  if (!PaneCoordinate(projected->x, &point.h) || !PaneCoordinate(projected->y, &point.v)) return false;
  *out = point;
  return true;
}
