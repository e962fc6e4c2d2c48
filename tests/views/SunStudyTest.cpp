// The sun study's rendering: frames written as pictures and read back, against a ray caster of
// its own here (a box on the ground, the same shading rule), and the study's failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CWindow.h"
#include "FailingAllocations.h"
#include "FilePaths.h"
#include "FileTypes.h"
#include "GoldenTest.h"
#include "ImageFileReader.h"
#include "Memory.h"
#include "PaneDocumentFixture.h"
#include "PeerTools.h"
#include "ProjectionStore.h"
#include "ShellStartup.h"
#include "StandardFile.h"
#include "TempFolder.h"
#include "VLArray.h"
#include "VLDocument.h"
#include "VLDocumentViews.h"
#include "VLUser3DObject.h"
#include "VLViewTransform.h"
#include "ViewConventions.h"
#include "ViewTestSupport.h"
#include "pane/VLViewPane.h"
#include "sun/CRayTracer.h"
#include "sun/CSunStudyWindow.h"

namespace {

// The pane and the study's frame share this size, so pixel (h, v) of a frame file is the same
// point of the pane, and Expected can ask the pane's own view transform for its ray.
constexpr SInt16 kSize = 64;
const Vector3d kLo{-3, -3, 0}, kHi{3, 3, 5};
// Red must stay well above green even in shade, because BoxPixels finds the box by that
// difference. In 8 bits the colour is 203, 117, 78, and at the lowest light of 0.4 it is still 81
// against 46.
constexpr RGBColor kBrick{52000, 30000, 20000};

// The nearest entry of the ray into the box beyond tMin, with the normal of the face it enters
// by; false when it misses.
bool HitBox(const Vector3d& o, const Vector3d& d, double tMin, double* t, Vector3d* normal) {
  // The ray is cut by three pairs of planes: enter keeps the latest entry, leave the earliest
  // exit. From (0, -10, 2) along (0, 1, 0), x and z set no limit and y gives 7 and 13, so the hit
  // is at t = 7 with normal (0, -1, 0).
  double enter = -1e300, leave = 1e300;
  Vector3d n{};
  const double lo[3] = {kLo.x, kLo.y, kLo.z}, hi[3] = {kHi.x, kHi.y, kHi.z};
  const double oo[3] = {o.x, o.y, o.z}, dd[3] = {d.x, d.y, d.z};
  for (int axis = 0; axis < 3; ++axis) {
    // A ray parallel to this pair of planes can't be divided by its zero component. It either lies
    // outside them and misses, or lies between them and the axis sets no limit.
    if (dd[axis] == 0.0) {
      if (oo[axis] < lo[axis] || oo[axis] > hi[axis]) return false;
      continue;
    }
    double a = (lo[axis] - oo[axis]) / dd[axis], b = (hi[axis] - oo[axis]) / dd[axis];
    // Going up an axis the ray enters by the low face, whose outward normal is negative. Going
    // down, a and b come out in the other order and the swap turns the sign.
    double sign = -1.0;
    if (a > b) {
      std::swap(a, b);
      sign = 1.0;
    }
    if (a > enter) {
      enter = a;
      n = Vector3d{};
      (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = sign;
    }
    leave = std::min(leave, b);
  }
  // The second test also makes a start inside the box or on its surface a miss. A lit face
  // therefore doesn't shade itself when Expected casts from it towards the sun.
  if (enter > leave || enter <= tMin) return false;
  *t = enter;
  *normal = n;
  return true;
}

// The conversion cuts off the fraction instead of rounding. The frames are compared without
// tolerance, so this has to agree with the tracer's arithmetic.
RGBColor Scale(const RGBColor& c, double f) { return {UInt16(c.red * f), UInt16(c.green * f), UInt16(c.blue * f)}; }

// What the frame of the sun shows at the pixel, by the study's rule, worked out here.
RGBColor Expected(VLViewTransform* view, VLUser3DObject* box, const CRayTracer& sun, const Vector3d& sunDirection,
                  SInt16 h, SInt16 v) {
  Vector3d eye, q;
  view->GetEyePoint(&eye);
  // A Point holds v before h, the reverse of this function's own parameters.
  Point pane{v, h};
  view->PanePointToViewPlane(&q, &pane);
  // The direction isn't normalised: t = 1 is the point on the view plane. That does no harm, since
  // t serves only to find the point hit along this same d.
  const Vector3d d{q.x - eye.x, q.y - eye.y, q.z - eye.z};
  double t = 0.0;
  Vector3d normal;
  RGBColor base;
  // A pixel is brick only when it lies in the object's screen bounds and its ray hits as well.
  // Otherwise it falls through to ground or sky.
  if (box->PointInScreenBounds(Point{v, h}) && HitBox(eye, d, 0.0, &t, &normal)) {
    base = kBrick;
  } else {
    // Solves eye.z + g * d.z = 0 for the ground at z = 0. With the eye at height 10, d.z = -2
    // gives g = 5, while d.z = 2 gives -5, behind the eye, and so sky. A level ray takes -1 to
    // avoid the division.
    const double g = d.z == 0.0 ? -1.0 : -eye.z / d.z;
    if (g <= 0.0) return sun.skyColor;
    t = g;
    normal = {0, 0, 1};
    base = sun.groundColor;
  }
  const double lit = sunDirection.x * normal.x + sunDirection.y * normal.y + sunDirection.z * normal.z;
  // A face turned from the sun gets the ambient 0.4 and returns before the shadow test, which
  // would otherwise darken it a second time.
  if (lit <= 0.0) return Scale(base, 0.4);
  // The factor runs from 0.4 at grazing light to 1.0 with the sun straight on; lit = 0.5 gives
  // 0.7.
  RGBColor colour = Scale(base, 0.4 - lit * -0.6);
  const Vector3d p{eye.x + t * d.x, eye.y + t * d.y, eye.z + t * d.z};
  double s = 0.0;
  Vector3d unused;
  // The shadow is a second scaling of a colour already shaded, so lit = 0.5 in shadow ends at 0.7
  // * 0.4 = 0.28. Both steps cut off fractions, so merging them into one factor could change the
  // last unit.
  if (HitBox(p, sunDirection, 1e-9, &s, &unused)) colour = Scale(colour, 0.4);
  return colour;
}

// Gives each test a square pane with one brick box on visible ground, and answers the file dialogs
// in place of a user. A test sets the tracer's savePictures and saveMovie and the two file names,
// then calls Render. An empty name stands for a cancelled dialog.
class SunStudy : public PaneDocumentFixture {
 protected:
  void SetUp() override {
    PaneDocumentFixture::SetUp();
    PortSetFileTypes(gFileTypeTable, nullptr);
    ResizePane(kSize, kSize);
    box = new VLUser3DObject;
    std::istringstream in(OutwardBoxRecord(kLo, kHi));
    box->ReadText(in, 1.0, '\n');
    box->OrientFaces();
    box->SetColor(&kBrick);
    document->GetObjectList()->AppendPointer(box);
    document->SetGroundPlaneVisible(1);
    // The box fills the view, with ground and sky around it.
    const Vector3d lo{-6, -6, 0}, hi{6, 6, 5};
    pane->viewTransform->InitViewsForBox(&lo, &hi);
    pane->MarkObjectsChanged();
    pane->Refresh();
    vlui::SetStandardDialogAnswerer([this](const vlui::StandardDialogRequest& request, vlui::StandardDialogAnswer* a) {
      requests.push_back(request);
      // The two dialogs are told apart by the number of file types they offer: one means the
      // movie, any other number the pictures.
      const std::string name = request.types.size() == 1 ? movieName : picturesName;
      a->chosen = !name.empty();
      a->path = temp.Path(name);
      return true;
    });
  }
  void TearDown() override {
    // The answerer holds this fixture's pointer, so it must be gone before the fixture is.
    vlui::SetStandardDialogAnswerer(nullptr);
    PaneDocumentFixture::TearDown();
  }

  // The pane made that size through its window.
  void ResizePane(SInt16 width, SInt16 height) {
    CWindow* window = document->GetWindow();
    // Each pass changes the window by what the pane still lacks, then draws. The second pass
    // corrects what the first left over, and changes nothing if the first was exact.
    for (int pass = 0; pass < 2; ++pass) {
      window->SetSize(SInt16(window->GetWidth() + width - (pane->paneRect.right - pane->paneRect.left)),
                      SInt16(window->GetHeight() + height - (pane->paneRect.bottom - pane->paneRect.top)));
      pane->DrawAll(&pane->paneRect);
    }
    // A failed ASSERT in a helper leaves only the helper: the calling test is marked as failed but
    // runs on.
    ASSERT_EQ(pane->viewTransform->paneWidth, width);
    ASSERT_EQ(pane->viewTransform->paneHeight, height);
  }

  CRayTracer::StudyParameters Study(SInt16 frames) const {
    // The frames fall at 9, 12, 15 and so on. The minutes keep the type's defaults, which must be
    // zero for the tests that expect whole hours.
    CRayTracer::StudyParameters study;
    study.width = study.height = kSize;
    study.frameCount = frames;
    study.month = 6;
    study.day = 21;
    study.latitude = 40;
    study.startHour = 9;
    study.stepHours = 3;
    return study;
  }
  void Render(const CRayTracer::StudyParameters& study) {
    pane->Prepare();
    pane->rayTracer->MakeSunStudy(pane->viewTransform, study);
  }

  VLUser3DObject* box = nullptr;
  vltest::TempFolder temp;
  std::vector<vlui::StandardDialogRequest> requests;
  std::string picturesName = "study.bmp";
  // Empty from the start, so a test that wants a movie must name one; saveMovie alone leads to a
  // cancelled dialog.
  std::string movieName;
};

}  // namespace

TEST_F(SunStudy, EachFrameIsTheRayCastOfItsSunWithAClock) {
  CRayTracer* tracer = pane->rayTracer;
  tracer->savePictures = 1;
  tracer->saveMovie = 0;
  const CRayTracer::StudyParameters study = Study(3);
  Render(study);
  // One dialog serves all three frames; the frame numbers are added to the chosen name afterwards.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].defaultName, "Sun Study 6-21");
  EXPECT_EQ(tracer->frameSunDirections, nullptr);
  const SInt16 hours[] = {9, 12, 15};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE("frame " + std::to_string(k));
    FSSpec spec;
    // The number follows the extension and starts at 1, so frame k = 0 is study.bmp.1.
    const std::string path = temp.Path("study.bmp." + std::to_string(k + 1));
    ASSERT_EQ(PortPathToFileSpec(path.c_str(), &spec), noErr);
    vlimage::ImageBitmap frame;
    ASSERT_EQ(vlimage::ReadImageFile(&spec, &frame), noErr);
    ASSERT_EQ(frame.width, UInt32(kSize));
    ASSERT_EQ(frame.height, UInt32(kSize));
    // The sun comes from the tracer's own function, so this test checks the rays and the shading,
    // not the sun's position.
    const Vector3d sun = CRayTracer::SunDirectionAt(6, 21, hours[k], 0, 40);
    int differing = 0, clockGrey = 0;
    for (SInt16 v = 0; v < kSize; ++v)
      for (SInt16 h = 0; h < kSize; ++h) {
        const UInt8* got = &frame.rgb[(std::size_t(v) * kSize + h) * 3];
        // The clock fills a 16 by 16 square two pixels from the right and bottom edges, columns
        // and rows 46 to 61. It is drawn over the scene, so it is left out of the ray comparison.
        if (h >= kSize - 18 && h < kSize - 2 && v >= kSize - 18 && v < kSize - 2) {
          clockGrey += got[0] == UInt8(55000 >> 8) && got[1] == got[0] && got[2] == got[0];
          continue;
        }
        const RGBColor want = Expected(pane->viewTransform, box, *tracer, sun, h, v);
        // The file has 8 bits a channel, so the high byte of each 16-bit value is compared, with
        // no tolerance.
        if (got[0] != want.red >> 8 || got[1] != want.green >> 8 || got[2] != want.blue >> 8) ++differing;
      }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(clockGrey, 100) << "the clock's face";
  }
  // The window shows the last frame; the first is kept as a golden.
  FSSpec first;
  ASSERT_EQ(PortPathToFileSpec(temp.Path("study.bmp.1").c_str(), &first), noErr);
  vlimage::ImageBitmap image;
  ASSERT_EQ(vlimage::ReadImageFile(&first, &image), noErr);
  vlui::Picture picture{kSize, kSize, {}};
  for (std::size_t i = 0; i < image.rgb.size(); i += 3)
    picture.pixels.push_back(UInt32(image.rgb[i]) << 16 | UInt32(image.rgb[i + 1]) << 8 | image.rgb[i + 2]);
  EXPECT_TRUE(vltest::PictureMatches(picture, VL_GOLDEN("sun-study-first-frame.png")));
}

TEST_F(SunStudy, ACancelledPictureDialogRendersNothingAndReleasesEverything) {
  CRayTracer* tracer = pane->rayTracer;
  tracer->savePictures = 1;
  tracer->saveMovie = 1;
  picturesName.clear();
  // A first study loads what stays loaded (its texts).
  Render(Study(4));
  requests.clear();
  // Counted after the first study, so that what stays loaded isn't taken for a leak.
  const long handles = PortLiveHandleCount();
  Render(Study(4));
  // Both kinds of output are switched on, so a single request shows that the pictures are asked
  // for first and that cancelling them ends the study.
  EXPECT_EQ(requests.size(), 1u) << "no movie is asked for";
  EXPECT_TRUE(vltest::TempFolder::Names(temp.Root().string()).empty());
  EXPECT_EQ(tracer->frameSunDirections, nullptr);
  EXPECT_EQ(PortLiveHandleCount(), handles);
}

TEST_F(SunStudy, AFailingFrameReleasesWhatWasMadeAndPassesTheFailureOn) {
  CRayTracer* tracer = pane->rayTracer;
  tracer->savePictures = 0;
  tracer->saveMovie = 0;
  // Each round passes a later k to the failing allocator, until a study gets through without
  // throwing or 12 rounds are done.
  for (long k = 0; k < 12; ++k) {
    SCOPED_TRACE(k);
    const long handles = PortLiveHandleCount();
    bool failed = false;
    {
      // The inner braces end the forced failures before the checks below run.
      vltest::FailingAllocations failing(k);
      try {
        Render(Study(3));
      } catch (...) {
        failed = true;
      }
    }
    EXPECT_EQ(tracer->frameSunDirections, nullptr);
    EXPECT_EQ(PortLiveHandleCount(), handles);
    if (!failed) break;
  }
}

TEST_F(SunStudy, TheMovieAndThePicturesHoldEveryFrameAtTheImageSize) {
  if (!vltest::HavePeer("ffprobe") || !vltest::HavePeer("gm")) GTEST_SKIP() << "ffprobe and GraphicsMagick are missing";
  CRayTracer* tracer = pane->rayTracer;
  tracer->savePictures = 1;
  tracer->saveMovie = 1;
  movieName = "study.mov";
  // Wider than 83 pixels: GraphicsMagick reads the row counts of narrower 32-bit PICT rows
  // other than the format has them.
  constexpr SInt16 kWidth = 120, kHeight = 90;
  ResizePane(kWidth, kHeight);
  pane->MarkObjectsChanged();
  pane->Refresh();
  for (const char* pictures : {"study.jpg", "study.pict"}) {
    SCOPED_TRACE(pictures);
    picturesName = pictures;
    Render(Study(4));
    vltest::MovieProbe probe;
    ASSERT_TRUE(vltest::ProbeMovie(temp.Path("study.mov"), &probe));
    EXPECT_EQ(probe.videoStreams, 1);
    EXPECT_EQ(probe.codec, "rpza");
    // Study still fills in 64 by 64 here, so the expected 120 by 90 must come from the pane's view
    // and not from the parameters.
    EXPECT_EQ(probe.width, kWidth);
    EXPECT_EQ(probe.height, kHeight);
    // Both rounds write to the same study.mov, so four frames in the second round also show that
    // the movie was replaced and not added to.
    EXPECT_EQ(probe.frameSeconds.size(), 4u);
    for (int k = 1; k <= 4; ++k) {
      vltest::RgbImage image;
      ASSERT_TRUE(vltest::ReadImageWithGm(temp.Path(std::string(pictures) + "." + std::to_string(k)), &image)) << k;
      EXPECT_EQ(image.width, kWidth);
      EXPECT_EQ(image.height, kHeight);
    }
  }
}

TEST_F(SunStudy, ACancelledMovieDialogWritesNoMovieAndTheStudyGoesOn) {
  CRayTracer* tracer = pane->rayTracer;
  tracer->savePictures = 1;
  tracer->saveMovie = 1;
  movieName.clear();
  Render(Study(2));
  // The whole folder listing is compared, so a half-made movie file would fail the test too.
  EXPECT_EQ(vltest::TempFolder::Names(temp.Root().string()), (std::vector<std::string>{"study.bmp.1", "study.bmp.2"}));
}

TEST(SunStudySteps, TheStepAndTheClockOfEachFrame) {
  const struct {
    SInt16 count, startHour, startMinute, endHour, endMinute;
    // The step is the time from start to end divided by count - 1, cut to whole minutes. Seven
    // frames over 45 minutes step by 7, so the last stands at 9:57, short of the end. A single
    // frame has no interval and takes a step of zero.
    SInt16 takenEnd, stepHours, stepMinutes;
    SInt16 lastHour, lastMinute;  // the last frame's clock time
  } cases[] = {
      {9, 8, 0, 16, 0, 16, 1, 0, 16, 0},       // 480 / 8
      {7, 9, 15, 10, 0, 10, 0, 7, 9, 57},      // 45 / 6 truncated
      {3, 9, 0, 5, 0, 17, 4, 0, 17, 0},        // 5:00 after 9:00 is in the afternoon
      {3, 14, 0, 13, 0, 13, 0, -30, 13, 0},    // after noon it stays: the frames run back
      {1, 10, 50, 16, 0, 16, 0, 0, 10, 50},    // one frame at the start
      {2, 10, 50, 11, 10, 11, 0, 20, 11, 10},  // the second frame at 11:10
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " frames from " + std::to_string(c.startHour) + ":" +
                 std::to_string(c.startMinute));
    // An end hour before the start moves to the afternoon only if the start is in the morning: 5
    // after 9 becomes 17, but 13 after 14 stays 13 and gives a step of -60 / 2 = -30 minutes.
    const SInt16 end = CRayTracer::StudyEndHour(c.startHour, c.endHour);
    EXPECT_EQ(end, c.takenEnd);
    CRayTracer::StudyParameters study;
    study.frameCount = c.count;
    study.startHour = c.startHour;
    study.startMinute = c.startMinute;
    CRayTracer::StudyStep(c.count, c.startHour, c.startMinute, end, c.endMinute, &study.stepHours, &study.stepMinutes);
    EXPECT_EQ(study.stepHours, c.stepHours);
    EXPECT_EQ(study.stepMinutes, c.stepMinutes);
    SInt16 hourHand = -1, minuteHand = -1;
    // Frames count from 0 here, so the last is count - 1.
    CRayTracer::ClockHands(SInt16(c.count - 1), study, &hourHand, &minuteHand);
    // Both hands are given in twelfths of the dial: 16:00 puts the hour hand at 4, and 57 minutes
    // puts the minute hand at 57 / 5 = 11.
    EXPECT_EQ(hourHand, c.lastHour % 12);
    EXPECT_EQ(minuteHand, c.lastMinute / 5);
  }
}

TEST(SunStudySteps, ShadingByTheSunAndByWhatStandsBeforeIt) {
  const RGBColor base{50000, 50000, 50000};
  const struct {
    double lit;
    bool inShadow;
    // 50000 at lit 0.5 is 50000 * 0.7 = 35000, and in shadow 35000 * 0.4 = 14000. At lit -0.3 the
    // shadow flag changes nothing: the result is 20000, not 8000.
    UInt16 channel;
  } cases[] = {{0.5, false, 35000}, {0.5, true, 14000}, {0.0, false, 20000}, {-0.3, true, 20000}, {1.0, false, 50000}};
  for (const auto& c : cases)
    EXPECT_EQ(CRayTracer::SunShaded(base, c.lit, c.inShadow).green, c.channel) << c.lit << " " << c.inShadow;
}

TEST_F(SunStudy, TheSecondFrameOfAStudyFromTenFiftyInStepsOfTwentyMinutesHasTheSunOfTenPastEleven) {
  CRayTracer* tracer = pane->rayTracer;
  tracer->savePictures = tracer->saveMovie = 0;
  CRayTracer::StudyParameters study = Study(2);
  study.startHour = 10;
  study.startMinute = 50;
  study.stepHours = 0;
  study.stepMinutes = 20;
  // Differs from the study's latitude of 40, so a sun worked out from the document's value would
  // fail the checks below.
  document->SetLatitude(12.5);
  Render(study);
  // The study's sun is its last frame's.
  const Vector3d expected = CRayTracer::SunDirectionAt(6, 21, 11, 10, 40);
  EXPECT_NEAR(tracer->sunDirection.x, expected.x, 1e-12);
  EXPECT_NEAR(tracer->sunDirection.y, expected.y, 1e-12);
  EXPECT_NEAR(tracer->sunDirection.z, expected.z, 1e-12);
  EXPECT_EQ(document->GetLatitude(), 12.5) << "the study leaves the document's latitude alone";
}

namespace {

// The colours of one frame, read back from its BMP file: top row and bottom row of the middle
// column (sky and ground with the box out of the way).
std::pair<RGBColor, RGBColor> SkyAndGround(const std::string& path) {
  FSSpec spec;
  EXPECT_EQ(PortPathToFileSpec(path.c_str(), &spec), noErr);
  vlimage::ImageBitmap frame;
  EXPECT_EQ(vlimage::ReadImageFile(&spec, &frame), noErr);
  const auto at = [&](UInt32 v) {
    const UInt8* p = &frame.rgb[(std::size_t(v) * frame.width + frame.width / 2) * 3];
    // Multiplying by 257 spreads a byte over 16 bits: 255 becomes 65535, and a shift right by 8
    // gives the same byte back, as Text needs.
    return RGBColor{UInt16(p[0] * 257), UInt16(p[1] * 257), UInt16(p[2] * 257)};
  };
  // The middle column is 32 in a 64-pixel frame, clear of the clock, which starts at column 46.
  return {at(0), at(frame.height - 1)};
}

std::string Text(const RGBColor& c) {
  return std::to_string(c.red >> 8) + "," + std::to_string(c.green >> 8) + "," + std::to_string(c.blue >> 8);
}

}  // namespace

TEST_F(SunStudy, RaysThatMeetNothingShowTheSkyAndTheGroundAsTheSwitchesSay) {
  CRayTracer* tracer = pane->rayTracer;
  tracer->savePictures = 1;
  tracer->saveMovie = 0;
  // The list counts from 1, so the number of items is the index of the last one, the box that
  // SetUp appended. Once disposed of, box must not be used again in this test.
  document->GetObjectList()->DeleteItem(document->GetObjectList()->GetNumItems());
  box->Dispose();
  const std::string white = "255,255,255", sky = Text(tracer->skyColor), flat = Text(tracer->flatGroundColor);
  // The ground's normal is (0, 0, 1), so its light is just the z of the sun's direction, taken at
  // 9:00 because the study has one frame.
  const std::string shaded =
      Text(CRayTracer::SunShaded(tracer->groundColor, CRayTracer::SunDirectionAt(6, 21, 9, 0, 40).z, false));
  const struct {
    // The ground plane brings shaded ground even with showGround off. Without the plane,
    // showGround gives the flat colour, with no shading by the sun.
    UInt8 plane, showGround, showSky;
    std::string top, bottom;
  } cases[] = {
      {0, 0, 0, white, white},
      {0, 1, 1, sky, flat},
      {0, 0, 1, sky, white},
      {1, 0, 0, white, shaded},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    document->SetGroundPlaneVisible(c.plane);
    tracer->showGround = c.showGround;
    tracer->showSky = c.showSky;
    // The file number is raised after the trace has taken n, so trace 0 belongs to case1.bmp.
    picturesName = "case" + std::to_string(++n) + ".bmp";
    Render(Study(1));
    const auto [top, bottom] = SkyAndGround(temp.Path(picturesName + ".1"));
    EXPECT_EQ(Text(top), c.top);
    EXPECT_EQ(Text(bottom), c.bottom);
  }
}

TEST_F(SunStudy, CommandPeriodStopsTheRenderingAtAColumnAndTheFramesAreStillFinished) {
  CRayTracer* tracer = pane->rayTracer;
  tracer->savePictures = 1;
  tracer->saveMovie = 0;
  // Posted before the study starts, so the key is already waiting when the rendering first looks
  // for it, and no column gets drawn.
  vlui::PostEvent(keyDown, UInt32('.'), cmdKey);
  Render(Study(2));
  EXPECT_EQ(tracer->frameSunDirections, nullptr);
  for (int k = 1; k <= 2; ++k) {
    FSSpec spec;
    ASSERT_EQ(PortPathToFileSpec(temp.Path("study.bmp." + std::to_string(k)).c_str(), &spec), noErr);
    vlimage::ImageBitmap frame;
    ASSERT_EQ(vlimage::ReadImageFile(&spec, &frame), noErr);
    // Nothing was rendered: white but for the clock.
    int notWhite = 0, clockGrey = 0;
    for (UInt32 v = 0; v < frame.height; ++v)
      for (UInt32 h = 0; h < frame.width; ++h) {
        const UInt8* p = &frame.rgb[(std::size_t(v) * frame.width + h) * 3];
        const bool inClock =
            h >= UInt32(kSize - 18) && h < UInt32(kSize - 2) && v >= UInt32(kSize - 18) && v < UInt32(kSize - 2);
        if (inClock)
          clockGrey += p[0] == UInt8(55000 >> 8) && p[1] == p[0] && p[2] == p[0];
        else
          notWhite += !(p[0] == 255 && p[1] == 255 && p[2] == 255);
      }
    // The clock doesn't depend on the rays, so it has to be there even in a frame whose rendering
    // was stopped.
    EXPECT_GT(clockGrey, 100) << k;
    EXPECT_EQ(notWhite, 0) << k;
  }
}

namespace {

// The smallest rectangle holding the pixels of one frame that show the box (its brick is the
// only colour with more red than green), read back from its BMP file; empty when none do.
Rect BoxPixels(const std::string& path) {
  FSSpec spec;
  EXPECT_EQ(PortPathToFileSpec(path.c_str(), &spec), noErr);
  vlimage::ImageBitmap frame;
  EXPECT_EQ(vlimage::ReadImageFile(&spec, &frame), noErr);
  // Starts inside out, so the first matching pixel sets all four sides. With no match it stays
  // that way, with left beyond right.
  Rect r{32767, 32767, -32768, -32768};
  for (UInt32 v = 0; v < frame.height; ++v)
    for (UInt32 h = 0; h < frame.width; ++h) {
      const UInt8* p = &frame.rgb[(std::size_t(v) * frame.width + h) * 3];
      // The margin of 20 skips white, the grey clock and small differences between channels, while
      // brick in shade still differs by 81 - 46 = 35.
      if (p[0] <= p[1] + 20) continue;
      r.top = std::min<SInt16>(r.top, SInt16(v));
      r.left = std::min<SInt16>(r.left, SInt16(h));
      // Bottom and right lie one past the last pixel, so a single pixel at column 5 gives left 5
      // and right 6.
      r.bottom = std::max<SInt16>(r.bottom, SInt16(v + 1));
      r.right = std::max<SInt16>(r.right, SInt16(h + 1));
    }
  return r;
}

}  // namespace

TEST_F(SunStudy, EveryKindOfViewIsStudiedAsTheViewShowsIt) {
  CRayTracer* tracer = pane->rayTracer;
  tracer->savePictures = 1;
  tracer->saveMovie = 0;
  const struct {
    const char* name;
    std::function<void()> show;
  } views[] = {
      {"perspective", [&] { pane->SetPerspectiveView(0); }},
      {"axonometric", [&] { pane->SetAxonometricView(); }},
      {"plan", [&] { pane->SetPlanView(); }},
      {"south", [&] { pane->SetElevationView(kCmdSouthElevation); }},
  };
  for (const auto& view : views) {
    SCOPED_TRACE(view.name);
    view.show();
    // The box must be projected and drawn in the new view before the study is made, since the
    // study is given this pane's view transform.
    pane->MarkObjectsChanged();
    pane->Refresh();
    pane->DrawAll(&pane->paneRect);
    picturesName = std::string(view.name) + ".bmp";
    Render(Study(1));
    // The box takes the part of the frame that its corners take of the view, give or take a
    // pixel at each side.
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (int corner = 0; corner < 8; ++corner) {
      // The three bits of corner choose low or high for x, y and z: corner 5 is binary 101, which
      // gives (3, -3, 5).
      const Vector3d p{corner & 1 ? kHi.x : kLo.x, corner & 2 ? kHi.y : kLo.y, corner & 4 ? kHi.z : kLo.z};
      Vector3d onPane;
      pane->viewTransform->ProjectPoint(&p, &onPane);
      left = std::min(left, onPane.x), right = std::max(right, onPane.x);
      top = std::min(top, onPane.y), bottom = std::max(bottom, onPane.y);
    }
    const Rect studied = BoxPixels(temp.Path(picturesName + ".1"));
    // Pane and frame are the same size, so projected corners and pixel columns compare directly,
    // with room for the rounding to whole pixels.
    EXPECT_NEAR(studied.left, left, 1.5);
    EXPECT_NEAR(studied.top, top, 1.5);
    EXPECT_NEAR(studied.right, right, 1.5);
    EXPECT_NEAR(studied.bottom, bottom, 1.5);
  }
}

// A study refused midway (its pictures' folder gone, a frame that cannot be written) leaves the
// command through its failure: its window goes all the same, and with it what the objects kept
// of the study's view. Each round a study window draws the box and goes, and the document's
// window draws again: the second round holds no more than the first, and no object keeps a
// projection aside.
TEST_F(SunStudy, TheStudyWindowTakesWhatTheObjectsKeptOfItsViewWithIt) {
  std::vector<long> handles;
  for (int round = 0; round < 3; ++round) {
    auto* window = new CSunStudyWindow;
    window->ISunStudyWindow(document, kSize, kSize);
    VLViewPane* study = window->GetPane();
    study->MarkObjectsChanged();
    study->Refresh();
    // The study window goes first and the pane draws after it, so the box has to be projected anew
    // for the document's view.
    window->Dispose();
    pane->TakeProjection();
    pane->Refresh();
    // The box records the serial of the view it was last projected for, which must be the
    // document's pane and not the study window that is gone.
    EXPECT_EQ(box->projectionView, pane->serial);
    EXPECT_EQ(vlmodel::ProjectionBlockBytes(), 0u) << "round " << round;
    handles.push_back(PortLiveHandleCount());
  }
  // Round 0 sets the level, as it may load things that stay. The later rounds repeat the same work
  // and must not raise the count.
  EXPECT_EQ(handles[1], handles[0]) << "a projection of the first study's view was kept";
  EXPECT_EQ(handles[2], handles[1]) << "a projection of the second study's view was kept";
}
