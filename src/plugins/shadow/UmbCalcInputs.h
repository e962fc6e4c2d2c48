// The calculation inputs of one shadow analysis: what the plug-in hands, in pieces, to each entry
// of the calculating library. The hourly time lists point into the block's own hour list and
// default distances, so the block stays where it was made (no copies).
#pragma once

#include <cstdint>
#include <vector>

#include "UmbExtractGeometry.h"
#include "UmbRecords.h"
#include "UmbRegulationAreas.h"

struct UmbCalcInputs {
  static constexpr int kHourCount = 24;

  UmbCalcInputs() = default;
  UmbCalcInputs(const UmbCalcInputs&) = delete;
  UmbCalcInputs& operator=(const UmbCalcInputs&) = delete;

  // The site as the library reads it, over the site points (valid until they change).
  shadowlib::UmbPolyline2D SitePolygon() { return shadowlib::UmbPolyline2D{site.data(), std::uint32_t(site.size())}; }

  // Latitude, longitude, sun latitude (as the declination) and the model's geometry arrays.
  shadowlib::UmbSettings settings;
  UmbModelArrays modelArrays;
  std::vector<shadowlib::UmbPoint2> site;
  UmbRegulationAreas areas;
  shadowlib::UmbTimeList hourly[UmbRegulationAreas::kSlotCount];
  shadowlib::UmbDms hours[kHourCount];
  shadowlib::UmbTimes window;
  double distances[2] = {0.0, 0.0};  // inner, outer
  double calcPitch = 0.0;
  std::int32_t accuracy = 0;
  double height = 0.0;
};

// Fits the regulation period to the day of the settings (the library's sun): a start before the
// sunrise hour moves to the first whole hour after sunrise, one in the sunrise hour to the next
// hour, an end after the sunset hour to the sunset hour, both on the hour. Answers the number of
// hours from the start hour to the end hour, both included, from 0 to 24.
std::int32_t UmbFitWindowToDay(const shadowlib::UmbSettings& settings, shadowlib::UmbTimes& window);
