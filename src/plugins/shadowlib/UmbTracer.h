// The boundary tracer: the directed edges of one building's shadow polygons collected into one
// planar graph (vertices within 0.001 merged, crossing and overlapping edges split, duplicates
// dropped), whose outer boundary is then walked by always taking the sharpest right turn. Each
// edge keeps the visibility of the pen that drew it. One instance, started and freed around each
// polygon.
#pragma once

#include <cstdint>

#include "UmbRecords.h"

namespace shadowlib {

// Mode -1 starts (0, or -1 with error 0/6 logged); 1 frees (0); 0 traces the outer boundary (0, or
// -1 when no closed boundary was found, -2 when the walk did not come back to its start within
// as many steps as there are edges: the boundary is then empty); other modes answer the mode.
int UmbTracer(int mode);
// Mode 0 starts a new edge at the point; 1 ends the current edge there as a hidden edge and starts
// the next, 2 the same with a visible edge. -1 on failure, also when the new edge's splits pass
// UmbTracerSplitBudget (error 6 logged with detail kUmbDetailTracerSplits).
int UmbTracerAddPoint(int mode, const UmbPoint2* point);
// The vertex at the point (an existing one within 0.001), or -1 when the array cannot grow.
long UmbTracerVertex(const UmbPoint2* point);
// Splits the newest edge and the earlier ones where they cross or overlap, at most `splitBudget`
// times (none: unbounded): 0, or -1 when an array cannot grow or the splits would pass the budget
// (error 6 logged with detail kUmbDetailTracerSplits).
int UmbSplitNewEdge(std::uint32_t edge, std::uint64_t splitBudget = UINT64_MAX);
// The most splits one new edge may cause after e edges were drawn (the pieces split off them not
// counted): it crosses or overlaps each of them at most once, splitting the two, and 256 more for
// what rounding adds. Beyond that the splits feed each other (pieces crossing again where merged
// vertices moved their ends) and would not end, or multiply the edges point by point.
inline std::uint64_t UmbTracerSplitBudget(std::uint32_t e) { return 2 * std::uint64_t(e) + 256; }
// Detail of the error (code 6) logged when a new edge's splits pass the budget.
inline constexpr std::uint32_t kUmbDetailTracerSplits = 50;
// How edges n and i meet: 0 apart, 1 crossing (at *x), 16/17 at n's start/end, 32/33 at i's
// start/end, 64 collinear and overlapping.
int UmbClassifyEdgePair(std::uint32_t n, std::uint32_t i, UmbPoint2* x);
// Edge e split at vertex v (its second piece appended unless a duplicate).
int UmbSplitEdgeAt(std::uint32_t v, std::uint32_t e);
// Collinear overlapping edges made to share their common part once.
int UmbResolveOverlap(std::uint32_t n, std::uint32_t i);
// Where c lies on a→b: 0 behind a, -1 at or beyond b, 1 strictly between.
int UmbPointOrderOnEdge(const UmbPoint2& a, const UmbPoint2& b, const UmbPoint2& c);
// An edge's pseudo-angle in (-2, 2]: 0 along +x, 1 along +y, 2 along -x, -1 along -y.
double UmbPseudoAngle(std::uint32_t edge);
// 0 when |v| < 1e-6, 1 when v > 0, -1 otherwise.
int UmbSign6(double v);
long UmbFirstBoundaryEdge();
// The edge after e on the outer boundary: the smallest turn, a hidden edge winning a tie; -1.
long UmbNextBoundaryEdge(std::uint32_t e);
// The start edge of the traced boundary; -1 when there is no start or the walk meets a dead end,
// -2 when it does not come back within as many steps as there are edges.
long UmbTraceBoundary();
// The boundary's box, start edge (firstVertex) and edge count (vertexCount) into *record, the
// walk set to its start: the edge count.
std::uint32_t UmbBoundaryStart(UmbPolygonRec* record);
// The next edge of the walk: 2 visible, 1 hidden, 0 back at the start.
int UmbBoundaryNext(UmbPoint2* from, UmbPoint2* to);

// Test hook: the limit of the edge count (2147483647 by default; a negative value restores it),
// which also bounds the edges a start makes room for.
void UmbSetTracerEdgeLimit(long limit);

}  // namespace shadowlib
