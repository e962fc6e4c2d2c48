// Flat outlines made by the importers of drawings and pictures: polylines filled from points, and
// the current object list growing by large steps while an import appends to it.
#pragma once

#include <vector>

#include "MacTypes.h"
#include "Unwinding.h"
#include "VLArray.h"
#include "Vector3d.h"

class VLPolyline;

// The points a new outline (VLPolyline::InitStorage) has room for.
constexpr SInt16 kNewOutlineRoom = 10;

// A new polyline set up for drawing (InitStorage). Raises as the model does.
Owned<VLPolyline> NewOutline();
// Fills an outline set up by the caller (InitStorage, InitRectangle, InitCylinder) with the points,
// open or closed: its store grows by growBy vertices, points and edges first when the points pass
// a new outline's room; its edges are built without selecting. Raises as the model does.
void FillOutline(VLPolyline* outline, const std::vector<Vector3d>& points, bool closed, SInt16 growBy);

// While it lives, the current object list grows by at least the step at a time instead of its
// own few slots (a list that grows by a few slots copies itself over and over); its step is back
// afterwards.
class ListGrowthScope {
 public:
  explicit ListGrowthScope(long step);
  ~ListGrowthScope();
  ListGrowthScope(const ListGrowthScope&) = delete;
  ListGrowthScope& operator=(const ListGrowthScope&) = delete;

 private:
  VLArray* list_;
  SInt16 saved_;
};
