// Sections: the point frame; clipping an edge to the period; the ends against the sun; the
// solvers; the point's intervals and the raised buildings.
#include "UmbPointShadow.h"

#include <cmath>
#include <utility>

#include "UmbCalculations.h"
#include "UmbIntervals.h"
#include "UmbModule.h"
#include "UmbPlaneGeometry.h"
#include "UmbSun.h"

namespace shadowlib {

namespace {

constexpr double kTolerance = 0.0001;

struct PointFrame {
  double cosN = 1, sinN = 0, px = 0, py = 0;
} gFrame;

// The edge being solved: its ends in the point frame, the end-side flags (bit 0: a lies on the
// morning side, its pseudo-angle below 0; bit 1 the same for b), the piece a split set aside, the
// ends' times and the crossings with the sun's path between them.
struct CurrentEdge {
  UmbEdgeEnd a, b;
  unsigned sides = 0;
  UmbEdgeEnd a2, b2;
  unsigned sides2 = 0;
  std::int32_t tA = 0, tB = 0;
  std::int32_t crossing[2] = {0, 0};
} gEdge;

UmbEdgeEnd ToFrame(double x, double y, double z) {
  const double dx = x - gFrame.px, dy = y - gFrame.py;
  return {gFrame.cosN * dx + gFrame.sinN * dy, -gFrame.sinN * dx + gFrame.cosN * dy, z};
}

double PseudoAngle(const UmbEdgeEnd& e) { return UmbDirectionPseudoAngle(e.x, e.y); }

bool Within(double p) { return gUmb.sun.azStart <= p && p <= gUmb.sun.azEnd; }

}  // namespace

// ---- The point frame ----

void UmbSetNorthRotation() {
  gFrame.cosN = std::cos(gUmb.north);
  gFrame.sinN = std::sin(gUmb.north);
}

void UmbSetPointOffset(double x, double y) {
  gFrame.px = x;
  gFrame.py = y;
}

// ---- Clipping an edge to the period ----

namespace {

// Where the edge's line meets the direction line x' = ratio·y' (for an edge of constant x', at
// y' = x'/ratio), its height interpolated along the edge; false when the lines do not meet.
bool DirectionCrossing(double ratio, UmbEdgeEnd* x) {
  const UmbEdgeEnd &a = gEdge.a, &b = gEdge.b;
  const double dx = b.x - a.x, dy = b.y - a.y;
  if (dx == 0) {
    if (ratio == 0 || dy == 0) return false;
    x->x = a.x;
    x->y = a.x / ratio;
    x->z = a.z + (x->y - a.y) / dy * (b.z - a.z);
    return true;
  }
  const double denominator = ratio * dy - dx;
  if (denominator == 0) return false;
  x->y = (a.x * dy - a.y * dx) / denominator;
  x->x = x->y * ratio;
  x->z = a.z + (x->x - a.x) / dx * (b.z - a.z);
  return true;
}

bool InEdgeBox(const UmbEdgeEnd& x) {
  const UmbEdgeEnd &a = gEdge.a, &b = gEdge.b;
  return x.x >= std::fmin(a.x, b.x) - kTolerance && x.x <= std::fmax(a.x, b.x) + kTolerance &&
         x.y >= std::fmin(a.y, b.y) - kTolerance && x.y <= std::fmax(a.y, b.y) + kTolerance;
}

unsigned SideBit(double pseudoAngle, unsigned bit) { return pseudoAngle < 0 ? bit : 0; }

// The piece between one period crossing and the end that lies within the period's directions:
// code 2 for the start crossing (it becomes a), 4 for the end crossing (it becomes b); 0 when
// neither end lies within.
int KeepPiece(const UmbEdgeEnd& crossing, bool start, double pa, double pb) {
  const bool bWithin = Within(pb), aWithin = Within(pa);
  if (!aWithin && !bWithin) return 0;
  const UmbEdgeEnd kept = bWithin ? gEdge.b : gEdge.a;
  const double keptAngle = bWithin ? pb : pa;
  if (start) {
    gEdge.a = crossing;
    gEdge.b = kept;
    gEdge.sides = SideBit(gUmb.sun.azStart, 1) | SideBit(keptAngle, 2);
    return 2;
  }
  gEdge.a = kept;
  gEdge.b = crossing;
  gEdge.sides = SideBit(keptAngle, 1) | SideBit(gUmb.sun.azEnd, 2);
  return 4;
}

}  // namespace

int UmbClipEdgeToPeriod(double ax, double ay, double az, double bx, double by, double bz) {
  const UmbSunTerms& sun = gUmb.sun;
  gEdge.a = ToFrame(ax, ay, az);
  gEdge.b = ToFrame(bx, by, bz);
  UmbEdgeEnd &a = gEdge.a, &b = gEdge.b;
  if (a.y == 0 && b.y == 0) return 0;
  if (sun.periodFlags == 3 && a.y >= 0 && b.y >= 0) return 0;  // behind the point, away from the sun
  const auto atPoint = [](const UmbEdgeEnd& e) { return std::fabs(e.x) < kTolerance && std::fabs(e.y) < kTolerance; };
  if (atPoint(a) || atPoint(b)) return 0;
  if (std::fabs(a.x) < kTolerance && std::fabs(b.x) < kTolerance) return 0;
  double pa = PseudoAngle(a), pb = PseudoAngle(b);
  if (pa == pb) return 0;  // the edge points at the point
  if (pa > pb) {
    std::swap(a, b);
    std::swap(pa, pb);
  }
  gEdge.sides = SideBit(pa, 1) | SideBit(pb, 2);
  if (pb < sun.azStart || pa >= sun.azEnd) return 0;
  if (sun.periodFlags != 3) return UmbClipEdgeAcrossSeam(pa, pb);
  if (pa >= sun.azStart && pb <= sun.azEnd) return 1;
  // Cut by the period's bounding directions, on the sun's side.
  UmbEdgeEnd start, end;
  const bool hasStart = DirectionCrossing(sun.ratioStart, &start) && start.y < -kTolerance && InEdgeBox(start);
  const bool hasEnd = DirectionCrossing(sun.ratioEnd, &end) && end.y < -kTolerance && InEdgeBox(end);
  if (hasStart && hasEnd) {
    gEdge.a = start;
    gEdge.b = end;
    gEdge.sides = SideBit(sun.azStart, 1) | SideBit(sun.azEnd, 2);
    return 6;
  }
  if (hasStart) return KeepPiece(start, true, pa, pb);
  if (hasEnd) return KeepPiece(end, false, pa, pb);
  return 0;
}

int UmbClipEdgeAcrossSeam(double pa, double pb) {
  const UmbSunTerms& sun = gUmb.sun;
  UmbEdgeEnd &a = gEdge.a, &b = gEdge.b;
  if (b.x - a.x == 0) {
    if (sun.azStart <= pa && pb <= sun.azEnd) return 1;
    const double dy = b.y - a.y;
    const auto moved = [&](UmbEdgeEnd* e, double ratio) {
      if (ratio == 0 || dy == 0) return false;
      const double y = a.x / ratio;
      e->z = a.z + (y - a.y) / dy * (b.z - a.z);
      e->y = y;
      return true;
    };
    if (pa < sun.azStart) return moved(&a, sun.ratioStart) ? 2 : 0;
    if (pb > sun.azEnd) return moved(&b, sun.ratioEnd) ? 4 : 0;
    return 0;
  }
  // The crossings with the bounding directions on the sun's side (east of the point for a
  // morning direction, west for an afternoon one).
  UmbEdgeEnd start, end;
  const bool hasStart = DirectionCrossing(sun.ratioStart, &start) && start.x * sun.azStart < 0 && InEdgeBox(start);
  const bool hasEnd = DirectionCrossing(sun.ratioEnd, &end) && end.x * sun.azEnd < 0 && InEdgeBox(end);
  if (hasStart && hasEnd) {
    // The edge runs round the back of the point: the piece from the start direction to a, and
    // (set aside) the piece from b to the end direction.
    gEdge.a2 = b;
    gEdge.b2 = end;
    gEdge.sides2 = 0;
    const UmbEdgeEnd oldA = a;
    gEdge.a = start;
    gEdge.b = oldA;
    gEdge.sides = 3;
    return 14;
  }
  if (hasStart) return KeepPiece(start, true, pa, pb);
  if (hasEnd) return KeepPiece(end, false, pa, pb);
  return sun.azStart <= pa && pb <= sun.azEnd ? 1 : 0;
}

// ---- The ends against the sun ----

namespace {

// The sine of an end's elevation seen from the point.
double ElevationSine(const UmbEdgeEnd& e) {
  const double length = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
  return length > 0 ? e.z / length : 0;
}

// The sine of the sun's altitude when it stands in the end's direction.
double SunInDirection(const UmbEdgeEnd& e, bool north) {
  const double horizontal = e.x * e.x + e.y * e.y;
  const double x = horizontal > 0 ? e.x * e.x / horizontal : 0;
  return north && e.y > 0 ? UmbShadowRootMinus(x) : UmbShadowRootPlus(x);
}

int CompareEnds(int code, double* sunA, double* sunB, bool north) {
  *sunA = code & 2 ? gUmb.sun.sinAltStart : SunInDirection(gEdge.a, north);
  *sunB = code & 4 ? gUmb.sun.sinAltEnd : SunInDirection(gEdge.b, north);
  const bool a = ElevationSine(gEdge.a) > *sunA, b = ElevationSine(gEdge.b) >= *sunB;
  if (a && b) return 1;
  if (a) return 3;
  return b ? 2 : 0;
}

// The time at which the sun stands in an end's direction: the period's bound for a replaced end.
std::int32_t EndTime(double sun, bool morning, bool replaced, std::int32_t bound) {
  if (replaced) return bound;
  const double t = std::acos(UmbCosHourAngle(sun)) * gUmb.sun.msPerRadian;
  return UmbWholeI32(morning ? -t : t);
}

void SetEndTimes(int code, double sunA, double sunB) {
  gEdge.tA = EndTime(sunA, gEdge.sides & 1, code & 2, gUmb.sun.startMs);
  gEdge.tB = EndTime(sunB, gEdge.sides & 2, code & 4, gUmb.sun.endMs);
}

int ProjectEnd(const UmbEdgeEnd& e, double* u, double* v, bool north) {
  const UmbSunTerms& s = gUmb.sun;
  const double d = e.y == 0 ? 1e-15 : -e.y;
  const double k = e.z / d;
  double q = s.cosLat - k * s.sinLat;
  int degenerate = 0;
  if (q == 0) {
    q = 1e-15;
    degenerate = 1;
  }
  const double r = 1 / q;
  *u = r * -e.x / d;
  const double lift = k * r + s.sinLat;
  *v = std::sqrt((r - s.cosLat) * (r - s.cosLat) + lift * lift);
  if (lift < 0) *v = -*v;
  if (north) {
    *u = -*u;
    *v = -*v;
  }
  return degenerate;
}

}  // namespace

int UmbCompareEndsWithSun(int code, double* sunA, double* sunB) { return CompareEnds(code, sunA, sunB, false); }
int UmbCompareEndsWithSunNorth(int code, double* sunA, double* sunB) { return CompareEnds(code, sunA, sunB, true); }
int UmbProjectEnd(const UmbEdgeEnd& e, double* u, double* v) { return ProjectEnd(e, u, v, false); }
int UmbProjectEndNorth(const UmbEdgeEnd& e, double* u, double* v) { return ProjectEnd(e, u, v, true); }

int UmbSunPathCrossings(double ua, double va, double ub, double vb) {
  const double W = gUmb.sun.W, ms = gUmb.sun.msPerRadian;
  double t1, t2;
  if (va != vb && ua != ub) {
    const double m = (vb - va) / (ub - ua), c0 = va - m * ua;
    const double D = (m * c0) * (m * c0) - (c0 * c0 - W) * (m * m + 1);
    if (!(D > 0)) return 0;
    const double u1 = (-m * c0 - std::sqrt(D)) / (m * m + 1), u2 = (-m * c0 + std::sqrt(D)) / (m * m + 1);
    t1 = std::atan2(u1, m * u1 + c0);
    t2 = std::atan2(u2, m * u2 + c0);
  } else if (va == vb) {
    const double D = W - va * va;
    if (!(D > 0)) return 0;
    t1 = std::atan2(-std::sqrt(D), va);
    t2 = std::atan2(std::sqrt(D), va);
  } else {
    const double D = W - ua * ua;
    if (!(D > 0)) return 0;
    t1 = std::atan2(ua, -std::sqrt(D));
    t2 = std::atan2(ua, std::sqrt(D));
  }
  int n = 0;
  for (double t : {t1, t2}) {
    const std::int32_t ti = UmbWholeI32(t * ms);
    if (gEdge.tA < ti && ti < gEdge.tB) gEdge.crossing[n++] = ti;
  }
  return n;
}

// ---- The solvers ----

void UmbEdgeSunNegative(int code) {
  double sunA, sunB;
  const int r = UmbCompareEndsWithSun(code, &sunA, &sunB);
  if (r == 0) return;
  SetEndTimes(code, sunA, sunB);
  double ua, va, ub, vb;
  const int degenerateA = UmbProjectEnd(gEdge.a, &ua, &va), degenerateB = UmbProjectEnd(gEdge.b, &ub, &vb);
  const int n = UmbSunPathCrossings(ua, va, ub, vb);
  if (r == 1) {
    if (!(degenerateA && degenerateB) && n > 1) {
      UmbInsertInterval(gEdge.tA, gEdge.crossing[0]);
      UmbInsertInterval(gEdge.crossing[1], gEdge.tB);
    } else {
      UmbInsertInterval(gEdge.tA, gEdge.tB);
    }
    return;
  }
  if (n == 0) return;
  if (r == 2)
    UmbInsertInterval(gEdge.crossing[0], gEdge.tB);
  else
    UmbInsertInterval(gEdge.tA, gEdge.crossing[0]);
}

namespace {

void PositivePiece(int code) {
  double sunA, sunB;
  const int r = UmbCompareEndsWithSunNorth(code, &sunA, &sunB);
  SetEndTimes(code, sunA, sunB);
  if (r == 1) {
    UmbInsertInterval(gEdge.tA, gEdge.tB);
    return;
  }
  double ua, va, ub, vb;
  const int degenerateA = UmbProjectEndNorth(gEdge.a, &ua, &va), degenerateB = UmbProjectEndNorth(gEdge.b, &ub, &vb);
  const int n = UmbSunPathCrossings(ua, va, ub, vb);
  if (r == 0) {
    if (!degenerateA && !degenerateB && n == 2) UmbInsertInterval(gEdge.crossing[0], gEdge.crossing[1]);
  } else if (n > 0) {
    if (r == 2)
      UmbInsertInterval(gEdge.crossing[0], gEdge.tB);
    else
      UmbInsertInterval(gEdge.tA, gEdge.crossing[0]);
  }
}

}  // namespace

void UmbEdgeSunPositive(int code) {
  if (!(code & 8)) {
    PositivePiece(code);
    return;
  }
  gEdge.sides = 3;
  PositivePiece(2);
  gEdge.a = gEdge.a2;
  gEdge.b = gEdge.b2;
  gEdge.sides = 0;
  PositivePiece(4);
}

void UmbEdgeSunZero(int code) {
  double sunA, sunB;
  const int r = UmbCompareEndsWithSun(code, &sunA, &sunB);
  if (r == 0) return;
  SetEndTimes(code, sunA, sunB);
  if (r == 1) {
    UmbInsertInterval(gEdge.tA, gEdge.tB);
    return;
  }
  // The sun's path is a straight line in the point frame: where the edge meets it.
  const UmbEdgeEnd &a = gEdge.a, &b = gEdge.b;
  const double W = gUmb.sun.sinLat / gUmb.sun.cosLat;
  const double dz = b.z - a.z, dy = b.y - a.y;
  double x, y;
  if (dz == 0) {
    if (dy == 0) return;  // level and parallel to the path
    y = -a.z * W;
    x = (y - a.y) * (b.x - a.x) / dy + a.x;
  } else {
    const double denominator = dz * W + dy;
    if (denominator == 0 || W == 0) return;
    y = ((dz * a.y - dy * a.z) * W) / denominator;
    x = (-(y / W) - a.z) * (b.x - a.x) / dz + a.x;
  }
  const double horizontal = x * x + y * y;
  if (!(horizontal > 0)) return;
  const double t = std::acos(UmbCosHourAngle(UmbShadowRootPlus(x * x / horizontal))) * gUmb.sun.msPerRadian;
  const std::int32_t tc = UmbWholeI32(x > 0 ? -t : t);
  if (r == 3)
    UmbInsertInterval(gEdge.tA, tc);
  else
    UmbInsertInterval(tc, gEdge.tB);
}

// ---- The point's intervals and the raised buildings ----

namespace {

// The clipped edge's intervals into the current list, by the declination's sign.
void Solve(int code) {
  if (code == 0) return;
  if (gUmb.sun.declinationSign < 0)
    UmbEdgeSunNegative(code);
  else if (gUmb.sun.declinationSign > 0)
    UmbEdgeSunPositive(code);
  else
    UmbEdgeSunZero(code);
}

const UmbWallVertex& WallVertex(const UmbPolygonRec& polygon, std::uint32_t i) {
  return gUmb.model.wallVertices[polygon.firstVertex + (i == polygon.vertexCount ? 0 : i)];
}

// The side of the point to the edge a→b: 1 left, -1 right, 0 on its line.
int PointSide(const UmbWallVertex& a, const UmbWallVertex& b) {
  return UmbSign((b.x - a.x) * (gFrame.py - a.y) - (b.y - a.y) * (gFrame.px - a.x));
}

// A raised building wholly above the level: its top face, then its sides.
void RaisedAbove(const UmbPolygonRec& polygon, double h) {
  const std::uint32_t n = polygon.vertexCount;
  if (n >= 3) {
    const UmbPoint3 plane[3] = {{WallVertex(polygon, 0).x, WallVertex(polygon, 0).y, WallVertex(polygon, 0).zHigh},
                                {WallVertex(polygon, 1).x, WallVertex(polygon, 1).y, WallVertex(polygon, 1).zHigh},
                                {WallVertex(polygon, 2).x, WallVertex(polygon, 2).y, WallVertex(polygon, 2).zHigh}};
    UmbFacePlane(plane);
    const int side = UmbSideOfFacePlane({gFrame.px, gFrame.py, h});
    if (side != 0) {
      bool inside = true;
      for (std::uint32_t i = 0; i < n; ++i) inside = inside && PointSide(WallVertex(polygon, i), WallVertex(polygon, i + 1)) > 0;
      const int mode = side > 0 ? 1 : inside ? 3 : 2;
      UmbClearIntervalList(1);
      UmbClearIntervalList(2);
      for (std::uint32_t i = 0; i < n; ++i) {
        const UmbWallVertex &a = WallVertex(polygon, i), &b = WallVertex(polygon, i + 1);
        const int s = PointSide(a, b);
        if (s == 0 || (a.zHigh < h && b.zHigh < h)) continue;
        UmbSelectIntervalList(s > 0 ? 1 : 2);
        Solve(UmbClipEdgeToPeriod(a.x, a.y, a.zHigh - h, b.x, b.y, b.zHigh - h));
      }
      UmbCombineIntervalLists(mode);
    }
  }
  // Each side shades while the sun stands below its top edge and above its bottom edge.
  for (std::uint32_t i = 0; i < n; ++i) {
    const UmbWallVertex &a = WallVertex(polygon, i), &b = WallVertex(polygon, i + 1);
    const int s = PointSide(a, b);
    if (s == 0) continue;
    UmbClearIntervalList(1);
    UmbClearIntervalList(2);
    if (a.zHigh >= h || b.zHigh >= h) {
      UmbSelectIntervalList(s >= 0 ? 2 : 1);
      Solve(UmbClipEdgeToPeriod(a.x, a.y, a.zHigh - h, b.x, b.y, b.zHigh - h));
    }
    if (!(a.zLow <= h && b.zLow <= h)) {
      UmbSelectIntervalList(s >= 1 ? 1 : 2);
      Solve(UmbClipEdgeToPeriod(a.x, a.y, a.zLow - h, b.x, b.y, b.zLow - h));
    }
    UmbCombineIntervalLists(s >= 1 ? 2 : 1);
  }
}

}  // namespace

void UmbRaisedIntervals() {
  const UmbGeometry& m = gUmb.model;
  if (!gUmb.wallClass) return;
  const double h = gUmb.wallCutHeight;
  for (std::uint32_t w = 0; w < m.wallPolygonCount; ++w) {
    const UmbPolygonRec& polygon = m.wallPolygons[w];
    switch (gUmb.wallClass[w]) {
      case 0:
        break;
      case 1:
        RaisedAbove(polygon, h);
        break;
      default: {
        UmbSelectIntervalList(0);
        const std::uint32_t n = polygon.vertexCount;
        const auto point = [&](std::uint32_t i) { return UmbPoint2{WallVertex(polygon, i).x, WallVertex(polygon, i).y}; };
        if (n >= 3 && UmbRingContains({gFrame.px, gFrame.py}, n, point) != 0) {
          UmbInsertInterval(gUmb.sun.startMs, gUmb.sun.endMs);
          break;
        }
        for (std::uint32_t i = 0; i < n; ++i) {
          const UmbWallVertex &a = WallVertex(polygon, i), &b = WallVertex(polygon, i + 1);
          if (a.zHigh >= h || b.zHigh >= h) Solve(UmbClipEdgeToPeriod(a.x, a.y, a.zHigh - h, b.x, b.y, b.zHigh - h));
        }
      }
    }
  }
  UmbSelectIntervalList(0);
}

std::uint32_t UmbPointShadowIntervals(double x, double y) {
  UmbSetPointOffset(x, y);
  UmbSelectIntervalList(0);
  UmbClearIntervalList(0);
  for (std::uint32_t f = 0; f < gUmb.cutPolygonCount; ++f) {
    const UmbPolygonRec& polygon = gUmb.cutPolygons[f];
    const UmbFaceVertex* v = gUmb.cutVertices + polygon.firstVertex;
    for (std::uint32_t i = 0; i < polygon.vertexCount; ++i) {
      const UmbFaceVertex &p = v[i], &c = v[i + 1 == polygon.vertexCount ? 0 : i + 1];
      if (p.side == 1 || c.side == 1) Solve(UmbClipEdgeToPeriod(p.x, p.y, p.z, c.x, c.y, c.z));
    }
  }
  UmbRaisedIntervals();
  return UmbIntervalCount(0);
}

std::uint32_t UmbPointIntervalsForEntry(double x, double y) {
  UmbSetNorthRotation();
  return UmbPointShadowIntervals(x, y);
}

}  // namespace shadowlib
