/*
 * Saves and loads the shadow settings and the regulation area table as keyword-led text, and holds
 * the range checks applied to loaded values. Writers nest as the format does: the table writes a
 * name, a level and a time list per area, and a level writes its polygon point by point. The
 * readers take the same blocks in the same order, so a change to one side needs the same change to
 * the other. A read failure goes through Refuse, which notes a reason and throws, so a reader that
 * returns has succeeded. UmbReadPreferenceFile is the entry point that protects the caller's
 * records from a half-read file.
 */
#include "UmbPreferences.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <istream>
#include <ostream>
#include <string>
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
#include "UmbLibrary.h"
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

// ---- Defaults ----

// Three numbers of a list item, or the fallback when not exactly three are read.
void ScanTriple(SInt16 item, std::int32_t out[3], std::int32_t a, std::int32_t b, std::int32_t c) {
  // The scan goes into a separate array, so a partial match leaves no mixture: "35 30" yields two
  // numbers, and all three fallback values are used.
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
  // A stream's failure state stays set until cleared, so one check after several writes also
  // catches a failure in the earlier ones.
  if (out.fail() || out.bad()) ThrowError(kDEErrorErrorWritingFile, Str255("UMBPreferenceDialog::WriteToFile"));
}

void WriteTriple(std::ostream& out, const char* key, const std::int32_t v[3]) {
  out << key << ' ' << v[0] << ' ' << v[1] << ' ' << v[2] << '\n';
}

// A name the reader takes as one word is written as it is; any other in quotes, each quote
// inside doubled.
void WriteName(std::ostream& out, const std::string& name) {
  // The cast matters for bytes above 127: isspace is undefined for the negative values that a
  // signed char would give.
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  // Only a leading quote tells the reader that a name is quoted, so A"B can be written bare, while
  // an empty name or one with a blank could not be read back as one word.
  const bool word = !name.empty() && name[0] != '"' && std::none_of(name.begin(), name.end(), blank);
  if (word) {
    out << name << '\n';
    return;
  }
  out << '"';
  // The name a "b" comes out as "a ""b""", with the last quote closing the name.
  for (char c : name) out << (c == '"' ? "\"\"" : std::string(1, c));
  out << "\"\n";
}

// ---- Reading ----

[[noreturn]] void Refuse(const char* why) {
  // The reason is noted before the throw, since control does not come back here; whoever catches
  // the error can then look it up.
  vlcore::NoteRefusal(why);
  ThrowError(kDEErrorErrorReadingFile, Str255("UMBPreferenceDialog::LoadFromFile"));
}

void CheckRead(const std::istream& in, const char* why) {
  if (in.fail() || in.bad()) Refuse(why);
}

// The bound checks answer null for an accepted value, so their result can be passed straight in.
void Check(const char* refusal) {
  if (refusal) Refuse(refusal);
}

// One whitespace-delimited word of at most 254 characters.
std::string ReadWord(std::istream& in, const char* what) {
  std::string word;
  in >> std::setw(kWordWidth) >> word;
  CheckRead(in, what);
  // For a std::string the width is the number of characters taken, so a word of 255 or more
  // arrives as 255 characters and is refused, while one of 254 passes.
  if (word.size() >= std::size_t(kWordWidth)) Refuse("a word is longer than 254 characters");
  return word;
}

void ReadKeyword(std::istream& in, const char* keyword, const char* why) {
  if (ReadWord(in, why) != keyword) Refuse(why);
}

// A count from 0 to `limit`, read as a signed number so that a negative one is seen.
std::uint32_t ReadCount(std::istream& in, long long limit, const char* what) {
  long long n = 0;
  in >> n;
  CheckRead(in, what);
  // The range is tested on the wide number; narrowing first would turn -1 into 4,294,967,295,
  // which the point limit would accept.
  if (n < 0 || n > limit) Refuse(what);
  return std::uint32_t(n);
}

template <class T>
void ReadValue(std::istream& in, T& value, const char* what) {
  in >> value;
  CheckRead(in, what);
}

// An area's name: one word, or a quoted name (a doubled quote inside it reads as one), at most
// 254 characters either way.
std::string ReadName(std::istream& in) {
  in >> std::ws;
  // At the end of the file peek gives no quote, so the case falls to ReadWord, which refuses it as
  // a missing name.
  if (in.peek() != '"') {
    std::string name = ReadWord(in, "an area's name is missing");
    // The name is handed on as a C string, which would end at the first NUL and silently lose the
    // rest.
    if (name.find('\0') != std::string::npos) Refuse("an area's name holds a NUL byte");
    return name;
  }
  in.get();
  std::string name;
  for (;;) {
    const int c = in.get();
    if (c == std::char_traits<char>::eof()) Refuse("an area's name has no closing quote");
    if (c == '"') {
      // A quote followed by another is one literal quote, and the second is consumed; a quote
      // followed by anything else closes the name. So "a""b" reads as a"b.
      if (in.peek() != '"') break;
      in.get();
    }
    if (c == '\0') Refuse("an area's name holds a NUL byte");
    // Tested before appending, so the 254th character is still taken and the 255th refuses the
    // file.
    if (name.size() >= std::size_t(kWordWidth) - 1) Refuse("a word is longer than 254 characters");
    name += char(c);
  }
  return name;
}

std::vector<UmbPoint2> ReadPolygon(std::istream& in) {
  ReadKeyword(in, "um_calc_area", "an area's polygon does not begin with the word um_calc_area");
  const std::uint32_t n =
      ReadCount(in, kUmbMaxFilePoints, "an area's point count is not a whole number from 0 to 4,294,967,295");
  // Any polygon the program writes reads back: the points are taken as the file holds them, so a
  // count larger than the file's points ends at its end without having taken the memory first.
  std::vector<UmbPoint2> points;
  points.reserve(std::min<std::uint32_t>(n, 4096));
  for (std::uint32_t i = 0; i < n; ++i) {
    UmbPoint2 p;
    in >> p;
    points.push_back(p);
  }
  return points;
}

// The order of reads mirrors the level's writer: height, polygon, then the bounds with each
// maximum before its minimum. Swapping any two would still parse as numbers but fill the wrong
// fields.
void ReadLevel(std::istream& in, UmbRegulationAreas& areas, int slot) {
  ReadKeyword(in, "um_reg_area", "an area's level does not begin with the word um_reg_area");
  UmbLevel& level = areas.levels[slot];
  ReadValue(in, level.height, "an area's height is not a number");
  Check(UmbHeightRefusal(level.height));
  areas.SetPolygon(slot, ReadPolygon(in));
  ReadValue(in, level.maxX, "an area's bounds are not four numbers");
  ReadValue(in, level.minX, "an area's bounds are not four numbers");
  ReadValue(in, level.maxY, "an area's bounds are not four numbers");
  ReadValue(in, level.minY, "an area's bounds are not four numbers");
}

void ReadTimeList(std::istream& in, UmbRegulationAreas& areas, int slot) {
  ReadKeyword(in, "um_times", "an area's times do not begin with the word um_times");
  const std::uint32_t n = ReadCount(in, kUmbMaxFileTimes, "an area's time count is not from 2 to 100");
  // The dialogs, the perimeter lines and the ADX file read the first two entries.
  if (n < 2) Refuse("an area's time count is not from 2 to 100");
  // The count is settled before the arrays are made, because the loop below writes one time and
  // one distance for each of the n entries.
  areas.NewTimeList(slot, n);
  UmbTimeList& list = areas.timeLists[slot];
  for (std::uint32_t k = 0; k < n; ++k) {
    ReadKeyword(in, "um_vcell", "an area's time does not begin with the word um_vcell");
    UmbDms& time = list.times[k];
    in >> time;
    if (!UmbIsClockTime(time.degrees, time.minutes, time.seconds)) Refuse("an area's time is outside 0:00 to 24:00");
    ReadValue(in, list.distances[k], "an area's distance is not a number");
    Check(UmbDistanceRefusal(list.distances[k]));
  }
}

// A setting's key (not compared) and its three whole numbers, each part within the angle's
// bounds when it is one.
void ReadTriple(std::istream& in, std::int32_t v[3], const char* what, const UmbAngle* angle = nullptr) {
  // Only position decides which setting a line belongs to, so the callers must ask for the triples
  // in the order they were written.
  ReadWord(in, what);
  for (int i = 0; i < 3; ++i) {
    long long part = 0;
    ReadValue(in, part, what);
    // The part is read wider than it is stored, so that a number beyond 32 bits is refused rather
    // than cut.
    if (part < INT32_MIN || part > INT32_MAX) Refuse(what);
    if (angle) Check(UmbAngleRefusal(*angle, i, part));
    v[i] = std::int32_t(part);
  }
  // Parts can pass one by one and still exceed the bound together: latitude 90 0 1 has valid parts
  // but is one second past 90 degrees.
  if (angle) Check(UmbWholeAngleRefusal(*angle, v));
}

}  // namespace

// ---- Bounds ----

const char* UmbPitchRefusal(double pitch) {
  // Written as a negated comparison so that NaN, for which every ordering test is false, is
  // refused here too.
  if (!(pitch > 0)) return "the calculation pitch is not above 0";
  if (pitch < kUmbLeastPitch) return "the calculation pitch is below 0.01";
  if (!(pitch <= kUmbMostLength)) return "the calculation pitch is above 1,000,000";
  return nullptr;
}

const char* UmbAccuracyRefusal(long long accuracy) {
  return accuracy < kUmbLeastAccuracy || accuracy > kUmbMostAccuracy ? "the accuracy is outside 1 to 100" : nullptr;
}

const char* UmbHeightRefusal(double height) {
  // NaN fails the comparison and is refused along with infinities; the distance check works the
  // same way.
  return std::fabs(height) <= kUmbMostLength ? nullptr : "a height is outside -1,000,000 to 1,000,000";
}

const char* UmbDistanceRefusal(double distance) {
  return std::fabs(distance) <= kUmbMostLength ? nullptr : "an area's distance is outside -1,000,000 to 1,000,000";
}

namespace {

// The row for one kind of angle: the limit in degrees on either side of zero, the refusal for
// passing it, and the refusal for minutes or seconds of 60 or more, null where that limit does not
// apply.
struct AngleBounds {
  long long degrees;
  const char *outside, *sixty;
};
// Indexed by the UmbAngle value, so the rows must stay in the order of the enumerators.
constexpr AngleBounds kAngleBounds[] = {
    {90, "the latitude is outside -90 to 90 degrees", "the latitude's minutes or seconds are 60 or more"},
    {360, "the longitude is outside -360 to 360 degrees", nullptr},
    {90, "the sun latitude is outside -90 to 90 degrees", "the sun latitude's minutes or seconds are 60 or more"},
};

}  // namespace

const char* UmbAngleRefusal(UmbAngle angle, int part, long long value) {
  const AngleBounds& b = kAngleBounds[int(angle)];
  if (part == 0) return value < -b.degrees || value > b.degrees ? b.outside : nullptr;
  // Only the upper side is limited to 60; negative minutes or seconds go on to the 16-bit test and
  // are weighed later with the whole angle.
  if (b.sixty && value >= 60) return b.sixty;
  if (value < INT16_MIN || value > INT16_MAX) return "an angle's minutes or seconds do not fit in 16 bits";
  return nullptr;
}

const char* UmbWholeAngleRefusal(UmbAngle angle, const std::int32_t parts[3]) {
  // In whole seconds, so that an angle exactly at its bound is taken (359 59 60 is 360).
  const long long degrees = parts[0], beyond = 60LL * parts[1] + parts[2];
  // Minutes and seconds follow the sign of the degrees: -35 30 0 is -126000 - 1800 = -127800
  // seconds, or -35.5 degrees. Zero degrees count as positive, so an angle between -1 and 0 needs
  // negative minutes or seconds: 0 -30 0 is -1800.
  const long long seconds = 3600 * degrees + (degrees >= 0 ? beyond : -beyond);
  const AngleBounds& b = kAngleBounds[int(angle)];
  return seconds < -3600 * b.degrees || seconds > 3600 * b.degrees ? b.outside : nullptr;
}

bool UmbIsClockTime(long long hours, long long minutes, long long seconds) {
  if (hours < 0 || minutes < 0 || seconds < 0 || hours > 24 || minutes > 59 || seconds > 59) return false;
  // The field limits alone would let 24:59:59 through; the total stops at 86400 seconds, so 24 0 0
  // passes and 24 0 1 does not.
  return hours * 3600 + minutes * 60 + seconds <= 24 * 3600;
}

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
  // The model unit must be settled first, since it is the fallback here: when neither preference
  // is a length, both end as feet.
  if (typed->kind != UnitBase::kLengthKind) *typed = *model;
}

bool UmbParseLength(DPPlugin& owner, const std::string& text, double* value) {
  UnitBase typed, model;
  UmbDocumentLengthUnits(owner, &typed, &model);
  // The result is stored only after both parsing and conversion succeed, so on false *value keeps
  // what it held. With feet as the typed unit and inches as the model unit, "2" gives 24.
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
  // An empty item is sent to the fallback without being parsed; otherwise the parsed length is
  // stored directly in calcPitch.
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
  // The sun latitude of this record is the declination of the calculation's settings.
  widen(inputs.settings.declination, sunLatitude);
  calcPitch = inputs.calcPitch;
  accuracy = inputs.accuracy;
  height = inputs.height;
  widen(inputs.window.start, startTime);
  widen(inputs.window.end, endTime);
}

// ---- Writers ----

std::ostream& operator<<(std::ostream& out, const UmbPreferences& p) {
  // The line order is part of the format: the reader skips the key words without comparing them,
  // so moving a line here would put its value into another field on reading.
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
  // The second condition keeps the loop inside the table's arrays whatever the count says.
  for (int i = 0; i < areas.count && i < UmbRegulationAreas::kSlotCount; ++i) {
    out << "regulation_area: " << i << '\n';
    WriteName(out, areas.names[i]);
    out << areas.levels[i] << areas.timeLists[i];
    CheckWritten(out);
  }
  return out;
}

namespace shadowlib {

std::ostream& operator<<(std::ostream& out, const UmbLevel& level) {
  out << "um_reg_area\n" << level.height << '\n';
  // Wraps the level's points and count so that the polygon's own writer produces the um_calc_area
  // block.
  out << UmbPolyline2D{level.area, level.areaCount};
  out << level.maxX << ' ' << level.minX << ' ' << level.maxY << ' ' << level.minY << '\n';
  CheckWritten(out);
  return out;
}

std::ostream& operator<<(std::ostream& out, const UmbPolyline2D& polygon) {
  out << "um_calc_area\n" << polygon.count << '\n';
  for (std::uint32_t i = 0; i < polygon.count; ++i) {
    out << polygon.points[i];
    // Checking inside the loop ends a long polygon at the first failed point; with a count of 0
    // the points are not touched and only the check after the loop runs.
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
    // The time's writer ends its line itself, so the distance lands on a line of its own:
    // um_vcell, then 8 0 0, then the distance.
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
  ReadKeyword(in, "um_xy", "a point does not begin with the word um_xy");
  ReadValue(in, point.x, "a point is not two numbers");
  ReadValue(in, point.y, "a point is not two numbers");
  return in;
}

std::istream& operator>>(std::istream& in, UmbDms& time) {
  // Extraction into a 16-bit field fails for a number that does not fit, such as 70000, so the
  // range needs no test of its own. Whether the three form a clock time is left to the caller.
  ReadValue(in, time.degrees, "a time is not three 16-bit numbers");
  ReadValue(in, time.minutes, "a time is not three 16-bit numbers");
  ReadValue(in, time.seconds, "a time is not three 16-bit numbers");
  time.value = 0.0;
  return in;
}

}  // namespace shadowlib

// Fields are filled as they are read, so a refusal partway leaves the record partly changed; pass
// a temporary if the old values matter.
std::istream& operator>>(std::istream& in, UmbPreferences& p) {
  ReadKeyword(in, "preferences", "the settings do not begin with the word preferences");
  ReadWord(in, "the calculation pitch is missing");
  ReadValue(in, p.calcPitch, "the calculation pitch is not a number");
  Check(UmbPitchRefusal(p.calcPitch));
  ReadWord(in, "the accuracy is missing");
  // Read wide and checked before narrowing, so that a huge number gets the range refusal instead
  // of wrapping into 1 to 100.
  long long accuracy = 0;
  ReadValue(in, accuracy, "the accuracy is not a whole number");
  Check(UmbAccuracyRefusal(accuracy));
  p.accuracy = std::int32_t(accuracy);
  ReadWord(in, "the height is missing");
  ReadValue(in, p.height, "the height is not a number");
  Check(UmbHeightRefusal(p.height));
  const UmbAngle latitude = UmbAngle::kLatitude, longitude = UmbAngle::kLongitude, sun = UmbAngle::kSunLatitude;
  ReadTriple(in, p.latitude, "the latitude is not three whole numbers", &latitude);
  ReadTriple(in, p.longitude, "the longitude is not three whole numbers", &longitude);
  ReadTriple(in, p.sunLatitude, "the sun latitude is not three whole numbers", &sun);
  // The times are read without an angle, so only the 32-bit range is checked on the way; the clock
  // test below bounds them before UmbClockSeconds multiplies.
  ReadTriple(in, p.startTime, "the start time is not three whole numbers");
  ReadTriple(in, p.endTime, "the end time is not three whole numbers");
  // The hourly lists are sized from the period: it must lie within the day, in order.
  if (!UmbIsClockTime(p.startTime[0], p.startTime[1], p.startTime[2]))
    Refuse("the start time is outside 0:00 to 24:00");
  if (!UmbIsClockTime(p.endTime[0], p.endTime[1], p.endTime[2])) Refuse("the end time is outside 0:00 to 24:00");
  // Equal start and end times are accepted as an empty period.
  if (UmbClockSeconds(p.endTime) < UmbClockSeconds(p.startTime)) Refuse("the end time is before the start time");
  return in;
}

std::istream& operator>>(std::istream& in, UmbRegulationAreas& areas) {
  ReadKeyword(in, "regulation_areas", "the areas do not begin with the word regulation_areas");
  long long n = 0;
  ReadValue(in, n, "the area count is not a number");
  if (n < 0) Refuse("the area count is negative");
  // A larger count is cut to the slots there are, and the blocks beyond them stay unread in the
  // stream.
  areas.count = std::int32_t(std::min<long long>(n, UmbRegulationAreas::kSlotCount));
  for (int i = 0; i < areas.count; ++i) {
    ReadWord(in, "an area's label is missing");
    long index = 0;
    // The number is read only to step over it; an area's slot is its position in the file.
    ReadValue(in, index, "an area's number is not a number");
    // The temporary string lives until the end of this statement, so the pointer stays valid
    // throughout the SetName call.
    areas.SetName(i, ReadName(in).c_str());
    ReadLevel(in, areas, i);
    ReadTimeList(in, areas, i);
    // Marked last, once the name, level and times of the slot have all been read.
    areas.used[i] = 1;
  }
  return in;
}

void UmbReadPreferenceFile(std::istream& in, UmbPreferences& preferences, UmbRegulationAreas& areas) {
  // Drops the reason of an earlier refusal, so that one found after a failure belongs to this
  // read.
  vlcore::ClearRefusal();
  char header[512];
  // getline sets the fail state when the buffer fills before a line feed or when the file is
  // empty; a blank header line passes.
  in.getline(header, sizeof header);
  CheckRead(in, "the header line is missing or longer than 511 characters");
  UmbPreferences readPreferences;
  // Starts from the caller's table because the reader touches only the slots the file covers: with
  // two areas in the file, slots 2 and up keep what they held.
  UmbRegulationAreas readAreas = areas;
  in >> readPreferences >> readAreas;
  preferences = readPreferences;
  areas = readAreas;
}
