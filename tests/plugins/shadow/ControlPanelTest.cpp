// The shadow control panel over plug-in instances of test documents on the virtual screen: its
// placement, the option controls and their dimming, the pick tool, the study point with its
// shade times, the check-point scroll bar, and the panel shared between documents.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "AlertSink.h"
#include "AppResources.h"
#include "CCheckBox.h"
#include "CStaticText.h"
#include "CWindow.h"
#include "DETException.h"
#include "DPDocument.h"
#include "EventBroker.h"
#include "GoldenTest.h"
#include "PString.h"
#include "PluginTestSupport.h"
#include "ScreenTestSupport.h"
#include "ShadowTestSupport.h"
#include "UMBCheckPoints.h"
#include "UMBData.h"
#include "UMBPanelPanes.h"
#include "UMBSunScale.h"
#include "UMBSunScaleDialog.h"
#include "Alerts.h"
#include "CDialog.h"
#include "CDialogText.h"
#include "UmbRecords.h"
#include "UmbrascopeControlPanel.h"
#include "UmbrascopePlugin.h"
#include "base/CArray.h"
#include "RenderSupport.h"
#include "camera/D3Camera.h"
#include "elements/D4CustomAttributes.h"
#include "render/D3Scene.h"

namespace {

using P = UmbrascopeControlPanel;
using R = UMBCheckPointRecord;

// Works the shadow control panel through its commands, fields and clicks and compares the
// controls, the plug-in's options and results, and pictures of the window. Command 1 of an
// instance brings up the one panel that all instances share; activating a document attaches the
// panel to that document's instance, and the panel goes with the last instance. Each test starts
// with one instance on an empty document, and BuildSite gives a document something to calculate.
class ControlPanelTest : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    ASSERT_EQ(Q3Initialize(), kQ3Success);
    D4RegisterAllCustomAttributes();
    vlres::InstallApplicationResources();
    ASSERT_NE(PortOpenResFilePath(VL_PLUGIN_DIR "/Umbrascope", kResPermRead), -1);
    vlalert::ClearLog();
    // The check is a global function pointer. It is kept here and put back in TearDown, so the
    // stub does not reach other tests.
    savedCheck = gQuickDraw3DCheck;
    gQuickDraw3DCheck = []() -> Boolean { return true; };
    MakeApp();
    broker = std::make_unique<EventBroker>();
    // The broker has to exist before the first instance and stay until the last is gone, because
    // the panel takes events from it.
    plugin = NewInstance(documents->first);
  }
  void TearDown() override {
    // The instances go before the documents they refer to. With both gone no panel may be left,
    // which the next check holds for every test here.
    plugin.reset();
    second.reset();
    EXPECT_EQ(UmbrascopePlugin::SharedPanel(), nullptr);
    documents.reset();
    broker.reset();
    // Both settings are static. A test that stops at a failed assertion would otherwise hand them
    // on to the next one.
    UmbrascopeControlPanel::FailPaneAllocation(0);
    UmbrascopePlugin::SetDialogOpen(false);
    gQuickDraw3DCheck = savedCheck;
    // The reverse of SetUp: the attributes were registered after Q3Initialize, so they go before
    // Q3Exit.
    D4UnregisterAllCustomAttributes();
    Q3Exit();
    vlalert::ClearLog();
    ScreenFixture::TearDown();
  }
  static std::unique_ptr<UmbrascopePlugin> NewInstance(plugintest::TestDocument& doc) {
    auto made = std::make_unique<UmbrascopePlugin>();
    // The DPDocument refers to doc, so doc must outlive the instance.
    made->SetDocument(std::make_unique<DPDocument>(doc));
    return made;
  }
  void AddTo(plugintest::TestDocument& doc, TQ3Object object, const char* material) {
    // The site and the areas are both polylines; the material name is what sets them apart.
    shadowtest::ShadowTest::Name(object, material);
    doc.PluginModel().AddObject(std::make_unique<D3Object>(object));
  }
  // Four boxes inside a 40 by 40 site, two regulation areas around it.
  void BuildSite(plugintest::TestDocument& doc) {
    using T = shadowtest::ShadowTest;
    // Two opposite corners as x, y, z with y upwards: this box covers 5 to 10 both ways and is 30
    // high. The last of the four, 40 high, is the tall block that the study point tests go round.
    AddTo(doc, T::Box(5, 0, 5, 10, 30, 10), "UMB_Building");
    AddTo(doc, T::Box(25, 0, 5, 30, 25, 12), "UMB_Building");
    AddTo(doc, T::Box(5, 0, 25, 12, 20, 30), "UMB_Building");
    AddTo(doc, T::Box(22, 0, 22, 32, 40, 32), "UMB_Building");
    AddTo(doc, T::Polyline({{0, 0, 0}, {40, 0, 0}, {40, 0, 40}, {0, 0, 40}, {0, 0, 0}}), "UMB_Site");
    AddTo(doc, T::Polyline({{-30, 0, -30}, {70, 0, -30}, {70, 0, 70}, {-30, 0, 70}}), "UMB_Area1");
    // The areas overlap where x is 40 to 70 and z is -30 to 20.
    AddTo(doc, T::Polyline({{40, 0, -30}, {90, 0, -30}, {90, 0, 20}, {40, 0, 20}}), "UMB_Area2");
  }
  // Command 1 of the plug-in, alerts of missing inputs answered.
  P* Show(UmbrascopePlugin& instance) {
    instance.DoCommand(1);
    vlalert::ClearLog();
    return UmbrascopePlugin::SharedPanel();
  }
  P* ShowSite() {
    // The site comes before the command, so the panel finds its inputs when it is first shown.
    BuildSite(documents->first);
    return Show(*plugin);
  }
  static bool Active(CControl* control) { return control->IsControlActive(); }
  static std::string Text(CAbstractText* pane) {
    Str255 text;
    pane->GetTextString(text);
    return std::string(PortPascalToC(text));
  }
  // Takes pointer and length instead of a Str255, so that a test can hand over more than 255
  // characters.
  static void Type(CAbstractText* pane, const std::string& text) { pane->SetTextPtr(text.data(), long(text.size())); }
  static std::string Row(P* panel, SInt16 row) {
    Str255 text;
    // Emptied first, so a row that is not filled in reads as an empty text.
    PStrFromStd("", text);
    panel->IntervalList()->GetCellString(Cell{row, 0}, 0, text);
    return std::string(PortPascalToC(text));
  }
  // A click on a box: it toggles, then sends its command.
  static void Click(P* panel, long command) {
    CControl* box = panel->ControlOf(command);
    box->SetValue(box->GetValue() ? 0 : 1);
    panel->DoCommand(command);
  }
  void PostTool(std::int32_t id) {
    PaletteEvent event;
    event.word2 = id;
    broker->Post(event);
  }

  Boolean (*savedCheck)() = nullptr;
  std::unique_ptr<EventBroker> broker;
  // Held by pointer so that TearDown can destroy the documents, with the models in them, before
  // Q3Exit.
  struct Documents {
    plugintest::TestDocument first, other;
  };
  std::unique_ptr<Documents> documents = std::make_unique<Documents>();
  std::unique_ptr<UmbrascopePlugin> plugin;
  std::unique_ptr<UmbrascopePlugin> second;
};

TEST_F(ControlPanelTest, PlacementKeepsTheWindowInsideTheClientArea) {
  P* panel = Show(*plugin);
  ASSERT_NE(panel, nullptr);
  const Rect beside{0, 0, 10, 10};
  const struct {
    SInt16 clientWidth, left;
  } cases[] = {{1000, 160}, {436, 160}, {300, 24}, {200, 0}};
  for (const auto& c : cases) {
    // Rect is top, left, bottom, right, so only the client area's right edge varies. The panel
    // takes 276 from its left edge: 436 - 276 = 160 just fits, 300 - 276 = 24 moves it left, and
    // 200 - 276 is negative, so it stops at 0.
    const Point at = panel->PlacementFor(beside, P::kPanelWidth, Rect{20, 0, 700, c.clientWidth});
    EXPECT_EQ(at.h, c.left) << c.clientWidth;
    EXPECT_EQ(at.v, 40);
  }
  EXPECT_TRUE(panel->GetWindow()->IsVisible());
}

TEST_F(ControlPanelTest, AFullSiteEnablesEveryControlAndTheOptionsFollowTheBoxes) {
  P* panel = ShowSite();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->AttachedPlugin(), plugin.get());
  // The loop relies on these commands being consecutive, with a control for each of them.
  for (long command = P::kCheckPointsBox; command <= P::kViolationsOnlyBox; ++command)
    EXPECT_TRUE(Active(panel->ControlOf(command))) << command;
  Pump();
  EXPECT_TRUE(vltest::WindowMatches(panel->GetWindow()->GetMacWindow(), VL_GOLDEN("shadow-panel-site.png")));

  // Simple while Shadow Outlines is checked: compound outlines hidden, simple shown, calculated.
  panel->ControlOf(P::kShadowOutlinesBox)->SetValue(1);
  panel->DoCommand(P::kShadowOutlinesBox);
  // Each method has a result of its own, and the radio buttons decide which of the two is shown.
  UMBData* simple = plugin->GetResult(UmbrascopePlugin::kShadowOutlines);
  UMBData* compound = plugin->GetResult(UmbrascopePlugin::kShadowOutlinesCompound);
  EXPECT_TRUE(plugin->Options().outlines);
  EXPECT_TRUE(compound->IsShown());
  EXPECT_FALSE(simple->IsShown());
  panel->DoCommand(P::kSimpleRadio);
  EXPECT_TRUE(plugin->Options().methodSimple);
  EXPECT_FALSE(compound->IsShown());
  EXPECT_TRUE(simple->IsShown());
  // Being shown is not enough: choosing the method must also have calculated its result.
  EXPECT_TRUE(simple->IsCalculated());
  panel->DoCommand(P::kCompoundRadio);
  EXPECT_TRUE(compound->IsShown());
  EXPECT_FALSE(simple->IsShown());
  // The perimeter lines and check points toggle with their options.
  panel->DoCommand(P::kPerimeterLinesBox);
  EXPECT_TRUE(plugin->Options().perimeterLines);
  EXPECT_TRUE(plugin->GetResult(UmbrascopePlugin::kPerimeterLines)->IsShown());
  panel->DoCommand(P::kCheckPointsBox);
  EXPECT_TRUE(plugin->GetResult(UmbrascopePlugin::kCheckPoints)->IsShown());
  // Commands -1 and -2 do nothing.
  panel->DoCommand(-1);
  panel->DoCommand(-2);
  EXPECT_TRUE(panel->GetWindow()->IsVisible());
}

TEST_F(ControlPanelTest, NoInputsLeaveOnlyTheSunScaleUsable) {
  P* panel = Show(*plugin);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(Active(panel->ControlOf(P::kSunScaleBox)));
  for (long command = P::kCheckPointsBox; command <= P::kViolationsOnlyBox; ++command)
    if (command != P::kSunScaleBox) EXPECT_FALSE(Active(panel->ControlOf(command))) << command;
  EXPECT_FALSE(Active(panel->CheckPointScrollBar()));
  // The test document's format is feet with two decimals, so the coordinate 0 reads 0.00'.
  EXPECT_EQ(Text(panel->Field('E')), "0.00'");
  Pump();
  EXPECT_TRUE(vltest::WindowMatches(panel->GetWindow()->GetMacWindow(), VL_GOLDEN("shadow-panel-empty.png")));
}

TEST_F(ControlPanelTest, PerimeterFiltersKeepOneOnAndViolationsOnlyNeedsAViolation) {
  P* panel = ShowSite();
  ASSERT_NE(panel, nullptr);
  UMBCheckPoints* points = plugin->GetCheckPoints();
  // The points calculated for the site are dropped, so that the flags of all records are known.
  points->Clear();
  const auto add = [&](float x, std::uint8_t flags) {
    R record;
    record.point = TQ3Point3D{x, 0, 0};
    record.flags = flags;
    points->AddPoint(record);
  };
  add(1, R::kComplies | R::kInner);
  add(2, R::kComplies | R::kOuter);
  // Set directly, past the panel. Both records comply, so kShowOptions has to take the option back
  // as well as dim the box.
  plugin->Options().violationsOnly = true;
  panel->DoCommand(P::kShowOptions);
  // No violation: Violations Only unchecked, dimmed, option off.
  EXPECT_EQ(panel->ControlOf(P::kViolationsOnlyBox)->GetValue(), 0);
  EXPECT_FALSE(Active(panel->ControlOf(P::kViolationsOnlyBox)));
  EXPECT_FALSE(plugin->Options().violationsOnly);
  // With the option off, complying points must pass the display mask again.
  EXPECT_TRUE(points->DisplayMask() & R::kComplies);

  // Inner off while outer is off: outer comes on; and the other way round.
  Click(panel, P::kOuterPerimeterBox);
  EXPECT_FALSE(plugin->Options().outerPerimeter);
  EXPECT_EQ(panel->ControlOf(P::kOuterPerimeterBox)->GetValue(), 0);
  Click(panel, P::kInnerPerimeterBox);
  EXPECT_FALSE(plugin->Options().innerPerimeter);
  EXPECT_TRUE(plugin->Options().outerPerimeter);
  EXPECT_EQ(panel->ControlOf(P::kOuterPerimeterBox)->GetValue(), 1);
  // The mask also carries kComplies, so only the two perimeter bits are compared.
  EXPECT_EQ(points->DisplayMask() & (R::kInner | R::kOuter), R::kOuter);
  Click(panel, P::kOuterPerimeterBox);
  EXPECT_TRUE(plugin->Options().innerPerimeter);
  EXPECT_FALSE(plugin->Options().outerPerimeter);
  EXPECT_EQ(points->DisplayMask() & (R::kInner | R::kOuter), R::kInner);
}

TEST_F(ControlPanelTest, ThePickIconAndThePaletteTools) {
  P* panel = ShowSite();
  ASSERT_NE(panel, nullptr);
  UMBIconPaneF* icon = panel->PickIcon();
  EXPECT_FALSE(icon->IsSticky());
  EXPECT_FALSE(plugin->Options().sunScale);
  // First click: the pick tool on, the sun scale checked and shown with it.
  icon->DoClick(Point{5, 5}, 0, 0);
  EXPECT_TRUE(icon->IsSticky());
  EXPECT_TRUE(plugin->Options().sunScale);
  EXPECT_EQ(panel->ControlOf(P::kSunScaleBox)->GetValue(), 1);
  // Second click: the document's own pick command.
  icon->DoClick(Point{5, 5}, 0, 0);
  // One command in all: the first click sent the document nothing.
  ASSERT_EQ(documents->first.commands.size(), 1u);
  EXPECT_EQ(documents->first.commands[0], 10114);
  // Any palette tool releases the pick tool.
  PostTool(0);
  // The panel learns of the new tool through the broker's event, not by a direct call.
  EXPECT_FALSE(icon->IsSticky());
}

TEST_F(ControlPanelTest, TheSharedPanelFollowsTheInstancesAndGoesWithTheLast) {
  P* panel = ShowSite();
  ASSERT_NE(panel, nullptr);
  // Copied as a number, because this panel is gone by the time the id is compared.
  const std::int32_t firstTool = panel->PickTool().toolId;
  second = NewInstance(documents->other);
  // The same pointer comes back: a second instance takes over the panel and does not make another.
  EXPECT_EQ(Show(*second), panel);
  EXPECT_EQ(panel->AttachedPlugin(), second.get());
  // The other document has no geometry: its controls are dimmed.
  EXPECT_FALSE(Active(panel->ControlOf(P::kShadowOutlinesBox)));
  plugin->DocumentActivated();
  EXPECT_EQ(panel->AttachedPlugin(), plugin.get());
  EXPECT_TRUE(Active(panel->ControlOf(P::kShadowOutlinesBox)));
  // That document's current check point is shown and its sun scale stands there.
  const R current = plugin->GetCheckPoints()->GetCurrent();
  // The sun scale's position is narrowed to float because the record's coordinates are floats.
  EXPECT_FLOAT_EQ(float(plugin->GetSunScale()->Position().x), current.point.x);
  EXPECT_FLOAT_EQ(float(plugin->GetSunScale()->Position().z), current.point.z);
  // Deactivated while a plug-in dialog runs: the panel stays.
  UmbrascopePlugin::SetDialogOpen(true);
  // A dialog coming to the front deactivates the document's window too; the flag tells that apart
  // from a real change of document.
  plugin->DocumentDeactivated();
  EXPECT_TRUE(panel->GetWindow()->IsVisible());
  UmbrascopePlugin::SetDialogOpen(false);
  plugin->DocumentDeactivated();
  EXPECT_FALSE(panel->GetWindow()->IsVisible());
  plugin->DocumentActivated();
  // The attached instance goes: the panel forgets it and ignores its controls.
  plugin.reset();
  // The second instance still keeps the panel alive; only the attachment has gone.
  ASSERT_EQ(UmbrascopePlugin::SharedPanel(), panel);
  EXPECT_EQ(panel->AttachedPlugin(), nullptr);
  panel->DoCommand(P::kShadowOutlinesBox);
  // With no plug-in attached, the command and the Return key must both come back without reaching
  // for one.
  panel->DoKeyDown(13, 0, nullptr);
  // The last instance takes the panel along; the next panel registers the next tool.
  second.reset();
  EXPECT_EQ(UmbrascopePlugin::SharedPanel(), nullptr);
  plugin = NewInstance(documents->first);
  P* next = Show(*plugin);
  ASSERT_NE(next, nullptr);
  // Tool ids are not used again: each new panel takes the next number, even when the earlier panel
  // is gone.
  EXPECT_EQ(next->PickTool().toolId, firstTool + 1);
  EXPECT_EQ(next->PickTool().serialNumber, next->PickTool().toolId);
}

TEST_F(ControlPanelTest, EventThreeReloadsOnlyWhereThePanelWasShown) {
  BuildSite(documents->first);
  plugin->InitDocument();
  UMBData* before = plugin->GetResult(UmbrascopePlugin::kCheckPoints);
  // InitDocument has loaded the results, but the panel was never shown for this instance, so the
  // rebuilt model does not replace them.
  plugin->ModelRebuilt();
  EXPECT_EQ(plugin->GetResult(UmbrascopePlugin::kCheckPoints), before);
  P* panel = Show(*plugin);
  plugin->ModelRebuilt();
  // A reload puts new objects in place of the results, so a pointer from GetResult must be fetched
  // again after ModelRebuilt.
  EXPECT_NE(plugin->GetResult(UmbrascopePlugin::kCheckPoints), before);
  EXPECT_EQ(panel->AttachedPlugin(), plugin.get());
  EXPECT_TRUE(plugin->IsInitialised());
}

TEST_F(ControlPanelTest, APaneThatCannotBeMadeLeavesNoPanel) {
  // Round 1 lets the first pane fail, round 2 the second, and so on until nth lies past the last
  // pane and the panel comes up whole. The bound only keeps the loop from running on.
  for (int nth = 1; nth <= 31; ++nth) {
    UmbrascopeControlPanel::FailPaneAllocation(nth);
    // Which exception comes out does not matter here; what counts is the state left behind.
    try {
      plugin->ShowControlPanel();
    } catch (const DETException&) {
    } catch (...) {
    }
    UmbrascopeControlPanel::FailPaneAllocation(0);
    if (UmbrascopePlugin::SharedPanel()) {
      // Past the last pane: the panel was made whole.
      EXPECT_GT(nth, 25);
      break;
    }
    // A panel given up halfway must have left the broker as well, or a later event would be sent
    // to an object that is gone.
    EXPECT_EQ(broker->SinkCount(2), 0) << nth;
  }
  // Fails when no round got past the last pane; with more panes than the bound allows, raise the
  // bound.
  ASSERT_NE(UmbrascopePlugin::SharedPanel(), nullptr);
}

TEST_F(ControlPanelTest, ASceneClickPicksTheStudyPointWhileThePickToolIsOn) {
  P* panel = ShowSite();
  ASSERT_NE(panel, nullptr);
  q3test::UseFewDrawingThreads();
  q3test::Canvas canvas(240, 160);
  auto scene = std::make_unique<D3Scene>(&documents->first.PluginModel(), 1.5f, 2);
  scene->SetWindowDrawContext(canvas.context, {{0, 0}, {240, 160}}, {{0, 0}, {240, 160}});
  scene->SelectCamera(kD3CameraPlan);
  SceneClickEvent click;
  // The click's place is packed as a Point, vertical in the high half and horizontal in the low
  // half: 100 and 150 give 6553750, the Point{100, 150} used below.
  click.word2 = std::int32_t((std::uint32_t(100) << 16) | 150u);
  click.scene = scene.get();
  const std::string before = Text(panel->Field('E'));
  plugin->HandleEvent(click);  // the pick tool is off
  EXPECT_EQ(Text(panel->Field('E')), before);
  panel->PickIcon()->DoClick(Point{5, 5}, 0, 0);
  plugin->HandleEvent(click);
  TQ3Point3D picked{};
  // The expected point comes from the plug-in's own picking with the same scene and place, so the
  // coordinates can be compared exactly.
  ASSERT_TRUE(plugin->PickStudyPoint(*scene, Point{100, 150}, &picked));
  const R current = plugin->GetCheckPoints()->GetCurrent();
  EXPECT_EQ(current.point.x, picked.x);
  EXPECT_EQ(current.point.z, picked.z);
  // The point stands where the sun scale stands.
  EXPECT_FLOAT_EQ(float(plugin->GetSunScale()->Position().x), picked.x);
  EXPECT_FLOAT_EQ(float(plugin->GetSunScale()->Position().z), picked.z);
  scene.reset();
}

TEST_F(ControlPanelTest, APickedPointAndTheSamePointTypedGiveTheSameIntervals) {
  P* panel = ShowSite();
  ASSERT_NE(panel, nullptr);
  // The first four points lie 3 outside each face of the tall block, which spans 22 to 32 both
  // ways. The last two lie 13 outside it and beyond the site's edge at 40.
  for (const TQ3Point3D& p : {TQ3Point3D{27, 0, 35}, TQ3Point3D{27, 0, 19}, TQ3Point3D{35, 0, 27},
                              TQ3Point3D{19, 0, 27}, TQ3Point3D{27, 0, 45}, TQ3Point3D{45, 0, 27}}) {
    panel->ShowPickedPoint(p.x, p.y, p.z);
    const std::string total = Text(panel->TotalText());
    const std::string row = Row(panel, 0);
    // The coordinates are whole numbers, so nothing is lost in the text and both ways name exactly
    // the same point.
    Type(panel->Field('E'), std::to_string(int(p.x)));
    Type(panel->Field('S'), std::to_string(int(p.z)));
    Type(panel->Field('H'), "0");
    panel->Field('H')->DoKeyDown(13, 0, nullptr);
    EXPECT_EQ(Text(panel->TotalText()), total);
    EXPECT_EQ(Row(panel, 0), row);
  }
  // East of the tall block: shaded from 14:01:28 on.
  Type(panel->Field('E'), "35");
  Type(panel->Field('S'), "27");
  // Character 3 is the Enter key, which applies the point just as Return, 13, does above.
  panel->Field('H')->DoKeyDown(3, 0, nullptr);
  // After noon the sun stands in the west and the block's shadow falls to the east, so the shade
  // begins in the afternoon and lasts to the end of the period at 16:00.
  EXPECT_EQ(Text(panel->TotalText()), " 1:58:31");
  EXPECT_EQ(Row(panel, 0), "14:01:28 - 16:00:00");
  Pump();
  EXPECT_TRUE(vltest::WindowMatches(panel->GetWindow()->GetMacWindow(), VL_GOLDEN("shadow-panel-study-point.png")));
  // Shown again (its document's window in front again, a dialog gone): the point keeps its times.
  plugin->DocumentDeactivated();
  plugin->DocumentActivated();
  EXPECT_EQ(Text(panel->TotalText()), " 1:58:31");
  EXPECT_EQ(Row(panel, 0), "14:01:28 - 16:00:00");
}

// ---- Study point ----

class StudyPointTest : public ControlPanelTest {
 protected:
  // Shows the panel for the empty document and clears its check points, so that each test has only
  // the records it adds.
  void SetUp() override {
    ControlPanelTest::SetUp();
    panel = Show(*plugin);
    ASSERT_NE(panel, nullptr);
    points = plugin->GetCheckPoints();
    points->Clear();
  }
  void AddPoints(int n, std::uint8_t flags = R::kInner) {
    for (int i = 1; i <= n; ++i) {
      R record;
      // Record i has x = i, so field E tells which record the panel shows: the fourth reads 4.00'.
      record.point = TQ3Point3D{float(i), 0, 0};
      record.flags = flags;
      points->AddPoint(record);
    }
    points->SetDisplayMask(R::kInner | R::kOuter | R::kComplies);
    // The cursor counts from 1. It is reset last, after the records and the mask that decides
    // which of them pass.
    points->ResetCursor();
  }
  P* panel = nullptr;
  UMBCheckPoints* points = nullptr;
};

TEST_F(StudyPointTest, TotalsAndIntervalRows) {
  char text[24];
  const struct {
    std::int16_t h, m, s;
    const char* shown;
  } totals[] = {{9, 5, 3, " 9:05:03"}, {10, 0, 0, "10:00:00"}, {0, 0, 0, " 0:00:00"}};
  // The hour is padded with a space, minutes and seconds with zeros, so all totals have the same
  // width.
  for (const auto& t : totals) {
    shadowlib::UmbDms total;
    total.degrees = t.h;
    total.minutes = t.m;
    total.seconds = t.s;
    UmbrascopeControlPanel::FormatTotal(total, text);
    EXPECT_STREQ(text, t.shown);
  }
  const struct {
    std::int16_t h0, m0, s0, h1, m1, s1;
    const char* row;
  } rows[] = {{9, 5, 0, 10, 30, 15, " 9:05:00 - 10:30:15"},
              {12, 0, 0, 12, 0, 9, "12:00:00 - 12:00:09"},
              {8, 0, 5, 9, 0, 0, " 8:00:05 -  9:00:00"}};
  auto* array = new CArray(long(sizeof(shadowlib::UmbInterval)));
  for (const auto& r : rows) {
    shadowlib::UmbInterval interval;
    interval.start.degrees = r.h0;
    interval.start.minutes = r.m0;
    interval.start.seconds = r.s0;
    interval.end.degrees = r.h1;
    interval.end.minutes = r.m1;
    interval.end.seconds = r.s1;
    array->Append(&interval);
  }
  // The true hands the array over to the list, so the test does not delete it.
  panel->IntervalList()->SetArray(array, true);
  for (SInt16 i = 0; i < 3; ++i) EXPECT_EQ(Row(panel, i), rows[i].row);
}

TEST_F(StudyPointTest, PageStepsAndWrapping) {
  AddPoints(25);
  // 9999 and -9999 stand for a page down and up, not for a distance.
  panel->StepCheckPoint(9999);
  EXPECT_EQ(points->CursorIndex(), 4u);  // from 1 by a tenth plus one: 3
  EXPECT_EQ(panel->CheckPointScrollBar()->GetValue(), 4);
  EXPECT_EQ(panel->CheckPointScrollBar()->GetMaxValue(), 25);
  // The page is again 25 / 10 + 1 = 3, which leads from 4 back to 1.
  panel->StepCheckPoint(-9999);
  EXPECT_EQ(points->CursorIndex(), 1u);
  points->Clear();
  AddPoints(9);
  // With nine points a tenth is 0, so a page is a single step.
  panel->StepCheckPoint(9999);
  EXPECT_EQ(points->CursorIndex(), 2u);
  panel->StepCheckPoint(8);  // past the last record
  // 2 + 8 = 10 is past the ninth record, so the cursor wraps to the first instead of stopping at
  // the last.
  EXPECT_EQ(points->CursorIndex(), 1u);
  // The scroll bar's arrows and pages step the same way.
  UmbrascopeControlPanel::ScrollActionProc(panel->CheckPointScrollBar(), kControlDownButtonPart);
  EXPECT_EQ(points->CursorIndex(), 2u);
  UmbrascopeControlPanel::ScrollActionProc(panel->CheckPointScrollBar(), kControlUpButtonPart);
  EXPECT_EQ(points->CursorIndex(), 1u);
  // The 3 is the distance the thumb moved, not its new value: 1 + 3 = 4.
  UmbrascopeControlPanel::ScrollThumbProc(panel->CheckPointScrollBar(), 3);
  EXPECT_EQ(points->CursorIndex(), 4u);
  EXPECT_EQ(Text(panel->Field('E')), "4.00'");
}

TEST_F(StudyPointTest, TypedPointsAreReadInTheDocumentsUnitAndKeptPending) {
  AddPoints(3);
  UMBTextEntryPane* h = panel->Field('H');
  Type(panel->Field('E'), "12");
  Type(panel->Field('S'), "7.5");
  Type(h, "3");
  // Tab in the field applies the point instead of moving on; bare numbers are read in the
  // format's first unit and written back in the format.
  h->DoKeyDown(9, 0, nullptr);
  const R current = points->GetCurrent();
  // E, H and S are x, y and z, with y as the height.
  EXPECT_FLOAT_EQ(current.point.x, 12);
  EXPECT_FLOAT_EQ(current.point.y, 3);
  EXPECT_FLOAT_EQ(current.point.z, 7.5);
  EXPECT_EQ(Text(h), "3.00'");
  // A filter change sets the bar to 1 but keeps the pending point.
  panel->DoCommand(P::kViolationsOnlyBox);
  // The bar stands for the first record, whose x is 1, while the current point below is still the
  // typed one at 12.
  EXPECT_EQ(panel->CheckPointScrollBar()->GetValue(), 1);
  EXPECT_FLOAT_EQ(points->GetCurrent().point.x, 12);
  EXPECT_EQ(Text(panel->Field('E')), "12.00'");
  // An unreadable field keeps its coordinate and shows it again.
  Type(h, "three");
  panel->DoKeyDown(13, 0, nullptr);
  EXPECT_EQ(Text(h), "3.00'");
  EXPECT_FLOAT_EQ(points->GetCurrent().point.y, 3);
}

TEST_F(StudyPointTest, NoPassingPointShowsThePendingPoint) {
  points->SetPendingPoint(UMBCheckPointRecord{.point = {2, 1, 5}});
  // SetUp cleared the records, so there is nothing for the bar to stand on and the pending point
  // is all the panel can show.
  panel->UpdateScrollBar();
  // The range is 1 to 0; the class library's control keeps its maximum at the minimum.
  EXPECT_EQ(points->CountPassing(), 0u);
  EXPECT_EQ(panel->CheckPointScrollBar()->GetMinValue(), 1);
  EXPECT_LE(panel->CheckPointScrollBar()->GetMaxValue(), 1);
  EXPECT_EQ(Text(panel->Field('E')), "2.00'");
  EXPECT_EQ(Text(panel->Field('S')), "5.00'");
  // The document has no building that could shade the point, so the total is zero.
  EXPECT_EQ(Text(panel->TotalText()), " 0:00:00");
}

TEST_F(StudyPointTest, LongTextsAreCut) {
  UMBTextEntryPane* h = panel->Field('H');
  Type(h, std::string(300, '1'));
  // 255 is the most a Pascal string's length byte can count.
  EXPECT_EQ(Text(h).size(), 255u);
  panel->ShowPickedPoint(123456789012345.0f, 0, 0);
  // In full the number has 15 digits even before its decimals, so the field's text has to be cut.
  EXPECT_LE(Text(panel->Field('E')).size(), 14u);
}

// ---- Sun-scale dialog ----

class SunScaleDialogTest : public ControlPanelTest {
 protected:
  void SetUp() override {
    ControlPanelTest::SetUp();
    panel = ShowSite();
    ASSERT_NE(panel, nullptr);
    scale = plugin->GetSunScale();
    ASSERT_NE(scale, nullptr);
  }
  // The dialog in front, while it runs.
  static TSunScaleDialogDirector* Dialog() {
    WindowPtr front = PortFrontWindow();
    auto* window = front ? static_cast<CWindow*>(front->object) : nullptr;
    // The cast gives null when the front window belongs to another director, so a test can assert
    // that the dialog is up before it uses Item, which does not check.
    return window ? dynamic_cast<TSunScaleDialogDirector*>(window->GetDirector()) : nullptr;
  }
  static CView* Item(SInt16 item) { return Dialog()->GetDialog()->FindItem(item); }
  static void SetItem(SInt16 item, const std::string& text) {
    dynamic_cast<CEditText*>(Item(item))->SetTextString(Str255(text));
  }
  static std::string ItemText(SInt16 item) {
    Str255 text;
    dynamic_cast<CEditText*>(Item(item))->GetTextString(text);
    return std::string(PortPascalToC(text));
  }
  // OK with the step: true when the dialog ended.
  static bool OkWith(SInt16 item, const std::string& text) {
    SetItem(item, text);
    // A refused value beeps and leaves the dialog open, so an unchanged count means that OK was
    // taken.
    const long beeps = vlui::BeepCount();
    Dialog()->DoCommand(TSunScaleDialogDirector::kOK);
    return vlui::BeepCount() == beeps;
  }
  P* panel = nullptr;
  UMBSunScale* scale = nullptr;
};

TEST_F(SunScaleDialogTest, OkTakesOnlyValuesTheSunScaleCanHold) {
  // A new mesh may be given the old one's address, so the mesh is known by what it holds.
  TQ3Uns32 verticesBefore = 0;
  Q3Mesh_GetNumVertices(scale->Mesh(), &verticesBefore);
  bool refused[6] = {};
  // Only queued here: the steps run while DoCommand below runs the dialog, and must end it for
  // that call to return. The locals they capture live until then.
  input.Then([&] {
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_TRUE(UmbrascopePlugin::DialogOpen());
    EXPECT_EQ(ItemText(TSunScaleDialogDirector::kRingsItem), "10");
    // The step is padded on the left to five characters.
    EXPECT_EQ(ItemText(TSunScaleDialogDirector::kStepItem), "   10");
    EXPECT_EQ(ItemText(TSunScaleDialogDirector::kSpacingItem).empty(), false);
    Pump(0);
    EXPECT_TRUE(vltest::WindowMatches(PortFrontWindow(), VL_GOLDEN("shadow-sun-scale-dialog.png")));
    // The step must be a number from 1 to 60: too large, too small and unreadable are tried in
    // turn.
    refused[0] = !OkWith(TSunScaleDialogDirector::kStepItem, "60.5");
    refused[1] = !OkWith(TSunScaleDialogDirector::kStepItem, "0.5");
    refused[2] = !OkWith(TSunScaleDialogDirector::kStepItem, "ten");
    // A step that can be taken goes in first, so the next refusals can only come from the rings.
    // The rings and the spacing are put right in the same way before the next field is tried.
    SetItem(TSunScaleDialogDirector::kStepItem, "15.9");
    refused[3] = !OkWith(TSunScaleDialogDirector::kRingsItem, "80");
    refused[4] = !OkWith(TSunScaleDialogDirector::kRingsItem, "-1");
    SetItem(TSunScaleDialogDirector::kRingsItem, "12");
    refused[5] = !OkWith(TSunScaleDialogDirector::kSpacingItem, "two metres");
    SetItem(TSunScaleDialogDirector::kSpacingItem, "2");
    OkWith(TSunScaleDialogDirector::kStepItem, "15.9");
  });
  panel->DoCommand(P::kSunScaleSettings);
  for (bool r : refused) EXPECT_TRUE(r);
  EXPECT_FALSE(UmbrascopePlugin::DialogOpen());
  // The fraction is cut off, not rounded: 15.9 gives 15.
  EXPECT_EQ(scale->StepMinutes(), 15);
  EXPECT_EQ(scale->RingCount(), 12);
  TQ3Uns32 vertices = 0;
  Q3Mesh_GetNumVertices(scale->Mesh(), &vertices);
  EXPECT_NE(vertices, verticesBefore) << "the sun scale's mesh was not built again for its new rings";
}

TEST_F(SunScaleDialogTest, OneRenderingStaysAndCancelChangesNothing) {
  const std::int32_t rings = scale->RingCount();
  input.Then([&] {
    auto* lines = dynamic_cast<CCheckBox*>(Item(TSunScaleDialogDirector::kLinesItem));
    auto* filled = dynamic_cast<CCheckBox*>(Item(TSunScaleDialogDirector::kFilledItem));
    filled->SetValue(0);
    Dialog()->DoCommand(TSunScaleDialogDirector::kFilledCommand);
    lines->SetValue(0);  // the only one checked
    Dialog()->DoCommand(TSunScaleDialogDirector::kLinesCommand);
    // Which of the two comes back on is left open; exactly one must be checked.
    EXPECT_EQ(lines->GetValue() + filled->GetValue(), 1);
    SetItem(TSunScaleDialogDirector::kRingsItem, "3");
    Dialog()->DoCommand(TSunScaleDialogDirector::kCancel);
  });
  panel->DoCommand(P::kSunScaleSettings);
  // The 3 stood only in the dialog's field; without OK nothing reaches the sun scale.
  EXPECT_EQ(scale->RingCount(), rings);
  EXPECT_TRUE(scale->DrawFilled());
}

TEST_F(SunScaleDialogTest, AStepOfZeroShowsFiveSpaces) {
  // Made directly and never run, so Fill and Read can be called without an event loop.
  auto* director = new TSunScaleDialogDirector(*plugin);
  director->IDLOGDirector(TSunScaleDialogDirector::kDialogID, nullptr);
  TSunScaleDialogDirector::Values values;
  values.stepMinutes = 0;
  director->Fill(values);
  auto* step = dynamic_cast<CEditText*>(director->GetDialog()->FindItem(TSunScaleDialogDirector::kStepItem));
  Str255 text;
  step->GetTextString(text);
  EXPECT_STREQ(PortPascalToC(text), "     ");
  // A step of 60 minutes is the largest taken.
  step->SetTextString(Str255("60"));
  TSunScaleDialogDirector::Values read;
  // 60 itself is taken, where 60.5 is refused in the test above.
  EXPECT_TRUE(director->Read(&read));
  EXPECT_EQ(read.stepMinutes, 60);
  // Close also disposes of the director made with new above, so there is no delete.
  director->Close(false);
}

}  // namespace
