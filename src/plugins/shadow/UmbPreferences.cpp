#include "UmbPreferences.h"

#include <cstdio>
#include <iomanip>
#include <istream>
#include <ostream>
#include <vector>

#include "D3Prefs.h"
#include "DETException.h"
#include "DPDocument.h"
#include "DPPlugin.h"
#include "Measurement.h"
#include "NameToUnitTable.h"
#include "PString.h"
#include "Refusal.h"
#include "Resources.h"
#include "UmbCalcInputs.h"
#include "UmbRegulationAreas.h"
#include "model/D3Model.h"

using shadowlib::UmbDms;
using shadowlib::UmbLevel;
using shadowlib::UmbPoint2;
using shadowlib::UmbPolyline2D;
using shadowlib::UmbTimeList;

namespace {

constexpr SInt16 kDefaults = 7007;
enum DefaultItem : SInt16 {
  kPitchItem = 8,
  kLatitudeItem = 9,
  kLongitudeItem = 10,
  kSunLatitudeItem = 11,
  kAccuracyItem = 12,
  kStartItem = 13,
  kEndItem = 14,
};

// Keywords and area labels are read with this field width: at most one less.
constexpr std::streamsize kWordWidth = 255;
constexpr std::int32_t kDayEnd = 24 * 3600;

// ---- Defaults ----

// Three numbers of a list item, or the fallback when not exactly three are read.
void ScanTriple(SInt16 item, std::int32_t out[3], std::int32_t a, std::int32_t b, std::int32_t c) {
  long v[3] = {};
  if (std::sscanf(UmbListString(kDefaults, item).c_str(), "%ld %ld %ld", &v[0], &v[1], &v[2]) == 3) {
    for (int i = 0; i < 3; ++i) out[i] = std::int32_t(v[i]);
  } else {
    out[0] = a;
    out[1] = b;
    out[2] = c;
  }
}

// ---- Writing ----

void CheckWritten(const std::ostream& out) {
  if (out.fail() || out.bad()) ThrowError(kDEErrorErrorWritingFile, Str255("UMBPreferenceDialog::WriteToFile"));
}

void WriteTriple(std::ostream& out, const char* key, const std::int32_t v[3]) {
  out << key << ' ' << v[0] << ' ' << v[1] << ' ' << v[2] << '\n';
}

// ---- Reading ----

[[noreturn]] void Refuse(const char* why) {
  vlcore::NoteRefusal(why);
  ThrowError(kDEErrorErrorReadingFile, Str255("UMBPreferenceDialog::LoadFromFile"));
}

void CheckRead(const std::istream& in, const char* why) {
  if (in.fail() || in.bad()) Refuse(why);
}

// One whitespace-delimited word of at most 254 characters.
std::string ReadWord(std::istream& in, const char* what) {
  std::string word;
  in >> std::setw(kWordWidth) >> word;
  CheckRead(in, what);
  if (word.size() >= std::size_t(kWordWidth)) Refuse("a word longer than 254 characters");
  return word;
}

void ReadKeyword(std::istream& in, const char* keyword) {
  if (ReadWord(in, keyword) != keyword) Refuse(keyword);
}

// A count from 0 to `limit`, read as a signed number so that a negative one is seen.
std::uint32_t ReadCount(std::istream& in, long long limit, const char* what) {
  long long n = 0;
  in >> n;
  CheckRead(in, what);
  if (n < 0 || n > limit) Refuse(what);
  return std::uint32_t(n);
}

template <class T>
void ReadValue(std::istream& in, T& value, const char* what) {
  in >> value;
  CheckRead(in, what);
}

std::vector<UmbPoint2> ReadPolygon(std::istream& in) {
  ReadKeyword(in, "um_calc_area");
  const std::uint32_t n = ReadCount(in, kUmbMaxFilePoints, "the point count");
  std::vector<UmbPoint2> points(n);
  for (UmbPoint2& p : points) in >> p;
  return points;
}

void ReadLevel(std::istream& in, UmbRegulationAreas& areas, int slot) {
  ReadKeyword(in, "um_reg_area");
  UmbLevel& level = areas.levels[slot];
  ReadValue(in, level.height, "the area's height");
  areas.SetPolygon(slot, ReadPolygon(in));
  ReadValue(in, level.maxX, "the area's bounds");
  ReadValue(in, level.minX, "the area's bounds");
  ReadValue(in, level.maxY, "the area's bounds");
  ReadValue(in, level.minY, "the area's bounds");
}

void ReadTimeList(std::istream& in, UmbRegulationAreas& areas, int slot) {
  ReadKeyword(in, "um_times");
  const std::uint32_t n = ReadCount(in, kUmbMaxFileTimes, "the time count");
  // The dialogs, the perimeter lines and the ADX file read the first two entries.
  if (n < 2) Refuse("fewer than two times");
  areas.NewTimeList(slot, n);
  UmbTimeList& list = areas.timeLists[slot];
  for (std::uint32_t k = 0; k < n; ++k) {
    ReadKeyword(in, "um_vcell");
    in >> list.times[k];
    ReadValue(in, list.distances[k], "a distance");
  }
}

// Seconds of a period time, or -1 when it lies outside 0:00-24:00.
std::int32_t PeriodSeconds(const std::int32_t t[3]) {
  if (t[0] < 0 || t[1] < 0 || t[2] < 0 || t[0] > 24 || t[1] > 59 || t[2] > 59) return -1;
  const std::int32_t s = t[0] * 3600 + t[1] * 60 + t[2];
  return s <= kDayEnd ? s : -1;
}

}  // namespace

// ---- Record ----

std::string UmbListString(SInt16 listId, SInt16 item) {
  Str255 text;
  PortGetListString(text, listId, item);
  return std::string(PortPascalToC(text));
}

void UmbDocumentLengthUnits(DPPlugin& owner, UnitBase* typed, UnitBase* model) {
  *typed = *model = gFeet;
  if (DPDocument* document = owner.GetDocument()) {
    document->GetModel().GetPref(kD3PrefTypeUnit, kD3PrefDisplayLengthUnit, typed);
    document->GetModel().GetPref(kD3PrefTypeUnit, kD3PrefModelUnit, model);
  }
  // A model whose length format names no unit reads plain numbers in its model unit.
  if (model->kind != UnitBase::kLengthKind) *model = gFeet;
  if (typed->kind != UnitBase::kLengthKind) *typed = *model;
}

bool UmbParseLength(DPPlugin& owner, const std::string& text, double* value) {
  UnitBase typed, model;
  UmbDocumentLengthUnits(owner, &typed, &model);
  try {
    *value = Measurement::Parse(text, gLengthNameTable, typed).ValueIn(model);
    return true;
  } catch (Measurement::Error) {
    return false;
  } catch (UnitBase::Error) {
    return false;
  }
}

void UmbPreferences::LoadDefaults(DPPlugin& owner) {
  ScanTriple(kLatitudeItem, latitude, 35, 0, 0);
  ScanTriple(kLongitudeItem, longitude, 139, 0, 0);
  ScanTriple(kSunLatitudeItem, sunLatitude, -23, 0, 0);
  const std::string pitch = UmbListString(kDefaults, kPitchItem);
  if (pitch.empty() || !UmbParseLength(owner, pitch, &calcPitch)) calcPitch = 1.0;
  long n = 0;
  accuracy = std::sscanf(UmbListString(kDefaults, kAccuracyItem).c_str(), "%ld", &n) == 1 ? std::int32_t(n) : 1;
  height = 4.0;
  ScanTriple(kStartItem, startTime, 8, 0, 0);
  ScanTriple(kEndItem, endTime, 16, 0, 0);
}

void UmbPreferences::SetFromInputs(const UmbCalcInputs& inputs) {
  const auto widen = [](const UmbDms& from, std::int32_t to[3]) {
    to[0] = from.degrees;
    to[1] = from.minutes;
    to[2] = from.seconds;
  };
  widen(inputs.settings.latitude, latitude);
  widen(inputs.settings.longitude, longitude);
  widen(inputs.settings.declination, sunLatitude);
  calcPitch = inputs.calcPitch;
  accuracy = inputs.accuracy;
  height = inputs.height;
  widen(inputs.window.start, startTime);
  widen(inputs.window.end, endTime);
}

// ---- Writers ----

std::ostream& operator<<(std::ostream& out, const UmbPreferences& p) {
  out << "preferences\n";
  out << "calcPitch " << p.calcPitch << '\n';
  out << "accuracy " << p.accuracy << '\n';
  out << "height " << p.height << '\n';
  WriteTriple(out, "latitude", p.latitude);
  WriteTriple(out, "longitude", p.longitude);
  WriteTriple(out, "sunLatitude", p.sunLatitude);
  WriteTriple(out, "startTime", p.startTime);
  WriteTriple(out, "endTime", p.endTime);
  CheckWritten(out);
  return out;
}

std::ostream& operator<<(std::ostream& out, const UmbRegulationAreas& areas) {
  out << "regulation_areas\n" << areas.count << '\n';
  CheckWritten(out);
  for (int i = 0; i < areas.count && i < UmbRegulationAreas::kSlotCount; ++i) {
    out << "regulation_area: " << i << '\n' << areas.names[i] << '\n';
    out << areas.levels[i] << areas.timeLists[i];
    CheckWritten(out);
  }
  return out;
}

namespace shadowlib {

std::ostream& operator<<(std::ostream& out, const UmbLevel& level) {
  out << "um_reg_area\n" << level.height << '\n';
  out << UmbPolyline2D{level.area, level.areaCount};
  out << level.maxX << ' ' << level.minX << ' ' << level.maxY << ' ' << level.minY << '\n';
  CheckWritten(out);
  return out;
}

std::ostream& operator<<(std::ostream& out, const UmbPolyline2D& polygon) {
  out << "um_calc_area\n" << polygon.count << '\n';
  for (std::uint32_t i = 0; i < polygon.count; ++i) {
    out << polygon.points[i];
    CheckWritten(out);
  }
  CheckWritten(out);
  return out;
}

std::ostream& operator<<(std::ostream& out, const UmbPoint2& point) {
  out << "um_xy\n" << point.x << ' ' << point.y << '\n';
  CheckWritten(out);
  return out;
}

std::ostream& operator<<(std::ostream& out, const UmbTimeList& times) {
  out << "um_times\n" << times.count << '\n';
  for (std::uint32_t k = 0; k < times.count; ++k) {
    out << "um_vcell\n" << times.times[k] << times.distances[k] << '\n';
    CheckWritten(out);
  }
  CheckWritten(out);
  return out;
}

std::ostream& operator<<(std::ostream& out, const UmbDms& time) {
  out << time.degrees << ' ' << time.minutes << ' ' << time.seconds << '\n';
  CheckWritten(out);
  return out;
}

// ---- Readers ----

std::istream& operator>>(std::istream& in, UmbPoint2& point) {
  ReadKeyword(in, "um_xy");
  ReadValue(in, point.x, "a point");
  ReadValue(in, point.y, "a point");
  return in;
}

std::istream& operator>>(std::istream& in, UmbDms& time) {
  ReadValue(in, time.degrees, "a time");
  ReadValue(in, time.minutes, "a time");
  ReadValue(in, time.seconds, "a time");
  time.value = 0.0;
  return in;
}

}  // namespace shadowlib

std::istream& operator>>(std::istream& in, UmbPreferences& p) {
  ReadKeyword(in, "preferences");
  const auto key = [&] { ReadWord(in, "a key"); };
  const auto triple = [&](std::int32_t v[3]) {
    key();
    for (int i = 0; i < 3; ++i) ReadValue(in, v[i], "three numbers");
  };
  key();
  ReadValue(in, p.calcPitch, "calcPitch");
  key();
  ReadValue(in, p.accuracy, "accuracy");
  key();
  ReadValue(in, p.height, "height");
  triple(p.latitude);
  triple(p.longitude);
  triple(p.sunLatitude);
  triple(p.startTime);
  triple(p.endTime);
  // The hourly lists are sized from the period: it must lie within the day, in order.
  const std::int32_t start = PeriodSeconds(p.startTime);
  const std::int32_t end = PeriodSeconds(p.endTime);
  if (start < 0 || end < 0) Refuse("a time outside 0:00-24:00");
  if (end < start) Refuse("the end before the start");
  return in;
}

std::istream& operator>>(std::istream& in, UmbRegulationAreas& areas) {
  ReadKeyword(in, "regulation_areas");
  long long n = 0;
  ReadValue(in, n, "the area count");
  if (n < 0) Refuse("a negative area count");
  areas.count = std::int32_t(std::min<long long>(n, UmbRegulationAreas::kSlotCount));
  for (int i = 0; i < areas.count; ++i) {
    ReadWord(in, "an area label");
    long index = 0;
    ReadValue(in, index, "an area index");
    areas.SetName(i, ReadWord(in, "an area name").c_str());
    ReadLevel(in, areas, i);
    ReadTimeList(in, areas, i);
    areas.used[i] = 1;
  }
  return in;
}

void UmbReadPreferenceFile(std::istream& in, UmbPreferences& preferences, UmbRegulationAreas& areas) {
  vlcore::ClearRefusal();
  char header[512];
  in.getline(header, sizeof header);
  CheckRead(in, "the header line");
  UmbPreferences readPreferences;
  UmbRegulationAreas readAreas = areas;
  in >> readPreferences >> readAreas;
  preferences = readPreferences;
  areas = readAreas;
}
