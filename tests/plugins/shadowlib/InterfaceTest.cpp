// The calling interface: conversions, site set-up, the pen, the result record list and the
// pattern every entry follows (busy flag, result name, work arrays, tear-down on every path).
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "FolderOverrides.h"
#include "ShadowLibFixture.h"
#include "UmbErrorLog.h"

namespace umbtest {
namespace {

class Interface : public ShadowLibTest {};

TEST_F(Interface, SexagesimalConversions) {
  // A record made from seconds carries its sign in the degrees alone: -3725 is 3600 + 120 + 5
  // below zero and becomes -1, 2, 5. Rounding comes before the split, so 59.9 carries into one
  // minute and 3599.6 into one degree, while 3599.4 stays at 59, 59.
  const struct {
    double seconds;
    int d, m, s;
  } toRecord[] = {{-3725, -1, 2, 5}, {59.9, 0, 1, 0}, {3599.4, 0, 59, 59}, {3599.6, 1, 0, 0}, {45296, 12, 34, 56}};
  for (const auto& c : toRecord) {
    SCOPED_TRACE(c.seconds);
    UmbDms r;
    r.value = c.seconds;
    UmbSecondsToRecord(&r);
    EXPECT_EQ(r.degrees, c.d);
    EXPECT_EQ(r.minutes, c.m);
    EXPECT_EQ(r.seconds, c.s);
  }
  // Minutes and seconds count in the direction of the degrees' sign: 35 + 30/60 + 36/3600 is
  // 35.51, and -23 with 27 minutes is -(23 + 0.45), not -22.55. The answer is also stored in the
  // record's value field.
  UmbDms latitude{35, 30, 36, 0}, declination{-23, 27, 0, 0};
  EXPECT_NEAR(UmbRecordToDecimal(&latitude), 35.51, 1e-12);
  EXPECT_NEAR(latitude.value, 35.51, 1e-12);
  EXPECT_NEAR(UmbRecordToDecimal(&declination), -23.45, 1e-12);

  // An integer zero has no sign, so a time under one hour takes its sign from the value field. The
  // two half hours differ in that field alone and come out as -1800 and 1800.
  const UmbDms twoThirty{2, 30, 0, 2.5}, minusHalf{0, 30, 0, -0.5}, plusHalf{0, 30, 0, 0.5};
  EXPECT_EQ(UmbTimeRecordToSeconds(&twoThirty), 9000);
  EXPECT_EQ(UmbTimeRecordToSeconds(&minusHalf), -1800);
  EXPECT_EQ(UmbTimeRecordToSeconds(&plusHalf), 1800);

  // A full turn is added or taken off once: 400 degrees become 40, but 800 become 440, still more
  // than a turn. Exactly 180 is left as it is and does not flip to -180.
  EXPECT_DOUBLE_EQ(UmbDegreesToRadians(400), 400 * M_PI / 180 - 2 * M_PI);
  EXPECT_DOUBLE_EQ(UmbDegreesToRadians(-400), -400 * M_PI / 180 + 2 * M_PI);
  EXPECT_DOUBLE_EQ(UmbDegreesToRadians(800), 800 * M_PI / 180 - 2 * M_PI) << "one fold only";
  EXPECT_DOUBLE_EQ(UmbDegreesToRadians(180), M_PI);
}

TEST_F(Interface, SiteSettingsTurnNorthAndResetTheCut) {
  // The stored north is the given angle less 90 degrees, then folded: 0 gives -90, 270 gives 180,
  // and -270 gives -360, which folds to 0.
  const struct {
    double north, radians;
  } cases[] = {{0, -M_PI / 2}, {270, M_PI}, {-270, 0}, {90, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.north);
    // The cut height and the error flag are spoiled in each round before the settings go in;
    // otherwise the checks below could pass on values that were already there.
    gUmb.cutHeight = 5;
    UmbLogError(nullptr, 5, 1);
    const UmbSettings s = Site(35, -23.45, c.north);
    UmbSetSiteSettings(&s);
    EXPECT_NEAR(gUmb.north, c.radians, 1e-12);
    EXPECT_EQ(gUmb.cutHeight, -1000.0);
    EXPECT_EQ(UmbGetErrorFlag(), 0u);
    EXPECT_NEAR(gUmb.latitude, 35 * M_PI / 180, 1e-12);
    EXPECT_NEAR(gUmb.declination, -23.45 * M_PI / 180, 1e-12);
    EXPECT_EQ(gUmb.longitude, 135);
  }
}

TEST_F(Interface, ThePenDropsARepeatWhileDrawing) {
  Recorder recorder;
  const UmbPoint3 a{1, 2, 3}, b{4, 5, 6};
  // State 1 moves to a point and state 2 draws to it. The second b is dropped because the pen is
  // already drawing there, but after UmbPenUp the same b must be delivered again, as the start of
  // a new line. Six calls to UmbPenTo therefore leave four points with the states 1, 2, 1, 2.
  UmbStartPen();
  UmbPenTo(&a);
  UmbPenTo(&b);
  UmbPenTo(&b);
  UmbPenUp();
  UmbPenTo(&b);
  UmbSetPenState(7);  // refused: the pen keeps drawing
  UmbPenTo(&a);
  ASSERT_EQ(recorder.points.size(), 4u);
  const std::uint32_t states[] = {1, 2, 1, 2};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(recorder.points[i].state, states[i]);
  EXPECT_EQ(recorder.points[2].p.x, 4);
  gUmbCurrentDataObject = nullptr;
  EXPECT_EQ(UmbPenTo(&b), 0) << "no data object: nothing can be delivered";
}

int gBeeps = 0;
// Stands in for the audible beep, so the test can count refused reads and writes.
void CountBeep(int duration) {
  EXPECT_EQ(duration, 50);
  ++gBeeps;
}

TEST_F(Interface, TheResultRecordListKeepsKindsAndTags) {
  gBeeps = 0;
  UmbSetBeepHook(CountBeep);
  UmbClearResults();
  std::vector<double> values(1000);
  for (int i = 0; i < 1000; ++i) values[i] = i * 0.5 - 3;
  const std::uint8_t flag = 5;
  UmbWriteValueRecords(values.data(), 8, 1);  // not recording: nothing stored
  EXPECT_EQ(UmbResultCount(), 0u);
  // The two numbers are tags stored with the records that follow; the first successful flag read
  // below hands them back as 3 and 4.
  UmbRecordResults(3, 4);
  UmbWriteFlagRecords(&flag, 1, 1);
  // The size is in bytes: 8005 bytes hold 1000 whole doubles, and the last five bytes are ignored.
  // With the flag record before them the list comes to 1001.
  UmbWriteValueRecords(values.data(), values.size() * 8 + 5, 1);  // the tail is no whole item
  UmbWriteValueRecords(values.data(), 8, 2);
  EXPECT_EQ(gBeeps, 1) << "mode 2 beeps and stores nothing";
  UmbStopRecording();
  EXPECT_EQ(UmbResultCount(), 1001u);

  UmbRewindResults();
  std::vector<double> back(1000);
  std::uint32_t tagA = 0, tagB = 0;
  // Mode 2 is refused with a beep before the null buffer matters, and it does not move the read
  // position.
  EXPECT_EQ(UmbReadFlagRecords(nullptr, 0, 2, &tagA, &tagB), 0u);
  EXPECT_EQ(gBeeps, 2);
  // A read of the wrong kind beeps, returns 0 and leaves the record in place; the flag read just
  // below still finds it.
  EXPECT_EQ(UmbReadValueRecords(back.data(), 8, 1, &tagA, &tagB), 0u) << "the next record is a flag";
  EXPECT_EQ(gBeeps, 3);
  std::uint8_t flagBack = 0;
  EXPECT_EQ(UmbReadFlagRecords(&flagBack, 1, 1, &tagA, &tagB), 1u);
  EXPECT_EQ(flagBack, 5);
  EXPECT_EQ(tagA, 3u);
  EXPECT_EQ(tagB, 4u);
  EXPECT_EQ(UmbReadFlagRecords(&flagBack, 1, 1, &tagA, &tagB), 0u) << "the next record is a value";
  EXPECT_EQ(gBeeps, 4);
  EXPECT_EQ(UmbReadValueRecords(back.data(), back.size() * 8, 1, &tagA, &tagB), 1000u);
  EXPECT_EQ(back, values);
  // Reaching the end, or offering a buffer smaller than one item, is an ordinary answer of 0
  // without a beep, which is why the count is still 4 at the end.
  EXPECT_EQ(UmbReadValueRecords(back.data(), 8, 1, &tagA, &tagB), 0u) << "the end of the list";
  EXPECT_EQ(UmbReadValueRecords(back.data(), 7, 1, &tagA, &tagB), 0u);
  UmbClearResults();
  EXPECT_EQ(UmbResultCount(), 0u);
  EXPECT_EQ(gBeeps, 4);
}

TEST_F(Interface, TheErrorLogHoldsTheLastRecord) {
  UmbLogError(nullptr, 0, 23);
  LogRecord r = ReadLog();
  // The message takes 26 of the 33 bytes, so seven belong to the other parts of the record. A
  // change to either number changes the file format.
  EXPECT_EQ(vltest::TempFolder::Read(UmbErrorLogPath()).size(), 33u);
  EXPECT_EQ(vltest::TempFolder::Read(UmbErrorLogPath())[0], 0);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.detail, 23);
  EXPECT_EQ(r.length, 26);
  EXPECT_EQ(r.message, "\x83\x81\x83\x82\x83\x8A\x8A\x6D\x95\xDB\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x44");
  EXPECT_EQ(UmbGetErrorFlag(), 1u);

  UmbInitConstants();
  EXPECT_EQ(UmbGetErrorFlag(), 0u);
  // The file from code 0 is still there at this point. A code without a message removes it, and
  // ReadLog then answers -1; the error flag is raised all the same.
  UmbLogError(nullptr, 5, 1);
  EXPECT_EQ(ReadLog().code, -1) << "no row for code 5: the earlier file is gone and none is written";
  EXPECT_EQ(UmbGetErrorFlag(), 1u);

  UmbLogError(nullptr, 3, 4);
  // Replaces the record written just before, as the log holds one record and does not grow.
  // 0x10008 is cut to 8 and 0x1002D to 0x2D, which is 45.
  UmbLogError(nullptr, 0x10008, 0x1002D);  // the low 16 bits count
  r = ReadLog();
  EXPECT_EQ(r.code, 8);
  EXPECT_EQ(r.detail, 45);
  EXPECT_EQ(r.length, 33);
  EXPECT_TRUE(r.message.ends_with('.')) << "the record's message: \"" << r.message << '"';

  // Each row's message ends as the table has it.
  const struct {
    std::uint16_t code;
    std::size_t length;
    const char* end;
  } rows[] = {{0, 26, "\x81\x44"}, {1, 68, "\x82\xA2"}, {2, 32, "\x82\xBD"}, {3, 42, "\x82\xB7"},
              {4, 48, "\x82\xBD"}, {6, 58, "\x82\xBD"}, {7, 19, "."},        {8, 33, "."}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    const char* found = UmbErrorMessage(row.code);
    // A std::string must not be built from a null pointer, so a missing row is reported and
    // skipped, and the remaining rows are still checked.
    if (!found) {
      ADD_FAILURE() << "no message for code " << row.code;
      continue;
    }
    const std::string message = found;
    EXPECT_EQ(message.size(), row.length);
    EXPECT_TRUE(message.ends_with(row.end)) << message;
  }
  EXPECT_EQ(UmbErrorMessage(5), nullptr);
}

// What stands at the log's name is never written through nor over: where the name cannot be
// removed (a folder the user may not write in: root too, without its overrides), nothing is
// written; where it can, a link goes and a private file is made in its place.
TEST_F(Interface, TheErrorLogIsMadeNewAndNeverThroughWhatStandsAtItsName) {
  namespace fs = std::filesystem;
  const std::string mine = folder.Write("mine.txt", "the user's own words\n");
  // Three cases lock the folder, so the name cannot be removed and what stands there must survive
  // unchanged. The last leaves it writable, so the link must give way to a new file while its
  // target keeps its words.
  const struct {
    const char* what;
    bool locked;  // the folder is 0555
    std::function<void(const std::string& name)> plant;
  } cases[] = {
      {"a link to a file of the user's", true, [&](const std::string& name) { fs::create_symlink(mine, name); }},
      {"a link to no file yet", true,
       [&](const std::string& name) { fs::create_symlink(folder.Path("made-through-a-link.txt"), name); }},
      {"a file of the user's", true, [&](const std::string& name) { folder.Write(name, "kept\n"); }},
      {"a link the user may remove", false, [&](const std::string& name) { fs::create_symlink(mine, name); }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string logFolder = folder.Path("log-" + std::to_string(++n));
    fs::create_directory(logFolder);
    const std::string name = logFolder + "/" + kUmbErrorLogName;
    // Planting and reading come before the chmod, because nothing can be created in a folder with
    // mode 0555.
    c.plant(name);
    const std::string before = vltest::TempFolder::Read(name);
    const bool link = fs::is_symlink(name);
    if (c.locked) chmod(logFolder.c_str(), 0555);
    UmbSetErrorLogFolder(logFolder.c_str());
    UmbClearErrorFlag();
    {
      // The overrides are given up for the log call alone. With them root could write into the
      // locked folder, and the locked cases would prove nothing; the scope ends before the folder
      // is unlocked.
      vltest::WithoutFolderOverrides asAUser;
      UmbLogError(nullptr, 0, 23);
    }
    // Write permission is needed again to remove what the folder holds when the test is cleaned
    // up.
    chmod(logFolder.c_str(), 0755);
    EXPECT_EQ(UmbGetErrorFlag(), 1u);
    EXPECT_EQ(vltest::TempFolder::Read(mine), "the user's own words\n");
    EXPECT_FALSE(fs::exists(folder.Path("made-through-a-link.txt")));
    struct stat st;
    // lstat looks at the name itself. stat would follow a link, so a link left in place would pass
    // for a regular file, and a link to no file would fail.
    ASSERT_EQ(lstat(name.c_str(), &st), 0);
    if (c.locked) {
      EXPECT_EQ(S_ISLNK(st.st_mode), link);
      EXPECT_EQ(vltest::TempFolder::Read(name), before) << "nothing changes where the name cannot be removed";
    } else {
      EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link goes, a file is made in its place";
      EXPECT_EQ(st.st_mode & 07777, 0600u);
      EXPECT_EQ(ReadLog().detail, 23);
    }
  }
}

TEST_F(Interface, TheLogClosesTheStreamItIsGiven) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  gUmb.openStream = stream;
  // UmbLogError takes over the stream and clears the module's pointer to it, so the test must not
  // close it a second time.
  UmbLogError(UmbGetOpenStream(), 0, 5);
  EXPECT_EQ(UmbGetOpenStream(), nullptr);
  EXPECT_EQ(ReadLog().detail, 5);
}

// ---- The entry pattern ----

// The test calculation: what it saw of the module state, and a nested entry's answer.
struct Seen {
  int calls = 0;
  std::uint32_t busy = 0;
  std::string name;
  int nested = -1;
  bool hadWork = false;
} gSeen;
// Run from inside TestCalculation, while the outer entry is still busy. It holds references to a
// test's locals, so the tests set it back to null before those go out of scope.
std::function<int()> gNested;

// Takes the place of the real calculation, so the entries' set-up and tear-down are tested alone.
// The state is copied before gNested runs, and the answer 1 is what a successful entry passes on.
int TestCalculation() {
  ++gSeen.calls;
  gSeen.busy = gUmb.busy;
  gSeen.name = UmbGetResultFileName();
  gSeen.hadWork = gUmb.cutPolygons != nullptr;
  if (gNested) gSeen.nested = gNested();
  return 1;
}

// Calls every entry once with small valid inputs (or only entry `only`); the answers in order.
std::vector<long> CallEveryEntry(BoxModel* model, int only = -1) {
  UmbSettings s = Site(35, 0, 90, model->Geometry());
  UmbPoint2 corners[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  UmbLevel level{0, corners, 4, 10, 0, 10, 0};
  UmbDms times[2] = {Clock(9), Clock(10)};
  double distances[2] = {5, 10};
  UmbTimeList list{2, times, distances};
  UmbOutlineLevels levels{1, &level, list};
  UmbTimes period = Period(8, 16);
  UmbAreaCorners area{corners, 4};
  double height = 0, pitch = 1;
  UmbCalcJob job{1, &level, &list, 0, period, 1};
  UmbPoint2 point{5, 20};
  UmbDms total;
  UmbInterval* intervals = nullptr;
  UmbPolyline2D site{corners, 4};
  UmbSunScaleRecord scale;
  scale.site.periodStart = Clock(8);
  scale.site.periodEnd = Clock(16);
  scale.site.periodStep = Clock(1);
  scale.stepCount = 3;
  scale.step = 1;
  UmbSiteTimes ratio = scale.site;
  // The lambdas refer to the locals above, so they may run only inside this function. Their
  // position is the number that `only` selects; a new entry also changes the count of 10 used by
  // the tests.
  const std::function<long()> entries[] = {
      [&] { return UmbCalcOutlines(&s, &level, &list); },
      [&] { return UmbCalcOutlinesCompound(&s, &levels); },
      [&] { return UmbCalcContours(&s, &period, &area, &list, &height, &pitch); },
      [&] { return UmbCalcContoursCompound(&s, &job, &area); },
      [&] {
        const long n = long(UmbCalcPointShadowTimes(&s, &period, &point, &height, &total, &intervals));
        // The caller owns the interval array. It is freed here and the pointer cleared, so that no
        // block is left over when the tests count the live ones.
        UmbFreeIntervals(intervals);
        intervals = nullptr;
        return n;
      },
      [&] { return long(UmbCalcPerimeterLines(&site, 1)); },
      [&] { return UmbCalcCheckPoints(&s, &job, &site); },
      [&] { return UmbCalcSunScale(&scale, &point); },
      [&] { return UmbWriteRatioReport(&ratio, "ratio.txt"); },
      [&] { return UmbWriteADX("out.adx", &s, &job, &site, &site, &distances[0], &distances[1]); },
  };
  std::vector<long> answers;
  for (int i = 0; i < int(std::size(entries)); ++i)
    if (only < 0 || only == i) answers.push_back(entries[i]());
  return answers;
}

TEST_F(Interface, EveryEntryRunsItsCalculationBusyAndTearsDown) {
  BoxModel model;
  model.AddBox(0, 0, 2, 2, 5);
  model.AddRaisedBox(4, 4, 6, 6, 3, 9);
  UmbSetTestCalculation(TestCalculation);
  gSeen = {};
  // Each of the ten calculations tries all ten entries again. If one got through, it would run
  // TestCalculation and nest further; the count of exactly 10 shows that none did.
  gNested = [&] { return int(CallEveryEntry(&model).size()); };
  const std::vector<long> answers = CallEveryEntry(&model);
  gNested = nullptr;
  EXPECT_EQ(answers, std::vector<long>(10, 1));
  EXPECT_EQ(gSeen.calls, 10) << "nested entries are refused: the running one stays the only one";
  EXPECT_EQ(gSeen.busy, 1u);
  EXPECT_EQ(gUmb.busy, 0u);
  EXPECT_EQ(gUmb.cutPolygons, nullptr);
  EXPECT_EQ(gUmb.resultFileName, nullptr);
}

TEST_F(Interface, ANestedEntryIsRefusedAndChangesNothing) {
  BoxModel model;
  model.AddBox(0, 0, 2, 2, 5);
  UmbSetTestCalculation(TestCalculation);
  gSeen = {};
  std::vector<long> nested;
  // The nested settings must differ from the outer ones to be noticed. CallEveryEntry also uses
  // latitude 35, so its settings would show in the declination, 0 instead of 10; these would show
  // in both angles.
  UmbSettings other = Site(60, 20, 0);
  gNested = [&] {
    nested = CallEveryEntry(&model);
    UmbPoint2 p{1, 1};
    UmbTimes period = Period(6, 7);
    double height = 3;
    UmbDms total;
    UmbInterval* intervals = nullptr;
    // The point entry tests the busy flag like every other.
    nested.push_back(long(UmbCalcPointShadowTimes(&other, &period, &p, &height, &total, &intervals)));
    return 0;
  };
  UmbSettings s = Site(35, 10, 90, model.Geometry());
  UmbPoint2 corners[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  UmbLevel level{0, corners, 4, 10, 0, 10, 0};
  UmbDms times[1] = {Clock(9)};
  UmbTimeList list{1, times, nullptr};
  EXPECT_EQ(UmbCalcOutlines(&s, &level, &list), 1);
  gNested = nullptr;
  // Ten answers from CallEveryEntry and one from the extra point call, all 0.
  EXPECT_EQ(nested, std::vector<long>(11, 0));
  EXPECT_EQ(gSeen.calls, 1);
  EXPECT_NEAR(gUmb.latitude, 35 * M_PI / 180, 1e-12) << "the nested call did not take its settings in";
  EXPECT_NEAR(gUmb.declination, 10 * M_PI / 180, 1e-12);
}

TEST_F(Interface, ANamelessRatioReportOrADXFileIsRefusedBeforeBusy) {
  UmbSetTestCalculation(TestCalculation);
  gSeen = {};
  UmbSiteTimes site;
  UmbSettings s = Site(35, 0);
  UmbCalcJob job;
  UmbPolyline2D line;
  double d = 1;
  EXPECT_EQ(UmbWriteRatioReport(&site, nullptr), 0);
  EXPECT_EQ(UmbWriteRatioReport(&site, ""), 0);
  EXPECT_EQ(UmbWriteADX(nullptr, &s, &job, &line, &line, &d, &d), 0);
  EXPECT_EQ(UmbWriteADX("", &s, &job, &line, &line, &d, &d), 0);
  EXPECT_EQ(gSeen.calls, 0);
  site.periodStep = Clock(0, 1);
  EXPECT_EQ(UmbWriteRatioReport(&site, "r.txt"), 1);
  EXPECT_EQ(gSeen.name, "r.txt") << "the caller's name, copied";
  site.periodStep = Clock(0);
  EXPECT_EQ(UmbWriteRatioReport(&site, "r.txt"), 0) << "a step of no time would never end";
}

TEST_F(Interface, EveryFailedAllocationLeavesNothingHeld) {
  BoxModel model;
  model.AddBox(0, 0, 2, 2, 5);
  model.AddRaisedBox(4, 4, 6, 6, 3, 9);
  UmbSetTestCalculation(TestCalculation);
  // Each entry's allocations are refused one after another until the entry runs through.
  for (int entry = 0; entry < 10; ++entry) {
    // UmbFailAllocAfter(n) lets n allocations succeed and refuses after that. An entry that makes
    // three is stopped at n = 0, 1 and 2 and answers 1 at n = 3, which ends its loop. The limit of
    // 20 keeps an entry that never succeeds from looping forever.
    for (long n = 0;; ++n) {
      SCOPED_TRACE("entry " + std::to_string(entry) + ", allocation " + std::to_string(n));
      UmbFailAllocAfter(n);
      const long answer = CallEveryEntry(&model, entry)[0];
      // Lifts the refusal before the checks, so it cannot reach the test's own later work.
      UmbFailAllocAfter(-1);
      EXPECT_EQ(UmbLiveBlocks(), blocksBefore);
      EXPECT_EQ(gUmb.busy, 0u);
      if (answer == 1) break;
      ASSERT_LT(n, 20);
    }
  }
}

TEST_F(Interface, WorkArrayFailuresAreLogged) {
  BoxModel model;
  model.AddBox(0, 0, 2, 2, 5);
  model.AddRaisedBox(4, 4, 6, 6, 3, 9);
  UmbSetTestCalculation(TestCalculation);
  UmbSettings s = Site(35, 0, 90, model.Geometry());
  UmbTimes period = Period(8, 16);
  UmbPoint2 point{1, 1};
  double height = 0;
  UmbDms total;
  UmbInterval* intervals = nullptr;
  const struct {
    long successes;
    int code, detail;
  } cases[] = {{0, -1, -1}, {1, 3, 1}, {2, 3, 2}};  // the class bytes, the polygon records, the cut vertices
  for (const auto& c : cases) {
    SCOPED_TRACE(c.successes);
    // The log is removed first, so that -1 means nothing was written in this round. That is what
    // the first row expects: a refusal of the very first allocation is not logged, the next two
    // are, with details 1 and 2.
    std::remove(UmbErrorLogPath().c_str());
    gSeen = {};
    UmbFailAllocAfter(c.successes);
    EXPECT_EQ(UmbCalcPointShadowTimes(&s, &period, &point, &height, &total, &intervals), 0u);
    UmbFailAllocAfter(-1);
    EXPECT_EQ(gSeen.calls, 0);
    EXPECT_EQ(ReadLog().code, c.code);
    EXPECT_EQ(ReadLog().detail, c.detail);
  }
  // With the refusal lifted the same call goes through, so the zeros above came from the
  // allocations and not from the input. gSeen was cleared in the last round, so hadWork comes from
  // this run.
  EXPECT_EQ(UmbCalcPointShadowTimes(&s, &period, &point, &height, &total, &intervals), 1u);
  UmbFreeIntervals(intervals);
  EXPECT_TRUE(gSeen.hadWork);
}

TEST_F(Interface, AModelReachingOutsideItsVerticesIsRefused) {
  BoxModel model;
  model.AddBox(0, 0, 2, 2, 5);
  model.faces()[0].firstVertex = 2;  // four vertices from 2 on: two beyond the array
  UmbSetTestCalculation(TestCalculation);
  gSeen = {};
  UmbSettings s = Site(35, 0, 90, model.Geometry());
  UmbPoint2 corners[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  UmbLevel level{0, corners, 4, 10, 0, 10, 0};
  UmbDms times[1] = {Clock(9)};
  UmbTimeList list{1, times, nullptr};
  // The bad face is found before the calculation starts, so its vertices are never read from
  // beyond the array.
  EXPECT_EQ(UmbCalcOutlines(&s, &level, &list), 0);
  EXPECT_EQ(gSeen.calls, 0);
  EXPECT_EQ(ReadLog().code, 3);
  EXPECT_EQ(ReadLog().detail, int(kUmbDetailModel));
}

TEST_F(Interface, SunScaleHeightCounts) {
  UmbSetTestCalculation(TestCalculation);
  UmbSunScaleRecord scale;
  scale.site.periodStart = Clock(8);
  scale.site.periodEnd = Clock(16);
  scale.site.periodStep = Clock(1);
  scale.step = 2;
  UmbPoint2 origin{0, 0};
  // Both ends of the range count: 1 and 100 steps are accepted, 0 and 101 are refused.
  const struct {
    std::uint32_t count;
    int result;
  } cases[] = {{0, 0}, {1, 1}, {100, 1}, {101, 0}};
  for (const auto& c : cases) {
    scale.stepCount = c.count;
    EXPECT_EQ(UmbCalcSunScale(&scale, &origin), c.result) << c.count;
  }
  // stepCount is still 101 from the last row, which was refused. In list mode it is not looked at,
  // and an empty list is accepted too.
  scale.listMode = 1;
  scale.valueCount = 0;
  EXPECT_EQ(UmbCalcSunScale(&scale, &origin), 1) << "the caller's empty list";
}

TEST_F(Interface, TheLevelAreaCopy) {
  UmbPoint2 corners[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  UmbLevel level{2, corners, 4, 10, 0, 10, 0};
  gUmb.levels = &level;
  gUmb.levelCount = 1;
  EXPECT_EQ(UmbUseLevelArea(0, 1), 1);
  // The level now reaches only from x = 0 to 1, yet the answers still follow the copied square up
  // to 10: 1 is inside, -1 on the edge, 0 outside.
  corners[1].x = corners[2].x = 1;  // the copy stands
  EXPECT_EQ(UmbInLevelArea(5, 5), 1);
  EXPECT_EQ(UmbInLevelArea(10, 5), -1);
  EXPECT_EQ(UmbInLevelArea(11, 5), 0);
  // Leaves the copy, and the 0 that follows goes back to the level's live points. There x = 5 lies
  // outside, because the corners were moved to 1.
  EXPECT_EQ(UmbUseLevelArea(0, -1), 1);
  EXPECT_EQ(UmbUseLevelArea(0, 0), 1);
  EXPECT_EQ(UmbInLevelArea(5, 5), 0) << "the level's own, changed points";
  UmbFailAllocAfter(0);
  EXPECT_EQ(UmbUseLevelArea(0, 1), 0);
  EXPECT_EQ(ReadLog().code, 0);
  EXPECT_EQ(ReadLog().detail, 9);
  UmbUseLevelArea(0, -1);
  // The level is a local of this test, so the module must not keep pointing at it.
  gUmb.levels = nullptr;
}

}  // namespace
}  // namespace umbtest
