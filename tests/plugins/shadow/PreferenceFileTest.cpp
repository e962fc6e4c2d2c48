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
    return {e.GetCode(), gErrorMessage.Std()};
  }
  return {0, ""};
}

constexpr const char* kDefaultSettings =
    "preferences\ncalcPitch 1\naccuracy 1\nheight 4\nlatitude 35 0 0\nlongitude 139 0 0\n"
    "sunLatitude -23 0 0\nstartTime 8 0 0\nendTime 16 0 0\n";

// A table of `n` areas with polygons of 3 points and the default regulation's two times.
UmbRegulationAreas Table(int n) {
  UmbRegulationAreas t;
  t.count = n;
  for (int i = 0; i < n; ++i) {
    t.used[i] = 1;
    t.SetName(i, ("UMB_Area" + std::to_string(i + 1)).c_str());
    t.levels[i].height = 1.5 + i;
    t.SetPolygon(i, {{12345.678 + i, -0.25}, {3, 4}, {-7.125, 1e-7}});
    t.levels[i] = {t.levels[i].height, t.levels[i].area, 3, 12345.7 + i, -7.125, 4, -0.25};
    t.NewTimeList(i, 2);
    t.timeLists[i].times[0].degrees = 4;
    t.timeLists[i].times[1].degrees = 2;
    t.timeLists[i].times[1].minutes = 30;
    t.timeLists[i].distances[0] = 5;
    t.timeLists[i].distances[1] = 10;
  }
  return t;
}

std::string Written(const UmbPreferences& p, const UmbRegulationAreas& t) {
  std::ostringstream out;
  out << "# 12/13/2026 - /home/user/umb_prefs.txt\n" << p << t;
  return out.str();
}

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
  EXPECT_EQ(back.levels[0].area[0].x, 12345.7);
  EXPECT_EQ(back.levels[0].area[2].y, 1e-7);
  EXPECT_STREQ(back.names[0], "UMB_Area1");
  EXPECT_EQ(back.used[0], 1);
  EXPECT_EQ(back.timeLists[0].times[1].minutes, 30);
}

TEST_F(PreferenceFileTest, EmptyAndFullTablesReadBack) {
  for (int n : {0, 15}) {
    const UmbRegulationAreas table = Table(n);
    UmbPreferences p = Defaults();
    p.calcPitch = 0.5;
    const std::string text = Written(p, table);
    if (n == 0) EXPECT_NE(text.find("regulation_areas\n0\n"), std::string::npos);
    std::istringstream in(text);
    UmbPreferences backP;
    UmbRegulationAreas back;
    UmbReadPreferenceFile(in, backP, back);
    EXPECT_EQ(backP, p);
    ASSERT_EQ(back.count, n);
    EXPECT_EQ(Written(backP, back), text) << n;
  }
}

TEST_F(PreferenceFileTest, KeysAreNotComparedButTheSectionKeywordIs) {
  std::string text = Written(Defaults(), Table(1));
  std::string misspelled = text;
  misspelled.replace(misspelled.find("calcPitch"), 9, "calkPitsh");
  misspelled.replace(misspelled.find("endTime"), 7, "ende");
  UmbPreferences p;
  UmbRegulationAreas t;
  std::istringstream in(misspelled);
  EXPECT_EQ(Thrown([&] { UmbReadPreferenceFile(in, p, t); }).first, 0);
  EXPECT_EQ(p.endTime[0], 16);

  std::string capital = text;
  capital.replace(capital.find("preferences"), 1, "P");
  std::istringstream in2(capital);
  EXPECT_EQ(Thrown([&] { UmbReadPreferenceFile(in2, p, t); }),
            std::make_pair(std::int32_t(kDEErrorErrorReadingFile), std::string("UMBPreferenceDialog::LoadFromFile")));
}

TEST_F(PreferenceFileTest, ACountAboveFifteenReadsFifteenAreas) {
  std::string text = Written(Defaults(), Table(15));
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
  explicit FullDisk(std::size_t room) : room_(room) {}

 protected:
  int_type overflow(int_type c) override {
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
  const std::size_t size = Written(p, table).size() - std::string("# 12/13/2026 - /home/user/umb_prefs.txt\n").size();
  for (std::size_t room = 0; room < size; ++room) {
    FullDisk disk(room);
    std::ostream out(&disk);
    EXPECT_EQ(Thrown([&] { out << p << table; }),
              std::make_pair(std::int32_t(kDEErrorErrorWritingFile), std::string("UMBPreferenceDialog::WriteToFile")))
        << room;
  }
  FullDisk enough(size);
  std::ostream out(&enough);
  EXPECT_EQ(Thrown([&] { out << p << table; }).first, 0);
}

TEST_F(PreferenceFileTest, OutsideInputIsRefusedAndChangesNothing) {
  const std::string good = Written(Defaults(), Table(2));
  const auto replaced = [&](const std::string& what, const std::string& with) {
    std::string text = good;
    const std::size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    return text.replace(at, what.size(), with);
  };
  struct Case {
    std::string text;
    std::string why;
  };
  const std::string longWord(300, 'k');
  const Case cases[] = {
      {replaced("um_calc_area\n3\n", "um_calc_area\n100001\n"), "the point count"},
      {replaced("um_calc_area\n3\n", "um_calc_area\n-3\n"), "the point count"},
      {replaced("um_calc_area\n3\n", "um_calc_area\nthree\n"), "the point count"},
      {replaced("um_times\n2\n", "um_times\n101\n"), "the time count"},
      {replaced("um_times\n2\n", "um_times\n1\n"), "fewer than two times"},
      {replaced("regulation_areas\n2\n", "regulation_areas\n-1\n"), "a negative area count"},
      {replaced("startTime 8 0 0", "startTime 25 0 0"), "a time outside 0:00-24:00"},
      {replaced("endTime 16 0 0", "endTime 30 0 0"), "a time outside 0:00-24:00"},
      {replaced("startTime 8 0 0", "startTime -1 0 0"), "a time outside 0:00-24:00"},
      {replaced("endTime 16 0 0", "endTime 24 0 1"), "a time outside 0:00-24:00"},
      {replaced("endTime 16 0 0", "endTime 7 0 0"), "the end before the start"},
      {replaced("calcPitch", longWord), "a word longer than 254 characters"},
      {replaced("UMB_Area1", longWord), "a word longer than 254 characters"},
      {replaced("um_vcell\n4 0 0", "um_vcell\n4 0 99999"), "a time"},
      {good.substr(0, good.size() / 2), ""},
      {"", "the header line"},
      {std::string(600, '#') + "\n" + good.substr(good.find('\n') + 1), "the header line"},
  };
  for (const Case& c : cases) {
    UmbPreferences p = Defaults();
    UmbRegulationAreas t = Table(1);
    const UmbPreferences before = p;
    std::istringstream in(c.text);
    EXPECT_EQ(Thrown([&] { UmbReadPreferenceFile(in, p, t); }).first, kDEErrorErrorReadingFile) << c.why;
    if (!c.why.empty()) EXPECT_STREQ(vlcore::LastRefusal(), c.why.c_str());
    EXPECT_EQ(p, before) << c.why;
    EXPECT_EQ(t.count, 1) << c.why;
    EXPECT_STREQ(t.names[0], "UMB_Area1") << c.why;
  }
}

TEST_F(PreferenceFileTest, LongAreaNamesAreCutToTheSlot) {
  const std::string name(254, 'n');
  std::string text = Written(Defaults(), Table(1));
  text.replace(text.find("UMB_Area1"), 9, name);
  std::istringstream in(text);
  UmbPreferences p;
  UmbRegulationAreas t;
  UmbReadPreferenceFile(in, p, t);
  EXPECT_EQ(std::string(t.names[0]), std::string(24, 'n'));
}

}  // namespace

namespace {

// The fuzz seeds are files this writer wrote: they must read, and write back byte for byte.
TEST_F(PreferenceFileTest, TheFuzzSeedsAreTheWritersFiles) {
  const std::filesystem::path folder = std::filesystem::path(VL_SOURCE_DIR) / "tests/fuzz/seeds/shadow_prefs";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    std::istringstream in(text);
    UmbPreferences p;
    UmbRegulationAreas t;
    UmbReadPreferenceFile(in, p, t);
    EXPECT_EQ(Written(p, t), text) << entry.path();
    ++files;
  }
  EXPECT_EQ(files, 3);
}

}  // namespace
