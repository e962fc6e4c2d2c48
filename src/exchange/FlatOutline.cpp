/*
 * Makes polylines, fills them from points, and raises the current object list's block size for the
 * length of a scope.
 */
#include "FlatOutline.h"

#include <algorithm>

#include "ObjectList.h"
#include "VLPolyline.h"

Owned<VLPolyline> NewOutline() {
  Owned<VLPolyline> outline(new VLPolyline);
  outline->InitStorage();
  return outline;
}

void FillOutline(VLPolyline* outline, const std::vector<Vector3d>& points, bool closed, SInt16 growBy) {
  if (points.size() > std::size_t(kNewOutlineRoom)) outline->GrowStorage(growBy, growBy, growBy, 0);
  // Fetched after the store has grown, so that the vertices go through current pointers.
  outline->SetArrayPointers();
  for (std::size_t i = 0; i < points.size(); ++i) outline->vertices[i] = points[i];
  outline->vertexCount = outline->screenPointCount = SInt16(points.size());
  outline->closed = closed ? 1 : 0;
  outline->BuildOutlineEdges(false);
}

ListGrowthScope::ListGrowthScope(long step)
    : list_(gCurrentObjectList), saved_(list_ ? list_->GetBlockSize() : SInt16(0)) {
  // At least the list's own step and at most 32767: with 4 saved, 1000 gives 1000, 2 gives 4 and
  // 40000 gives 32767.
  if (list_) list_->SetBlockSize(SInt16(std::clamp<long>(step, std::max<SInt16>(saved_, 1), 32767)));
}

ListGrowthScope::~ListGrowthScope() {
  if (list_) list_->SetBlockSize(saved_);
}
