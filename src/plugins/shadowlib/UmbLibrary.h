// The shadow calculating library's entries: plain procedural code over one module state. Each
// entry copies its input records into the module state, runs one calculation, hands what it
// finds to the current data object (gUmbCurrentDataObject) during the run and returns a count or
// 1 for success, 0 for failure. Entries never throw; a failure's reason is the last record of the
// error log (UmbErrorLog.h). The library is not re-entrant: an entry called while another runs
// (from a call-back) returns 0 at once and changes nothing.
//
// Implemented in UmbEntries.cpp (the entries and their set-up) and UmbServices.cpp (conversions,
// the pen, the call-back wrappers, the result record list, allocation).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "UmbRecords.h"

namespace shadowlib {

// ---- Entries ----

// The shadow outlines on one level for every time of the list: 1 after all times were drawn, 0 on
// failure or when busy.
int UmbCalcOutlines(UmbSettings* settings, const UmbLevel* level, const UmbTimeList* times);
// The same on several levels (all drawn when their heights differ, else only the first).
int UmbCalcOutlinesCompound(UmbSettings* settings, const UmbOutlineLevels* levels);
// Contours of equal shadow time over the area (four corners) on a level at *height, sampled at
// *pitch: 1 when every contour was traced, 0 when busy, on a pitch that is not positive, an
// empty grid or a failure.
int UmbCalcContours(UmbSettings* settings, const UmbTimes* period, const UmbAreaCorners* area,
                    const UmbTimeList* durations, const double* height, const double* pitch);
int UmbCalcContoursCompound(UmbSettings* settings, const UmbCalcJob* job, const UmbAreaCorners* area);
// When the point on the level at *height lies in shadow during the period: the number of
// intervals (0 when none, on failure or when busy). With intervals, *intervals gets a block of
// that many (the caller frees it with UmbFreeIntervals); without, it is left as it was. *total
// gets the total shadow time (zero without intervals).
std::uint32_t UmbCalcPointShadowTimes(UmbSettings* settings, const UmbTimes* period, const UmbPoint2* point,
                                      const double* height, UmbDms* total, UmbInterval** intervals);
void UmbFreeIntervals(UmbInterval* intervals);
// The perimeter line at distance around the site polygon (counter-clockwise): the number of its
// path records, 0 when none can be made or when busy.
std::uint32_t UmbCalcPerimeterLines(const UmbPolyline2D* site, double distance);
// The check points along the perimeter lines of every level's regulation entries: 1, 0 when a
// line cannot be made, on a pitch that is not positive or when busy.
int UmbCalcCheckPoints(UmbSettings* settings, const UmbCalcJob* job, const UmbPolyline2D* site);
// The sun-scale mesh of poles standing at origin: 1; 0 when busy, on a bad height count, or when
// an error was logged.
int UmbCalcSunScale(const UmbSunScaleRecord* record, const UmbPoint2* origin);
// The ratio report written to fileName: 1; 0 when busy, the name is null or empty, the step is
// not positive, or the file cannot be created.
int UmbWriteRatioReport(const UmbSiteTimes* site, const char* fileName);
// The ADX file: 1 when every section was written; 0 when busy, the name is null or empty, or a
// section failed (the error log says which).
int UmbWriteADX(const char* fileName, const UmbSettings* settings, const UmbCalcJob* job, const UmbPolyline2D* siteLine,
                const UmbPolyline2D* secondLine, const double* distance1, const double* distance2);

// ---- Services for the plug-in ----

// The mode word: the plug-in's own, stored and never read by the library.
void UmbSetMode(std::uint32_t mode);
void UmbGetMode(std::uint32_t* mode);
// What the current result stands for: a time index (or level index) and a time (or duration).
void UmbGetCurrentTime(std::uint32_t* index, UmbDms* time);

// d + m/60 + s/3600 (d - m/60 - s/3600 when d is negative), stored in the record and returned.
double UmbRecordToDecimal(UmbDms* record);
// Whole seconds of a time record: negative when the hours are, or when they are 0 and the value
// is below 0.
std::int32_t UmbTimeRecordToSeconds(const UmbDms* record);
// Splits the record's value (seconds) into hours, minutes and seconds rounded to the nearest
// second; the hours carry the sign.
void UmbSecondsToRecord(UmbDms* record);
// Degrees to radians, folded once into (-2π, 2π] when beyond.
double UmbDegreesToRadians(double degrees);
// The perimeter line can be made at the distances below this one, and no other: twice the longest
// edge of the site's distinct points that ends at a corner below 180 degrees (an edge longer than
// half the distance starts the line). 0 when there is none (fewer than three distinct points, or
// a clockwise site); infinity when the points cannot be held while they are counted. Logs
// nothing and needs no entry to have run.
double UmbPerimeterDistanceLimit(const UmbPolyline2D* site);
// Takes the site settings into the module state (angles as radians, north turned by -90
// degrees), forgets the last cut and runs UmbInitConstants.
void UmbSetSiteSettings(const UmbSettings* settings);

// ---- Hooks ----

// The plug-in's beep, sounded when the result record list is misused; none by default.
void UmbSetBeepHook(void (*beep)(int duration));
// The folder of the error log file; null or empty: the current folder.
void UmbSetErrorLogFolder(const char* folder);

// Test hooks.
// The next `successes` allocations of the library succeed and the one after fails; with always
// every later one fails too. A negative count clears the hook.
void UmbFailAllocAfter(long successes, bool always = false);
// Blocks the library holds (allocated and not freed).
long UmbLiveBlocks();
// Runs every calculating entry's calculation as calculation(): the entry's set-up and tear-down
// are its own. Null puts the real calculations back.
void UmbSetTestCalculation(int (*calculation)());
// The clock of the ADX file's date line; null: the real clock.
void UmbSetClock(std::time_t (*clock)());

}  // namespace shadowlib
