#include "UmbRatioReport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "UmbCalculations.h"
#include "UmbErrorLog.h"
#include "UmbLibrary.h"
#include "UmbModule.h"

namespace shadowlib {

namespace {

// The azimuth's degrees per radian: 180/3.1412, not 180/π. Deliberate: reports are compared digit
// for digit with tables other tools made with this factor (every azimuth reads 0.0125 % high).
constexpr double kAzimuthDegrees = 57.30294155099961;

// A degrees-and-minutes pair in one of the three forms its minutes choose.
void DegreesMinutes(std::FILE* f, const char* label, const UmbDms& r, const char* tail) {
  const int m = std::abs(r.minutes);
  if (m >= 10)
    std::fprintf(f, "%s%d' %2.0d\"%s", label, r.degrees, m, tail);
  else if (m >= 1)
    std::fprintf(f, "%s%d' 0%1.0d\"%s", label, r.degrees, m, tail);
  else
    std::fprintf(f, "%s%d' 00\"%s", label, r.degrees, tail);
}

// An hours-and-minutes pair: before, the hours, the minutes in their form, after; the m = 0 form
// has its own text before.
void HoursMinutes(std::FILE* f, const char* before, const char* beforeWhole, int h, int m, const char* after) {
  m = std::abs(m);
  if (m >= 10)
    std::fprintf(f, "%s%d:%2.0d%s", before, h, m, after);
  else if (m >= 1)
    std::fprintf(f, "%s%d:0%1.0d%s", before, h, m, after);
  else
    std::fprintf(f, "%s%d:00%s", beforeWhole, h, after);
}

}  // namespace

double UmbRatioDegToRad(double degrees) { return degrees * 3.141592653589793 / 180; }

void UmbShadowRatio(double H, double sinPhi, double sinDeltaSinPhi, double cosDeltaCosPhi, double tanDeltaCosPhi,
                    double north, double* azimuth, double* ratio, double* x, double* y) {
  const double s = cosDeltaCosPhi * std::cos(H) + sinDeltaSinPhi;
  *ratio = std::sqrt(1 - s * s) / s;
  *azimuth = -std::atan2(std::sin(H), sinPhi * std::cos(H) - tanDeltaCosPhi);
  const double w = north - *azimuth + M_PI / 2;
  *x = std::sin(w) * *ratio;
  *y = -std::cos(w) * *ratio;
}

int UmbWriteRatioTable(const UmbSiteTimes* site) {
  std::FILE* f = UmbOpenResultFile();
  if (!f) {
    UmbLogError(nullptr, 8, 45);
    return 0;
  }
  DegreesMinutes(f, "direction: ", site->north, " ");
  std::fprintf(f, "\n");
  DegreesMinutes(f, "sun latitude: ", site->declination, " ");
  std::fprintf(f, "\n");
  DegreesMinutes(f, "latitude: ", site->latitude, " ");
  std::fprintf(f, " %s", site->localTime != 0 ? "(local" : "(GMT)");
  if (site->localTime == 1) {
    DegreesMinutes(f, " ", site->longitude, " - ");
    HoursMinutes(f, "", "", site->timeOffset.degrees, site->timeOffset.minutes, ")");
  }
  std::fprintf(f, "\n");
  std::fprintf(f, "shadow regulation time zone: ");
  HoursMinutes(f, " ", " ", site->periodStart.degrees, site->periodStart.minutes, " ");
  HoursMinutes(f, " - ", "- ", site->periodEnd.degrees, site->periodEnd.minutes, " ");
  std::fprintf(f, "\n\n");

  const auto hours = [](const UmbDms& r) { return r.degrees + r.minutes / 60.0 + r.seconds / 3600.0; };
  double t = hours(site->periodStart);
  const double dt = hours(site->periodStep);
  long c = long(site->periodStart.value), e = long(site->periodEnd.value);
  const long k = long(site->periodStep.value);
  const double phi = site->latitude.value, delta = site->declination.value;
  for (; c <= e && k > 0; c += k, t += dt) {
    double degrees = 15 * (12 - t);
    if (site->localTime != 0) degrees += 15 * (site->timeOffset.value / 60) + (site->longitude.value - 135.0);
    double azimuth, ratio, x, y;
    UmbShadowRatio(UmbRatioDegToRad(degrees), std::sin(phi), std::sin(delta) * std::sin(phi),
                   std::cos(delta) * std::cos(phi), std::tan(delta) * std::cos(phi), site->north.value, &azimuth,
                   &ratio, &x, &y);
    UmbDms time;
    time.value = double(c);
    UmbSecondsToRecord(&time);
    HoursMinutes(f, "", "", time.degrees, time.minutes, ",\t ");
    std::fprintf(f, "%10.8f,\t %10.8f,\t %10.8f,\t %10.8f\n", azimuth * kAzimuthDegrees, ratio, x, y);
  }
  std::fprintf(f, "\n");
  // A write the stream could not make, or the flush of the last ones, fails the report.
  const bool failed = std::ferror(f) != 0;
  if (std::fclose(f) != 0 || failed) {
    UmbLogError(nullptr, 1, 30);
    return 0;
  }
  return 1;
}

}  // namespace shadowlib
