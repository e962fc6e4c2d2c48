// The shadow mode of a pane: the lit patches the caster gives the objects for the pane's sun,
// measured against an independent polygon library, its stops and failures, and the display
// commands that switch it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CGroup.h"
#include "CProgressDialog.h"
#include "CShadowCaster.h"
#include "CurrentWorld.h"
#include "DETException.h"
#include "FailingAllocations.h"
#include "GoldenTest.h"
#include "Memory.h"
#include "OpeningTestSupport.h"
#include "PaneDocumentFixture.h"
#include "PaneScriptSupport.h"
#include "PeerTools.h"
#include "ShadowGeometry.h"
#include "VLDepthBuffer.h"
#include "VLPolylineOpening.h"
#include "VLViewTransform.h"
#include "ViewDrawingFlags.h"
#include "ViewTestSupport.h"
#include "pane/VLViewPane.h"
#include "sun/CRayTracer.h"
#include "sun/VLPaneShadowHost.h"

namespace {

using Loop = std::vector<Vector3d>;

constexpr double kDegrees = M_PI / 180;

// The sun in the south-east (x east, y south) at 40 degrees.
Vector3d SouthEastSun() {
  const double h = 40 * kDegrees;
  return {std::cos(h) / std::sqrt(2.0), std::cos(h) / std::sqrt(2.0), std::sin(h)};
}

double AreaOf(const Loop& loop, int u = 0, int v = 1) {
  double twice = 0;
  for (std::size_t i = 0; i < loop.size(); ++i) {
    const double* a = &loop[i].x;
    const double* b = &loop[(i + 1) % loop.size()].x;
    twice += a[u] * b[v] - a[v] * b[u];
  }
  return std::fabs(twice) / 2;
}

// The object's lit patches by face index.
std::multimap<SInt16, Loop> Patches(VLUser3DObject* object) {
  std::multimap<SInt16, Loop> out;
  for (Handle p = object->litPatches; p; p = OverlayHeader(p)->next)
    out.emplace(OverlayHeader(p)->face,
                Loop(OverlayPoints(p), OverlayPoints(p) + OverlayHeader(p)->pointCount));
  return out;
}

double PatchArea(VLUser3DObject* object, SInt16 face, int u = 0, int v = 1) {
  double sum = 0;
  for (const auto& [f, loop] : Patches(object))
    if (f == face) sum += AreaOf(loop, u, v);
  return sum;
}

// Along the sun onto the plane z = height.
Loop Projected(const Loop& loop, const Vector3d& sun, double height = 0) {
  Loop out;
  for (const Vector3d& p : loop) {
    const double t = (p.z - height) / sun.z;
    out.push_back({p.x - t * sun.x, p.y - t * sun.y, height});
  }
  return out;
}

std::string Ring(const Loop& loop) {
  std::ostringstream out;
  out.precision(17);
  for (const Vector3d& p : loop) out << p.x << " " << p.y << " ";
  return out.str();
}

// One line a query: "union A | B ..." the area of the union; "minus A | B ..." the area of A less
// the union of the others.
std::vector<double> AskShapely(const std::vector<std::string>& queries) {
  std::vector<double> answers;
  for (const std::vector<double>& line : vltest::RunPythonOnLines(
           "import sys\n"
           "from shapely.geometry import Polygon\n"
           "from shapely.ops import unary_union\n"
           "def ring(t):\n"
           "    v = [float(x) for x in t.split()]\n"
           "    return Polygon(list(zip(v[0::2], v[1::2])))\n"
           "out = open(sys.argv[2], 'w')\n"
           "for line in open(sys.argv[1]):\n"
           "    kind, rest = line.split(' ', 1)\n"
           "    parts = [ring(r) for r in rest.split('|')]\n"
           "    if kind == 'union':\n"
           "        out.write('%.17g\\n' % unary_union(parts).area)\n"
           "    else:\n"
           "        out.write('%.17g\\n' % parts[0].difference(unary_union(parts[1:])).area)\n",
           queries))
    answers.insert(answers.end(), line.begin(), line.end());
  return answers;
}

// A progress dialog whose user presses Stop at the given call of Update.
// The pane's host noting each lit patch it hands over (its face and point count), in order.
class RecordingHost : public VLPaneShadowHost {
 public:
  using VLPaneShadowHost::VLPaneShadowHost;
  void InsertLitPatch(VLUser3DObject* owner, Handle patch) override {
    inserted.push_back(std::to_string(OverlayHeader(patch)->face) + ":" +
                       std::to_string(OverlayHeader(patch)->pointCount));
    VLPaneShadowHost::InsertLitPatch(owner, patch);
  }
  std::vector<std::string> inserted;
};

std::size_t PatchCount(const std::string& patches) { return std::size_t(std::count(patches.begin(), patches.end(), ' ')); }

class StoppingDialog : public CProgressDialog {
 public:
  explicit StoppingDialog(int stopAt) : stopAt_(stopAt) {}
  Boolean Update(double) override { return ++calls_ < stopAt_; }
  int calls_ = 0;

 private:
  int stopAt_;
};

class ShadowCasting : public PaneDocumentFixture {
 protected:
  void TearDown() override {
    if (pane && pane->shadowCaster) pane->LeaveShadowMode();
    PaneDocumentFixture::TearDown();
  }
  VLUser3DObject* Box(Vector3d lo, Vector3d hi) { return AppendBox(document->GetObjectList(), lo, hi); }
  // A caster of the pane's own, computed for the sun.
  CShadowCaster* Cast(const Vector3d& sun) {
    pane->rayTracer->sunDirection = sun;
    if (pane->shadowCaster) pane->shadowCaster->Dispose();
    pane->shadowCaster = new CShadowCaster;
    pane->shadowCaster->IShadowCaster(std::make_unique<VLPaneShadowHost>(pane));
    pane->shadowCaster->Compute();
    return pane->shadowCaster;
  }
  // Every model object's patches, face by face with their areas, as one text.
  std::string AllPatches() {
    std::ostringstream out;
    VLArray* list = document->GetObjectList();
    for (long i = VLDocument::kFirstModelObject; i <= list->GetNumItems(); ++i)
      for (const auto& [face, loop] : Patches(static_cast<VLUser3DObject*>(list->PointerAt(i))))
        out << i << ":" << face << ":" << AreaOf(loop) << " ";
    return out.str();
  }
};

}  // namespace

// ---- Frames and colours ----

TEST(ShadowFrames, TheSunFrameTakesTheSunToZAndStraightUpIsTheIdentity) {
  Matrix4d m;
  CShadowCaster::SunFrameMatrix({0, 0, 1}, &m);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m.at(r, c), r == c ? 1.0 : 0.0);
  const Vector3d sun = SouthEastSun();
  CShadowCaster::SunFrameMatrix(sun, &m);
  Vector3d s;
  TransformPoint3x4(&m, &sun, &s);
  EXPECT_NEAR(s.x, 0, 1e-15);
  EXPECT_NEAR(s.y, 0, 1e-15);
  EXPECT_NEAR(s.z, 1, 1e-15);
}

TEST(ShadowFrames, TheShadowColourFollowsTheGroundOrIsGrey) {
  const RGBColor ground{32110, 37355, 29490};
  const RGBColor shown = CShadowCaster::ShadowColour(ground, true);
  EXPECT_EQ((std::vector<int>{shown.red, shown.green, shown.blue}), (std::vector<int>{19266, 22413, 17694}));
  const RGBColor grey = CShadowCaster::ShadowColour(ground, false);
  EXPECT_EQ((std::vector<int>{grey.red, grey.green, grey.blue}), (std::vector<int>{38000, 38000, 38000}));
}

TEST(ShadowList, PolygonsAreKeptInDescendingHeightAfterTheirEquals) {
  CShadowCaster caster;
  const double heights[] = {1, 3, 2, 3, 0};
  for (int i = 0; i < 5; ++i) {
    ShadowPolygonHandle r = NewShadowPolygon();
    const double h = heights[i];
    const Vector3d square[4] = {{0, 0, h}, {1, 0, h}, {1, 1, h}, {0, 1, h}};
    (*r)->points = PortHandleFromBytes(square, sizeof square);
    (*r)->pointCount = 4;
    (*r)->normal = {0, 0, 1};
    (*r)->faceIndex = SInt16(i);
    caster.AddPolygon(r);
  }
  std::vector<int> order;
  for (ShadowPolygonHandle r = caster.polygons; r; r = reinterpret_cast<ShadowPolygonHandle>((*r)->next))
    order.push_back((*r)->faceIndex);
  EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 0, 4}));
  caster.FreePolygons();
}

TEST(ShadowList, IdsStayDistinctPastSixteenBits) {
  // 70,000 faces numbered in one pass: no id repeats, so no two faces pass for pieces of one.
  CShadowCaster caster;
  ShadowPolygonHandle* tail = &caster.polygons;
  for (int i = 0; i < 70000; ++i) {
    ShadowPolygonHandle r = NewShadowPolygon();
    const double x = 2.0 * i;
    const Vector3d square[4] = {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}};
    (*r)->points = PortHandleFromBytes(square, sizeof square);
    (*r)->pointCount = 4;
    (*r)->normal = {0, 0, 1};
    *tail = r;
    tail = reinterpret_cast<ShadowPolygonHandle*>(&(*r)->next);
  }
  caster.RenumberPolygons();
  SInt32 expected = 0;
  for (ShadowPolygonHandle r = caster.polygons; r; r = reinterpret_cast<ShadowPolygonHandle>((*r)->next))
    ASSERT_EQ((*r)->id, expected++);
  EXPECT_EQ(expected, 70000);
  caster.FreePolygons();

  // The first and the 65,537th records overlap: they are two faces, and a cut by one is not a cut
  // by the other.
  const Loop square{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  const Loop lower{{0.5, 0.5, 0}, {1.5, 0.5, 0}, {1.5, 1.5, 0}, {0.5, 1.5, 0}};
  ShadowPolygonHandle a = NewShadowPolygon(), b = NewShadowPolygon();
  (*a)->points = PortHandleFromBytes(square.data(), Size(sizeof(Vector3d) * 4));
  (*b)->points = PortHandleFromBytes(lower.data(), Size(sizeof(Vector3d) * 4));
  for (ShadowPolygonHandle r : {a, b}) {
    (*r)->pointCount = 4;
    (*r)->normal = {0, 0, 1};
    PreparePolygon(r);
  }
  (*a)->id = 0;
  (*b)->id = 65536;
  EXPECT_EQ(ClassifyOverlap(a, b), kOverlapEdgesCross);
  const SInt32 cut = 65536 + 5;
  (*a)->cutBy = PortHandleFromBytes(&cut, sizeof cut);
  (*a)->cutCount = 1;
  (*b)->id = 5;
  EXPECT_TRUE(NotYetCutBy(b, a));
  DisposeShadowPolygon(a);
  DisposeShadowPolygon(b);
}

namespace {

// The lit area left of each face index by the pass over the squares, given in list order as
// (lower left corner, height, face index), each a unit square facing the sun straight up.
std::map<SInt16, double> LitAreasAfterThePass(const std::vector<std::pair<Vector3d, SInt16>>& squares) {
  CShadowCaster caster;
  ShadowPolygonHandle* tail = &caster.polygons;
  for (const auto& [corner, face] : squares) {
    ShadowPolygonHandle r = NewShadowPolygon();
    const double x = corner.x, y = corner.y, z = corner.z;
    const Vector3d square[4] = {{x, y, z}, {x + 1, y, z}, {x + 1, y + 1, z}, {x, y + 1, z}};
    (*r)->points = PortHandleFromBytes(square, sizeof square);
    (*r)->pointCount = 4;
    (*r)->normal = {0, 0, 1};
    (*r)->faceIndex = face;
    PreparePolygon(r);
    *tail = r;
    tail = reinterpret_cast<ShadowPolygonHandle*>(&(*r)->next);
  }
  EXPECT_TRUE(caster.CompareAll());
  std::map<SInt16, double> areas;
  for (ShadowPolygonHandle r = caster.polygons; r; r = reinterpret_cast<ShadowPolygonHandle>((*r)->next))
    areas[(*r)->faceIndex] += AreaOf(Loop(ShadowPoints(r), ShadowPoints(r) + (*r)->pointCount));
  caster.FreePolygons();
  return areas;
}

}  // namespace

TEST(ShadowList, FacesPastSixteenBitsCastTheShadowsTheyCastNumberedFromNought) {
  // 70,000 faces in one pass: the first (face 0, the highest) covers a quarter of the 65,537th
  // (face 1), whose 16-bit number would be the first's; the others (face 2) lie apart. The
  // lit areas are those of the two faces alone, numbered 0 and 1, and the others' whole squares.
  const std::pair<Vector3d, SInt16> high{{0, 0, 1}, 0}, low{{0.5, 0.5, 0}, 1};
  std::vector<std::pair<Vector3d, SInt16>> squares{high};
  for (int i = 1; i < 70000; ++i)
    squares.push_back(i == 65536 ? low : std::pair<Vector3d, SInt16>{{2.0 * i, 0, 0}, 2});
  const std::map<SInt16, double> alone = LitAreasAfterThePass({high, low});
  ASSERT_NEAR(alone.at(1), 0.75, 1e-12);
  const std::map<SInt16, double> many = LitAreasAfterThePass(squares);
  EXPECT_NEAR(many.at(0), alone.at(0), 1e-12);
  EXPECT_NEAR(many.at(1), alone.at(1), 1e-12);
  EXPECT_NEAR(many.at(2), 69998.0, 1e-6);
}

// ---- The worked example ----

TEST_F(ShadowCasting, ASunStraightUpLightsOnlyTheTopsAndTheHigherTopShadowsTheLower) {
  VLUser3DObject* tall = Box({0, 0, 0}, {2, 2, 4});
  VLUser3DObject* low = Box({1, 1, 0}, {3, 3, 1});
  Cast({0, 0, 1});
  EXPECT_NEAR(PatchArea(tall, 1), 4.0, 1e-12);
  EXPECT_NEAR(PatchArea(low, 1), 4.0 - 1.0, 1e-12);
  for (VLUser3DObject* box : {tall, low})
    for (const auto& [face, loop] : Patches(box)) EXPECT_EQ(face, 1) << "only tops face a sun straight up";
}

// Grouped, the boxes are lit as they are alone, however deep the group: its box casts nothing.
TEST_F(ShadowCasting, BoxesInNestedGroupsAreLitAsTheyAreAlone) {
  VLArray* list = document->GetObjectList();
  VLUser3DObject* tall = Box({0, 0, 0}, {2, 2, 4});
  VLUser3DObject* low = Box({1, 1, 0}, {3, 3, 1});
  VLUser3DObject* outer = nullptr;
  for (int level = 0; level < 3; ++level) {
    VLArray members(VLArray::kPointerSize);
    for (VLUser3DObject* member : outer ? std::vector<VLUser3DObject*>{outer} : std::vector<VLUser3DObject*>{tall, low}) {
      members.AppendPointer(member);
      list->Remove(member);
    }
    auto* group = new CGroup;
    group->MakeFromObjects(&members);
    group->SetPhase(tall->phase);
    list->AppendPointer(group);
    outer = group;
  }
  Cast({0, 0, 1});
  EXPECT_NEAR(PatchArea(tall, 1), 4.0, 1e-12);
  EXPECT_NEAR(PatchArea(low, 1), 4.0 - 1.0, 1e-12);
  EXPECT_TRUE(Patches(outer).empty());
}

TEST_F(ShadowCasting, ABoxUnderTheSouthEastSunLightsItsSunnySidesAndThrowsItsOutline) {
  VLUser3DObject* box = Box({0, 0, 0}, {2, 3, 4});
  const Vector3d sun = SouthEastSun();
  Cast(sun);
  // Top, east and south: one whole patch each; no other face.
  const auto patches = Patches(box);
  EXPECT_EQ(patches.size(), 3u);
  EXPECT_NEAR(PatchArea(box, 1), 6.0, 1e-9);
  EXPECT_NEAR(PatchArea(box, 3, 1, 2), 12.0, 1e-9);
  EXPECT_NEAR(PatchArea(box, 4, 0, 2), 8.0, 1e-9);
  for (const auto& [face, loop] : patches) EXPECT_TRUE(face == 1 || face == 3 || face == 4) << face;

  if (!vltest::HaveShapely()) GTEST_SKIP() << "python3-shapely is not installed";
  std::string query = "union ";
  for (const auto& [face, loop] : patches) query += Ring(Projected(loop, sun)) + "|";
  query.pop_back();
  const std::vector<double> answers = AskShapely({query});
  ASSERT_EQ(answers.size(), 1u);
  // The shadow of a box is its footprint swept along the sun: a b + h (|dx| b + |dy| a) / h.
  const double dx = 4 * sun.x / sun.z, dy = 4 * sun.y / sun.z;
  const double outline = 2 * 3 + dx * 3 + dy * 2;
  EXPECT_NEAR(answers[0], outline, 1e-9 * outline);
}

TEST_F(ShadowCasting, ALowerBoxInTheShadowKeepsItsTopLessTheCover) {
  if (!vltest::HaveShapely()) GTEST_SKIP() << "python3-shapely is not installed";
  const Vector3d sun = SouthEastSun();
  struct Case {
    const char* name;
    Vector3d tallLo, tallHi, lo, hi;
  };
  // The tall box's shadow falls north-west, toward -x and -y.
  const Case cases[] = {
      {"cut", {0, 0, 0}, {1, 1, 6}, {-3, -3, 0}, {-0.5, -0.5, 1}},
      {"holed", {0, 0, 1}, {1, 1, 3}, {-8, -8, 0}, {1.5, 1.5, 0.5}},
  };
  for (const Case& c : cases) {
    RemoveModelObjects(document->GetObjectList());
    VLUser3DObject* tall = Box(c.tallLo, c.tallHi);
    VLUser3DObject* low = Box(c.lo, c.hi);
    Cast(sun);
    Loop top{{c.lo.x, c.lo.y, c.hi.z}, {c.hi.x, c.lo.y, c.hi.z}, {c.hi.x, c.hi.y, c.hi.z}, {c.lo.x, c.hi.y, c.hi.z}};
    std::string query = "minus " + Ring(top);
    for (const auto& [face, loop] : Patches(tall)) query += "|" + Ring(Projected(loop, sun, c.hi.z));
    const std::vector<double> answers = AskShapely({query});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_LT(answers[0], AreaOf(top) - 0.5) << c.name << ": the tall box covers part of the top";
    EXPECT_NEAR(PatchArea(low, 1), answers[0], 1e-9 * answers[0]) << c.name;
  }
}

TEST_F(ShadowCasting, ACrowdOfTopsUnderASunStraightUpKeepsEachTopLessTheHigherOnes) {
  // Many overlapping boxes of distinct heights: every top is cut by many nearer ones, their pieces
  // by others, so that the pass compares, replaces and splits records all over the crowd.
  if (!vltest::HaveShapely()) GTEST_SKIP() << "python3-shapely is not installed";
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0, 1);
  struct Top {
    VLUser3DObject* box;
    Loop outline;
    double height;
  };
  std::vector<Top> tops;
  for (int i = 0; i < 60; ++i) {
    const double x = 12 * unit(random), y = 12 * unit(random);
    const double w = 0.5 + 3 * unit(random), d = 0.5 + 3 * unit(random), h = 1 + i * 0.1 + 0.05 * unit(random);
    tops.push_back({Box({x, y, 0}, {x + w, y + d, h}), {{x, y, h}, {x + w, y, h}, {x + w, y + d, h}, {x, y + d, h}}, h});
  }
  Cast({0, 0, 1});
  std::vector<std::string> queries;
  for (const Top& t : tops) {
    std::string query = "minus " + Ring(t.outline);
    for (const Top& higher : tops)
      if (higher.height > t.height) query += "|" + Ring(higher.outline);
    queries.push_back(query);
  }
  const std::vector<double> answers = AskShapely(queries);
  ASSERT_EQ(answers.size(), tops.size());
  for (std::size_t i = 0; i < tops.size(); ++i)
    EXPECT_NEAR(PatchArea(tops[i].box, 1), answers[i], 1e-9 * std::max(1.0, answers[i])) << "box " << i;
}

TEST_F(ShadowCasting, ASunnyWallKeepsItsAreaLessItsRoundOpeningHoweverManyItsPoints) {
  // A wall 10 long, 1 thick and 3 high with a round opening of radius 1 through it, of n points;
  // nothing else stands in the sun. The sunny face (the back, y = 1, facing +y) is lit wholly
  // but for the opening, however finely the circle is drawn.
  const Vector3d sun = [] {
    const double l = std::sqrt(0.3 * 0.3 + 0.8 * 0.8 + 0.5 * 0.5);
    return Vector3d{0.3 / l, 0.8 / l, 0.5 / l};
  }();
  for (const int n : {8, 32, 64, 256, 500, 1000, 2000}) {
    SCOPED_TRACE(n);
    RemoveModelObjects(document->GetObjectList());
    openingtest::OwnerPtr wall = openingtest::Wall();
    std::vector<Vector3d> circle;
    for (int k = 0; k < n; ++k) {
      // Clockwise seen from in front of the wall (from -y).
      const double a = -2 * M_PI * k / n;
      circle.push_back({5 + std::cos(a), 0, 1.5 + std::sin(a)});
    }
    auto* opening = new VLPolylineOpening;
    ASSERT_TRUE(opening->PlaceOutline(SInt16(n), circle.data(), openingtest::kWallFront, wall.get()));
    VLUser3DObject* owner = wall.release();
    document->GetObjectList()->AppendPointer(owner);
    gObjectCount = SInt32(document->GetObjectList()->GetNumItems());
    Cast(sun);
    const double expected = 30.0 - n / 2.0 * std::sin(2 * M_PI / n);
    EXPECT_NEAR(PatchArea(owner, openingtest::kWallBack, 0, 2), expected, 1e-9 * expected);
  }
}

TEST_F(ShadowCasting, AFaceWhollyCoveredGetsNoPatch) {
  Box({0, 0, 0}, {4, 4, 5});
  VLUser3DObject* hidden = Box({1, 1, -3}, {2, 2, -2});
  Cast({0, 0, 1});
  EXPECT_TRUE(Patches(hidden).empty());
}

// ---- Stops and failures ----

TEST_F(ShadowCasting, AStopLeavesEveryFaceDarkAndTheListEmpty) {
  for (int stopAt : {1, 2, 3, 4}) {  // during the collection (two objects), then during the pass
    RemoveModelObjects(document->GetObjectList());
    VLUser3DObject* a = Box({0, 0, 0}, {1, 1, 1});
    VLUser3DObject* b = Box({3, 0, 0}, {4, 1, 2});
    Cast({0, 0, 1});
    ASSERT_FALSE(Patches(a).empty());
    CProgressDialog* saved = gProgressDialog;
    StoppingDialog stopping(stopAt);
    gProgressDialog = &stopping;
    CShadowCaster* caster = Cast({0, 0, 1});
    gProgressDialog = saved;
    SCOPED_TRACE(stopAt);
    EXPECT_GE(stopping.calls_, stopAt);
    EXPECT_TRUE(Patches(a).empty());
    EXPECT_TRUE(Patches(b).empty());
    EXPECT_EQ(caster->polygons, nullptr);
    EXPECT_FALSE(stopping.busy);
  }
}

TEST_F(ShadowCasting, AFailedAllocationFreesTheListAndLetsTheDialogGo) {
  Box({0, 0, 0}, {2, 2, 4});
  Box({-3, -3, 0}, {1, 1, 1});
  const Vector3d sun = SouthEastSun();
  std::vector<std::string> wholeOrder;
  {
    pane->rayTracer->sunDirection = sun;
    auto* caster = new CShadowCaster;
    auto host = std::make_unique<RecordingHost>(pane);
    std::vector<std::string>* inserted = &host->inserted;
    caster->IShadowCaster(std::move(host));
    caster->Compute();
    wholeOrder = *inserted;
    caster->Dispose();
  }
  Cast(sun);
  const std::string whole = AllPatches();
  ASSERT_EQ(PatchCount(whole), wholeOrder.size());
  pane->LeaveShadowMode();
  const long live = PortLiveHandleCount();
  int failures = 0, failuresWhileAttaching = 0;
  for (long allowed = 0;; ++allowed) {
    pane->rayTracer->sunDirection = sun;
    auto* caster = new CShadowCaster;
    auto host = std::make_unique<RecordingHost>(pane);
    std::vector<std::string>* inserted = &host->inserted;
    caster->IShadowCaster(std::move(host));
    bool failed = false;
    {
      // The porting layer's memory only: with every kind failing, showing and hiding the progress
      // dialog leaks the window layout's regions.
      vltest::FailingAllocations failing(allowed, vltest::Failing::kPortLayerOnly);
      try {
        caster->Compute();
      } catch (const DETException& e) {
        failed = true;
        EXPECT_EQ(e.GetCode(), kDEErrorNotEnoughMemory) << allowed;
      } catch (const std::bad_alloc&) {
        failed = true;
      }
    }
    EXPECT_EQ(caster->polygons, nullptr) << allowed;
    if (gProgressDialog) {
      EXPECT_FALSE(gProgressDialog->busy) << allowed;
    }
    const std::string patches = AllPatches();
    // The objects hold exactly the patches handed over, and those were handed over in the order
    // of the whole run and stopped at the failure: none was attached after it.
    EXPECT_EQ(PatchCount(patches), inserted->size()) << allowed;
    EXPECT_TRUE(std::equal(inserted->begin(), inserted->end(), wholeOrder.begin(),
                           wholeOrder.begin() + std::ptrdiff_t(std::min(inserted->size(), wholeOrder.size()))))
        << allowed;
    if (failed && !inserted->empty()) {
      ++failuresWhileAttaching;
      EXPECT_LT(inserted->size(), wholeOrder.size()) << allowed;
    }
    caster->Dispose();
    EXPECT_EQ(PortLiveHandleCount(), live) << allowed;
    if (!failed) {
      // With the memory to finish, the answer is the one computed without any failure, unless a
      // split went without its pieces.
      if (failures > 0) {
        EXPECT_FALSE(patches.empty()) << allowed;
      }
      break;
    }
    ++failures;
    ASSERT_LT(allowed, 100000);
  }
  EXPECT_GT(failures, 10);
  EXPECT_GT(failuresWhileAttaching, 0);
  EXPECT_FALSE(whole.empty());
}

// ---- The display commands ----

TEST_F(ShadowCasting, TheShadowCommandSwitchesOnAndAgainSwitchesToWireFrames) {
  VLUser3DObject* box = Box({0, 0, 0}, {1, 1, 1});
  pane->rayTracer->sunDirection = {0, 0, 1};
  document->DoCommand(6009);
  EXPECT_EQ(gShadowMode, 1);
  EXPECT_EQ(pane->shadowMode, 1);
  EXPECT_EQ(gShadedMode + gHiddenLineMode + gWireframeMode, 0);
  ASSERT_NE(pane->shadowCaster, nullptr);
  EXPECT_NEAR(PatchArea(box, 1), 1.0, 1e-12);
  EXPECT_EQ(Checked({6006, 6007, 6013, 6009}), (std::vector<long>{6009}));

  document->DoCommand(6009);
  EXPECT_EQ(gShadowMode, 0);
  EXPECT_EQ(gWireframeMode, 1);
  EXPECT_EQ(pane->shadowCaster, nullptr);
  EXPECT_TRUE(Patches(box).empty());

  // On again: computed afresh for the model as it is now.
  Box({0, 0, 2}, {0.5, 1, 3});
  document->DoCommand(6009);
  EXPECT_NEAR(PatchArea(box, 1), 0.5, 1e-12);
  document->DoCommand(6006);
  EXPECT_EQ(gShadowMode, 0);
}

TEST_F(ShadowCasting, AStopWhileDrawingEmptiesTheSorter) {
  Box({0, 0, 0}, {1, 1, 1});
  Box({2, 0, 0}, {3, 1, 1});
  CShadowCaster* caster = Cast(SouthEastSun());
  struct StopOnDraw : ShadowCasterHost {
    explicit StopOnDraw(VLViewPane* p) : inner(p) {}
    long ObjectCount() override { return inner.ObjectCount(); }
    Boolean IsVisible(long i) override { return inner.IsVisible(i); }
    void FreeLitPatches(long i) override { inner.FreeLitPatches(i); }
    void TransformToView(long i, const Matrix4d* m, CShadowCaster* c) override { inner.TransformToView(i, m, c); }
    void InsertLitPatch(VLUser3DObject* o, Handle p) override { inner.InsertLitPatch(o, p); }
    Vector3d SunDirection() override { return inner.SunDirection(); }
    void PreparePane() override { inner.PreparePane(); }
    long CountObjectsIn(long i, const Rect* r) override { return inner.CountObjectsIn(i, r); }
    void DrawBackground(VLViewTransform* v, const Rect* r) override { inner.DrawBackground(v, r); }
    void GroundColour(RGBColor* c, Boolean* s) override { inner.GroundColour(c, s); }
    Boolean GroundPlaneOn() override { return inner.GroundPlaneOn(); }
    void DrawGroundShadows(long i, VLViewTransform* v) override { inner.DrawGroundShadows(i, v); }
    void DrawObject(long i, VLViewTransform* v, const Rect* r) override {
      inner.DrawObject(i, v, r);
      ++drawn;
      if (i == VLDocument::kFirstModelObject) gProgressContinue = 0;
    }
    VLPaneShadowHost inner;
    int drawn = 0;
  };
  auto host = std::make_unique<StopOnDraw>(pane);
  StopOnDraw* stop = host.get();
  caster->host = std::move(host);
  pane->Prepare();
  caster->Draw(pane->viewTransform, &pane->paneRect);
  EXPECT_EQ(stop->drawn, 1);
  EXPECT_EQ(gDepthBuffer->Count(), 0);
  EXPECT_EQ(gShadedMode, 0);
  gProgressContinue = 1;
}

// ---- What the shadow mode shows ----

TEST_F(ShadowCasting, TheBoxSceneInShadowModeWithAndWithoutTheGroundPlane) {
  const RGBColor brick{52000, 30000, 20000}, slate{30000, 40000, 60000};
  Box({-1, -1, 0}, {1, 1, 3})->SetColor(&brick);
  Box({-4, -4, 0}, {-0.5, -0.5, 0.6})->SetColor(&slate);
  CShadowCaster* caster = Cast(SouthEastSun());
  for (UInt8 ground : {1, 0}) {
    document->SetGroundPlaneVisible(ground);
    CurrentWorld world(200, 200);
    VLViewTransform view = SetUpTransform(200, 200);
    // From the south-west and above, in parallel projection: the lit sides and the shadow thrown
    // north-west both show.
    SetWindow(&view, 7, 7);
    PlaceCamera(&view, {-14, 18, 20}, {-2, -1, 0}, {0, 0, 1}, false);
    VLArray* list = document->GetObjectList();
    for (long i = 1; i <= list->GetNumItems(); ++i) static_cast<VLUser3DObject*>(list->PointerAt(i))->MarkChanged();
    const Rect area{0, 0, 200, 200};
    caster->Draw(&view, &area);
    const PixMap& pixels = world.get()->portPixMap;
    EXPECT_TRUE(vltest::PictureMatches(vlui::PictureOf(pixels, pixels.bounds),
                                       VL_GOLDEN(ground ? "shadow-boxes.png" : "shadow-boxes-no-ground.png")));
  }
}
