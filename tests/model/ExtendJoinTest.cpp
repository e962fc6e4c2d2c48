// Reshaping an object against another: extending to the nearest face ahead, joining two end
// faces on a mitre, moving face corners onto the line where two planes meet, and the side ring
// of a block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "BlockTestSupport.h"
#include "BoxLayout.h"
#include "DETException.h"
#include "FailingAllocations.h"
#include "OpeningTestSupport.h"
#include "VLPolylineOpening.h"

namespace {

using blocktest::CubePtr;
using modeltest::ExpectNear;
using modeltest::ObjectListStandIn;
using modeltest::PaletteStandIn;
using modeltest::ShownPhase;
using modeltest::VertexAt;
using modeltest::Vertices;

// Faces of a block (BoxLayout.h).
constexpr SInt16 kMinX = 1, kMaxY = 2, kMaxX = 3, kMinY = 4, kTop = 5;

CubePtr Box(const Vector3d& lo, const Vector3d& hi) {
  CubePtr cube(new VLCube);
  Vector3d corners[boxlayout::kCorners];
  boxlayout::CornersOfExtent(lo, hi, corners);
  EXPECT_TRUE(cube->SetCorners(corners));
  cube->SetPhase(1);
  return cube;
}

// A slab over x, y in [-1, 2] whose underside rises from z = 3 at y = -1 to z = 4 at y = 2.
CubePtr SlopingRoof() {
  CubePtr roof = Box({-1, -1, 3}, {2, 2, 3.5});
  roof->SetArrayPointers();
  for (SInt16 v = 0; v < roof->vertexCount; ++v) roof->vertices[v].z += (roof->vertices[v].y + 1) / 3;
  roof->GeometryChanged();
  return roof;
}

double RoofHeight(double y) { return 3 + (y + 1) / 3; }

// The section and working planes' places in the object list, then the objects.
struct Model {
  CubePtr section = Box({0, 0, 0}, {0, 0, 0}), working = Box({0, 0, 0}, {0, 0, 0});
  ShownPhase phase;
};

int Notices(const PaletteStandIn& palette, long reason) {
  int n = 0;
  for (const auto& notice : palette.heard) n += notice.reason == reason;
  return n;
}

TEST(ExtendToNearest, TheTopRisesUnderASlopingRoofAndTakesItsSlope) {
  Model model;
  CubePtr block = Box({0, 0, 0}, {1, 1, 1}), roof = SlopingRoof();
  ObjectListStandIn list({model.section.get(), model.working.get(), block.get(), roof.get()});
  PaletteStandIn palette;
  palette.AttachToProvider(block.get());
  const std::vector<Vector3d> before = Vertices(block.get());
  block->ExtendToNearest(0);
  const std::vector<Vector3d> after = Vertices(block.get());
  for (std::size_t v = 0; v < after.size(); ++v) {
    if (before[v].z == 0) {
      EXPECT_EQ(after[v], before[v]) << v;
    } else {
      ExpectNear(after[v], {before[v].x, before[v].y, RoofHeight(before[v].y)}, 1e-12);
    }
  }
  Vector3d top;
  block->GetFaceNormal(kTop, &top);
  EXPECT_NEAR(top.y / top.z, -1.0 / 3, 1e-12) << "the roof's slope";
  EXPECT_EQ(Notices(palette, kInfoChanged), 1);
}

// The smallest and greatest z of the vertices.
std::pair<double, double> HeightRange(VLUser3DObject* object) {
  double lo = 1e9, hi = -1e9;
  for (const Vector3d& v : Vertices(object)) lo = std::min(lo, v.z), hi = std::max(hi, v.z);
  return {lo, hi};
}

TEST(ExtendToNearest, LooksOnlyAtVisibleFacesAheadThatTheCastOutlineMeets) {
  Model model;
  CubePtr block = Box({0, 0, 0}, {1, 1, 1});
  // Nearer, but off to the side: its plane lies ahead, its outline is missed.
  CubePtr aside = Box({5, 5, 2}, {6, 6, 2.5}), farther = Box({-1, -1, 6}, {2, 2, 7});
  CubePtr hiddenNear = Box({-1, -1, 4}, {2, 2, 5});
  hiddenNear->Hide();
  ObjectListStandIn list({model.section.get(), model.working.get(), block.get(), aside.get(), hiddenNear.get(),
                          farther.get()});
  block->ExtendToNearest(0);
  EXPECT_EQ(HeightRange(block.get()), std::make_pair(0.0, 6.0));

  // Nothing visible ahead: nothing moves, and the palette still hears of a change.
  farther->Hide();
  CubePtr again = Box({0, 0, 0}, {1, 1, 1});
  ObjectListStandIn alone({model.section.get(), model.working.get(), again.get(), aside.get(), hiddenNear.get(),
                           farther.get()});
  PaletteStandIn palette;
  palette.AttachToProvider(again.get());
  again->ExtendToNearest(0);
  EXPECT_EQ(HeightRange(again.get()), std::make_pair(0.0, 1.0));
  EXPECT_EQ(Notices(palette, kInfoChanged), 1);
}

TEST(ExtendToNearest, EachCodeGoesItsOwnWay) {
  Model model;
  // Slabs two units out on every side of the unit block.
  CubePtr up = Box({-5, -5, 3}, {6, 6, 4}), down = Box({-5, -5, -3}, {6, 6, -2});
  CubePtr south = Box({-5, 3, -5}, {6, 4, 6}), north = Box({-5, -3, -5}, {6, -2, 6});
  CubePtr east = Box({3, -5, -5}, {4, 6, 6}), west = Box({-3, -5, -5}, {-2, 6, 6});
  const struct {
    SInt16 code;
    int axis;     // 0 x, 1 y, 2 z
    double from;  // the leading face's coordinate before
    double to;    // and after
  } cases[] = {{0, 2, 1, 3}, {1, 2, 0, -2}, {2, 1, 0, -2}, {3, 1, 1, 3}, {4, 0, 1, 3}, {5, 0, 0, -2}, {9, 2, 1, 3}};
  for (const auto& c : cases) {
    CubePtr block = Box({0, 0, 0}, {1, 1, 1});
    ObjectListStandIn list({model.section.get(), model.working.get(), block.get(), up.get(), down.get(),
                            south.get(), north.get(), east.get(), west.get()});
    const std::vector<Vector3d> before = Vertices(block.get());
    block->ExtendToNearest(c.code);
    const std::vector<Vector3d> after = Vertices(block.get());
    for (std::size_t v = 0; v < after.size(); ++v) {
      Vector3d expected = before[v];
      double& coordinate = c.axis == 0 ? expected.x : c.axis == 1 ? expected.y : expected.z;
      if (coordinate == c.from) coordinate = c.to;
      EXPECT_EQ(after[v], expected) << "code " << c.code << " vertex " << v;
    }
  }
}

TEST(ExtendToNearest, ATurnedObjectTravelsAlongItsOwnAxisNearestTheDirection) {
  Model model;
  modeltest::DrawingRoles roles(0, 1, 2);
  CubePtr block = Box({0, 0, 0}, {1, 1, 1}), wall = Box({5, -20, -20}, {6, 20, 20});
  const Vector3d centre{0, 0, 0};
  block->Rotate(30, &centre);
  ObjectListStandIn list({model.section.get(), model.working.get(), block.get(), wall.get()});
  const std::vector<Vector3d> before = Vertices(block.get());
  block->ExtendToNearest(4);
  const std::vector<Vector3d> after = Vertices(block.get());
  const double angle = 30 * kDegreesToRadians;
  int moved = 0;
  for (std::size_t v = 0; v < after.size(); ++v) {
    if (after[v] == before[v]) continue;
    ++moved;
    // Onto the wall, along the block's own x axis.
    EXPECT_NEAR(after[v].x, 5, 1e-9);
    Vector3d step;
    VectorSubtract(&after[v], &before[v], &step);
    EXPECT_NEAR(step.y / step.x, std::tan(angle), 1e-6) << v;
    EXPECT_NEAR(step.z, 0, 1e-12);
  }
  EXPECT_EQ(moved, 4);
}

TEST(ExtendToNearest, AnOpeningThroughTheMovedFaceStillGoesThrough) {
  Model model;
  // A wall from its north face at y = 2 to its south face at y = 10, a slab to the north whose
  // south face is at y = 0, and an opening of five sides and a window through the wall from the
  // south face.
  CubePtr wall = Box({0, 2, 0}, {10, 10, 3}), slab = Box({-5, -2, 0}, {15, 0, 5});
  std::vector<Vector3d> outline{{3, 10, 1}, {3, 10, 2}, {4, 10, 2.5}, {5, 10, 2}, {5, 10, 1}};
  auto* opening = new VLPolylineOpening;
  if (!opening->PlaceOutline(SInt16(outline.size()), outline.data(), kMaxY, wall.get())) opening->Dispose();
  ASSERT_NE(openingtest::PlaceOpening(wall.get(), kMaxY, {{{8, 10, 1}, {7, 10, 1}, {7, 10, 2}, {8, 10, 2}}}), nullptr);
  ASSERT_EQ(wall->Openings().size(), 2u);
  ObjectListStandIn list({model.section.get(), model.working.get(), wall.get(), slab.get()});
  wall->ExtendToNearest(2);
  for (const Vector3d& v : Vertices(wall.get())) EXPECT_TRUE(v.y == 0 || v.y == 10) << v.y;
  ASSERT_EQ(wall->Openings().size(), 2u) << "both still fit";
  for (VLOpening* each : wall->Openings()) {
    const std::vector<Vector3d> points = Vertices(each);
    const std::size_t sides = points.size() / 2;
    for (std::size_t i = 0; i < points.size(); ++i)
      EXPECT_EQ(points[i].y, i < sides ? 10.0 : 0.0) << "outline point " << i << " on the south face, then the north";
  }
}

// Memory running out at any step changes nothing and raises, so that an extend of several objects
// is taken back whole and told rather than leaving some of them unextended without a word.
TEST(ExtendToNearest, RunningOutOfMemoryChangesNothingAndRaises) {
  Model model;
  CubePtr roof = SlopingRoof();
  long failures = 0;
  for (long allowed = 0;; ++allowed) {
    CubePtr block = Box({0, 0, 0}, {1, 1, 1});
    ObjectListStandIn list({model.section.get(), model.working.get(), block.get(), roof.get()});
    PaletteStandIn palette;
    palette.AttachToProvider(block.get());
    const std::vector<Vector3d> before = Vertices(block.get());
    bool raised = false;
    {
      vltest::FailingAllocations failing(allowed);
      try {
        block->ExtendToNearest(0);
      } catch (const DETException& e) {
        raised = true;
        EXPECT_EQ(e.GetCode(), kDEErrorNotEnoughMemory);
      } catch (const std::bad_alloc&) {
        raised = true;
      }
    }
    if (!raised) {
      EXPECT_NE(Vertices(block.get()), before) << "extended without a word after " << allowed;
      // Only the palette's notice ran out: the edit stands and the palette, let go, is shown
      // the selection again later.
      if (Notices(palette, kInfoChanged) == 0 && palette.lettingGo > 0) {
        ASSERT_LT(allowed, 100);
        continue;
      }
      EXPECT_EQ(Notices(palette, kInfoChanged), 1);
      break;
    }
    ++failures;
    EXPECT_EQ(Vertices(block.get()), before) << allowed;
    EXPECT_EQ(Notices(palette, kInfoChanged), 0) << allowed;
    ASSERT_LT(allowed, 100);
  }
  EXPECT_GE(failures, 3);
}

// ---- Joining ----

// Every vertex the face's loop lists.
std::vector<SInt16> FaceVertices(VLUser3DObject* object, SInt16 face) {
  object->SetArrayPointers();
  return DistinctLoopVertices(object->faces[face], object->vertexCount);
}

TEST(JoinFaces, TwoWallsMeetingAtACornerEndOnOneMitrePlane) {
  ShownPhase phase;
  // A runs east to x = 4; B runs south from y = 1 between x = 3 and 4.
  CubePtr a = Box({0, 0, 0}, {4, 1, 3}), b = Box({3, 1, 0}, {4, 5, 3});
  const std::vector<Vector3d> beforeA = Vertices(a.get()), beforeB = Vertices(b.get());
  a->JoinFaces(kMaxX, kMinY, b.get());
  // The plane through (3, 1), (3, 1) higher up and (4, 0): x + y = 4.
  for (SInt16 v : FaceVertices(a.get(), kMaxX)) {
    const Vector3d p = VertexAt(a.get(), v);
    EXPECT_NEAR(p.x + p.y, 4, 1e-12);
    EXPECT_EQ(p.y, beforeA[std::size_t(v)].y) << "only along +x";
    EXPECT_EQ(p.z, beforeA[std::size_t(v)].z);
  }
  for (SInt16 v : FaceVertices(b.get(), kMinY)) {
    const Vector3d p = VertexAt(b.get(), v);
    EXPECT_NEAR(p.x + p.y, 4, 1e-12);
    EXPECT_EQ(p.x, beforeB[std::size_t(v)].x) << "only along -y";
    EXPECT_EQ(p.z, beforeB[std::size_t(v)].z);
  }
  EXPECT_EQ(VertexAt(a.get(), 0), beforeA[0]) << "the far end stays";
}

TEST(JoinFaces, HitPointsInALineSpanNoPlaneAndNothingMoves) {
  ShownPhase phase;
  // A's end face lists vertex 1 on both of its neighbouring sides; B is flat in x, so its two
  // sides share one plane: all three hit points fall on one vertical line.
  modeltest::ObjectPtr a = modeltest::NewObject(), b = modeltest::NewObject();
  const std::vector<Vector3d> square = {{4, 0, 0}, {4, 1, 0}, {4, 1, 3}, {4, 0, 3}};
  modeltest::SetGeometry(a.get(), square, {{0, 1, 2, 3}, {0, 1, 2, 3}, {1, 2, 3}, {0, 1, 2, 3}, {1, 2, 3}});
  modeltest::SetGeometry(b.get(), {{3, 1, 0}, {3, 5, 0}, {3, 5, 3}, {3, 1, 3}},
                         {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}, {3, 2, 1, 0}, {0, 1, 2, 3}});
  const std::vector<Vector3d> beforeA = Vertices(a.get()), beforeB = Vertices(b.get());
  a->JoinFaces(kMaxX, kMinY, b.get());
  EXPECT_EQ(Vertices(a.get()), beforeA);
  EXPECT_EQ(Vertices(b.get()), beforeB);
}

TEST(IntersectFaces, EachCallMovesTwoUnmarkedCornersOfEachFaceOntoTheMeetingLine) {
  ShownPhase phase;
  CubePtr a = Box({0, 0, 0}, {4, 1, 3}), b = Box({2, 2, 0}, {3, 6, 3});
  // A's east end and B's north side meet along x = 4, y = 2; P is the ground, Q the top.
  const Vector3d up{0, 0, 1};
  UInt8 marksA[4] = {}, marksB[4] = {};
  const auto meet = [&] { a->IntersectFaces(kMaxX, kMinY, marksA, marksB, b.get(), -3.0, &up, 0.0, &up); };
  const auto onLine = [](VLUser3DObject* o, SInt16 face) {
    int n = 0;
    for (SInt16 v : FaceVertices(o, face)) {
      const Vector3d p = VertexAt(o, v);
      n += p.x == 4 && p.y == 2;
    }
    return n;
  };
  meet();
  EXPECT_EQ(onLine(a.get(), kMaxX), 2);
  EXPECT_EQ(onLine(b.get(), kMinY), 2);
  EXPECT_EQ(std::count(marksA, marksA + 4, 1), 2);
  meet();
  EXPECT_EQ(onLine(a.get(), kMaxX), 4) << "the two other corners";
  EXPECT_EQ(onLine(b.get(), kMinY), 4);
  // No unmarked pair is left: a third call moves nothing.
  const std::vector<Vector3d> settledA = Vertices(a.get());
  meet();
  EXPECT_EQ(Vertices(a.get()), settledA);

  // Parallel faces do not meet.
  CubePtr c = Box({0, 0, 0}, {1, 1, 1}), d = Box({2, 0, 0}, {3, 1, 1});
  UInt8 marksC[4] = {}, marksD[4] = {};
  const std::vector<Vector3d> beforeC = Vertices(c.get());
  c->IntersectFaces(kMaxX, kMinX, marksC, marksD, d.get(), -1.0, &up, 0.0, &up);
  EXPECT_EQ(Vertices(c.get()), beforeC);
  EXPECT_EQ(std::count(marksC, marksC + 4, 1), 0);
}

TEST(SideRing, PreviousAndNextSidesOfABlock) {
  VLUser3DObject object;
  const struct {
    SInt16 side, previous, next;
  } cases[] = {{0, -1, -1}, {1, 4, 2}, {2, 1, 3}, {3, 2, 4}, {4, 3, 1}, {5, 4, 2}, {6, -1, -1}, {-1, -1, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(object.PreviousSide(c.side), c.previous) << c.side;
    EXPECT_EQ(object.NextSide(c.side), c.next) << c.side;
  }
}

}  // namespace
