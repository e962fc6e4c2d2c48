// Perimeter lines: the line around the site at a fixed horizontal distance from its boundary, as
// an offset path of the (counter-clockwise) site polygon: each edge shifted outwards, neighbours
// joined at their intersection where the boundary turns inwards and by an arc about the corner
// where it turns outwards, and the loops the shifting makes cut away. The path goes to slots 0
// and 1 and, while recording is on, into the result record list.
#pragma once

#include <cstdint>
#include <cstdio>

#include "UmbRecords.h"

namespace shadowlib {

// A record of an offset path: kind 0 end, 1 move, 2 line to the point, 11 arc counter-clockwise
// and 12 clockwise (the point is the centre, the previous record's point the start, the next
// record's the end).
struct UmbPathRecord {
  std::int16_t kind = 0;
  double x = 0, y = 0;
};

// The perimeter line at distances[0]: its record count (the end record included), or 0 (error
// 0/23 logged when a buffer cannot be had, error 4/kUmbDetailPerimeterStart when no edge can
// start the path).
std::uint32_t UmbMakePerimeterLines(const UmbPolyline2D* site, const double* distances, std::uint32_t count);
// The site's points without repeats (within the tolerance): their count.
std::uint32_t UmbDistinctVertices(const UmbPolyline2D* site, UmbPoint2* out);
// The offset path of the *count distinct points at distance d into path (room for capacity
// records): 1 with *count its record count, or 0 when no edge can start it.
int UmbOffsetPolygon(double d, UmbPathRecord* path, std::uint32_t capacity, std::uint32_t* count,
                     const UmbPoint2* points);
// Cuts the path's self-intersections that lie outside the site.
void UmbRemoveOffsetLoops(UmbPathRecord* path, std::uint32_t* count);
// Mode 2 does nothing; any other mode emits the path. The auxiliary stream (none).
std::FILE* UmbOutputPath(int mode, const UmbPathRecord* path, std::FILE* stream);
int UmbEmitPath(const UmbPathRecord* path);
void UmbPathMoveTo(double x, double y);
void UmbPathLineTo(double x, double y);
void UmbPathArc(double cx, double cy, double radius, double startAngle, double endAngle, int direction);
void UmbRecordPathElement(int kind, const UmbPoint2& point);
// The interior angle at distinct point i, in [0, 2π), and its class (4 down to -2).
double UmbCornerAngle(const UmbPoint2* points, std::uint32_t i);
int UmbCornerClass(const UmbPoint2* points, std::uint32_t i);
// Where a segment meets an arc (the counter-clockwise arc from start to end about centre): the
// first point that counts into *x, and how many count.
void UmbSegmentArcIntersection(int* count, const UmbPoint2& start, const UmbPoint2& end, const UmbPoint2& centre,
                               const UmbPoint2& a, const UmbPoint2& b, UmbPoint2* x);
void UmbArcArcIntersection(int* count, const UmbPoint2& start1, const UmbPoint2& end1, const UmbPoint2& centre1,
                           const UmbPoint2& start2, const UmbPoint2& end2, const UmbPoint2& centre2, UmbPoint2* x);
// Whether p lies in the site polygon the path was built for: 1 inside, 0 outside, -1 on its
// boundary (a ray through a vertex counts once where the boundary passes on, never where it
// turns back; a point on any edge is on the boundary).
int UmbPointInSitePolygon(const UmbPoint2& p);

}  // namespace shadowlib
