// The shadow settings record, its defaults and the preference file: the exact text written, what
// reads back, and the files that are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>

#include "DETException.h"
#include "Refusal.h"
#include "ShadowTestSupport.h"
#include "UmbPreferences.h"
#include "UmbRegulationAreas.h"
#include "UmbrascopePlugin.h"

namespace {

using shadowlib::UmbPoint2;

// The tests share one pattern: build a table and settings, turn them into text with Written,
// perhaps alter the text, and read it back with UmbReadPreferenceFile. Tables are mostly compared
// by writing them again, since equal text covers each field that the file holds.
class PreferenceFileTest : public shadowtest::ShadowTest {};

// Without the plug-in file: string list 7007 yields nothing.
class BareDefaultsTest : public shadowtest::ShadowTest {
 protected:
  bool WithPluginResources() const override { return false; }
};

// The code and context of what `f` throws; code 0 when it throws nothing.
std::pair<std::int32_t, std::string> Thrown(const std::function<void()>& f) {
  try {
    f();
  } catch (DETException& e) {
    // The context is taken from the global message, not from the exception, so it has to be read
    // right after the throw. Exceptions of other types are not caught here and fail the test.
    return {e.GetCode(), gErrorMessage.Std()};
  }
  // The context is left empty here, so that a message from an earlier error is not mistaken for a
  // new one.
  return {0, ""};
}

// Doubles such as the pitch and the height print without a decimal point when they are whole,
// because the stream uses its default format.
constexpr const char* kDefaultSettings =
    "preferences\ncalcPitch 1\naccuracy 1\nheight 4\nlatitude 35 0 0\nlongitude 139 0 0\n"
    "sunLatitude -23 0 0\nstartTime 8 0 0\nendTime 16 0 0\n";

// A table of `n` areas with polygons of 3 points and the default regulation's two times.
UmbRegulationAreas Table(int n) {
  // At most 15 areas fit, the number of slots that the tests below fill and read.
  UmbRegulationAreas t;
  t.count = n;
  for (int i = 0; i < n; ++i) {
    t.used[i] = 1;
    t.SetName(i, ("UMB_Area" + std::to_string(i + 1)).c_str());
    t.levels[i].height = 1.5 + i;
    t.SetPolygon(i, {{12345.678 + i, -0.25}, {3, 4}, {-7.125, 1e-7}});
    // The whole level is replaced, so height and area are passed back in and SetPolygon has to
    // come first. After the point count of 3 come the bounds as max x, min x, max y, min y. They
    // are given already rounded to six digits, 12345.7 for the point's 12345.678.
    t.levels[i] = {t.levels[i].height, t.levels[i].area, 3, 12345.7 + i, -7.125, 4, -0.25};
    // The list must exist before its entries are set. Only the nonzero parts are filled in below;
    // the expected text "4 0 0" relies on new entries starting at zero.
    t.NewTimeList(i, 2);
    t.timeLists[i].times[0].degrees = 4;
    t.timeLists[i].times[1].degrees = 2;
    t.timeLists[i].times[1].minutes = 30;
    t.timeLists[i].distances[0] = 5;
    t.timeLists[i].distances[1] = 10;
  }
  return t;
}

// The header line is not part of what the two stream operators write, but UmbReadPreferenceFile
// expects one, so it is added here by hand.
std::string Written(const UmbPreferences& p, const UmbRegulationAreas& t) {
  std::ostringstream out;
  out << "# 12/13/2026 - /home/user/umb_prefs.txt\n" << p << t;
  return out.str();
}

// Depending on the fixture of the calling test, these values come from the plug-in's string list
// or from the fallbacks.
UmbPreferences Defaults() {
  UmbPreferences p;
  UmbrascopePlugin owner;
  p.LoadDefaults(owner);
  return p;
}

TEST_F(BareDefaultsTest, DefaultsWithoutTheStringListAreTheFallbacks) {
  std::ostringstream out;
  out << Defaults();
  EXPECT_EQ(out.str(), kDefaultSettings);
}

TEST_F(PreferenceFileTest, DefaultsComeFromTheStringList) {
  const UmbPreferences p = Defaults();
  EXPECT_EQ(p.calcPitch, 1.0);
  EXPECT_EQ(p.height, 4.0);
  EXPECT_EQ(p.latitude[0], 35);
  EXPECT_EQ(p.sunLatitude[0], -23);
  EXPECT_EQ(p.endTime[0], 16);
}

TEST_F(PreferenceFileTest, AnAreaIsWrittenLineByLineAndReadsBackToSixDigits) {
  const UmbRegulationAreas table = Table(1);
  std::ostringstream out;
  out << table;
  // Numbers have six significant digits, so 12345.678 is written as 12345.7 and 1e-7 as 1e-07.
  // Each time is followed by its distance on a line of its own, and the bounds stand in one line
  // after the points.
  EXPECT_EQ(out.str(),
            "regulation_areas\n1\nregulation_area: 0\nUMB_Area1\num_reg_area\n1.5\n"
            "um_calc_area\n3\num_xy\n12345.7 -0.25\num_xy\n3 4\num_xy\n-7.125 1e-07\n"
            "12345.7 -7.125 4 -0.25\n"
            "um_times\n2\num_vcell\n4 0 0\n5\num_vcell\n2 30 0\n10\n");
  std::istringstream in(out.str());
  UmbRegulationAreas back;
  in >> back;
  ASSERT_EQ(back.count, 1);
  ASSERT_EQ(back.levels[0].areaCount, 3u);
  // The value read is the rounded one, not the 12345.678 that went in. A file therefore keeps its
  // text on a second writing, although the first one may lose digits.
  EXPECT_EQ(back.levels[0].area[0].x, 12345.7);
  EXPECT_EQ(back.levels[0].area[2].y, 1e-7);
  EXPECT_STREQ(back.names[0], "UMB_Area1");
  EXPECT_EQ(back.used[0], 1);
  EXPECT_EQ(back.timeLists[0].times[1].minutes, 30);
}

TEST_F(PreferenceFileTest, EmptyAndFullTablesReadBack) {
  // These are the two ends of the range: a table without areas still writes its section with a
  // count of 0, and 15 areas fill each slot.
  for (int n : {0, 15}) {
    const UmbRegulationAreas table = Table(n);
    UmbPreferences p = Defaults();
    // A pitch other than the default shows that the value is really read from the text.
    p.calcPitch = 0.5;
    const std::string text = Written(p, table);
    if (n == 0) EXPECT_NE(text.find("regulation_areas\n0\n"), std::string::npos);
    std::istringstream in(text);
    UmbPreferences backP;
    UmbRegulationAreas back;
    UmbReadPreferenceFile(in, backP, back);
    EXPECT_EQ(backP, p);
    ASSERT_EQ(back.count, n);
    // Polygons, bounds, names and times are compared through the text, with the number of areas as
    // a label on failure.
    EXPECT_EQ(Written(backP, back), text) << n;
  }
}

TEST_F(PreferenceFileTest, KeysAreNotComparedButTheSectionKeywordIs) {
  std::string text = Written(Defaults(), Table(1));
  std::string misspelled = text;
  // One misspelling keeps the key's length and the other shortens it. Both are accepted, because
  // the reader goes by the order of the entries and skips the key as a word.
  misspelled.replace(misspelled.find("calcPitch"), 9, "calkPitsh");
  misspelled.replace(misspelled.find("endTime"), 7, "ende");
  UmbPreferences p;
  UmbRegulationAreas t;
  std::istringstream in(misspelled);
  EXPECT_EQ(Thrown([&] { UmbReadPreferenceFile(in, p, t); }).first, 0);
  // The value behind the misspelled key still arrives in its field.
  EXPECT_EQ(p.endTime[0], 16);

  std::string capital = text;
  // Only the first letter changes, to "Preferences", so the section keyword is compared with
  // regard to case.
  capital.replace(capital.find("preferences"), 1, "P");
  std::istringstream in2(capital);
  EXPECT_EQ(Thrown([&] { UmbReadPreferenceFile(in2, p, t); }),
            std::make_pair(std::int32_t(kDEErrorErrorReadingFile), std::string("UMBPreferenceDialog::LoadFromFile")));
}

TEST_F(PreferenceFileTest, ACountAboveFifteenReadsFifteenAreas) {
  std::string text = Written(Defaults(), Table(15));
  // The count claims 20 areas while the text holds 15. The reader has to stop after the fifteenth,
  // as a search for another area would run into the end of the text and fail.
  text.replace(text.find("regulation_areas\n15\n"), 20, "regulation_areas\n20\n");
  std::istringstream in(text);
  UmbPreferences p;
  UmbRegulationAreas t;
  UmbReadPreferenceFile(in, p, t);
  EXPECT_EQ(t.count, 15);
}

// A stream buffer that takes `room` bytes and then fails.
class FullDisk : public std::streambuf {
 public:
  // No buffer area is set up, so each character reaches overflow by itself and the stream fails
  // after exactly `room` bytes.
  explicit FullDisk(std::size_t room) : room_(room) {}

 protected:
  int_type overflow(int_type c) override {
    // Returning eof makes the stream set its bad state, which is how the writer can notice the
    // failure.
    if (room_ == 0) return traits_type::eof();
    --room_;
    return c;
  }

 private:
  std::size_t room_;
};

TEST_F(PreferenceFileTest, AWriteFailureAnywhereIsReported) {
  const UmbPreferences p = Defaults();
  const UmbRegulationAreas table = Table(2);
  // The header's length is taken off because the loop writes only the settings and the table,
  // without the line that Written puts in front.
  const std::size_t size = Written(p, table).size() - std::string("# 12/13/2026 - /home/user/umb_prefs.txt\n").size();
  // Each possible cut is tried, from the first byte to the last, so a write whose result is not
  // checked shows up wherever it stands, including the final newline.
  for (std::size_t room = 0; room < size; ++room) {
    FullDisk disk(room);
    std::ostream out(&disk);
    EXPECT_EQ(Thrown([&] { out << p << table; }),
              std::make_pair(std::int32_t(kDEErrorErrorWritingFile), std::string("UMBPreferenceDialog::WriteToFile")))
        << room;
  }
  // Room for exactly the full size must succeed, which shows that the loop stopped at the true
  // limit and that nothing more is written.
  FullDisk enough(size);
  std::ostream out(&enough);
  EXPECT_EQ(Thrown([&] { out << p << table; }).first, 0);
}

TEST_F(PreferenceFileTest, AnAreaOfManyPointsReadsBackWhole) {
  UmbRegulationAreas table = Table(1);
  std::vector<UmbPoint2> points;
  // The largest coordinate, 100000, still fits into six digits and so reads back exactly. The y
  // values repeat from 0 to 6, and the last one is 100000 % 7 = 5.
  for (int i = 0; i < 100001; ++i) points.push_back({double(i), double(i % 7)});
  table.SetPolygon(0, points);
  std::istringstream in(Written(Defaults(), table));
  UmbPreferences p;
  UmbRegulationAreas t;
  UmbReadPreferenceFile(in, p, t);
  ASSERT_EQ(t.levels[0].areaCount, 100001u);
  EXPECT_EQ(t.levels[0].area[100000].x, 100000.0);
  EXPECT_EQ(t.levels[0].area[100000].y, double(100000 % 7));
}

TEST_F(PreferenceFileTest, OutsideInputIsRefusedAndChangesNothing) {
  const std::string good = Written(Defaults(), Table(2));
  // The first occurrence is replaced in a copy, so the good text serves each case. If the text is
  // not found, the expectation fails and replace throws, so a case cannot run with an unaltered
  // file. The result is returned by value, as auto drops the reference that replace gives.
  const auto replaced = [&](const std::string& what, const std::string& with) {
    std::string text = good;
    const std::size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    return text.replace(at, what.size(), with);
  };
  // `why` is the refusal expected word for word. When it is empty only the error code is checked,
  // as for the file cut in half, where the cut may fall on any entry.
  struct Case {
    std::string text;
    std::string why;
  };
  // Longer than the 254 characters that a word may have; it is used as a key, a bare name and a
  // quoted name.
  const std::string longWord(300, 'k');
  // A count of 4294967296 is one more than 32 bits hold and is refused as a number. 4000000000
  // fits and is refused only later: after the three points present, the next word is a bound and
  // not um_xy. Names with a NUL byte are built with an explicit length of 11, since a plain
  // literal would end at the NUL. An end time of 24 0 1 is one second past the last time allowed.
  const Case cases[] = {
      {replaced("um_calc_area\n3\n", "um_calc_area\n4294967296\n"),
       "an area's point count is not a whole number from 0 to 4,294,967,295"},
      {replaced("um_calc_area\n3\n", "um_calc_area\n-3\n"),
       "an area's point count is not a whole number from 0 to 4,294,967,295"},
      {replaced("um_calc_area\n3\n", "um_calc_area\nthree\n"),
       "an area's point count is not a whole number from 0 to 4,294,967,295"},
      {replaced("um_calc_area\n3\n", "um_calc_area\n4000000000\n"), "a point does not begin with the word um_xy"},
      {replaced("um_times\n2\n", "um_times\n101\n"), "an area's time count is not from 2 to 100"},
      {replaced("um_times\n2\n", "um_times\n1\n"), "an area's time count is not from 2 to 100"},
      {replaced("regulation_areas\n2\n", "regulation_areas\n-1\n"), "the area count is negative"},
      {replaced("startTime 8 0 0", "startTime 25 0 0"), "the start time is outside 0:00 to 24:00"},
      {replaced("endTime 16 0 0", "endTime 30 0 0"), "the end time is outside 0:00 to 24:00"},
      {replaced("startTime 8 0 0", "startTime -1 0 0"), "the start time is outside 0:00 to 24:00"},
      {replaced("endTime 16 0 0", "endTime 24 0 1"), "the end time is outside 0:00 to 24:00"},
      {replaced("endTime 16 0 0", "endTime 7 0 0"), "the end time is before the start time"},
      {replaced("calcPitch", longWord), "a word is longer than 254 characters"},
      {replaced("UMB_Area1", longWord), "a word is longer than 254 characters"},
      {replaced("UMB_Area1", '"' + longWord + '"'), "a word is longer than 254 characters"},
      {good.substr(0, good.find("UMB_Area1")) + "\"UMB_Area1\n", "an area's name has no closing quote"},
      {replaced("UMB_Area1", std::string("\0\0UMB_Area1", 11)), "an area's name holds a NUL byte"},
      {replaced("UMB_Area1", std::string("\"UMB\0Area1\"", 11)), "an area's name holds a NUL byte"},
      {replaced("um_vcell\n4 0 0", "um_vcell\n4 0 99999"), "a time is not three 16-bit numbers"},
      {replaced("um_vcell\n4 0 0", "um_vcell\n4 75 0"), "an area's time is outside 0:00 to 24:00"},
      {replaced("um_vcell\n4 0 0", "um_vcell\n25 0 0"), "an area's time is outside 0:00 to 24:00"},
      {replaced("um_reg_area\n1.5\n", "um_reg_area\n1e308\n"), "a height is outside -1,000,000 to 1,000,000"},
      {replaced("4 0 0\n5\n", "4 0 0\n-2e6\n"), "an area's distance is outside -1,000,000 to 1,000,000"},
      {replaced("regulation_areas", "regulation-areas"), "the areas do not begin with the word regulation_areas"},
      {replaced("um_xy", "um_yx"), "a point does not begin with the word um_xy"},
      {good.substr(0, good.size() / 2), ""},
      {"", "the header line is missing or longer than 511 characters"},
      {std::string(600, '#') + "\n" + good.substr(good.find('\n') + 1),
       "the header line is missing or longer than 511 characters"},
      // Settings beyond what the settings dialog takes: a pitch too fine to calculate, or none.
      {replaced("calcPitch 1", "calcPitch 0.0001"), "the calculation pitch is below 0.01"},
      {replaced("calcPitch 1", "calcPitch 0.00001"), "the calculation pitch is below 0.01"},
      {replaced("calcPitch 1", "calcPitch 1e-9"), "the calculation pitch is below 0.01"},
      {replaced("calcPitch 1", "calcPitch 0"), "the calculation pitch is not above 0"},
      {replaced("calcPitch 1", "calcPitch -2"), "the calculation pitch is not above 0"},
      {replaced("calcPitch 1", "calcPitch 2e6"), "the calculation pitch is above 1,000,000"},
      {replaced("calcPitch 1", "calcPitch 1e999"), "the calculation pitch is not a number"},
      {replaced("latitude 35 0 0", "latitude 1000 0 0"), "the latitude is outside -90 to 90 degrees"},
      {replaced("latitude 35 0 0", "latitude 35 60 0"), "the latitude's minutes or seconds are 60 or more"},
      // Each part within its bounds, the whole angle beyond a pole as the calculation takes it:
      // 90.9997 degrees, and 0 - (-32768)/60 = -546 degrees (minutes count against the sign).
      {replaced("latitude 35 0 0", "latitude 90 59 59"), "the latitude is outside -90 to 90 degrees"},
      {replaced("latitude 35 0 0", "latitude 90 0 1"), "the latitude is outside -90 to 90 degrees"},
      {replaced("latitude 35 0 0", "latitude 0 -32768 0"), "the latitude is outside -90 to 90 degrees"},
      {replaced("latitude 35 0 0", "latitude -90 0 1"), "the latitude is outside -90 to 90 degrees"},
      {replaced("sunLatitude -23 0 0", "sunLatitude -90 0 1"), "the sun latitude is outside -90 to 90 degrees"},
      {replaced("sunLatitude -23 0 0", "sunLatitude -89 -32768 0"), "the sun latitude is outside -90 to 90 degrees"},
      {replaced("sunLatitude -23 0 0", "sunLatitude 89 59 60"), "the sun latitude's minutes or seconds are 60 or more"},
      {replaced("latitude 35 0 0", "latitude 35 0 -40000"), "an angle's minutes or seconds do not fit in 16 bits"},
      {replaced("longitude 139 0 0", "longitude 400 0 0"), "the longitude is outside -360 to 360 degrees"},
      {replaced("longitude 139 0 0", "longitude 139 99999 0"), "an angle's minutes or seconds do not fit in 16 bits"},
      // The whole longitude one second past -360 or 360 degrees, or far past through its parts.
      {replaced("longitude 139 0 0", "longitude 360 0 1"), "the longitude is outside -360 to 360 degrees"},
      {replaced("longitude 139 0 0", "longitude -360 0 1"), "the longitude is outside -360 to 360 degrees"},
      {replaced("longitude 139 0 0", "longitude 359 59 61"), "the longitude is outside -360 to 360 degrees"},
      {replaced("longitude 139 0 0", "longitude -359 60 1"), "the longitude is outside -360 to 360 degrees"},
      {replaced("longitude 139 0 0", "longitude 0 -32768 0"), "the longitude is outside -360 to 360 degrees"},
      {replaced("longitude 139 0 0", "longitude 360 32767 32767"), "the longitude is outside -360 to 360 degrees"},
      {replaced("sunLatitude -23 0 0", "sunLatitude -91 0 0"), "the sun latitude is outside -90 to 90 degrees"},
      {replaced("sunLatitude -23 0 0", "sunLatitude -23 0 61"), "the sun latitude's minutes or seconds are 60 or more"},
      {replaced("accuracy 1", "accuracy 2147483647"), "the accuracy is outside 1 to 100"},
      {replaced("accuracy 1", "accuracy -5"), "the accuracy is outside 1 to 100"},
      {replaced("accuracy 1", "accuracy 99999999999999999999"), "the accuracy is not a whole number"},
      {replaced("height 4", "height 1e308"), "a height is outside -1,000,000 to 1,000,000"},
  };
  for (const Case& c : cases) {
    UmbPreferences p = Defaults();
    // The file describes two areas and this table has one, so a table filled before the refusal
    // would show in the count.
    UmbRegulationAreas t = Table(1);
    const UmbPreferences before = p;
    std::istringstream in(c.text);
    // The reader must check the whole input before it hands anything over: many cases fail late,
    // after the settings or a first area have been read without error.
    EXPECT_EQ(Thrown([&] { UmbReadPreferenceFile(in, p, t); }).first, kDEErrorErrorReadingFile) << c.why;
    if (!c.why.empty()) EXPECT_STREQ(vlcore::LastRefusal(), c.why.c_str());
    EXPECT_EQ(p, before) << c.why;
    EXPECT_EQ(t.count, 1) << c.why;
    EXPECT_STREQ(t.names[0], "UMB_Area1") << c.why;
  }
}

// Within the poles, and a longitude within -360 to 360, as the calculation takes the angle,
// whatever the parts' signs; the longitude's minutes and seconds have no bound of their own.
TEST_F(PreferenceFileTest, AnglesUpToTheirBoundsRead) {
  // Latitude cases run for both the site's and the sun's latitude, since the same bounds apply to
  // the two.
  const std::vector<std::string> latitudes = {"latitude 35 0 0", "sunLatitude -23 0 0"}, longitude = {"longitude 139 0 0"};
  // Minutes and seconds are added to the size of the degrees, and the sign of the degrees then
  // applies to the sum. So -90 0 -1 is one second short of the pole and passes, and -359 59 60 is
  // exactly -360. For 300 -32768 32767 the sum is 300 - 546.13 + 9.10 = -237.03, which is within
  // bounds although its parts are large.
  const struct {
    bool isLongitude;
    const char* parts;
    std::int32_t want[3];
  } cases[] = {{false, "90 0 0", {90, 0, 0}},      {false, "-90 0 0", {-90, 0, 0}},   {false, "-90 0 -1", {-90, 0, -1}},
               {false, "89 59 59", {89, 59, 59}},  {false, "0 -59 -59", {0, -59, -59}}, {false, "90 -1 0", {90, -1, 0}},
               {true, "360 0 0", {360, 0, 0}},     {true, "-360 0 0", {-360, 0, 0}},   {true, "359 59 60", {359, 59, 60}},
               {true, "-359 59 60", {-359, 59, 60}}, {true, "0 75 0", {0, 75, 0}},    {true, "10 -30 0", {10, -30, 0}},
               {true, "300 -32768 32767", {300, -32768, 32767}}};
  const std::string good = Written(Defaults(), Table(1));
  for (const auto& c : cases) {
    for (const std::string& key : c.isLongitude ? longitude : latitudes) {
      std::string text = good;
      // The key and its space are kept and only the three numbers behind them are exchanged.
      text.replace(text.find(key), key.size(), key.substr(0, key.find(' ') + 1) + c.parts);
      std::istringstream in(text);
      UmbPreferences p;
      UmbRegulationAreas t;
      ASSERT_EQ(Thrown([&] { UmbReadPreferenceFile(in, p, t); }).first, 0) << key << " " << c.parts;
      // The first letter separates sunLatitude from the other two keys, and the second tells
      // latitude from longitude.
      const std::int32_t* got = key[0] == 'l' ? (key[1] == 'a' ? p.latitude : p.longitude) : p.sunLatitude;
      // The parts must come back as written: 359 59 60 is not turned into 360 0 0.
      EXPECT_EQ(std::vector<std::int32_t>(got, got + 3), std::vector<std::int32_t>(c.want, c.want + 3)) << c.parts;
    }
  }
}

TEST_F(PreferenceFileTest, LongAreaNamesAreCutToTheSlot) {
  // 254 characters is the longest word the reader accepts, so this name is cut and not refused.
  // One more character would be an error, as in the refused cases above.
  const std::string name(254, 'n');
  std::string text = Written(Defaults(), Table(1));
  text.replace(text.find("UMB_Area1"), 9, name);
  std::istringstream in(text);
  UmbPreferences p;
  UmbRegulationAreas t;
  UmbReadPreferenceFile(in, p, t);
  // A slot keeps 24 characters of the name.
  EXPECT_EQ(std::string(t.names[0]), std::string(24, 'n'));
}

// Whatever names the areas have and whatever settings the dialogs take, the written file reads
// back to the same table and settings, and writes again to the same text.
TEST_F(PreferenceFileTest, EveryFileTheWriterMakesReadsBack) {
  // A bare name is read as one word, so an empty name, blanks, line breaks and quotes inside a
  // name are the values that could shift the entries after it. The 24 letters fill a slot
  // completely, and the accented name checks bytes above 127.
  const std::string names[] = {"",
                               " ",
                               "two words",
                               "\"quoted\"",
                               "a\"b",
                               "tab\there",
                               "line\nbreak",
                               "\r",
                               std::string(24, 'n'),
                               "\xC3\xA9t\xC3\xA9",
                               "UMB_Area1 north",
                               "\"\""};
  constexpr int kNames = int(std::size(names));
  // One area is made for each name, so the list must not grow beyond the 15 slots of a table.
  UmbRegulationAreas table = Table(kNames);
  for (int i = 0; i < kNames; ++i) table.SetName(i, names[i].c_str());
  // Two sets of settings take the ends of the permitted ranges, so that a value the writer accepts
  // but the reader refuses would be found here.
  UmbPreferences least = Defaults(), most = Defaults();
  least.calcPitch = kUmbLeastPitch;
  most.calcPitch = kUmbMostLength;
  least.accuracy = kUmbLeastAccuracy;
  most.accuracy = kUmbMostAccuracy;
  least.height = -kUmbMostLength;
  // A bound of 1,000,000, as the refusal texts name it, needs seven digits and is written as
  // 1e+06, which reads back without loss.
  most.height = kUmbMostLength;
  // The latitudes at the poles: the parts lean against the degrees' sign (-89 -60 0 is -88).
  const std::int32_t latitudes[2][3] = {{-89, -60, 0}, {90, 0, 0}};
  // With 59 minutes and 60 seconds the angles come to exactly -360 and 360 degrees, the last
  // values allowed.
  const std::int32_t longitudes[2][3] = {{-359, 59, 60}, {359, 59, 60}};
  for (int i = 0; i < 3; ++i) {
    least.latitude[i] = least.sunLatitude[i] = latitudes[0][i];
    most.latitude[i] = most.sunLatitude[i] = latitudes[1][i];
    least.longitude[i] = longitudes[0][i];
    most.longitude[i] = longitudes[1][i];
    // Start and end are equal here and at 24:00 below. Only an end before the start is refused, so
    // both pairs must read.
    least.startTime[i] = least.endTime[i] = 0;
  }
  most.startTime[0] = most.endTime[0] = 24;
  most.startTime[1] = most.startTime[2] = most.endTime[1] = most.endTime[2] = 0;
  // Height, distance and time inside an area have limits of their own, so they are tested at their
  // ends too.
  table.levels[0].height = -kUmbMostLength;
  table.timeLists[0].distances[0] = kUmbMostLength;
  table.timeLists[0].times[0] = shadowlib::UmbDms{24, 0, 0, 0};
  for (const UmbPreferences& p : {least, most}) {
    const std::string text = Written(p, table);
    std::istringstream in(text);
    UmbPreferences backP;
    UmbRegulationAreas back;
    // The refusal text is shown on failure, as the error code alone does not tell which value was
    // turned down.
    ASSERT_EQ(Thrown([&] { UmbReadPreferenceFile(in, backP, back); }).first, 0) << vlcore::LastRefusal();
    EXPECT_EQ(backP, p);
    ASSERT_EQ(back.count, kNames);
    // Names are compared directly as well, so that a failure shows which of them was changed.
    for (int i = 0; i < kNames; ++i) EXPECT_EQ(std::string(back.names[i]), names[i]) << i;
    EXPECT_EQ(Written(backP, back), text);
  }
}

}  // namespace

namespace {

// The fuzz seeds are files this writer wrote: they must read, and write back byte for byte.
TEST_F(PreferenceFileTest, TheFuzzSeedsAreTheWritersFiles) {
  // VL_SOURCE_DIR has to be defined by the build, so the seeds are found whatever folder the test
  // is run from.
  const std::filesystem::path folder = std::filesystem::path(VL_SOURCE_DIR) / "tests/fuzz/seeds/shadow_prefs";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // Binary mode keeps line ends as they are, which the comparison byte for byte needs.
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    std::istringstream in(text);
    UmbPreferences p;
    UmbRegulationAreas t;
    UmbReadPreferenceFile(in, p, t);
    // Written puts its own fixed header in front, so each seed has to begin with that same line. A
    // change to the file format or to the header means the seeds must be made again.
    EXPECT_EQ(Written(p, t), text) << entry.path();
    ++files;
  }
  // An empty folder would pass the loop without a single check, so the number is fixed. It has to
  // be changed whenever a seed is added or removed.
  EXPECT_EQ(files, 3);
}

}  // namespace
