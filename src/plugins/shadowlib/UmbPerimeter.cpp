// Sections: the line; the offset path; cutting loops; emitting; corners, intersections and the
// site test.
#include "UmbPerimeter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "UmbCalculations.h"
#include "UmbErrorLog.h"
#include "UmbLibrary.h"
#include "UmbModule.h"
#include "UmbPlaneGeometry.h"

namespace shadowlib {

namespace {

// The site polygon of the path being built, for the corner routines and the inside test.
struct SitePolygon {
  const UmbPoint2* points = nullptr;
  std::uint32_t count = 0;
  UmbLevel box;
} gSite;

}  // namespace

// ---- The line ----

std::uint32_t UmbMakePerimeterLines(const UmbPolyline2D* site, const double* distances, std::uint32_t count) {
  if (count == 0 || !site || (site->count > 0 && !site->points)) return 0;
  auto* points = static_cast<UmbPoint2*>(UmbCalloc(site->count, sizeof(UmbPoint2)));
  if (!points) {
    UmbLogError(UmbGetOpenStream(), 0, 23);
    return 0;
  }
  // Room for more than the three records a corner and two more that a path can need.
  const std::uint32_t capacity = (site->count / 100 + 1) * 310;
  auto* path = static_cast<UmbPathRecord*>(UmbCalloc(capacity, sizeof(UmbPathRecord)));
  if (!path) {
    UmbFree(points);
    UmbLogError(UmbGetOpenStream(), 0, 23);
    return 0;
  }
  std::uint32_t records = UmbDistinctVertices(site, points);
  std::uint32_t result = 0;
  if (UmbOffsetPolygon(distances[0], path, capacity, &records, points)) {
    UmbRemoveOffsetLoops(path, &records);
    UmbOutputPath(0, path, UmbGetOpenStream());
    result = records;
    if (UmbResultsFailed()) {
      // The recorded line the check points read back is incomplete.
      UmbLogError(UmbGetOpenStream(), 0, 23);
      result = 0;
    }
  } else {
    // Without a reason the caller could only say that the line failed: the site's edges are too
    // short for the distance (or the site runs clockwise).
    UmbLogError(UmbGetOpenStream(), 4, kUmbDetailPerimeterStart);
  }
  gSite = SitePolygon{};
  UmbFree(path);
  UmbFree(points);
  return result;
}

std::uint32_t UmbDistinctVertices(const UmbPolyline2D* site, UmbPoint2* out) {
  std::uint32_t n = 0;
  for (std::uint32_t i = 0; i < site->count; ++i) {
    const UmbPoint2& p = site->points[i];
    bool repeat = false;
    for (std::uint32_t k = 0; k < n && !repeat; ++k) repeat = UmbDistance2D(p, out[k]) < gUmb.eps;
    if (!repeat) out[n++] = p;
  }
  return n;
}

double UmbPerimeterDistanceLimit(const UmbPolyline2D* site) {
  if (!site || site->count < 3 || !site->points) return 0;
  auto* points = static_cast<UmbPoint2*>(UmbCalloc(site->count, sizeof(UmbPoint2)));
  if (!points) return HUGE_VAL;
  const std::uint32_t n = UmbDistinctVertices(site, points);
  gSite.points = points;
  gSite.count = n;
  double longest = 0;
  // The start rule of UmbOffsetPolygon: an edge longer than half the distance that ends at a
  // corner of class below 1.
  for (std::uint32_t i = 0; n >= 3 && i < n; ++i)
    if (UmbCornerClass(points, i) < 1) longest = std::fmax(longest, UmbDistance2D(points[(i + n - 1) % n], points[i]));
  gSite = SitePolygon{};
  UmbFree(points);
  return 2 * longest;
}

// ---- The offset path ----

int UmbOffsetPolygon(double d, UmbPathRecord* path, std::uint32_t capacity, std::uint32_t* count,
                     const UmbPoint2* points) {
  const double tau = (M_PI / 2) / 900;
  const std::uint32_t n = *count;
  gSite.points = points;
  gSite.count = n;
  const UmbPolyline2D polygon{const_cast<UmbPoint2*>(points), n};
  UmbPolygonBox(&polygon, &gSite.box);
  gSite.box.areaCount = n;
  if (n < 3) return 0;
  const auto P = [&](long i) { return points[((i % long(n)) + long(n)) % long(n)]; };
  // The first edge longer than half the distance that ends at a corner below 180 degrees.
  long start = -1;
  for (std::uint32_t i = 0; i < n && start < 0; ++i)
    if (UmbDistance2D(P(long(i) - 1), P(i)) > d / 2 && UmbCornerClass(points, i) < 1) start = i;
  if (start < 0) return 0;
  // The edge A→B shifted to its right (the outside of a counter-clockwise polygon).
  const auto offset = [d](const UmbPoint2& a, const UmbPoint2& b, UmbPoint2* s0, UmbPoint2* s1) {
    const double length = UmbDistance2D(a, b);
    const double nx = (b.y - a.y) / length, ny = -(b.x - a.x) / length;
    *s0 = {a.x + nx * d, a.y + ny * d};
    *s1 = {b.x + nx * d, b.y + ny * d};
  };
  std::uint32_t r = 0;
  const auto put = [&](std::int16_t kind, const UmbPoint2& p) {
    if (r + 1 < capacity) path[r++] = {kind, p.x, p.y};
  };
  UmbPoint2 s0, s1;
  offset(P(start - 1), P(start), &s0, &s1);
  put(1, s0);
  for (std::uint32_t k = 1; k <= n; ++k) {
    const long i = start + long(k);
    const UmbPoint2 a = P(i - 1), b = P(i);
    if (UmbDistance2D(a, b) == 0) continue;
    UmbPoint2 t0, t1, x;
    offset(a, b, &t0, &t1);
    const double theta = UmbCornerAngle(points, std::uint32_t(((i - 1) % long(n) + long(n)) % long(n)));
    const bool crossing = UmbLineIntersection(s0, s1, t0, t1, &x);
    if (crossing && UmbInSegmentBox(s0, s1, x, 0.0) && UmbInSegmentBox(t0, t1, x, 0.0)) {
      put(2, x);  // the boundary turns inwards
    } else if (crossing && std::fabs(theta - M_PI) < tau) {
      put(2, x);  // nearly straight
    } else if (!crossing && gUmb.parallelFlag) {
      put(2, {0.5 * (s1.x + t0.x), 0.5 * (s1.y + t0.y)});
    } else {
      // The boundary turns outwards: an arc about the corner.
      put(2, s1);
      if (UmbDistance2D(s1, t0) > 0.0001) {
        put(11, a);
        put(1, t0);
      }
    }
    s0 = t0;
    s1 = t1;
  }
  // Closing: the first and the last straight pieces meet where they cross.
  if (r >= 3 && path[r - 1].kind == 2) {
    UmbPoint2 x;
    if (UmbSegmentIntersection({path[0].x, path[0].y}, {path[1].x, path[1].y}, {path[r - 2].x, path[r - 2].y},
                               {path[r - 1].x, path[r - 1].y}, &x)) {
      path[r - 1].x = path[0].x = x.x;
      path[r - 1].y = path[0].y = x.y;
    }
  }
  path[r++] = {0, 0, 0};
  *count = r;
  return 1;
}

// ---- Cutting loops ----

namespace {

// One element of a path: a line (one record) or an arc (its centre record and its end record).
struct Element {
  bool arc = false;
  std::uint32_t first = 0;  // its first record (the centre of an arc)
  std::uint32_t end = 0;    // its end record
};

// The element starting at record k, or false at the end of the path.
bool ElementAt(const UmbPathRecord* path, std::uint32_t count, std::uint32_t k, Element* e) {
  if (k + 1 >= count || path[k].kind == 0) return false;
  if (path[k].kind == 11 || path[k].kind == 12) {
    if (k + 2 >= count) return false;
    *e = {true, k, k + 1};
    return true;
  }
  *e = {false, k, k};
  return true;
}

UmbPoint2 At(const UmbPathRecord* path, std::uint32_t k) { return {path[k].x, path[k].y}; }

// How far from its start an arc sweeps counter-clockwise.
double Sweep(const UmbPathRecord* path, const Element& e) {
  return UmbAngleBetween(At(path, e.first - 1), At(path, e.end), At(path, e.first));
}

// Where elements a and b meet, by the rules of the loop cut.
bool Meet(const UmbPathRecord* path, const Element& a, const Element& b, UmbPoint2* x) {
  const UmbPoint2 as = At(path, a.first - 1), ae = At(path, a.end), bs = At(path, b.first - 1), be = At(path, b.end);
  int count = 0;
  if (!a.arc && !b.arc) {
    count = UmbSegmentIntersection(as, ae, bs, be, x);
  } else if (!a.arc) {
    UmbSegmentArcIntersection(&count, bs, be, At(path, b.first), as, ae, x);
    if (count && UmbAngleBetween(bs, *x, At(path, b.first)) > M_PI) count = 0;
  } else if (!b.arc) {
    UmbSegmentArcIntersection(&count, as, ae, At(path, a.first), bs, be, x);
    if (count && UmbAngleBetween(as, *x, At(path, a.first)) > M_PI) count = 0;
  } else {
    UmbArcArcIntersection(&count, as, ae, At(path, a.first), bs, be, At(path, b.first), x);
    if (count == 2) count = 0;
  }
  if (count && b.arc && Sweep(path, b) > M_PI) count = 0;
  return count != 0;
}

void RemoveRecords(UmbPathRecord* path, std::uint32_t* count, std::uint32_t from, std::uint32_t n) {
  if (n == 0) return;
  std::memmove(path + from, path + from + n, std::size_t(*count - from - n) * sizeof(UmbPathRecord));
  *count -= n;
}

}  // namespace

void UmbRemoveOffsetLoops(UmbPathRecord* path, std::uint32_t* count) {
  Element a;
  for (std::uint32_t ka = 1; ElementAt(path, *count, ka, &a); ka = a.end + 1) {
    if (path[a.end + 1].kind == 0) break;
    Element next;
    if (!ElementAt(path, *count, a.end + 1, &next)) break;
    Element b;
    for (std::uint32_t kb = next.end + 1; ElementAt(path, *count, kb, &b); kb = b.end + 1) {
      UmbPoint2 x;
      if (!Meet(path, a, b, &x)) continue;
      if (a.first == 1 && UmbSamePoint(x, At(path, 0))) continue;  // the closing touch
      if (UmbPointInSitePolygon(x) != 0) continue;
      const std::uint32_t iA = a.end, iB = b.end, c = *count;
      if (iB - iA < c + iA - iB) {
        // The loop is the stretch from A to B: A now ends at X and B starts there.
        path[iA].x = x.x;
        path[iA].y = x.y;
        const std::uint32_t removed = b.first - iA - 1;
        RemoveRecords(path, count, iA + 1, removed);
        b.first -= removed;
        b.end -= removed;
      } else {
        // The loop is the rest of the path: what stays runs from X through A and B back to X.
        path[iB].x = x.x;
        path[iB].y = x.y;
        path[iB + 1] = {0, 0, 0};
        *count = iB + 2;
        const std::uint32_t startA = a.first - 1;
        RemoveRecords(path, count, 0, startA);
        path[0] = {1, x.x, x.y};
        a.first -= startA;
        a.end -= startA;
        b.first -= startA;
        b.end -= startA;
      }
    }
  }
}

// ---- Emitting ----

void UmbRecordPathElement(int kind, const UmbPoint2& point) {
  const std::uint8_t flag = std::uint8_t(kind);
  const double values[3] = {point.x, point.y, 0};
  UmbWriteFlagRecords(&flag, 1, 1);
  UmbWriteValueRecords(values, sizeof values, 1);
}

void UmbPathMoveTo(double x, double y) {
  const UmbPoint3 p{x, y, 0};
  UmbEmitPolyline(1, &p);
  UmbRecordPathElement(1, {x, y});
}

void UmbPathLineTo(double x, double y) {
  const UmbPoint3 p{x, y, 0};
  UmbEmitPolyline(2, &p);
  UmbRecordPathElement(2, {x, y});
}

void UmbPathArc(double cx, double cy, double radius, double startAngle, double endAngle, int direction) {
  const UmbPoint3 centre{cx, cy, 0};
  UmbEmitMark(&centre, radius, startAngle, endAngle, direction);
  UmbRecordPathElement(5, {cx, cy});
  const double values[3] = {radius, startAngle, endAngle};
  UmbWriteValueRecords(values, sizeof values, 1);
  const std::uint8_t clockwise = direction < 0 ? 1 : 0;
  UmbWriteFlagRecords(&clockwise, 1, 1);
}

int UmbEmitPath(const UmbPathRecord* path) {
  for (std::uint32_t k = 0; path[k].kind != 0; ++k) {
    const UmbPathRecord& r = path[k];
    if (r.kind == 1) {
      UmbPathMoveTo(r.x, r.y);
    } else if (r.kind == 2) {
      UmbPathLineTo(r.x, r.y);
    } else if ((r.kind == 11 || r.kind == 12) && k > 0 && path[k + 1].kind != 0) {
      const UmbPathRecord &s = path[k - 1], &e = path[k + 1];
      const auto angle = [&](const UmbPathRecord& p) {
        const double dx = p.x - r.x, dy = p.y - r.y;
        return std::fabs(dx) < gUmb.eps && std::fabs(dy) < gUmb.eps ? 0.0 : std::atan2(dy, dx);
      };
      UmbPathArc(r.x, r.y, std::hypot(s.x - r.x, s.y - r.y), angle(s), angle(e), r.kind == 11 ? 1 : -1);
    }
  }
  return 1;
}

std::FILE* UmbOutputPath(int mode, const UmbPathRecord* path, std::FILE* stream) {
  if (mode != 2) UmbEmitPath(path);
  return stream;
}

// ---- Corners, intersections and the site test ----

double UmbCornerAngle(const UmbPoint2* points, std::uint32_t i) {
  const std::uint32_t n = gSite.count;
  return UmbAngleBetween(points[(i + 1) % n], points[(i + n - 1) % n], points[i]);
}

int UmbCornerClass(const UmbPoint2* points, std::uint32_t i) {
  const double theta = UmbCornerAngle(points, i), eps = gUmb.eps;
  if (theta - 3 * M_PI / 2 > eps) return 4;
  if (theta - 3 * M_PI / 2 >= -eps) return 3;
  if (theta - M_PI > eps) return 2;
  if (theta - M_PI >= -eps) return 1;
  if (theta - M_PI / 2 > eps) return 0;
  if (theta - M_PI / 2 >= -eps) return -1;
  return -2;
}

namespace {

// Whether p lies on the counter-clockwise arc from start to end about centre.
bool OnArc(const UmbPoint2& p, const UmbPoint2& start, const UmbPoint2& end, const UmbPoint2& centre) {
  if (UmbSamePoint(p, start) || UmbSamePoint(p, end)) return true;
  UmbPoint2 min, max;
  const int within = UmbArcBox(start, end, centre, &min, &max);
  const double g = gUmb.eps;
  const bool inBox = p.x >= min.x - g && p.x <= max.x + g && p.y >= min.y - g && p.y <= max.y + g;
  return within ? inBox : !inBox;
}

void FirstThatCounts(int* count, const UmbPoint2 points[2], int found, UmbPoint2* x,
                     const std::function<bool(const UmbPoint2&)>& counts) {
  int n = 0;
  for (int i = 0; i < found; ++i)
    if (counts(points[i]) && n++ == 0) *x = points[i];
  *count = n;
}

}  // namespace

void UmbSegmentArcIntersection(int* count, const UmbPoint2& start, const UmbPoint2& end, const UmbPoint2& centre,
                               const UmbPoint2& a, const UmbPoint2& b, UmbPoint2* x) {
  UmbPoint2 points[2];
  int found = 0;
  UmbLineCircleIntersection(&found, start, centre, a, b, points);
  FirstThatCounts(count, points, found, x, [&](const UmbPoint2& p) {
    return UmbInSegmentBox(a, b, p, gUmb.eps) && OnArc(p, start, end, centre);
  });
}

void UmbArcArcIntersection(int* count, const UmbPoint2& start1, const UmbPoint2& end1, const UmbPoint2& centre1,
                           const UmbPoint2& start2, const UmbPoint2& end2, const UmbPoint2& centre2, UmbPoint2* x) {
  UmbPoint2 points[2];
  int found = 0;
  UmbCircleCircleIntersection(&found, start1, centre1, start2, centre2, points);
  FirstThatCounts(count, points, found, x, [&](const UmbPoint2& p) {
    return OnArc(p, start1, end1, centre1) && OnArc(p, start2, end2, centre2);
  });
}

int UmbPointInSitePolygon(const UmbPoint2& p) {
  const UmbLevel& box = gSite.box;
  const double g = gUmb.eps;
  if (p.x < box.minX - g || p.x > box.maxX + g || p.y < box.minY - g || p.y > box.maxY + g) return 0;
  const UmbPoint2* points = gSite.points;
  return UmbRingContains(p, gSite.count, [points](std::uint32_t i) { return points[i]; });
}

}  // namespace shadowlib
