// The face triangulator against figures cut by hand, triangle for triangle and in order, and
// against what every cut must keep whatever the rule: n + 2c - 4 triangles of the face's own points,
// none turned over, none outside the face or in a hole, their areas summing to the face's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "geometry/D3Triangulation.h"

using namespace vlgeometry;

namespace {

// ---- Faces ----

struct N {
  float x, y;
  std::uint32_t point;
};
using Ring = std::vector<N>;
using Tri = std::vector<std::uint32_t>;  // point indices in node order

double Area2(const Ring& r) {
  double s = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const N& p = r[i];
    const N& q = r[(i + 1) % r.size()];
    s += double(p.x) * q.y - double(q.x) * p.y;
  }
  return s;
}

// ---- Running the triangulator ----

struct Face {
  Ring outer;
  std::vector<Ring> holes;
  int orientation = 1;
};

// Point indices run through the face: the outer contour's first, then each hole's.
Face MakeFace(const std::vector<std::vector<std::pair<float, float>>>& contours, int orientation) {
  Face f;
  f.orientation = orientation;
  std::uint32_t index = 0;
  for (std::size_t c = 0; c < contours.size(); ++c) {
    Ring r;
    for (auto [x, y] : contours[c]) r.push_back({x, y, index++});
    if (c == 0)
      f.outer = r;
    else
      f.holes.push_back(r);
  }
  return f;
}

std::vector<Tri> Actual(const Face& f, bool* ok = nullptr) {
  ContourPool pool;
  ContourPolygon outer;
  outer.orientation = f.orientation;
  for (const N& n : f.outer) pool.Append(outer, n.x, n.y, n.point);
  std::vector<ContourPolygon> holes;
  for (const Ring& h : f.holes) {
    ContourPolygon hole;
    for (const N& n : h) pool.Append(hole, n.x, n.y, n.point);
    holes.push_back(hole);
  }
  std::vector<ContourPolygon> triangles;
  const bool done = Triangulate(pool, outer, triangles, holes);
  if (ok) *ok = done;
  std::vector<Tri> out;
  for (const ContourPolygon& t : triangles) {
    Tri tri;
    for (std::uint32_t node : pool.NodesOf(t)) tri.push_back(pool.Node(node).point);
    out.push_back(tri);
  }
  return out;
}

std::vector<std::pair<float, float>> AllPoints(const Face& f) {
  std::vector<std::pair<float, float>> pts;
  for (const N& n : f.outer) pts.push_back({n.x, n.y});
  for (const Ring& h : f.holes)
    for (const N& n : h) pts.push_back({n.x, n.y});
  return pts;
}

double TriArea2(const Face& f, const Tri& t) {
  const auto pts = AllPoints(f);
  const auto [ax, ay] = pts[t[0]];
  const auto [bx, by] = pts[t[1]];
  const auto [cx, cy] = pts[t[2]];
  return (double(bx) - ax) * (double(cy) - ay) - (double(by) - ay) * (double(cx) - ax);
}

bool HasEdge(const std::vector<Tri>& tris, std::uint32_t p, std::uint32_t q) {
  for (const Tri& t : tris)
    for (std::size_t i = 0; i < t.size(); ++i) {
      const std::uint32_t a = t[i], b = t[(i + 1) % t.size()];
      if ((a == p && b == q) || (a == q && b == p)) return true;
    }
  return false;
}

std::size_t TotalVertices(const Face& f) {
  std::size_t n = f.outer.size();
  for (const Ring& h : f.holes) n += h.size();
  return n;
}

// Whether a point lies inside a contour (crossings of a ray to +x).
bool Inside(const Ring& r, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
    const double xi = r[i].x, yi = r[i].y, xj = r[j].x, yj = r[j].y;
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// What every cut of a face keeps: n + 2c - 4 triangles of its own points; each turning the face's
// way (or flat, at a straight corner); each inside the outer contour and outside the holes; their
// areas summing to the face's, so that none overlaps another; each contour edge in one triangle.
void ExpectSoundCut(const Face& f, const std::vector<Tri>& tris) {
  const std::size_t n = TotalVertices(f);
  ASSERT_EQ(tris.size(), n + 2 * (1 + f.holes.size()) - 4);
  const auto pts = AllPoints(f);
  const int sign = f.orientation < 0 ? -1 : 1;
  double faceArea = sign * Area2(f.outer);
  for (const Ring& h : f.holes) faceArea -= std::abs(Area2(h));
  const double tolerance = 1e-4 * std::abs(faceArea);
  double sum = 0;
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
  for (const Tri& t : tris) {
    ASSERT_EQ(t.size(), 3u);
    for (std::uint32_t k : t) ASSERT_LT(k, n);
    const double area = sign * TriArea2(f, t);
    EXPECT_GE(area, -tolerance) << "a triangle turned over: " << t[0] << " " << t[1] << " " << t[2];
    sum += area;
    for (std::size_t i = 0; i < 3; ++i) ++edges[{t[i], t[(i + 1) % 3]}];
    if (area <= tolerance) continue;
    const double cx = (double(pts[t[0]].first) + pts[t[1]].first + pts[t[2]].first) / 3;
    const double cy = (double(pts[t[0]].second) + pts[t[1]].second + pts[t[2]].second) / 3;
    EXPECT_TRUE(Inside(f.outer, cx, cy)) << "a triangle outside the face: " << t[0] << " " << t[1] << " " << t[2];
    for (const Ring& h : f.holes)
      EXPECT_FALSE(Inside(h, cx, cy)) << "a triangle in a hole: " << t[0] << " " << t[1] << " " << t[2];
  }
  EXPECT_NEAR(sum, faceArea, tolerance);
  // Each contour edge, run the face's way (holes against it), in exactly one triangle.
  auto contourEdges = [&](const Ring& r) {
    for (std::size_t i = 0; i < r.size(); ++i) {
      const std::uint32_t p = r[i].point, q = r[(i + 1) % r.size()].point;
      const int forward = edges.count({p, q}) ? edges.at({p, q}) : 0;
      const int backward = edges.count({q, p}) ? edges.at({q, p}) : 0;
      EXPECT_EQ(forward + backward, 1) << "contour edge " << p << "-" << q;
    }
  };
  contourEdges(f.outer);
  for (const Ring& h : f.holes) contourEdges(h);
}

// ---- Cases ----

TEST(Triangulation, TurnTestsTreatTurnsWithinAHundredthOfADegreeAsStraight) {
  auto turnOf = [](double degrees) {
    const double r = degrees * 3.14159265358979323846 / 180;
    return TurnDirection({0, 0}, {100, 0}, {100 + 100 * std::cos(r), 100 * std::sin(r)}, gTurnTolerance);
  };
  EXPECT_EQ(turnOf(0.0099), 0);
  EXPECT_EQ(turnOf(-0.0099), 0);
  EXPECT_EQ(turnOf(0.02), 1);
  EXPECT_EQ(turnOf(-0.02), -1);
  // A spike turning back by nearly 180 degrees is as straight as a line.
  EXPECT_EQ(turnOf(180 - 0.0099), 0);
  EXPECT_EQ(turnOf(90), 1);
  // A zero vector is parallel to everything; with no tolerance the exact sign counts.
  EXPECT_EQ(TurnSign({0, 0}, {1, 0}, gTurnTolerance), 0);
  EXPECT_EQ(TurnSign({1, 0}, {1, 1e-9}, 0), 1);
}

TEST(Triangulation, SegmentClassesAlongTheLine) {
  struct Case {
    Vector2 w;
    int code;
  };
  // The segment runs from (0,0) to (10,0).
  const Case cases[] = {{{-5, 0}, -2}, {{15, 0}, 2}, {{0, 0}, -1}, {{10, 0}, 1}, {{5, 0}, 0}, {{5, 1}, 3}, {{5, -1}, -3}};
  for (const Case& c : cases) {
    const SegmentClass k = ClassifyAgainstSegment(c.w, {0, 0}, {10, 0}, gTurnTolerance);
    EXPECT_EQ(k.code, c.code) << c.w.x << "," << c.w.y;
  }
  EXPECT_DOUBLE_EQ(DistanceToLine({3, 4}, {0, 0}, {10, 0}), 4);
}

// Figures cut by hand as the rule says: the first degenerate corner is cut off; else the first
// convex corner is joined to the vertex inside its corner triangle farthest from the base, a hole's
// vertex bridged, or the ear cut when there is none; the piece cut off is triangulated first. An
// ear at the list's first node leaves the rest as the piece and the ear (first, next, last) after it.
TEST(Triangulation, FacesAreCutAsWorkedByHand) {
  struct Case {
    const char* what;
    Face face;
    std::vector<Tri> expected;
  };
  const Case cases[] = {
      // Every corner convex, no vertex inside a corner triangle: ears from the first node on.
      {"convex hexagon", MakeFace({{{0, 0}, {4, 0}, {6, 3}, {4, 6}, {0, 6}, {-2, 3}}}, 1),
       {{3, 4, 5}, {2, 3, 5}, {1, 2, 5}, {0, 1, 5}}},
      {"clockwise convex", MakeFace({{{0, 0}, {0, 6}, {4, 6}, {6, 3}, {4, 0}}}, -1), {{2, 3, 4}, {1, 2, 4}, {0, 1, 4}}},
      // Corner 1 is straight: cut first, then the square from corner 0.
      {"square with a collinear vertex", MakeFace({{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}}, 1),
       {{0, 1, 2}, {2, 3, 4}, {0, 2, 4}}},
      // Corner 0's triangle (base y = 10) holds 2 at 6 from the base and 4 at 4: diagonal 0-2; then
      // corner 0 of (0 2 3 4 5) holds only 4 (3 lies beyond the base): diagonal 0-4.
      {"concave zigzag", MakeFace({{{0, 0}, {10, 10}, {3, 4}, {0, 12}, {-3, 6}, {-10, 10}}}, 1),
       {{0, 1, 2}, {2, 3, 4}, {0, 2, 4}, {0, 4, 5}}},
      // The hole lies in corner 0's triangle: bridged from 0 to its farthest vertex 4, giving
      // (0 4 5 6 7 4 0 1 2 3); its ears are then cut at 4, 5, the second 4, 0 and 7, and the rest
      // from 6.
      {"square with a hole in the first corner",
       MakeFace({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{2, 2}, {2, 4}, {4, 4}, {4, 2}}}, 1),
       {{7, 4, 0}, {7, 0, 1}, {6, 7, 1}, {1, 2, 3}, {6, 1, 3}, {5, 6, 3}, {4, 5, 3}, {0, 4, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Tri> actual = Actual(c.face);
    EXPECT_EQ(actual, c.expected);
    ExpectSoundCut(c.face, actual);
  }
}

TEST(Triangulation, FacesOfEveryShapeAreCutSoundly) {
  struct Case {
    const char* what;
    Face face;
  };
  const Case cases[] = {
      {"hole in a later corner",
       MakeFace({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{7, 7}, {7, 9}, {9, 9}, {9, 7}}}, 1)},
      {"two holes", MakeFace({{{0, 0}, {20, 0}, {20, 10}, {0, 10}},
                              {{2, 2}, {2, 8}, {8, 8}, {8, 2}},
                              {{12, 2}, {12, 8}, {18, 8}, {18, 2}}},
                             1)},
      {"hole wound like the outer contour",
       MakeFace({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{3, 3}, {6, 3}, {6, 6}, {3, 6}}}, 1)},
      {"clockwise face with a hole",
       MakeFace({{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{3, 3}, {6, 3}, {6, 6}, {3, 6}}}, -1)},
      {"L shape", MakeFace({{{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}}, 1)},
      {"U shape", MakeFace({{{0, 0}, {12, 0}, {12, 10}, {8, 10}, {8, 4}, {4, 4}, {4, 10}, {0, 10}}}, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectSoundCut(c.face, Actual(c.face));
  }
}

TEST(Triangulation, ConvexPolygonIsCutIntoEarsAlongTheContour) {
  const Face f = MakeFace({{{0, 0}, {4, 0}, {6, 3}, {4, 6}, {0, 6}, {-2, 3}}}, 1);
  const std::vector<Tri> tris = Actual(f);
  ASSERT_EQ(tris.size(), 4u);
  for (const Tri& t : tris) {
    bool contour = false;
    for (std::size_t i = 0; i < 3; ++i) {
      const std::uint32_t a = t[i], b = t[(i + 1) % 3];
      contour = contour || (b == (a + 1) % 6) || (a == (b + 1) % 6);
    }
    EXPECT_TRUE(contour);
    EXPECT_GT(TriArea2(f, t), 0);
  }
}

TEST(Triangulation, CollinearVertexIsCutFirstAsAZeroAreaTriangle) {
  const Face f = MakeFace({{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}}, 1);
  const std::vector<Tri> tris = Actual(f);
  ASSERT_EQ(tris.size(), 3u);
  EXPECT_EQ(tris[0], (Tri{0, 1, 2}));
  EXPECT_EQ(TriArea2(f, tris[0]), 0);
  EXPECT_GT(TriArea2(f, tris[1]), 0);
  EXPECT_GT(TriArea2(f, tris[2]), 0);
}

TEST(Triangulation, DiagonalGoesToTheReflexVertexFarthestFromTheCornersBase) {
  // Corner (0,0) with base y = 10 holds reflex vertices (3,4) at 6 and (-3,6) at 4 from it.
  const Face f = MakeFace({{{0, 0}, {10, 10}, {3, 4}, {0, 12}, {-3, 6}, {-10, 10}}}, 1);
  const std::vector<Tri> tris = Actual(f);
  ASSERT_FALSE(tris.empty());
  EXPECT_EQ(tris[0], (Tri{0, 1, 2}));
  EXPECT_TRUE(HasEdge(tris, 0, 2));
}

TEST(Triangulation, HolesAreBridgedFromTheCornerThatHoldsThem) {
  // A hole inside the first corner triangle is bridged at its vertex farthest from the base.
  const Face first = MakeFace({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{2, 2}, {2, 4}, {4, 4}, {4, 2}}}, 1);
  EXPECT_TRUE(HasEdge(Actual(first), 0, 4));
  // One outside that triangle waits for a later corner, here (10,0).
  const Face later = MakeFace({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{7, 7}, {7, 9}, {9, 9}, {9, 7}}}, 1);
  const std::vector<Tri> tris = Actual(later);
  for (std::uint32_t h = 4; h < 8; ++h) EXPECT_FALSE(HasEdge(tris, 0, h));
  EXPECT_TRUE(HasEdge(tris, 1, 4));
  for (const Tri& t : tris) EXPECT_GE(TriArea2(later, t), 0);
}

TEST(Triangulation, UndeterminedOrientationBridgesFirstVertexToEachHolesFirst) {
  const Face f =
      MakeFace({{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {-2, 5}}, {{3, 3}, {3, 6}, {6, 6}}, {{7, 7}, {7, 8}, {8, 8}}}, 0);
  const std::vector<Tri> tris = Actual(f);
  EXPECT_TRUE(HasEdge(tris, 0, 5));
  EXPECT_TRUE(HasEdge(tris, 0, 8));
  // Ears are cut at each polygon's first vertex only: the first ear holds the outer first.
  ASSERT_FALSE(tris.empty());
  EXPECT_NE(std::find(tris.back().begin(), tris.back().end(), 0u), tris.back().end());
}

TEST(Triangulation, ThreeNodesOrFewerGoOutUnchanged) {
  for (const Face& f : {MakeFace({{{0, 0}, {1, 0}, {2, 0}}}, 1), MakeFace({{{0, 0}, {1, 1}}}, 1),
                        MakeFace({{{5, 5}}}, -1), MakeFace({{{0, 0}, {0, 1}, {1, 0}}}, 1)}) {
    const std::vector<Tri> tris = Actual(f);
    ASSERT_EQ(tris.size(), 1u);
    Tri in;
    for (const N& n : f.outer) in.push_back(n.point);
    EXPECT_EQ(tris[0], in);
  }
}

// Star-shaped outer contours around the origin with square holes on a ring inside them.
// With midpoints, every third edge gets a vertex halfway along it: degenerate corners appear
// among the others and after cuts.
Face RandomFace(std::mt19937& rng, int holes, bool clockwise, bool midpoints = false) {
  std::uniform_real_distribution<float> radius(60, 100);
  std::uniform_int_distribution<int> count(3, 40);
  const int n = count(rng);
  std::vector<std::vector<std::pair<float, float>>> contours(1);
  std::vector<std::pair<float, float>> corners;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * 3.14159265358979323846 * i / n * (clockwise ? -1 : 1);
    const float r = radius(rng);
    corners.push_back({float(r * std::cos(a)), float(r * std::sin(a))});
  }
  for (int i = 0; i < n; ++i) {
    contours[0].push_back(corners[std::size_t(i)]);
    const auto next = corners[std::size_t((i + 1) % n)];
    if (midpoints && i % 3 == 0)
      contours[0].push_back({(corners[std::size_t(i)].first + next.first) / 2,
                             (corners[std::size_t(i)].second + next.second) / 2});
  }
  std::uniform_real_distribution<float> size(2, 8);
  for (int h = 0; h < holes; ++h) {
    const double a = 2 * 3.14159265358979323846 * h / std::max(holes, 1);
    const float cx = float(30 * std::cos(a)), cy = float(30 * std::sin(a)), s = size(rng);
    // Holes run against the outer contour.
    std::vector<std::pair<float, float>> sq = {{cx - s, cy - s}, {cx - s, cy + s}, {cx + s, cy + s}, {cx + s, cy - s}};
    if (clockwise) std::reverse(sq.begin(), sq.end());
    contours.push_back(sq);
  }
  return MakeFace(contours, clockwise ? -1 : 1);
}

TEST(Triangulation, RandomFacesAreCutSoundly) {
  std::mt19937 rng(98);
  for (int i = 0; i < 200; ++i) {
    const Face f = RandomFace(rng, i % 5, i % 2 == 1, i % 3 == 2);
    SCOPED_TRACE(i);
    ExpectSoundCut(f, Actual(f));
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(Triangulation, FacesAboveTheBoundAreRefused) {
  for (const std::uint32_t n : {kMaxTriangulatedVertices + 1, kMaxTriangulatedVertices}) {
    ContourPool pool;
    pool.Reserve(2 * n + 8);
    ContourPolygon outer;  // undetermined orientation: ears at the first vertex
    for (std::uint32_t i = 0; i < n; ++i) {
      const double a = 2 * 3.14159265358979323846 * i / n;
      pool.Append(outer, float(1000 * std::cos(a)), float(1000 * std::sin(a)), i);
    }
    std::vector<ContourPolygon> holes, triangles;
    const bool ok = Triangulate(pool, outer, triangles, holes);
    EXPECT_EQ(ok, n <= kMaxTriangulatedVertices);
    EXPECT_EQ(triangles.size(), ok ? n - 2 : 0u);
  }
}

}  // namespace

// A quadrilateral whose cut is known at once must be one the rule itself cuts at its first corner:
// no degenerate corner, the first corner the convex one taken, no partner for it; and the two
// triangles are then (1, 2, 3) and (0, 1, 3). Corners on a small grid give convex, reflex,
// straight, repeated and crossing quadrilaterals of both windings.
TEST(Triangulation, QuadrilateralsKnownAtOnceAreThoseTheRuleCutsAtTheFirstCorner) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coordinate(0, 4);
  int known = 0, unknown = 0;
  for (int i = 0; i < 4000; ++i) {
    std::vector<std::pair<float, float>> corners;
    for (int k = 0; k < 4; ++k) corners.push_back({float(coordinate(rng)), float(coordinate(rng))});
    for (int orientation : {1, -1, 0}) {
      const Face f = MakeFace({corners}, orientation);
      Vector2 p[4];
      for (int k = 0; k < 4; ++k) p[k] = {corners[std::size_t(k)].first, corners[std::size_t(k)].second};
      if (!QuadEarAtFirst(p, orientation)) {
        ++unknown;
        continue;
      }
      ++known;
      SCOPED_TRACE(testing::Message() << "case " << i << " orientation " << orientation);
      ContourPool pool;
      ContourPolygon polygon;
      polygon.orientation = orientation;
      for (const N& n : f.outer) pool.Append(polygon, n.x, n.y, n.point);
      int hole = 0;
      EXPECT_EQ(FindDegenerateVertex(pool, polygon), kNoNode);
      ASSERT_EQ(FindConvexVertex(pool, polygon), polygon.first);
      EXPECT_EQ(FindDiagonalPartner(pool, polygon, polygon.first, {}, &hole), kNoNode);
      EXPECT_EQ(Actual(f), (std::vector<Tri>{{1, 2, 3}, {0, 1, 3}}));
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(known, 300);
  EXPECT_GT(unknown, 1000);
}
