// The shadow outlines: for each time of the list and each measuring level drawn, the shadow of
// every face and raised polygon traced as one boundary (UmbTracer.h), the boundaries merged into
// the outline of their union (UmbMergeStore.h) and sent through the pen to slot 0.
#pragma once

#include <cstdint>

#include "UmbRecords.h"

namespace shadowlib {

// A raised vertex relative to the current level: its heights and their signs.
struct UmbWallPoint {
  double x = 0, y = 0, zLow = 0, zHigh = 0;
  int signLow = 0, signHigh = 0;
};

// The points a raised segment's shadow is built from: P0 to P3, and the crossings X (top line)
// and Y (bottom line) with the level.
struct UmbSegmentPoints {
  UmbPoint2 p[4];
  UmbPoint2 x, y;
};

// Detail of the error logged when a boundary walk does not come back to its start.
inline constexpr std::uint32_t kUmbDetailTrace = 49;

int UmbCalcOutlineRun();
// The shadow edges of face f of list A into the tracer: 1, or 0 when the tracer fails.
int UmbFaceShadowEdges(std::uint32_t f);
// The same for raised polygon w: 0 when something was cast, 1 when nothing was, -1 on failure.
int UmbWallShadowEdges(std::uint32_t w);
void UmbLoadWallVertex(std::uint32_t vertex, UmbWallPoint* out);
// The case (0 nothing cast, 1 to 8) of the segment a→b, and its points.
int UmbWallSegmentPoints(const UmbWallPoint& a, const UmbWallPoint& b, UmbSegmentPoints* out);
// The traced boundary into the merge store: 0, or non-zero on a failure.
int UmbCommitShadowPolygon();
// Raised polygon w's footprint into the merge store: 0, or non-zero on a failure.
int UmbAddWallFootprint(std::uint32_t w);
// The merged outline through the pen (clipped to the level's area when n > 1): 1, or 0.
int UmbEmitOutline(std::uint32_t n);

}  // namespace shadowlib
