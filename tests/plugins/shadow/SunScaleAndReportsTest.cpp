// The sun scale of the shadow plug-in (its mesh against the shadow tips worked by hand, its coloured
// hour lines and rings, its placement, its parameters and its group in the model, a picture of it)
// and the three reports (the shadow text file's exact text, the ADX file and the ratio report
// against the test site and the sun worked by hand, cancelling, and the failures that must leave
// files alone).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "AlertSink.h"
#include "D3Prefs.h"
#include "D3TMaterial.h"
#include "DEErrors.h"
#include "DETException.h"
#include "DPDocument.h"
#include "FileTypes.h"
#include "Format.h"
#include "GoldenTest.h"
#include "PluginTestSupport.h"
#include "RenderSupport.h"
#include "SafeReplace.h"
#include "ShadowByHand.h"
#include "ShadowTestSupport.h"
#include "StandardFile.h"
#include "TempFolder.h"
#include "UMBCheckPoints.h"
#include "UMBSunScale.h"
#include "UmbLibrary.h"
#include "UmbrascopePlugin.h"
#include "camera/D3Camera.h"
#include "model/D3MovieSequence.h"
#include "render/D3Scene.h"

namespace {

using shadowlib::UmbDms;
using shadowlib::UmbPoint3;
using Point3 = std::tuple<float, float, float>;

UmbDms Time(int h, int m, int s = 0) {
  UmbDms t;
  t.degrees = std::int16_t(h);
  t.minutes = std::int16_t(m);
  t.seconds = std::int16_t(s);
  return t;
}

// The alerts shown (the file dialogs are logged beside them).
std::vector<int> Alerts() {
  std::vector<int> ids;
  for (const vlalert::Record& record : vlalert::Log())
    if (record.kind == "alert") ids.push_back(record.id);
  return ids;
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SunScaleTest : public shadowtest::ShadowTest {
 protected:
  void SetUp() override {
    ShadowTest::SetUp();
    savedCheck = gQuickDraw3DCheck;
    gQuickDraw3DCheck = []() -> Boolean { return true; };
    plugin = std::make_unique<UmbrascopePlugin>();
    plugin->SetDocument(std::make_unique<DPDocument>(*document));
  }
  void TearDown() override {
    vlui::SetStandardDialogAnswerer(nullptr);
    shadowlib::UmbSetTestCalculation(nullptr);
    shadowlib::UmbSetClock(nullptr);
    scene.reset();
    plugin.reset();
    document.reset();
    canvas.reset();
    gQuickDraw3DCheck = savedCheck;
    ShadowTest::TearDown();
  }
  void AddTo(TQ3Object object, const char* material) {
    Name(object, material);
    document->PluginModel().AddObject(std::make_unique<D3Object>(object));
  }
  // Four boxes in a 40 by 40 site; with areas, two regulation areas around it.
  void BuildSite(bool withAreas = true) {
    AddTo(Box(5, 0, 5, 10, 30, 10), "UMB_Building");
    AddTo(Box(25, 0, 5, 30, 25, 12), "UMB_Building");
    AddTo(Box(5, 0, 25, 12, 20, 30), "UMB_Building");
    AddTo(Box(22, 0, 22, 32, 40, 32), "UMB_Building");
    AddTo(Polyline({{0, 0, 0}, {40, 0, 0}, {40, 0, 40}, {0, 0, 40}, {0, 0, 0}}), "UMB_Site");
    if (!withAreas) return;
    AddTo(Polyline({{-30, 0, -30}, {70, 0, -30}, {70, 0, 70}, {-30, 0, 70}}), "UMB_Area1");
    AddTo(Polyline({{40, 0, -30}, {90, 0, -30}, {90, 0, 20}, {40, 0, 20}}), "UMB_Area2");
  }
  UMBSunScale& Scale() { return *plugin->GetSunScale(); }
  TQ3GeometryObject MeshOf() { return Scale().Mesh(); }
  static TQ3Point3D At(TQ3GeometryObject mesh, TQ3MeshVertex v) {
    TQ3Point3D p{};
    Q3Mesh_GetVertexCoordinates(mesh, v, &p);
    return p;
  }
  // The colour an edge was given, or none.
  static bool EdgeColour(TQ3GeometryObject mesh, TQ3MeshEdge e, TQ3ColorRGB* colour) {
    TQ3AttributeSet set = nullptr;
    Q3Mesh_GetEdgeAttributeSet(mesh, e, &set);
    if (!set) return false;
    const bool found = Q3AttributeSet_Get(set, kQ3AttributeTypeDiffuseColor, colour) == kQ3Success;
    Q3Object_Dispose(set);
    return found;
  }
  struct EdgeCounts {
    int radial = 0, radialColoured = 0, level = 0, levelColoured = 0;
  };
  EdgeCounts CountEdges() {
    EdgeCounts n;
    TQ3GeometryObject mesh = MeshOf();
    TQ3MeshIterator it;
    for (TQ3MeshEdge e = Q3Mesh_FirstMeshEdge(mesh, &it); e; e = Q3Mesh_NextMeshEdge(&it)) {
      TQ3MeshVertex a, b;
      Q3Mesh_GetEdgeVertices(mesh, e, &a, &b);
      TQ3ColorRGB c;
      const bool coloured = EdgeColour(mesh, e, &c);
      if (std::fabs(At(mesh, a).y - At(mesh, b).y) < 0.01f) {
        ++n.level;
        n.levelColoured += coloured;
      } else {
        ++n.radial;
        n.radialColoured += coloured;
      }
    }
    return n;
  }
  int Columns(int stepMinutes) const {
    const shadowlib::UmbTimes& w = plugin->Inputs().window;
    const int minutes = (w.end.degrees - w.start.degrees) * 60 + w.end.minutes - w.start.minutes;
    return minutes / stepMinutes + 1;
  }
  // The named group objects of the model with this name, and whether one holds `member`.
  int NamedGroups(const char* name, TQ3Object member = nullptr, bool* holds = nullptr) {
    int n = 0;
    for (const auto& handle : document->PluginModel().Handles()) {
      D3Object set;
      if (!Q3Object_IsType(handle->Get(), kQ3ShapeTypeGroup) || Q3Shape_GetSet(handle->Get(), set.Receive()) != kQ3Success ||
          !set.Get())
        continue;
      D3Object text;
      if (Q3Set_Get(set.Get(), D4AttributeType(kD4NameAttribute), text.Receive()) != kQ3Success || !text.Get()) continue;
      char* chars = nullptr;
      Q3CString_GetString(text.Get(), &chars);
      const bool match = chars && std::strcmp(chars, name) == 0;
      Q3CString_EmptyData(&chars);
      if (!match) continue;
      ++n;
      TQ3GroupPosition at = nullptr;
      for (Q3Group_GetFirstPosition(handle->Get(), &at); at; Q3Group_GetNextPosition(handle->Get(), &at)) {
        D3Object object;
        Q3Group_GetPositionObject(handle->Get(), at, object.Receive());
        if (holds && object.Get() == member) *holds = true;
      }
    }
    return n;
  }
  TQ3Uns32 MeshesInGroup() {
    TQ3Uns32 n = 0;
    Q3Group_CountObjectsOfType(Scale().DisplayGroup(), kQ3GeometryTypeMesh, &n);
    return n;
  }

  Boolean (*savedCheck)() = nullptr;
  std::unique_ptr<plugintest::TestDocument> document = std::make_unique<plugintest::TestDocument>();
  std::unique_ptr<UmbrascopePlugin> plugin;
  std::unique_ptr<q3test::Canvas> canvas;
  std::unique_ptr<D3Scene> scene;
};

// The mesh's vertices are the tips of the poles' shadows worked by hand (the plug-in's defaults:
// 35° N, sun latitude -23°, solar time, model +x east and -z north) every 10 minutes of the
// period, for each ring's height, and one apex at the foot.
TEST_F(SunScaleTest, TheMeshHoldsTheHandWorkedTipsAroundOneApex) {
  BuildSite();
  plugin->InitDocument();
  ASSERT_TRUE(Scale().IsBuilt());
  EXPECT_EQ(Scale().RingCount(), 10);
  EXPECT_EQ(Scale().StepMinutes(), 10);
  EXPECT_EQ(Scale().HeightCount(), 11u);
  EXPECT_EQ(Scale().Heights()[10], 10.0);  // item 15 of the defaults: 1 a ring

  const shadowlib::UmbTimes& period = plugin->Inputs().window;
  const double start = period.start.degrees + period.start.minutes / 60.0;
  const double end = period.end.degrees + period.end.minutes / 60.0;
  // The tips with their column (time) and row (height); the apex is row 0 of every column.
  std::vector<Point3> tips = {Point3(0, 0, 0)};
  std::vector<std::pair<int, int>> places = {{-1, 0}};
  int column = 0;
  for (double hours = start; hours <= end + 1e-9; hours += 10 / 60.0, ++column) {
    const suntest::SunVector sun = suntest::SunByHand(35, -23, hours);
    for (std::uint32_t i = 1; i < Scale().HeightCount(); ++i) {
      const double h = Scale().Heights()[i];
      tips.emplace_back(float(h * sun.ShadowEast()), float(h), float(-h * sun.ShadowNorth()));
      places.push_back({column, int(i)});
    }
  }
  std::vector<Point3> vertices;
  int apexes = 0;
  TQ3MeshIterator it;
  for (TQ3MeshVertex v = Q3Mesh_FirstMeshVertex(MeshOf(), &it); v; v = Q3Mesh_NextMeshVertex(&it)) {
    const TQ3Point3D p = At(MeshOf(), v);
    vertices.emplace_back(p.x, p.y, p.z);
    apexes += p.y == 0.0f;
  }
  const auto near = [](const Point3& a, const Point3& b) {
    return std::hypot(std::get<0>(a) - std::get<0>(b), std::get<1>(a) - std::get<1>(b),
                      std::get<2>(a) - std::get<2>(b)) < 1e-4;
  };
  for (const Point3& v : vertices)
    EXPECT_TRUE(std::any_of(tips.begin(), tips.end(), [&](const Point3& t) { return near(v, t); }))
        << std::get<0>(v) << " " << std::get<1>(v) << " " << std::get<2>(v);
  for (const Point3& t : tips)
    EXPECT_TRUE(std::any_of(vertices.begin(), vertices.end(), [&](const Point3& v) { return near(v, t); }))
        << std::get<0>(t) << " " << std::get<1>(t) << " " << std::get<2>(t);
  // Each face runs from one time to the next (the morning's tips first, so that a sun mirrored
  // about noon, which gives the same tips, fails): column c rows r and r + 1, then column c + 1.
  TQ3MeshIterator faceAt, vertexAt;
  for (TQ3MeshFace f = Q3Mesh_FirstMeshFace(MeshOf(), &faceAt); f; f = Q3Mesh_NextMeshFace(&faceAt)) {
    std::vector<std::pair<int, int>> corners;
    for (TQ3MeshVertex v = Q3Mesh_FirstFaceVertex(f, &vertexAt); v; v = Q3Mesh_NextFaceVertex(&vertexAt)) {
      const TQ3Point3D p = At(MeshOf(), v);
      const auto t = std::find_if(tips.begin(), tips.end(), [&](const Point3& tip) { return near({p.x, p.y, p.z}, tip); });
      corners.push_back(t == tips.end() ? std::pair{-2, -2} : places[std::size_t(t - tips.begin())]);
    }
    ASSERT_EQ(corners.size(), 4u);
    const int c = corners[1].first, r = corners[0].second;
    EXPECT_EQ(corners[1].second, r + 1);
    EXPECT_EQ(corners[2], (std::pair{c + 1, r + 1}));
    EXPECT_EQ(corners[3].second, r);
    if (r > 0) {
      EXPECT_EQ(corners[0].first, c);
      EXPECT_EQ(corners[3].first, c + 1);
    }
  }
  TQ3Uns32 count = 0, faces = 0;
  Q3Mesh_GetNumVertices(MeshOf(), &count);
  Q3Mesh_GetNumFaces(MeshOf(), &faces);
  EXPECT_EQ(count, tips.size());  // no two vertices alike
  EXPECT_EQ(count, TQ3Uns32(10 * Columns(10) + 1));
  EXPECT_EQ(faces, TQ3Uns32(10 * (Columns(10) - 1)));
  EXPECT_EQ(apexes, 1);
}

TEST_F(SunScaleTest, HourLinesRingsAndTheirColour) {
  BuildSite();
  plugin->InitDocument();
  // Step 10: every sixth radial edge of each ring, the first included; every ring edge.
  EdgeCounts n = CountEdges();
  const int columns = Columns(10);
  EXPECT_EQ(n.radial, 10 * columns);
  EXPECT_EQ(n.radialColoured, 10 * ((columns - 1) / 6 + 1));
  EXPECT_EQ(n.levelColoured, n.level);
  EXPECT_EQ(n.level, 10 * (columns - 1));
  // Without the role's material, black; each hour of the outer ring labelled.
  TQ3MeshIterator it;
  TQ3ColorRGB colour{-1, -1, -1};
  for (TQ3MeshEdge e = Q3Mesh_FirstMeshEdge(MeshOf(), &it); e; e = Q3Mesh_NextMeshEdge(&it))
    if (EdgeColour(MeshOf(), e, &colour)) break;
  EXPECT_EQ(colour.r + colour.g + colour.b, 0.0f);
  TQ3Uns32 labels = 0;
  Q3Group_CountObjectsOfType(Scale().DisplayGroup(), kQ3GroupTypeDisplay, &labels);
  EXPECT_EQ(labels, TQ3Uns32((columns - 1) / 6 + 1));

  // Step 60 colours every radial edge; a material named for the role gives its colour.
  auto* material = new D3TMaterial(&document->materials, D3TMaterial::kProperties, Str255("UMB_SunScale"));
  document->materials.AddMaterial(1, material);
  ASSERT_TRUE(Scale().SetParameters(4, 2.0, 60, true, true));
  n = CountEdges();
  EXPECT_EQ(Scale().StepMinutes(), 60);
  EXPECT_EQ(n.radial, 4 * Columns(60));
  EXPECT_EQ(n.radialColoured, n.radial);
  for (TQ3MeshEdge e = Q3Mesh_FirstMeshEdge(MeshOf(), &it); e; e = Q3Mesh_NextMeshEdge(&it))
    if (EdgeColour(MeshOf(), e, &colour)) break;
  EXPECT_EQ(colour.r, material->GetColor()[0]);
  EXPECT_EQ(colour.g, material->GetColor()[1]);
  EXPECT_EQ(colour.b, material->GetColor()[2]);
}

TEST_F(SunScaleTest, MovingItWhereItStandsChangesNothing) {
  BuildSite();
  plugin->InitDocument();
  UMBSunScale& scale = Scale();
  TQ3Uns32 moves = 0;
  scale.SetPosition(0, 0, 0);
  EXPECT_FALSE(scale.IsChanged());
  Q3Group_CountObjectsOfType(scale.DisplayGroup(), kQ3ShapeTypeTransform, &moves);
  EXPECT_EQ(moves, 0u);
  // A move puts one translation first; a second replaces it.
  scale.SetPosition(5, 1, 6);
  scale.SetPosition(7, 1, 8);
  EXPECT_TRUE(scale.IsChanged());
  Q3Group_CountObjectsOfType(scale.DisplayGroup(), kQ3ShapeTypeTransform, &moves);
  EXPECT_EQ(moves, 1u);
  TQ3GroupPosition first = nullptr;
  Q3Group_GetFirstPosition(scale.DisplayGroup(), &first);
  D3Object head;
  Q3Group_GetPositionObject(scale.DisplayGroup(), first, head.Receive());
  EXPECT_TRUE(Q3Object_IsType(head.Get(), kQ3TransformTypeTranslate));
  // The change reaches the document only while shown.
  const int changes = document->changes;
  EXPECT_FALSE(scale.CommitChange());
  EXPECT_EQ(document->changes, changes);
  scale.Show();
  const int shown = document->changes;
  plugin->CommitDocumentChange();
  EXPECT_EQ(document->changes, shown + 1);
  EXPECT_FALSE(scale.IsChanged());
  scale.SetPosition(7, 1, 8);
  EXPECT_FALSE(scale.CommitChange());
  // The study point lies at the sun scale's height.
  EXPECT_EQ(scale.Height(), 1.0);
}

TEST_F(SunScaleTest, ParametersRebuildTheShownDiagramAndRefuseWhatCannotBeHeld) {
  BuildSite();
  plugin->InitDocument();
  UMBSunScale& scale = Scale();
  scale.SetPosition(3, 0, 4);
  scale.Show();
  const TQ3GroupObject before = scale.DisplayGroup();
  ASSERT_TRUE(scale.SetParameters(3, 2.5, 15.9, true, false));
  EXPECT_EQ(scale.StepMinutes(), 15);
  EXPECT_EQ(scale.RingCount(), 3);
  EXPECT_EQ(scale.Heights()[3], 7.5);
  EXPECT_NE(scale.DisplayGroup(), before);
  bool holds = false;
  EXPECT_EQ(NamedGroups(UMBSunScale::kElementName, scale.DisplayGroup(), &holds), 1);
  EXPECT_TRUE(holds);
  EXPECT_EQ(scale.Position().x, 3.0f);  // kept through the rebuild
  // Only the edge drawing (after the fill style), then no mesh at all.
  EXPECT_EQ(MeshesInGroup(), 1u);
  std::vector<TQ3ObjectType> order;
  TQ3GroupPosition at = nullptr;
  for (Q3Group_GetFirstPosition(scale.DisplayGroup(), &at); at; Q3Group_GetNextPosition(scale.DisplayGroup(), &at)) {
    D3Object object;
    Q3Group_GetPositionObject(scale.DisplayGroup(), at, object.Receive());
    if (Q3Object_IsType(object.Get(), kQ3StyleTypeFill)) order.push_back(kQ3StyleTypeFill);
    if (Q3Object_IsType(object.Get(), kQ3GeometryTypeMesh)) order.push_back(kQ3GeometryTypeMesh);
  }
  EXPECT_EQ(order, (std::vector<TQ3ObjectType>{kQ3StyleTypeFill, kQ3GeometryTypeMesh}));
  ASSERT_TRUE(scale.SetParameters(3, 2.5, 15, false, false));
  EXPECT_EQ(MeshesInGroup(), 0u);
  ASSERT_TRUE(scale.SetParameters(3, 2.5, 15, true, true));
  EXPECT_EQ(MeshesInGroup(), 2u);
  // 80 rings do not fit, nor a step outside 1 to 60 minutes: nothing changes.
  for (auto [rings, step] : {std::pair{80, 10.0}, {-1, 10.0}, {10, 0.5}, {10, 60.5}}) {
    EXPECT_FALSE(scale.SetParameters(rings, 1.0, step, true, true)) << rings << " " << step;
    EXPECT_EQ(scale.RingCount(), 3);
    EXPECT_EQ(scale.StepMinutes(), 15);
  }
  scale.Hide();
  EXPECT_EQ(NamedGroups(UMBSunScale::kElementName), 0);
  scale.Toggle();
  EXPECT_EQ(NamedGroups(UMBSunScale::kElementName), 1);
}

TEST_F(SunScaleTest, ADayAtAMinuteWalksMoreThan1440TimesARing) {
  BuildSite();
  plugin->InitDocument();
  plugin->Inputs().window.start = Time(0, 0);
  plugin->Inputs().window.end = Time(24, 0);
  ASSERT_TRUE(Scale().SetParameters(2, 1.0, 1, true, true));
  const EdgeCounts n = CountEdges();
  EXPECT_EQ(n.radial, 2 * 1441);
  EXPECT_EQ(n.radialColoured, 2 * 25);
}

TEST_F(SunScaleTest, ALibraryFailureShowsTheAlertAndStaysBuilt) {
  BuildSite();
  plugin->InitDocument();
  vlalert::ClearLog();
  shadowlib::UmbSetTestCalculation([] { return 0; });
  ASSERT_TRUE(Scale().SetParameters(3, 1.0, 10, true, true));
  ASSERT_EQ(vlalert::Log().size(), 1u);
  EXPECT_EQ(vlalert::Log()[0].id, UmbrascopePlugin::kLibraryFailureAlert);
  EXPECT_TRUE(Scale().IsBuilt());
}

// Without geometry the sun scale is made but not built.
TEST_F(SunScaleTest, NoBuildingNoDiagram) {
  plugin->InitDocument();
  ASSERT_NE(plugin->GetSunScale(), nullptr);
  EXPECT_FALSE(Scale().IsBuilt());
}

TEST_F(SunScaleTest, ThePictureAtTheStudyPoint) {
  q3test::UseFewDrawingThreads();
  D3MovieSequenceClass::Register();
  BuildSite();
  plugin->InitDocument();
  Scale().SetPosition(-20, 0, 60);
  Scale().Show();
  canvas = std::make_unique<q3test::Canvas>(240, 160);
  scene = std::make_unique<D3Scene>(&document->PluginModel(), 1.5f, 2);
  scene->SelectCamera(kD3CameraAxonometric);
  scene->SetWindowDrawContext(canvas->context, {{0, 0}, {240, 160}}, {{0, 0}, {240, 160}});
  scene->Render(true);
  EXPECT_TRUE(vltest::PictureMatches(canvas->Picture(), VL_GOLDEN("shadow-sun-scale.png"), {8, 0.02}));
  scene.reset();
  D3MovieSequenceClass::Unregister();
}

// ---- Reports ----

class ShadowReportsTest : public SunScaleTest {
 protected:
  void SetUp() override {
    SunScaleTest::SetUp();
    vlui::SetStandardDialogAnswerer([this](const vlui::StandardDialogRequest& r, vlui::StandardDialogAnswer* a) {
      requests.push_back(r);
      a->chosen = !answer.empty();
      a->path = answer;
      return true;
    });
    shadowlib::UmbSetClock([]() -> std::time_t { return 952247222; });
  }
  // Runs the command with the dialog answered by the file of that name in the temporary folder.
  std::string Export(long command, const std::string& leaf) {
    answer = leaf.empty() ? std::string() : temp.Path(leaf);
    plugin->DoCommand(command);
    return answer;
  }
  UMBCheckPoints& Points() { return *plugin->GetCheckPoints(); }
  void AddPoint(float x, float y, float z, UmbDms total, std::vector<shadowlib::UmbInterval> intervals) {
    UMBCheckPointRecord record;
    record.point = TQ3Point3D{x, y, z};
    record.SetShadeTimes(std::uint32_t(intervals.size()), total, intervals.data());
    Points().AddPoint(record);
  }
  void SetTypedUnit(const UnitBase& unit) {
    const Format format({unit}, Format::kDecimals, 3);
    document->PluginModel().SetPref(kD3PrefTypeFormat, kD3PrefLengthFormat, &format);
  }

  vltest::TempFolder temp;
  std::string answer;
  std::vector<vlui::StandardDialogRequest> requests;
};

TEST_F(ShadowReportsTest, NoCheckPointsGiveAnEmptyFile) {
  BuildSite(false);
  const std::string path = Export(2, "shadows.txt");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].kind, "putfile");
  EXPECT_EQ(requests[0].prompt, "Shadow File Name");
  EXPECT_EQ(requests[0].defaultName, "shadows.txt");
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(Contents(path), "");
}

// The notice after an empty shadow file names the file and why it is empty: the first role the
// model lacks (list 7008: building, site, areas) or, with every role there, that no check point
// lies in an area (list 7015). Once the document was activated before, every export says it.
TEST_F(ShadowReportsTest, TheEmptyFilesNoticeSaysWhyFromTheRightList) {
  const auto listString = [](SInt16 list, SInt16 item) {
    Str255 text;
    PortGetListString(text, list, item);
    return MacRomanToUtf8(text.Std());
  };
  const struct Case {
    const char* model;
    SInt16 list, item;
  } cases[] = {
      {"site only", UmbrascopePlugin::kMissingInputsMessages, 1},
      {"buildings only", UmbrascopePlugin::kMissingInputsMessages, 2},
      {"buildings and site", UmbrascopePlugin::kMissingInputsMessages, 3},
      {"every role, areas too near", 7015, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    plugin = std::make_unique<UmbrascopePlugin>();
    document = std::make_unique<plugintest::TestDocument>();
    plugin->SetDocument(std::make_unique<DPDocument>(*document));
    const std::string model = c.model;
    if (model != "site only") AddTo(Box(5, 0, 5, 10, 30, 10), "UMB_Building");
    if (model != "buildings only")
      AddTo(Polyline({{0, 0, 0}, {40, 0, 0}, {40, 0, 40}, {0, 0, 40}, {0, 0, 0}}), "UMB_Site");
    if (model == "every role, areas too near")
      AddTo(Polyline({{-1, 0, -1}, {41, 0, -1}, {41, 0, 41}, {-1, 0, 41}}), "UMB_Area1");
    plugin->InitDocument();
    vlalert::ClearLog();
    const std::string path = Export(2, "shadows.txt");
    EXPECT_EQ(Contents(path), "");
    ASSERT_EQ(Alerts(), std::vector<int>{UmbrascopePlugin::kEmptyShadowFileAlert});
    const vlalert::Record& notice = vlalert::Log().back();
    ASSERT_FALSE(notice.texts.empty());
    EXPECT_EQ(notice.texts[0], "“shadows.txt” was written and holds no check point. " + listString(c.list, c.item));
  }
}

// The first activation of the plug-in in a document says which role the model lacks (alert 7014);
// the notice of the export that caused it does not say it again, a later export's does.
TEST_F(ShadowReportsTest, TheMissingRoleIsSaidOnceForOneExport) {
  AddTo(Box(5, 0, 5, 10, 30, 10), "UMB_Building");
  Export(2, "shadows.txt");
  EXPECT_EQ(Alerts(), (std::vector<int>{UmbrascopePlugin::kMissingInputsAlert, UmbrascopePlugin::kEmptyShadowFileAlert}));
  ASSERT_FALSE(vlalert::Log().back().texts.empty());
  EXPECT_EQ(vlalert::Log().back().texts[0], "“shadows.txt” was written and holds no check point.");
  vlalert::ClearLog();
  Export(2, "again.txt");
  EXPECT_EQ(Alerts(), std::vector<int>{UmbrascopePlugin::kEmptyShadowFileAlert});
  Str255 site;
  PortGetListString(site, UmbrascopePlugin::kMissingInputsMessages, 2);
  ASSERT_FALSE(vlalert::Log().back().texts.empty());
  EXPECT_EQ(vlalert::Log().back().texts[0], "“again.txt” was written and holds no check point. " + MacRomanToUtf8(site.Std()));
}

TEST_F(ShadowReportsTest, TheShadowFilesLines) {
  plugin->InitDocument();
  SetTypedUnit(gMeters);
  Points().Clear();
  AddPoint(1.5f, 0, -2.25f, Time(0, 0), {});
  AddPoint(12345678.0f, 4, 3, Time(4, 0), {{Time(8, 0), Time(9, 30)}, {Time(13, 5, 7), Time(15, 0)}});
  const std::string text = plugin->ShadowFileText();
  const auto in = [&](double length) { return plugin->ConvertLength(length); };
  char expected[512];
  std::snprintf(expected, sizeof expected,
                "   1\t%10.4f%10.4f%10.4f\t 0:00:00\t0\n"
                "   2\t%10.4f%10.4f%10.4f\t 4:00:00\t2\t 8:00:00- 9:30:00\t13:05:07-15:00:00\t\n",
                in(1.5), in(0), in(-2.25), in(12345678.0), in(4), in(3));
  EXPECT_EQ(text, expected);
  // Wider than its column, written whole.
  char wide[64];
  std::snprintf(wide, sizeof wide, "\t%.4f", in(12345678.0));
  EXPECT_GT(std::strlen(wide), 11u);
  EXPECT_NE(text.find(wide), std::string::npos);
  // Millimetres: every coordinate a thousand times the metres.
  SetTypedUnit(gMillimeters);
  const std::string millimetres = plugin->ShadowFileText();
  double metresX = 0, millimetresX = 0, metresZ = 0, millimetresZ = 0, y = 0;
  int number = 0;
  ASSERT_EQ(std::sscanf(text.c_str(), "%d\t%10lf%10lf%10lf", &number, &metresX, &y, &metresZ), 4);
  ASSERT_EQ(std::sscanf(millimetres.c_str(), "%d\t%10lf%10lf%10lf", &number, &millimetresX, &y, &millimetresZ), 4);
  EXPECT_NEAR(millimetresX, 1000 * metresX, 1e-3);
  EXPECT_NEAR(millimetresZ, 1000 * metresZ, 1e-3);
  EXPECT_NE(metresX, 0.0);
}

// The ADX file's sections and the ratio report's rows against what the test site and the sun
// worked by hand give, not against the library's own writers: the site in the library's plan
// (x = -z, y = -x of the model) in thousandths, north, the conditions, the areas and the roofs'
// heights; every 5 minutes the sun's azimuth (printed with the table's 180/3.1412), the shadow of
// a unit pole and its north and west parts. Each report is marked as a text file of its tools.
TEST_F(ShadowReportsTest, TheReportsHoldTheSiteAndTheSunWorkedByHandAndAreMarked) {
  BuildSite();
  const std::string adx = Export(3, "site.adx");
  const std::string ratio = Export(4, "bairitsu.txt");
  const std::string shadows = Export(2, "shadows.txt");
  EXPECT_TRUE(Alerts().empty());
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].prompt, "ADX File Name");
  EXPECT_EQ(requests[0].defaultName, "output.adx");
  EXPECT_EQ(requests[1].prompt, "Bairitsu File Name");
  EXPECT_EQ(requests[1].defaultName, "bairitsu.txt");

  // The ADX file, section by section.
  std::map<std::string, std::vector<std::string>> sections;
  std::vector<std::string> order;
  {
    std::istringstream in(Contents(adx));
    std::string line, current;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line[0] == '*') {
        order.push_back(current = line.substr(1));
      } else {
        sections[current].push_back(line);
      }
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"PROJECT", "COMMENT", "PROGRAM", "DATE", "VERSION", "SITELINE", "NORTH",
                                             "MINASHI", "SCOND", "BUILDING"}));
  const auto plan = [](const std::vector<std::string>& lines, std::size_t from, std::size_t n) {
    std::set<std::pair<long, long>> points;
    for (std::size_t i = from; i < from + n && i < lines.size(); ++i) {
      double x = 0, y = 0;
      EXPECT_EQ(std::sscanf(lines[i].c_str(), " %lf,%lf", &x, &y), 2) << lines[i];
      points.insert({std::lround(x), std::lround(y)});
    }
    return points;
  };
  const std::set<std::pair<long, long>> site = {{0, 0}, {0, -40000}, {-40000, -40000}, {-40000, 0}};
  for (const char* name : {"SITELINE", "MINASHI"}) {
    ASSERT_EQ(sections[name].size(), 5u) << name;
    EXPECT_EQ(sections[name][0], " 4");
    EXPECT_EQ(plan(sections[name], 1, 4), site) << name;
  }
  EXPECT_EQ(sections["NORTH"], std::vector<std::string>{" -90.000000"});
  const std::vector<std::string>& scond = sections["SCOND"];
  ASSERT_GE(scond.size(), 14u);
  EXPECT_EQ(scond[0], " 35:00:00, 139:00:00, -23:00:00, 0,0");
  EXPECT_EQ(scond[1], " 8:00,16:00, 1:00, 0, 0:00");
  EXPECT_EQ(scond[3], " 2,5000,10000,1000000");
  EXPECT_EQ(scond[4], " 4,4000,4:00,2:30");
  EXPECT_EQ(plan(scond, 5, 4), (std::set<std::pair<long, long>>{{-70000, 30000}, {-70000, -70000}, {30000, -70000}, {30000, 30000}}));
  EXPECT_EQ(scond[9], " 4,4000,5:00,3:00");
  EXPECT_EQ(plan(scond, 10, 4), (std::set<std::pair<long, long>>{{-20000, -40000}, {-20000, -90000}, {30000, -90000}, {30000, -40000}}));
  // The four roofs, each a face of four corners at its height.
  const std::vector<std::string>& building = sections["BUILDING"];
  ASSERT_EQ(building.size(), 1u + 4 * 5);
  EXPECT_EQ(building[0], " 4");
  std::multiset<long> heights;
  for (std::size_t i = 1; i < building.size(); ++i) {
    if (i % 5 == 1) {
      EXPECT_EQ(building[i], " 4,0,3");
      continue;
    }
    double x = 0, y = 0, zero = -1, z = 0;
    ASSERT_EQ(std::sscanf(building[i].c_str(), " %lf,%lf,%lf,%lf", &x, &y, &zero, &z), 4) << building[i];
    EXPECT_EQ(zero, 0);
    heights.insert(std::lround(z));
  }
  EXPECT_EQ(heights, (std::multiset<long>{20000, 20000, 20000, 20000, 25000, 25000, 25000, 25000, 30000, 30000, 30000,
                                          30000, 40000, 40000, 40000, 40000}));

  // The ratio report: a row every 5 minutes from 8:00 to 16:00.
  std::istringstream rows(Contents(ratio));
  std::string line;
  int checked = 0;
  while (std::getline(rows, line)) {
    int h = 0, m = 0;
    double azimuth = 0, ratioValue = 0, north = 0, west = 0;
    if (std::sscanf(line.c_str(), "%d:%d,\t %lf,\t %lf,\t %lf,\t %lf", &h, &m, &azimuth, &ratioValue, &north,
                    &west) != 6)
      continue;
    SCOPED_TRACE(line);
    EXPECT_EQ(h * 60 + m, 8 * 60 + checked * 5);
    const suntest::SunVector sun = suntest::SunByHand(35, -23, h + m / 60.0);
    EXPECT_NEAR(azimuth, sun.AzimuthFromSouthDegrees() * M_PI / 180 * 57.30294155099961, 1e-6);
    EXPECT_NEAR(ratioValue, std::sqrt(1 - sun.up * sun.up) / sun.up, 1e-6);
    EXPECT_NEAR(north, sun.ShadowNorth(), 1e-6);
    EXPECT_NEAR(west, -sun.ShadowEast(), 1e-6);
    ++checked;
  }
  EXPECT_EQ(checked, 97);
  EXPECT_GT(Contents(shadows).size(), 0u);
  for (const std::string& path : {adx, ratio, shadows}) {
    OSType type = 0, creator = 0;
    vlfiles::GetTypeAndCreator(path, &type, &creator);
    EXPECT_EQ(vlfiles::TypeToText(type), "TEXT") << path;
    EXPECT_EQ(vlfiles::TypeToText(creator), "R*ch") << path;
  }
  // Leftover temporary files: none.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Root()), {}), 3);
}

TEST_F(ShadowReportsTest, CancelWritesNothing) {
  BuildSite();
  for (long command : {2, 3, 4}) Export(command, "");
  EXPECT_EQ(requests.size(), 3u);
  EXPECT_TRUE(std::filesystem::is_empty(temp.Root()));
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(ShadowReportsTest, FailuresLeaveTheFileThatWasThere) {
  BuildSite();
  const std::string path = temp.Path("shadows.txt");
  std::ofstream(path) << "before";
  const auto expectWritingError = [&](long command, const char* leaf) {
    try {
      Export(command, leaf);
      ADD_FAILURE() << "no error";
    } catch (const DETException& e) {
      EXPECT_EQ(e.GetCode(), kDEErrorErrorWritingFile);
    }
  };
  vlfiles::FailNextTemporaryFile();
  expectWritingError(2, "shadows.txt");
  vlfiles::FailNextReplaceAfter(10);
  expectWritingError(2, "shadows.txt");
  EXPECT_EQ(Contents(path), "before");
  // A folder that refuses files: no file.
  expectWritingError(2, "missing/shadows.txt");
  EXPECT_FALSE(std::filesystem::exists(temp.Path("missing")));
  // A library writer that fails: alert 7005, the file as it was, nothing left beside it.
  for (const char* leaf : {"shadows.txt", "other.adx"}) {
    shadowlib::UmbSetTestCalculation([] { return 0; });
    vlalert::ClearLog();
    Export(std::strcmp(leaf, "other.adx") == 0 ? 3 : 4, leaf);
    EXPECT_EQ(Alerts(), std::vector<int>{UmbrascopePlugin::kLibraryFailureAlert});
  }
  EXPECT_EQ(Contents(path), "before");
  EXPECT_FALSE(std::filesystem::exists(temp.Path("other.adx")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Root()), {}), 1);
}

}  // namespace
