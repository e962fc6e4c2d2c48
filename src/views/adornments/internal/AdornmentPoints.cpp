/*
 * Manages the one-block point store of an adornment and the segments drawn from it. Allocation
 * lays out model points first and projected points behind them; PointAtAdornmentPoints turns the
 * block into raw pointers. RecordSegment appends pane ends in pairs, and RedrawSegments and
 * RecordedBounds read them back. Callers set the recorded count to 0 before a fresh drawing, or
 * new segments are added after the old ones.
 */
#include "adornments/internal/AdornmentPoints.h"

#include <algorithm>

#include "DETException.h"
#include "Memory.h"
#include "VLViewTransform.h"
#include "ViewConventions.h"

namespace vlviews {

void AllocateAdornmentPoints(VL3DObject* object, SInt16 modelPoints, SInt16 projectedPoints) {
  const SInt16 model = std::max<SInt16>(modelPoints, 0);
  const SInt16 projected = std::max<SInt16>(projectedPoints, 0);
  Handle block = PortAllocHandle((Size(model) + Size(projected)) * Size(sizeof(Vector3d)));
  if (!block) {
    ThrowIfMemError(kDEErrorNotEnoughMemory);
    // Reached when the block is null but no memory error was reported, so a null block never gets
    // past here.
    ThrowIfNil(block);
  }
  // The old block goes only once the new one exists, so a failed allocation leaves the object as
  // it was.
  PortFreeHandle(object->storage);
  object->storage = block;
  object->vertexCount = object->vertexCapacity = model;
  object->screenPointCount = 0;
  object->screenPointCapacity = projected;
  PointAtAdornmentPoints(object);
}

void PointAtAdornmentPoints(VL3DObject* object) {
  if (!object->storage) {
    object->vertices = object->screenPoints = nullptr;
    return;
  }
  // The block is relocatable, so these pointers can go stale when memory moves; adornments derive
  // them again before each use.
  object->vertices = reinterpret_cast<Vector3d*>(*object->storage);
  // Capacity, not the current count, marks the boundary: with 7 model points the projected ones
  // start at index 7.
  object->screenPoints = object->vertices + object->vertexCapacity;
}

void RecordSegment(VL3DObject* object, const VLViewTransform* view, const Vector3d& p, const Vector3d& q) {
  Vector3d a;
  Vector3d b;
  UInt8 visible = 0;
  UInt8 aUnchanged = 0;
  UInt8 bUnchanged = 0;
  view->ProjectSegment(&p, &q, &a, &b, &visible, &aUnchanged, &bUnchanged);
  // A segment needs two free places: with a capacity of 14, a count of 12 still fits and 13 does
  // not. One that does not fit is not drawn either.
  if (!visible || object->screenPointCount > object->screenPointCapacity - 2) return;
  SInt16 h1 = 0, v1 = 0, h2 = 0, v2 = 0;
  // All four coordinates are tested before anything is stored, so the record holds whole pairs and
  // no half segment.
  if (!PaneCoordinate(a.x, &h1) || !PaneCoordinate(a.y, &v1) || !PaneCoordinate(b.x, &h2) ||
      !PaneCoordinate(b.y, &v2))
    return;
  object->screenPoints[object->screenPointCount++] = a;
  object->screenPoints[object->screenPointCount++] = b;
  PortPenMove(h1, v1);
  PortPenLine(h2, v2);
}

void RedrawSegments(const VL3DObject* object) {
  if (!object->screenPoints) return;
  for (SInt16 i = 0; i + 1 < object->screenPointCount; i += 2) {
    const Vector3d& a = object->screenPoints[i];
    const Vector3d& b = object->screenPoints[i + 1];
    SInt16 h1 = 0, v1 = 0, h2 = 0, v2 = 0;
    if (!PaneCoordinate(a.x, &h1) || !PaneCoordinate(a.y, &v1) || !PaneCoordinate(b.x, &h2) ||
        !PaneCoordinate(b.y, &v2))
      continue;
    PortPenMove(h1, v1);
    PortPenLine(h2, v2);
  }
}

bool RecordedBounds(const VL3DObject* object, Rect* out) {
  int minH = 32767, minV = 32767, maxH = 0, maxV = 0;
  for (SInt16 i = 0; object->screenPoints && i < object->screenPointCount; ++i) {
    SInt16 h = 0, v = 0;
    if (!PaneCoordinate(object->screenPoints[i].x, &h) || !PaneCoordinate(object->screenPoints[i].y, &v)) continue;
    minH = std::min<int>(minH, h);
    maxH = std::max<int>(maxH, h);
    minV = std::min<int>(minV, v);
    maxV = std::max<int>(maxV, v);
  }
  // The starting minimum lies above the starting maximum, so the box stays inverted when no point
  // was usable. Points (10, 20) and (50, 60) give 6, 16, 54, 64.
  if (minH > maxH || minV > maxV) return false;
  PortSetRect(out, minH - 4, minV - 4, maxH + 4, maxV + 4);
  return true;
}

bool BeginGridColour(const RGBColor& colour) {
  const bool colourPort = PortIsColorPort(PortCurrentPort());
  if (colourPort) PortRGBForeColor(&colour);
  else PortPenPattern(&qd.gray);
  return colourPort;
}

void EndGridColour(bool colourPort) {
  if (colourPort) PortForeColor(blackColor);
  else PortPenPattern(&qd.black);
}

}  // namespace vlviews
