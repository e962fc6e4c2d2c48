// The shadow analysis's site and calculation settings in one record, and the preference file that
// stores them with the regulation area table.
//
// The file is plain text, lines ending in a line feed, numbers in the stream's default format
// (64-bit floats as %g with 6 significant digits):
//   # <header line, skipped by the reader>
//   preferences
//   calcPitch <f> / accuracy <n> / height <f>
//   latitude <d m s> / longitude <d m s> / sunLatitude <d m s> / startTime <h m s> / endTime <h m s>
//   regulation_areas
//   <count>
//   per area: "regulation_area: <i>", its name, "um_reg_area", height, "um_calc_area", point count,
//   per point "um_xy" and "<x> <y>", the bounds "<maxX> <minX> <maxY> <minY>", "um_times", entry
//   count, per entry "um_vcell", "<h m s>" and the distance.
// An area name is written as it is when it is one word that does not begin with a double quote;
// any other name (empty, or holding blanks) in double quotes, a quote inside it doubled.
// Writers fail with kDEErrorErrorWritingFile "UMBPreferenceDialog::WriteToFile" when the stream
// fails. Readers are strict about keywords and order and loose about spacing; the keys of the
// settings lines are not compared. They refuse a file with kDEErrorErrorReadingFile
// "UMBPreferenceDialog::LoadFromFile" and note why, a clause naming the value
// (vlcore::NoteRefusal). A file is outside input: counts are bounded before anything is allocated
// (time entries 2 to 100, areas 0 to 15, more than 15 read as 15), an area's points are taken as
// the file holds them (a count up to 4,294,967,295, never allocated ahead), every setting
// and every area's height, times and distances must pass the bounds below that the dialogs apply,
// a word longer than 254 characters and a name holding a NUL byte are refused, and an area name
// longer than 24 is cut. Every file the writers make reads back.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "MacTypes.h"
#include "UmbRecords.h"
#include "UnitBase.h"

class DPPlugin;
class UmbRegulationAreas;
struct UmbCalcInputs;

struct UmbPreferences {
  // Every field zero.
  UmbPreferences() = default;

  // Fills the record from string list 7007 of the current resource chain (items 8 to 14), each
  // unreadable item falling back: calcPitch 1 (item 8, a length in the typed-length unit of the
  // owner's document, taken in its model unit), latitude 35 0 0, longitude 139 0 0, sunLatitude
  // -23 0 0, accuracy 1, startTime 8 0 0, endTime 16 0 0; height is 4. Never fails.
  void LoadDefaults(DPPlugin& owner);
  // Fills the record from the calculation inputs, each 16-bit field widened with its sign.
  void SetFromInputs(const UmbCalcInputs& inputs);

  bool operator==(const UmbPreferences&) const = default;

  double calcPitch = 0.0;
  std::int32_t accuracy = 0;
  double height = 0.0;
  std::int32_t latitude[3] = {};
  std::int32_t longitude[3] = {};
  std::int32_t sunLatitude[3] = {};
  std::int32_t startTime[3] = {};
  std::int32_t endTime[3] = {};
};

// Bounds of the preference file's counts.
constexpr std::uint32_t kUmbMaxFilePoints = 4294967295u;  // as many as an area's polygon holds
constexpr std::uint32_t kUmbMaxFileTimes = 100;

// ---- Bounds of the settings ----
// The settings dialog, the regulation dialog and the preference file's reader take the same
// values. Each check answers why a value is refused, a clause for a refusal's sentence ("the
// calculation pitch is not above 0"), or null when the value is taken. Lengths are in the
// model's unit.

// A finer pitch asks the library for millions of check points and grid points on an ordinary
// site, more memory and time than a calculation can take.
constexpr double kUmbLeastPitch = 0.01;
// Heights, distances and pitches beyond this lie far outside any site.
constexpr double kUmbMostLength = 1e6;
constexpr std::int32_t kUmbLeastAccuracy = 1, kUmbMostAccuracy = 100;
const char* UmbPitchRefusal(double pitch);
const char* UmbAccuracyRefusal(long long accuracy);
// The measuring plane's height and an area's.
const char* UmbHeightRefusal(double height);
// An area's regulation distance.
const char* UmbDistanceRefusal(double distance);
// Part `part` (0 degrees, 1 minutes, 2 seconds) of an angle: every part fits in 16 bits; the
// degrees of the latitudes lie within -90 to 90, of the longitude within -360 to 360; the minutes
// and seconds of the latitudes are below 60.
enum class UmbAngle { kLatitude, kLongitude, kSunLatitude };
const char* UmbAngleRefusal(UmbAngle angle, int part, long long value);
// The whole angle of parts that each pass UmbAngleRefusal, taken as the calculation takes it
// (degrees plus minutes and seconds, or minus them when the degrees are negative; so negative
// minutes or seconds count against the degrees' sign): a latitude or sun latitude within -90 to
// 90 degrees, a longitude within -360 to 360 (its minutes and seconds have no bound of their own
// but 16 bits). An angle exactly at its bound is taken.
const char* UmbWholeAngleRefusal(UmbAngle angle, const std::int32_t parts[3]);
// A clock time of the regulation period or of an area's list: from 0:00:00 to 24:00:00, minutes
// and seconds from 0 to 59.
bool UmbIsClockTime(long long hours, long long minutes, long long seconds);
// Seconds of a clock time already read.
inline std::int32_t UmbClockSeconds(const std::int32_t time[3]) { return time[0] * 3600 + time[1] * 60 + time[2]; }

// The settings lines (from "preferences" to "endTime").
std::ostream& operator<<(std::ostream& out, const UmbPreferences& preferences);
std::istream& operator>>(std::istream& in, UmbPreferences& preferences);
// The table's section: "regulation_areas", the count, then count areas. The reader fills slots 0
// to count - 1 (new polygon and time arrays) and marks them used; the others stay.
std::ostream& operator<<(std::ostream& out, const UmbRegulationAreas& areas);
std::istream& operator>>(std::istream& in, UmbRegulationAreas& areas);

namespace shadowlib {
// The blocks of one area: its level (height, polygon, bounds), polygon, point, time list and time.
std::ostream& operator<<(std::ostream& out, const UmbLevel& level);
std::ostream& operator<<(std::ostream& out, const UmbPolyline2D& polygon);
std::ostream& operator<<(std::ostream& out, const UmbPoint2& point);
std::ostream& operator<<(std::ostream& out, const UmbTimeList& times);
std::ostream& operator<<(std::ostream& out, const UmbDms& time);
// A point block ("um_xy", x, y) and a time (three 16-bit numbers; the value is set to 0).
std::istream& operator>>(std::istream& in, UmbPoint2& point);
std::istream& operator>>(std::istream& in, UmbDms& time);
}  // namespace shadowlib

// A whole preference file: its header line (at most 511 characters) skipped, the settings and the
// table read into temporaries; the caller's records change only when all of it was read.
void UmbReadPreferenceFile(std::istream& in, UmbPreferences& preferences, UmbRegulationAreas& areas);

// Item `item` of string list `listId` of the current resource chain as a C string (empty when
// there is none).
std::string UmbListString(SInt16 listId, SInt16 item);
// The document's typed-length unit and model unit (feet without a document; a unit that is no
// length falls back to the model unit, and the model unit to feet).
void UmbDocumentLengthUnits(DPPlugin& owner, UnitBase* typed, UnitBase* model);
// A length typed as text (a number in the document's typed-length unit, or with a unit of its
// own), in the document's model unit; false when the text cannot be read. Without a document
// both units are feet.
bool UmbParseLength(DPPlugin& owner, const std::string& text, double* value);
