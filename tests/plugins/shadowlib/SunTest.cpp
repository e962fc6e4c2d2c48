// The sun over the regulation day, against the formulas and against an independent ephemeris
// (python3-ephem), and the model cut at a measuring height.
#include <cmath>
#include <sstream>

#include "PeerTools.h"
#include "ShadowLibFixture.h"
#include "ShadowByHand.h"
#include "UmbPointShadow.h"
#include "UmbSun.h"

namespace umbtest {
namespace {

class Sun : public ShadowLibTest {
 protected:
  void Use(const UmbSettings& s, int startHour = 8, int endHour = 16) {
    UmbSetSiteSettings(&s);
    const UmbTimes period = Period(startHour, endHour);
    UmbSetTimes(&period);
    UmbSunSetup();
    UmbSunPeriod();
  }
};

// The sun's direction worked by hand holds a solar textbook's worked example: 43° N at 9:30 on
// 13 February (declination -14°), and at 18:30 on 1 July (23.1°).
TEST(SunByHand, WorkedExamples) {
  const struct {
    double latitude, declination, hours, zenith, azimuth;
  } cases[] = {{43, -14, 9.5, 66.5, -40.0}, {43, 23.1, 18.5, 79.6, 112.0}};
  for (const auto& c : cases) {
    const suntest::SunVector sun = suntest::SunByHand(c.latitude, c.declination, c.hours);
    EXPECT_NEAR(90 - sun.AltitudeDegrees(), c.zenith, 0.05) << c.hours;
    EXPECT_NEAR(sun.AzimuthFromSouthDegrees(), c.azimuth, 0.1) << c.hours;
  }
}

// The library's sun against figures written out or worked by hand (SunByHand.h), never its own
// terms: the altitude, azimuth and a unit pole's shadow at noon and away from it, the local-time
// correction by its effect, the path of the sun that the point calculation projects, the equinox
// day and the period's ends.
TEST_F(Sun, TheFormulasCases) {
  // Noon at 35° N, declination -23.45°: due south, 90 - 58.45 degrees up; the shadow points north.
  Use(Site(35, -23.45));
  UmbSunAt(12);
  EXPECT_NEAR(gUmb.sun.sinAlt, 0.5232424, 1e-7);
  EXPECT_EQ(gUmb.sun.az, 0);
  EXPECT_EQ(gUmb.sun.C, 0);
  EXPECT_NEAR(gUmb.sun.shadowDx, 0, 1e-12);
  EXPECT_NEAR(gUmb.sun.shadowDy, 1.6286597, 1e-7) << "north of the pole at noon";
  // Away from noon (model +x east, +y north): the morning shadow falls west, the afternoon's east.
  for (const double hours : {8.0, 10.0, 11.5, 14.0, 15.75}) {
    SCOPED_TRACE(hours);
    const suntest::SunVector sun = suntest::SunByHand(35, -23.45, hours);
    UmbSunAt(hours);
    EXPECT_NEAR(gUmb.sun.sinAlt, sun.up, 1e-12);
    EXPECT_NEAR(gUmb.sun.az / kDegree, sun.AzimuthFromSouthDegrees(), 1e-9);
    EXPECT_NEAR(gUmb.sun.shadowDx, sun.ShadowEast(), 1e-9);
    EXPECT_NEAR(gUmb.sun.shadowDy, sun.ShadowNorth(), 1e-9);
    EXPECT_EQ(gUmb.sun.shadowDx < 0, hours < 12) << "west before noon";
  }
  // The settings' north turns the model: north 0 puts model +x north and +y west.
  Use(Site(35, -23.45, 0));
  UmbSunAt(10);
  const suntest::SunVector ten = suntest::SunByHand(35, -23.45, 10);
  EXPECT_NEAR(gUmb.sun.shadowDx, ten.ShadowNorth(), 1e-9);
  EXPECT_NEAR(gUmb.sun.shadowDy, -ten.ShadowEast(), 1e-9);

  // Local time at longitude 139.5°, no offset: the sun stands due south at 11:42 on the clock.
  UmbSettings local = Site(35, 0);
  local.localTime = 1;
  local.longitude = Dms(139.5);
  Use(local);
  EXPECT_NEAR(gUmb.sun.C, 0.3, 1e-12);
  UmbSunAt(11.7);
  EXPECT_NEAR(gUmb.sun.az, 0, 1e-12);
  EXPECT_NEAR(gUmb.sun.sinAlt, std::cos(35 * kDegree), 1e-12);

  // The sun's path, which the point calculation projects onto the circle u² + v² = W with the
  // hour angle atan2(u, v): the sun's own directions land on it, at their hour angles.
  for (const double declination : {-23.45, -1.0}) {
    Use(Site(35, declination));
    EXPECT_EQ(gUmb.sun.declinationSign, -1);
    for (const double hours : {7.0, 9.0, 12.5, 15.0}) {
      const suntest::SunVector sun = suntest::SunByHand(35, declination, hours);
      double u = 0, v = 0;
      UmbProjectEnd(UmbEdgeEnd{sun.east, sun.north, sun.up}, &u, &v);
      EXPECT_NEAR(u * u + v * v, gUmb.sun.W, 1e-9 * gUmb.sun.W) << declination << " " << hours;
      EXPECT_NEAR(std::atan2(u, v), (hours - 12) * 15 * kDegree, 1e-9) << declination << " " << hours;
    }
  }
  // A declination of 0.00005 radians counts as none; the equinox sun runs in the plane where the
  // northing of its direction is -tan φ times its height.
  Use(Site(35, 0.00005 / kDegree));
  EXPECT_EQ(gUmb.sun.declinationSign, 0);
  const suntest::SunVector equinox = suntest::SunByHand(35, 0, 9);
  EXPECT_NEAR(gUmb.sun.W, -equinox.north / equinox.up, 1e-6);

  Use(Site(35, 0));
  UmbSunAt(0);
  EXPECT_LT(gUmb.sun.sinAlt, 0);
  EXPECT_EQ(gUmb.sun.cotAlt, 0);
  EXPECT_EQ(gUmb.sun.shadowDx, 0);
  EXPECT_EQ(gUmb.sun.shadowDy, 0);
  EXPECT_NEAR(UmbHalfDayHours(), 6, 1e-12) << "the equinox day: twelve hours";
  // The period 8:00-16:00 at declination 0: four hours either side of noon; a radian of the
  // sun's turn, 24 hours for 2π, in milliseconds.
  EXPECT_EQ(gUmb.sun.startMs, -14400000);
  EXPECT_EQ(gUmb.sun.endMs, 14400000);
  EXPECT_EQ(gUmb.sun.periodFlags, 3u);
  EXPECT_NEAR(gUmb.sun.msPerRadian, 13750987.0831398, 1e-6);
}

TEST_F(Sun, HalfDayInsideThePolarCircles) {
  Use(Site(80, 23.45));
  EXPECT_NEAR(UmbHalfDayHours(), 12, 1e-12) << "the midnight sun";
  Use(Site(80, -23.45));
  EXPECT_EQ(UmbHalfDayHours(), 0) << "polar night";
  Use(Site(-80, -23.45));
  EXPECT_NEAR(UmbHalfDayHours(), 12, 1e-12);
}

TEST_F(Sun, ThePseudoAngleRunsWithTheDirection) {
  const struct {
    double x, y, angle;
  } cases[] = {{1, 1, -1.5}, {0, 1, -1}, {-1, 1, -0.5}, {-1, 0, 0}, {-1, -1, 0.5},
               {0, -1, 1},   {1, -1, 1.5}, {1, 0, 2},    {0, 0, 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(UmbDirectionPseudoAngle(c.y, c.x), c.angle) << c.x << "," << c.y;
  double last = -2;
  for (int i = 1; i <= 3600; ++i) {
    const double a = i * 0.1 * kDegree;
    const double p = UmbDirectionPseudoAngle(std::sin(a), std::cos(a));
    EXPECT_GT(p, last) << i * 0.1;
    EXPECT_LE(p, 2);
    last = p;
  }
}

// Declinations and hour angles of the sun from an independent ephemeris (refraction off), with
// its altitude and azimuth there: latitudes -60 to 60, every hour of the 1st and 15th of each
// month with the sun up.
const char kEphemScript[] = R"(
import sys, math, ephem
out = open(sys.argv[2], 'w')
for lat in (-60, -30, 0, 35, 60):
    o = ephem.Observer()
    o.lat, o.lon, o.elevation, o.pressure = str(lat), '0', 0, 0
    for month in range(1, 13):
        for day in (1, 15):
            for hour in range(24):
                o.date = ephem.Date((2023, month, day, hour, 0, 0))
                s = ephem.Sun(o)
                if s.alt <= 0: continue
                ha = (float(o.sidereal_time()) - float(s.ra) + math.pi) % (2 * math.pi) - math.pi
                out.write('%d %.10f %.10f %.10f %.10f\n' % (lat, math.degrees(s.dec), ha, math.degrees(s.alt), math.degrees(s.az)))
)";

TEST_F(Sun, AltitudeAndAzimuthAgreeWithAnEphemeris) {
  if (std::system("/usr/bin/python3 -c 'import ephem' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-ephem is not installed (./dev deps installs it)";
  const auto rows = vltest::RunPythonOnLines(kEphemScript, {});
  ASSERT_GT(rows.size(), 500u);
  double worstAltitude = 0, worstDirection = 0;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 5u);
    const double latitude = row[0], declination = row[1], hourAngle = row[2], altitude = row[3], azimuth = row[4];
    Use(Site(latitude, declination));
    // Solar time: noon at hour angle 0.
    UmbSunAt(12 + hourAngle / (15 * kDegree));
    const double ourAltitude = std::asin(gUmb.sun.sinAlt) / kDegree;
    // Ours runs from south toward west, the ephemeris's from north toward east.
    double dAz = std::remainder(gUmb.sun.az / kDegree + 180 - azimuth, 360);
    const double direction = std::fabs(dAz) * std::cos(altitude * kDegree);
    worstAltitude = std::fmax(worstAltitude, std::fabs(ourAltitude - altitude));
    worstDirection = std::fmax(worstDirection, direction);
    EXPECT_NEAR(ourAltitude, altitude, 0.02) << latitude << " " << declination << " " << hourAngle;
    EXPECT_LT(direction, 0.02) << latitude << " " << declination << " " << hourAngle;
  }
  std::printf("%zu sun positions; worst altitude %.5f, worst direction %.5f degrees\n", rows.size(), worstAltitude,
              worstDirection);
}

// ---- The model cut ----

class Cut : public ShadowLibTest {
 protected:
  void Take(BoxModel* model) {
    geometry = model->Geometry();
    const UmbSettings s = Site(35, 0, 90, geometry);
    ASSERT_EQ(UmbSetModel(&geometry), 1);
    ASSERT_EQ(UmbAllocWork(&geometry), 1);
    UmbSetSiteSettings(&s);
  }
  void TearDown() override {
    UmbFreeWork();
    ShadowLibTest::TearDown();
  }
  std::vector<UmbFaceVertex> CutVertices(std::uint32_t polygon) const {
    const UmbPolygonRec& r = gUmb.cutPolygons[polygon];
    return {gUmb.cutVertices + r.firstVertex, gUmb.cutVertices + r.firstVertex + r.vertexCount};
  }
  UmbGeometry geometry;
};

TEST_F(Cut, FacesBelowKeepTheirVerticesAndCrossingFacesGainTwo) {
  BoxModel model;
  model.AddBox(0, 0, 2, 2, 1);  // wholly below a cut at 5
  // A slope from z 0 at x 0 to z 10 at x 10: crossed at x 5.
  model.AddFace({{0, 0, 0}, {10, 0, 10}, {10, 4, 10}, {0, 4, 0}});
  Take(&model);
  UmbCutModel(5);
  const std::vector<UmbFaceVertex> below = CutVertices(0);
  ASSERT_EQ(below.size(), 4u);
  for (const UmbFaceVertex& v : below) {
    EXPECT_EQ(v.side, 0);
    EXPECT_EQ(v.z, -4);
  }
  const std::vector<UmbFaceVertex> crossing = CutVertices(1);
  ASSERT_EQ(crossing.size(), 6u);
  const double want[6][4] = {{0, 0, -5, 0}, {5, 0, 0, 0}, {10, 0, 5, 1}, {10, 4, 5, 1}, {5, 4, 0, 0}, {0, 4, -5, 0}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_DOUBLE_EQ(crossing[i].x, want[i][0]) << i;
    EXPECT_DOUBLE_EQ(crossing[i].y, want[i][1]) << i;
    EXPECT_DOUBLE_EQ(crossing[i].z, want[i][2]) << i;
    EXPECT_EQ(crossing[i].side, want[i][3]) << i;
  }
  EXPECT_EQ(gUmb.cutPolygons[1].maxX, 10) << "the box goes along";
}

TEST_F(Cut, AZigzagNeverPassesTwiceItsVertices) {
  BoxModel model;
  std::vector<UmbPoint3> zigzag;
  for (int i = 0; i < 10; ++i) zigzag.push_back({double(i), double(i % 3), i % 2 ? 6.0 : 4.0});
  model.AddFace(zigzag);
  Take(&model);
  UmbCutModel(5);
  EXPECT_EQ(gUmb.cutVertexCount, 20u) << "each of the ten edges crossed once";
  EXPECT_LE(gUmb.cutVertexCount, 2 * geometry.faceVertexCount);
}

TEST_F(Cut, TheSameHeightIsCutOnceUntilNewSettings) {
  BoxModel model;
  model.AddBox(0, 0, 2, 2, 10);
  Take(&model);
  UmbCutModel(5);
  EXPECT_EQ(gUmb.cutVertices[0].z, 5);
  gUmb.cutVertices[0].z = 99;
  UmbCutModel(5);
  EXPECT_EQ(gUmb.cutVertices[0].z, 99) << "cut once";
  const UmbSettings s = Site(35, 0, 90, geometry);
  UmbSetSiteSettings(&s);
  UmbCutModel(5);
  EXPECT_EQ(gUmb.cutVertices[0].z, 5) << "new settings: cut again";
  UmbUseUncutModel();
  EXPECT_EQ(gUmb.cutPolygonCount, 1u);
  EXPECT_EQ(gUmb.cutVertexCount, 4u);
}

TEST_F(Cut, RaisedPolygonsAreClassified) {
  BoxModel model;
  model.AddRaisedBox(0, 0, 1, 1, 1, 2);   // wholly below 5
  model.AddRaisedBox(0, 0, 1, 1, 6, 9);   // wholly above
  model.AddRaisedBox(0, 0, 1, 1, 3, 9);   // every vertical edge crosses
  model.AddRaisedBox(0, 0, 1, 1, 3, 9);   // mixed: one vertex's top below the plane
  model.wallVertices()[12].zHigh = 4;
  model.walls().push_back({0, 0, 0, 0, 0, 0});  // no vertices
  Take(&model);
  UmbCutModel(5);
  const std::uint8_t want[5] = {0, 1, 2, 3, 3};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(gUmb.wallClass[i], want[i]) << i;
  UmbClassifyWalls(1);  // at the height of the first one's bottom: at or above counts as above
  EXPECT_EQ(gUmb.wallClass[0], 1);
}

}  // namespace
}  // namespace umbtest
