// The sun of a pane as a user sets it (the sun dialog through the scripts of tests/views/scripts)
// and as a new pane starts with it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "PaneDocumentFixture.h"
#include "PaneScriptSupport.h"
#include "PeerTools.h"
#include "VLDocument.h"
#include "VLDocumentViews.h"
#include "VLViewTransform.h"
#include "adornments/VLHorizonLine.h"
#include "pane/VLViewPane.h"
#include "sun/CRayTracer.h"

namespace {

// Checks how a pane's sun is set, copied and saved. Script tests run a script against a
// SunDocument, whose two extra commands append the current sun state to gLog as text, and then
// compare that log with expected lines. Other tests read a pane's CRayTracer directly or examine
// the files a sun study leaves in a temporary folder. Expected directions come from
// CRayTracer::SunDirectionAt itself, so what is tested is that the right date, time and latitude
// arrive, not the formula.
std::vector<std::string> gLog;

std::string Colour(const RGBColor& c) {
  return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

class SunDocument : public VLDocument {
 public:
  // Handles 95001 and 95002 by logging only; every other command goes on to VLDocument.
  void DoCommand(long command) override {
    if (command == 95002) {  // each window: its sky colour and whether it shows shadows
      // The cast is unchecked, so the views of this document must be VLPaneDocumentViews. The sky
      // colour is logged from both the ray tracer and the horizon line, which hold separate
      // copies.
      for (VLViewPane* each : static_cast<VLPaneDocumentViews*>(GetViews())->DocumentPanes())
        gLog.push_back("skyc " + Colour(each->rayTracer->skyColor) + " horizon " +
                       Colour(each->horizonLine->skyColour) + " shadow " + std::to_string(each->shadowMode));
      // The global mode follows the panes, so two windows give three lines for each command.
      gLog.push_back("shadow display " + std::to_string(gShadowMode));
      return;
    }
    if (command != 95001) return VLDocument::DoCommand(command);
    VLViewPane* pane = GetViews()->GetViewPane();
    const CRayTracer& sun = *pane->rayTracer;
    // The view transform keeps its own light direction; logging it beside sunDirection shows
    // whether the two agree.
    const Vector3d& light = pane->viewTransform->lightDirection;
    char text[400];
    // The strings from Colour live until the end of this statement, so their c_str() pointers stay
    // valid during the call. %g drops trailing zeros: latitude 40 prints as "40" and 35.5 as
    // "35.5".
    std::snprintf(text, sizeof text,
                  "%d/%d %d:%d lat %g sun %.6f %.6f %.6f light %.6f %.6f %.6f sky %d ground %d plane %d skyc %s "
                  "groundc %s horizon %d %d %d %s %s",
                  sun.month, sun.day, sun.hour, sun.minute, GetLatitude(), sun.sunDirection.x, sun.sunDirection.y,
                  sun.sunDirection.z, light.x, light.y, light.z, sun.showSky, sun.showGround, GetGroundPlaneVisible(),
                  Colour(sun.skyColor).c_str(), Colour(sun.groundColor).c_str(), pane->horizonLine->shown,
                  pane->horizonLine->groundFill, pane->horizonLine->skyFill,
                  Colour(pane->horizonLine->skyColour).c_str(), Colour(pane->horizonLine->groundColour).c_str());
    gLog.push_back(text);
  }
};

VLAbstractDocument* MakeSunDocument() { return new (std::nothrow) SunDocument; }

class SunScripts : public PaneScriptFixture {
 protected:
  SunScripts() : PaneScriptFixture(MakeSunDocument) {}
  void SetUp() override {
    PaneScriptFixture::SetUp();
    // gLog outlives each test. Clearing it after the base set-up also drops anything logged during
    // that set-up.
    gLog.clear();
  }
};

// The direction of the formula, to the six places the log shows.
std::string Direction(SInt16 month, SInt16 day, SInt16 hour, SInt16 minute, double latitude) {
  // The format must match the one in DoCommand, since the results are compared as text.
  const Vector3d d = CRayTracer::SunDirectionAt(month, day, hour, minute, latitude);
  char text[100];
  std::snprintf(text, sizeof text, "%.6f %.6f %.6f", d.x, d.y, d.z);
  return text;
}

}  // namespace

TEST_F(SunScripts, TheSunDialogOfOneWindowReachesEveryWindowOfTheDocument) {
  EXPECT_EQ(Run("sun_every_window.vls"), 0);
  const std::vector<std::string> expected{
      "skyc 51110,58320,65535 horizon 51110,58320,65535 shadow 1",
      "skyc 51110,58320,65535 horizon 51110,58320,65535 shadow 1",
      "shadow display 1",
      "skyc 65535,0,0 horizon 65535,0,0 shadow 0",
      "skyc 65535,0,0 horizon 65535,0,0 shadow 0",
      "shadow display 0"};
  EXPECT_EQ(gLog, expected);
}

TEST_F(SunScripts, CancelPutsEverythingBackAndOKTakesTheNewSun) {
  EXPECT_EQ(Run("sun_dialog.vls"), 0);
  const std::string start = Direction(3, 21, 13, 0, 40);
  const std::string before = "3/21 13:0 lat 40 sun " + start + " light " + start +
                             " sky 1 ground 1 plane 1 skyc 51110,58320,65535 groundc 32110,37355,29490 horizon 1 1 1 "
                             "51110,58320,65535 32110,37355,29490";
  const std::string june = Direction(6, 21, 13, 5, 40);
  // Four log entries: two equal to the start, then two with the June sun. Hiding the ground shows
  // twice, as "ground 0" and as the middle 0 of "horizon 1 0 1", and the new ground colour also
  // appears in both places.
  const std::vector<std::string> expected{
      before,
      // The refused attempt and the picked sky colour are gone with Cancel.
      before,
      "6/21 13:5 lat 40 sun " + june + " light " + june +
          " sky 1 ground 0 plane 1 skyc 51110,58320,65535 groundc 0,0,65535 horizon 1 0 1 51110,58320,65535 0,0,65535",
      "6/21 13:5 lat 40 sun " + june + " light " + june +
          " sky 1 ground 0 plane 1 skyc 51110,58320,65535 groundc 0,0,65535 horizon 1 0 1 51110,58320,65535 0,0,65535",
  };
  EXPECT_EQ(gLog, expected);
}

class SunOfAPane : public PaneDocumentFixture {};

TEST_F(SunOfAPane, ANewPaneStartsAtTheEquinoxAtOnePMWithTheDefaultSkyAndGround) {
  VLViewPane* pane = document->GetViews()->GetViewPane();
  const CRayTracer& sun = *pane->rayTracer;
  EXPECT_EQ(sun.month, 3);
  EXPECT_EQ(sun.day, 21);
  EXPECT_EQ(sun.hour, 13);
  EXPECT_EQ(sun.minute, 0);
  EXPECT_EQ(sun.savePictures, 0);
  EXPECT_EQ(sun.saveMovie, 1);
  EXPECT_EQ(sun.pixelDepth, 32);
  EXPECT_EQ(sun.frameCount, 0);
  EXPECT_EQ(sun.showSky, 1);
  EXPECT_EQ(sun.showGround, 1);
  EXPECT_EQ(Colour(sun.skyColor), "51110,58320,65535");
  EXPECT_EQ(Colour(sun.groundColor), "32110,37355,29490");
  EXPECT_EQ(Colour(sun.flatGroundColor), "32110,37355,29490");
  // The comparison below is exact, so the pane must have used this same date, time and document
  // latitude.
  const Vector3d expected = CRayTracer::SunDirectionAt(3, 21, 13, 0, document->GetLatitude());
  EXPECT_EQ(sun.sunDirection.x, expected.x);
  EXPECT_EQ(sun.sunDirection.z, expected.z);
}

TEST_F(SunOfAPane, CopySettingsTakesTheSunButNotTheDocument) {
  VLViewPane* pane = document->GetViews()->GetViewPane();
  CRayTracer copy;
  // These values differ from those a new pane starts with, so a setting that was not copied cannot
  // pass as a default.
  pane->rayTracer->SetSunTime(7, 4, 10, 30, 51);
  pane->rayTracer->skyColor = RGBColor{1, 2, 3};
  pane->rayTracer->showGround = 0;
  pane->rayTracer->savePictures = 1;
  copy.CopySettings(pane->rayTracer);
  EXPECT_EQ(copy.document, nullptr);
  EXPECT_EQ(copy.month, 7);
  EXPECT_EQ(copy.day, 4);
  EXPECT_EQ(copy.hour, 10);
  EXPECT_EQ(copy.minute, 30);
  EXPECT_EQ(copy.sunDirection.y, pane->rayTracer->sunDirection.y);
  EXPECT_EQ(Colour(copy.skyColor), "1,2,3");
  EXPECT_EQ(copy.showGround, 0);
  EXPECT_EQ(copy.savePictures, 1);
  EXPECT_EQ(copy.pixelDepth, 32);
}

namespace {

class SunStudyScripts : public SunScripts {
 protected:
  void SetUp() override {
    SunScripts::SetUp();
    previousFolder_ = std::filesystem::current_path();
    // The current folder belongs to the whole process. Relative file names now resolve in the
    // temporary folder, where the tests look for study.vl and study.mov.
    std::filesystem::current_path(temp.Root());
  }
  void TearDown() override {
    // Leaves the temporary folder before the base class tears down, and gives later tests their
    // old folder back.
    std::filesystem::current_path(previousFolder_);
    SunScripts::TearDown();
  }

 private:
  std::filesystem::path previousFolder_;
};

// The lines of the file that start with the prefix.
std::vector<std::string> LinesStarting(const std::string& path, const std::string& prefix) {
  // A file that cannot be opened gives an empty list, which then fails the caller's comparison.
  std::ifstream in(path);
  std::vector<std::string> lines;
  // Searching backwards from position 0 can match only at the start of the line. Matching lines
  // keep their file order.
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  return lines;
}

}  // namespace

TEST_F(SunStudyScripts, TheDialogRefusesWhatTheStudyCannotTakeAndStoresWhatItTakes) {
  EXPECT_EQ(Run("sun_study_dialog.vls"), 0);
  const std::vector<std::string> expected{
      "SunStudyWidthAndHeight: 40, 40", "SunStudyFrameCount: 9",  "SunStudyQuickTime: 0", "SunStudyPICT: 1",
      "SunStudyStartTime: 08:00",       "SunStudyEndTime: 16:00",
  };
  EXPECT_EQ(LinesStarting(temp.Path("study.vl"), "SunStudy"), expected);
}

TEST_F(SunStudyScripts, TheCommandRendersTheStudyInAWindowOfItsOwnAndWritesTheMovie) {
  if (!vltest::HavePeer("ffprobe")) GTEST_SKIP() << "ffprobe is missing";
  EXPECT_EQ(Run("sun_study_movie.vls"), 0);
  vltest::MovieProbe probe;
  // Stops here on failure, because the checks below read what the probe filled in.
  ASSERT_TRUE(vltest::ProbeMovie(temp.Path("study.mov"), &probe));
  EXPECT_EQ(probe.videoStreams, 1);
  EXPECT_EQ(probe.codec, "rpza");
  EXPECT_EQ(probe.width, 200);
  EXPECT_EQ(probe.height, 200);
  EXPECT_EQ(probe.frameSeconds.size(), 3u);
}

TEST_F(SunStudyScripts, AnOpenedDocumentHasTheSunOfItsOwnLatitude) {
  // Works on a copy, which keeps the script's document in the temporary folder and apart from the
  // source tree.
  std::filesystem::copy_file(std::filesystem::path(VL_SOURCE_DIR) / "tests/e2e/document/every_kind.vl",
                             temp.Path("every_kind.vl"));
  EXPECT_EQ(Run("sun_opened.vls"), 0);
  const std::string sun = Direction(3, 21, 13, 0, 35.5);
  // Must stop the test on a mismatch, since the next line reads gLog[0].
  ASSERT_EQ(gLog.size(), 1u);
  // Cuts the entry before " sky ", leaving date, time, latitude and both directions. The trailing
  // space in the search text keeps it from matching "skyc".
  EXPECT_EQ(gLog[0].substr(0, gLog[0].find(" sky ")), "3/21 13:0 lat 35.5 sun " + sun + " light " + sun);
}
