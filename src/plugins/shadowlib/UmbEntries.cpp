// Sections: set-up and tear-down services; the entry pattern; the entries.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "UmbCalculations.h"
#include "UmbErrorLog.h"
#include "UmbIntervals.h"
#include "UmbLibrary.h"
#include "UmbModule.h"
#include "UmbPlaneGeometry.h"
#include "UmbSun.h"

namespace shadowlib {

namespace {

char kBuiltInName[] = "ver1result";
char kTempName[] = "tmp.tmp";
UmbCalculation gTestCalculation = nullptr;

}  // namespace

// ---- Set-up and tear-down services ----

const char* UmbGetResultFileName() { return gUmb.resultFileName ? gUmb.resultFileName : kBuiltInName; }

std::FILE* UmbOpenResultFile() { return std::fopen(UmbGetResultFileName(), "we"); }

const char* UmbTempFileName() {
  // The buffer the system's temporary folder would be read into; the name itself stays relative.
  void* buffer = UmbCalloc(1, 260);
  if (!buffer) return nullptr;
  UmbFree(buffer);
  return kTempName;
}

void UmbInitConstants() {
  gUmb.eps = 0.0001;
  UmbClearErrorFlag();
}

void UmbSetSiteSettings(const UmbSettings* settings) {
  gUmb.settings = *settings;
  UmbSettings& s = gUmb.settings;
  gUmb.localTime = s.localTime;
  gUmb.latitude = UmbDegreesToRadians(UmbRecordToDecimal(&s.latitude));
  gUmb.declination = UmbDegreesToRadians(UmbRecordToDecimal(&s.declination));
  gUmb.longitude = UmbRecordToDecimal(&s.longitude);
  gUmb.timeOffset = UmbRecordToDecimal(&s.timeOffset);
  double north = UmbRecordToDecimal(&s.north) - 90;
  if (north <= -360) north += 360;
  gUmb.north = UmbDegreesToRadians(north);
  gUmb.cutHeight = -1000.0;
  UmbInitConstants();
}

void UmbSetTimes(const UmbTimes* times) {
  gUmb.times = *times;
  gUmb.startHours = UmbRecordToDecimal(&gUmb.times.start);
  gUmb.endHours = UmbRecordToDecimal(&gUmb.times.end);
}

void UmbSetCalcArea(const UmbPoint2* corners) {
  gUmb.areaMinX = gUmb.areaMaxX = corners[0].x;
  gUmb.areaMinY = gUmb.areaMaxY = corners[0].y;
  for (int i = 1; i < 4; ++i) {
    gUmb.areaMinX = std::fmin(gUmb.areaMinX, corners[i].x);
    gUmb.areaMaxX = std::fmax(gUmb.areaMaxX, corners[i].x);
    gUmb.areaMinY = std::fmin(gUmb.areaMinY, corners[i].y);
    gUmb.areaMaxY = std::fmax(gUmb.areaMaxY, corners[i].y);
  }
}

namespace {

// Whether every polygon's vertices lie inside its list's vertex array.
bool PolygonsFit(const UmbPolygonRec* polygons, std::uint32_t count, const void* vertices, std::uint32_t vertexCount) {
  if (count > 0 && !polygons) return false;
  if (vertexCount > 0 && !vertices) return false;
  for (std::uint32_t i = 0; i < count; ++i)
    if (std::uint64_t(polygons[i].firstVertex) + polygons[i].vertexCount > vertexCount) return false;
  return true;
}

}  // namespace

int UmbSetModel(const UmbGeometry* model) {
  // The counts come with the caller's arrays: a polygon reaching outside its vertices is refused
  // before anything reads them.
  if (!PolygonsFit(model->facePolygons, model->facePolygonCount, model->faceVertices, model->faceVertexCount) ||
      !PolygonsFit(model->wallPolygons, model->wallPolygonCount, model->wallVertices, model->wallVertexCount)) {
    gUmb.model = UmbGeometry{};
    UmbLogError(UmbGetOpenStream(), 3, kUmbDetailModel);
    return 0;
  }
  gUmb.model = *model;
  for (std::uint32_t i = 0; i < model->faceVertexCount; ++i) model->faceVertices[i].side = 0;
  for (std::uint32_t i = 0; i < model->wallVertexCount; ++i) model->wallVertices[i].sideLow = model->wallVertices[i].sideHigh = 0;
  gUmb.cutPolygonCount = gUmb.cutVertexCount = 0;
  return 1;
}

int UmbAllocWork(const UmbGeometry* model) {
  if (model->wallPolygonCount > 0) {
    gUmb.wallClass = static_cast<std::uint8_t*>(UmbCalloc(model->wallPolygonCount, 1));
    if (!gUmb.wallClass) return 0;
  }
  if (model->facePolygonCount > 0) {
    gUmb.cutPolygons = static_cast<UmbPolygonRec*>(UmbCalloc(model->facePolygonCount, sizeof(UmbPolygonRec)));
    if (!gUmb.cutPolygons) {
      UmbLogError(UmbGetOpenStream(), 3, 1);
      return 0;
    }
    gUmb.cutVertices =
        static_cast<UmbFaceVertex*>(UmbCalloc(2 * std::size_t(model->faceVertexCount), sizeof(UmbFaceVertex)));
    if (!gUmb.cutVertices) {
      UmbFree(gUmb.cutPolygons);
      gUmb.cutPolygons = nullptr;
      UmbLogError(UmbGetOpenStream(), 3, 2);
      return 0;
    }
  }
  return 1;
}

void UmbFreeWork() {
  UmbFree(gUmb.wallClass);
  UmbFree(gUmb.cutPolygons);
  UmbFree(gUmb.cutVertices);
  gUmb.wallClass = nullptr;
  gUmb.cutPolygons = nullptr;
  gUmb.cutVertices = nullptr;
  gUmb.cutPolygonCount = gUmb.cutVertexCount = 0;
  UmbCloseOpenStream();
}

void UmbUseUncutModel() {
  gUmb.cutPolygonCount = gUmb.model.facePolygonCount;
  gUmb.cutVertexCount = gUmb.model.faceVertexCount;
  // No cut stands now: the next one is made whatever its height.
  gUmb.cutHeight = -1000.0;
}

int UmbUseLevelArea(std::uint32_t i, int mode) {
  if (mode == -1) {
    UmbFree(gUmb.levelCopy);
    gUmb.levelCopy = nullptr;
    gUmb.level = nullptr;
    gUmb.levelPoints = nullptr;
    return 1;
  }
  const UmbLevel& level = gUmb.levels[i];
  if (mode == 0) {
    gUmb.level = &level;
    gUmb.levelPoints = level.area;
    return 1;
  }
  UmbFree(gUmb.levelCopy);
  // One block: the record, then its points.
  gUmb.levelCopy = UmbCalloc(1, sizeof(UmbLevel) + std::size_t(level.areaCount) * sizeof(UmbPoint2));
  if (!gUmb.levelCopy) {
    gUmb.level = nullptr;
    gUmb.levelPoints = nullptr;
    UmbLogError(UmbGetOpenStream(), 0, 9);
    return 0;
  }
  auto* record = static_cast<UmbLevel*>(gUmb.levelCopy);
  auto* points = reinterpret_cast<UmbPoint2*>(static_cast<char*>(gUmb.levelCopy) + sizeof(UmbLevel));
  static_assert(sizeof(UmbLevel) % alignof(UmbPoint2) == 0);
  *record = level;
  if (level.areaCount > 0) std::memcpy(points, level.area, std::size_t(level.areaCount) * sizeof(UmbPoint2));
  record->area = points;
  gUmb.level = record;
  gUmb.levelPoints = points;
  return 1;
}

int UmbInLevelArea(double x, double y) {
  if (!gUmb.level) return 0;
  return UmbPointInPolygon({x, y}, gUmb.level, gUmb.levelPoints);
}

std::FILE* UmbGetOpenStream() { return gUmb.openStream; }

void UmbCloseOpenStream() {
  if (gUmb.openStream) std::fclose(gUmb.openStream);
  gUmb.openStream = nullptr;
}

UmbCalculation UmbTestCalculation() { return gTestCalculation; }
void UmbSetTestCalculation(int (*calculation)()) { gTestCalculation = calculation; }

// ---- The entry pattern ----

namespace {

// Files results under the name: the built-in one as it is, another as a copy. False when the
// copy cannot be made.
bool SetResultFileName(const char* name) {
  if (std::strcmp(name, kBuiltInName) == 0) {
    gUmb.resultFileName = kBuiltInName;
    gUmb.resultFileNameOwned = false;
    return true;
  }
  const std::size_t length = std::strlen(name);
  auto* copy = static_cast<char*>(UmbMalloc(length + 1));
  if (!copy) return false;
  std::memcpy(copy, name, length + 1);
  gUmb.resultFileName = copy;
  gUmb.resultFileNameOwned = true;
  return true;
}

void FreeResultFileName() {
  if (gUmb.resultFileNameOwned) UmbFree(gUmb.resultFileName);
  gUmb.resultFileName = nullptr;
  gUmb.resultFileNameOwned = false;
}

// Runs one entry's body: refuses while busy or without a name, and on every way out frees the
// run's work, the level copy and the copied name and clears busy.
template <typename Result, typename Body>
Result RunEntry(const char* name, Body body) {
  if (gUmb.busy || !name || !*name) return 0;
  if (!SetResultFileName(name)) return 0;
  gUmb.busy = 1;
  UmbResetIntervalFailure();
  const Result result = body();
  UmbUseLevelArea(0, -1);
  UmbFreeIntervalLists();
  UmbFreeWork();
  gUmb.busy = 0;
  FreeResultFileName();
  return result;
}

// The entry's own calculation, or the test's stand-in.
template <typename Result, typename Calculation>
Result Calculate(Calculation calculation) {
  if (gTestCalculation) return Result(gTestCalculation());
  return calculation();
}

// The model of the settings and, for the calculations that cut it, the work arrays; then the
// site settings. False when the model is refused or the work cannot be allocated.
bool SetUpModel(const UmbSettings* settings, bool work) {
  if (!UmbSetModel(&settings->model)) return false;
  if (work && !UmbAllocWork(&settings->model)) return false;
  UmbSetSiteSettings(settings);
  return true;
}

// A sampling pitch must be positive: 0 would place endless points. Logged as a calculation too
// large to represent.
bool PitchAccepted(double pitch) {
  if (pitch > 0 && std::isfinite(pitch)) return true;
  UmbLogError(UmbGetOpenStream(), 6, kUmbDetailPitch);
  return false;
}

// The outlines' run over the set-up's levels and times.
int OutlineRun(const char* name, const UmbSettings* settings, const UmbLevel* levels, std::uint32_t levelCount,
               const UmbTimeList* times) {
  return RunEntry<int>(name, [&] {
    if (!SetUpModel(settings, false)) return 0;
    gUmb.levelCount = levelCount;
    gUmb.levels = levels;
    gUmb.localTimeList = *times;
    gUmb.timeLists = &gUmb.localTimeList;
    UmbStartPen();
    return Calculate<int>(UmbRunOutlines);
  });
}

}  // namespace

// ---- The entries ----

int UmbCalcOutlines(UmbSettings* settings, const UmbLevel* level, const UmbTimeList* times) {
  if (gUmb.busy) return 0;
  gUmb.localLevel = *level;
  return OutlineRun(kBuiltInName, settings, &gUmb.localLevel, 1, times);
}

int UmbCalcOutlinesCompound(UmbSettings* settings, const UmbOutlineLevels* levels) {
  return OutlineRun(kBuiltInName, settings, levels->levels, levels->levelCount, &levels->times);
}

int UmbCalcContours(UmbSettings* settings, const UmbTimes* period, const UmbAreaCorners* area,
                    const UmbTimeList* durations, const double* height, const double* pitch) {
  return RunEntry<int>(kBuiltInName, [&] {
    if (!area->corners || area->count < 4 || !SetUpModel(settings, true)) return 0;
    gUmb.localLevel = UmbLevel{};
    gUmb.localLevel.height = *height;
    gUmb.localLevel.area = area->corners;
    gUmb.localLevel.areaCount = 4;
    UmbSetTimes(period);
    UmbSetCalcArea(area->corners);
    gUmb.localLevel.minX = gUmb.areaMinX;
    gUmb.localLevel.maxX = gUmb.areaMaxX;
    gUmb.localLevel.minY = gUmb.areaMinY;
    gUmb.localLevel.maxY = gUmb.areaMaxY;
    gUmb.levelCount = 1;
    gUmb.levels = &gUmb.localLevel;
    gUmb.timeLists = durations;
    if (!PitchAccepted(*pitch)) return 0;
    return Calculate<int>([&] { return UmbContoursCalc(*pitch); });
  });
}

int UmbCalcContoursCompound(UmbSettings* settings, const UmbCalcJob* job, const UmbAreaCorners* area) {
  return RunEntry<int>(kBuiltInName, [&] {
    if (!area->corners || area->count < 4 || !SetUpModel(settings, true)) return 0;
    gUmb.job = *job;
    gUmb.levelCount = job->levelCount;
    gUmb.levels = job->levels;
    gUmb.timeLists = job->timeLists;
    UmbSetCalcArea(area->corners);
    UmbSetTimes(&gUmb.job.times);
    if (!PitchAccepted(job->pitch)) return 0;
    return Calculate<int>([&] { return UmbContoursCalc(job->pitch); });
  });
}

namespace {

// Milliseconds from noon as a time of day in a record.
void PutTime(std::int64_t msFromNoon, UmbDms* record) {
  record->value = double((msFromNoon + 43200000) / 1000);
  UmbSecondsToRecord(record);
}

}  // namespace

std::uint32_t UmbCalcPointShadowTimes(UmbSettings* settings, const UmbTimes* period, const UmbPoint2* point,
                                      const double* height, UmbDms* total, UmbInterval** intervals) {
  return RunEntry<std::uint32_t>(kBuiltInName, [&]() -> std::uint32_t {
    *total = UmbDms{};
    if (!SetUpModel(settings, true)) return 0;
    UmbSetTimes(period);
    UmbSunSetup();
    UmbSunPeriod();
    UmbCutModel(*height);
    const std::uint32_t n = Calculate<std::uint32_t>([&] { return UmbPointIntervalsForEntry(point->x, point->y); });
    if (n == 0 || UmbIntervalsFailed()) return 0;
    auto* block = static_cast<UmbInterval*>(UmbCalloc(n, sizeof(UmbInterval)));
    if (!block) return 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      std::int32_t start = 0, end = 0;
      UmbGetInterval(i, &start, &end);
      PutTime(start, &block[i].start);
      PutTime(end, &block[i].end);
    }
    total->value = double(UmbTotalShadow() / 1000);
    UmbSecondsToRecord(total);
    *intervals = block;
    return n;
  });
}

void UmbFreeIntervals(UmbInterval* intervals) { UmbFree(intervals); }

std::uint32_t UmbCalcPerimeterLines(const UmbPolyline2D* site, double distance) {
  return RunEntry<std::uint32_t>(kBuiltInName, [&] {
    UmbInitConstants();
    return Calculate<std::uint32_t>([&] { return UmbMakePerimeterLines(site, &distance, 1); });
  });
}

int UmbCalcCheckPoints(UmbSettings* settings, const UmbCalcJob* job, const UmbPolyline2D* site) {
  return RunEntry<int>(kBuiltInName, [&] {
    if (!SetUpModel(settings, true)) return 0;
    UmbInitConstants();
    UmbSetTimes(&job->times);
    if (!PitchAccepted(job->pitch)) return 0;
    return Calculate<int>([&] { return UmbCheckPointsCalc(job, site); });
  });
}

namespace {

// The site and times of a sun scale or ratio report as their calculations read them: latitude and
// declination in radians, longitude and the time offset decimal, north in radians (turned by -90
// degrees when shifted), the period's times as whole seconds. The time offset also goes to the
// module state.
void ConvertSiteTimes(UmbSiteTimes* s, bool shiftNorth) {
  s->latitude.value = UmbDegreesToRadians(UmbRecordToDecimal(&s->latitude));
  s->declination.value = UmbDegreesToRadians(UmbRecordToDecimal(&s->declination));
  UmbRecordToDecimal(&s->longitude);
  gUmb.timeOffset = UmbRecordToDecimal(&s->timeOffset);
  double north = UmbRecordToDecimal(&s->north);
  if (shiftNorth) {
    north -= 90;
    if (north <= -360) north += 360;
  }
  s->north.value = UmbDegreesToRadians(north);
  for (UmbDms* t : {&s->periodStart, &s->periodEnd, &s->periodStep}) t->value = UmbTimeRecordToSeconds(t);
}

}  // namespace

int UmbCalcSunScale(const UmbSunScaleRecord* record, const UmbPoint2* origin) {
  return RunEntry<int>(kBuiltInName, [&] {
    // The flag tells whether this run logged an error.
    UmbClearErrorFlag();
    UmbSunScaleRecord copy = *record;
    ConvertSiteTimes(&copy.site, true);
    const double* heights = copy.values;
    std::uint32_t count = copy.valueCount;
    double generated[100];
    if (copy.listMode == 1) {
      if (count > 0 && !heights) return 0;
    } else {
      if (copy.stepCount == 0 || copy.stepCount > 100) return 0;
      for (std::uint32_t i = 0; i < copy.stepCount; ++i) generated[i] = copy.step * (i + 1);
      heights = generated;
      count = copy.stepCount;
    }
    const int ok = Calculate<int>([&] { return UmbSunScaleCalc(&copy, heights, count, origin); });
    return ok && !UmbGetErrorFlag() ? 1 : 0;
  });
}

int UmbWriteRatioReport(const UmbSiteTimes* site, const char* fileName) {
  return RunEntry<int>(fileName, [&] {
    UmbSiteTimes copy = *site;
    ConvertSiteTimes(&copy, false);
    // A step of no time would never end the table.
    if (copy.periodStep.value <= 0) return 0;
    return Calculate<int>([&] { return UmbWriteRatioTable(&copy); });
  });
}

int UmbWriteADX(const char* fileName, const UmbSettings* settings, const UmbCalcJob* job, const UmbPolyline2D* siteLine,
                const UmbPolyline2D* secondLine, const double* distance1, const double* distance2) {
  return RunEntry<int>(fileName, [&] {
    return Calculate<int>([&] { return UmbAdxWrite(settings, job, siteLine, secondLine, distance1, distance2); });
  });
}

}  // namespace shadowlib
