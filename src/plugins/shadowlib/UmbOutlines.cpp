// Sections: the run; faces; raised polygons; committing and emitting.
#include "UmbOutlines.h"

#include <cmath>

#include "UmbCalculations.h"
#include "UmbErrorLog.h"
#include "UmbLibrary.h"
#include "UmbMergeStore.h"
#include "UmbModule.h"
#include "UmbPlaneGeometry.h"
#include "UmbSun.h"
#include "UmbTracer.h"

namespace shadowlib {

namespace {

// Draws the combined shadow outline of the model for each listed time and each drawn level. Every
// face and wall polygon is turned into closed chains for the tracer, one or more for each edge,
// and the boundary traced from them goes into the merge store, which yields the outline sent to
// the pen. The projection reads this height and the sun terms in gUmb, so both must be set before
// any polygon is handled. The tracer is started and ended for each polygon, while the merge store
// is cleared for each level and freed at the end of the run.
double gLevelHeight = 0;  // the height of the level being drawn

// The shadow of a point at height z above the level.
UmbPoint2 ShadowOf(double x, double y, double z) { return {x + gUmb.sun.shadowDx * z, y + gUmb.sun.shadowDy * z}; }

// Points to the tracer: the code of the first, then of each following one.
bool Chain(std::initializer_list<std::pair<int, UmbPoint2>> points) {
  for (const auto& [code, p] : points)
    if (UmbTracerAddPoint(code, &p) < 0) return false;
  return true;
}

// How many levels are drawn: all when their heights differ anywhere, else the first.
std::uint32_t LevelsDrawn() {
  if (!gUmb.levels) return 0;
  if (gUmb.levelCount <= 1) return gUmb.levelCount;
  // Comparing neighbours is enough, since a list with any difference has two unequal neighbours:
  // heights 0, 0, 4 draw three levels, and 4, 4, 4 draw one.
  for (std::uint32_t i = 1; i < gUmb.levelCount; ++i)
    if (gUmb.levels[i].height != gUmb.levels[i - 1].height) return gUmb.levelCount;
  return 1;
}

// One level at the current time: every polygon's shadow into the merge store, merged and sent.
// False on any failure (what the polygon work held is freed).
bool DrawLevel(std::uint32_t level, std::uint32_t drawn) {
  if (!UmbUseLevelArea(level, 1)) return false;
  gLevelHeight = gUmb.levels[level].height;
  UmbMergeStore(1);
  const UmbGeometry& m = gUmb.model;
  for (std::uint32_t f = 0; f < m.facePolygonCount; ++f) {
    if (UmbTracer(-1) != 0) return false;
    const bool ok = UmbFaceShadowEdges(f) && UmbCommitShadowPolygon() == 0;
    // Called before the result is tested, so a failed polygon also ends its tracer run.
    UmbTracer(1);
    if (!ok) return false;
  }
  for (std::uint32_t w = 0; w < m.wallPolygonCount; ++w) {
    if (UmbTracer(-1) != 0) return false;
    const int r = UmbWallShadowEdges(w);
    // A result of 1 means that nothing of the wall polygon rises above the level, so it adds
    // neither shadow nor footprint; -1 fails the level.
    const bool ok = r == 1 || (r == 0 && UmbCommitShadowPolygon() == 0 && UmbAddWallFootprint(w) == 0);
    UmbTracer(1);
    if (!ok) return false;
  }
  // Merging waits until all polygons of the level are in, as any of them can hide edges of any
  // other.
  if (UmbMergeStore(0) != 0) return false;
  if (!UmbEmitOutline(drawn)) return false;
  // The copy is released after the output, because clipping reads the level's area points. After
  // an early return the run's own tear-down releases it.
  UmbUseLevelArea(0, -1);
  return true;
}

}  // namespace

// ---- The run ----

int UmbRunOutlines() {
  UmbStartPen();
  return UmbCalcOutlineRun();
}

int UmbCalcOutlineRun() {
  if (UmbMergeStore(-1) != 0) {
    UmbLogError(UmbGetOpenStream(), 0, 5);
    return 0;
  }
  UmbSunSetup();
  const std::uint32_t drawn = LevelsDrawn();
  const UmbTimeList* times = gUmb.timeLists;
  bool ok = true;
  for (std::uint32_t i = 0; ok && drawn > 0 && times && times->times && i < times->count; ++i) {
    // A copy, because the conversion to decimal hours writes into the record and the list belongs
    // to the caller.
    UmbDms time = times->times[i];
    UmbSetCurrentTime(0, &time);
    UmbSunAt(UmbRecordToDecimal(&time));
    if (gUmb.sun.cotAlt <= 0) continue;  // the sun is not up: nothing to draw at this time
    for (std::uint32_t level = 0; ok && level < drawn; ++level) ok = DrawLevel(level, drawn);
  }
  // Reached after success and failure alike, so nothing of the run stays allocated. An empty time
  // list, or times with the sun down, still ends with 1.
  UmbTracer(1);
  UmbUseLevelArea(0, -1);
  UmbMergeStore(-2);
  return ok ? 1 : 0;
}

// ---- Faces ----

int UmbFaceShadowEdges(std::uint32_t f) {
  // Each edge gives the strip between itself and its shadow as a closed chain; the tracer later
  // joins the strips into one boundary.
  const UmbPolygonRec& polygon = gUmb.model.facePolygons[f];
  const UmbFaceVertex* v = gUmb.model.faceVertices + polygon.firstVertex;
  const std::uint32_t n = polygon.vertexCount;
  if (n == 0) return 1;
  // Works on a copy with the height taken from the level, leaving the model unchanged. A vertex at
  // height 3 over a level at 4 gets z = -1 and side -1.
  const auto lifted = [&](std::uint32_t i) {
    UmbFaceVertex c = v[i];
    c.z -= gLevelHeight;
    c.side = std::int16_t(UmbSign(c.z));
    return c;
  };
  const double dx = gUmb.sun.shadowDx, dy = gUmb.sun.shadowDy;
  // Starting with the last vertex makes the closing edge the first one handled.
  UmbFaceVertex p = lifted(n - 1);
  for (std::uint32_t i = 0; i < n; ++i) {
    const UmbFaceVertex c = lifted(i);
    // The sign tells on which side of the edge the shadow falls, and the chains below use it to
    // run counter-clockwise either way. For the edge (0,0)→(4,0), a shadow of (0,1) per unit
    // height and vertices 2 above the level, it is negative and the chain runs (0,0), (4,0),
    // (4,2), (0,2).
    const int s = UmbSign((c.y - p.y) * dx - (c.x - p.x) * dy);
    const UmbPoint2 P{p.x, p.y}, C{c.x, c.y}, SP = ShadowOf(p.x, p.y, p.z), SC = ShadowOf(c.x, c.y, c.z);
    const bool pAbove = p.side >= 1, cAbove = c.side >= 1;
    UmbPoint2 X{};
    // A vertex exactly on the level counts as not above. X is needed only where the edge passes
    // from one side to the other.
    if (pAbove != cAbove) {
      const UmbFaceVertex x = UmbCrossingPoint(p, c);
      X = {x.x, x.y};
    }
    bool ok = true;
    // With the shadow along the edge, or no end above the level, there is no strip and the edge
    // goes in alone.
    if (s == 0 || (!pAbove && !cAbove)) {
      ok = Chain({{0, P}, {1, C}});
    } else if (!pAbove) {
      // A start exactly on the level coincides with X, so the chain is already closed; only a
      // start below the level needs the extra piece. The other mixed case treats C the same way.
      if (s > 0)
        ok = Chain({{0, X}, {2, SC}, {2, C}, {1, P}}) && (p.side >= 0 || Chain({{1, X}}));
      else
        ok = Chain({{0, P}, {1, C}, {2, SC}, {2, X}}) && (p.side >= 0 || Chain({{1, P}}));
    } else if (!cAbove) {
      if (s > 0)
        ok = Chain({{0, C}, {1, P}, {2, SP}, {2, X}}) && (c.side >= 0 || Chain({{1, C}}));
      else
        ok = Chain({{0, X}, {2, SP}, {2, P}, {1, C}}) && (c.side >= 0 || Chain({{1, X}}));
    } else if (s > 0) {
      ok = Chain({{0, C}, {1, P}, {2, SP}, {2, SC}, {2, C}});
    } else {
      ok = Chain({{0, P}, {1, C}, {2, SC}, {2, SP}, {2, P}});
    }
    if (!ok) return 0;
    p = c;
  }
  return 1;
}

// ---- Raised polygons ----

void UmbLoadWallVertex(std::uint32_t vertex, UmbWallPoint* out) {
  const UmbWallVertex& v = gUmb.model.wallVertices[vertex];
  out->x = v.x;
  out->y = v.y;
  // Heights are relative to the level, so the signs tell which part of the wall stands above it: 0
  // to 9 over a level at 4 becomes -4 to 5.
  out->zLow = v.zLow - gLevelHeight;
  out->zHigh = v.zHigh - gLevelHeight;
  out->signLow = UmbSign(out->zLow);
  out->signHigh = UmbSign(out->zHigh);
}

int UmbWallSegmentPoints(const UmbWallPoint& a, const UmbWallPoint& b, UmbSegmentPoints* out) {
  // Bits 1 and 2 mark the tops of a and b above the level, bits 4 and 8 their feet. Tops at 5 with
  // feet at -1 and 1 give 1 + 2 + 8 = 11, which returns 8 with Y where the foot line passes the
  // level.
  const int flags = (a.signHigh > 0 ? 1 : 0) | (b.signHigh > 0 ? 2 : 0) | (a.signLow > 0 ? 4 : 0) | (b.signLow > 0 ? 8 : 0);
  // An end not above the level keeps its plan position, as if the wall were cut off at the level.
  out->p[0] = flags & 1 ? ShadowOf(a.x, a.y, a.zHigh) : UmbPoint2{a.x, a.y};
  out->p[1] = flags & 2 ? ShadowOf(b.x, b.y, b.zHigh) : UmbPoint2{b.x, b.y};
  out->p[2] = flags & 4 ? ShadowOf(a.x, a.y, a.zLow) : UmbPoint2{a.x, a.y};
  out->p[3] = flags & 8 ? ShadowOf(b.x, b.y, b.zLow) : UmbPoint2{b.x, b.y};
  const auto crossing = [&](double za, double zb, UmbPoint2* x) { UmbCrossingXY(a.x, a.y, za, b.x, b.y, zb, &x->x, &x->y); };
  switch (flags) {
    case 15:
      return 1;
    case 3:
      return 2;
    case 1:
      crossing(a.zHigh, b.zHigh, &out->x);
      return 3;
    case 2:
      crossing(a.zHigh, b.zHigh, &out->x);
      return 4;
    case 5:
      crossing(a.zHigh, b.zHigh, &out->x);
      crossing(a.zLow, b.zLow, &out->y);
      return 5;
    case 10:
      crossing(a.zHigh, b.zHigh, &out->x);
      crossing(a.zLow, b.zLow, &out->y);
      return 6;
    case 7:
      crossing(a.zLow, b.zLow, &out->y);
      return 7;
    case 11:
      crossing(a.zLow, b.zLow, &out->y);
      return 8;
    default:
      // Nothing above the level, or a foot above it without its top: the segment is skipped.
      return 0;
  }
}

int UmbWallShadowEdges(std::uint32_t w) {
  const UmbPolygonRec& polygon = gUmb.model.wallPolygons[w];
  const std::uint32_t n = polygon.vertexCount;
  int result = 1;
  if (n == 0) return result;
  UmbWallPoint a, b;
  UmbLoadWallVertex(polygon.firstVertex + n - 1, &a);
  for (std::uint32_t i = 0; i < n; ++i, a = b) {
    UmbLoadWallVertex(polygon.firstVertex + i, &b);
    UmbSegmentPoints q;
    const int c = UmbWallSegmentPoints(a, b, &q);
    if (c == 0) continue;
    // One segment above the level is enough for the polygon to have a shadow to commit.
    result = 0;
    const int s = UmbSign((b.y - a.y) * gUmb.sun.shadowDx - (b.x - a.x) * gUmb.sun.shadowDy);
    const UmbPoint2 &P0 = q.p[0], &P1 = q.p[1], &P2 = q.p[2], &P3 = q.p[3], &X = q.x, &Y = q.y;
    bool ok = true;
    // The shadow falls along the segment and has no area. It runs from the raised end to X when
    // one top is above the level, otherwise between both top shadows.
    if (s == 0) {
      // Two opposite edges between the segment's shadow ends.
      const UmbPoint2 u = c == 4 || c == 6 ? P1 : P0;
      const UmbPoint2 v = c == 3 || c == 5 ? X : c == 4 || c == 6 ? X : P1;
      ok = Chain({{0, u}, {2, v}, {0, v}, {2, u}});
    } else if (c == 1 || c == 2) {
      // P2 and P3 already hold either foot shadows or plan positions, so one outline serves both
      // cases. The two orders keep it counter-clockwise whichever side the shadow falls on.
      ok = s > 0 ? Chain({{0, P3}, {2, P2}, {2, P0}, {2, P1}, {2, P3}}) : Chain({{0, P2}, {2, P3}, {2, P1}, {2, P0}, {2, P2}});
    } else if (c == 3) {
      ok = s > 0 ? Chain({{0, X}, {2, P2}, {2, P0}, {2, X}}) : Chain({{0, P2}, {2, X}, {2, P0}, {2, P2}});
    } else if (c == 4) {
      ok = s > 0 ? Chain({{0, P3}, {2, X}, {2, P1}, {2, P3}}) : Chain({{0, X}, {2, P3}, {2, P1}, {2, X}});
    } else if (c == 5) {
      ok = s > 0 ? Chain({{0, X}, {2, Y}, {2, P2}, {2, P0}, {2, X}}) : Chain({{0, Y}, {2, X}, {2, P0}, {2, P2}, {2, Y}});
    } else if (c == 6) {
      ok = s > 0 ? Chain({{0, Y}, {2, X}, {2, P1}, {2, P3}, {2, Y}}) : Chain({{0, X}, {2, Y}, {2, P3}, {2, P1}, {2, X}});
    } else if (c == 7) {
      // The foot line passes the level here, so Y becomes a fifth corner between P2 and P3.
      ok = s > 0 ? Chain({{0, P3}, {2, Y}, {2, P2}, {2, P0}, {2, P1}, {2, P3}})
                 : Chain({{0, Y}, {2, P3}, {2, P1}, {2, P0}, {2, P2}, {2, Y}});
    } else {
      ok = s > 0 ? Chain({{0, Y}, {2, P2}, {2, P0}, {2, P1}, {2, P3}, {2, Y}})
                 : Chain({{0, P2}, {2, Y}, {2, P3}, {2, P1}, {2, P0}, {2, P2}});
    }
    if (!ok) return -1;
  }
  return result;
}

// ---- Committing and emitting ----

int UmbCommitShadowPolygon() {
  const int traced = UmbTracer(0);
  if (traced == -2) {
    UmbLogError(UmbGetOpenStream(), 7, kUmbDetailTrace);
    return 1;
  }
  if (traced != 0) return 0;  // no closed boundary: nothing to commit
  UmbPolygonRec record;
  if (UmbBoundaryStart(&record) == 0) return 0;
  if (UmbMergeBeginPolygon(&record) < 0) return 1;
  UmbPoint2 from, to;
  bool first = true;
  // Only the first edge's start is added; each later edge begins where the one before ended. The
  // boundary code serves directly as the add mode, 2 for visible and 1 for hidden.
  for (int code; (code = UmbBoundaryNext(&from, &to)) != 0;) {
    if (first && UmbMergeAddPoint(0, &from) != 0) return 1;
    first = false;
    if (UmbMergeAddPoint(code, &to) != 0) return 1;
  }
  return 0;
}

// Mode 1 stores the footprint with hidden edges: it draws nothing itself, but the merge still
// hides shadow edges that lie inside it.
int UmbAddWallFootprint(std::uint32_t w) {
  const UmbPolygonRec& polygon = gUmb.model.wallPolygons[w];
  if (UmbMergeBeginPolygon(&polygon) < 0) return 1;
  const UmbWallVertex* v = gUmb.model.wallVertices + polygon.firstVertex;
  const std::uint32_t n = polygon.vertexCount;
  if (n == 0) return 0;
  // Beginning at the last vertex closes the ring, so n vertices give n edges.
  UmbPoint2 p{v[n - 1].x, v[n - 1].y};
  if (UmbMergeAddPoint(0, &p) != 0) return 1;
  for (std::uint32_t i = 0; i < n; ++i) {
    p = {v[i].x, v[i].y};
    if (UmbMergeAddPoint(1, &p) != 0) return 1;
  }
  return 0;
}

// A single drawn level goes to the pen unclipped; with several, each visible edge is clipped to
// the area of the current level, which must still be set.
int UmbEmitOutline(std::uint32_t n) {
  UmbMergeNextPoint(-1, nullptr);
  UmbPoint2 p, previous{};
  for (long code; (code = UmbMergeNextPoint(1, &p)) != 0;) {
    if (n <= 1) {
      const UmbPoint3 q{p.x, p.y, gLevelHeight};
      if (code == 1) {
        UmbPenUp();
        if (!UmbPenTo(&q)) return 0;
      }
      if (!UmbPenTo(&q)) return 0;
    } else if (code == 2 && !UmbClipToArea(previous, p, gLevelHeight)) {
      return 0;
    }
    // Kept for moves as well, so a visible edge after a hidden one is clipped from its own start.
    previous = p;
  }
  return 1;
}

}  // namespace shadowlib
