// The interval lists: the cases the merging rules decide, and random inserts and subtractions
// against a plain set of milliseconds.
#include <random>
#include <set>

#include "ShadowLibFixture.h"
#include "UmbIntervals.h"
#include "UmbSun.h"

namespace umbtest {
namespace {

// The lists belong to the module and outlive the calls that fill them, so they are freed after
// each test, before the base fixture tears down.
class Intervals : public ShadowLibTest {
 protected:
  void TearDown() override {
    UmbFreeIntervalLists();
    ShadowLibTest::TearDown();
  }
  // The list as pairs.
  static std::vector<std::pair<int, int>> List(int index) {
    // Inserting works on the selected list and takes no index, so both helpers go back to list 0
    // when they are done. The loop ends at the first index UmbGetInterval refuses.
    UmbSelectIntervalList(index);
    std::vector<std::pair<int, int>> out;
    std::int32_t s, e;
    for (std::uint32_t i = 0; UmbGetInterval(i, &s, &e); ++i) out.push_back({s, e});
    UmbSelectIntervalList(0);
    return out;
  }
  // Builds the start list with ordinary inserts, so intervals that touch or overlap would already
  // be merged here.
  static void Fill(int index, const std::vector<std::pair<int, int>>& intervals) {
    UmbSelectIntervalList(index);
    UmbClearIntervalList(index);
    for (const auto& [s, e] : intervals) UmbInsertInterval(s, e);
    UmbSelectIntervalList(0);
  }
};

using Pairs = std::vector<std::pair<int, int>>;

TEST_F(Intervals, InsertingAndSubtractingMerge) {
  // Touching counts as overlapping, so no two stored intervals share an end. In the last row 12 to
  // 32 swallows 20 to 25 and joins 30 to 40, which gives 12 to 40. Swapped ends must give the same
  // list.
  const struct {
    const char* name;
    Pairs start, inserted;
    Pairs want;
  } inserts[] = {
      {"touching", {{0, 10}}, {{10, 20}}, {{0, 20}}},
      {"inside", {{0, 10}}, {{5, 7}}, {{0, 10}}},
      {"over two", {{0, 10}, {20, 25}}, {{-5, 30}}, {{-5, 30}}},
      {"in a gap", {{0, 10}, {20, 25}}, {{12, 15}}, {{0, 10}, {12, 15}, {20, 25}}},
      {"before the first", {{0, 10}}, {{-9, -2}}, {{-9, -2}, {0, 10}}},
      {"reaching the next start", {{0, 10}, {20, 25}}, {{12, 20}}, {{0, 10}, {12, 25}}},
      {"from inside onto the next start", {{0, 10}, {20, 25}}, {{5, 20}}, {{0, 25}}},
      {"from inside to a gap", {{0, 10}, {20, 25}}, {{5, 15}}, {{0, 15}, {20, 25}}},
      {"from a gap into the next", {{0, 10}, {20, 25}, {30, 40}}, {{12, 32}}, {{0, 10}, {12, 40}}},
  };
  for (const auto& c : inserts)
    for (bool swapped : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (swapped ? ", ends swapped" : ""));
      Fill(0, c.start);
      for (const auto& [s, e] : c.inserted) swapped ? UmbInsertInterval(e, s) : UmbInsertInterval(s, e);
      EXPECT_EQ(List(0), c.want);
    }
  // Removing from the middle splits an interval: 0 to 10 without 3 to 4 leaves two. A range that
  // merely touches an end removes nothing. The call returns how many intervals remain.
  const struct {
    Pairs start;
    std::pair<int, int> removed;
    Pairs want;
  } subtractions[] = {
      {{{0, 10}}, {3, 4}, {{0, 3}, {4, 10}}},
      {{{0, 10}}, {-1, 11}, {}},
      {{{0, 10}, {20, 30}}, {5, 25}, {{0, 5}, {25, 30}}},
      {{{0, 10}}, {10, 20}, {{0, 10}}},
      {{{0, 10}}, {-5, 0}, {{0, 10}}},
  };
  for (const auto& c : subtractions)
    for (bool swapped : {false, true}) {
      Fill(1, c.start);
      const std::uint32_t n = swapped ? UmbSubtractInterval(1, c.removed.second, c.removed.first)
                                      : UmbSubtractInterval(1, c.removed.first, c.removed.second);
      EXPECT_EQ(n, c.want.size());
      EXPECT_EQ(List(1), c.want);
    }
  Fill(0, {{0, 1000}, {2000, 2500}});
  EXPECT_EQ(UmbTotalShadow(), 1500);
  UmbClearIntervalList(0);
  EXPECT_EQ(UmbTotalShadow(), 0);
}

TEST_F(Intervals, CombiningTheAuxiliaryLists) {
  // The period 8:00-16:00 in solar time.
  BoxModel model;
  // Mode 3 works on the period, so the site, the times and the sun set-up must be in place first.
  // Times are milliseconds from noon: 8:00 is -4 hours, or -14400000.
  UmbSettings s = Site(35, 0);
  UmbSetSiteSettings(&s);
  const UmbTimes period = Period(8, 16);
  UmbSetTimes(&period);
  UmbSunSetup();
  UmbSunPeriod();
  Fill(0, {});
  Fill(1, {{-3600000, 0}});
  // Mode 3 adds the period less list 1 to list 0: the hour before noon is cut out and two pieces
  // remain.
  UmbCombineIntervalLists(3);
  EXPECT_EQ(List(0), (Pairs{{-14400000, -3600000}, {0, 14400000}}));
  Fill(0, {{-20000000, -19000000}});
  Fill(1, {{0, 100}, {200, 300}});
  Fill(2, {{50, 250}});
  // Mode 1 adds list 1 less list 2 and keeps what list 0 already holds, even outside the period. 0
  // to 100 loses 50 to 100, and 200 to 300 loses 200 to 250.
  UmbCombineIntervalLists(1);
  EXPECT_EQ(List(0), (Pairs{{-20000000, -19000000}, {0, 50}, {250, 300}}));
  Fill(0, {});
  Fill(1, {{0, 100}, {200, 300}});
  Fill(2, {{50, 250}});
  // Mode 2 is the reverse, list 2 less list 1: of 50 to 250 only 100 to 200 is left.
  UmbCombineIntervalLists(2);
  EXPECT_EQ(List(0), (Pairs{{100, 200}}));
}

TEST_F(Intervals, RandomOperationsMatchASetOfMilliseconds) {
  // The fixed seed repeats the sequences on the next run, so a reported sequence number can be
  // found again.
  std::mt19937 random(109);
  std::uniform_int_distribution<int> time(-40, 40), operation(0, 3), length(1, 30);
  for (int sequence = 0; sequence < 10000; ++sequence) {
    std::set<int> oracle;  // the half-open unit steps [t, t + 1) covered
    UmbClearIntervalList(0);
    UmbSelectIntervalList(0);
    const int steps = 1 + sequence % 12;
    for (int k = 0; k < steps; ++k) {
      // About one range in four is given backwards, and the length is at least 1, so an empty
      // range does not occur.
      const int a = time(random), b = a + length(random) * (operation(random) == 0 ? -1 : 1);
      if (operation(random) == 0) {
        UmbSubtractInterval(0, a, b);
        for (int t = std::min(a, b); t < std::max(a, b); ++t) oracle.erase(t);
      } else {
        UmbInsertInterval(a, b);
        for (int t = std::min(a, b); t < std::max(a, b); ++t) oracle.insert(t);
      }
    }
    // The oracle's runs are the intervals, sorted, disjoint and not touching.
    Pairs want;
    // Neighbouring steps join into one run: 3, 4 and 7 become 3 to 5 and 7 to 8.
    for (int t : oracle) {
      if (!want.empty() && want.back().second == t)
        want.back().second = t + 1;
      else
        want.push_back({t, t + 1});
    }
    const Pairs got = List(0);
    ASSERT_EQ(got, want) << "sequence " << sequence;
  }
}

TEST_F(Intervals, TheListsGrowBeyondAHundred) {
  UmbSelectIntervalList(0);
  UmbClearIntervalList(0);
  for (int i = 0; i < 150; ++i) UmbInsertInterval(i * 10, i * 10 + 5);
  EXPECT_EQ(UmbIntervalCount(), 150u);
  EXPECT_EQ(UmbTotalShadow(), 750);
  // Cuts into the first and the last interval and drops the 148 between them; 0 to 2 and 1492 to
  // 1495 remain.
  EXPECT_EQ(UmbSubtractInterval(0, 2, 1492), 2u);
  EXPECT_FALSE(UmbIntervalsFailed());
  // Freed first, so that the next insert has to allocate and meets the refusal.
  UmbFreeIntervalLists();
  UmbFailAllocAfter(0);
  EXPECT_EQ(UmbInsertInterval(1, 2), 0u) << "no room: the list stays empty";
  EXPECT_TRUE(UmbIntervalsFailed());
  EXPECT_EQ(ReadLog().detail, int(kUmbDetailIntervals));
  // The failure mark stays set until it is reset, and it must not carry over into another test.
  UmbResetIntervalFailure();
}

}  // namespace
}  // namespace umbtest
