/*
 * Samples points along the perimeter line of each regulation entry and reports how their shadow
 * time compares with the allowed time. For each level the model is cut at the level's height; for
 * each entry the line is recorded into the results, rewound and read back element by element.
 * Lines and arcs are split into points, and every point passes through UmbEvaluateCheckPoint,
 * which drops those outside the level's area. Sun, period, cut and rotation must be set before the
 * first point, since the shadow intervals depend on them.
 */
#include "UmbCheckPoints.h"

#include <cmath>

#include "UmbCalculations.h"
#include "UmbIntervals.h"
#include "UmbLibrary.h"
#include "UmbModule.h"
#include "UmbPlaneGeometry.h"
#include "UmbPointShadow.h"
#include "UmbSun.h"

namespace shadowlib {

int UmbCheckPointsCalc(const UmbCalcJob* job, const UmbPolyline2D* site) {
  UmbSunSetup();
  UmbSunPeriod();
  int result = 1;
  for (std::uint32_t i = 0; i < job->levelCount && job->levels && job->timeLists; ++i) {
    const UmbLevel& level = job->levels[i];
    UmbCutModel(level.height);
    UmbSetNorthRotation();
    const UmbTimeList& entries = job->timeLists[i];
    if (!entries.times || !entries.distances) continue;  // no regulation entries
    for (std::uint32_t j = 0; j < entries.count; ++j) {
      // The results are emptied for each entry, so the read-back below meets only the line of this
      // entry. Recording must be stopped and the results rewound before reading starts at the
      // first element.
      UmbClearResults();
      UmbRecordResults(i, j);
      const std::uint32_t made = UmbMakePerimeterLines(site, &entries.distances[j], 1);
      UmbStopRecording();
      if (made == 0) return 0;
      UmbRewindResults();
      // Shadow times are in milliseconds, so an allowed time of 2:30:00 becomes 9000 s and then
      // 9000000.
      const std::int64_t allowedMs = std::int64_t(UmbTimeRecordToSeconds(&entries.times[j])) * 1000;
      result = UmbCheckPointsOnLine(job->pitch, allowedMs, &level, &level);
      // The line reader returns 1 even when intervals failed, so the failure has to be asked for
      // separately.
      if (UmbIntervalsFailed()) return 0;
    }
  }
  UmbClearResults();
  return result;
}

int UmbCheckPointsOnLine(double pitch, std::int64_t allowedMs, const UmbLevel* levelForHeight,
                         const UmbLevel* levelForArea) {
  return UmbReadPathCheckPoints(pitch, allowedMs, levelForHeight, levelForArea);
}

// Flags and values are read as two streams: the kind byte decides how many value bytes follow, and
// each kind must consume exactly its own or later elements are misread. Running out of records is
// the normal end and gives 1. The height comes from the level, not from the recorded z.
int UmbReadPathCheckPoints(double pitch, std::int64_t allowedMs, const UmbLevel* levelForHeight,
                           const UmbLevel* levelForArea) {
  const double z = levelForHeight->height;
  UmbPoint3 current{}, previous{};
  for (;;) {
    std::uint8_t kind = 0;
    std::uint32_t tagA = 0, tagB = 0;
    if (UmbReadFlagRecords(&kind, 1, 1, &tagA, &tagB) == 0) return 1;
    double v[6] = {};
    if (kind == 1 || kind == 2) {
      if (UmbReadValueRecords(v, 24, 1, nullptr, nullptr) == 0) return 1;
      // Kind 1 only moves the current point; kind 2 also samples the line between the old point
      // and the new one.
      previous = current;
      current = {v[0], v[1], z};
      if (kind == 2) UmbSegmentCheckPoints(current, previous, pitch, allowedMs, levelForArea, tagA, tagB);
    } else if (kind == 4) {
      // These 32 bytes are read only to keep the value stream in step with the flags; no points
      // come from them.
      if (UmbReadValueRecords(v, 32, 1, nullptr, nullptr) == 0) return 1;
    } else if (kind == 5) {
      std::uint8_t clockwise = 0;
      if (UmbReadValueRecords(v, 48, 1, nullptr, nullptr) == 0) return 1;
      if (UmbReadFlagRecords(&clockwise, 1, 1, nullptr, nullptr) == 0) return 1;
      // Arcs are walked counter-clockwise whatever their flag says.
      UmbArcCheckPoints({v[0], v[1], z}, v[3], v[4], v[5], pitch, allowedMs, levelForArea, tagA, tagB);
    } else {
      // An unknown element ends the line.
      return 1;
    }
  }
}

// An element shorter than the pitch gets one point at its middle. Otherwise points start at p in
// steps of one pitch: length 2.5 at pitch 1 gives n = 3 and points at 0, 1 and 2. At length 2, n
// is 2 and q itself is left out.
void UmbSegmentCheckPoints(const UmbPoint3& p, const UmbPoint3& q, double pitch, std::int64_t allowedMs,
                           const UmbLevel* level, std::uint32_t tagA, std::uint32_t tagB) {
  const double dx = q.x - p.x, dy = q.y - p.y;
  const double length2 = dx * dx + dy * dy;
  if (pitch * pitch > length2) {
    UmbEvaluateCheckPoint({p.x + 0.5 * dx, p.y + 0.5 * dy, p.z}, allowedMs, level, tagA, tagB);
    return;
  }
  const double length = std::sqrt(length2);
  const long n = long(std::ceil(length / pitch));
  const double ux = dx * pitch / length, uy = dy * pitch / length;
  // Each point once: the element's start is the previous element's end.
  for (long k = 0; k < n; ++k) UmbEvaluateCheckPoint({p.x + k * ux, p.y + k * uy, p.z}, allowedMs, level, tagA, tagB);
}

void UmbArcCheckPoints(const UmbPoint3& centre, double radius, double startAngle, double endAngle, double pitch,
                       std::int64_t allowedMs, const UmbLevel* level, std::uint32_t tagA, std::uint32_t tagB) {
  // Shifts by one turn at most, so angles must come within one turn of the 0 to 2 pi range.
  const auto inRange = [](double a) {
    if (a < 0) a += 2 * M_PI;
    if (a > 2 * M_PI) a -= 2 * M_PI;
    return a;
  };
  const double a0 = inRange(startAngle), a1 = inRange(endAngle);
  double sweep = a1 - a0;
  // An arc passing through angle 0 has a smaller end than start: 350 to 10 degrees gives -340,
  // which becomes 20.
  if (sweep < 0) sweep += 2 * M_PI;
  const double length = sweep * radius;
  if (length < pitch) {
    UmbEvaluateCheckPoint({centre.x + radius * std::cos(a0), centre.y + radius * std::sin(a0), centre.z}, allowedMs,
                          level, tagA, tagB);
    return;
  }
  const long n = long(std::ceil(length / pitch));
  // This equals pitch / radius, the angle that covers one pitch of arc: radius 2 at pitch 1 gives
  // 0.5 radians.
  const double step = sweep / (length / pitch);
  for (long k = 1; k <= n; ++k) {
    double a = a0 + k * step;
    if (a > 2 * M_PI) a -= 2 * M_PI;
    UmbEvaluateCheckPoint({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), centre.z}, allowedMs, level,
                          tagA, tagB);
  }
}

// A null level skips the area test. Points within the allowed time are reported too, with time 0
// and flag 0. The comparison is strict, so a time equal to the allowed one does not exceed it.
void UmbEvaluateCheckPoint(const UmbPoint3& point, std::int64_t allowedMs, const UmbLevel* level, std::uint32_t tagA,
                           std::uint32_t tagB) {
  // A point on the area's boundary counts as inside.
  if (level && UmbPointInPolygon({point.x, point.y}, level, level->area) == 0) return;
  std::int64_t t = 0;
  if (UmbPointShadowIntervals(point.x, point.y) > 0) t = UmbTotalShadow();
  const bool exceeded = t > allowedMs;
  // Seconds are cut off, not rounded: 9000500 ms against 9000000 allowed is reported as 9000 with
  // flag 1, so the flag, not the number, tells that the limit was passed.
  UmbEmitValue5(9, &point, exceeded ? std::uint32_t(t / 1000) : 0, exceeded ? 1 : 0, tagA, tagB);
}

}  // namespace shadowlib
