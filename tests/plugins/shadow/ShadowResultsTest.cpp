// The shadow plug-in object on a scene document of a test site (four boxes, a site polyline and two
// regulation areas): its commands, its result objects as named groups of the model, what the
// library's call-backs draw, and the check points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "AlertSink.h"
#include "Alerts.h"
#include "D3TMaterial.h"
#include "DETException.h"
#include "DPDocument.h"
#include "PString.h"
#include "PluginTestSupport.h"
#include "ShadowTestSupport.h"
#include "UMBCheckPoints.h"
#include "UMBData.h"
#include "UmbDialogFields.h"
#include "UmbLibrary.h"
#include "UmbrascopePlugin.h"

namespace {

using shadowlib::UmbPoint3;
using Result = UmbrascopePlugin::Result;

class ShadowResultsTest : public shadowtest::ShadowTest {
 protected:
  void SetUp() override {
    ShadowTest::SetUp();
    savedCheck = gQuickDraw3DCheck;
    gQuickDraw3DCheck = []() -> Boolean { return true; };
    plugin = NewInstance(document);
  }
  void TearDown() override {
    plugin.reset();
    second.reset();
    documents.reset();
    shadowlib::UmbSetTestCalculation(nullptr);
    gQuickDraw3DCheck = savedCheck;
    ShadowTest::TearDown();
  }
  static std::unique_ptr<UmbrascopePlugin> NewInstance(plugintest::TestDocument& doc) {
    auto made = std::make_unique<UmbrascopePlugin>();
    made->SetDocument(std::make_unique<DPDocument>(doc));
    return made;
  }
  void AddTo(plugintest::TestDocument& doc, TQ3Object object, const char* material) {
    Name(object, material);
    doc.PluginModel().AddObject(std::make_unique<D3Object>(object));
  }
  // Four boxes inside a 40 by 40 site, two regulation areas around it.
  void BuildSite(plugintest::TestDocument& doc) {
    AddTo(doc, Box(5, 0, 5, 10, 30, 10), "UMB_Building");
    AddTo(doc, Box(25, 0, 5, 30, 25, 12), "UMB_Building");
    AddTo(doc, Box(5, 0, 25, 12, 20, 30), "UMB_Building");
    AddTo(doc, Box(22, 0, 22, 32, 40, 32), "UMB_Building");
    AddTo(doc, Polyline({{0, 0, 0}, {40, 0, 0}, {40, 0, 40}, {0, 0, 40}, {0, 0, 0}}), "UMB_Site");
    AddTo(doc, Polyline({{-30, 0, -30}, {70, 0, -30}, {70, 0, 70}, {-30, 0, 70}}), "UMB_Area1");
    AddTo(doc, Polyline({{40, 0, -30}, {90, 0, -30}, {90, 0, 20}, {40, 0, 20}}), "UMB_Area2");
  }
  // The group objects of the model named so.
  int NamedGroups(const char* name) {
    int n = 0;
    for (const auto& handle : document.PluginModel().Handles()) {
      TQ3SetObject set = nullptr;
      if (!Q3Object_IsType(handle->Get(), kQ3ShapeTypeGroup) || Q3Shape_GetSet(handle->Get(), &set) != kQ3Success ||
          !set)
        continue;
      TQ3Object text = nullptr;
      if (Q3Set_Get(set, D4AttributeType(kD4NameAttribute), &text) == kQ3Success && text) {
        char* chars = nullptr;
        Q3CString_GetString(text, &chars);
        if (chars && std::strcmp(chars, name) == 0) ++n;
        Q3CString_EmptyData(&chars);
        Q3Object_Dispose(text);
      }
      Q3Object_Dispose(set);
    }
    return n;
  }
  static TQ3Uns32 Members(TQ3GroupObject group) {
    TQ3Uns32 n = 0;
    Q3Group_CountObjects(group, &n);
    return n;
  }
  UMBData& ResultOf(Result which) { return *plugin->GetResult(which); }

  Boolean (*savedCheck)() = nullptr;
  // Gone before the scene library stops, with the materials' scene objects.
  struct Documents {
    plugintest::TestDocument first, other;
  };
  std::unique_ptr<Documents> documents = std::make_unique<Documents>();
  plugintest::TestDocument& document = documents->first;
  plugintest::TestDocument& otherDocument = documents->other;
  std::unique_ptr<UmbrascopePlugin> plugin;
  std::unique_ptr<UmbrascopePlugin> second;
};

TEST_F(ShadowResultsTest, AboutShowsTheAlertWithoutInitialising) {
  plugin->DoCommand(0);
  ASSERT_EQ(vlalert::Log().size(), 1u);
  EXPECT_EQ(vlalert::Log()[0].id, UmbrascopePlugin::kAboutAlert);
  EXPECT_EQ(vlalert::Log()[0].texts.at(0).rfind("Umbrascope Shadow Analyzer", 0), 0u);
  EXPECT_FALSE(plugin->IsInitialised());
  EXPECT_EQ(plugin->GetResult(UmbrascopePlugin::kShadowOutlines), nullptr);
  // The other commands initialise first.
  BuildSite(document);
  plugin->DoCommand(5);
  EXPECT_TRUE(plugin->IsInitialised());
}

TEST_F(ShadowResultsTest, TheSiteGivesEveryInputAndEachResultOneNamedGroup) {
  BuildSite(document);
  plugin->InitDocument();
  EXPECT_TRUE(vlalert::Log().empty());
  EXPECT_TRUE(plugin->GeometryPresent());
  EXPECT_TRUE(plugin->SitePolygonPresent());
  EXPECT_TRUE(plugin->RegulationAreasPresent());
  EXPECT_EQ(plugin->Inputs().areas.count, 2);
  for (int i = 0; i < UmbrascopePlugin::kResultCount; ++i) {
    UMBData& result = ResultOf(Result(i));
    result.Show();
    result.Show();
    EXPECT_EQ(NamedGroups(result.GetName()), 1) << result.GetName();
    EXPECT_TRUE(result.IsShown());
    EXPECT_TRUE(result.IsCalculated());
  }
  // Outlines and perimeter lines drew something; the check points were found and measured.
  EXPECT_GT(Members(ResultOf(UmbrascopePlugin::kShadowOutlines).DisplayGroup()), 0u);
  EXPECT_GT(Members(ResultOf(UmbrascopePlugin::kPerimeterLines).DisplayGroup()), 0u);
  UMBCheckPoints* points = plugin->GetCheckPoints();
  EXPECT_GT(points->Count(), 0u);
  EXPECT_EQ(Members(points->DisplayGroup()), points->Count());
}

TEST_F(ShadowResultsTest, HidingClearingAndTheOtherMethodsGroups) {
  BuildSite(document);
  plugin->InitDocument();
  UMBData& simple = ResultOf(UmbrascopePlugin::kShadowOutlines);
  UMBData& compound = ResultOf(UmbrascopePlugin::kShadowOutlinesCompound);
  compound.Show();
  // Hiding what is not in the model changes nothing.
  const int changes = document.changes;
  simple.Hide();
  EXPECT_EQ(document.changes, changes);
  // Showing the simple method's results leaves the compound ones as they were.
  plugin->Options().methodSimple = true;
  plugin->Options().outlines = true;
  plugin->UpdateResultDisplay();
  EXPECT_EQ(NamedGroups(simple.GetName()), 1);
  EXPECT_EQ(NamedGroups(compound.GetName()), 1);
  EXPECT_TRUE(compound.IsShown());
  // Clearing a shown result hides it and empties its display group.
  simple.Clear();
  EXPECT_FALSE(simple.IsShown());
  EXPECT_EQ(NamedGroups(simple.GetName()), 0);
  EXPECT_EQ(Members(simple.DisplayGroup()), 0u);
}

TEST_F(ShadowResultsTest, AMaterialOfTheElementNameColoursTheResult) {
  BuildSite(document);
  auto* material = new D3TMaterial(&document.materials, D3TMaterial::kProperties, Str255("UMB_PerimeterLines"));
  document.materials.AddMaterial(1, material);
  plugin->InitDocument();
  const auto diffuseOf = [&](const char* name) {
    TQ3ColorRGB colour{-1, -1, -1};
    TQ3GroupObject group = Q3OrderedDisplayGroup_New();
    for (const auto& handle : document.PluginModel().Handles()) {
      D3Object set;
      Q3Shape_GetSet(handle->Get(), set.Receive());
      if (!set.Get() || !Q3Set_Contains(set.Get(), D4AttributeType(kD4NameAttribute))) continue;
      D3Object text;
      Q3Set_Get(set.Get(), D4AttributeType(kD4NameAttribute), text.Receive());
      char* chars = nullptr;
      Q3CString_GetString(text.Get(), &chars);
      const bool match = chars && std::strcmp(chars, name) == 0;
      Q3CString_EmptyData(&chars);
      if (!match) continue;
      TQ3GroupPosition position = nullptr;
      if (Q3Group_GetFirstPositionOfType(handle->Get(), kQ3SetTypeAttribute, &position) == kQ3Success && position) {
        D3Object attributes;
        Q3Group_GetPositionObject(handle->Get(), position, attributes.Receive());
        Q3AttributeSet_Get(attributes.Get(), kQ3AttributeTypeDiffuseColor, &colour);
        float specular = 0;
        EXPECT_EQ(Q3AttributeSet_Get(attributes.Get(), kQ3AttributeTypeSpecularControl, &specular), kQ3Success);
        EXPECT_EQ(specular, 1.0f);
      }
    }
    Q3Object_Dispose(group);
    return colour;
  };
  ResultOf(UmbrascopePlugin::kPerimeterLines).Show();
  ResultOf(UmbrascopePlugin::kShadowOutlines).Show();
  const TQ3ColorRGB lines = diffuseOf("UMB_PerimeterLines");
  EXPECT_EQ(lines.r, material->GetColor()[0]);
  EXPECT_EQ(lines.g, material->GetColor()[1]);
  EXPECT_EQ(lines.b, material->GetColor()[2]);
  EXPECT_EQ(diffuseOf("UMB_ShadowOutlinesSimple").g, -1.0f);  // only the specular control
}

TEST_F(ShadowResultsTest, AModelWithoutInputsCalculatesNothing) {
  plugin->InitDocument();
  ASSERT_EQ(vlalert::Log().size(), 1u);
  EXPECT_EQ(vlalert::Log()[0].id, UmbrascopePlugin::kMissingInputsAlert);
  Str255 first;
  PortGetListString(first, UmbrascopePlugin::kMissingInputsMessages, 1);
  EXPECT_EQ(vlalert::Log()[0].texts.at(0), MacRomanToUtf8(first.Std()));
  for (int i = 0; i < UmbrascopePlugin::kResultCount; ++i) {
    UMBData& result = ResultOf(Result(i));
    result.Show();
    EXPECT_FALSE(result.IsCalculated()) << result.GetName();
    EXPECT_EQ(Members(result.DisplayGroup()), 0u);
    EXPECT_EQ(NamedGroups(result.GetName()), 1);
  }
}

TEST_F(ShadowResultsTest, ALibraryFailureIsReportedAndCountsAsCalculated) {
  BuildSite(document);
  plugin->InitDocument();
  vlalert::ClearLog();
  shadowlib::UmbSetTestCalculation([] { return 0; });
  UMBData& contours = ResultOf(UmbrascopePlugin::kRegulationContoursCompound);
  contours.Show();
  ASSERT_EQ(vlalert::Log().size(), 1u);
  EXPECT_EQ(vlalert::Log()[0].id, UmbrascopePlugin::kLibraryFailureAlert);
  EXPECT_TRUE(contours.IsCalculated());
  EXPECT_TRUE(contours.IsShown());
}

// The alerts 7005 shown, with their first texts.
std::vector<std::string> FailureAlerts() {
  std::vector<std::string> texts;
  for (const vlalert::Record& r : vlalert::Log())
    if (r.id == UmbrascopePlugin::kLibraryFailureAlert) texts.push_back(r.texts.empty() ? "" : r.texts[0]);
  return texts;
}

// A regulation distance no edge of the 40 by 40 site can start a perimeter line for (it needs an
// edge longer than half the distance): the rebuild's check points and perimeter lines stop alike,
// and one alert says why and up to where distances work (80). Below that bound they work.
TEST_F(ShadowResultsTest, ADistanceTheSiteCannotTakeIsToldOnceWithItsCause) {
  BuildSite(document);
  plugin->InitDocument();
  ASSERT_TRUE(FailureAlerts().empty());
  for (const double distance : {1e6, 80.0}) {
    SCOPED_TRACE(distance);
    UmbRegulationAreas table = plugin->RegulationBlock();
    table.timeLists[0].distances[1] = distance;
    vlalert::ClearLog();
    plugin->ReloadWithRegulation(table);
    const std::vector<std::string> alerts = FailureAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find(UmbWholeLengthText(*plugin, distance)), std::string::npos) << alerts[0];
    EXPECT_NE(alerts[0].find("below " + UmbWholeLengthText(*plugin, 80)), std::string::npos) << alerts[0];
    // One line was drawn (the inner one), and the check points of the inner distance.
    EXPECT_GT(Members(ResultOf(UmbrascopePlugin::kPerimeterLines).DisplayGroup()), 0u);
  }
  UmbRegulationAreas table = plugin->RegulationBlock();
  table.timeLists[0].distances[1] = 79.99;
  vlalert::ClearLog();
  plugin->ReloadWithRegulation(table);
  EXPECT_TRUE(FailureAlerts().empty());
  // A distance that is not above 0 draws no line and says so.
  table.timeLists[0].distances[0] = 0;
  vlalert::ClearLog();
  plugin->ReloadWithRegulation(table);
  ASSERT_EQ(FailureAlerts().size(), 1u);
  EXPECT_NE(FailureAlerts()[0].find("is not above 0"), std::string::npos) << FailureAlerts()[0];
}

// Each failure of an action's calculations once, with its cause: here the test calculation,
// which gives none, fails every entry of a rebuild.
TEST_F(ShadowResultsTest, ARebuildThatFailsEverywhereShowsOneAlert) {
  BuildSite(document);
  plugin->InitDocument();
  plugin->Options().perimeterLines = plugin->Options().checkPoints = plugin->Options().outlines = true;
  shadowlib::UmbSetTestCalculation([] { return 0; });
  vlalert::ClearLog();
  plugin->ReloadKeepingInputs();
  const std::vector<std::string> alerts = FailureAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].find(": the calculating library stopped without giving a reason."), std::string::npos)
      << alerts[0];
}

TEST_F(ShadowResultsTest, EachDocumentHasItsOwnInstance) {
  BuildSite(document);
  AddTo(otherDocument, Box(0, 0, 0, 1, 1, 1), "UMB_Building");
  second = NewInstance(otherDocument);
  plugin->InitDocument();
  second->InitDocument();
  EXPECT_EQ(UmbrascopePlugin::InstanceCount(), 2);
  EXPECT_EQ(plugin->Inputs().site.size(), 4u);
  EXPECT_TRUE(second->Inputs().site.empty());
  EXPECT_EQ(second->Inputs().settings.model.facePolygonCount, 1u);
  // Event 3 on an instance that never opened the panel changes nothing.
  const int changes = document.changes;
  plugin->ModelRebuilt();
  EXPECT_EQ(document.changes, changes);
  std::unique_ptr<DPPlugin> clone(plugin->Clone());
  EXPECT_EQ(UmbrascopePlugin::InstanceCount(), 3);
}

TEST_F(ShadowResultsTest, AReloadKeepsTheTableByNameAndTakesNewSettings) {
  BuildSite(document);
  plugin->InitDocument();
  UmbRegulationAreas table = plugin->RegulationBlock();
  table.levels[1].height = 7.5;
  plugin->ReloadWithRegulation(table);
  EXPECT_TRUE(plugin->IsInitialised());
  EXPECT_EQ(plugin->Inputs().areas.levels[1].height, 7.5);
  UmbPreferences settings;
  plugin->GetSettingsRecord(settings);
  settings.latitude[0] = 40;
  plugin->ReloadWithSettings(settings);
  EXPECT_TRUE(plugin->SameSettings(settings));
  EXPECT_EQ(plugin->Inputs().areas.levels[1].height, 7.5);
}

// ---- Drawing ----

class ShadowDrawingTest : public ShadowResultsTest {
 protected:
  void SetUp() override {
    ShadowResultsTest::SetUp();
    group = Q3DisplayGroup_New();
    plugin->SetCurrentDisplayGroup(group);
  }
  void TearDown() override {
    shadowlib::UmbSetMode(0);
    Q3Object_Dispose(group);
    ShadowResultsTest::TearDown();
  }
  void Pen(std::uint32_t state, double x, double y, double z) {
    const UmbPoint3 p{x, y, z};
    plugin->OnResultPolyline(state, &p);
  }
  TQ3GroupObject group = nullptr;
};

TEST_F(ShadowDrawingTest, LinesByModeAndOneLabelACurve) {
  shadowlib::UmbSetMode(kUmbOutlineMode);
  Pen(1, 0, 0, 0);
  Pen(2, 1, 0, 0);
  Pen(2, 1, 0, 0);  // repeated: no zero-length line
  Pen(2, 1, 1, 0);
  EXPECT_EQ(Members(group), 2u);
  plugin->AddTimeLabels(group);
  EXPECT_EQ(Members(group), 3u);  // both outlines of one time share one label

  shadowlib::UmbSetMode(kUmbContourMode);
  Pen(1, 0, 0, 0);
  Pen(2, 0, 0, 0);  // contours draw it
  EXPECT_EQ(Members(group), 4u);
  shadowlib::UmbSetMode(kUmbCheckPointMode);
  Pen(2, 5, 5, 0);
  EXPECT_EQ(Members(group), 4u);
  plugin->AddTimeLabels(group);
  EXPECT_EQ(Members(group), 5u);
}

TEST_F(ShadowDrawingTest, LabelTextsAreHoursAndTwoDigitMinutes) {
  const auto text = [](int h, int m) {
    shadowlib::UmbDms t;
    t.degrees = std::int16_t(h);
    t.minutes = std::int16_t(m);
    return UmbrascopePlugin::TimeLabelText(t);
  };
  EXPECT_EQ(text(4, 0), "4.00");
  EXPECT_EQ(text(2, 30), "2.30");
  EXPECT_EQ(text(2, 5), "2.05");
}

TEST_F(ShadowDrawingTest, CirclesLieInTheGroundPlaneAndArcsAreLeftOutForCheckPoints) {
  const UmbPoint3 centre{3, 0, 0};  // x' = 0, z' = -3
  plugin->OnResultCircle(&centre, 2);
  const UmbPoint3 onAxis{0, 4, 0};  // z' = 0 becomes 0.1
  plugin->OnResultCircle(&onAxis, 1);
  ASSERT_EQ(Members(group), 2u);
  TQ3GroupPosition position = nullptr;
  Q3Group_GetFirstPosition(group, &position);
  Q3Group_GetNextPosition(group, &position);
  TQ3Object ellipse = nullptr;
  Q3Group_GetPositionObject(group, position, &ellipse);
  TQ3EllipseData data{};
  Q3Ellipse_GetData(ellipse, &data);
  EXPECT_EQ(data.origin.z, 0.1f);
  EXPECT_EQ(data.origin.x, -4.0f);
  EXPECT_EQ(data.majorRadius.z, 1.0f);
  Q3Ellipse_EmptyData(&data);
  Q3Object_Dispose(ellipse);
  shadowlib::UmbSetMode(kUmbCheckPointMode);
  plugin->OnResultMark(&centre, 1, 0, 1, 1);
  EXPECT_EQ(Members(group), 2u);
  shadowlib::UmbSetMode(kUmbPerimeterMode);
  plugin->OnResultMark(&centre, 1, 0, 1, 1);
  EXPECT_EQ(Members(group), 3u);
}

// ---- Check points ----

class CheckPointsTest : public ShadowResultsTest {
 protected:
  void SetUp() override {
    ShadowResultsTest::SetUp();
    plugin->InitDocument();  // nothing in the model: the results exist, empty
    vlalert::ClearLog();
    points = plugin->GetCheckPoints();
    points->Clear();
  }
  // A record with the flags at model point (i, 0, 0).
  void Add(float i, std::uint8_t flags) {
    UMBCheckPointRecord record;
    record.point = TQ3Point3D{i, 0, 0};
    record.flags = flags;
    points->AddPoint(record);
  }
  UMBCheckPoints* points = nullptr;
};

TEST_F(CheckPointsTest, PointsNearASiteVertexAndRepeatsAreDropped) {
  plugin->Inputs().site = {{0, 0}, {20, 0}, {20, 20}};
  const auto deliver = [&](double x, double y) {
    const UmbPoint3 p{x, y, 0};
    plugin->OnCheckPoint(9, &p, 100, 1, 0, 1);
  };
  deliver(0.05, -0.0625);  // within 0.1 of a vertex in both coordinates
  EXPECT_EQ(points->Count(), 0u);
  deliver(0.1, 0.0);  // 0.1 away in one coordinate
  EXPECT_EQ(points->Count(), 1u);
  deliver(0.1, 0.0);
  EXPECT_EQ(points->Count(), 1u);
  deliver(15, 10);
  const UmbPoint3 inner{30, 30, 0};
  plugin->OnCheckPoint(9, &inner, 0, 0, 0, 0);  // complying, first perimeter
  ASSERT_EQ(points->Count(), 3u);
  EXPECT_EQ(points->Points().back().flags, UMBCheckPointRecord::kComplies | UMBCheckPointRecord::kInner);
  const UMBCheckPointRecord& last = *std::next(points->Points().begin());
  EXPECT_EQ(last.flags, UMBCheckPointRecord::kOuter);  // violating, second perimeter
  EXPECT_EQ(last.point.x, -10.0f);
  EXPECT_EQ(last.point.z, -15.0f);
  EXPECT_EQ(points->Points().front().flags, UMBCheckPointRecord::kOuter);
  EXPECT_EQ(last.shadeSeconds, 100u);
}

TEST_F(CheckPointsTest, SteppingVisitsThePassingPointsRoundTheList) {
  using R = UMBCheckPointRecord;
  Add(1, R::kComplies | R::kInner);
  Add(2, R::kInner);
  Add(3, R::kComplies | R::kOuter);
  Add(4, R::kOuter);
  Add(5, R::kComplies | R::kInner);
  // Violations only, both perimeters.
  points->SetDisplayMask(R::kInner | R::kOuter);
  EXPECT_EQ(points->CountPassing(), 2u);
  EXPECT_EQ(points->CountWithAll(R::kComplies), 3u);
  EXPECT_EQ(points->CountWithoutAll(R::kComplies), 2u);
  points->ResetCursor();
  EXPECT_EQ(points->GetCurrent().point.x, 2.0f);
  EXPECT_EQ(points->Step(1).point.x, 4.0f);
  EXPECT_EQ(points->CursorIndex(), 2u);
  EXPECT_EQ(points->Step(1).point.x, 2.0f);  // from the last passing point to the first
  EXPECT_EQ(points->CursorIndex(), 1u);
  EXPECT_EQ(points->Step(-1).point.x, 4.0f);  // and back
  EXPECT_EQ(points->CursorIndex(), 2u);
  // A picked study point is current until the next step.
  points->SetPendingPoint(UMBCheckPointRecord{.point = {7, 8, 9}});
  EXPECT_EQ(points->GetCurrent().point.y, 8.0f);
  EXPECT_EQ(points->GetCurrent().intervalCount, 0);
  EXPECT_EQ(points->Step(0).point.x, 4.0f);
  EXPECT_EQ(points->GetCurrent().point.x, 4.0f);
  // No point passing: stepping ends where it started.
  points->SetDisplayMask(0);
  EXPECT_EQ(points->Step(1).point.x, 4.0f);
  EXPECT_EQ(points->Step(-3).point.x, 4.0f);
  // Complying points get a white marker, the others none.
  EXPECT_EQ(Members(points->DisplayGroup()), 5u);
}

TEST_F(CheckPointsTest, ThePointsOfTheSiteGetTheirShadeIntervals) {
  BuildSite(document);
  plugin->ReloadKeepingInputs();
  points = plugin->GetCheckPoints();
  ASSERT_GT(points->Count(), 0u);
  bool someShade = false;
  for (const UMBCheckPointRecord& record : points->Points()) {
    EXPECT_EQ(record.intervalCount, std::int32_t(record.intervals.size()));
    if (record.HasShadeTimes())
      someShade = true;
    else
      EXPECT_EQ(shadowlib::UmbTimeRecordToSeconds(&record.total), 0);
  }
  EXPECT_TRUE(someShade);
  points->Clear();
  EXPECT_EQ(points->Count(), 0u);
  EXPECT_EQ(points->CursorIndex(), 0u);
}

}  // namespace

namespace {

// The box worked by hand: 20 long, 1 deep, 10 high; 5 north of its north face the point is in
// shade from 8:44:19 to 15:15:40 on the equinox at latitude 35.
TEST_F(CheckPointsTest, TheBoxWorkedByHand) {
  AddTo(document, Box(-10, 0, 0, 10, 10, 1), "UMB_Building");
  AddTo(document, Polyline({{-10, 0, 0}, {10, 0, 0}, {10, 0, 1}, {-10, 0, 1}, {-10, 0, 0}}), "UMB_Site");
  AddTo(document, Polyline({{-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}}), "UMB_Area1");
  UmbPreferences settings;
  plugin->GetSettingsRecord(settings);
  settings.latitude[0] = 35;
  settings.sunLatitude[0] = 0;
  plugin->ReloadWithSettings(settings);
  // The measuring plane on the ground.
  UmbRegulationAreas table = plugin->RegulationBlock();
  table.levels[0].height = 0;
  plugin->ReloadWithRegulation(table);
  // The check point on the inner perimeter line (distance 5) straight north of the box.
  const UMBCheckPointRecord* north = nullptr;
  for (const UMBCheckPointRecord& record : plugin->GetCheckPoints()->Points())
    if (std::fabs(-record.point.z - 5.0) < 1e-4 && std::fabs(-record.point.x) < 1e-4) north = &record;
  ASSERT_NE(north, nullptr);
  const auto clock = [](const shadowlib::UmbDms& t) {
    return std::to_string(t.degrees) + ":" + std::to_string(t.minutes) + ":" + std::to_string(t.seconds);
  };
  EXPECT_EQ(clock(north->GetTotal()), "6:31:21");
  ASSERT_EQ(north->intervalCount, 1);
  EXPECT_EQ(clock(north->intervals[0].start), "8:44:19");
  EXPECT_EQ(clock(north->intervals[0].end), "15:15:40");
}

}  // namespace

namespace {

// A copied time list has its own arrays; a list carries two distances, so only two are copied.
TEST(UmbTimeListCopyTest, TakesTheTimesAndTheTwoDistances) {
  shadowlib::UmbDms times[3];
  times[2].degrees = 7;
  double distances[2] = {5, 10};
  const shadowlib::UmbTimeList list{3, times, distances};
  const UmbTimeListCopy copy(list);
  ASSERT_EQ(copy.list.count, 3u);
  EXPECT_NE(copy.list.times, times);
  EXPECT_EQ(copy.list.times[2].degrees, 7);
  EXPECT_EQ(copy.list.distances[0], 5.0);
  EXPECT_EQ(copy.list.distances[1], 10.0);
  EXPECT_EQ(copy.list.distances[2], 0.0);
}

TEST_F(ShadowResultsTest, IdentityAndCommandsOutsideTheRangeBeep) {
  Str255 text;
  plugin->GetAboutString(text);
  EXPECT_EQ(text.Std().rfind("Umbrascope Shadow Analyzer", 0), 0u);
  plugin->GetCommandName(5, text);
  EXPECT_EQ(text.Std(), "Shadow Settings\xC9");
  EXPECT_FALSE(plugin->GetCommandName(6, text));
  EXPECT_EQ(plugin->GetKind(), 4);
  vlui::ResetBeepCount();
  plugin->DoCommand(6);
  plugin->DoCommand(-1);
  EXPECT_EQ(vlui::BeepCount(), 2);
  EXPECT_FALSE(plugin->IsInitialised());
  // A field's text for the alert: its last character dropped, at most 255 characters.
  UmbrascopePlugin::ShowTextAlert("12.5x");
  UmbrascopePlugin::ShowTextAlert("");
  UmbrascopePlugin::ShowTextAlert(std::string(400, 'a').c_str());
  ASSERT_EQ(vlalert::Log().size(), 3u);
  EXPECT_EQ(vlalert::Log()[0].id, UmbrascopePlugin::kTextAlert);
  EXPECT_NE(vlalert::Log()[0].texts.at(0).find("\u201c12.5\u201d"), std::string::npos);
  EXPECT_NE(vlalert::Log()[1].texts.at(0).find("\u201c\u201d"), std::string::npos);
  EXPECT_NE(vlalert::Log()[2].texts.at(0).find(std::string(255, 'a') + "\u201d"), std::string::npos);
}

}  // namespace
