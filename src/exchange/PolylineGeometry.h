// The plane geometry of polyline import, in the drawing plane (x and y; z is carried along).
#pragma once

#include "DXVector2.h"
#include "DXVector3.h"

// The centre of the arc a bulge draws from p to q (the tangent of a quarter of its included
// angle, positive counter-clockwise), at p's z. Points that coincide give p.
DXVector3 ArcFromBulge(const DXVector3& p, const DXVector3& q, double bulge);
// The corners at p1 of a strip running p0 -> p1 -> p2 whose half widths are wA / 2 before p1
// and wB / 2 after it: where the offset sides meet (their mitre), or across p1 when the three
// points lie in a line.
void OffsetCorner(const DXVector2& p0, const DXVector2& p1, const DXVector2& p2, double wA, double wB, DXVector2* left,
                  DXVector2* right);
// Where the line through p along d meets the line through q along e; p when they are parallel.
DXVector2 IntersectLines2d(const DXVector2& p, const DXVector2& d, const DXVector2& q, const DXVector2& e);
// Whether the direction runs along the segment from a to b (cross product of the unit vectors
// within 1e-8).
bool IsDirectionParallel(const DXVector2& direction, const DXVector2& a, const DXVector2& b);
// Whether the direction runs along the tangent at p of an arc about centre (counter-clockwise for
// a positive bulge), within 1e-8.
bool IsNormalParallel(const DXVector2& direction, const DXVector2& centre, const DXVector2& p, double bulge);
// The left normal (-y, x) of a direction, scaled to the length; zero for a direction of no length.
DXVector2 LeftNormal(const DXVector2& direction, double length);
