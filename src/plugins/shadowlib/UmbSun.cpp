/*
 * Works out where the sun stands for the site held in gUmb and cuts the model at a measuring
 * level. UmbSunSetup turns latitude, declination and time correction into the terms of gUmb.sun,
 * so it must run before the other sun functions, which read them. UmbSunPeriod then adds the terms
 * of the period's two ends, and UmbSunAt the shadow direction at one time. The cut does not depend
 * on the sun: it fills the cut polygons from the ground faces and sorts the raised ones into
 * classes.
 */
#include "UmbSun.h"

#include <algorithm>
#include <cmath>

#include "UmbModule.h"

namespace shadowlib {

// ---- The sun ----

void UmbSunSetup() {
  UmbSunTerms& s = gUmb.sun;
  s.R = (M_PI / 180) * 15;
  s.hoursPerRadian = 1 / s.R;
  // Declinations within 0.0001 radian count as zero, which keeps UmbSunPeriod from dividing by a
  // vanishing sine.
  s.declinationSign = std::fabs(gUmb.declination) < 0.0001 ? 0 : (gUmb.declination > 0 ? 1 : -1);
  s.sinLat = std::sin(gUmb.latitude);
  s.cosLat = std::cos(gUmb.latitude);
  s.sinDec = std::sin(gUmb.declination);
  s.cosDec = std::cos(gUmb.declination);
  // Hours from the given time to solar time, four minutes per degree east of 135: longitude 139.5
  // with no offset gives +0.3.
  s.C = gUmb.localTime == 0 ? 0 : gUmb.timeOffset - (gUmb.longitude - 135) * (-1.0 / 15);
  s.T = s.sinDec * s.cosLat / s.cosDec;
  // With A and B the sine of the sun's altitude is A + B·cos H for hour angle H.
  s.A = s.sinDec * s.sinLat;
  s.B = s.cosDec * s.cosLat;
}

namespace {

// The sun's terms at a period bound ts (decimal hours).
void PeriodBound(double ts, std::int32_t* ms, double* sinAlt, double* ratio, double* az) {
  const UmbSunTerms& s = gUmb.sun;
  // The hour angle is 0 at solar noon and negative before it, as are the milliseconds.
  const double H = (s.C + ts - 12) * s.R;
  *ms = UmbWholeI32((s.C + ts - 12) * 3600000);
  *sinAlt = std::cos(H) * s.B + s.A;
  // Zero when the sun is due east or west; the ratio is then set to 0 instead of dividing.
  const double D = std::cos(H) * s.sinLat - s.T;
  *ratio = D == 0 ? 0 : std::sin(H) / D;
  *az = UmbDirectionPseudoAngle(-std::sin(H), -D);
}

}  // namespace

void UmbSunPeriod() {
  UmbSunTerms& s = gUmb.sun;
  s.P = 1 / (s.cosLat * s.cosLat);
  s.Q = s.A * s.P;
  s.negQ = -s.Q;
  s.Q2 = s.Q * s.Q;
  s.K = s.A * s.Q - s.cosDec * s.cosDec;
  s.W = s.declinationSign != 0 ? (s.cosDec / s.sinDec) * (s.cosDec / s.sinDec) : s.sinLat / s.cosLat;
  PeriodBound(gUmb.startHours, &s.startMs, &s.sinAltStart, &s.ratioStart, &s.azStart);
  PeriodBound(gUmb.endHours, &s.endMs, &s.sinAltEnd, &s.ratioEnd, &s.azEnd);
  // Pseudo-angles from -1 to 1 are the southern half of the sky, so a period with the sun there at
  // both ends gets 3.
  s.periodFlags = (s.azStart >= -1 ? 1u : 0u) | (s.azEnd <= 1 ? 2u : 0u);
  s.msPerRadian = s.hoursPerRadian * 3600000;
}

void UmbSunAt(double hours) {
  UmbSunTerms& s = gUmb.sun;
  const double H = (hours + s.C - 12) * s.R;
  s.sinAlt = std::cos(H) * s.B + s.A;
  const double radicand = 1 - s.sinAlt * s.sinAlt;
  s.cosAlt = radicand > 0 ? std::sqrt(radicand) : 0;
  // With the sun at or below the horizon the shadow vector becomes zero.
  s.cotAlt = s.sinAlt <= 0 ? 0 : s.cosAlt / s.sinAlt;
  s.az = std::atan2(std::sin(H), std::cos(H) * s.sinLat - s.T);
  s.rel = gUmb.north - s.az;
  s.sinRel = std::sin(s.rel);
  s.cosRel = std::cos(s.rel);
  // Shadow offset per unit of height. With north 0, the sun due south and sinAlt 0.5 it is 1.732
  // along +y, away from the sun.
  s.shadowDx = -s.sinRel * s.cotAlt;
  s.shadowDy = s.cosRel * s.cotAlt;
}

// Orders directions like an angle but without trigonometry: 0 along -x, -1 along +y, 1 along -y,
// with the jump from 2 to -2 at +x.
double UmbDirectionPseudoAngle(double y, double x) {
  if (x == 0 && y == 0) return 0;
  const double t = -y / (std::fabs(x) + std::fabs(y));
  if (x <= 0) return t;
  return y <= 0 ? 2 - t : -2 - t;
}

namespace {

double ShadowRoot(double x, double sign) {
  const UmbSunTerms& s = gUmb.sun;
  // Discriminant of (P - x)·s² - 2Q·s + (x + K) = 0. Rounding can push it just below zero where
  // the roots meet, hence the clamp. x must differ from P.
  const double under = s.Q2 - (x + s.K) * (s.P - x);
  return (sign * std::sqrt(std::max(0.0, under)) + s.Q) / (s.P - x);
}

}  // namespace

double UmbShadowRootPlus(double x) { return ShadowRoot(x, 1); }
double UmbShadowRootMinus(double x) { return ShadowRoot(x, -1); }

double UmbCosHourAngle(double s) { return std::clamp((s - gUmb.sun.A) / gUmb.sun.B, -1.0, 1.0); }

double UmbHalfDayHours() {
  // Inside the polar circles -A/B leaves [-1, 1]: the day is whole or there is none.
  return std::acos(std::clamp(-gUmb.sun.A / gUmb.sun.B, -1.0, 1.0)) * gUmb.sun.hoursPerRadian;
}

// ---- The model cut ----

UmbFaceVertex UmbCrossingPoint(const UmbFaceVertex& p, const UmbFaceVertex& q) {
  UmbFaceVertex x;
  UmbCrossingXY(p.x, p.y, p.z, q.x, q.y, q.z, &x.x, &x.y);
  x.z = 0;
  x.side = 0;
  return x;
}

void UmbAppendCutVertex(const UmbFaceVertex& v) {
  // The caller must already have opened a polygon and left room in the buffer.
  gUmb.cutVertices[gUmb.cutVertexCount++] = v;
  ++gUmb.cutPolygons[gUmb.cutPolygonCount - 1].vertexCount;
}

void UmbCutModel(double h) {
  // The height alone is compared, so a changed model needs cutHeight reset, or the old cut stays.
  if (h == gUmb.cutHeight) return;
  gUmb.cutHeight = h;
  gUmb.cutVertexCount = gUmb.cutPolygonCount = 0;
  if (gUmb.cutPolygons && gUmb.cutVertices) {
    const UmbGeometry& m = gUmb.model;
    // The hot loop appends through locals (UmbAppendCutVertex's work) rather than the module
    // state, which the compiler would reload after every store, and field by field: whole-record
    // copies through temporaries stall on their padding.
    UmbFaceVertex* out = gUmb.cutVertices;
    std::uint32_t count = 0;
    const auto put = [&](double x, double y, double z, std::int16_t side) {
      UmbFaceVertex& v = out[count++];
      v.x = x;
      v.y = y;
      v.z = z;
      v.side = side;
    };
    const auto crossing = [&](double px, double py, double pz, double qx, double qy, double qz) {
      double x, y;
      UmbCrossingXY(px, py, pz, qx, qy, qz, &x, &y);
      put(x, y, 0, 0);
    };
    for (std::uint32_t f = 0; f < m.facePolygonCount; ++f) {
      const UmbPolygonRec& source = m.facePolygons[f];
      UmbPolygonRec& cut = gUmb.cutPolygons[f];
      // Keeps the box of the uncut face; only the vertex range is replaced.
      cut = source;
      cut.firstVertex = count;
      if (source.vertexCount > 0) {
        const UmbFaceVertex* v = m.faceVertices + source.firstVertex;
        const double fx = v[0].x, fy = v[0].y, fz = v[0].z - h;
        const std::int16_t fs = fz >= 0 ? 1 : 0;
        double px = fx, py = fy, pz = fz;
        std::int16_t ps = fs;
        put(fx, fy, fz, fs);
        for (std::uint32_t i = 1; i < source.vertexCount; ++i) {
          const double cx = v[i].x, cy = v[i].y, cz = v[i].z - h;
          const std::int16_t cs = cz >= 0 ? 1 : 0;
          // Heights 0, 0, 6 cut at 3 give five vertices: both low ones, a crossing, the top, and
          // the closing edge's crossing. The buffer needs up to twice the source vertices.
          if (cs != ps) crossing(px, py, pz, cx, cy, cz);
          put(cx, cy, cz, cs);
          px = cx, py = cy, pz = cz, ps = cs;
        }
        if (ps != fs) crossing(px, py, pz, fx, fy, fz);
      }
      cut.vertexCount = count - cut.firstVertex;
    }
    gUmb.cutPolygonCount = m.facePolygonCount;
    gUmb.cutVertexCount = count;
  }
  UmbClassifyWalls(h);
}

void UmbClassifyWalls(double h) {
  const UmbGeometry& m = gUmb.model;
  gUmb.wallCutHeight = h;
  if (!gUmb.wallClass) return;
  for (std::uint32_t w = 0; w < m.wallPolygonCount; ++w) {
    const UmbPolygonRec& polygon = m.wallPolygons[w];
    unsigned bits = 0;
    for (std::uint32_t i = 0; i < polygon.vertexCount; ++i) {
      const UmbWallVertex& v = m.wallVertices[polygon.firstVertex + i];
      bits |= v.zHigh >= h ? 1 : 4;
      bits |= v.zLow >= h ? 2 : 8;
    }
    // 12 is wholly below the level, 3 wholly at or above it, 9 cut through at every vertex. Mixed
    // polygons, and empty ones, get 3.
    gUmb.wallClass[w] = bits == 12 ? 0 : bits == 3 ? 1 : bits == 9 ? 2 : 3;
  }
}

}  // namespace shadowlib
