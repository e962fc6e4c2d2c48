// The shadow pass's polygon geometry, measured against an independent polygon library where an
// area is the answer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DETException.h"
#include "CShadowCaster.h"
#include "FailingAllocations.h"
#include "Matrix4d.h"
#include "Memory.h"
#include "ShadowGeometry.h"
#include "PeerTools.h"
#include "VLArray.h"

namespace {

using Loop = std::vector<Vector3d>;

struct ChainOwner {
  ShadowPolygonHandle first = nullptr;
  ~ChainOwner() { DisposeShadowChain(first); }
};

// Owns what a subtraction answers: the subject itself when nothing was taken from it.
ShadowPolygonHandle Taken(ShadowPolygonHandle result, ChainOwner* subject) {
  if (result == subject->first) subject->first = nullptr;
  return result;
}

// A prepared record of the points, normal (0, 0, 1) unless given.
ShadowPolygonHandle Record(const Loop& points, SInt32 id, Vector3d normal = {0, 0, 1}) {
  ShadowPolygonHandle r = NewShadowPolygon();
  Handle block = PortAllocHandle(Size(points.size() * sizeof(Vector3d)));
  std::copy(points.begin(), points.end(), reinterpret_cast<Vector3d*>(*block));
  (*r)->points = block;
  (*r)->pointCount = SInt16(points.size());
  (*r)->normal = normal;
  (*r)->id = id;
  PreparePolygon(r);
  return r;
}

Loop Rectangle(double x0, double y0, double x1, double y1, double z = 0) {
  return {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
}

double AreaXY(const Loop& loop) {
  double twice = 0;
  for (std::size_t i = 0; i < loop.size(); ++i) {
    const Vector3d& a = loop[i];
    const Vector3d& b = loop[(i + 1) % loop.size()];
    twice += a.x * b.y - a.y * b.x;
  }
  return twice / 2;
}

std::vector<Loop> Loops(ShadowPolygonHandle chain) {
  std::vector<Loop> out;
  for (ShadowPolygonHandle r = chain; r; r = reinterpret_cast<ShadowPolygonHandle>((*r)->next))
    out.emplace_back(ShadowPoints(r), ShadowPoints(r) + (*r)->pointCount);
  return out;
}

double TotalArea(const std::vector<Loop>& loops) {
  double sum = 0;
  for (const Loop& l : loops) sum += std::fabs(AreaXY(l));
  return sum;
}

Vector3d Centroid(const Loop& t) {
  return {(t[0].x + t[1].x + t[2].x) / 3, (t[0].y + t[1].y + t[2].y) / 3, (t[0].z + t[1].z + t[2].z) / 3};
}

bool Inside(const Vector3d& p, const Loop& rect) {
  return p.x > rect[0].x && p.x < rect[2].x && p.y > rect[0].y && p.y < rect[2].y;
}

std::vector<Loop> Triangles(VLArray* array) {
  std::vector<Loop> out;
  for (long k = 1; k <= array->GetNumItems(); ++k) {
    Vector3d t[3];
    array->GetItem(t, k);
    out.push_back({t[0], t[1], t[2]});
  }
  return out;
}

// A chain of loop blocks: the outline, then the holes.
struct LoopChain {
  Handle first = nullptr;
  explicit LoopChain(const std::vector<Loop>& loops) {
    Handle* tail = &first;
    for (const Loop& l : loops) {
      Handle block = NewShadowLoop(SInt16(l.size()));
      std::copy(l.begin(), l.end(), ShadowLoopPoints(block));
      *tail = block;
      tail = &ShadowLoopHeader(block)->next;
    }
  }
  ~LoopChain() { DisposeShadowLoops(first); }
};

std::vector<Loop> Triangulated(const std::vector<Loop>& loops, Vector3d normal = {0, 0, 1}) {
  LoopChain chain(loops);
  VLArray triangles(long(3 * sizeof(Vector3d)));
  TriangulateLoops(chain.first, &normal, &triangles);
  return Triangles(&triangles);
}

// ---- The independent library ----

std::string Coordinates(const Loop& loop) {
  std::ostringstream out;
  out.precision(17);
  for (const Vector3d& p : loop) out << p.x << " " << p.y << " ";
  return out.str();
}

// Each query a line of loops separated by "|": "area OUTER | HOLE ..." answers the area of the
// outline less its holes; "diff P | Q" the area of P less Q; "pieces P | Q" the areas of the parts
// of P less Q, ascending; "cover OUTER | HOLE ... # T | T ..." the union area of the triangles T
// and the area of that union outside the polygon.
std::vector<std::vector<double>> AskShapely(const std::vector<std::string>& queries) {
  return vltest::RunPythonOnLines(
      "import sys\n"
      "from shapely.geometry import Polygon\n"
      "from shapely.ops import unary_union\n"
      "def ring(t):\n"
      "    v = [float(x) for x in t.split()]\n"
      "    return list(zip(v[0::2], v[1::2]))\n"
      "def poly(part):\n"
      "    rings = [ring(r) for r in part.split('|')]\n"
      "    return Polygon(rings[0], rings[1:])\n"
      "out = open(sys.argv[2], 'w')\n"
      "for line in open(sys.argv[1]):\n"
      "    kind, rest = line.split(' ', 1)\n"
      "    if kind == 'area':\n"
      "        out.write('%.17g\\n' % poly(rest).area)\n"
      "    elif kind == 'diff':\n"
      "        p, q = rest.split('|')\n"
      "        out.write('%.17g\\n' % Polygon(ring(p)).difference(Polygon(ring(q))).area)\n"
      "    elif kind == 'pieces':\n"
      "        p, q = rest.split('|')\n"
      "        d = Polygon(ring(p)).difference(Polygon(ring(q)))\n"
      "        parts = getattr(d, 'geoms', [d])\n"
      "        out.write(' '.join('%.17g' % a for a in sorted(g.area for g in parts)) + '\\n')\n"
      "    else:\n"
      "        shape, tris = rest.split('#')\n"
      "        u = unary_union([Polygon(ring(t)) for t in tris.split('|') if t.strip()])\n"
      "        out.write('%.17g %.17g\\n' % (u.area, u.difference(poly(shape)).area))\n",
      queries);
}

std::string Rings(const std::vector<Loop>& loops) {
  std::string out;
  for (std::size_t i = 0; i < loops.size(); ++i) out += (i ? "|" : "") + Coordinates(loops[i]);
  return out;
}

// ---- Fixed cases ----

TEST(ShadowGeometry, OverlapClassesOfTheTypicalPairs) {
  struct Case {
    const char* name;
    Loop a, b;
    SInt16 expected;
  };
  const Case cases[] = {
      {"squares sharing an edge", Rectangle(0, 0, 1, 1), Rectangle(1, 0, 2, 1), kOverlapEdgesCross},
      {"small inside large", Rectangle(0, 0, 10, 10), Rectangle(4, 4, 6, 6), kOverlapSecondInside},
      {"large around small", Rectangle(4, 4, 6, 6), Rectangle(0, 0, 10, 10), kOverlapFirstInside},
      {"plus sign", Rectangle(0, 4, 10, 6), Rectangle(4, 0, 6, 10), kOverlapEdgesCross},
      {"bounds touching only", Rectangle(0, 0, 1, 1), {{1, 1.5, 0}, {2, 1, 0}, {2, 2, 0}}, kOverlapNone},
      {"apart", Rectangle(0, 0, 1, 1), Rectangle(3, 3, 4, 4), kOverlapNone},
  };
  for (const Case& c : cases) {
    ChainOwner a{Record(c.a, 1)}, b{Record(c.b, 2)};
    EXPECT_EQ(ClassifyOverlap(a.first, b.first), c.expected) << c.name;
    (*b.first)->id = 1;
    EXPECT_EQ(ClassifyOverlap(a.first, b.first), kOverlapNone) << c.name << ": pieces of one face";
  }
}

TEST(ShadowGeometry, InteriorsMeetUnlessTheEdgesOnlyTouch) {
  const Loop ell{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
  struct Case {
    const char* name;
    Loop a, b;
    bool meet;
  };
  const Case cases[] = {
      {"squares sharing an edge", Rectangle(0, 0, 1, 1), Rectangle(1, 0, 2, 1), false},
      {"squares sharing a corner", Rectangle(0, 0, 1, 1), Rectangle(1, 1, 2, 2), false},
      {"a triangle on a square's edge, rounded", Rectangle(0, 0, 1, 1), {{1 - 1e-15, 0.2, 0}, {2, 0.5, 0}, {1, 0.8, 0}}, false},
      {"overlapping by a hair", Rectangle(0, 0, 1, 1), Rectangle(1 - 1e-6, 0, 2, 1), true},
      {"plus sign", Rectangle(0, 4, 10, 6), Rectangle(4, 0, 6, 10), true},
      {"small inside large", Rectangle(0, 0, 10, 10), Rectangle(4, 4, 6, 6), true},
      {"a non-convex outline cannot tell", ell, Rectangle(2, 0, 3, 1), true},
  };
  for (const Case& c : cases) {
    ChainOwner a{Record(c.a, 1)}, b{Record(c.b, 2)};
    EXPECT_EQ(InteriorsMayMeetXY(a.first, b.first), c.meet) << c.name;
    EXPECT_EQ(InteriorsMayMeetXY(b.first, a.first), c.meet) << c.name << ", swapped";
  }
}

TEST(ShadowGeometry, ARecordCleanedOfARepeatedPointStillHoldsWhatLiesInsideIt) {
  // Pieces of a split carry a point on the plane twice; such a triangle of four points cannot be
  // triangulated as it stands, and the inside test must see it as cleaning leaves it.
  ChainOwner outer{Record({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 10, 0}}, 1)};
  ASSERT_TRUE(CleanPolygon(outer.first));
  ASSERT_EQ((*outer.first)->pointCount, 3);
  ChainOwner inner{Record(Rectangle(1, 1, 2, 2), 2)};
  EXPECT_EQ(ClassifyOverlap(outer.first, inner.first), kOverlapSecondInside);
  EXPECT_EQ(ClassifyOverlap(inner.first, outer.first), kOverlapFirstInside);
  VLArray* triangles = ShadowTriangles(outer.first);
  ASSERT_NE(triangles, nullptr);
  EXPECT_NEAR(TotalArea(Triangles(triangles)), 50.0, 1e-9);
}

TEST(ShadowGeometry, CleaningDropsNearDuplicatesAndRefusesSlivers) {
  ChainOwner close{Record({{0, 0, 0}, {1, 0, 0}, {1.00005, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 1)};
  ASSERT_TRUE(CleanPolygon(close.first));
  EXPECT_EQ((*close.first)->pointCount, 4);

  ChainOwner sliver{Record({{0, 0, 0}, {0.0005, 0, 0}, {0, 1, 0}}, 1)};
  EXPECT_FALSE(CleanPolygon(sliver.first));

  ChainOwner straight{Record({{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 1)};
  ASSERT_TRUE(CleanPolygon(straight.first));
  EXPECT_EQ((*straight.first)->pointCount, 4);

  ChainOwner line{Record({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 1)};
  EXPECT_FALSE(CleanPolygon(line.first));
}

TEST(ShadowGeometry, PlaneTestsAllowTheToleranceAndSplitsKeepBothSides) {
  // A horizontal square at z = 1 and a tilted one crossing its plane.
  ChainOwner flat{Record(Rectangle(0, 0, 4, 4, 1), 1)};
  ChainOwner tilted{Record({{1, 1, 0}, {3, 1, 2}, {3, 3, 2}, {1, 3, 0}}, 2, {-1 / std::sqrt(2.0), 0, 1 / std::sqrt(2.0)})};
  ChainOwner below{Record(Rectangle(0, 0, 4, 4, 0.995), 3)};
  EXPECT_TRUE(IsBehindPolygonPlane(below.first, flat.first));  // within 0.01 counts as on the plane
  EXPECT_TRUE(IsInFrontOfPolygonPlane(below.first, flat.first));
  EXPECT_FALSE(IsBehindPolygonPlane(tilted.first, flat.first));
  EXPECT_FALSE(IsInFrontOfPolygonPlane(tilted.first, flat.first));
  EXPECT_TRUE(NotYetCutBy(flat.first, tilted.first));

  const long live = PortLiveHandleCount();
  {
    ChainOwner pieces{SplitByPolygonPlane(flat.first, tilted.first)};
    const std::vector<Loop> loops = Loops(pieces.first);
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_NEAR(TotalArea(loops), 4.0, 1e-12);
    for (const Loop& l : loops) EXPECT_NEAR(std::fabs(AreaXY(l)), 2.0, 1e-12);
    for (ShadowPolygonHandle r = pieces.first; r; r = reinterpret_cast<ShadowPolygonHandle>((*r)->next))
      EXPECT_FALSE(NotYetCutBy(flat.first, r));
  }
  EXPECT_EQ(PortLiveHandleCount(), live);
}

TEST(ShadowGeometry, ClippingAFaceOfTwoThousandPointsNeedsNoFixedScratch) {
  Loop circle;
  for (int i = 0; i < 2000; ++i) {
    const double a = 2 * M_PI * i / 2000;
    circle.push_back({10 * std::cos(a), 10 * std::sin(a), 0});
  }
  const std::vector<Vector3d> half = ClipToPlaneSide(circle.data(), SInt16(circle.size()), {1, 0, 0}, 0);
  EXPECT_GE(half.size(), 1001u);
  for (const Vector3d& p : half) EXPECT_GE(p.x, -1e-12);
  EXPECT_NEAR(std::fabs(AreaXY(half)), std::fabs(AreaXY(circle)) / 2, 1e-9);
}

// Parting a polygon in one walk gives exactly the kernel's two clips, points lying in the plane
// and crossings included: random polygons whose points are snapped to a coarse grid, so that many
// lie exactly on the planes through the grid.
TEST(ShadowGeometry, PartingByAPlaneGivesExactlyTheTwoClips) {
  std::mt19937 random(69);
  std::uniform_int_distribution<int> coordinate(-4, 4), length(3, 9);
  const Vector3d planes[] = {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0.3, -0.7, 0.2}, {0, 0, 1}};
  std::vector<Vector3d> front, back;
  for (int round = 0; round < 400; ++round) {
    Loop polygon(std::size_t(length(random)));
    for (Vector3d& p : polygon) p = {coordinate(random) * 0.5, coordinate(random) * 0.5, coordinate(random) * 0.25};
    const Vector3d& n = planes[round % 5];
    const double d = coordinate(random) * 0.5;
    const Vector3d m{-n.x, -n.y, -n.z};
    PartByPlane(polygon.data(), polygon.size(), n, d, m, -d, &front, &back);
    std::vector<Vector3d> clipFront, clipBack;
    ClipPolygonToPlane(&n, d, polygon.data(), SInt16(polygon.size()), &clipFront);
    ClipPolygonToPlane(&m, -d, polygon.data(), SInt16(polygon.size()), &clipBack);
    ASSERT_EQ(front.size(), clipFront.size()) << "round " << round;
    ASSERT_EQ(back.size(), clipBack.size()) << "round " << round;
    for (std::size_t k = 0; k < front.size(); ++k)
      EXPECT_TRUE(front[k].x == clipFront[k].x && front[k].y == clipFront[k].y && front[k].z == clipFront[k].z);
    for (std::size_t k = 0; k < back.size(); ++k)
      EXPECT_TRUE(back[k].x == clipBack[k].x && back[k].y == clipBack[k].y && back[k].z == clipBack[k].z);
  }
}

// The pass takes a plane that leaves a piece whole as a mere note in its cut list: whenever the
// test says so, the split answers the piece itself, its points, bounds and plane unchanged, and
// its cut list grown by the cutter's id. Random polygons on a coarse grid, so that points often
// lie in the planes.
TEST(ShadowGeometry, APlaneThatLeavesAPieceWholeOnlyAddsToItsCutList) {
  std::mt19937 random(85);
  std::uniform_int_distribution<int> coordinate(-4, 4);
  const Vector3d normals[] = {{0, 0, 1}, {1, 0, 1}, {0, -1, 2}, {0.3, 0.2, 1}};
  const long live = PortLiveHandleCount();
  int whole = 0, split = 0;
  for (int round = 0; round < 300; ++round) {
    auto point = [&] { return Vector3d{coordinate(random) * 0.5, coordinate(random) * 0.5, coordinate(random) * 0.25}; };
    const Vector3d o = point(), n = normals[round % 4];
    // The cutter: a triangle in the plane through o with normal n.
    const Vector3d u = std::fabs(n.x) < 0.9 ? Vector3d{0, -n.z, n.y} : Vector3d{-n.z, 0, n.x};
    const Vector3d v{n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x};
    ChainOwner cutter{Record({o, {o.x + u.x, o.y + u.y, o.z + u.z}, {o.x + v.x, o.y + v.y, o.z + v.z}}, 7, n)};
    Loop points{point(), point(), point()};
    if (round % 2) points.push_back(point());
    ChainOwner piece{Record(points, 3, {0, 0, 1})};
    if (!CleanPolygon(piece.first)) continue;
    PreparePolygon(piece.first);
    ASSERT_TRUE(AddCut(piece.first, 2));
    const ShadowPolygon before = **piece.first;
    const Loop kept(ShadowPoints(piece.first), ShadowPoints(piece.first) + before.pointCount);
    if (!PlaneLeavesWhole(cutter.first, piece.first)) {
      ++split;
      continue;
    }
    ++whole;
    ShadowPolygonHandle answer = SplitByPolygonPlane(cutter.first, piece.first);
    ASSERT_EQ(answer, piece.first) << "round " << round;
    const ShadowPolygon& after = **piece.first;
    EXPECT_EQ(after.next, nullptr);
    ASSERT_EQ(std::size_t(after.pointCount), kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
      const Vector3d& x = ShadowPoints(piece.first)[k];
      EXPECT_TRUE(x.x == kept[k].x && x.y == kept[k].y && x.z == kept[k].z) << "round " << round;
    }
    EXPECT_TRUE(after.minX == before.minX && after.maxX == before.maxX && after.minY == before.minY &&
                after.maxY == before.maxY && after.minZ == before.minZ && after.maxZ == before.maxZ &&
                after.planeD == before.planeD)
        << "round " << round;
    ASSERT_EQ(after.cutCount, 2);
    const auto* ids = reinterpret_cast<const SInt32*>(*after.cutBy);
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(ids[1], 7);
  }
  EXPECT_GT(whole, 20);
  EXPECT_GT(split, 20);
  EXPECT_EQ(PortLiveHandleCount(), live);
}

// Records freed while spares are kept serve the next pieces, whatever their size, and all of
// them are freed when the keeping ends.
TEST(ShadowGeometry, SparesServeTheNextPiecesAndAreFreedAtTheEnd) {
  const long live = PortLiveHandleCount();
  ChainOwner source{Record(Rectangle(0, 0, 4, 4), 5)};
  std::vector<ShadowPolygonHandle> spares;
  BeginShadowSpares(&spares);
  ShadowPolygonHandle first = NewPieceOf(source.first, Rectangle(0, 0, 1, 1).data(), 4);
  const long made = PortLiveHandleCount();
  DisposeShadowPolygon(first);
  EXPECT_EQ(PortLiveHandleCount(), made);  // kept, not freed
  Loop many;
  for (int k = 0; k < 12; ++k) many.push_back({std::cos(k * M_PI / 6), std::sin(k * M_PI / 6), 0});
  ShadowPolygonHandle second = NewPieceOf(source.first, many.data(), SInt16(many.size()));
  EXPECT_EQ(second, first);  // the same block, its points grown
  EXPECT_EQ(PortLiveHandleCount(), made);
  ASSERT_EQ((*second)->pointCount, 12);
  EXPECT_EQ((*second)->id, 5);
  EXPECT_EQ((*second)->cutBy, nullptr);
  EXPECT_EQ(ShadowPoints(second)[11].y, many[11].y);
  EXPECT_NEAR((*second)->maxX, 1.0, 1e-15);
  DisposeShadowPolygon(second);
  EndShadowSpares();
  EXPECT_TRUE(spares.empty());
  DisposeShadowPolygon(std::exchange(source.first, nullptr));
  EXPECT_EQ(PortLiveHandleCount(), live);
}

// A difference whose pieces have many points takes the long way, with the same answer: the half
// of a regular polygon of 40 points outside a cover over the other half.
TEST(ShadowGeometry, ADifferenceOfAPieceOfManyPointsTakesItsShare) {
  Loop round;
  for (int k = 0; k < 40; ++k) round.push_back({3 * std::cos(k * M_PI / 20), 3 * std::sin(k * M_PI / 20), 0});
  const long live = PortLiveHandleCount();
  {
    ChainOwner p{Record(round, 1)}, q{Record(Rectangle(0, -5, 5, 5), 2)};
    ChainOwner pieces{Taken(SubtractPolygon(p.first, q.first), &p)};
    const std::vector<Loop> loops = Loops(pieces.first);
    EXPECT_NEAR(TotalArea(loops), std::fabs(AreaXY(round)) / 2, 1e-12);
    for (const Loop& l : loops)
      for (const Vector3d& x : l) EXPECT_LE(x.x, 1e-12);
  }
  EXPECT_EQ(PortLiveHandleCount(), live);
}

TEST(ShadowGeometry, CutsAndDifferencesMatchTheIndependentLibrary) {
  if (!vltest::HaveShapely()) GTEST_SKIP() << "python3-shapely is not installed";
  const Loop large = Rectangle(0, 0, 10, 10), small = Rectangle(4, 4, 6, 6);
  const Loop horizontal = Rectangle(0, 4, 10, 6), vertical = Rectangle(4, 0, 6, 10);
  const Loop left = Rectangle(0, 0, 1, 1), right = Rectangle(1, 0, 2, 1);
  const Loop face = Rectangle(0, 0, 8, 5), opening = Rectangle(2, 1, 4, 3);

  ChainOwner L{Record(large, 1)}, S{Record(small, 2)}, H{Record(horizontal, 3)}, V{Record(vertical, 4)};
  ChainOwner A{Record(left, 5)}, B{Record(right, 6)};
  ChainOwner hole{CutHole(L.first, S.first)};
  ChainOwner ends{Taken(SubtractPolygon(H.first, V.first), &H)};
  ChainOwner whole{Taken(SubtractPolygon(A.first, B.first), &A)};
  const std::vector<Loop> faceTriangles = Triangulated({face, opening});

  const auto answers = AskShapely({"area " + Rings({large, small}), "pieces " + Rings({horizontal, vertical}),
                                   "area " + Rings({face, opening})});
  ASSERT_EQ(answers.size(), 3u);

  const std::vector<Loop> holeTriangles = Loops(hole.first);
  EXPECT_NEAR(TotalArea(holeTriangles), answers[0][0], 1e-9 * answers[0][0]);
  for (const Loop& t : holeTriangles) EXPECT_FALSE(Inside(Centroid(t), small)) << "a triangle across the hole";

  const std::vector<Loop> endLoops = Loops(ends.first);
  ASSERT_EQ(endLoops.size(), 2u);
  std::vector<double> endAreas{std::fabs(AreaXY(endLoops[0])), std::fabs(AreaXY(endLoops[1]))};
  std::sort(endAreas.begin(), endAreas.end());
  ASSERT_EQ(answers[1].size(), 2u);
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(endAreas[std::size_t(i)], answers[1][std::size_t(i)], 1e-9);

  const std::vector<Loop> wholeLoops = Loops(whole.first);
  ASSERT_EQ(wholeLoops.size(), 1u);
  EXPECT_NEAR(std::fabs(AreaXY(wholeLoops[0])), 1.0, 1e-12);

  EXPECT_NEAR(TotalArea(faceTriangles), answers[2][0], 1e-9 * answers[2][0]);
  for (const Loop& t : faceTriangles) EXPECT_FALSE(Inside(Centroid(t), opening)) << "a triangle across the opening";
}

TEST(ShadowGeometry, ACoverSharingAnEdgeWithinRoundingLeavesThePieceInside) {
  // The cover's left and top edges lie within 1e-15 of the subject's: the clips along them make
  // edges so short that the plane equation alone would put a later crossing off its edge.
  const Loop p{{6.8659524829716405, 11.096695588665074, 1}, {9.3983028997752314, 11.096695588665073, 1},
               {9.3983028997752314, 9.6985131635734003, 1}, {6.8659524829716405, 9.6985131635734003, 1}};
  const Loop q{{6.8659524829716396, 9.4066262154149793, 2}, {6.8659524829716396, 11.096695588665073, 2},
               {8.5479708151362885, 11.096695588665073, 2}, {8.5479708151362885, 9.4066262154149793, 2}};
  ChainOwner P{Record(p, 1)}, Q{Record(q, 2)};
  ChainOwner pieces{Taken(SubtractPolygon(P.first, Q.first), &P)};
  const double expected = (9.3983028997752314 - 8.5479708151362885) * (11.096695588665074 - 9.6985131635734003);
  EXPECT_NEAR(TotalArea(Loops(pieces.first)), expected, 1e-12);
}

TEST(ShadowGeometry, ADifferenceKeepsTheThinTriangleALineOfTheCoverCutsOffPastItsCorner) {
  // The cover's corner lies 0.0009 inside the subject's right edge. The line of the cover's edge
  // leaving that corner runs on past it and parts off a triangle whose two corners on the line
  // y = 2 lie 0.0009 apart: closer than cleaning allows a triangle, yet part of what is left.
  if (!vltest::HaveShapely()) GTEST_SKIP() << "python3-shapely is not installed";
  const Loop p = Rectangle(0, 0, 10, 10);
  const Loop q{{9.9991, 2, 1}, {9, -5, 1}, {20, -5, 1}, {20, 2, 1}};
  ChainOwner P{Record(p, 1)}, Q{Record(q, 2)};
  ChainOwner pieces{Taken(SubtractPolygon(P.first, Q.first), &P)};
  const auto answers = AskShapely({"diff " + Coordinates(p) + "|" + Coordinates(q)});
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_NEAR(TotalArea(Loops(pieces.first)), answers[0][0], 1e-9 * answers[0][0]);
}

TEST(ShadowGeometry, AVerticalFaceIsTriangulatedInItsOwnPlane) {
  const Loop wall{{0, 0, 0}, {0, 4, 0}, {0, 4, 3}, {0, 2, 4}, {0, 0, 3}};
  const std::vector<Loop> triangles = Triangulated({wall}, {1, 0, 0});
  ASSERT_EQ(triangles.size(), 3u);
  double area = 0;
  for (const Loop& t : triangles) {
    for (const Vector3d& p : t) EXPECT_NEAR(p.x, 0.0, 1e-12);
    const Vector3d u{t[1].y - t[0].y, t[1].z - t[0].z, 0}, v{t[2].y - t[0].y, t[2].z - t[0].z, 0};
    area += std::fabs(u.x * v.y - u.y * v.x) / 2;
  }
  EXPECT_NEAR(area, 4 * 3 + 4 * 1 / 2.0, 1e-12);
}

// ---- Random cases ----

// A star-shaped outline round the origin (radii 5 to 10, no corner within 1 degree of straight)
// and up to three small holes well inside it, apart from each other.
std::vector<Loop> RandomPolygonWithHoles(std::mt19937* random) {
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Loop> loops;
  while (true) {
    const int n = 6 + int(unit(*random) * 35);  // 6 to 40
    Loop outer;
    for (int k = 0; k < n; ++k) {
      const double a = 2 * M_PI * (k + 0.45 * (unit(*random) - 0.5)) / n;
      const double r = 5 + 5 * unit(*random);
      outer.push_back({r * std::cos(a), r * std::sin(a), 0});
    }
    bool straight = false;
    for (int k = 0; k < n && !straight; ++k) {
      const Vector3d& a = outer[std::size_t((k + n - 1) % n)];
      const Vector3d& b = outer[std::size_t(k)];
      const Vector3d& c = outer[std::size_t((k + 1) % n)];
      const double ux = a.x - b.x, uy = a.y - b.y, vx = c.x - b.x, vy = c.y - b.y;
      const double angle = std::acos((ux * vx + uy * vy) / std::hypot(ux, uy) / std::hypot(vx, vy));
      straight = std::fabs(angle - M_PI) < M_PI / 180;
    }
    if (!straight) {
      loops.push_back(outer);
      break;
    }
  }
  const int holes = int(unit(*random) * 4);
  std::vector<Vector3d> centres;
  for (int h = 0; h < holes; ++h) {
    const double a = 2 * M_PI * unit(*random), d = 2.2 * unit(*random);
    const Vector3d c{d * std::cos(a), d * std::sin(a), 0};
    bool clear = true;
    for (const Vector3d& o : centres) clear = clear && std::hypot(c.x - o.x, c.y - o.y) > 1.7;
    if (!clear) continue;
    centres.push_back(c);
    const int m = 3 + int(unit(*random) * 6);
    Loop hole;
    for (int k = 0; k < m; ++k) {
      const double b = 2 * M_PI * (k + 0.3 * (unit(*random) - 0.5)) / m;
      const double r = 0.3 + 0.5 * unit(*random);
      hole.push_back({c.x + r * std::cos(b), c.y + r * std::sin(b), 0});
    }
    loops.push_back(hole);
  }
  return loops;
}

TEST(ShadowGeometry, RandomPolygonsWithHolesTriangulateToTheirArea) {
  if (!vltest::HaveShapely()) GTEST_SKIP() << "python3-shapely is not installed";
  struct Case {
    unsigned seed;
    std::vector<Loop> loops;
    std::vector<Loop> triangles;
  };
  std::vector<Case> cases;
  std::vector<std::string> queries;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    std::mt19937 random(seed);
    Case c{seed, RandomPolygonWithHoles(&random), {}};
    c.triangles = Triangulated(c.loops);
    std::string tris;
    for (const Loop& t : c.triangles) tris += Coordinates(t) + "|";
    queries.push_back("area " + Rings(c.loops));
    queries.push_back("cover " + Rings(c.loops) + "#" + tris);
    cases.push_back(std::move(c));
  }
  const auto answers = AskShapely(queries);
  ASSERT_EQ(answers.size(), queries.size());
  int stopped = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const double expected = answers[2 * i][0];
    const double sum = TotalArea(c.triangles);
    for (const Loop& t : c.triangles) EXPECT_GT(AreaXY(t), 0.0) << "seed " << c.seed << ": a clockwise triangle";
    if (std::fabs(sum - expected) <= 1e-9 * expected) continue;
    // The ear clipping may stop early: what it found must still be disjoint and inside.
    ++stopped;
    std::printf("seed %u: the triangulation stopped with %.6f of %.6f\n", c.seed, sum, expected);
    EXPECT_LT(sum, expected) << "seed " << c.seed;
    EXPECT_NEAR(answers[2 * i + 1][0], sum, 1e-9 * expected) << "seed " << c.seed << ": triangles overlap";
    EXPECT_NEAR(answers[2 * i + 1][1], 0.0, 1e-9 * expected) << "seed " << c.seed << ": triangles outside";
  }
  EXPECT_LT(stopped, 20);
}

TEST(ShadowGeometry, RandomConvexDifferencesMatchTheIndependentLibrary) {
  if (!vltest::HaveShapely()) GTEST_SKIP() << "python3-shapely is not installed";
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  auto convex = [&](double cx, double cy) {
    const int n = 3 + int(unit(random) * 8);
    std::vector<double> angles;
    for (int k = 0; k < n; ++k) angles.push_back(2 * M_PI * unit(random));
    std::sort(angles.begin(), angles.end());
    Loop loop;
    const double r = 1 + 2 * unit(random);
    for (double a : angles) loop.push_back({cx + r * std::cos(a), cy + r * std::sin(a), 0});
    return loop;
  };
  std::vector<std::pair<Loop, Loop>> pairs;
  std::vector<std::string> queries;
  for (int i = 0; i < 150; ++i) {
    Loop p = convex(0, 0), q = convex(4 * unit(random) - 2, 4 * unit(random) - 2);
    if (std::fabs(AreaXY(p)) < 0.05 || std::fabs(AreaXY(q)) < 0.05) continue;
    queries.push_back("diff " + Coordinates(p) + "|" + Coordinates(q));
    pairs.emplace_back(p, q);
  }
  const auto answers = AskShapely(queries);
  ASSERT_EQ(answers.size(), pairs.size());
  const long live = PortLiveHandleCount();
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    ChainOwner p{Record(pairs[i].first, 1)}, q{Record(pairs[i].second, 2)};
    if (!CleanPolygon(p.first) || !CleanPolygon(q.first)) continue;
    ChainOwner pieces{Taken(SubtractPolygon(p.first, q.first), &p)};
    EXPECT_NEAR(TotalArea(Loops(pieces.first)), answers[i][0], 1e-9 * std::max(1.0, answers[i][0])) << "pair " << i;
  }
  EXPECT_EQ(PortLiveHandleCount(), live);
}

}  // namespace

namespace {

TEST(ShadowGeometry, ASplitWithoutMemoryForItsPiecesAnswersNoneAndLeaksNothing) {
  const Loop flat = Rectangle(0, 0, 4, 4, 1);
  const Loop tilted{{1, 1, 0}, {3, 1, 2}, {3, 3, 2}, {1, 3, 0}};
  const Vector3d slope{-1 / std::sqrt(2.0), 0, 1 / std::sqrt(2.0)};
  ChainOwner p{Record(flat, 1)}, q{Record(tilted, 2, slope)};
  const long live = PortLiveHandleCount();
  int none = 0;
  for (long allowed = 0; allowed < 200; ++allowed) {
    ShadowPolygonHandle pieces = nullptr;
    bool threw = false;
    {
      vltest::FailingAllocations failing(allowed);
      try {
        pieces = SplitByPolygonPlane(p.first, q.first);
      } catch (const DETException& e) {
        threw = true;
        EXPECT_EQ(e.GetCode(), kDEErrorNotEnoughMemory);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
    }
    if (!threw && !pieces) ++none;
    const std::size_t count = Loops(pieces).size();
    DisposeShadowChain(pieces);
    EXPECT_EQ(PortLiveHandleCount(), live) << allowed;
    if (!threw && count == 2) break;
  }
  EXPECT_GT(none, 0) << "a piece's points or cut list failing answers no pieces";
}

// ---- The pass ----

ShadowPolygonHandle Face(const Loop& points, Vector3d normal, SInt16 face) {
  ShadowPolygonHandle r = NewShadowPolygon();
  Handle block = PortAllocHandle(Size(points.size() * sizeof(Vector3d)));
  std::copy(points.begin(), points.end(), reinterpret_cast<Vector3d*>(*block));
  (*r)->points = block;
  (*r)->pointCount = SInt16(points.size());
  const double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
  (*r)->normal = {normal.x / length, normal.y / length, normal.z / length};
  (*r)->faceIndex = face;
  return r;
}

// Runs the pass over the faces (a caster of their own) and gives each face's lit area seen from
// the sun: the areas of the pieces the pass left of it, summed.
void LitAreasAfterPass(const std::vector<ShadowPolygonHandle>& faces, std::map<SInt16, double>* areas) {
  auto* caster = new CShadowCaster;
  for (ShadowPolygonHandle face : faces) caster->AddPolygon(face);
  const bool finished = caster->CompareAll();
  for (ShadowPolygonHandle r = caster->polygons; r; r = reinterpret_cast<ShadowPolygonHandle>((*r)->next))
    (*areas)[(*r)->faceIndex] += std::fabs(AreaXY(Loop(ShadowPoints(r), ShadowPoints(r) + (*r)->pointCount)));
  caster->Dispose();
  ASSERT_TRUE(finished);
}

TEST(ShadowPass, AFaceStandingOnALowerOneStaysLitThoughTheLowerReachesUnderItsFoot) {
  // Seen from the sun (straight up), a slope rising toward +y and a face leaning back from its
  // foot on the slope's line y = 0. The slope starts 0.005 before that line, under the leaning
  // face, and lies behind that face's plane there by less than the plane tolerance: within the
  // tolerance either could be the nearer, but the exact sides say the leaning face is.
  std::map<SInt16, double> lit;
  ASSERT_NO_FATAL_FAILURE(
      LitAreasAfterPass({Face({{0, -0.005, -0.0025}, {4, -0.005, -0.0025}, {4, 4, 2}, {0, 4, 2}}, {0, -0.5, 1}, 1),
                         Face({{0, 0, 0}, {4, 0, 0}, {4, -1, 1}, {0, -1, 1}}, {0, 1, 1}, 2)},
                        &lit));
  EXPECT_NEAR(lit[2], 4.0, 1e-9) << "the leaning face";
  EXPECT_NEAR(lit[1], 16.0, 1e-9) << "the slope";
}

TEST(ShadowPass, AFaceWhollyAboveAnotherCoversItThoughEachReachesThroughTheOthersPlane) {
  // Seen from the sun (straight up), a steep face B (z = 2x - 3, up to z = 1) and a face A above it
  // (z from 1.1 to 1.9) overlapping it over 1 by 2. Each reaches through the other's plane, so no
  // plane test orders them; A, lying wholly above B's top, still covers it.
  std::map<SInt16, double> lit;
  ASSERT_NO_FATAL_FAILURE(
      LitAreasAfterPass({Face({{1, 1, 1.1}, {3, 1, 1.1}, {3, 3, 1.9}, {1, 3, 1.9}}, {0, -0.4, 1}, 1),
                         Face({{0, 0, -3}, {2, 0, 1}, {2, 4, 1}, {0, 4, -3}}, {-2, 0, 1}, 2)},
                        &lit));
  EXPECT_NEAR(lit[1], 4.0, 1e-9) << "the face above";
  EXPECT_NEAR(lit[2], 6.0, 1e-9) << "the face below";
}

TEST(ShadowPass, AGroundUnderManySmallCoversKeepsItsAreaLessTheirs) {
  // The ground is far wider than the search grid's cells, so the pass cuts it into tiles first;
  // each cover then cuts a hole into a tile or a piece of one.
  auto* caster = new CShadowCaster;
  caster->AddPolygon(Face(Rectangle(0, 0, 100, 100), {0, 0, 1}, 1));
  std::mt19937 random(69);
  std::uniform_real_distribution<double> offset(0.0, 0.9), height(1.0, 5.0);
  for (int i = 0; i < 50; ++i)
    for (int j = 0; j < 50; ++j) {
      const double x = 2 * i + offset(random), y = 2 * j + offset(random);
      caster->AddPolygon(Face(Rectangle(x, y, x + 1, y + 1, height(random)), {0, 0, 1}, 2));
    }
  ASSERT_TRUE(caster->CompareAll());
  double ground = 0, covers = 0;
  long groundPieces = 0;
  for (ShadowPolygonHandle r = caster->polygons; r; r = reinterpret_cast<ShadowPolygonHandle>((*r)->next)) {
    const double area = std::fabs(AreaXY(Loop(ShadowPoints(r), ShadowPoints(r) + (*r)->pointCount)));
    if ((*r)->faceIndex == 1) {
      ground += area;
      ++groundPieces;
    } else {
      covers += area;
    }
  }
  // Nothing is lost, not even the thin triangles that the differences part off along the lines
  // of the covers' edges (dropping those lost 2e-4 here).
  EXPECT_NEAR(covers, 2500.0, 1e-9 * 2500);
  EXPECT_NEAR(ground, 7500.0, 1e-9 * 7500);
  EXPECT_GT(groundPieces, 1);
  caster->Dispose();
}

// ---- The pass against the independent library ----

// A face in world coordinates: its outline and outward normal.
struct WorldFace {
  Loop outline;
  Vector3d normal;
};

Vector3d Unit(const Vector3d& v) {
  const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / l, v.y / l, v.z / l};
}

// The face with the outline's normal (its loop turning counter-clockwise seen from outside).
WorldFace Quad(const Loop& outline) {
  const Vector3d u{outline[1].x - outline[0].x, outline[1].y - outline[0].y, outline[1].z - outline[0].z};
  const Vector3d v{outline[2].x - outline[0].x, outline[2].y - outline[0].y, outline[2].z - outline[0].z};
  return {outline, Unit({u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x})};
}

void AddBox(std::vector<WorldFace>* faces, Vector3d lo, Vector3d hi) {
  const Vector3d c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                         {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  const int loops[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  for (const auto& loop : loops) faces->push_back(Quad({c[loop[0]], c[loop[1]], c[loop[2]], c[loop[3]]}));
}

Vector3d Sun(double heightDegrees, double azimuthDegrees) {
  const double h = heightDegrees * M_PI / 180, a = azimuthDegrees * M_PI / 180;
  return {std::cos(h) * std::cos(a), std::cos(h) * std::sin(a), std::sin(h)};
}

// Runs the pass over the faces turned toward the sun and compares each one's lit area seen from the
// sun with the independent library's: the face less, for every other face it overlaps, the part of
// the overlap where that face lies nearer the sun (bench/shadow_lit_areas.py).
// Cleaning may move a piece's corner by up to its tolerance: with `cleaned`, each face may differ by
// that tolerance times the length of its outline seen from the sun. With `total`, only the sum over
// the faces is compared: nothing lit twice, nothing left dark that no face covers.
void ExpectLitAreasOfTheLibrary(const std::vector<WorldFace>& faces, const Vector3d& sun, const std::string& scene,
                                bool cleaned = false, bool total = false) {
  SCOPED_TRACE(scene);
  Matrix4d frame;
  CShadowCaster::SunFrameMatrix(sun, &frame);
  std::vector<ShadowPolygonHandle> records;
  std::vector<std::string> lines;
  std::vector<SInt16> handed;
  std::vector<double> allowed;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    Vector3d n;
    TransformPoint3x4(&frame, &faces[i].normal, &n);
    if (!(n.z > 1e-6)) continue;
    Loop points;
    std::ostringstream line;
    line.precision(17);
    line << n.x << " " << n.y << " " << n.z;
    for (const Vector3d& p : faces[i].outline) {
      Vector3d q;
      TransformPoint3x4(&frame, &p, &q);
      points.push_back(q);
      line << " " << q.x << " " << q.y << " " << q.z;
    }
    lines.push_back(line.str());
    handed.push_back(SInt16(i));
    double outline = 0;
    for (std::size_t k = 0; k < points.size(); ++k)
      outline += std::hypot(points[(k + 1) % points.size()].x - points[k].x,
                            points[(k + 1) % points.size()].y - points[k].y);
    allowed.push_back(cleaned ? kShadowCleanTolerance * outline : 0.0);
    records.push_back(Face(points, n, SInt16(i)));
  }
  std::map<SInt16, double> lit;
  ASSERT_NO_FATAL_FAILURE(LitAreasAfterPass(records, &lit));
  const std::string root = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string();
  const std::vector<std::vector<double>> answers = vltest::RunPythonOnLines(
      "import sys\n"
      "sys.path.insert(0, '" + root + "/bench')\n"
      "from shadow_lit_areas import lit_of_lines\n"
      "out = open(sys.argv[2], 'w')\n"
      "for area in lit_of_lines(open(sys.argv[1]).read().splitlines()):\n"
      "    out.write('%.17g\\n' % area)\n",
      lines);
  ASSERT_EQ(answers.size(), handed.size());
  double litSum = 0, wantSum = 0, allowedSum = 0;
  for (std::size_t k = 0; k < handed.size(); ++k) {
    ASSERT_EQ(answers[k].size(), 1u);
    const double want = answers[k][0];
    litSum += lit[handed[k]];
    wantSum += want;
    allowedSum += allowed[k];
    if (!total) {
      EXPECT_NEAR(lit[handed[k]], want, std::max(allowed[k], 1e-9 * std::max(1.0, want))) << "face " << handed[k];
    }
  }
  if (total) {
    EXPECT_NEAR(litSum, wantSum, allowedSum + 1e-9 * std::max(1.0, wantSum));
  }
}

TEST(ShadowPass, LitAreasMatchTheIndependentLibrary) {
  if (!vltest::HaveShapely()) GTEST_SKIP() << "python3-shapely is not installed";
  const std::vector<WorldFace> ground{Quad({{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}})};
  {
    // Faces in one plane: the first handed over covers the second.
    std::vector<WorldFace> faces = ground;
    AddBox(&faces, {0, 0, 0}, {2, 2, 2});
    AddBox(&faces, {0, 0, 0}, {2, 2, 2});
    ExpectLitAreasOfTheLibrary(faces, Sun(40, 45), "the same box twice");
  }
  {
    // The planes cross: each face is nearer on its own side of the line where they meet.
    std::vector<WorldFace> faces = ground;
    faces.push_back(Quad({{0, 0, 1}, {4, 0, 1}, {4, 4, 1}, {0, 4, 1}}));
    faces.push_back(Quad({{1, 1, 0}, {3, 1, 0.3}, {3, 3, 2}, {1, 3, 1.7}}));
    ExpectLitAreasOfTheLibrary(faces, Sun(70, 30), "a tilted face piercing another");
  }
  {
    // The middle top is dark under the two higher ones together; the ground below it then takes
    // its share from them.
    std::vector<WorldFace> faces = ground;
    AddBox(&faces, {2, 2, 0.5}, {4, 4, 1});
    AddBox(&faces, {1.5, 1.5, 1.8}, {3, 4.5, 2});
    AddBox(&faces, {3, 1.5, 1.8}, {4.5, 4.5, 2});
    ExpectLitAreasOfTheLibrary(faces, Sun(80, 20), "a face dark only under several covers");
  }
}

// Boxes that pierce each other under random suns. A face reaching through another's plane by less
// than the plane tolerance is taken as lying wholly on its side, so a thin strip along such a
// crossing may go to either face: the scenes' lit areas are compared as totals.
TEST(ShadowPass, NothingIsLitTwiceOrLostAmongPiercingBoxes) {
  if (!vltest::HaveShapely()) GTEST_SKIP() << "python3-shapely is not installed";
  const std::vector<WorldFace> ground{Quad({{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}})};
  std::mt19937 random(87);
  std::uniform_real_distribution<double> place(0, 8), size(0.5, 3), base(0, 2), height(25, 75), turn(0, 360);
  for (int scene = 0; scene < 6; ++scene) {
    std::vector<WorldFace> faces = ground;
    for (int b = 0; b < 12; ++b) {
      const Vector3d lo{place(random), place(random), b % 3 == 0 ? 0.0 : base(random)};
      AddBox(&faces, lo, {lo.x + size(random), lo.y + size(random), lo.z + size(random)});
    }
    // Boxes that pierce each other, and faces that reach through each other's planes.
    ExpectLitAreasOfTheLibrary(faces, Sun(height(random), turn(random)), "random boxes " + std::to_string(scene), true,
                               true);
  }
}

}  // namespace
