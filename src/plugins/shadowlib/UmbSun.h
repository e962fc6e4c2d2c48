// The sun over the regulation day and the model cut at a measuring height. The day is fixed by
// the declination alone; clock times are solar times, or local standard times corrected by the
// time offset plus (longitude - 135)/15 hours. Results live in gUmb.sun (UmbModule.h) and in the
// run's work arrays.
#pragma once

#include <cstdint>

#include "UmbRecords.h"

namespace shadowlib {

// The time correction, the declination's sign and the site terms, from the stored settings.
void UmbSunSetup();
// The period terms from the stored period (needs UmbSunSetup and UmbSetTimes).
void UmbSunPeriod();
// The sun at a clock time in decimal hours: altitude, azimuth (from south, positive toward west)
// and the shadow displacement per unit of height.
void UmbSunAt(double hours);
// A monotonic stand-in for the direction angle of (x, y), in (-2, 2]; 0 for (0, 0).
double UmbDirectionPseudoAngle(double y, double x);
// The roots of the period's shadow quadratic.
double UmbShadowRootPlus(double x);
double UmbShadowRootMinus(double x);
// The cosine of the hour angle at which the sine of the altitude is s, within [-1, 1].
double UmbCosHourAngle(double s);
// Half the length of the day in hours: 12 under the midnight sun, 0 in polar night.
double UmbHalfDayHours();

// Cuts the face polygons at height h into the work arrays (nothing when h is the last cut's
// height) and classifies the raised polygons.
void UmbCutModel(double h);
// The crossing with the plane of the edge p→q (heights measured from the plane).
UmbFaceVertex UmbCrossingPoint(const UmbFaceVertex& p, const UmbFaceVertex& q);
// The same on coordinates: the crossing's x and y.
inline void UmbCrossingXY(double px, double py, double pz, double qx, double qy, double qz, double* x, double* y) {
  const double f = pz / (qz - pz);
  *x = px - (qx - px) * f;
  *y = py - (qy - py) * f;
}
// Appends a vertex to the cut polygon being built.
void UmbAppendCutVertex(const UmbFaceVertex& v);
// Each raised polygon's class against height h: 0 wholly below, 1 wholly at or above, 2 every
// vertical edge crossing, 3 otherwise.
void UmbClassifyWalls(double h);

}  // namespace shadowlib
