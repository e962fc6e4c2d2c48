// The merge store: the shadow boundaries of one level kept as chains of edges over one shared
// vertex pool (points within 0.001 merged), split where the polygons cross, with every edge that
// lies inside another polygon hidden, so that read back as pen moves and draws only the outer
// outline of the union is drawn. One instance for an outline run.
#pragma once

#include <cstdint>

#include "UmbRecords.h"

namespace shadowlib {

// Mode -1 allocates (0, or -1, -2, -3 when the vertex, edge or polygon array cannot be had); -2
// frees (0); 0 closes the last chain and merges (0 completed, 1 stopped); any other mode clears.
int UmbMergeStore(int mode);
// Starts a polygon with the record's box: the polygon count, or -1 (error 3/5 logged).
long UmbMergeBeginPolygon(const UmbPolygonRec* record);
// Mode 0 starts the polygon's first edge at the point; 1 ends the current edge there hidden and
// starts the next; 2 the same visible. 0, or a negative value or 1 on failure.
int UmbMergeAddPoint(int mode, const UmbPoint2* point);
// The vertex at the point (an existing one within 0.001), or -1 (error 3/3 logged).
long UmbMergeVertex(const UmbPoint2* point);
// Mode below 0 restarts the read-back and answers the polygon count; otherwise the next point:
// 1 move to it, 2 draw to it, 0 no more.
long UmbMergeNextPoint(int mode, UmbPoint2* point);
// Splits crossing edges of every overlapping pair, then hides interior edges: 0, or -1.
int UmbMergePolygons();
int UmbBoxesOverlap(std::uint32_t i, std::uint32_t j);
// 0, or -1 / -2 when the vertex or edge array could not grow.
int UmbSplitCrossingEdges(std::uint32_t i, std::uint32_t j);
// How edges a and b meet: 0 apart, 1 crossing at *x, -1/-2 at a's start/end, -3/-4 at b's.
int UmbEdgeCrossing(std::uint32_t a, std::uint32_t b, UmbPoint2* x);
void UmbHideInteriorEdges(std::uint32_t i, std::uint32_t j);
// Whether the midpoint m of edge e lies inside polygon j (on j's edge: only when that edge is e
// reversed).
int UmbInMergePolygon(std::uint32_t e, const UmbPoint2* m, std::uint32_t j);
// Sends the segment to the pen clipped to the current level's area: outside pieces as moves,
// inside ones as draws, at height z. 1, or 0 when the pen fails.
int UmbClipToArea(const UmbPoint2& s, const UmbPoint2& e, double z);
// As UmbEdgeCrossing with the tolerance 1e-5, for segments a0→a1 and b0→b1.
int UmbProperCrossing(const UmbPoint2& a0, const UmbPoint2& a1, const UmbPoint2& b0, const UmbPoint2& b1, double* x,
                      double* y);

// Counts held (for tests).
std::uint32_t UmbMergeVertexCount();
std::uint32_t UmbMergeEdgeCount();
// Test hook: the growth limits of the vertex, edge and polygon arrays (2147467645 by default; a
// negative value restores it), which also bound the room a start makes.
void UmbSetMergeStoreLimits(long vertices, long edges, long polygons);

}  // namespace shadowlib
