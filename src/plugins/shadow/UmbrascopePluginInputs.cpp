// The calculation inputs of the shadow plug-in: settings records in and out, the default
// regulation, the period fitted to the day, and the check for missing inputs.
#include <algorithm>
#include <cstring>

#include "Alerts.h"
#include "PString.h"
#include "Resources.h"
#include "UmbLibrary.h"
#include "UmbSun.h"
#include "UmbrascopePlugin.h"

using shadowlib::UmbDms;
using shadowlib::UmbPoint2;

namespace {

enum RegulationItem : SInt16 { kHeightItem = 4, kInnerItem = 6, kOuterItem = 7 };
enum MissingMessage : SInt16 { kNoGeometry = 1, kNoSite = 2, kNoAreas = 3 };

// Clears the whole record first, so a value left from an earlier time cannot outlive the new
// parts. Each part is cut to 16 bits, so the caller's numbers must fit in that range.
void Narrow(const std::int32_t from[3], UmbDms& to) {
  to = UmbDms{};
  to.degrees = std::int16_t(from[0]);
  to.minutes = std::int16_t(from[1]);
  to.seconds = std::int16_t(from[2]);
}

void Widen(const UmbDms& from, std::int32_t to[3]) {
  to[0] = from.degrees;
  to[1] = from.minutes;
  to[2] = from.seconds;
}

// Compares the three parts only; the record's value in seconds plays no role.
bool Same(const UmbDms& a, const std::int32_t b[3]) {
  return a.degrees == b[0] && a.minutes == b[1] && a.seconds == b[2];
}

UmbDms Hours(std::int16_t h, std::int16_t m = 0, std::int16_t s = 0) {
  UmbDms t;
  t.degrees = h;
  t.minutes = m;
  t.seconds = s;
  return t;
}

// A time of day given in seconds, as hours, minutes and seconds.
UmbDms TimeOfDay(double seconds) {
  // The library call reads the seconds from value and fills in the parts of the same record: 26100
  // becomes 7 h 15 min 0 s.
  UmbDms t;
  t.value = seconds;
  shadowlib::UmbSecondsToRecord(&t);
  return t;
}

// The hours of a period from its start hour to its end hour, both included, within one day's list.
std::int32_t HourCount(const shadowlib::UmbTimes& window) {
  // Only the hour parts count: 8 to 16 gives 9. An end before the start gives 0, and the upper
  // limit keeps the count within the hours array.
  return std::clamp(window.end.degrees - window.start.degrees + 1, 0, UmbCalcInputs::kHourCount);
}

}  // namespace

// Every list is given the same hours and distances. With a start at 8 and a count of 3 the hours
// are 8, 9 and 10; entries beyond the count keep what they held.
void UmbrascopePlugin::SetHourlyLists(std::int32_t count) {
  for (shadowlib::UmbTimeList& list : inputs_.hourly) list = {std::uint32_t(count), inputs_.hours, inputs_.distances};
  for (std::int32_t i = 0; i < count; ++i) inputs_.hours[i] = Hours(std::int16_t(inputs_.window.start.degrees + i));
}

void UmbrascopePlugin::ApplySettingsRecord(const UmbPreferences& record) {
  inputs_.calcPitch = record.calcPitch;
  inputs_.accuracy = record.accuracy;
  inputs_.height = record.height;
  Narrow(record.latitude, inputs_.settings.latitude);
  Narrow(record.longitude, inputs_.settings.longitude);
  Narrow(record.sunLatitude, inputs_.settings.declination);
  Narrow(record.startTime, inputs_.window.start);
  Narrow(record.endTime, inputs_.window.end);
  SetHourlyLists(HourCount(inputs_.window));
  // Comes last because the fit needs the new latitude, declination and period. It may change the
  // period, so GetSettingsRecord can return other times than the record applied here.
  NormaliseTimeWindow();
}

void UmbrascopePlugin::GetSettingsRecord(UmbPreferences& record) const {
  record = UmbPreferences{};
  record.calcPitch = inputs_.calcPitch;
  record.accuracy = inputs_.accuracy;
  record.height = inputs_.height;
  Widen(inputs_.settings.latitude, record.latitude);
  Widen(inputs_.settings.longitude, record.longitude);
  Widen(inputs_.settings.declination, record.sunLatitude);
  Widen(inputs_.window.start, record.startTime);
  Widen(inputs_.window.end, record.endTime);
}

// Numbers are compared exactly, without a tolerance; RunSettingsDialog reloads only when this
// returns false.
bool UmbrascopePlugin::SameSettings(const UmbPreferences& record) const {
  const shadowlib::UmbSettings& s = inputs_.settings;
  return Same(s.latitude, record.latitude) && Same(s.longitude, record.longitude) &&
         Same(s.declination, record.sunLatitude) && inputs_.calcPitch == record.calcPitch &&
         inputs_.accuracy == record.accuracy && inputs_.height == record.height &&
         Same(inputs_.window.start, record.startTime) && Same(inputs_.window.end, record.endTime);
}

// The areas lose only their count; their levels and time lists stay in place. Pitch, accuracy,
// height and distances are kept too.
void UmbrascopePlugin::ResetInputs() {
  inputs_.settings = shadowlib::UmbSettings{};
  std::fill(std::begin(inputs_.hours), std::end(inputs_.hours), UmbDms{});
  inputs_.window = shadowlib::UmbTimes{};
  inputs_.site.clear();
  inputs_.areas.count = 0;
}

void UmbrascopePlugin::FreeInputs() {
  inputs_.site = {};
  inputs_.modelArrays = UmbModelArrays{};
  ResetInputs();
}

void UmbrascopePlugin::SetDefaultRegulation() {
  const auto length = [&](SInt16 item) {
    // A text that does not parse as a length counts as 0.
    double value = 0.0;
    return UmbParseLength(*this, UmbListString(kDefaultStrings, item), &value) ? value : 0.0;
  };
  const double height = static_cast<float>(length(kHeightItem));
  inputs_.distances[0] = length(kInnerItem);
  inputs_.distances[1] = length(kOuterItem);
  UmbRegulationAreas& areas = inputs_.areas;
  for (int i = 0; i < UmbRegulationAreas::kSlotCount; ++i) {
    areas.levels[i].height = height;
    // The list must have its two entries before they are written below. Entry 0 pairs with the
    // inner distance and entry 1 with the outer one.
    areas.NewTimeList(i, 2);
    shadowlib::UmbTimeList& list = areas.timeLists[i];
    list.times[0] = i == 1 ? Hours(5) : Hours(4);
    list.times[1] = i == 1 ? Hours(3) : Hours(2, 30);
    list.distances[0] = inputs_.distances[0];
    list.distances[1] = inputs_.distances[1];
  }
}

std::int32_t UmbFitWindowToDay(const shadowlib::UmbSettings& settings, shadowlib::UmbTimes& window) {
  // The half day follows from the site, so the settings go in first, then the sun is set up, and
  // only then is the length asked for. A half day of 4.75 hours gives sunrise at 7:15 and sunset
  // at 16:45; a period from 6 to 18 then becomes 8 to 16, which is 9 hours.
  shadowlib::UmbSetSiteSettings(&settings);
  shadowlib::UmbSunSetup();
  const double halfDay = shadowlib::UmbHalfDayHours();
  const UmbDms sunrise = TimeOfDay((12.0 - halfDay) * 3600.0);
  const UmbDms sunset = TimeOfDay((halfDay + 12.0) * 3600.0);
  UmbDms& start = window.start;
  UmbDms& end = window.end;
  // The period starts on the first whole hour after sunrise at the earliest.
  if (start.degrees < sunrise.degrees)
    start.degrees = std::int16_t(sunrise.degrees + ((sunrise.minutes || sunrise.seconds) ? 1 : 0));
  else if (start.degrees == sunrise.degrees)
    start.degrees = std::int16_t(sunrise.degrees + 1);
  // Minutes are dropped, not rounded: with sunrise before 8, a start of 8:30 becomes 8:00.
  start.minutes = start.seconds = 0;
  if (end.degrees > sunset.degrees) end.degrees = sunset.degrees;
  end.minutes = end.seconds = 0;
  return HourCount(window);
}

// The fit moves the period's start before SetHourlyLists reads it, so the hours begin at the
// fitted start.
void UmbrascopePlugin::NormaliseTimeWindow() { SetHourlyLists(UmbFitWindowToDay(inputs_.settings, inputs_.window)); }

// Sets the three presence flags afresh, and also changes the inputs: area and site polygons with a
// negative signed area are reversed in place, so that they all run the same way round.
bool UmbrascopePlugin::CheckInputs(bool showAlert) {
  geometryPresent_ = areasPresent_ = sitePresent_ = false;
  UmbRegulationAreas& areas = inputs_.areas;
  if (areas.count >= 1) {
    areasPresent_ = true;
    for (int i = 0; i < std::min(areas.count, UmbRegulationAreas::kSlotCount); ++i) {
      shadowlib::UmbLevel& level = areas.levels[i];
      if (SignedArea(level.area, level.areaCount) < 0.0) ReversePolygon(level.area, level.areaCount);
    }
  }
  if (inputs_.site.size() >= 3) {
    sitePresent_ = true;
    if (SignedArea(inputs_.site.data(), std::uint32_t(inputs_.site.size())) < 0.0)
      ReversePolygon(inputs_.site.data(), std::uint32_t(inputs_.site.size()));
  }
  const shadowlib::UmbGeometry& g = inputs_.settings.model;
  geometryPresent_ =
      !(g.facePolygonCount == 0 && g.wallPolygonCount == 0 && g.faceVertexCount == 0 && g.wallVertexCount == 0);
  const SInt16 message = MissingInputMessage();
  if (message && showAlert) {
    Str255 text;
    PortGetListString(text, kMissingInputsMessages, message);
    PortSetAlertTexts(text, nullptr, nullptr, nullptr);
    PortAlert(kMissingInputsAlert);
  }
  return message == 0;
}

// Reads the flags of the last CheckInputs, not the inputs themselves. Only the first lack is
// reported; the number is also the message's place in the string list, and 0 means nothing is
// missing.
SInt16 UmbrascopePlugin::MissingInputMessage() const {
  if (!geometryPresent_) return kNoGeometry;
  if (!sitePresent_) return kNoSite;
  if (!areasPresent_) return kNoAreas;
  return 0;
}

// Sums the cross products of neighbouring vertices, the last joined to the first. The square
// (0,0), (1,0), (1,1), (0,1) gives 1, and the reverse order gives -1. Without points the loop
// never runs and the result is 0.
double UmbrascopePlugin::SignedArea(const UmbPoint2* points, std::uint32_t count) {
  double sum = 0.0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const UmbPoint2& a = points[i];
    const UmbPoint2& b = points[(i + 1) % count];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum / 2.0;
}

// Works in place, so the first vertex becomes the last.
void UmbrascopePlugin::ReversePolygon(UmbPoint2* points, std::uint32_t count) { std::reverse(points, points + count); }
