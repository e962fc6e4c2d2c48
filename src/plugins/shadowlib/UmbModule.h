// The library's module state and the services its calculations share: set-up and tear-down of a
// run, the pen that turns result points into polylines, the call-back wrappers, the result record
// list and allocation. One instance (gUmb); the library is not re-entrant.
//
// Implemented in UmbServices.cpp and UmbEntries.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "UmbRecords.h"

namespace shadowlib {

// The sun and period terms (UmbSun.h), kept between the calls that set them.
struct UmbSunTerms {
  double R = 0, hoursPerRadian = 0, msPerRadian = 0;  // hour angle per hour and back
  double C = 0;                                       // correction to solar time, hours
  int declinationSign = 0;
  double sinLat = 0, cosLat = 1, sinDec = 0, cosDec = 1;
  double T = 0, A = 0, B = 1;  // tanδ·cosφ, sinδ·sinφ, cosδ·cosφ
  // The period.
  double P = 0, Q = 0, negQ = 0, Q2 = 0, K = 0, W = 0;
  std::int32_t startMs = 0, endMs = 0;
  double sinAltStart = 0, sinAltEnd = 0, ratioStart = 0, ratioEnd = 0, azStart = 0, azEnd = 0;
  std::uint32_t periodFlags = 0;
  // The sun at one time.
  double sinAlt = 0, cosAlt = 0, cotAlt = 0, az = 0, rel = 0, sinRel = 0, cosRel = 1;
  double shadowDx = 0, shadowDy = 0;
};

struct UmbModule {
  std::uint32_t busy = 0;
  char* resultFileName = nullptr;  // the built-in name or a heap copy of the caller's
  bool resultFileNameOwned = false;
  std::uint32_t mode = 0;

  // The settings of the last run, converted.
  UmbSettings settings;
  std::uint8_t localTime = 0;
  double north = 0;       // radians, north - 90 degrees
  double latitude = 0;    // radians
  double declination = 0; // radians
  double longitude = 0;   // degrees
  double timeOffset = 0;  // hours
  UmbTimes times;
  double startHours = 0, endHours = 0;

  // The model (counts and pointers of the caller's block).
  UmbGeometry model;

  // The calculation set-up.
  std::uint32_t levelCount = 0;
  const UmbLevel* levels = nullptr;
  const UmbTimeList* timeLists = nullptr;
  double areaMinX = 0, areaMinY = 0, areaMaxX = 0, areaMaxY = 0;
  UmbCalcJob job;
  UmbLevel localLevel;
  UmbTimeList localTimeList;

  // The work arrays of one run and the cut model.
  UmbPolygonRec* cutPolygons = nullptr;
  UmbFaceVertex* cutVertices = nullptr;
  std::uint8_t* wallClass = nullptr;
  std::uint32_t cutPolygonCount = 0, cutVertexCount = 0;
  double cutHeight = -1000.0;
  double wallCutHeight = 0;

  // The pen.
  std::uint8_t penState = 1;
  UmbPoint3 penLast;
  std::uint8_t penMarker = 0;

  // What the current result stands for.
  std::uint32_t timeIndex = 0;
  UmbDms time;

  // The current level, and its work copy (the record followed by its area points).
  const UmbLevel* level = nullptr;
  const UmbPoint2* levelPoints = nullptr;
  void* levelCopy = nullptr;

  std::uint32_t errorFlag = 0;
  // The code and detail of the last error logged (meaningful while the flag is raised).
  std::uint32_t errorCode = 0, errorDetail = 0;
  // The system's error (errno) when the last error was logged: why a file failed.
  int errorSystem = 0;
  std::FILE* openStream = nullptr;

  // Plane geometry (UmbPlaneGeometry.h).
  double eps = 0.0001;
  int parallelFlag = 0;
  int lastEdgeDirection = 0;
  double faceA = 0, faceB = 0, faceC = 0, faceD = 0;

  UmbSunTerms sun;
};

extern UmbModule gUmb;

// A count of milliseconds (or seconds) as an i32, saturated at its range: times far outside a day
// (a damaged record) stay defined.
inline std::int32_t UmbWholeI32(double v) {
  if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return std::int32_t(v);
}

// ---- Allocation ----

// count·size zeroed bytes, or null (also when the product overflows or a test hook refuses).
void* UmbCalloc(std::size_t count, std::size_t size);
// size uninitialised bytes, or null.
void* UmbMalloc(std::size_t size);
// The block grown or shrunk to size bytes (new bytes uninitialised), or null with the block left
// as it was.
void* UmbRealloc(void* block, std::size_t size);
// Frees a block of the three above; null is ignored.
void UmbFree(void* block);

// ---- Set-up and tear-down ----

// The name results are filed under: "ver1result" or the caller's.
const char* UmbGetResultFileName();
// The file of that name opened for writing as a text stream (made, or emptied), close-on-exec: no
// program started while it is written inherits it. Null when it cannot be opened (errno).
std::FILE* UmbOpenResultFile();
// The fixed temporary name "tmp.tmp".
const char* UmbTempFileName();
// Tolerances set and the error flag cleared.
void UmbInitConstants();
// Keeps the period, with both times as decimal hours.
void UmbSetTimes(const UmbTimes* times);
// The box of the first four corners.
void UmbSetCalcArea(const UmbPoint2* corners);
// Takes the model's counts and pointers and clears its vertices' side flags: 1, or 0 (error
// logged) when a polygon's vertices lie outside its list's vertex array.
int UmbSetModel(const UmbGeometry* model);
// The work arrays of one run, zeroed: 1, or 0 (error 3/1 or 3/2 logged for the polygon records
// and the cut vertices). What stays allocated is freed by UmbFreeWork.
int UmbAllocWork(const UmbGeometry* model);
// Frees the work arrays and closes the auxiliary stream.
void UmbFreeWork();
// The cut model becomes the uncut one (counts only).
void UmbUseUncutModel();
// Level i of the set-up as the current level: mode 0 its own points, 1 a work copy (0 when it
// cannot be allocated, error 0/9 logged), -1 frees the copy. 1 otherwise.
int UmbUseLevelArea(std::uint32_t i, int mode);
// UmbPointInPolygon of the current level: 1 inside, 0 outside, -1 on its boundary.
int UmbInLevelArea(double x, double y);
// The auxiliary stream (never opened: null), and closing it.
std::FILE* UmbGetOpenStream();
void UmbCloseOpenStream();

// ---- The pen ----

int UmbStartPen();
int UmbPenUp();
// Accepts 1 (move) or 2 (draw).
int UmbSetPenState(int state);
// Sends the point to slot 0 with the pen's state, unless the pen draws and the point is the last
// one sent; 1, or 0 when there is no data object.
int UmbPenTo(const UmbPoint3* point);
int UmbSetPenMarker();
void UmbSetCurrentTime(std::uint32_t index, const UmbDms* time);

// ---- The call-back wrappers: 1, or 0 when there is no current data object ----

int UmbEmitPolyline(std::uint32_t penState, const UmbPoint3* point);
int UmbEmitMark(const UmbPoint3* centre, double radius, double startAngle, double endAngle, std::int32_t direction);
int UmbEmitCircle(const UmbPoint3* centre, double radius);
int UmbEmitValue3(const UmbPoint3* p0, const UmbPoint3* p1, const UmbPoint3* p2, const UmbPoint3* p3);
int UmbEmitValue5(std::uint32_t kind, const UmbPoint3* point, std::uint32_t seconds, std::uint32_t flags,
                  std::uint32_t tagA, std::uint32_t tagB);
// The length in the display unit (the length itself without a data object).
double UmbConvertLength(double length);

// ---- The result record list ----

void UmbRecordResults(std::uint32_t tagA, std::uint32_t tagB);
void UmbStopRecording();
void UmbClearResults();
void UmbRewindResults();
// Mode must be 1 (else a beep and nothing stored). With recording on, every whole 8-byte item
// becomes a value record: 1, or 0 when the list could not grow.
int UmbWriteValueRecords(const void* data, std::size_t byteLength, int mode);
// The same with one flag record a byte.
int UmbWriteFlagRecords(const std::uint8_t* bytes, std::size_t count, int mode);
// count flag records from the read position: count, or 0 at the end of the list or on a value
// record (a beep) or a mode other than 1 (a beep).
std::size_t UmbReadFlagRecords(std::uint8_t* out, std::size_t count, int mode, std::uint32_t* tagA,
                               std::uint32_t* tagB);
// byteLength/8 value records: that count, or 0 as above.
std::size_t UmbReadValueRecords(void* out, std::size_t byteLength, int mode, std::uint32_t* tagA, std::uint32_t* tagB);
// Records in the list, and whether the list failed to grow since it was last cleared.
std::size_t UmbResultCount();
bool UmbResultsFailed();

// The test calculation that stands in for every entry's own (UmbSetTestCalculation), or null.
using UmbCalculation = int (*)();
UmbCalculation UmbTestCalculation();

}  // namespace shadowlib
