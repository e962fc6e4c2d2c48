// The sun scale: where the shadows of the tops of vertical poles of several heights, standing at
// one origin, fall over the period's time steps, as a grid of points (a row per height, a column
// per time) delivered as four-sided faces to slot 3.
#pragma once

#include <cstdint>

#include "UmbRecords.h"

namespace shadowlib {

// The mesh of the converted record (angles in radians, north turned by -90 degrees, times as
// whole seconds in their value fields): 1, or 0 when an allocation failed (error 0/25) or the
// step is not positive.
int UmbSunScaleCalc(const UmbSunScaleRecord* record, const double* heights, std::uint32_t count,
                    const UmbPoint2* origin);
// Sorts ascending in place and makes negative heights 0.
void UmbSortHeights(double* heights, std::uint32_t count);
// The shadow of the top of a pole of height h at tHours: 1, or 0 when h is not above the base.
int UmbShadowTip(const UmbSunScaleRecord* record, double tHours, const UmbPoint2* origin, const double* height,
                 UmbPoint3* tip);
void UmbEmitSunScaleMesh(const UmbPoint3* points, const std::uint32_t* counters, std::uint32_t columns,
                         std::uint32_t count);
int UmbEmitQuad(const UmbPoint3* p0, const UmbPoint3* p1, const UmbPoint3* p2, const UmbPoint3* p3);

}  // namespace shadowlib
