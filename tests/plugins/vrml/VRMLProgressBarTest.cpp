// The export's progress window on a screen of its own: where it stands, what its bar shows at each
// step of an export, a click on its button, and an export without it.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AlertSink.h"
#include "AppResources.h"
#include "D3Object.h"
#include "Events.h"
#include "GoldenTest.h"
#include "Resources.h"
#include "Screen.h"
#include "Ticks.h"
#include "VRMLExport.h"
#include "VRMLProgressBar.h"
#include "VRMLTestSupport.h"
#include "Windows.h"
#include "elements/D4CustomAttributes.h"
#include "model/D3Model.h"

using namespace vrmltest;

namespace {

const Str255 kTitle("Writing VRML file..");

// Input the test gives when the program looks for waiting events: the window's picture is taken
// each time (so once per drawing of the bar), and a press may be waiting for the first look.
class Watcher : public vlui::EventSource {
 public:
  void Refill() override {}
  void PollFor(vlui::PollKind kind) override {
    if (kind != vlui::PollKind::kEvents) return;
    if (DialogPtr dialog = vlui::FrontDialog()) pictures.push_back(vlui::WindowPicture(PortGetDialogWindow(dialog)));
    if (pressButton) {
      pressButton = false;
      Rect r{};
      if (vlui::DialogItemGlobalRect(vlui::FrontDialog(), VRMLProgressBar::kButtonItem, &r)) Press(r);
    }
  }
  static void Press(const Rect& r) {
    EventRecord press{};
    press.what = mouseDown;
    press.where = Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)};
    vlui::PostEvent(press);
  }

  std::vector<vlui::Picture> pictures;
  bool pressButton = false;
};

class VRMLProgressBarTest : public q3test::Library {
 protected:
  void SetUp() override {
    q3test::Library::SetUp();
    D4RegisterAllCustomAttributes();
    vlclock::UseVirtualClock(true);
    vlclock::SetTicks(1000);
    vlres::ResetResourceChain();
    vlres::InstallApplicationResources();
    pluginFile = PortOpenResFilePath(VL_PLUGIN_DIR "/VRML Export", kResPermRead);
    ASSERT_NE(pluginFile, -1);
    vlui::ResetEvents();
    vlalert::ClearLog();
    vlui::InitScreen(640, 480);
    vlui::SetEventSource(&watcher);
  }
  void TearDown() override {
    vlui::SetEventSource(nullptr);
    vlui::ShutdownScreen();
    vlui::ResetEvents();
    vlalert::ClearLog();
    vlres::ResetResourceChain();
    model.reset();
    D4UnregisterAllCustomAttributes();
    q3test::Library::TearDown();
  }

  D3Model& Model() {
    if (!model) model = std::make_unique<D3Model>(nullptr, nullptr, nullptr);
    return *model;
  }
  void Add(TQ3Object object) { Model().AddObject(std::make_unique<D3Object>(Q3Shared_GetReference(object))); }
  std::string Written(VRMLProgressBar* progress) {
    std::ostringstream out;
    WriteVRMLFile(out, Model(), progress);
    return out.str();
  }
  // The columns of the bar's inside (counted from its frame's left edge) holding a black pixel.
  static std::vector<int> FilledColumns(DialogPtr dialog) {
    Rect bar{};
    EXPECT_TRUE(vlui::DialogItemGlobalRect(dialog, VRMLProgressBar::kBarItem, &bar));
    const PixMap* pm = vlui::ScreenPixMap();
    std::vector<int> columns;
    for (int h = bar.left + 1; h < bar.right - 1; ++h)
      for (int v = bar.top + 1; v < bar.bottom - 1; ++v)
        if ((reinterpret_cast<const UInt32*>(pm->baseAddr + v * pm->rowBytes)[h] & 0xFFFFFF) == 0) {
          columns.push_back(h - bar.left);
          break;
        }
    return columns;
  }

  SInt16 pluginFile = -1;
  Watcher watcher;
  std::unique_ptr<D3Model> model;
};

TEST_F(VRMLProgressBarTest, TheBarFillsOneStepPerGeometryOfTheExport) {
  Obj group(Q3DisplayGroup_New());
  Q3Group_AddObject(group, PolyLine(2));
  Add(TriMesh(1));
  Add(group);
  VRMLProgressBar progress(kTitle);
  ASSERT_NE(progress.Dialog(), nullptr);
  const std::string file = Written(&progress);
  EXPECT_NE(file.find("#Trimeshes: 1.\n"), std::string::npos);

  // The bar was drawn at the start and after each of the two geometries, and the window went.
  EXPECT_EQ(progress.steps, 2u);
  EXPECT_EQ(progress.total, 2.0);
  EXPECT_EQ(progress.fraction, 1.0);
  EXPECT_EQ(progress.Dialog(), nullptr);
  EXPECT_EQ(vlui::FrontDialog(), nullptr);
  ASSERT_EQ(watcher.pictures.size(), 3u);
  EXPECT_TRUE(vltest::PictureMatches(watcher.pictures[0], VL_GOLDEN("vrml-progress-0.png")));
  EXPECT_TRUE(vltest::PictureMatches(watcher.pictures[1], VL_GOLDEN("vrml-progress-50.png")));
  ASSERT_EQ(vlalert::Log().size(), 1u);
  EXPECT_EQ(vlalert::Log()[0].kind, "dialog");
  EXPECT_EQ(vlalert::Log()[0].id, VRMLProgressBar::kDialogId);
  EXPECT_EQ(vlalert::Log()[0].texts[0], "Writing VRML file..");
}

TEST_F(VRMLProgressBarTest, TheWindowStandsAThirdOfTheWayDownBelowTheMenuBar) {
  VRMLProgressBar progress(kTitle);
  ASSERT_NE(progress.Dialog(), nullptr);
  EXPECT_FALSE(PortIsWindowVisible(PortGetDialogWindow(progress.Dialog())));
  EXPECT_FALSE(progress.IsShown());
  progress.Start();
  EXPECT_TRUE(progress.IsShown());
  const Rect content = progress.Dialog()->content;
  const int h = content.bottom - content.top;
  const int w = content.right - content.left;
  const int menuBar = vlui::ClientRect().top;
  EXPECT_GT(menuBar, 0);
  EXPECT_EQ(content.top, menuBar + (480 - h - menuBar) / 3);
  EXPECT_EQ(content.left, (640 - w) / 2);
  EXPECT_TRUE(PortIsWindowVisible(PortGetDialogWindow(progress.Dialog())));

  // Hiding it discards what input was waiting.
  EventRecord key{};
  key.what = keyDown;
  vlui::PostEvent(key);
  progress.Hide();
  EXPECT_FALSE(PortIsWindowVisible(PortGetDialogWindow(progress.Dialog())));
  EXPECT_FALSE(progress.IsShown());
  EXPECT_EQ(vlui::PendingEventCount(), 0u);
}

TEST_F(VRMLProgressBarTest, AModelWithoutGeometryNeverSteps) {
  const TQ3Vector3D move{1, 2, 3};
  Obj transform(Q3TranslateTransform_New(&move));
  Add(transform);
  VRMLProgressBar progress(kTitle);
  Written(&progress);
  EXPECT_EQ(progress.steps, 0u);
  EXPECT_EQ(progress.total, 0.0);
  EXPECT_EQ(progress.fraction, 0.0);
  ASSERT_EQ(watcher.pictures.size(), 1u);
  EXPECT_TRUE(vltest::PictureMatches(watcher.pictures[0], VL_GOLDEN("vrml-progress-0.png")));
}

TEST_F(VRMLProgressBarTest, AFractionBeyondTheWholeDrawsAHalfFilledBar) {
  VRMLProgressBar progress(kTitle);
  progress.total = 1;
  progress.Start();
  Rect bar{};
  ASSERT_TRUE(vlui::DialogItemGlobalRect(progress.Dialog(), VRMLProgressBar::kBarItem, &bar));
  const int width = bar.right - bar.left;
  EXPECT_TRUE(FilledColumns(progress.Dialog()).empty());
  // Fills from the first column inside the frame up to, not including, width x fraction.
  progress.SetProgress(1.5);
  std::vector<int> columns = FilledColumns(progress.Dialog());
  ASSERT_FALSE(columns.empty());
  EXPECT_EQ(columns.front(), 1);
  EXPECT_EQ(columns.back(), width / 2 - 1);
  // A whole bar stays inside its frame.
  progress.SetProgress(1.0);
  columns = FilledColumns(progress.Dialog());
  EXPECT_EQ(columns.back(), width - 2);
}

TEST_F(VRMLProgressBarTest, AClickOnTheButtonHighlightsItAWhileAndTheExportGoesOn) {
  VRMLProgressBar progress(kTitle);
  progress.total = 4;
  progress.Start();
  Rect button{};
  ASSERT_TRUE(vlui::DialogItemGlobalRect(progress.Dialog(), VRMLProgressBar::kButtonItem, &button));
  Rect bar{};
  ASSERT_TRUE(vlui::DialogItemGlobalRect(progress.Dialog(), VRMLProgressBar::kBarItem, &bar));

  // A press elsewhere is taken and changes nothing.
  Watcher::Press(bar);
  UInt32 before = PortTickCount();
  EXPECT_TRUE(progress.SetProgress(0.25));
  EXPECT_EQ(PortTickCount(), before);
  EXPECT_EQ(vlui::PendingEventCount(), 0u);
  // A press on the button: highlighted for eight ticks, then as it was.
  Watcher::Press(button);
  before = PortTickCount();
  EXPECT_FALSE(progress.SetProgress(0.5));
  EXPECT_EQ(PortTickCount() - before, VRMLProgressBar::kButtonFlashTicks);
  ControlHandle control = nullptr;
  ASSERT_TRUE(PortGetDialogItemAsControl(progress.Dialog(), VRMLProgressBar::kButtonItem, &control));
  EXPECT_EQ((*control)->hilite, 0);

  // During an export the click is answered and the file is written to its end.
  progress.Close();
  Add(TriMesh(1));
  Add(TriMesh(2));
  VRMLProgressBar exporting(kTitle);
  watcher.pressButton = true;
  before = PortTickCount();
  const std::string file = Written(&exporting);
  EXPECT_FALSE(watcher.pressButton);
  EXPECT_EQ(PortTickCount() - before, VRMLProgressBar::kButtonFlashTicks);
  EXPECT_EQ(exporting.steps, 2u);
  EXPECT_NE(file.find("#Trimeshes: 2.\n"), std::string::npos);
  EXPECT_EQ(file.substr(file.size() - 5), "#EOF\n");
}

TEST_F(VRMLProgressBarTest, WithoutItsDialogNothingIsShown) {
  PortCloseResFile(pluginFile);
  VRMLProgressBar progress(kTitle);
  EXPECT_EQ(progress.Dialog(), nullptr);
  Add(TriMesh(1));
  const std::string file = Written(&progress);
  EXPECT_NE(file.find("#Trimeshes: 1.\n"), std::string::npos);
  EXPECT_EQ(progress.steps, 1u);
  EXPECT_FALSE(progress.SetProgress(0.5));
  progress.Show();
  progress.Hide();
  EXPECT_TRUE(watcher.pictures.empty());
  EXPECT_TRUE(vlalert::Log().empty());
}

}  // namespace
