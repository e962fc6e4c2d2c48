// The face triangulator against a plain recursive statement of its rule, written here over
// vectors, triangle for triangle and in order; and the properties users rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "geometry/D3Triangulation.h"

using namespace vlgeometry;

namespace {

// ---- The rule, recursively, over vectors ----

struct N {
  float x, y;
  std::uint32_t point;
};
using Ring = std::vector<N>;
using Tri = std::vector<std::uint32_t>;  // point indices in node order

Vector2 V(const N& n) { return {n.x, n.y}; }

int Turn(const N& p0, const N& p1, const N& p2) {
  const double ax = double(p1.x) - p0.x, ay = double(p1.y) - p0.y;
  const double bx = double(p2.x) - p1.x, by = double(p2.y) - p1.y;
  const double c = ax * by - ay * bx;
  const double t = double(gTurnTolerance);
  if (c * c <= (ax * ax + ay * ay) * (bx * bx + by * by) * t * t) return 0;
  return c > 0 ? 1 : -1;
}

struct Oracle {
  std::vector<Ring> holes;
  std::vector<Tri> out;

  static std::size_t Prev(const Ring& r, std::size_t i) { return (i + r.size() - 1) % r.size(); }
  static std::size_t Next(const Ring& r, std::size_t i) { return (i + 1) % r.size(); }

  // Code of w against segment p-q, as the rule states it.
  static int Code(const N& w, const N& p, const N& q, int* turn) {
    *turn = Turn(w, p, q);
    if (*turn) return 3 * *turn;
    const double d0x = double(p.x) - w.x, d0y = double(p.y) - w.y;
    const double d1x = double(q.x) - p.x, d1y = double(q.y) - p.y;
    const double ex = double(w.x) - q.x, ey = double(w.y) - q.y;
    if (d0x * d1x > 0 || d0y * d1y > 0) return -2;
    if (ex * d1x > 0 || ey * d1y > 0) return 2;
    if (w.x == p.x && w.y == p.y) return -1;
    if (w.x == q.x && w.y == q.y) return 1;
    return 0;
  }

  static bool Cone(const Ring& p, std::size_t v, const Ring& wr, std::size_t w, int o) {
    std::size_t vv = v, ww = w;
    bool s1 = true, s2 = true;
    for (;;) {
      int t1, t2;
      const int c1 = Code(wr[ww], p[Prev(p, vv)], p[vv], &t1);
      if (s1 && t1 == -o) return false;
      s1 = c1 >= -1 && c1 <= 1;
      const int c2 = Code(wr[ww], p[vv], p[Next(p, vv)], &t2);
      if (s2 && t2 == -o) return false;
      s2 = c2 >= -1 && c2 <= 1;
      if (t1 == o && t2 == o) return true;
      if (c1 == -2 || c1 == -1) {
        vv = Prev(p, vv);
      } else if (c2 == 2 || c2 == 1) {
        vv = Next(p, vv);
      } else {
        ww = Next(wr, ww);
        if (ww == w) return true;
      }
    }
  }

  void Run(Ring p, int o) {
    std::size_t v = 0;
    long partner = -1;
    int hole = -1;
    if (o == 0) {
      if (!holes.empty()) partner = 0, hole = 0;
    } else {
      long found = -1;
      for (std::size_t i = 0; i < p.size() && found < 0; ++i)
        if (Turn(p[Prev(p, i)], p[i], p[Next(p, i)]) == 0) found = long(i);
      if (found >= 0) {
        v = std::size_t(found);
      } else {
        for (std::size_t i = 0; i < p.size() && found < 0; ++i)
          if (Turn(p[Prev(p, i)], p[i], p[Next(p, i)]) == o) found = long(i);
        if (found >= 0) {
          v = std::size_t(found);
          const N a = p[Prev(p, v)], b = p[Next(p, v)];
          double best = -1;
          auto consider = [&](const Ring& r, int index) {
            for (std::size_t i = 0; i < r.size(); ++i) {
              const N& w = r[i];
              if ((index < 0 && i == v) || (w.x == a.x && w.y == a.y) || (w.x == b.x && w.y == b.y)) continue;
              if (Turn(w, b, a) == -o) continue;
              if (!Cone(p, v, r, i, o)) continue;
              const double d = DistanceToLine(V(w), V(b), V(a));
              if (d > best) best = d, partner = long(i), hole = index;
            }
          };
          for (std::size_t h = 0; h < holes.size(); ++h) consider(holes[h], int(h));
          consider(p, -1);
        }
      }
    }
    if (partner >= 0 && hole >= 0) {
      const Ring& h = holes[std::size_t(hole)];
      const auto w = std::size_t(partner);
      Ring q(p.begin(), p.begin() + long(v));
      q.push_back(p[v]);
      q.insert(q.end(), h.begin() + long(w), h.end());
      q.insert(q.end(), h.begin(), h.begin() + long(w));
      q.push_back(h[w]);
      q.insert(q.end(), p.begin() + long(v), p.end());
      holes.erase(holes.begin() + hole);
      Run(q, o);
      return;
    }
    if (p.size() > 3) {
      std::size_t a, b;
      if (partner < 0) {
        a = Prev(p, v), b = Next(p, v);
      } else {
        a = v, b = std::size_t(partner);
      }
      if (b < a) std::swap(a, b);
      Ring q(p.begin() + long(a), p.begin() + long(b));
      q.push_back(p[b]);
      Ring rest(p.begin(), p.begin() + long(a));
      rest.push_back(p[a]);
      rest.insert(rest.end(), p.begin() + long(b), p.end());
      Run(q, o);
      Run(rest, o);
      return;
    }
    Tri t;
    for (const N& n : p) t.push_back(n.point);
    out.push_back(t);
  }
};

double Area2(const Ring& r) {
  double s = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const N& p = r[i];
    const N& q = r[(i + 1) % r.size()];
    s += double(p.x) * q.y - double(q.x) * p.y;
  }
  return s;
}

// ---- Running both ----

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

std::vector<Tri> Expected(const Face& f) {
  Oracle o;
  o.holes = f.holes;
  // Holes wound like the outer contour are read backwards from their first node.
  for (Ring& h : o.holes) {
    const double a = Area2(h);
    if (f.orientation != 0 && h.size() >= 3 && a != 0 && (a > 0 ? 1 : -1) == f.orientation) {
      Ring r{h[0]};
      for (std::size_t i = h.size() - 1; i > 0; --i) r.push_back(h[i]);
      h = r;
    }
  }
  o.Run(f.outer, f.orientation);
  return o.out;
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

TEST(Triangulation, FacesAgreeWithTheRuleTriangleForTriangle) {
  struct Case {
    const char* what;
    Face face;
  };
  const Case cases[] = {
      {"convex hexagon", MakeFace({{{0, 0}, {4, 0}, {6, 3}, {4, 6}, {0, 6}, {-2, 3}}}, 1)},
      {"clockwise convex", MakeFace({{{0, 0}, {0, 6}, {4, 6}, {6, 3}, {4, 0}}}, -1)},
      {"square with a collinear vertex", MakeFace({{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}}, 1)},
      {"concave zigzag", MakeFace({{{0, 0}, {10, 10}, {3, 4}, {0, 12}, {-3, 6}, {-10, 10}}}, 1)},
      {"hole in the first corner",
       MakeFace({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{2, 2}, {2, 4}, {4, 4}, {4, 2}}}, 1)},
      {"hole in a later corner",
       MakeFace({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{7, 7}, {7, 9}, {9, 9}, {9, 7}}}, 1)},
      {"two holes", MakeFace({{{0, 0}, {20, 0}, {20, 10}, {0, 10}},
                              {{2, 2}, {2, 8}, {8, 8}, {8, 2}},
                              {{12, 2}, {12, 8}, {18, 8}, {18, 2}}},
                             1)},
      {"hole wound like the outer contour",
       MakeFace({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{3, 3}, {6, 3}, {6, 6}, {3, 6}}}, 1)},
      {"undetermined orientation",
       MakeFace({{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {-2, 5}}, {{3, 3}, {3, 6}, {6, 6}}, {{7, 7}, {7, 8}, {8, 8}}},
                0)},
      {"L shape", MakeFace({{{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}}, 1)},
      {"U shape", MakeFace({{{0, 0}, {12, 0}, {12, 10}, {8, 10}, {8, 4}, {4, 4}, {4, 10}, {0, 10}}}, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Tri> expected = Expected(c.face);
    const std::vector<Tri> actual = Actual(c.face);
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(actual.size(), TotalVertices(c.face) + 2 * (1 + c.face.holes.size()) - 4);
    for (const Tri& t : actual) EXPECT_EQ(t.size(), 3u);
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

TEST(Triangulation, RandomFacesGiveNPlusTwoCMinusFourTrianglesAsTheRuleDoes) {
  std::mt19937 rng(98);
  for (int i = 0; i < 200; ++i) {
    const Face f = RandomFace(rng, i % 5, i % 2 == 1, i % 3 == 2);
    SCOPED_TRACE(i);
    const std::vector<Tri> actual = Actual(f);
    ASSERT_EQ(actual, Expected(f));
    EXPECT_EQ(actual.size(), TotalVertices(f) + 2 * (1 + f.holes.size()) - 4);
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
