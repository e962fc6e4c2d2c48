// Region algebra against brute-force pixel sets, region recording and the picture layout.
#include <array>
#include <functional>
#include <random>
#include <vector>

#include "ByteReader.h"
#include "QDInternal.h"
#include "QdTestUtil.h"

namespace {

// The window of pixels that the tests compare, kHi excluded: 40 - (-6) = 46 each way. The random
// regions below stay within -3 to 36, which leaves an empty margin on all sides. Grid indices are
// coordinates minus kLo, so pixel -6 is at index 0.
constexpr int kLo = -6, kHi = 40;
using Grid = std::array<std::array<bool, kHi - kLo>, kHi - kLo>;

// Turns a region into plain pixels by asking about each point of the window. Anything outside the
// window goes unseen.
Grid GridOf(RgnHandle rgn) {
  Grid g{};
  for (int v = kLo; v < kHi; ++v)
    for (int h = kLo; h < kHi; ++h) g[v - kLo][h - kLo] = PortPtInRegion(Point{SInt16(v), SInt16(h)}, rgn);
  return g;
}

// Applies the operation pixel by pixel, which gives the expected result without using any region
// code.
Grid Combine(const Grid& a, const Grid& b, const std::function<bool(bool, bool)>& op) {
  Grid g{};
  for (int v = 0; v < kHi - kLo; ++v)
    for (int h = 0; h < kHi - kLo; ++h) g[v][h] = op(a[v][h], b[v][h]);
  return g;
}

// A region from a few random rectangles, built up with the region calls.
RgnHandle RandomRectRegion(std::mt19937& rng) {
  std::uniform_int_distribution<int> c(0, 34), n(1, 4), kind(0, 2);
  // The region starts empty and grows in place, while t is scratch space for one rectangle at a
  // time.
  RgnHandle r = PortNewRegion(), t = PortNewRegion();
  for (int i = n(rng); i > 0; --i) {
    int a = c(rng), b = c(rng), d = c(rng), e = c(rng);
    // The two corners are drawn independently, so min and max put the edges in order. Equal values
    // give an empty rectangle, which is a wanted case too.
    PortSetRectRegion(t, SInt16(std::min(a, b)), SInt16(std::min(d, e)), SInt16(std::max(a, b)), SInt16(std::max(d, e)));
    switch (kind(rng)) {
      case 0: PortUnionRegion(r, t, r); break;
      case 1: PortXorRegion(r, t, r); break;
      // Taking t out and then adding it back gives the same pixels as a union, but by a different
      // route through the algebra.
      default: PortDiffRegion(r, t, r); PortUnionRegion(t, r, r); break;
    }
  }
  PortFreeRegion(t);
  // The caller owns the result and must free it.
  return r;
}

// A region recorded from a random polygon's outline.
RgnHandle RandomPolygonRegion(std::mt19937& rng, std::vector<Point>* pts) {
  std::uniform_int_distribution<int> c(-3, 36), n(3, 8);
  pts->assign(std::size_t(n(rng)), Point{});
  // The same points go back to the caller, who checks the region against them with InsideEvenOdd.
  // Outlines may cross themselves.
  for (Point& p : *pts) p = Point{SInt16(c(rng)), SInt16(c(rng))};
  RgnHandle r = PortNewRegion();
  PortBeginRegion();
  PortPenMove(pts->front().h, pts->front().v);
  for (std::size_t i = 1; i < pts->size(); ++i) PortPenLine((*pts)[i].h, (*pts)[i].v);
  // Goes back to the first point, since the recorded outline has to be closed.
  PortPenLine(pts->front().h, pts->front().v);
  PortEndRegion(r);
  return r;
}


TEST(Regions, AlgebraAgreesWithBruteForceOnRectanglesAndPolygons) {
  std::mt19937 rng(2024);
  World w(32);  // region recording happens in the current port
  struct Op {
    const char* name;
    void (*call)(RgnHandle, RgnHandle, RgnHandle);
    bool (*bit)(bool, bool);
  };
  const Op ops[] = {
      {"union", PortUnionRegion, [](bool a, bool b) { return a || b; }},
      {"sect", PortSectRegion, [](bool a, bool b) { return a && b; }},
      {"diff", PortDiffRegion, [](bool a, bool b) { return a && !b; }},
      {"xor", PortXorRegion, [](bool a, bool b) { return a != b; }},
  };
  for (int round = 0; round < 60; ++round) {
    std::vector<Point> pa, pb;
    // Odd rounds take rectangles for the first operand, and rounds not divisible by 3 take them
    // for the second. Both are polygons in rounds 0, 6, 12 and so on.
    RgnHandle a = round % 2 ? RandomRectRegion(rng) : RandomPolygonRegion(rng, &pa);
    RgnHandle b = round % 3 ? RandomRectRegion(rng) : RandomPolygonRegion(rng, &pb);
    Grid ga = GridOf(a), gb = GridOf(b);
    // The point list stays empty when the operand was made from rectangles, and then there is no
    // outline to check.
    if (!pa.empty()) {
      // Each pixel is tested at its centre. The vertices are whole numbers, so a centre such as
      // (3.5, 7.5) is never level with one, and the even-odd test meets no ties there.
      for (int v = kLo; v < kHi; ++v)
        for (int h = kLo; h < kHi; ++h)
          ASSERT_EQ(ga[v - kLo][h - kLo], InsideEvenOdd(pa, h + 0.5, v + 0.5)) << "recorded outline, round " << round;
    }
    for (const Op& op : ops) {
      RgnHandle d = PortNewRegion();
      op.call(a, b, d);
      ASSERT_EQ(GridOf(d), Combine(ga, gb, op.bit)) << op.name << " round " << round;
      // In place, into either operand.
      RgnHandle a2 = PortNewRegion();
      PortCopyRegion(a, a2);
      // The copy is both the first operand and the destination, so this fails if the call
      // overwrites its input before it has finished reading it.
      op.call(a2, b, a2);
      EXPECT_TRUE(PortEqualRegion(a2, d)) << op.name;
      // The bounding box is tight.
      Grid gd = GridOf(d);
      bool any = false;
      for (int v = kLo; v < kHi; ++v)
        for (int h = kLo; h < kHi; ++h)
          if (gd[v - kLo][h - kLo]) {
            any = true;
            const Rect& bb = (**d).rgnBBox;
            // The box excludes its right and bottom edges, as the pixel loops do.
            ASSERT_TRUE(h >= bb.left && h < bb.right && v >= bb.top && v < bb.bottom);
          }
      EXPECT_EQ(PortEmptyRegion(d), !any);
      PortFreeRegion(d);
      PortFreeRegion(a2);
    }
    // Two regions meet exactly when some pixel lies in both.
    bool shared = false;
    for (int v = 0; v < kHi - kLo; ++v)
      for (int h = 0; h < kHi - kLo; ++h) shared = shared || (ga[v][h] && gb[v][h]);
    EXPECT_EQ(PortRegionsMeet(a, b), shared) << "round " << round;
    EXPECT_EQ(PortRegionsMeet(b, a), shared) << "round " << round;
    // Rectangle test: true exactly when some pixel of the rectangle is in the region.
    std::uniform_int_distribution<int> c(kLo, kHi - 1);
    for (int k = 0; k < 10; ++k) {
      int l = c(rng), t = c(rng);
      // The rectangle is cut off at the window's end so that the loops stay inside the grid: from
      // l = 39 the right edge is min(46, 40) = 40.
      Rect r{SInt16(t), SInt16(l), SInt16(std::min(t + 5, kHi)), SInt16(std::min(l + 7, kHi))};
      bool any = false;
      for (int v = r.top; v < r.bottom; ++v)
        for (int h = r.left; h < r.right; ++h) any = any || ga[v - kLo][h - kLo];
      EXPECT_EQ(PortRectInRegion(&r, a), any);
    }
    PortFreeRegion(a);
    PortFreeRegion(b);
  }
}

TEST(Regions, RegionsSideBySideOrInterleavedDoNotMeet) {
  // Rectangles (left, top, right, bottom) of each region; whether they share a pixel.
  struct Case {
    std::vector<std::array<SInt16, 4>> a, b;
    bool meet;
  };
  // In the second case with combs, the tooth from 8 to 12 and the piece starting at (11, 19) share
  // exactly one pixel, column 11 in row 19. A test of bounding boxes alone would get the first
  // combs wrong, because their boxes overlap although no pixel is shared.
  const Case cases[] = {
      {{{0, 0, 10, 10}}, {{10, 0, 20, 10}}, false},             // touching sides
      {{{0, 0, 10, 10}}, {{0, 10, 10, 20}}, false},             // touching top and bottom
      {{{0, 0, 10, 10}}, {{9, 9, 20, 20}}, true},               // one corner pixel
      {{{0, 0, 4, 20}, {8, 0, 12, 20}}, {{4, 0, 8, 20}, {12, 0, 16, 20}}, false},  // combs
      {{{0, 0, 4, 20}, {8, 0, 12, 20}}, {{4, 0, 8, 20}, {11, 19, 16, 30}}, true},
      {{}, {{0, 0, 10, 10}}, false},                            // an empty region
  };
  for (const Case& c : cases) {
    RgnHandle regions[2] = {PortNewRegion(), PortNewRegion()}, piece = PortNewRegion();
    // The first pass builds the region from list a, the second from list b. An empty list leaves
    // the region as PortNewRegion made it.
    for (int k = 0; k < 2; ++k)
      for (const auto& r : k ? c.b : c.a) {
        PortSetRectRegion(piece, r[0], r[1], r[2], r[3]);
        PortUnionRegion(regions[k], piece, regions[k]);
      }
    EXPECT_EQ(PortRegionsMeet(regions[0], regions[1]), c.meet);
    // The answer must not depend on the order of the operands.
    EXPECT_EQ(PortRegionsMeet(regions[1], regions[0]), c.meet);
    for (RgnHandle r : {regions[0], regions[1], piece}) PortFreeRegion(r);
  }
  EXPECT_FALSE(PortRegionsMeet(nullptr, nullptr));
}

TEST(Regions, OffsetAndInsetMatchShiftedAndErodedPixelSets) {
  std::mt19937 rng(99);
  for (int round = 0; round < 30; ++round) {
    RgnHandle r = RandomRectRegion(rng);
    Grid g = GridOf(r);
    RgnHandle o = PortNewRegion();
    PortCopyRegion(r, o);
    PortOffsetRegion(o, 3, -2);
    for (int v = kLo + 3; v < kHi - 3; ++v)
      for (int h = kLo + 3; h < kHi - 3; ++h)
        ASSERT_EQ(PortPtInRegion(Point{SInt16(v - 2), SInt16(h + 3)}, o), g[v - kLo][h - kLo]);
    // Positive amounts shrink and negative ones grow, and no pair mixes the two signs. Two of the
    // pairs change one axis only.
    for (auto [dh, dv] : {std::pair{1, 2}, std::pair{2, 0}, std::pair{-1, -2}, std::pair{0, -1}}) {
      RgnHandle s = PortNewRegion();
      PortCopyRegion(r, s);
      PortInsetRegion(s, SInt16(dh), SInt16(dv));
      Grid gs = GridOf(s);
      // The neighbourhood reaches at most 2 pixels away, so a margin of 3 keeps the lookups in g
      // inside the grid.
      for (int v = kLo + 3; v < kHi - 3; ++v)
        for (int h = kLo + 3; h < kHi - 3; ++h) {
          // Shrinking keeps a pixel whose whole neighbourhood is inside; growing takes one with
          // any neighbour inside.
          bool all = true, any = false;
          // The neighbourhood is 2 * |dh| + 1 wide and 2 * |dv| + 1 high, so for (1, 2) it is 3 by
          // 5 pixels. With an amount of 0 that axis has only the pixel itself.
          for (int y = v - std::abs(dv); y <= v + std::abs(dv); ++y)
            for (int x = h - std::abs(dh); x <= h + std::abs(dh); ++x) {
              bool in = g[y - kLo][x - kLo];
              all = all && in;
              any = any || in;
            }
          bool grow = dh < 0 || dv < 0;
          ASSERT_EQ(gs[v - kLo][h - kLo], grow ? any : all) << dh << "," << dv << " at " << h << "," << v;
        }
      PortFreeRegion(s);
    }
    PortFreeRegion(o);
    PortFreeRegion(r);
  }
}

TEST(Regions, RecordedOutlinesXorAndEqualRegionsCompareEqual) {
  World w(32);
  RgnHandle r = PortNewRegion();
  PortBeginRegion();
  Rect a{0, 0, 10, 10}, b{5, 5, 15, 15};
  PortFrameRect(&a);
  PortFrameRect(&b);
  PortEndRegion(r);
  EXPECT_TRUE(w.Dark().empty()) << "nothing is drawn while a region is recorded";
  RgnHandle ra = PortNewRegion(), rb = PortNewRegion();
  PortRectRegion(ra, &a);
  PortRectRegion(rb, &b);
  PortXorRegion(ra, rb, ra);
  EXPECT_TRUE(PortEqualRegion(r, ra));
  // The squares overlap from 5 to 10 both ways, and the exclusive or drops that part, so the
  // result cannot be a rectangle.
  EXPECT_FALSE(PortIsRectRegion(r));
  // A swept hexagon traced by moves and lines, as the sketch tools do.
  PortBeginRegion();
  PortPenMove(2, 12);
  // These points are written v first, so the last one, {12, 2}, is h = 2, v = 12, where the trace
  // began. That closes the outline.
  for (Point p : {Point{2, 2}, Point{2, 6}, Point{10, 14}, Point{14, 14}, Point{14, 10}, Point{12, 2}})
    PortPenLine(p.h, p.v);
  PortEndRegion(r);
  EXPECT_TRUE(PortPtInRegion(Point{8, 8}, r));
  // The edge from (10, 14) to (2, 12) passes above this pixel, which lies within the hexagon's
  // rows and columns but outside its shape.
  EXPECT_FALSE(PortPtInRegion(Point{13, 2}, r));
  // Ending without beginning gives an empty region.
  PortEndRegion(r);
  // The region still held the hexagon, so the call has to clear the old contents and not just
  // leave them.
  EXPECT_TRUE(PortEmptyRegion(r));
  PortFreeRegion(r);
  PortFreeRegion(ra);
  PortFreeRegion(rb);
}

// The region built from a polygon's points is the region recording its outline makes, band for
// band: convex and star-shaped polygons, self-crossing ones, repeated and collinear points, flat
// ones, one point, and one with a hole joined to its outline as the sorter's faces are.
TEST(Regions, PolygonRegionIsTheRecordedOutline) {
  World w(32);
  // Makes the reference region by tracing the points and returning to the first. It reads
  // points[0], so the list must not be empty, and the empty polygon is tested separately at the
  // end.
  auto recorded = [](const std::vector<Point>& points, RgnHandle into) {
    PortBeginRegion();
    PortPenMove(points[0].h, points[0].v);
    for (std::size_t i = 1; i < points.size(); ++i) PortPenLine(points[i].h, points[i].v);
    PortPenLine(points[0].h, points[0].v);
    PortEndRegion(into);
  };
  // Takes h before v so that the table reads as x and y, and swaps them for Point.
  auto P = [](int h, int v) { return Point{SInt16(v), SInt16(h)}; };
  std::vector<std::vector<Point>> polygons = {
      {P(2, 2), P(30, 5), P(25, 28), P(4, 20)},
      {P(0, 0), P(30, 30), P(30, 0), P(0, 30)},                       // a bow tie
      {P(5, 5), P(5, 5), P(20, 5), P(20, 5), P(20, 20), P(12, 20), P(5, 20)},
      {P(3, 7), P(30, 7), P(12, 7)},                                  // flat
      {P(9, 9)},
      {P(0, 0), P(40, 0), P(40, 30), P(0, 30), P(10, 10), P(10, 20), P(30, 20), P(30, 10), P(10, 10), P(0, 30), P(0, 30)},
      {P(-5, -3), P(200, 8), P(-30, 300)},
  };
  std::mt19937 rng(48);
  std::uniform_int_distribution<int> c(-8, 60), n(3, 9);
  for (int round = 0; round < 200; ++round) {
    std::vector<Point> points(std::size_t(n(rng)));
    for (Point& p : points) p = P(c(rng), c(rng));
    polygons.push_back(points);
  }
  // Both regions are reused for all the polygons, so each call also has to replace what the last
  // one left.
  RgnHandle a = PortNewRegion(), b = PortNewRegion();
  for (std::size_t i = 0; i < polygons.size(); ++i) {
    recorded(polygons[i], a);
    PortPolygonRegion(b, polygons[i].data(), long(polygons[i].size()));
    // Compares the stored bands and not just the pixels, so the two ways of building a region must
    // also divide it alike.
    EXPECT_EQ((**b).bands, (**a).bands) << "polygon " << i;
    EXPECT_EQ((**b).rgnBBox, (**a).rgnBBox) << "polygon " << i;
  }
  PortPolygonRegion(b, nullptr, 0);
  EXPECT_TRUE(PortEmptyRegion(b));
  PortFreeRegion(a);
  PortFreeRegion(b);
}

TEST(Regions, PictureLayoutRoundTripsAndRejectsDamage) {
  std::mt19937 rng(5);
  for (int round = 0; round < 30; ++round) {
    RgnHandle r = RandomRectRegion(rng);
    std::vector<UInt8> data = qdimpl::RegionToPictData(**r);
    // The record starts with its own length as a 16-bit word, which counts the word itself.
    ASSERT_EQ(std::size_t(vlcore::ByteReader(data.data(), data.size()).U16()), data.size());
    Region back;
    ASSERT_TRUE(qdimpl::RegionFromPictData(back, data.data(), data.size()));
    EXPECT_EQ(back.bands, (**r).bands);
    // The size word and the box take 10 bytes. Shorter records have no outline data worth
    // damaging.
    if (data.size() > 12) {
      // Cut short, a wrong size, or an outline that never closes: all refused.
      EXPECT_FALSE(qdimpl::RegionFromPictData(back, data.data(), data.size() - 2));
      std::vector<UInt8> longer = data;
      // The size word is written high byte first: a length of 300 becomes 302, stored as 1 and 46.
      // The word then claims more bytes than the call is given.
      longer[0] = UInt8((data.size() + 2) >> 8);
      longer[1] = UInt8(data.size() + 2);
      EXPECT_FALSE(qdimpl::RegionFromPictData(back, longer.data(), longer.size() - 2));
    }
    PortFreeRegion(r);
  }
  // The length of 20 is correct, so only the shape is at fault: row 2 opens a span from 1 to 5,
  // and the end marker comes before a later row closes it.
  const UInt8 unclosed[] = {0, 20, 0, 0, 0, 0, 0, 10, 0, 10, 0, 2, 0, 1, 0, 5, 0x7F, 0xFF, 0x7F, 0xFF};
  Region bad;
  EXPECT_FALSE(qdimpl::RegionFromPictData(bad, unclosed, sizeof unclosed));
}

}  // namespace
