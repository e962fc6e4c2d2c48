// The working-plane gauge: its store with the tick arrays, its layout and its drawing.
#include "CSpiderGrid.h"

#include <algorithm>
#include <cmath>

#include "DETException.h"
#include "DrawingPlane.h"
#include "Memory.h"
#include "QuickDraw.h"
#include "VLViewTransform.h"
#include "ViewDrawingFlags.h"

namespace {

constexpr double kAxisPerSize = 0.25;
// Both tick lengths are multiples of tickUnit. Being negative, they put a tick's free end on the
// negative side of the axis it points along when the unit is positive.
constexpr double kLongTick = -2.0;
constexpr double kShortTick = -0.6;
constexpr UInt16 kGaugeShade = 20000;

// Rounds up to a multiple of 8, so that the doubles placed there are aligned: 13 gives 16, and 16
// stays 16.
Size Aligned(Size offset) { return (offset + 7) & ~Size(7); }

// Offsets of the six tick arrays after the model object's arrays, and the whole size.
struct TickLayout {
  Size points, work, projected, segments, screen, flags, total;
};
// ISpiderGrid sizes the store with this and SetArrayPointers finds the arrays with it, so a change
// to the order or sizes here reaches both. The byte flags come last because they need no
// alignment.
TickLayout LayoutTicks(Size start, SInt16 pointCount, SInt16 segmentCount) {
  TickLayout t{};
  const Size points = Size(pointCount) * Size(sizeof(Vector3d));
  const Size segments = Size(segmentCount);
  t.points = Aligned(start);
  t.work = t.points + points;
  t.projected = t.work + points;
  t.segments = t.projected + points;
  t.screen = Aligned(t.segments + segments * Size(sizeof(EdgeRecord)));
  t.flags = t.screen + segments * Size(sizeof(EdgeSegment));
  t.total = t.flags + segments;
  return t;
}

// Clamped before the cast, since converting a double outside the range of SInt16 is undefined:
// 40000.7 gives 32767, and -3.9 gives -3.
SInt16 Trunc(double v) { return SInt16(std::trunc(std::clamp(v, -32768.0, 32767.0))); }

}  // namespace

void CSpiderGrid::SetArrayPointers() {
  VLObjectOwner::SetArrayPointers();
  if (!storage) {
    tickPoints = tickWorkPoints = tickProjectedPoints = nullptr;
    tickSegments = nullptr;
    tickScreenSegments = nullptr;
    tickFlags = nullptr;
    return;
  }
  // The start comes from the capacities, not the counts in use, so the ticks stay in place when
  // vertexCount or edgeCount changes.
  const Size start = LayoutGeometryStore(vertexCapacity, screenPointCapacity, edgeCapacity, faceCapacity).total;
  const TickLayout t = LayoutTicks(start, tickPointCount, tickSegmentCount);
  char* base = *storage;
  tickPoints = reinterpret_cast<Vector3d*>(base + t.points);
  tickWorkPoints = reinterpret_cast<Vector3d*>(base + t.work);
  tickProjectedPoints = reinterpret_cast<Vector3d*>(base + t.projected);
  tickSegments = reinterpret_cast<EdgeRecord*>(base + t.segments);
  tickScreenSegments = reinterpret_cast<EdgeSegment*>(base + t.screen);
  tickFlags = reinterpret_cast<UInt8*>(base + t.flags);
}

void CSpiderGrid::ISpiderGrid(double period, double size, double unit, const Vector3d* point) {
  axisLength = size * kAxisPerSize;
  longTickPeriod = period;
  tickUnit = unit;
  // A tick per whole unit of the axis; a size that is not a number has none.
  const double wholeUnits = std::isfinite(axisLength) && axisLength >= 1 ? std::trunc(axisLength) : 0.0;
  if (wholeUnits > kMaxTicks) ThrowIfOSErr(paramErr, kDEErrorAssertionViolated);
  // Each tick position takes 8 points and 4 segments. A size of 40 gives an axis of 10, hence 10
  // ticks, 80 points and 40 segments; at kMaxTicks the points number 32760, which still fits
  // SInt16.
  const SInt16 ticks = SInt16(wholeUnits);

  // The tick counts stay 0 until the store has grown, so a failed resize leaves no counts for
  // arrays that have no room.
  tickPointCount = tickSegmentCount = 0;
  AllocateStorage(6, 6, 3, 0);
  vertexCount = screenPointCount = 6;
  edgeCount = edgeSegmentCount = 3;
  faceCount = 0;
  ownedPartsShown = 1;
  hasOwnedParts = 1;

  const Size start = LayoutGeometryStore(vertexCapacity, screenPointCapacity, edgeCapacity, faceCapacity).total;
  const TickLayout t = LayoutTicks(start, SInt16(8 * ticks), SInt16(4 * ticks));
  PortResizeHandle(storage, t.total);
  ThrowIfMemError(kDEErrorNotEnoughMemory);
  tickPointCount = SInt16(8 * ticks);
  tickSegmentCount = SInt16(4 * ticks);
  BuildTickSegments();
  LayOut(point);
  changed = 1;
  drawColor = RGBColor{kGaugeShade, kGaugeShade, kGaugeShade};
}

void CSpiderGrid::BuildTickSegments() {
  SetArrayPointers();
  if (!storage) return;
  edges[0] = {0, 1};
  edges[1] = {2, 3};
  edges[2] = {4, 5};
  // Tick segment j owns points 2j and 2j + 1 and shares neither with another segment. LayOut
  // writes its points in these pairs.
  for (SInt16 j = 0; j < tickSegmentCount; ++j) tickSegments[j] = {SInt16(2 * j), SInt16(2 * j + 1)};
}

void CSpiderGrid::LayOut(const Vector3d* point) {
  SetArrayPointers();
  if (!storage || vertexCount < 6) return;
  Vector3d side;
  WorldToDrawingPlane(point, &side);
  const double L = axisLength;
  // Only the sign of the point's coordinate matters: with an axis length of 10, a side.x of -3
  // puts the axis end at -10.
  const auto signed_ = [L](double c) { return c >= 0 ? L : -L; };
  vertices[0] = vertices[2] = vertices[4] = Vector3d{};
  vertices[1] = {signed_(side.x), 0, 0};
  vertices[3] = {0, signed_(side.y), 0};
  vertices[5] = {0, 0, signed_(side.z)};
  const double period = std::isfinite(longTickPeriod) ? std::trunc(longTickPeriod) : 0.0;
  // A period below 1 has no long ticks.
  const SInt32 m = period >= 1 && period <= kMaxTicks ? SInt32(period) : 0;
  for (SInt16 k = 1; 8 * k <= tickPointCount; ++k) {
    // The test of m comes first, as k % 0 is undefined. With a period of 5 and a unit of 1, k = 4
    // gives -0.6 and k = 5 gives -2.0.
    const double t = (m > 0 && k % m == 0 ? kLongTick : kShortTick) * tickUnit;
    Vector3d* p = &tickPoints[8 * (k - 1)];
    p[0] = {double(k), 0, 0};
    p[1] = {double(k), t, 0};
    p[2] = {0, double(k), 0};
    p[3] = {t, double(k), 0};
    // The z axis gets two ticks per unit, one along x and one along y, where the x and y axes get
    // one each.
    p[4] = {0, 0, double(k)};
    p[5] = {t, 0, double(k)};
    p[6] = {0, 0, double(k)};
    p[7] = {0, t, double(k)};
  }
}

Boolean CSpiderGrid::IsVisible() { return true; }

// Converts in place, so each call with true needs a matching call with false before the points are
// next used in the plane's frame.
void CSpiderGrid::PointsToWorld(bool toWorld) {
  if (!gWorkingPlaneOn) return;
  SetArrayPointers();
  const auto convert = [toWorld](Vector3d* p) {
    if (toWorld)
      DrawingPlaneToWorld(p, p);
    else
      WorldToDrawingPlane(p, p);
  };
  for (SInt16 i = 0; i < vertexCount; ++i) convert(&vertices[i]);
  for (SInt16 i = 0; i < tickPointCount; ++i) convert(&tickPoints[i]);
}

void CSpiderGrid::ProjectTicks(VLViewTransform* view) {
  if (!gTrackingDrawing && clippedEdges) {
    SetArrayPointers();
    for (SInt16 j = 0; j < tickSegmentCount; ++j) {
      // The segment is copied and the results go to locals; the pointers are then set afresh, so
      // nothing is written to an old address if the store moved during the call.
      const EdgeRecord s = tickSegments[j];
      Vector3d a, b;
      UInt8 visible = 0, aSame = 0, bSame = 0;
      view->ProjectViewSegment(&tickWorkPoints[s.a], &tickWorkPoints[s.b], &a, &b, &visible, &aSame, &bSame);
      SetArrayPointers();
      // A hidden segment keeps its old projected points and screen segment; the 0 here is what
      // keeps DrawTicks from using them.
      tickFlags[j] = visible;
      if (visible) {
        tickProjectedPoints[s.a] = a;
        tickProjectedPoints[s.b] = b;
        tickScreenSegments[j] = EdgeSegment{Trunc(a.x), Trunc(a.y), Trunc(b.x), Trunc(b.y)};
      }
    }
  }
  DrawTicks();
}

void CSpiderGrid::DrawTicks() {
  if (!projectedVisible) return;
  SetArrayPointers();
  for (SInt16 j = 0; j < tickSegmentCount; ++j) {
    // Without clipping the projected points are drawn directly; with it, the flags and screen
    // segments that ProjectTicks stored. Neither needs a view, so DrawCached can call this on the
    // results of an earlier draw.
    if (!clippedEdges) {
      const Vector3d& a = tickProjectedPoints[tickSegments[j].a];
      const Vector3d& b = tickProjectedPoints[tickSegments[j].b];
      PortPenMove(Trunc(a.x), Trunc(a.y));
      PortPenLine(Trunc(b.x), Trunc(b.y));
    } else if (tickFlags[j]) {
      const EdgeSegment& s = tickScreenSegments[j];
      PortPenMove(s.h1, s.v1);
      PortPenLine(s.h2, s.v2);
    }
  }
}

void CSpiderGrid::DrawCached(VLViewTransform* view, Rect* updateRect) {
  DrawCachedEdges(view, updateRect);
  DrawTicks();
  DrawMarkedEdges(updateRect);
}

void CSpiderGrid::Draw(VLViewTransform* view, Rect* updateRect) {
  if (!view) return;
  // The projected ticks are those of the view that drew last.
  const UInt32 drawnFor = projectionView;
  UseDrawingProjection();
  // Marking the change rules out the cached path below, which would redraw ticks projected for
  // another view.
  if (projectionView != drawnFor) changed |= kChangedView;
  if (!changed && !gInteractiveDrawing && !gViewScrolled && gDirectDrawing) {
    DrawCached(view, updateRect);
    changed = 0;
    return;
  }
  PointsToWorld(true);
  DrawWithPlanOutline(view, updateRect);
  // The pointers are set again because the drawing before this may have moved the store.
  SetArrayPointers();
  if (!gViewScrolled) {
    projectedVisible = view->ProjectPolygon(tickPoints, tickPointCount, tickProjectedPoints, &clippedEdges,
                                            tickWorkPoints, gTrackingDrawing ? 0 : 1);
  } else if (projectedVisible) {
    // While scrolling, projectedVisible and clippedEdges keep their values from the last full
    // projection.
    view->ProjectPoints(tickPointCount, tickProjectedPoints, tickWorkPoints);
  }
  if (projectedVisible && gDirectDrawing) ProjectTicks(view);
  // Back to the plane's frame, which LayOut and the next draw's PointsToWorld(true) rely on;
  // skipping it would apply the plane's transform twice.
  PointsToWorld(false);
  changed = 0;
}
