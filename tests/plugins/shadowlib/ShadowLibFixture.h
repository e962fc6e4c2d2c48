// What the shadow library's tests share: a data object that records every call-back, settings
// and times from decimal degrees and hours, and a model of boxes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "UmbErrorLog.h"
#include "UmbLibrary.h"
#include "UmbModule.h"

namespace umbtest {

using namespace shadowlib;

// One degree in radians.
constexpr double kDegree = M_PI / 180;

// A sexagesimal record of a decimal value (degrees or hours), rounded to the second. The sign
// goes with the degrees, so values in (-1, 0) cannot be given.
inline UmbDms Dms(double value) {
  const double magnitude = std::fabs(value);
  long seconds = std::lround(magnitude * 3600);
  UmbDms r;
  r.degrees = std::int16_t(seconds / 3600 * (value < 0 ? -1 : 1));
  r.minutes = std::int16_t(seconds / 60 % 60);
  r.seconds = std::int16_t(seconds % 60);
  r.value = value;
  return r;
}

// A time record h:m:s.
inline UmbDms Clock(int h, int m = 0, int s = 0) {
  UmbDms r;
  r.degrees = std::int16_t(h);
  r.minutes = std::int16_t(m);
  r.seconds = std::int16_t(s);
  r.value = h + m / 60.0 + s / 3600.0;
  return r;
}

inline UmbTimes Period(int startHour, int endHour) { return UmbTimes{Clock(startHour), Clock(endHour)}; }

// Everything the library hands to the data object, in order.
class Recorder : public UmbrascopeData {
 public:
  struct Point {
    std::uint32_t state;
    UmbPoint3 p;
    std::uint32_t timeIndex;
    UmbDms time;
  };
  struct Arc {
    UmbPoint3 centre;
    double radius, start, end;
    std::int32_t direction;
  };
  struct Check {
    UmbPoint3 p;
    std::uint32_t seconds, flags, tagA, tagB;
  };
  struct Face {
    UmbPoint3 p[4];
  };

  Recorder() { gUmbCurrentDataObject = this; }
  ~Recorder() override {
    if (gUmbCurrentDataObject == this) gUmbCurrentDataObject = nullptr;
  }

  void OnResultPolyline(std::uint32_t penState, const UmbPoint3* point) override {
    Point p{penState, *point, 0, {}};
    UmbGetCurrentTime(&p.timeIndex, &p.time);
    points.push_back(p);
    if (onPoint) onPoint();
  }
  void OnResultMark(const UmbPoint3* centre, double radius, double startAngle, double endAngle,
                    std::int32_t direction) override {
    arcs.push_back({*centre, radius, startAngle, endAngle, direction});
  }
  void OnResultCircle(const UmbPoint3* centre, double radius) override { circles.push_back({*centre, radius, 0, 0, 0}); }
  void OnSunScaleFace(const UmbPoint3* p0, const UmbPoint3* p1, const UmbPoint3* p2, const UmbPoint3* p3) override {
    faces.push_back({{*p0, *p1, *p2, *p3}});
  }
  void OnSunScaleLine(std::uint32_t, const UmbPoint3*) override { ADD_FAILURE() << "the library never draws a sun-scale line"; }
  void OnCheckPoint(std::uint32_t kind, const UmbPoint3* point, std::uint32_t seconds, std::uint32_t flags,
                    std::uint32_t tagA, std::uint32_t tagB) override {
    EXPECT_EQ(kind, 9u);
    checks.push_back({*point, seconds, flags, tagA, tagB});
  }
  double ConvertLength(double length) override { return length * lengthFactor; }

  std::vector<Point> points;
  std::vector<Arc> arcs, circles;
  std::vector<Check> checks;
  std::vector<Face> faces;
  double lengthFactor = 1;
  void (*onPoint)() = nullptr;
};

// A model of boxes: ground boxes give their top face to list A, raised boxes their top face with
// its bottom to list B. Faces run counter-clockwise seen from above.
class BoxModel {
 public:
  void AddBox(double x0, double y0, double x1, double y1, double height) {
    UmbPolygonRec r{x1, x0, y1, y0, 4, std::uint32_t(faceVertices_.size())};
    faces_.push_back(r);
    for (const auto& [x, y] : Corners(x0, y0, x1, y1)) faceVertices_.push_back({x, y, height, 0});
  }
  // A face of any points (list A).
  void AddFace(const std::vector<UmbPoint3>& points) {
    double maxX = -1e300, minX = 1e300, maxY = -1e300, minY = 1e300;
    for (const UmbPoint3& p : points) {
      maxX = std::fmax(maxX, p.x), minX = std::fmin(minX, p.x);
      maxY = std::fmax(maxY, p.y), minY = std::fmin(minY, p.y);
    }
    faces_.push_back({maxX, minX, maxY, minY, std::uint32_t(points.size()), std::uint32_t(faceVertices_.size())});
    for (const UmbPoint3& p : points) faceVertices_.push_back({p.x, p.y, p.z, 0});
  }
  void AddRaisedBox(double x0, double y0, double x1, double y1, double bottom, double top) {
    UmbPolygonRec r{x1, x0, y1, y0, 4, std::uint32_t(wallVertices_.size())};
    walls_.push_back(r);
    for (const auto& [x, y] : Corners(x0, y0, x1, y1)) wallVertices_.push_back({x, y, bottom, top, 0, 0});
  }
  // The geometry block over the model's arrays (valid until the model changes).
  UmbGeometry Geometry() { return UmbGeometryOver(faces_, faceVertices_, walls_, wallVertices_); }
  std::vector<UmbPolygonRec>& faces() { return faces_; }
  std::vector<UmbPolygonRec>& walls() { return walls_; }
  std::vector<UmbFaceVertex>& faceVertices() { return faceVertices_; }
  std::vector<UmbWallVertex>& wallVertices() { return wallVertices_; }

 private:
  static std::vector<std::pair<double, double>> Corners(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  }
  std::vector<UmbPolygonRec> faces_, walls_;
  std::vector<UmbFaceVertex> faceVertices_;
  std::vector<UmbWallVertex> wallVertices_;
};

// Site settings of decimal degrees over a model: north 90 (stored as 0 after the library's turn
// of -90 degrees) puts model +y north and +x east.
inline UmbSettings Site(double latitude, double declination, double north = 90, UmbGeometry model = {}) {
  UmbSettings s;
  s.north = Dms(north);
  s.latitude = Dms(latitude);
  s.declination = Dms(declination);
  s.longitude = Dms(135);
  s.timeOffset = Clock(0);
  s.localTime = 0;
  s.model = model;
  return s;
}

// Keeps the error log in the test's own folder, and resets what a test may have changed of the
// library's hooks and state.
class ShadowLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UmbSetErrorLogFolder(folder.Root().c_str());
    blocksBefore = UmbLiveBlocks();
  }
  void TearDown() override {
    EXPECT_EQ(UmbLiveBlocks(), blocksBefore) << "the library holds no block after a test";
    UmbFailAllocAfter(-1);
    UmbSetTestCalculation(nullptr);
    UmbSetBeepHook(nullptr);
    UmbSetErrorLogFolder(nullptr);
    UmbStopRecording();
    UmbClearResults();
    EXPECT_EQ(gUmb.busy, 0u);
  }
  // The error log's record: code, detail and message length; code -1 when there is no file.
  struct LogRecord {
    int code = -1, detail = -1, length = -1;
    std::string message;
  };
  LogRecord ReadLog() const {
    const std::string bytes = vltest::TempFolder::Read(UmbErrorLogPath());
    LogRecord r;
    if (bytes.size() < 7) return r;
    const auto u16 = [&](std::size_t at) { return int(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8); };
    r.code = u16(1);
    r.detail = u16(3);
    r.length = u16(5);
    r.message = bytes.substr(7);
    return r;
  }
  vltest::TempFolder folder;
  long blocksBefore = 0;
};

}  // namespace umbtest
