// The sun's direction from a sun time and a latitude, against the formula written out here
// (declination from a circular orbit, hour angle from the clock taken as solar time).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "PaneDocumentFixture.h"
#include "VLDocument.h"
#include "VLDocumentViews.h"
#include "pane/VLViewPane.h"
#include "sun/CRayTracer.h"

namespace {

constexpr double kPhi40 = 40 * 0.017453292;
// The declination on June 21 at noon, 92 days after the equinox, and at midnight before it.
const double kJuneNoonDelta = std::asin(std::sin(0.4092796974) * std::sin(92.0 * 86400 * 1.9923849908611047e-07));
const double kJuneMidnightDelta =
    std::asin(std::sin(0.4092796974) * std::sin((92.0 * 86400 - 43200) * 1.9923849908611047e-07));

void ExpectDirection(const Vector3d& got, const Vector3d& want) {
  EXPECT_NEAR(got.x, want.x, 1e-9);
  EXPECT_NEAR(got.y, want.y, 1e-9);
  EXPECT_NEAR(got.z, want.z, 1e-9);
}

}  // namespace

TEST(SunTime, TheDirectionFollowsTheFormula) {
  const struct {
    SInt16 month, day, hour, minute;
    double latitude;
    Vector3d direction;
    bool up;
  } cases[] = {
      {3, 21, 12, 0, 40, {0, std::sin(kPhi40), std::cos(kPhi40)}, true},
      {3, 21, 12, 0, 0, {0, 0, 1}, true},
      {6, 21, 12, 0, 40, {0, std::sin(kPhi40 - kJuneNoonDelta), std::cos(kPhi40 - kJuneNoonDelta)}, true},
      {6, 21, 0, 0, 40,
       {0, -std::cos(kJuneMidnightDelta) * std::sin(kPhi40) - std::sin(kJuneMidnightDelta) * std::cos(kPhi40),
        -std::cos(kPhi40 + kJuneMidnightDelta)},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.day) + " " + std::to_string(c.hour));
    CRayTracer sun;
    EXPECT_EQ(bool(sun.SetSunTime(c.month, c.day, c.hour, c.minute, c.latitude)), c.up);
    ExpectDirection(sun.sunDirection, c.direction);
    EXPECT_EQ(sun.month, c.month);
    EXPECT_EQ(sun.day, c.day);
    EXPECT_EQ(sun.hour, c.hour);
    EXPECT_EQ(sun.minute, c.minute);
  }
  // The worked figures.
  CRayTracer sun;
  sun.SetSunTime(6, 21, 12, 0, 40);
  EXPECT_NEAR(sun.sunDirection.y, 0.284887, 5e-7);
  EXPECT_NEAR(sun.sunDirection.z, 0.958561, 5e-7);
  EXPECT_NEAR(kJuneNoonDelta / 0.017453292, 23.45, 0.01);
  sun.SetSunTime(6, 21, 0, 0, 40);
  EXPECT_NEAR(sun.sunDirection.z, -0.446982, 5e-7);
}

TEST(SunTime, OutOfRangeTimesCarryAsTheDateConversionCarriesThem) {
  CRayTracer late, next;
  late.SetSunTime(3, 21, 24, 0, 40);
  next.SetSunTime(3, 22, 0, 0, 40);
  ExpectDirection(late.sunDirection, next.sunDirection);
  CRayTracer february, march;
  february.SetSunTime(2, 31, 12, 0, 40);
  march.SetSunTime(3, 3, 12, 0, 40);
  ExpectDirection(february.sunDirection, march.sunDirection);
  EXPECT_TRUE(IsValidSunTime(3, 21, 24, 0, 40));
  EXPECT_TRUE(IsValidSunTime(2, 31, 12, 0, 40));
}

TEST(SunTime, TheMorningSunIsInTheEast) {
  CRayTracer morning, afternoon;
  morning.SetSunTime(5, 1, 9, 0, 40);
  afternoon.SetSunTime(5, 1, 15, 0, 40);
  EXPECT_GT(morning.sunDirection.x, 0.0);
  EXPECT_LT(afternoon.sunDirection.x, 0.0);
}

TEST(SunTime, ValidTimesAndLatitudes) {
  const struct {
    SInt16 month, day, hour, minute, latitude;
    bool valid;
  } cases[] = {
      {3, 21, 13, 0, 90, true},    // 90.7 truncated
      {3, 21, 13, 0, -90, true},   // -90.5 truncated
      {3, 21, 13, 0, 91, false},   {3, 21, 13, 0, -91, false}, {3, 21, 13, 60, 40, false},
      {3, 21, 25, 0, 40, false},   {13, 21, 13, 0, 40, false}, {3, 0, 13, 0, 40, false},
      {0, 21, 13, 0, 40, false},   {3, 32, 13, 0, 40, false},  {3, 21, -1, 0, 40, false},
      {3, 21, 13, -1, 40, false},  {1, 1, 0, 0, 0, true},      {12, 31, 24, 59, 0, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(bool(IsValidSunTime(c.month, c.day, c.hour, c.minute, c.latitude)), c.valid)
        << c.month << "/" << c.day << " " << c.hour << ":" << c.minute << " " << c.latitude;
}

class SunTimeOfAPane : public PaneDocumentFixture {};

TEST_F(SunTimeOfAPane, TheLatitudeGoesIntoTheDocument) {
  VLViewPane* pane = document->GetViews()->GetViewPane();
  ASSERT_NE(pane, nullptr);
  ASSERT_NE(pane->rayTracer, nullptr);
  pane->rayTracer->SetSunTime(3, 21, 12, 0, -33.5);
  EXPECT_EQ(document->GetLatitude(), -33.5);
}

namespace {

// The sun of an independent solar position algorithm (npm nrel-spa, run by node) for every case
// of the table: "month day hour latitude zenith azimuth" lines, at the clock time whose solar
// time is the hour (the equation of time taken from its solar noon), without refraction.
const char* const kPeerProgram = R"(
const {getSpa} = require('nrel-spa');
for (let month = 1; month <= 12; ++month)
  for (const day of [1, 15])
    for (const latitude of [-60, -30, 0, 30, 40, 60]) {
      const noon = getSpa(new Date(Date.UTC(1995, month - 1, day, 12)), latitude, 0, 0, {pressure: 0}).solarNoon;
      for (let hour = 6; hour <= 18; ++hour) {
        const clock = hour + (noon - 12);
        const when = new Date(Date.UTC(1995, month - 1, day) + clock * 3600 * 1000);
        const r = getSpa(when, latitude, 0, 0, {pressure: 0, function: 0});
        console.log(month, day, hour, latitude, r.zenith, r.azimuth);
      }
    }
)";

}  // namespace

TEST(SunTime, TheDirectionAgreesWithAnIndependentSolarPositionWithinTwoDegrees) {
  // The peer as the build installs it (the target sun_peer), or as node finds it otherwise.
  const std::string node = "NODE_PATH='" + std::string(VL_SUN_PEER_DIR) + "/node_modules'${NODE_PATH:+:$NODE_PATH} node";
  if (std::system((node + " -e \"require('nrel-spa')\" > /dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "node or its package nrel-spa 2.0.2 is missing (build the target sun_peer)";
  FILE* peer = popen((node + " -e \"" + std::string(kPeerProgram) + "\"").c_str(), "r");
  ASSERT_NE(peer, nullptr);
  int compared = 0;
  double worst = 0.0;
  int month = 0, day = 0, hour = 0, latitude = 0;
  double zenith = 0.0, azimuth = 0.0;
  while (std::fscanf(peer, "%d %d %d %d %lf %lf", &month, &day, &hour, &latitude, &zenith, &azimuth) == 6) {
    const Vector3d ours = CRayTracer::SunDirectionAt(SInt16(month), SInt16(day), SInt16(hour), 0, latitude);
    if (ours.z <= 0.0) continue;
    const double z = zenith * M_PI / 180, a = azimuth * M_PI / 180;
    // Azimuth from north toward east; our y grows toward the south.
    const Vector3d theirs{std::sin(z) * std::sin(a), -std::sin(z) * std::cos(a), std::cos(z)};
    const double cosine = ours.x * theirs.x + ours.y * theirs.y + ours.z * theirs.z;
    const double degrees = std::acos(std::min(1.0, cosine)) * 180 / M_PI;
    worst = std::max(worst, degrees);
    EXPECT_LT(degrees, 2.0) << month << "/" << day << " " << hour << ":00 at " << latitude;
    ++compared;
  }
  pclose(peer);
  EXPECT_GT(compared, 500);
  std::printf("largest difference %.3f degrees over %d suns\n", worst, compared);
}
