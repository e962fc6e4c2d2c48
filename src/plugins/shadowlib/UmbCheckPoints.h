// Check points: along the perimeter line of every level's regulation entries, points at the
// sampling pitch inside the level's area, each reported to slot 5 with its shadow time when that
// exceeds the entry's allowed time.
#pragma once

#include <cstdint>

#include "UmbRecords.h"

namespace shadowlib {

// Every level's lines and points: 1 (also for no levels), 0 when a line cannot be made.
int UmbCheckPointsCalc(const UmbCalcJob* job, const UmbPolyline2D* site);
int UmbCheckPointsOnLine(double pitch, std::int64_t allowedMs, const UmbLevel* levelForHeight,
                         const UmbLevel* levelForArea);
// Reads the recorded line back, element by element, placing and testing its points: 1.
int UmbReadPathCheckPoints(double pitch, std::int64_t allowedMs, const UmbLevel* levelForHeight,
                           const UmbLevel* levelForArea);
// The points of a line element from its end p back towards its start q.
void UmbSegmentCheckPoints(const UmbPoint3& p, const UmbPoint3& q, double pitch, std::int64_t allowedMs,
                           const UmbLevel* level, std::uint32_t tagA, std::uint32_t tagB);
// The points of an arc element, walked counter-clockwise from its start angle.
void UmbArcCheckPoints(const UmbPoint3& centre, double radius, double startAngle, double endAngle, double pitch,
                       std::int64_t allowedMs, const UmbLevel* level, std::uint32_t tagA, std::uint32_t tagB);
// Tests one point and reports it (nothing outside the level's area).
void UmbEvaluateCheckPoint(const UmbPoint3& point, std::int64_t allowedMs, const UmbLevel* level, std::uint32_t tagA,
                           std::uint32_t tagB);

}  // namespace shadowlib
