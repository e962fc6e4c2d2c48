// The sun scale's mesh, the ratio report and the ADX file: meshes against the sun's shadow
// displacement, files against texts written out here, and the writers' failures.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <thread>

#include "ShadowLibFixture.h"
#include "ShadowByHand.h"
#include "UmbAdx.h"
#include "UmbSun.h"

namespace umbtest {
namespace {

// ---- The sun scale ----

class SunScale : public ShadowLibTest {
 protected:
  int Run(std::vector<double> heights, UmbDms start, UmbDms end, UmbDms step, Recorder* recorder, double latitude = 35,
          double declination = -23.45) {
    UmbSunScaleRecord r;
    r.site.north = Dms(90);
    r.site.latitude = Dms(latitude);
    r.site.declination = Dms(declination);
    r.site.longitude = Dms(135);
    r.site.periodStart = start;
    r.site.periodEnd = end;
    r.site.periodStep = step;
    r.listMode = 1;
    r.values = heights.data();
    r.valueCount = std::uint32_t(heights.size());
    gUmbCurrentDataObject = recorder;
    return UmbCalcSunScale(&r, &origin);
  }
  // Where the sun worked by hand puts the shadow of a pole's top at a time (north 90: +x east,
  // +y north).
  UmbPoint2 Displaced(double hours, double height, double latitude = 35, double declination = -23.45) {
    const suntest::SunVector sun = suntest::SunByHand(latitude, declination, hours);
    return {origin.x + sun.ShadowEast() * height, origin.y + sun.ShadowNorth() * height};
  }
  UmbPoint2 origin{3, 4};
};

TEST_F(SunScale, ColumnsRowsAndQuadrilaterals) {
  const struct {
    std::vector<double> heights;
    std::size_t quads;
  } cases[] = {{{2}, 0}, {{}, 0}, {{1, 2}, 8}, {{1, 2, 3}, 16}};
  for (const auto& c : cases) {
    Recorder recorder;
    EXPECT_EQ(Run(c.heights, Clock(8), Clock(16), Clock(1), &recorder), 1);
    EXPECT_EQ(recorder.faces.size(), c.quads) << c.heights.size();
  }
  // A period that is not a whole number of steps: a column for each time sampled, none empty.
  Recorder recorder;
  EXPECT_EQ(Run({1, 2}, Clock(8), Clock(16, 10), Clock(0, 20), &recorder), 1);
  EXPECT_EQ(recorder.faces.size(), 24u) << "25 columns, 8:00 to 16:00";
  for (const auto& face : recorder.faces)
    for (const UmbPoint3& p : face.p) EXPECT_FALSE(p.x == 0 && p.y == 0 && p.z == 0);
}

TEST_F(SunScale, TipsAreTheSunsShadowDisplacement) {
  Recorder recorder;
  ASSERT_EQ(Run({1, 2.5}, Clock(8), Clock(16), Clock(1), &recorder), 1);
  ASSERT_EQ(recorder.faces.size(), 8u);
  for (std::size_t c = 0; c < 8; ++c) {
    const auto& face = recorder.faces[c];
    // p0 and p1 in column c (heights 1 and 2.5), p2 and p3 in the next.
    const double hours[4] = {8.0 + c, 8.0 + c, 9.0 + c, 9.0 + c}, heights[4] = {1, 2.5, 2.5, 1};
    for (int k = 0; k < 4; ++k) {
      const UmbPoint2 want = Displaced(hours[k], heights[k]);
      EXPECT_NEAR(face.p[k].x, want.x, 1e-9) << c << "/" << k;
      EXPECT_NEAR(face.p[k].y, want.y, 1e-9) << c << "/" << k;
      EXPECT_EQ(face.p[k].z, heights[k]);
    }
  }
  // Noon: the tip north of the pole, cot(31.55°) away.
  const UmbPoint3& noon = recorder.faces[4].p[0];
  EXPECT_NEAR(noon.x, origin.x, 1e-12);
  EXPECT_NEAR(noon.y, origin.y + 1.62866, 1e-5);
}

TEST_F(SunScale, LowAndNegativeHeightsAndTheSunBelowTheHorizon) {
  Recorder recorder;
  ASSERT_EQ(Run({2, -1, 0}, Clock(8), Clock(10), Clock(1), &recorder), 1);
  // Sorted -1 → 0, 0, 2: the two lowest rows at the origin on the base plane.
  ASSERT_EQ(recorder.faces.size(), 4u);
  for (const auto& face : recorder.faces) {
    EXPECT_EQ(face.p[0].x, origin.x);
    EXPECT_EQ(face.p[0].y, origin.y);
    EXPECT_EQ(face.p[0].z, 0);
  }
  // At 3:00 in winter the sun is down: the tip falls on the sun's side.
  Recorder night;
  ASSERT_EQ(Run({1, 2}, Clock(3), Clock(4), Clock(1), &night), 1);
  ASSERT_EQ(night.faces.size(), 1u);
  const UmbSettings s = Site(35, -23.45);
  UmbSetSiteSettings(&s);
  UmbSunSetup();
  UmbSunAt(3);
  // The sun's horizontal direction from the pole, and the tip's.
  const double sunX = std::sin(gUmb.sun.rel), sunY = -std::cos(gUmb.sun.rel);
  const UmbPoint3& tip = night.faces[0].p[0];
  EXPECT_GT((tip.x - origin.x) * sunX + (tip.y - origin.y) * sunY, 0);
}

TEST_F(SunScale, AllocationFailuresAreLogged) {
  for (long n : {0L, 1L, 2L}) {
    Recorder recorder;
    UmbFailAllocAfter(n);
    EXPECT_EQ(Run({1, 2}, Clock(8), Clock(16), Clock(1), &recorder), 0);
    UmbFailAllocAfter(-1);
    EXPECT_EQ(ReadLog().code, 0);
    EXPECT_EQ(ReadLog().detail, 25);
    EXPECT_TRUE(recorder.faces.empty());
  }
}

// ---- The ratio report ----

class RatioReport : public ShadowLibTest {
 protected:
  std::string Write(UmbSiteTimes site, int* result = nullptr) {
    const std::string path = folder.Path("bairitsu.txt");
    const int r = UmbWriteRatioReport(&site, path.c_str());
    if (result) *result = r;
    return vltest::TempFolder::Read(path);
  }
  static UmbSiteTimes Times(UmbDms start, UmbDms end, UmbDms step) {
    UmbSiteTimes s;
    s.north = Dms(90);
    s.latitude = Dms(35);
    s.declination = Dms(0);
    s.longitude = Dms(139.5);
    s.timeOffset = Clock(0);
    s.periodStart = start;
    s.periodEnd = end;
    s.periodStep = step;
    return s;
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t n; (n = text.find('\n', at)) != std::string::npos; at = n + 1) lines.push_back(text.substr(at, n - at));
    return lines;
  }
};

TEST_F(RatioReport, TheHeaderAndRows) {
  int result = 0;
  const std::string text = Write(Times(Clock(8), Clock(16), Clock(1)), &result);
  EXPECT_EQ(result, 1);
  const std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 4u + 1 + 9 + 1);
  EXPECT_EQ(lines[0], "direction: 90' 00\" ");
  EXPECT_EQ(lines[1], "sun latitude: 0' 00\" ");
  EXPECT_EQ(lines[2], "latitude: 35' 00\"  (GMT)");
  EXPECT_EQ(lines[3], "shadow regulation time zone:  8:00 - 16:00 ");
  EXPECT_EQ(lines[4], "");
  // s = cos 60°·cos 35°; the azimuth with the report's own factor.
  EXPECT_EQ(lines[5].substr(0, 35), "8:00,\t -71.68643793,\t 2.22736669,\t ");
  EXPECT_EQ(lines[13].substr(0, 7), "16:00,\t");
  EXPECT_EQ(lines[14], "");
  EXPECT_EQ(text.back(), '\n');
}

// The x and y columns are the tip of a unit pole's shadow in the model's plane, where the north
// direction θ points along (cos θ, sin θ) and east along (sin θ, -cos θ). Worked out here from the
// sun's direction (east, north, up) at each row's hour angle, apart from the report's azimuth.
TEST_F(RatioReport, TheColumnsAreTheShadowTipInTheModelPlane) {
  const double rad = M_PI / 180;
  for (double north : {90.0, 0.0, 30.0}) {
    for (double declination : {0.0, 23.45, -23.45}) {
      UmbSiteTimes s = Times(Clock(8), Clock(16), Clock(1));
      s.north = Dms(north);
      s.declination = Dms(declination);
      const std::vector<std::string> lines = Lines(Write(s));
      ASSERT_EQ(lines.size(), 4u + 1 + 9 + 1);
      const double phi = 35 * rad, delta = declination * rad, theta = north * rad;
      for (int row = 0; row < 9; ++row) {
        SCOPED_TRACE(testing::Message() << "north " << north << ", declination " << declination << ", " << 8 + row
                                        << ":00");
        const double h = (15 * (12 - (8 + row))) * rad;  // positive before noon
        const double east = std::cos(delta) * std::sin(h);
        const double northward = std::sin(delta) * std::cos(phi) - std::cos(delta) * std::cos(h) * std::sin(phi);
        const double up = std::sin(delta) * std::sin(phi) + std::cos(delta) * std::cos(h) * std::cos(phi);
        const double x = -(east * std::sin(theta) + northward * std::cos(theta)) / up;
        const double y = -(-east * std::cos(theta) + northward * std::sin(theta)) / up;
        double azimuth = 0, ratio = 0, column[2] = {};
        ASSERT_EQ(std::sscanf(lines[5 + row].c_str() + lines[5 + row].find(',') + 1, " %lf, %lf, %lf, %lf", &azimuth,
                              &ratio, &column[0], &column[1]),
                  4)
            << lines[5 + row];
        EXPECT_NEAR(ratio, std::hypot(x, y), 1e-7);
        EXPECT_NEAR(column[0], x, 1e-7);
        EXPECT_NEAR(column[1], y, 1e-7);
      }
    }
  }
}

TEST_F(RatioReport, FormsOfMinutesAndModes) {
  UmbSiteTimes s = Times(Clock(8, 5), Clock(9, 30), Clock(0, 40));
  s.north = UmbDms{120, 5, 0, 0};
  s.latitude = UmbDms{35, 12, 0, 0};
  s.localTime = 1;
  s.timeOffset = Clock(1, 7);
  std::vector<std::string> lines = Lines(Write(s));
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "direction: 120' 05\" ");
  EXPECT_EQ(lines[2], "latitude: 35' 12\"  (local 139' 30\" - 1:07)");
  EXPECT_EQ(lines[3], "shadow regulation time zone:  8:05  - 9:30 ");
  // 8:05, 8:45, 9:25: a step that does not divide the period stops at the last time before its end.
  ASSERT_EQ(lines.size(), 4u + 1 + 3 + 1);
  EXPECT_EQ(lines[5].substr(0, 7), "8:05,\t ");
  EXPECT_EQ(lines[6].substr(0, 7), "8:45,\t ");
  EXPECT_EQ(lines[7].substr(0, 7), "9:25,\t ");
  s.localTime = 2;
  lines = Lines(Write(s));
  EXPECT_EQ(lines[2], "latitude: 35' 12\"  (local");
}

TEST_F(RatioReport, AnEmptyPeriodAndFailures) {
  int result = 0;
  const std::string text = Write(Times(Clock(16), Clock(8), Clock(1)), &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Lines(text).size(), 6u) << "four header lines, the empty line and the final newline";
  UmbSiteTimes s = Times(Clock(8), Clock(16), Clock(1));
  EXPECT_EQ(UmbWriteRatioReport(&s, folder.Path("no/such/folder/r.txt").c_str()), 0);
  s.periodStep = Clock(0);
  EXPECT_EQ(UmbWriteRatioReport(&s, folder.Path("r.txt").c_str()), 0);
  EXPECT_TRUE(vltest::TempFolder::Read(folder.Path("r.txt")).empty());
}

// A report the disk cannot hold fails, rather than passing a file cut short for whole, and what
// failed is logged with the system's reason; so is a file that cannot be made.
TEST_F(RatioReport, AFullDiskOrAMissingFolderFailsTheReportWithTheSystemsReason) {
  UmbSiteTimes s = Times(Clock(8), Clock(16), Clock(1));
  if (std::FILE* full = std::fopen("/dev/full", "w")) {
    std::fclose(full);
    EXPECT_EQ(UmbWriteRatioReport(&s, "/dev/full"), 0);
    EXPECT_EQ(ReadLog().code, 1);
    EXPECT_EQ(UmbLastSystemError(), ENOSPC);
  }
  EXPECT_EQ(UmbWriteRatioReport(&s, folder.Path("no/such/folder/r.txt").c_str()), 0);
  EXPECT_EQ(ReadLog().code, 8);
  EXPECT_EQ(UmbLastSystemError(), ENOENT);
}

// ---- The ADX file ----

std::time_t March2000() {
  std::tm t{};
  t.tm_year = 100;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 7;
  t.tm_sec = 2;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// A stream that takes the first `room` bytes and fails after them, counting its closes.
struct FailingStream {
  static inline long room = 0, written = 0, closes = 0;
  static ssize_t Write(void*, const char*, size_t size) {
    if (written + long(size) > room) return -1;
    written += long(size);
    return ssize_t(size);
  }
  static int Close(void*) {
    ++closes;
    return 0;
  }
  static std::FILE* Open(const char*) {
    written = 0;
    std::FILE* f = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, Write, nullptr, Close});
    if (f) setvbuf(f, nullptr, _IONBF, 0);
    return f;
  }
};

class Adx : public ShadowLibTest {
 protected:
  void SetUp() override {
    ShadowLibTest::SetUp();
    UmbSetClock(March2000);
  }
  void TearDown() override {
    UmbSetClock(nullptr);
    UmbSetAdxStreamOpener(nullptr);
    ShadowLibTest::TearDown();
  }
  int Write(BoxModel* model, double north, std::string* text) {
    UmbSettings s = Site(35.5, -23.45, north, model->Geometry());
    s.north = UmbDms{std::int16_t(north), 0, 0, 0};
    s.longitude = UmbDms{139, 30, 15, 0};
    UmbPoint2 area[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    UmbLevel level{1.5, area, 4, 10, 0, 10, 0};
    UmbDms times[2] = {Clock(4), Clock(2, 30)};
    double distances[2] = {5, 10};
    UmbTimeList list{2, times, distances};
    UmbCalcJob job{1, &level, &list, 0, Period(8, 16), 1};
    UmbPoint2 site[3] = {{12.3456, 0}, {20, 0}, {20, 5}};
    UmbPolyline2D line{site, 3};
    const double d1 = 5, d2 = 10;
    Recorder recorder;
    const std::string path = folder.Path("output.adx");
    const int result = UmbWriteADX(path.c_str(), &s, &job, &line, &line, &d1, &d2);
    *text = vltest::TempFolder::Read(path);
    return result;
  }
};

TEST_F(Adx, TheWholeFile) {
  BoxModel model;
  model.AddBox(0, 0, 2, 1, 6);
  model.AddRaisedBox(4, 4, 5, 5, 3, 9);
  std::string text;
  ASSERT_EQ(Write(&model, 0, &text), 1);
  const std::string want =
      "*PROJECT\n \n*COMMENT\n \n*PROGRAM\n Umbrascope Calculating Library ver.1.5\n*DATE\n 100/03/05 09:07:02\n"
      "*VERSION\n 1.4\n*SITELINE\n 3\n 12346,0,0\n 20000,0,0\n 20000,5000,0\n*NORTH\n -90.000000\n"
      "*MINASHI\n 3\n 12346,0,0\n 20000,0,0\n 20000,5000,0\n"
      "*SCOND\n 35:30:00, 139:30:15, -23:27:00, 0,0\n 8:00,16:00, 1:00, 0, 0:00\n 0\n 1,5000,10000,1000000\n"
      " 4,1500,4:00,2:30\n 0,0\n 10000,0\n 10000,10000\n 0,10000\n"
      "*BUILDING\n 2\n 4,0,3\n 0,0,0,6000\n 2000,0,0,6000\n 2000,1000,0,6000\n 0,1000,0,6000\n"
      " 4,0,3\n 4000,4000,3000,9000\n 5000,4000,3000,9000\n 5000,5000,3000,9000\n 4000,5000,3000,9000\n";
  EXPECT_EQ(text, want);
}

TEST_F(Adx, NorthAndAnEmptyModel) {
  BoxModel empty;
  const struct {
    double north;
    const char* line;
  } cases[] = {{0, "*NORTH\n -90.000000\n"}, {300, "*NORTH\n -150.000000\n"}, {-100, "*NORTH\n 170.000000\n"}};
  for (const auto& c : cases) {
    std::string text;
    ASSERT_EQ(Write(&empty, c.north, &text), 1);
    EXPECT_NE(text.find(c.line), std::string::npos) << c.north;
    EXPECT_EQ(text.substr(text.size() - 13), "*BUILDING\n 0\n");
  }
}

TEST_F(Adx, EveryWriteFailureIsLoggedAndTheStreamClosedOnce) {
  BoxModel model;
  model.AddBox(0, 0, 2, 1, 6);
  model.AddRaisedBox(4, 4, 5, 5, 3, 9);
  std::string whole;
  ASSERT_EQ(Write(&model, 0, &whole), 1);
  // Where each section's content starts, and the failure its lines log.
  const struct {
    const char* heading;
    int code, detail;
  } sections[] = {{"*SITELINE", 1, 33}, {"*NORTH", 1, 38}, {"*MINASHI", 1, 33}, {"*SCOND", 1, 36}, {"*BUILDING", 1, 30}};
  UmbSetAdxStreamOpener(FailingStream::Open);
  for (long n = 0; n < long(whole.size()); ++n) {
    SCOPED_TRACE(n);
    std::remove(UmbErrorLogPath().c_str());
    FailingStream::room = n;
    FailingStream::closes = 0;
    std::string text;
    EXPECT_EQ(Write(&model, 0, &text), 0);
    EXPECT_EQ(FailingStream::closes, 1);
    // The section the failure falls in (the first ones are caught at the site line).
    int code = 1, detail = 33;
    for (const auto& s : sections)
      if (long(whole.find(s.heading)) <= n) code = s.code, detail = s.detail;
    const std::size_t scond = whole.find("*SCOND"), zero = whole.find(" 0\n", scond), levels = zero + 3;
    if (n >= long(zero) && n < long(levels)) code = 1, detail = 40;
    if (n >= long(levels) && n < long(whole.find("*BUILDING"))) code = 2, detail = 43;
    EXPECT_EQ(ReadLog().code, code);
    EXPECT_EQ(ReadLog().detail, detail);
  }
  EXPECT_EQ(UmbLiveBlocks(), blocksBefore);
  // A file that cannot be opened.
  UmbSetAdxStreamOpener(nullptr);
  BoxModel empty;
  UmbSettings s = Site(35, 0, 90, empty.Geometry());
  UmbCalcJob job;
  UmbPolyline2D line;
  const double d = 1;
  EXPECT_EQ(UmbWriteADX(folder.Path("no/such/folder/x.adx").c_str(), &s, &job, &line, &line, &d, &d), 0);
  EXPECT_EQ(ReadLog().code, 8);
  EXPECT_EQ(ReadLog().detail, 45);
}

// ---- Files no started program holds ----

// The descriptor flags (F_GETFD) of the one a writer holds on its file while it writes, or -1 when
// none is seen: the file is a named pipe, holding less than the writing, that is read only once
// the writer's descriptor has been looked at, so that the writer is still writing then.
int FlagsWhileWriting(const std::string& pipe, const std::function<int(const char*)>& write) {
  if (mkfifo(pipe.c_str(), 0600) != 0) return -1;
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (reader < 0) return -1;
  fcntl(reader, F_SETPIPE_SZ, 4096);
  std::atomic<bool> done{false};
  int result = 0;
  std::thread writer([&] {
    result = write(pipe.c_str());
    done = true;
  });
  int flags = -1;
  for (int look = 0; look < 5000 && flags < 0 && !done; ++look) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      const int fd = std::stoi(entry.path().filename());
      if (fd != reader && std::filesystem::read_symlink(entry.path(), ec) == pipe &&
          (fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY)
        flags = fcntl(fd, F_GETFD);
    }
    if (flags < 0) usleep(1000);
  }
  // Read to the end, so that the writer ends.
  char bytes[4096];
  for (;;) {
    const ssize_t n = read(reader, bytes, sizeof bytes);
    if (n == 0 && done) break;
    if (n <= 0) usleep(1000);
  }
  writer.join();
  close(reader);
  EXPECT_EQ(result, 1);
  return flags;
}

TEST_F(RatioReport, TheReportIsHeldByNoProgramStartedWhileItIsWritten) {
  // A row every 30 seconds: more than the pipe holds.
  const UmbSiteTimes site = Times(Clock(0), Clock(23, 59), Clock(0, 0, 30));
  const int flags = FlagsWhileWriting(folder.Path("bairitsu.txt"),
                                      [&](const char* name) { return UmbWriteRatioReport(&site, name); });
  ASSERT_GE(flags, 0) << "the report was not seen open while it was written";
  EXPECT_NE(flags & FD_CLOEXEC, 0);
}

TEST_F(Adx, TheFileIsHeldByNoProgramStartedWhileItIsWritten) {
  BoxModel model;
  for (int i = 0; i < 400; ++i) model.AddBox(i, 0, i + 0.5, 1, 6);
  UmbSettings s = Site(35.5, -23.45, 0, model.Geometry());
  UmbCalcJob job{};
  UmbPolyline2D line{};
  const double d = 1;
  const int flags = FlagsWhileWriting(folder.Path("output.adx"), [&](const char* name) {
    Recorder recorder;
    return UmbWriteADX(name, &s, &job, &line, &line, &d, &d);
  });
  ASSERT_GE(flags, 0) << "the file was not seen open while it was written";
  EXPECT_NE(flags & FD_CLOEXEC, 0);
}

}  // namespace
}  // namespace umbtest
