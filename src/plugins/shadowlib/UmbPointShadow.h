// When a point of the measuring level lies in a building's shadow during the regulation period,
// found in the sky seen from the point: a building shades it exactly when the sun stands behind
// the building's outline. Each edge above the level is compared with the sun's daily path over
// the directions it covers, and the directions where the edge stands above the sun become hour
// angles, collected in the interval lists (UmbIntervals.h).
//
// Beforehand the caller has set the sun and the period (UmbSunSetup, UmbSunPeriod), cut the model
// at the level (UmbCutModel) and set the rotation (UmbSetNorthRotation).
#pragma once

#include <cstdint>

namespace shadowlib {

// One end of an edge in the point frame: x', y' and its height above the level.
struct UmbEdgeEnd {
  double x = 0, y = 0, z = 0;
};

// cosN and sinN of the stored north angle.
void UmbSetNorthRotation();
// The translation of the point frame.
void UmbSetPointOffset(double x, double y);
// The shadow intervals of the point (x, y) into the main list: their count.
std::uint32_t UmbPointShadowIntervals(double x, double y);

// The edge a→b (model coordinates, heights above the level) clipped to the directions of the
// period into the current edge: 0 (it cannot shade the point), 1 (whole), or a sum of 2 (a moved
// onto the start direction), 4 (b onto the end direction) and 8 (split; the second piece set
// aside).
int UmbClipEdgeToPeriod(double ax, double ay, double az, double bx, double by, double bz);
// The same, in the point frame, for periods whose directions leave one half of the pseudo-angle
// range.
int UmbClipEdgeAcrossSeam(double pa, double pb);
// Whether the current edge's ends stand above the sun in their directions: 1 both, 3 only a, 2 only
// b, 0 neither; the sun's sines there into *sunA and *sunB. The north variant serves positive
// declinations.
int UmbCompareEndsWithSun(int code, double* sunA, double* sunB);
int UmbCompareEndsWithSunNorth(int code, double* sunA, double* sunB);
// An end mapped into the plane where the sun's path is the circle u² + v² = W: 1 when degenerate.
int UmbProjectEnd(const UmbEdgeEnd& e, double* u, double* v);
int UmbProjectEndNorth(const UmbEdgeEnd& e, double* u, double* v);
// How many crossings of the projected edge's line with the sun's path fall strictly between the
// ends' times tA and tB (kept with the current edge).
int UmbSunPathCrossings(double ua, double va, double ub, double vb);
// The solvers for negative, positive and zero declination: the current edge's intervals into the
// current list.
void UmbEdgeSunNegative(int code);
void UmbEdgeSunPositive(int code);
void UmbEdgeSunZero(int code);
// The raised buildings' intervals, by their classes.
void UmbRaisedIntervals();

}  // namespace shadowlib
