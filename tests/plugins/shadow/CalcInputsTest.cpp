// The shadow plug-in's calculation inputs: settings records applied and compared, the period fitted
// to the day, the default regulation, and the check for missing inputs.
#include <gtest/gtest.h>

#include "AlertSink.h"
#include "PString.h"
#include "ShadowTestSupport.h"
#include "UmbrascopePlugin.h"

namespace {

using shadowlib::UmbPoint2;

// Applies settings records to a plug-in instance and reads back what it derives from them: the
// fitted period, its whole hours, the hourly lists and the regulation table. Inputs() refers to
// the plug-in's own data, so a test can write a site or areas straight into it and sees later
// changes through the same reference.
class CalcInputsTest : public shadowtest::ShadowTest {
 protected:
  // Latitude 35° and sun latitude -7°6': the sun rises at 6:20 and sets at 17:40.
  static UmbPreferences Record(std::int32_t startHour, std::int32_t endHour, std::int32_t endMinutes = 0) {
    UmbPreferences r;
    r.calcPitch = 1;
    r.accuracy = 1;
    r.height = 4;
    r.latitude[0] = 35;
    r.longitude[0] = 139;
    // The cosine of the half-day angle is -tan(latitude) times tan(sun latitude), here about
    // 0.087. That gives about 85 degrees, or 5 hours 40 minutes either side of noon.
    r.sunLatitude[0] = -7;
    r.sunLatitude[1] = 6;
    r.startTime[0] = startHour;
    r.endTime[0] = endHour;
    r.endTime[1] = endMinutes;
    return r;
  }

  UmbrascopePlugin plugin;
};

TEST_F(CalcInputsTest, ThePeriodStartsOnTheFirstWholeHourAfterSunriseAndEndsBySunset) {
  struct Case {
    std::int32_t start, end, endMinutes;
    std::int16_t startAfter, endAfter;
  };
  // Columns: start, end, end minutes, then the fitted start and end. A start of 5 or 6 is before
  // 6:20 and becomes 7, while 8 stays. An end of 19:30 or 30 is past 17:40 and becomes 17.
  const Case cases[] = {
      {5, 16, 0, 7, 16}, {6, 16, 30, 7, 16}, {8, 16, 0, 8, 16}, {8, 19, 30, 8, 17}, {0, 30, 0, 7, 17},
  };
  for (const Case& c : cases) {
    plugin.ApplySettingsRecord(Record(c.start, c.end, c.endMinutes));
    const UmbCalcInputs& in = plugin.Inputs();
    EXPECT_EQ(in.window.start.degrees, c.startAfter) << c.start;
    EXPECT_EQ(in.window.end.degrees, c.endAfter) << c.end;
    // Only whole hours remain: an end of 16:30 gives 16:00.
    EXPECT_EQ(in.window.start.minutes + in.window.end.minutes + in.window.end.seconds, 0);
    // Both ends count: 7 to 16 is ten hours.
    const std::uint32_t count = std::uint32_t(c.endAfter - c.startAfter + 1);
    for (const shadowlib::UmbTimeList& list : in.hourly) {
      EXPECT_EQ(list.count, count);
      EXPECT_EQ(list.times, in.hours);
      EXPECT_EQ(list.distances, in.distances);
    }
    for (std::uint32_t i = 0; i < count; ++i) EXPECT_EQ(in.hours[i].degrees, c.startAfter + std::int16_t(i));
  }
}

// At latitude 80 with the sun at 23 the cosine would be about -2.4, so there is no sunset to end
// the period. Hours 0 to 24 would be 25 entries; starting at 1 keeps them at 24.
TEST_F(CalcInputsTest, UnderTheMidnightSunTheHourListHoldsAtMostADay) {
  UmbPreferences r = Record(0, 24);
  r.latitude[0] = 80;
  r.sunLatitude[0] = 23;
  r.sunLatitude[1] = 0;
  plugin.ApplySettingsRecord(r);
  EXPECT_EQ(plugin.Inputs().window.start.degrees, 1);
  EXPECT_EQ(plugin.Inputs().window.end.degrees, 24);
  EXPECT_EQ(plugin.Inputs().hourly[0].count, 24u);
  EXPECT_EQ(plugin.Inputs().hours[23].degrees, 24);
}

TEST_F(CalcInputsTest, SettingsRecordsRoundTripAndCompareExactly) {
  // 8 to 16 lies between sunrise and sunset, so the fitting changes nothing and the record can
  // come back equal.
  const UmbPreferences r = Record(8, 16);
  plugin.ApplySettingsRecord(r);
  UmbPreferences back;
  plugin.GetSettingsRecord(back);
  EXPECT_EQ(back, r);
  EXPECT_TRUE(plugin.SameSettings(r));
  UmbPreferences other = r;
  other.sunLatitude[2] = 1;
  EXPECT_FALSE(plugin.SameSettings(other));
  other = r;
  // The next double above 1: the comparison allows no tolerance.
  other.calcPitch = std::nextafter(1.0, 2.0);
  EXPECT_FALSE(plugin.SameSettings(other));
  UmbPreferences fromInputs;
  fromInputs.SetFromInputs(plugin.Inputs());
  EXPECT_EQ(fromInputs, back);
}

TEST_F(CalcInputsTest, TheDefaultRegulationFillsEverySlot) {
  plugin.SetDefaultRegulation();
  const UmbCalcInputs& in = plugin.Inputs();
  EXPECT_EQ(in.distances[0], 5.0);
  EXPECT_EQ(in.distances[1], 10.0);
  for (int i = 0; i < UmbRegulationAreas::kSlotCount; ++i) {
    const shadowlib::UmbTimeList& list = in.areas.timeLists[i];
    ASSERT_EQ(list.count, 2u);
    EXPECT_EQ(in.areas.levels[i].height, 4.0);
    // Slot 1 pairs 5:00 and 3:00 with the distances 5 and 10; the other slots have 4:00 and 2:30.
    EXPECT_EQ(list.times[0].degrees, i == 1 ? 5 : 4);
    EXPECT_EQ(list.times[1].degrees, i == 1 ? 3 : 2);
    EXPECT_EQ(list.times[1].minutes, i == 1 ? 0 : 30);
    EXPECT_EQ(list.distances[1], 10.0);
  }
}

TEST_F(CalcInputsTest, MissingInputsAreReportedAndPolygonsTurnedCounterClockwise) {
  // Nothing at all: the geometry's message.
  EXPECT_FALSE(plugin.CheckInputs(true));
  ASSERT_EQ(vlalert::Log().size(), 1u);
  EXPECT_EQ(vlalert::Log()[0].id, UmbrascopePlugin::kMissingInputsAlert);
  Str255 first;
  PortGetListString(first, UmbrascopePlugin::kMissingInputsMessages, 1);
  // The resource text is Mac Roman and the alert log holds UTF-8, so the expected text is
  // converted first.
  EXPECT_EQ(vlalert::Log()[0].texts.at(0), MacRomanToUtf8(first.Std()));

  // A two-vertex site is missing; without alerts nothing is shown.
  UmbCalcInputs& in = plugin.Inputs();
  in.site = {{0, 0}, {1, 0}};
  shadowlib::UmbFaceVertex vertex;
  // A single vertex is enough for the geometry to count as present, which leaves the site as the
  // missing input.
  in.settings.model.faceVertexCount = 1;
  in.settings.model.faceVertices = &vertex;
  EXPECT_FALSE(plugin.CheckInputs(false));
  EXPECT_TRUE(plugin.GeometryPresent());
  EXPECT_FALSE(plugin.SitePolygonPresent());
  EXPECT_EQ(vlalert::Log().size(), 1u);

  // A clockwise site and area are reversed, a counter-clockwise area far from the origin stays.
  in.site = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  in.areas.count = 2;
  // The signed area is -0.5 here and +0.5 for the next polygon, so only this one is turned.
  in.areas.SetPolygon(0, {{100, 100}, {100, 101}, {101, 100}});
  in.areas.SetPolygon(1, {{100, 100}, {101, 100}, {100, 101}});
  // CheckInputs is more than a query: it reverses clockwise polygons in place, so indices into
  // them taken before the call no longer hold.
  EXPECT_TRUE(plugin.CheckInputs(true));
  EXPECT_EQ(vlalert::Log().size(), 1u);
  EXPECT_GT(UmbrascopePlugin::SignedArea(in.site.data(), 4), 0.0);
  EXPECT_EQ(in.site[0].x, 1.0);
  EXPECT_EQ(in.areas.levels[0].area[0].y, 100.0);
  EXPECT_EQ(in.areas.levels[0].area[0].x, 101.0);
  EXPECT_EQ(in.areas.levels[1].area[1].x, 101.0);
  EXPECT_TRUE(plugin.RegulationAreasPresent());
  // The plug-in is a member of the fixture and outlives the local vertex, so its pointer is taken
  // out before the test ends.
  in.settings.model = shadowlib::UmbGeometry{};
}

TEST_F(CalcInputsTest, ResetForgetsTheSiteAndTheAreaCountButKeepsTheTable) {
  plugin.SetDefaultRegulation();
  plugin.ApplySettingsRecord(Record(8, 16));
  UmbCalcInputs& in = plugin.Inputs();
  in.site = {{0, 0}, {1, 0}, {1, 1}};
  in.areas.count = 1;
  plugin.ResetInputs();
  EXPECT_TRUE(in.site.empty());
  EXPECT_EQ(in.areas.count, 0);
  EXPECT_EQ(in.settings.latitude.degrees, 0);
  EXPECT_EQ(in.window.end.degrees, 0);
  EXPECT_EQ(in.areas.timeLists[3].count, 2u);
  // The hourly lists keep their nine hours, 8 to 16, although the window is cleared; applying a
  // record fits them again.
  EXPECT_EQ(in.hourly[0].count, 9u);
}

}  // namespace
