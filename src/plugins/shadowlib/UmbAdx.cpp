/*
 * Writes a text file of named sections: site line, north angle, second line, site conditions with
 * levels, and building polygons. UmbAdxWrite checks the model, opens the stream and passes it to
 * the section writers in a fixed order. The first writer that returns 0 ends the output, and the
 * stream is still closed. UmbAdxPoints leaves error logging to its callers, while the other
 * writers with a result log their own failures, so those are not logged again higher up.
 */
#include "UmbAdx.h"

#include <cmath>
#include <ctime>

#include "UmbCalculations.h"
#include "UmbErrorLog.h"
#include "UmbLibrary.h"
#include "UmbModule.h"

namespace shadowlib {

namespace {

std::FILE* (*gOpen)(const char*) = nullptr;
// While null, UmbAdxWrite reads the system time; a set function makes the DATE section repeatable.
std::time_t (*gClock)() = nullptr;

// A length as whole thousandths of the display unit (rounded by the formatting).
double Thousandths(double length) { return UmbConvertLength(length) * 1000; }

// Logs a failed line's code and detail: 0.
int Failed(std::uint32_t code, std::uint32_t detail) {
  UmbLogError(nullptr, code, detail);
  return 0;
}

}  // namespace

void UmbSetAdxStreamOpener(std::FILE* (*open)(const char* name)) { gOpen = open; }
void UmbSetClock(std::time_t (*clock)()) { gClock = clock; }

void UmbWriteSectionName(std::FILE* f, const char* name) { std::fprintf(f, "*%s\n", name); }

// Coordinates are converted, scaled by 1000 and rounded by "%.0lf", so a converted 12.3456 is
// written as 12346. An empty line with counted set writes just " 0" and succeeds. Nothing is
// logged here because the error code depends on the section being written.
int UmbAdxPoints(std::FILE* f, const UmbPolyline2D* line, bool counted, bool zeroZ) {
  if (counted && std::fprintf(f, " %d\n", int(line->count)) < 0) return 0;
  for (std::uint32_t i = 0; i < line->count; ++i) {
    const UmbPoint2& p = line->points[i];
    if (std::fprintf(f, " %.0lf,%.0lf", Thousandths(p.x), Thousandths(p.y)) < 0) return 0;
    if (std::fprintf(f, zeroZ ? ",0\n" : "\n") < 0) return 0;
  }
  return 1;
}

// Turns the north angle by -90 degrees and shifts it by whole turns into -180 to 180. For example,
// 10 degrees 30 minutes gives 10.5 - 90 = -79.5, and 300 degrees gives 210, which becomes -150.
// Each part is added with its own sign, so a negative angle needs negative minutes and seconds
// too.
int UmbAdxNorth(std::FILE* f, const UmbSettings* settings) {
  const UmbDms& n = settings->north;
  double north = n.degrees + n.minutes / 60.0 + n.seconds / 3600.0 - 90;
  while (north < -180) north += 360;
  while (north > 180) north -= 360;
  return std::fprintf(f, " %lf\n", north) < 0 ? Failed(1, 38) : 1;
}

int UmbAdxSiteConditions(std::FILE* f, const UmbSettings* settings, const UmbCalcJob* job) {
  const UmbDms &la = settings->latitude, &lo = settings->longitude, &de = settings->declination;
  if (std::fprintf(f, " %d:%02d:%02d, %d:%02d:%02d, %d:%02d:%02d, %d,%d\n", la.degrees, la.minutes, la.seconds,
                   lo.degrees, lo.minutes, lo.seconds, de.degrees, de.minutes, de.seconds, 0, 0) < 0)
    return Failed(1, 36);
  // Time records keep their hours in the degrees field. A period from 8:00 to 16:00 with localTime
  // 1 and an offset of 5 minutes 3 seconds gives " 8:00,16:00, 1:00, 1, 5:03"; the 1:00 is fixed,
  // and the seconds of start and end are not written.
  const UmbTimes& t = job->times;
  if (std::fprintf(f, " %d:%02d,%d:%02d, %d:%02d, %d, %d:%02d\n", t.start.degrees, t.start.minutes, t.end.degrees,
                   t.end.minutes, 1, 0, int(settings->localTime), settings->timeOffset.minutes,
                   settings->timeOffset.seconds) < 0)
    return Failed(1, 36);
  return 1;
}

int UmbAdxEmptyList(std::FILE* f) { return std::fprintf(f, " 0\n") < 0 ? Failed(1, 40) : 1; }

int UmbAdxLevelArea(std::FILE* f, const UmbLevel* level) {
  // The polyline only wraps the level's points for UmbAdxPoints. No count is asked for because
  // UmbAdxLevels has already put areaCount at the start of the level's line.
  const UmbPolyline2D area{level->area, level->areaCount};
  return UmbAdxPoints(f, &area, false, false) ? 1 : Failed(2, 43);
}

// levels and timeLists run in parallel, so both need levelCount entries. Each level gives one line
// with its area count, height and two times, followed directly by its area points.
int UmbAdxLevels(std::FILE* f, const UmbCalcJob* job, double distance1, double distance2) {
  if (std::fprintf(f, " %d,%.0lf,%.0lf,%ld\n", int(job->levelCount), Thousandths(distance1), Thousandths(distance2),
                   1000000L) < 0)
    return Failed(2, 43);
  for (std::uint32_t i = 0; i < job->levelCount; ++i) {
    const UmbLevel& level = job->levels[i];
    const UmbTimeList& list = job->timeLists[i];
    // The level line takes the first two regulation times; a list without them is refused rather
    // than read beyond its end.
    if (list.count < 2 || !list.times) return Failed(2, 43);
    if (std::fprintf(f, " %d,%.0lf,%d:%02d,%d:%02d\n", int(level.areaCount), Thousandths(level.height),
                     list.times[0].degrees, list.times[0].minutes, list.times[1].degrees, list.times[1].minutes) < 0)
      return Failed(2, 43);
    // UmbAdxLevelArea has already logged its failure, so only the 0 is passed on.
    if (!UmbAdxLevelArea(f, &level)) return 0;
  }
  return 1;
}

// The first number covers faces and walls together, so both loops must write exactly the polygons
// counted there. firstVertex indexes the vertex array shared by all polygons of that kind;
// UmbAdxWrite has the model checked by UmbSetModel before these reads.
int UmbAdxBuilding(std::FILE* f, const UmbGeometry* model) {
  if (std::fprintf(f, " %d\n", int(model->facePolygonCount + model->wallPolygonCount)) < 0) return Failed(1, 30);
  for (std::uint32_t p = 0; p < model->facePolygonCount; ++p) {
    const UmbPolygonRec& polygon = model->facePolygons[p];
    if (std::fprintf(f, " %d,0,%d\n", int(polygon.vertexCount), 3) < 0) return Failed(1, 30);
    for (std::uint32_t i = 0; i < polygon.vertexCount; ++i) {
      const UmbFaceVertex& v = model->faceVertices[polygon.firstVertex + i];
      // A face vertex has a single height, written after a fixed 0, while a wall vertex below
      // gives its own low and high values. Both kinds thus have four numbers on a line.
      if (std::fprintf(f, " %.0lf,%.0lf,0,%.0lf\n", Thousandths(v.x), Thousandths(v.y), Thousandths(v.z)) < 0)
        return Failed(1, 30);
    }
  }
  for (std::uint32_t p = 0; p < model->wallPolygonCount; ++p) {
    const UmbPolygonRec& polygon = model->wallPolygons[p];
    if (std::fprintf(f, " %d,0,%d\n", int(polygon.vertexCount), 3) < 0) return Failed(1, 30);
    for (std::uint32_t i = 0; i < polygon.vertexCount; ++i) {
      const UmbWallVertex& v = model->wallVertices[polygon.firstVertex + i];
      if (std::fprintf(f, " %.0lf,%.0lf,%.0lf,%.0lf\n", Thousandths(v.x), Thousandths(v.y), Thousandths(v.zLow),
                       Thousandths(v.zHigh)) < 0)
        return Failed(1, 30);
    }
  }
  return 1;
}

// All pointers must be valid: the distances are dereferenced even when the job has no levels. The
// copies of settings and job are shallow, so the arrays they point to must stay alive until the
// return.
int UmbAdxWrite(const UmbSettings* settings, const UmbCalcJob* job, const UmbPolyline2D* siteLine,
                const UmbPolyline2D* secondLine, const double* distance1, const double* distance2) {
  // The model's counts reach the caller's arrays: a polygon outside its vertices is refused first.
  if (!UmbSetModel(&settings->model)) return 0;
  const UmbSettings s = *settings;
  const UmbCalcJob j = *job;
  const double d1 = *distance1, d2 = *distance2;
  std::FILE* f = gOpen ? gOpen(UmbGetResultFileName()) : UmbOpenResultFile();
  if (!f) return Failed(8, 45);
  // The sections in file order; those without a writer write nothing at all.
  const std::time_t now = gClock ? gClock() : std::time(nullptr);
  // Zeroed first, so a failed conversion leaves defined values to print.
  std::tm local{};
  localtime_r(&now, &local);
  // The first sections' lines are not checked: a failing stream is caught at the site line.
  UmbWriteSectionName(f, "PROJECT");
  std::fprintf(f, " \n");
  UmbWriteSectionName(f, "COMMENT");
  std::fprintf(f, " \n");
  UmbWriteSectionName(f, "PROGRAM");
  std::fprintf(f, " Umbrascope Calculating Library");
  std::fprintf(f, " ver.");
  std::fprintf(f, "1.5");
  std::fprintf(f, "\n");
  UmbWriteSectionName(f, "DATE");
  std::fprintf(f, " %02d/%02d/%02d %02d:%02d:%02d\n", local.tm_year, local.tm_mon + 1, local.tm_mday, local.tm_hour,
               local.tm_min, local.tm_sec);
  UmbWriteSectionName(f, "VERSION");
  std::fprintf(f, " 1.4\n");
  // Once ok is false the remaining sections are skipped, but control still reaches the close. The
  // fclose stands first in its condition so that it runs in either case, and its own failure is
  // logged only if nothing failed before.
  bool ok = true;
  if (ok) {
    UmbWriteSectionName(f, "SITELINE");
    // Failed returns 0, so the right-hand side logs the error and leaves ok false.
    ok = UmbAdxPoints(f, siteLine, true, true) || Failed(1, 33);
  }
  if (ok) {
    UmbWriteSectionName(f, "NORTH");
    ok = UmbAdxNorth(f, &s);
  }
  if (ok) {
    UmbWriteSectionName(f, "MINASHI");
    ok = UmbAdxPoints(f, secondLine, true, true) || Failed(1, 33);
  }
  if (ok) {
    UmbWriteSectionName(f, "SCOND");
    // The three parts form one section, and the short circuit keeps a later part from being
    // written after a failed one.
    ok = UmbAdxSiteConditions(f, &s, &j) && UmbAdxEmptyList(f) && UmbAdxLevels(f, &j, d1, d2);
  }
  if (ok) {
    UmbWriteSectionName(f, "BUILDING");
    ok = UmbAdxBuilding(f, &s.model);
  }
  // The one close; a failure to flush what was written fails the file too.
  if (std::fclose(f) != 0 && ok) ok = Failed(1, 30);
  return ok ? 1 : 0;
}

}  // namespace shadowlib
