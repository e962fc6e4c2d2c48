/*
 * Computes a grid of shadow tips, one column per sampled time and one row per height, and emits it
 * as quads. The calculation sorts a copy of the heights, so the caller's array stays unchanged,
 * then fills the grid height by height with the tip function. The mesh step joins neighbouring
 * times and heights. Points lie column after column, and a counter per column holds its next free
 * row, so the grid must be filled before it is emitted.
 */
#include "UmbSunScale.h"

#include <cmath>
#include <utility>

#include "UmbCalculations.h"
#include "UmbErrorLog.h"
#include "UmbModule.h"

namespace shadowlib {

void UmbSortHeights(double* heights, std::uint32_t count) {
  for (std::uint32_t i = 0; i + 1 < count; ++i)
    for (std::uint32_t j = i + 1; j < count; ++j)
      if (heights[i] > heights[j]) std::swap(heights[i], heights[j]);
  // Clamping after the sort keeps the order, since negatives are already in front: -2, -1, 3
  // becomes 0, 0, 3.
  for (std::uint32_t i = 0; i < count; ++i)
    if (heights[i] < 0.0) heights[i] = 0.0;
}

int UmbShadowTip(const UmbSunScaleRecord* record, double tHours, const UmbPoint2* origin, const double* height,
                 UmbPoint3* tip) {
  const double p = *height - record->baseHeight;
  // The tip is left unwritten here, so the caller has to supply its own point for such heights.
  if (p <= 0) return 0;
  const UmbSiteTimes& s = record->site;
  // The hour angle is positive before noon: 10 h gives 15 * 2 = 30 degrees.
  double degrees = 15 * (12 - tHours);
  if (s.localTime != 0) degrees += 15 * (s.timeOffset.value / 60) + (s.longitude.value - 135.0);
  const double H = degrees * 3.141592653589793 / 180;
  const double phi = s.latitude.value, delta = s.declination.value;
  const double A = std::atan2(std::sin(H), std::cos(H) * std::sin(phi) - (std::sin(delta) * std::cos(phi)) / std::cos(delta));
  const double sinAlt = std::cos(H) * std::cos(delta) * std::cos(phi) + std::sin(delta) * std::sin(phi);
  // The cotangent of the altitude, the shadow length per unit of height: with a sine of 0.5 it is
  // about 1.732, so a pole 10 above the base casts 17.32.
  const double ratio = std::sqrt(1 - sinAlt * sinAlt) / sinAlt;
  // Away from the sun: the direction of the shadow displacement of the sun's position. (This
  // hour angle runs the other way from the sun's, so A enters with its sign.)
  const double theta = s.north.value + A + M_PI / 2;
  *tip = {std::cos(theta) * ratio * p + origin->x, std::sin(theta) * ratio * p + origin->y, *height};
  return 1;
}

int UmbEmitQuad(const UmbPoint3* p0, const UmbPoint3* p1, const UmbPoint3* p2, const UmbPoint3* p3) {
  UmbEmitValue3(p0, p1, p2, p3);
  return 1;
}

void UmbEmitSunScaleMesh(const UmbPoint3* points, const std::uint32_t* counters, std::uint32_t columns,
                         std::uint32_t count) {
  const auto at = [&](std::uint32_t c, std::uint32_t r) { return &points[std::size_t(c) * count + r]; };
  // The row limit comes from the left column, so the right one must hold as many rows. Three
  // heights over 17 times give 16 * 2 = 32 quads.
  for (std::uint32_t c = 0; c + 1 < columns; ++c)
    for (std::uint32_t r = 0; r + 1 < counters[c]; ++r) UmbEmitQuad(at(c, r), at(c, r + 1), at(c + 1, r + 1), at(c + 1, r));
}

int UmbSunScaleCalc(const UmbSunScaleRecord* record, const double* heights, std::uint32_t count,
                    const UmbPoint2* origin) {
  const double start = record->site.periodStart.value, end = record->site.periodEnd.value;
  const double step = record->site.periodStep.value;
  // A step of no time would never end.
  if (!(step > 0)) return 0;
  // One column for every time sampled (a period that is not a whole number of steps ends at the
  // last time not after its end: no column is left without samples).
  const double sampled = start <= end ? std::floor((end - start) / step) + 1 : 0;
  // Checked before the cast, so the column count fits 32 bits.
  if (sampled > 1e7) {
    UmbLogError(UmbGetOpenStream(), 0, 25);
    return 0;
  }
  const std::uint32_t columns = std::uint32_t(sampled);
  auto* points = static_cast<UmbPoint3*>(UmbCalloc(std::size_t(columns) * count, sizeof(UmbPoint3)));
  auto* counters = static_cast<std::uint32_t*>(UmbCalloc(columns, sizeof(std::uint32_t)));
  auto* sorted = static_cast<double*>(UmbCalloc(count, sizeof(double)));
  if (!points || !counters || !sorted) {
    UmbFree(points);
    UmbFree(counters);
    UmbFree(sorted);
    UmbLogError(UmbGetOpenStream(), 0, 25);
    return 0;
  }
  for (std::uint32_t i = 0; i < count; ++i) sorted[i] = heights[i];
  UmbSortHeights(sorted, count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t c = 0;
    // The bound on c keeps the writes inside the columns allocated above.
    for (double t = start; t <= end && c < columns; t += step, ++c) {
      UmbPoint3& target = points[std::size_t(c) * count + counters[c]];
      if (sorted[i] > record->baseHeight)
        UmbShadowTip(record, t * 0.0002777777777777778, origin, &sorted[i], &target);
      else
        target = {origin->x, origin->y, record->baseHeight};
      // Counted for heights at or below the base too, which collapse to the origin, so rows stay
      // aligned across columns.
      ++counters[c];
    }
  }
  UmbEmitSunScaleMesh(points, counters, columns, count);
  UmbFree(points);
  UmbFree(counters);
  UmbFree(sorted);
  return 1;
}

}  // namespace shadowlib
