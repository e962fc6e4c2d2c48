/*
 * Traces lines of equal shadow time over a grid that covers the calculation area.
 * UmbSetContourGrid fills the shared gGrid, then UmbTraceContours walks each level row by row,
 * keeping just two rows of point classes and shadow times. A row is first marked by level area and
 * building footprints, then timed, then compared with the row before it once per duration.
 * UmbContourRowPair splits each cell into two triangles and sends the crossings to the pen. The
 * grid must be set before tracing.
 */
#include "UmbContours.h"

#include <cmath>
#include <utility>

#include "UmbCalculations.h"
#include "UmbErrorLog.h"
#include "UmbIntervals.h"
#include "UmbLibrary.h"
#include "UmbModule.h"
#include "UmbPlaneGeometry.h"
#include "UmbPointShadow.h"
#include "UmbSun.h"

namespace shadowlib {

namespace {

// Set by UmbSetContourGrid and read by the row functions and the tracing. Zero nx and ny mark a
// refused grid, for which UmbTraceContours returns 0.
struct Grid {
  double minX = 0, minY = 0, width = 0, height = 0, pitch = 1;
  std::uint32_t nx = 0, ny = 0;
} gGrid;

// The row buffers of one calculation, freed on every way out.
struct Rows {
  // UmbTraceContours swaps its own local pointers to these buffers, never the members, so each
  // buffer is freed once.
  std::uint8_t* classes[2] = {nullptr, nullptr};
  std::int64_t* times[2] = {nullptr, nullptr};
  ~Rows() {
    for (int i = 0; i < 2; ++i) {
      UmbFree(classes[i]);
      UmbFree(times[i]);
    }
  }
};

}  // namespace

int UmbContoursCalc(double pitch) {
  UmbStartPen();
  UmbSetContourGrid(pitch);
  return UmbTraceContours();
}

void UmbSetContourGrid(double pitch) {
  gGrid.minX = gUmb.areaMinX;
  gGrid.minY = gUmb.areaMinY;
  gGrid.width = gUmb.areaMaxX - gUmb.areaMinX;
  gGrid.height = gUmb.areaMaxY - gUmb.areaMinY;
  gGrid.pitch = pitch;
  const double columns = gGrid.width / pitch + 1, rows = gGrid.height / pitch + 1;
  // The comparisons are negated so that a NaN is refused as well, for instance from zero width
  // divided by zero pitch. Passing this test also keeps the conversions to 32 bits below in range.
  if (!(columns < 4294967293.0) || !(rows < 4294967293.0) || !(pitch > 0)) {
    gGrid.nx = gGrid.ny = 0;
    return;
  }
  // The product is formed in double and cannot wrap: 5000 by 5000 at pitch 1 is 5001 * 5001 =
  // 25010001 points and is refused.
  if (std::trunc(columns) * std::trunc(rows) > kUmbMostGridPoints) {
    UmbLogError(UmbGetOpenStream(), 6, kUmbDetailGrid);
    gGrid.nx = gGrid.ny = 0;
    return;
  }
  // One more point than whole steps: width 10 at pitch 3 gives 3 steps and 4 columns, at offsets
  // 0, 3, 6 and 9.
  gGrid.nx = std::uint32_t(std::trunc(gGrid.width / pitch)) + 1;
  gGrid.ny = std::uint32_t(std::trunc(gGrid.height / pitch)) + 1;
}

std::uint32_t UmbContourColumns() { return gGrid.nx; }
std::uint32_t UmbContourRows() { return gGrid.ny; }

// UmbTraceContours skips durations that are not shorter than the period. With 8:00 to 16:00 and a
// duration of 8:00, the end becomes 16:00:01, the period 28801 s, and the 28800 s contour is
// traced. The found flag stops both loops, so one call moves the end at most once.
int UmbExtendFullPeriod() {
  const std::int32_t period = UmbTimeRecordToSeconds(&gUmb.times.end) - UmbTimeRecordToSeconds(&gUmb.times.start);
  bool found = false;
  for (std::uint32_t i = 0; i < gUmb.levelCount && !found && gUmb.timeLists; ++i) {
    const UmbTimeList& list = gUmb.timeLists[i];
    for (std::uint32_t j = 0; j < list.count && !found && list.times; ++j) {
      if (UmbTimeRecordToSeconds(&list.times[j]) != period) continue;
      found = true;
      UmbDms& end = gUmb.times.end;
      // Carries upwards, so 15:59:59 becomes 16:00:00.
      if (++end.seconds == 60) {
        end.seconds = 0;
        if (++end.minutes == 60) {
          end.minutes = 0;
          ++end.degrees;
        }
      }
      // The decimal end hour is kept beside the record and has to follow it.
      gUmb.endHours = UmbRecordToDecimal(&end);
    }
  }
  if (gUmb.levelCount > 0) {
    UmbUseUncutModel();
    UmbSunSetup();
    UmbSunPeriod();
  }
  return 0;
}

// Overwrites the whole row, so it must run before UmbMarkBuildingRow, which only clears marks.
void UmbMarkAreaRow(std::uint8_t* classes, double x0, double y) {
  for (std::uint32_t c = 0; c < gGrid.nx; ++c) classes[c] = std::uint8_t(UmbInLevelArea(x0 + c * gGrid.pitch, y));
}

int UmbInFootprint(const UmbPoint2& point, std::uint32_t j) {
  const UmbPolygonRec& polygon = gUmb.cutPolygons[j];
  if (polygon.vertexCount < 3) return 0;
  // The bounding box rejects far points before the costlier walk round the ring.
  if (point.x < polygon.minX || point.x > polygon.maxX || point.y < polygon.minY || point.y > polygon.maxY) return 0;
  const UmbFaceVertex* v = gUmb.cutVertices + polygon.firstVertex;
  return UmbRingContains(point, polygon.vertexCount, [v](std::uint32_t i) { return UmbPoint2{v[i].x, v[i].y}; }) != 0;
}

void UmbMarkBuildingRow(std::uint8_t* classes, double x0, double y) {
  for (std::uint32_t c = 0; c < gGrid.nx; ++c) {
    if (classes[c] == 0) continue;
    const UmbPoint2 p{x0 + c * gGrid.pitch, y};
    for (std::uint32_t j = 0; j < gUmb.cutPolygonCount; ++j)
      if (UmbInFootprint(p, j)) {
        classes[c] = 0;
        break;
      }
  }
}

// State 1 means that the cell has no point yet, so the pen is lifted first and the line does not
// join the previous cell's. Later points of the cell continue with state 2.
int UmbContourPoint(int state, double x, double y) {
  if (state == 1) {
    UmbPenUp();
    state = 2;
  }
  const UmbPoint3 p{x, y, gUmb.cutHeight};
  return UmbPenTo(&p) ? state : -1;
}

// Linear interpolation between two corners. One time lies below T and the other above, so t2 - t1
// is not zero: 6000000 and 9000000 with T = 7200000 give f = 0.4.
int UmbContourCrossing(int state, std::int64_t t1, std::int64_t t2, std::int64_t T, double x1, double y1, double x2,
                       double y2) {
  const double f = double(T - t1) / double(t2 - t1);
  return UmbContourPoint(state, x1 + (x2 - x1) * f, y1 + (y2 - y1) * f);
}

int UmbContourRowPair(std::int64_t T, std::uint8_t* previous, std::uint8_t* current, const std::int64_t* previousTimes,
                      const std::int64_t* currentTimes, double x0, double y) {
  const std::uint32_t nx = gGrid.nx;
  const double p = gGrid.pitch;
  // Turns marks into 1 below T, 2 at T and 5 above, leaving excluded points at 0. A nonzero mark
  // stays nonzero, so the same row can be classified again for the next duration.
  const auto classify = [T](std::uint8_t* classes, const std::int64_t* times, std::uint32_t n) {
    for (std::uint32_t c = 0; c < n; ++c)
      if (classes[c] != 0) classes[c] = times[c] < T ? 1 : times[c] == T ? 2 : 5;
  };
  classify(previous, previousTimes, nx);
  classify(current, currentTimes, nx);
  // Written as c + 1 < nx so that a single column gives no cells.
  for (std::uint32_t c = 0; c + 1 < nx; ++c) {
    const double x = x0 + c * p;
    // The corners: a and b on the previous row, e and f above them.
    struct Corner {
      int k;
      std::int64_t t;
      double x, y;
    };
    const Corner a{previous[c], previousTimes[c], x, y}, b{previous[c + 1], previousTimes[c + 1], x + p, y};
    const Corner e{current[c], currentTimes[c], x, y + p}, f{current[c + 1], currentTimes[c + 1], x + p, y + p};
    int state = 1;
    bool emitted = false;
    const auto point = [&](const Corner& k) {
      state = UmbContourPoint(state, k.x, k.y);
      emitted = true;
      return state >= 0;
    };
    // 6: one corner below T and one above: the crossing between them; 4: both exactly at T.
    const auto edge = [&](const Corner& u, const Corner& v) {
      // With classes 0, 1, 2 and 5, a sum of 6 arises only from 1 + 5 and a sum of 4 only from 2 +
      // 2, so an edge with an excluded corner matches neither.
      const int sum = u.k + v.k;
      if (sum == 6) {
        state = UmbContourCrossing(state, u.t, v.t, T, u.x, u.y, v.x, v.y);
        emitted = true;
        return state >= 0 ? 1 : -1;
      }
      if (sum == 4) return point(u) && point(v) ? 1 : -1;
      return 0;
    };
    int r = edge(a, b);
    // With no crossing on the edge, a single corner exactly at T still belongs to the contour and
    // is added by itself.
    if (r == 0) r = a.k == 2 ? (point(a) ? 1 : -1) : b.k == 2 ? (point(b) ? 1 : -1) : 0;
    if (r < 0) return 0;
    r = edge(a, e);
    if (r == 0 && e.k == 2 && !emitted) r = point(e) ? 1 : -1;
    // The diagonal from e to b is tested between the two triangles, so the points follow the
    // contour from one triangle into the other.
    if (r < 0 || edge(e, b) < 0 || edge(e, f) < 0) return 0;
    r = edge(b, f);
    if (r == 0 && f.k == 2) r = point(f) ? 1 : -1;
    if (r < 0) return 0;
  }
  return 1;
}

int UmbTraceContours() {
  const std::uint32_t nx = gGrid.nx, ny = gGrid.ny;
  if (nx == 0 || ny == 0) return 0;
  if (gUmb.levelCount > 0 && (!gUmb.levels || !gUmb.timeLists)) return 0;
  UmbExtendFullPeriod();
  UmbSetNorthRotation();
  // Must follow UmbExtendFullPeriod, which may have moved the end.
  const std::int64_t periodMs =
      std::int64_t(UmbTimeRecordToSeconds(&gUmb.times.end) - UmbTimeRecordToSeconds(&gUmb.times.start)) * 1000;
  Rows rows;
  for (int i = 0; i < 2; ++i) {
    rows.classes[i] = static_cast<std::uint8_t*>(UmbCalloc(nx, 1));
    rows.times[i] = static_cast<std::int64_t*>(UmbCalloc(nx, sizeof(std::int64_t)));
    if (!rows.classes[i] || !rows.times[i]) {
      UmbLogError(UmbGetOpenStream(), 0, 9);
      return 0;
    }
  }
  const double p = gGrid.pitch;
  for (std::uint32_t i = 0; i < gUmb.levelCount; ++i) {
    // The selected level area is released with UmbUseLevelArea(0, -1) on each way out below, so a
    // new return inside this loop needs that call too.
    if (!UmbUseLevelArea(i, 1)) return 0;
    UmbCutModel(gUmb.levels[i].height);
    std::uint8_t *previous = rows.classes[0], *current = rows.classes[1];
    std::int64_t *previousTimes = rows.times[0], *currentTimes = rows.times[1];
    // The first row has nothing before it; class 0 keeps the edges that touch the missing row from
    // giving points. It also removes what the last level left in the buffer.
    for (std::uint32_t c = 0; c < nx; ++c) previous[c] = 0;
    double y = gGrid.minY;
    const UmbTimeList& durations = gUmb.timeLists[i];
    for (std::uint32_t r = 0; r < ny; ++r) {
      UmbMarkAreaRow(current, gGrid.minX, y);
      UmbMarkBuildingRow(current, gGrid.minX, y);
      for (std::uint32_t c = 0; c < nx; ++c) {
        currentTimes[c] = 0;
        // Shadow intervals are costly, so they are computed only for points still marked; the
        // others keep time 0.
        if (current[c] != 0 && UmbPointShadowIntervals(gGrid.minX + c * p, y) > 0) currentTimes[c] = UmbTotalShadow();
      }
      if (UmbIntervalsFailed()) {
        UmbUseLevelArea(0, -1);
        return 0;
      }
      for (std::uint32_t j = 0; j < durations.count && durations.times; ++j) {
        const std::int64_t T = std::int64_t(UmbTimeRecordToSeconds(&durations.times[j])) * 1000;
        UmbSetCurrentTime(i, &durations.times[j]);
        // A duration of zero or one as long as the period has no contour. This is tested after the
        // current time is set.
        if (T < 1 || T >= periodMs) continue;
        UmbSetPenMarker();
        // y already belongs to the current row, so y - p is the previous row, where the cells
        // start.
        if (!UmbContourRowPair(T, previous, current, previousTimes, currentTimes, gGrid.minX, y - p)) {
          UmbUseLevelArea(0, -1);
          return 0;
        }
      }
      // The finished row becomes the previous one, and the older buffer is overwritten by the next
      // row.
      std::swap(previous, current);
      std::swap(previousTimes, currentTimes);
      y += p;
    }
    UmbUseLevelArea(0, -1);
  }
  return 1;
}

}  // namespace shadowlib
