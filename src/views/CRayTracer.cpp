/*
 * Works out where the sun stands for a clock time and a latitude. SetSunTime has SecondsOf turn
 * dates into seconds, takes the hour angle from the distance to noon and the declination from the
 * distance to 21 March, and combines both with the latitude. Without a document from IRayTracer
 * the latitude is not stored, but the direction is still computed.
 */
#include "CRayTracer.h"

#include <cmath>

#include "DateTime.h"
#include "VLDocument.h"

namespace {

// The constants the sun's position has always been computed with: kept as they are so that
// stored sun times give the same sun.
constexpr double kRadiansPerDegree = 0.017453292;
constexpr double kRadiansPerSecondOfDay = 7.272205216643033e-05;
constexpr double kTilt = 0.4092796974;
constexpr double kRadiansPerSecondOfYear = 1.9923849908611047e-07;
constexpr SInt16 kYear = 1995;

double SecondsOf(SInt16 month, SInt16 day, SInt16 hour, SInt16 minute) {
  DateTimeRec date;
  date.year = kYear;
  date.month = month;
  date.day = day;
  date.hour = hour;
  date.minute = minute;
  UInt32 seconds = 0;
  PortDateToSeconds(&date, &seconds);
  // Goes out as a double so that a morning minus noon comes out negative; unsigned seconds would
  // wrap.
  return double(seconds);
}

}  // namespace

void CRayTracer::IRayTracer(const Rect* rect, VLDocument* doc) {
  if (rect) paneRect = *rect;
  document = doc;
}

Boolean CRayTracer::SetSunTime(SInt16 newMonth, SInt16 newDay, SInt16 newHour, SInt16 newMinute, double latitude) {
  if (document) document->SetLatitude(latitude);
  const double phi = latitude * kRadiansPerDegree;
  month = newMonth;
  day = newDay;
  hour = newHour;
  minute = newMinute;
  const double t = SecondsOf(month, day, hour, minute);
  const double noon = SecondsOf(month, day, 12, 0);
  const double equinox = SecondsOf(3, 21, 12, 0);
  const double h = (t - noon) * kRadiansPerSecondOfDay;
  const double delta = std::asin(std::sin(kTilt) * std::sin((t - equinox) * kRadiansPerSecondOfYear));
  // On 21 March delta is near 0. At latitude 45, noon gives h = 0 and about (0, 0.71, 0.71), due
  // south at 45 degrees; 6:00 gives h = -pi/2 and x near 1, due east.
  sunDirection.x = -std::sin(h) * std::cos(delta);
  sunDirection.y = std::cos(h) * std::cos(delta) * std::sin(phi) - std::sin(delta) * std::cos(phi);
  sunDirection.z = std::cos(h) * std::cos(delta) * std::cos(phi) + std::sin(delta) * std::sin(phi);
  return sunDirection.z > 0.0;
}

Boolean IsValidSunTime(SInt16 month, SInt16 day, SInt16 hour, SInt16 minute, SInt16 latitude) {
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 && hour <= 24 && minute >= 0 &&
         minute <= 59 && latitude >= -90 && latitude <= 90;
}
