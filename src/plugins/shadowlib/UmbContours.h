// Regulation contours: lines of equal shadow time on a measuring level, from the shadow time
// sampled on a square grid over the calculation area (at the points inside the level's area and
// outside every building) and traced through the grid cells for each duration of the level's
// list, sent through the pen.
#pragma once

#include <cstdint>

#include "UmbRecords.h"

namespace shadowlib {

int UmbContoursCalc(double pitch);
// The most points a contour grid may have: every point inside a level's area is a shadow-interval
// calculation over the whole model, and a grid beyond this would run for hours (an area of 2000
// by 2000 at pitch 1 is 4 million points).
inline constexpr double kUmbMostGridPoints = 16777216.0;
// Detail of the error (code 6) logged for a grid beyond that.
inline constexpr std::uint32_t kUmbDetailGrid = 51;
// The grid over the calculation area: empty (0 by 0) when its counts would pass 4294967293, or
// its points kUmbMostGridPoints (then error 6 is logged with detail kUmbDetailGrid).
void UmbSetContourGrid(double pitch);
// The grid's column and row counts.
std::uint32_t UmbContourColumns();
std::uint32_t UmbContourRows();
// Every level's contours: 1, or 0 on a failure or an empty grid.
int UmbTraceContours();
// A duration equal to the whole period moves the period's end one second later; the period's
// sun terms are computed again on the uncut model. 0.
int UmbExtendFullPeriod();
void UmbMarkAreaRow(std::uint8_t* classes, double x0, double y);
void UmbMarkBuildingRow(std::uint8_t* classes, double x0, double y);
// The contour of duration T through the cells between two rows (y the previous row's): 1, or 0
// when the pen fails.
int UmbContourRowPair(std::int64_t T, std::uint8_t* previous, std::uint8_t* current, const std::int64_t* previousTimes,
                      const std::int64_t* currentTimes, double x0, double y);
// A point of the cell's polyline (a move first when state is 1): the new state 2, or -1.
int UmbContourPoint(int state, double x, double y);
int UmbContourCrossing(int state, std::int64_t t1, std::int64_t t2, std::int64_t T, double x1, double y1, double x2,
                       double y2);
// Whether the point lies in cut polygon j or on its boundary.
int UmbInFootprint(const UmbPoint2& point, std::uint32_t j);

}  // namespace shadowlib
