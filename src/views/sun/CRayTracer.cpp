/*
 * Keeps a sun time, the sun direction that follows from it and the colours and switches of sky and
 * ground. IRayTracer sets the defaults and ends in SetSunTime, which stores latitude and time and
 * gets the direction from SunDirectionAt. That function works only from differences between dates
 * of one fixed year.
 */
#include "sun/CRayTracer.h"

#include <cmath>

#include "CPreferences.h"
#include "DateTime.h"
#include "Memory.h"
#include "VLDocument.h"
#include "walkthru/CQuicktimeFile.h"

namespace {

// The constants the sun's position has always been computed with: kept as they are so that
// stored sun times give the same sun.
constexpr double kRadiansPerDegree = 0.017453292;
// One turn in 86400 seconds: 3600 seconds give 0.2618 radians, or 15 degrees.
constexpr double kRadiansPerSecondOfDay = 7.272205216643033e-05;
constexpr double kTilt = 0.4092796974;
// One turn in 365 days, the length of kYear.
constexpr double kRadiansPerSecondOfYear = 1.9923849908611047e-07;
constexpr SInt16 kYear = 1995;

constexpr RGBColor kDefaultSky{51110, 58320, 65535};
constexpr RGBColor kDefaultGround{32110, 37355, 29490};
constexpr SInt16 kStudyDepth = 32;

double SecondsOf(SInt16 month, SInt16 day, SInt16 hour, SInt16 minute) {
  DateTimeRec date;
  date.year = kYear;
  date.month = month;
  date.day = day;
  date.hour = hour;
  date.minute = minute;
  UInt32 seconds = 0;
  PortDateToSeconds(&date, &seconds);
  // A double, so that the differences taken from it can go negative; unsigned seconds would wrap
  // for a time before noon.
  return double(seconds);
}

}  // namespace

void CRayTracer::IRayTracer(const Rect* rect, VLDocument* doc) {
  if (rect) paneRect = *rect;
  document = doc;
  savePictures = 0;
  saveMovie = 1;
  skyColor = kDefaultSky;
  groundColor = kDefaultGround;
  flatGroundColor = groundColor;
  frameCount = 0;
  hour = 13;
  minute = 0;
  month = 3;
  day = 21;
  // Needs document set above, since SetSunTime writes the latitude back to it; without a document
  // the sun is that of the equator.
  SetSunTime(month, day, hour, minute, document ? document->GetLatitude() : 0.0);
  showSky = 1;
  showGround = 1;
  pixelDepth = kStudyDepth;
}

void CRayTracer::CopySettings(const CRayTracer* other) {
  savePictures = other->savePictures;
  saveMovie = other->saveMovie;
  frameCount = other->frameCount;
  month = other->month;
  day = other->day;
  pixelDepth = other->pixelDepth;
  showSky = other->showSky;
  showGround = other->showGround;
  skyColor = other->skyColor;
  groundColor = other->groundColor;
  flatGroundColor = other->flatGroundColor;
  minute = other->minute;
  hour = other->hour;
  // Copied, not computed again: it stays the direction for the other's latitude, whatever this
  // tracer's document holds.
  sunDirection = other->sunDirection;
}

void CRayTracer::Dispose() {
  if (movie) movie->Dispose();
  movie = nullptr;
  if (frameSunDirections) PortFreeBlock(reinterpret_cast<Ptr>(frameSunDirections));
  frameSunDirections = nullptr;
  CCollaborator::Dispose();
}

Vector3d CRayTracer::SunDirectionAt(SInt16 month, SInt16 day, SInt16 hour, SInt16 minute, double latitude) {
  const double phi = latitude * kRadiansPerDegree;
  const double t = SecondsOf(month, day, hour, minute);
  const double noon = SecondsOf(month, day, 12, 0);
  const double equinox = SecondsOf(3, 21, 12, 0);
  // Negative before noon, which makes x positive, towards the east. March 21 at 13:00 on latitude
  // 0 gives h = 0.2618, delta near 0.0003 and a direction of about (-0.259, 0, 0.966).
  const double h = (t - noon) * kRadiansPerSecondOfDay;
  const double delta = std::asin(std::sin(kTilt) * std::sin((t - equinox) * kRadiansPerSecondOfYear));
  return {-std::sin(h) * std::cos(delta),
          std::cos(h) * std::cos(delta) * std::sin(phi) - std::sin(delta) * std::cos(phi),
          std::cos(h) * std::cos(delta) * std::cos(phi) + std::sin(delta) * std::sin(phi)};
}

Boolean CRayTracer::SetSunTime(SInt16 newMonth, SInt16 newDay, SInt16 newHour, SInt16 newMinute, double latitude) {
  if (document) document->SetLatitude(latitude);
  month = newMonth;
  day = newDay;
  hour = newHour;
  minute = newMinute;
  sunDirection = SunDirectionAt(month, day, hour, minute, latitude);
  // A sun exactly on the horizon counts as not risen; the time and direction are stored either
  // way.
  return sunDirection.z > 0.0;
}

Boolean IsValidSunTime(SInt16 month, SInt16 day, SInt16 hour, SInt16 minute, SInt16 latitude) {
  // Passing says nothing of the sun's height: midnight is valid too.
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 && SunStudySettings::IsTimeOfDay(hour, minute) &&
         latitude >= -90 && latitude <= 90;
}
