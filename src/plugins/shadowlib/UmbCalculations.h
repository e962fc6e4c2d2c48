// The calculations the entries run once their set-up is done (each specified with its own file).
#pragma once

#include <cstdint>

#include "UmbRecords.h"

namespace shadowlib {

// The shadow outlines of the set-up's levels and times: 1 or 0.
int UmbRunOutlines();
// The contours of the set-up's levels at the grid pitch: 1 or 0.
int UmbContoursCalc(double pitch);
// The shadow intervals of a point of the cut model (after the sun, period, cut and rotation are
// set): the number of intervals in the main list.
std::uint32_t UmbPointIntervalsForEntry(double x, double y);
// The perimeter line at distances[0] around the site: its path record count, or 0.
std::uint32_t UmbMakePerimeterLines(const UmbPolyline2D* site, const double* distances, std::uint32_t count);
// The check points of the job along the perimeter lines around the site: 1 or 0.
int UmbCheckPointsCalc(const UmbCalcJob* job, const UmbPolyline2D* site);
// The sun-scale mesh of the converted record for count heights at origin: 1 or 0.
int UmbSunScaleCalc(const UmbSunScaleRecord* record, const double* heights, std::uint32_t count,
                    const UmbPoint2* origin);
// The ratio report of the converted record into the result file: 1 or 0.
int UmbWriteRatioTable(const UmbSiteTimes* site);

// The ADX file into the result file: 1 when every section was written, or 0.
int UmbAdxWrite(const UmbSettings* settings, const UmbCalcJob* job, const UmbPolyline2D* siteLine,
                const UmbPolyline2D* secondLine, const double* distance1, const double* distance2);

}  // namespace shadowlib
