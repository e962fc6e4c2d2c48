// The shadow calculating library's entry: the bytes decoded into site settings, a model of at most
// 64 faces and 64 raised polygons of at most 16 vertices, levels with their areas and times, a
// period, a pitch and a site polygon; then every entry of the library runs on them, and the plane
// routines on the decoded points. Files the library writes (its error log, reports) go to a
// scratch folder of the process (ShadowFuzzSupport.h).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzEntries.h"
#include "FuzzSupport.h"
#include "ShadowFuzzSupport.h"
#include "UmbErrorLog.h"
#include "UmbLibrary.h"
#include "UmbModule.h"
#include "UmbPlaneGeometry.h"
#include "UmbSun.h"

namespace vlfuzz {

namespace {

using namespace shadowlib;

// Bytes read in order; zeros past the end.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
  std::int8_t S8() { return std::int8_t(U8()); }
  std::int16_t S16() { return std::int16_t(U8() | U8() << 8); }
  // A coordinate of the plane, in steps of 1/4 within ±64.
  double Coordinate() { return S16() / 512.0; }
  // A height within 0 to 32, in steps of 1/8.
  double Height() { return U8() / 8.0; }
  UmbDms Angle(int limit) {
    UmbDms r;
    r.degrees = std::int16_t(S8() % (limit + 1));
    r.minutes = std::int16_t(U8() % 60);
    r.seconds = std::int16_t(U8() % 60);
    return r;
  }
  UmbDms Time() {
    UmbDms r;
    r.degrees = std::int16_t(U8() % 25);
    r.minutes = std::int16_t(U8() % 60);
    r.seconds = std::int16_t(U8() % 60);
    return r;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_, at_ = 0;
};

// Everything the entries take, decoded.
struct Decoded {
  std::vector<UmbPolygonRec> faces, walls;
  std::vector<UmbFaceVertex> faceVertices;
  std::vector<UmbWallVertex> wallVertices;
  std::vector<std::vector<UmbPoint2>> areas;
  std::vector<UmbLevel> levels;
  std::vector<UmbDms> times;
  std::vector<double> distances;
  std::vector<UmbTimeList> timeLists;
  std::vector<UmbPoint2> site, points;
  UmbSettings settings;
  UmbTimes period;
  double pitch = 1;

  explicit Decoded(Bytes& in) {
    settings.north = in.Angle(180);
    settings.latitude = in.Angle(89);
    settings.declination = in.Angle(30);
    settings.longitude = in.Angle(180);
    settings.timeOffset = in.Time();
    settings.timeOffset.degrees = std::int16_t(settings.timeOffset.degrees % 3);
    settings.localTime = in.U8() % 3;
    period = {in.Time(), in.Time()};
    const int faceCount = in.U8() % 65, wallCount = in.U8() % 65;
    for (int f = 0; f < faceCount; ++f) {
      const int n = in.U8() % 17;
      UmbPolygonRec r{-1e300, 1e300, -1e300, 1e300, std::uint32_t(n), std::uint32_t(faceVertices.size())};
      for (int i = 0; i < n; ++i) {
        UmbFaceVertex v{in.Coordinate(), in.Coordinate(), in.Height(), 0};
        Grow(&r, v.x, v.y);
        faceVertices.push_back(v);
      }
      faces.push_back(r);
    }
    for (int w = 0; w < wallCount; ++w) {
      const int n = in.U8() % 17;
      UmbPolygonRec r{-1e300, 1e300, -1e300, 1e300, std::uint32_t(n), std::uint32_t(wallVertices.size())};
      for (int i = 0; i < n; ++i) {
        UmbWallVertex v{in.Coordinate(), in.Coordinate(), in.Height(), 0, 0, 0};
        v.zHigh = v.zLow + in.Height();
        Grow(&r, v.x, v.y);
        wallVertices.push_back(v);
      }
      walls.push_back(r);
    }
    const int levelCount = in.U8() % 5;
    areas.resize(levelCount);
    for (int l = 0; l < levelCount; ++l) {
      const int n = in.U8() % 9;
      for (int i = 0; i < n; ++i) areas[l].push_back({in.Coordinate(), in.Coordinate()});
    }
    const int timeCount = in.U8() % 9;
    for (int t = 0; t < timeCount; ++t) {
      times.push_back(in.Time());
      distances.push_back(in.Height());
    }
    for (int l = 0; l < levelCount; ++l) {
      UmbLevel level;
      level.height = in.Height();
      level.area = areas[l].data();
      level.areaCount = std::uint32_t(areas[l].size());
      UmbPolyline2D polygon{level.area, level.areaCount};
      UmbPolygonBox(&polygon, &level);
      levels.push_back(level);
      timeLists.push_back({std::uint32_t(timeCount), times.data(), distances.data()});
    }
    const int siteCount = in.U8() % 65;
    for (int i = 0; i < siteCount; ++i) site.push_back({in.Coordinate(), in.Coordinate()});
    const int pointCount = in.U8() % 9;
    for (int i = 0; i < pointCount; ++i) points.push_back({in.Coordinate(), in.Coordinate()});
    pitch = 0.25 + in.U8() / 16.0;
    settings.model = Geometry();
  }

  UmbGeometry Geometry() { return UmbGeometryOver(faces, faceVertices, walls, wallVertices); }

 private:
  static void Grow(UmbPolygonRec* r, double x, double y) {
    r->maxX = std::fmax(r->maxX, x), r->minX = std::fmin(r->minX, x);
    r->maxY = std::fmax(r->maxY, y), r->minY = std::fmin(r->minY, y);
  }
};

// Takes everything the library hands over, checking that it is finite where it must be.
class Sink : public UmbrascopeData {
 public:
  void OnResultPolyline(std::uint32_t, const UmbPoint3*) override { ++calls; }
  void OnResultMark(const UmbPoint3*, double, double, double, std::int32_t) override { ++calls; }
  void OnResultCircle(const UmbPoint3*, double) override { ++calls; }
  void OnSunScaleFace(const UmbPoint3*, const UmbPoint3*, const UmbPoint3*, const UmbPoint3*) override { ++calls; }
  void OnSunScaleLine(std::uint32_t, const UmbPoint3*) override { std::abort(); }
  void OnCheckPoint(std::uint32_t, const UmbPoint3*, std::uint32_t, std::uint32_t, std::uint32_t,
                    std::uint32_t) override {
    ++calls;
  }
  double ConvertLength(double length) override { return length; }
  long calls = 0;
};

// What the error log says, for a refusal's reason.
std::string LoggedReason(const char* entry) {
  std::string reason = std::string(entry) + " answered 0";
  std::FILE* log = std::fopen(UmbErrorLogPath().c_str(), "rb");
  if (!log) return reason + "; nothing logged";
  std::uint8_t head[7] = {};
  const bool read = std::fread(head, 1, 7, log) == 7;
  std::fclose(log);
  if (!read) return reason + "; the error log is short";
  return reason + "; error " + std::to_string(head[1] | head[2] << 8) + " detail " + std::to_string(head[3] | head[4] << 8);
}

// The plane routines on the decoded points.
void PlaneRoutines(Decoded& d) {
  UmbInitConstants();
  const std::vector<UmbPoint2>& p = d.site;
  for (std::size_t i = 0; i + 3 < p.size(); i += 2) {
    UmbPoint2 x, pair[2], min, max;
    int count = 0;
    UmbLineIntersection(p[i], p[i + 1], p[i + 2], p[i + 3], &x);
    UmbSegmentIntersection(p[i], p[i + 1], p[i + 2], p[i + 3], &x);
    UmbLineCircleIntersection(&count, p[i], p[i + 1], p[i + 2], p[i + 3], pair);
    UmbCircleCircleIntersection(&count, p[i], p[i + 1], p[i + 2], p[i + 3], pair);
    UmbArcBox(p[i], p[i + 1], p[i + 2], &min, &max);
    UmbAngleBetween(p[i], p[i + 1], p[i + 2]);
    UmbPointOnSegment(p[i], p[i + 1], p[i + 2]);
  }
  if (!p.empty()) {
    UmbPolyline2D polygon{d.site.data(), std::uint32_t(d.site.size())};
    UmbLevel level;
    level.areaCount = polygon.count;
    UmbPolygonBox(&polygon, &level);
    UmbPolygonArea(&polygon);
    for (const UmbPoint2& q : d.points) UmbPointInPolygon(q, &level, polygon.points);
  }
}

// The sun and the cut of the decoded model, outside any entry.
void SunAndCut(Decoded& d) {
  UmbGeometry g = d.Geometry();
  if (!UmbSetModel(&g)) return;
  if (UmbAllocWork(&g)) {
    UmbSetSiteSettings(&d.settings);
    UmbSetTimes(&d.period);
    UmbSunSetup();
    UmbSunPeriod();
    UmbHalfDayHours();
    for (int hour = 0; hour <= 24; hour += 3) UmbSunAt(hour);
    for (const UmbLevel& level : d.levels) UmbCutModel(level.height);
  }
  UmbFreeWork();
}

}  // namespace

Outcome ReadShadowLib(const std::uint8_t* data, std::size_t size) {
  Begin();
  const std::string& scratch = ShadowScratchFolder();
  Bytes in(data, size);
  Decoded d(in);
  Sink sink;
  gUmbCurrentDataObject = &sink;
  PlaneRoutines(d);
  SunAndCut(d);

  std::string refusal;
  const auto note = [&](const char* entry, long result) {
    if (result == 0 && refusal.empty()) refusal = LoggedReason(entry);
  };
  UmbTimeList times{std::uint32_t(d.times.size()), d.times.data(), d.distances.data()};
  UmbLevel firstLevel = d.levels.empty() ? UmbLevel{} : d.levels[0];
  note("UmbCalcOutlines", UmbCalcOutlines(&d.settings, &firstLevel, &times));
  UmbOutlineLevels levels{std::uint32_t(d.levels.size()), d.levels.data(), times};
  note("UmbCalcOutlinesCompound", UmbCalcOutlinesCompound(&d.settings, &levels));
  for (std::size_t i = 0; i < d.points.size(); ++i) {
    UmbDms total;
    UmbInterval* intervals = nullptr;
    const double height = d.levels.empty() ? 0 : d.levels[i % d.levels.size()].height;
    UmbCalcPointShadowTimes(&d.settings, &d.period, &d.points[i], &height, &total, &intervals);
    UmbFreeIntervals(intervals);
    // No interval is an answer (the point is in the sun); only a logged error refuses.
    if (UmbGetErrorFlag()) note("UmbCalcPointShadowTimes", 0);
  }
  // Perimeter lines and check points around the site, at a pitch of at least a hundredth of the
  // site's extent.
  UmbPolyline2D site{d.site.data(), std::uint32_t(d.site.size())};
  UmbLevel siteBox;
  UmbPolygonBox(&site, &siteBox);
  const double extent = std::fmax(siteBox.maxX - siteBox.minX, siteBox.maxY - siteBox.minY);
  const double distance = d.distances.empty() ? 1 : d.distances[0];
  if (UmbCalcPerimeterLines(&site, distance) == 0 && UmbGetErrorFlag()) note("UmbCalcPerimeterLines", 0);
  UmbCalcJob job{std::uint32_t(d.levels.size()), d.levels.data(), d.timeLists.data(), 0, d.period,
                 std::fmax(d.pitch, extent / 100)};
  note("UmbCalcCheckPoints", UmbCalcCheckPoints(&d.settings, &job, &site));
  // Contours over the first level's area box, at a pitch of at least 1/64 of its larger side.
  if (!d.levels.empty()) {
    const UmbLevel& first = d.levels[0];
    UmbPoint2 corners[4] = {{first.minX, first.minY}, {first.maxX, first.minY}, {first.maxX, first.maxY},
                            {first.minX, first.maxY}};
    UmbAreaCorners area{corners, 4};
    const double side = std::fmax(first.maxX - first.minX, first.maxY - first.minY);
    const double pitch = std::fmax(d.pitch, side / 64);
    UmbCalcJob contourJob = job;
    contourJob.pitch = pitch;
    UmbCalcContours(&d.settings, &d.period, &area, &d.timeLists[0], &first.height, &pitch);
    if (UmbGetErrorFlag()) note("UmbCalcContours", 0);
    UmbCalcContoursCompound(&d.settings, &contourJob, &area);
    if (UmbGetErrorFlag()) note("UmbCalcContoursCompound", 0);
  }
  // The sun scale (at most 100 heights) and both writers, into the scratch folder.
  UmbSunScaleRecord scale;
  scale.site = {d.settings.north, d.settings.latitude, d.settings.longitude, d.settings.declination,
                d.settings.timeOffset, d.settings.localTime, d.period.start, d.period.end, d.times.empty() ? UmbDms{0, 30, 0, 0} : d.times[0]};
  scale.listMode = 1;
  scale.values = d.distances.data();
  scale.valueCount = std::uint32_t(std::min<std::size_t>(d.distances.size(), 100));
  const UmbPoint2 origin = d.points.empty() ? UmbPoint2{} : d.points[0];
  UmbCalcSunScale(&scale, &origin);
  if (UmbGetErrorFlag()) note("UmbCalcSunScale", 0);
  const std::string report = scratch + "/ratio.txt", adx = scratch + "/output.adx";
  UmbWriteRatioReport(&scale.site, report.c_str());
  const double d1 = 5, d2 = 10;
  // The ADX level lines need two regulation times a level.
  if (d.times.size() >= 2) note("UmbWriteADX", UmbWriteADX(adx.c_str(), &d.settings, &job, &site, &site, &d1, &d2));
  std::remove(report.c_str());
  std::remove(adx.c_str());
  gUmbCurrentDataObject = nullptr;
  return refusal.empty() ? Accepted() : Refused(refusal.c_str());
}

}  // namespace vlfuzz
