// The records that cross the shadow calculating library's boundary, and the data object it
// delivers its results to. Records are owned by the caller and passed by pointer; the library
// never keeps a pointer to one after an entry returns. Lengths are in the model's length unit,
// angles in degrees (as sexagesimal records) and times of day as hours, minutes and seconds.
#pragma once

#include <cstdint>

namespace shadowlib {

// A point of the measuring plane, and a point in space (third axis up).
struct UmbPoint2 {
  double x = 0, y = 0;
};
struct UmbPoint3 {
  double x = 0, y = 0, z = 0;
};

// A signed sexagesimal value: degrees (hours for times) carry the sign of the whole value,
// minutes and seconds are magnitudes; value is the decimal value (UmbRecordToDecimal writes it,
// UmbSecondsToRecord reads it as seconds).
struct UmbDms {
  std::int16_t degrees = 0;
  std::int16_t minutes = 0;
  std::int16_t seconds = 0;
  double value = 0;
};

// A polygon of a model list: its bounding box, then vertexCount vertices of the list's vertex
// array from firstVertex on.
struct UmbPolygonRec {
  double maxX = 0, minX = 0, maxY = 0, minY = 0;
  std::uint32_t vertexCount = 0;
  std::uint32_t firstVertex = 0;
};

// A vertex of an upward face of a building standing on the ground (list A). side is the
// library's scratch (-1, 0 or 1 against the current level), cleared when the model is taken in.
struct UmbFaceVertex {
  double x = 0, y = 0, z = 0;
  std::int16_t side = 0;
};

// A vertex of an upward face of a raised building (list B): the face's height there (zHigh) and
// the height of the building's bottom straight below it (zLow), a vertical edge between them.
struct UmbWallVertex {
  double x = 0, y = 0, zLow = 0, zHigh = 0;
  std::int16_t sideLow = 0, sideHigh = 0;
};

// The model: list A (faces on the ground) and list B (raised faces) over their vertex arrays.
struct UmbGeometry {
  UmbPolygonRec* facePolygons = nullptr;
  UmbPolygonRec* wallPolygons = nullptr;
  std::uint32_t facePolygonCount = 0, wallPolygonCount = 0, faceVertexCount = 0, wallVertexCount = 0;
  UmbFaceVertex* faceVertices = nullptr;
  UmbWallVertex* wallVertices = nullptr;
};

// The geometry block over a model's four arrays (containers with data() and size(): the faces
// and their vertices, the raised polygons and theirs), valid while the arrays are.
template <typename Polygons, typename FaceVertices, typename WallVertices>
UmbGeometry UmbGeometryOver(Polygons& faces, FaceVertices& faceVertices, Polygons& walls, WallVertices& wallVertices) {
  UmbGeometry g;
  g.facePolygons = faces.data();
  g.wallPolygons = walls.data();
  g.facePolygonCount = std::uint32_t(faces.size());
  g.wallPolygonCount = std::uint32_t(walls.size());
  g.faceVertices = faceVertices.data();
  g.wallVertices = wallVertices.data();
  g.faceVertexCount = std::uint32_t(faceVertices.size());
  g.wallVertexCount = std::uint32_t(wallVertices.size());
  return g;
}

// The site block every calculating entry takes first. north: the direction of north in the
// model; longitude east; declination: the sun's declination, which alone fixes the day studied;
// timeOffset: added to the solar-time correction when localTime is 1 (the times given are local
// standard times); localTime 0: the times are solar times.
struct UmbSettings {
  UmbDms north, latitude, longitude, declination, timeOffset;
  std::uint8_t localTime = 0;
  UmbGeometry model;
  std::uint32_t unused = 0;
};

// The regulation period: the times of day it starts and ends.
struct UmbTimes {
  UmbDms start, end;
};

// Times of day to draw (outlines), or allowed shadow times paired with the distances of the
// perimeter lines they apply to (check points; distances is read there only).
struct UmbTimeList {
  std::uint32_t count = 0;
  UmbDms* times = nullptr;
  double* distances = nullptr;
};

// One measuring level: the height of its plane and its calculation area with the area's box.
struct UmbLevel {
  double height = 0;
  UmbPoint2* area = nullptr;
  std::uint32_t areaCount = 0;
  double maxX = 0, minX = 0, maxY = 0, minY = 0;
};

// A whole calculation: its levels, each level's regulation times, the period and the sampling
// pitch of contours and check points.
struct UmbCalcJob {
  std::uint32_t levelCount = 0;
  UmbLevel* levels = nullptr;
  UmbTimeList* timeLists = nullptr;
  std::uint32_t unused = 0;
  UmbTimes times;
  double pitch = 0;
};

// The levels and the times of the compound outline entry.
struct UmbOutlineLevels {
  std::uint32_t levelCount = 0;
  UmbLevel* levels = nullptr;
  UmbTimeList times;
};

// The calculation area of the contour entries: its corners (four are read).
struct UmbAreaCorners {
  UmbPoint2* corners = nullptr;
  std::uint32_t count = 0;
};

// A polyline of the plane: the site polygon, the lines of the ADX file.
struct UmbPolyline2D {
  UmbPoint2* points = nullptr;
  std::uint32_t count = 0;
};

// One shadow interval: the times of day it starts and ends.
struct UmbInterval {
  UmbDms start, end;
};

// The site and a table of times: the ratio report's record and the head of the sun scale's.
struct UmbSiteTimes {
  UmbDms north, latitude, longitude, declination, timeOffset;
  std::uint8_t localTime = 0;
  UmbDms periodStart, periodEnd, periodStep;
};

// The sun scale: the site and times, the height of the plane the poles stand on, and the pole
// heights: the caller's values when listMode is 1, else stepCount heights step, 2·step, ...
struct UmbSunScaleRecord {
  UmbSiteTimes site;
  double baseHeight = 0;
  double unread[4] = {0, 0, 0, 0};
  std::uint32_t listMode = 0;
  std::uint32_t unused = 0;
  double step = 0;
  std::uint32_t stepCount = 0;
  double* values = nullptr;
  std::uint32_t valueCount = 0;
};

// One record of the result record list: a value record (kind 0, two words) or a flag record
// (kind 1, its byte first), with the two tag words current when it was appended.
struct UmbResultRecord {
  std::uint32_t kind = 0;
  std::uint8_t payload[8] = {};
  std::uint32_t tagA = 0, tagB = 0;
};

// Receives what a calculation finds, during the run. The library calls the current data object
// (gUmbCurrentDataObject) through its wrappers; it never calls OnSunScaleLine.
class UmbrascopeData {
 public:
  // Also switches result recording off.
  UmbrascopeData();
  virtual ~UmbrascopeData() = default;
  UmbrascopeData(const UmbrascopeData&) = delete;
  UmbrascopeData& operator=(const UmbrascopeData&) = delete;

  // Every point of an outline, contour or perimeter line: penState 1 moves to it, 2 draws to it.
  virtual void OnResultPolyline(std::uint32_t penState, const UmbPoint3* point) = 0;
  // An arc of a perimeter line about centre (z 0), from startAngle to endAngle (radians);
  // direction 1 counter-clockwise, -1 clockwise.
  virtual void OnResultMark(const UmbPoint3* centre, double radius, double startAngle, double endAngle,
                            std::int32_t direction) = 0;
  // A circle of a perimeter line.
  virtual void OnResultCircle(const UmbPoint3* centre, double radius) = 0;
  // One four-sided face of the sun scale.
  virtual void OnSunScaleFace(const UmbPoint3* p0, const UmbPoint3* p1, const UmbPoint3* p2, const UmbPoint3* p3) = 0;
  virtual void OnSunScaleLine(std::uint32_t penState, const UmbPoint3* point) = 0;
  // One check point: kind is 9; seconds the shade time (0 when the point complies); the low byte
  // of flags is 1 when the allowed time is exceeded; tagA the level, tagB the regulation entry.
  virtual void OnCheckPoint(std::uint32_t kind, const UmbPoint3* point, std::uint32_t seconds, std::uint32_t flags,
                            std::uint32_t tagA, std::uint32_t tagB) = 0;
  // A length of the model's unit in the document's display length unit.
  virtual double ConvertLength(double length) = 0;
};

// The current data object: the plug-in sets it before each run. Null: nothing can be delivered,
// and the wrappers report failure.
extern UmbrascopeData* gUmbCurrentDataObject;

}  // namespace shadowlib
