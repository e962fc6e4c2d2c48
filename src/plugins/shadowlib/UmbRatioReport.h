// The ratio report: a text table of the sun's azimuth, the shadow-length ratio of a unit pole and
// the shadow's x and y over the period's time steps, written to the result file name.
#pragma once

#include "UmbRecords.h"

namespace shadowlib {

// The table of the converted record (angles in radians, north not turned, times as whole seconds
// in their value fields): 1, or 0 when the file cannot be created (logged with code 8) or not
// written whole (code 1: a full disk gives no report cut short that passes for whole).
int UmbWriteRatioTable(const UmbSiteTimes* site);
double UmbRatioDegToRad(double degrees);
// The sun geometry of one row: the azimuth (radians), the ratio and the shadow's x and y.
void UmbShadowRatio(double H, double sinPhi, double sinDeltaSinPhi, double cosDeltaCosPhi, double tanDeltaCosPhi,
                    double north, double* azimuth, double* ratio, double* x, double* y);

}  // namespace shadowlib
