// The depth sorter's ordering half: inserting by depth, preparing (ground clip, section cut,
// slivers), ordering with moves and splits, stopping; and the painted result against a z-buffer
// written here, on cyclic faces and on random scenes of interpenetrating boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <string>

#include "CProgressDialog.h"
#include "Memory.h"
#include "VLDepthBuffer.h"
#include "ViewDrawingFlags.h"
#include "ViewTestSupport.h"

namespace {

constexpr SInt16 kWidth = 200;
constexpr SInt16 kHeight = 150;

// A sorter set up as the application makes it; its list is reset and it is disposed at the end.
struct Sorter {
  Sorter() { buffer->IVLDepthBuffer(); }
  ~Sorter() {
    buffer->ResetList();
    buffer->Dispose();
  }
  Sorter(const Sorter&) = delete;
  Sorter& operator=(const Sorter&) = delete;
  VLDepthBuffer* operator->() const { return buffer; }
  VLDepthBuffer* buffer = new VLDepthBuffer;
};

// A polygon in pane space, its normal turned toward the eye (depth grows away from it).
struct Face {
  std::vector<Vector3d> points;
  RGBColor colour{0, 0, 0};
  double shade = 1.0;
  std::vector<DepthEdge> edges;
};

Vector3d PlaneNormal(const std::vector<Vector3d>& p) {
  // Newell's normal: good for any simple polygon.
  Vector3d n;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Vector3d& a = p[i];
    const Vector3d& b = p[(i + 1) % p.size()];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  n = UnitOf(n);
  return n.z > 0 ? Mul(n, -1.0) : n;
}

// A record of the redraw's store, as the faces of a view are.
DepthPolygonHandle RecordOf(const Face& f) {
  DepthPolygonHandle r = NewListedDepthPolygon(SInt16(f.points.size()), SInt16(f.edges.size()));
  std::copy(f.points.begin(), f.points.end(), RecordPoints(*r));
  (*r)->pointCount = SInt16(f.points.size());
  std::copy(f.edges.begin(), f.edges.end(), RecordEdges(*r));
  (*r)->edgeCount = SInt16(f.edges.size());
  (*r)->colour = f.colour;
  (*r)->shade = f.shade;
  (*r)->normal = PlaneNormal(f.points);
  (*r)->farDepth = -999.0;
  for (const Vector3d& p : f.points) (*r)->farDepth = std::max((*r)->farDepth, p.z);
  return r;
}

std::vector<Vector3d> Rect4(double left, double top, double right, double bottom, double z) {
  return {{left, top, z}, {right, top, z}, {right, bottom, z}, {left, bottom, z}};
}

UInt32 Pixel(const RGBColor& c) { return UInt32(c.red >> 8) << 16 | UInt32(c.green >> 8) << 8 | UInt32(c.blue >> 8); }

// The faces painted by a z-buffer: a pixel takes the colour of the nearest face whose polygon
// holds its centre, the depth taken from the face's plane there.
std::vector<UInt32> ZBufferImage(const std::vector<Face>& faces) {
  std::vector<UInt32> image(std::size_t(kWidth * kHeight), kWhitePixel);
  std::vector<double> depth(image.size(), HUGE_VAL);
  for (const Face& f : faces) {
    const Vector3d n = PlaneNormal(f.points);
    if (std::fabs(n.z) < 1e-9) continue;
    const double d = -DotOf(n, f.points[0]);
    for (int v = 0; v < kHeight; ++v)
      for (int h = 0; h < kWidth; ++h) {
        const double x = h + 0.5, y = v + 0.5;
        bool inside = false;
        for (std::size_t i = 0, j = f.points.size() - 1; i < f.points.size(); j = i++) {
          const Vector3d& a = f.points[i];
          const Vector3d& b = f.points[j];
          if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
        }
        if (!inside) continue;
        const double z = -(n.x * x + n.y * y + d) / n.z;
        const std::size_t k = std::size_t(v * kWidth + h);
        if (z < depth[k]) {
          depth[k] = z;
          image[k] = Pixel(f.colour);
        }
      }
  }
  return image;
}

// Distance from a pixel centre to the segment a-b on the pane.
double SegmentDistance(double x, double y, const Vector3d& a, const Vector3d& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  const double t = len2 == 0 ? 0 : std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0);
  return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

struct Comparison {
  double differing = 0;      // share of all pixels
  double awayFromEdges = 0;  // share of the pixels more than 1.5 px from every polygon side
};

// Sorts and paints the faces into a fresh world and compares with the z-buffer.
Comparison SortAgainstZBuffer(const std::vector<Face>& faces) {
  FlagScope flags(1);
  CurrentWorld world(kWidth, kHeight);
  Sorter sorter;
  for (const Face& f : faces) sorter->Insert(RecordOf(f));
  sorter->DrawAll();
  EXPECT_EQ(sorter->head, nullptr);
  const std::vector<UInt32> expected = ZBufferImage(faces);
  long differing = 0, inner = 0, innerDiffering = 0;
  for (int v = 0; v < kHeight; ++v)
    for (int h = 0; h < kWidth; ++h) {
      const bool same = world.At(h, v) == expected[std::size_t(v * kWidth + h)];
      differing += !same;
      bool nearEdge = false;
      for (const Face& f : faces)
        for (std::size_t i = 0; i < f.points.size() && !nearEdge; ++i)
          nearEdge = SegmentDistance(h + 0.5, v + 0.5, f.points[i], f.points[(i + 1) % f.points.size()]) < 1.5;
      if (nearEdge) continue;
      ++inner;
      innerDiffering += !same;
    }
  const double total = double(kWidth) * kHeight;
  return {differing / total, inner ? double(innerDiffering) / double(inner) : 0.0};
}

// A progress dialog that shows and lets the user stop after a number of counts of a band.
class StoppingProgress : public CProgressDialog {
 public:
  explicit StoppingProgress(long paintedBeforeStop) : left_(paintedBeforeStop) {
    saved_ = gProgressDialog;
    gProgressDialog = this;
    gProgressContinue = 1;
  }
  ~StoppingProgress() override {
    gProgressDialog = saved_;
    gProgressContinue = 1;
  }
  StoppingProgress(const StoppingProgress&) = delete;
  StoppingProgress& operator=(const StoppingProgress&) = delete;
  Boolean IsShowing() override { return true; }
  void Step() override { ++sortSteps; }
  void StartSecondPhase(SInt32 total) override { paintTotal = total; }
  void StepSecondPhase() override {
    if (--left_ <= 0) gProgressContinue = 0;
  }
  long sortSteps = 0;

 private:
  long left_;
  CProgressDialog* saved_;
};

std::vector<SInt32> Serials(DepthPolygonHandle r) {
  std::vector<SInt32> out;
  for (; r; r = (*r)->next) out.push_back(SInt32((*r)->farDepth));
  return out;
}

// ---- Inserting ----

TEST(DepthSort, InsertKeepsFarthestFirstAndEqualDepthsInSubmissionOrder) {
  Sorter sorter;
  const double depths[] = {5, 9, 5, 1, 9, 5, 7};
  for (double z : depths) {
    Face f{Rect4(0, 0, 10, 10, z)};
    f.shade = z;  // tells equal depths apart
    sorter->Insert(RecordOf(f));
  }
  std::vector<double> order;
  for (DepthPolygonHandle r = sorter->head; r; r = (*r)->next) order.push_back((*r)->shade);
  EXPECT_EQ(order, (std::vector<double>{9, 9, 7, 5, 5, 5, 1}));
  // Equal depths: in the order they came (the shade field carries the depth here, so the
  // records themselves are compared).
  DepthPolygonHandle a = sorter->head;
  sorter->ResetList();
  Face first{Rect4(0, 0, 10, 10, 4)};
  first.colour = {1, 0, 0};
  Face second{Rect4(0, 0, 10, 10, 4)};
  second.colour = {2, 0, 0};
  sorter->Insert(RecordOf(first));
  sorter->Insert(RecordOf(second));
  a = sorter->head;
  EXPECT_EQ((*a)->colour.red, 1);
  EXPECT_EQ((*(*a)->next)->colour.red, 2);
}

// Thousands of records, many at one depth and a few at none, in an order that makes every kind
// of place: each goes before the first record already listed that is nearer, else last.
TEST(DepthSort, InsertPlacesManyRecordsAsWalkingTheListWould) {
  Sorter sorter;
  std::mt19937 random(48);
  // Twice on one sorter: the second list is indexed in what the first left.
  for (int round = 0; round < 2; ++round) {
    std::vector<std::pair<double, int>> expected;  // far depth and submission number, in list order
    for (int k = 0; k < 3000; ++k) {
      double z = double(random() % (round ? 3000 : 200));
      if (k % 500 == 7) z = std::nan("");
      Face f{Rect4(0, 0, 10, 10, 0)};
      f.shade = k;
      DepthPolygonHandle r = RecordOf(f);
      (*r)->farDepth = z;
      sorter->Insert(r);
      auto at = std::find_if(expected.begin(), expected.end(), [z](const auto& e) { return e.first < z; });
      expected.insert(at, {z, k});
    }
    std::vector<int> order;
    for (DepthPolygonHandle r = sorter->head; r; r = (*r)->next) order.push_back(int((*r)->shade));
    std::vector<int> wanted;
    for (const auto& e : expected) wanted.push_back(e.second);
    EXPECT_EQ(order, wanted) << "round " << round;
    sorter->ResetList();
  }
}

TEST(DepthSort, ASectionRecordAtTheHeadStaysThereWhateverComesLater) {
  Sorter sorter;
  Face section{Rect4(0, 0, 100, 100, 2)};
  section.shade = -9999.0;
  sorter->Insert(RecordOf(section));
  for (double z : {50.0, 1.0, 80.0}) sorter->Insert(RecordOf(Face{Rect4(0, 0, 10, 10, z)}));
  EXPECT_EQ(Serials(sorter->head), (std::vector<SInt32>{2, 80, 50, 1}));
}

// ---- Preparing ----

TEST(DepthSort, TheSectionCutKeepsFarPartsDropsNearFacesAndIsNeverPainted) {
  FlagScope flags(1);
  CurrentWorld world(kWidth, kHeight);
  Sorter sorter;
  // The section plane at depth 50, facing the eye, over the whole pane.
  Face section{Rect4(0, 0, kWidth, kHeight, 50)};
  section.shade = -9999.0;
  section.colour = {0, 0, 65535};
  sorter->Insert(RecordOf(section));
  Face nearFace{Rect4(10, 10, 40, 40, 20), {65535, 0, 0}};  // in front of the cut: gone
  Face farFace{Rect4(50, 10, 80, 40, 90), {0, 65535, 0}};   // behind it: kept
  // Crossing it: a face rising in depth from 30 at its left to 70 at its right.
  Face crossing{{{100, 10, 30}, {160, 10, 70}, {160, 40, 70}, {100, 40, 30}}, {65535, 0, 65535}};
  for (const Face& f : {nearFace, farFace, crossing}) sorter->Insert(RecordOf(f));
  sorter->DrawAll();
  EXPECT_EQ(sorter->head, nullptr);
  EXPECT_EQ(world.At(25, 25), kWhitePixel) << "the face in front of the cut is not drawn";
  EXPECT_EQ(world.At(65, 25), 0x00FF00u);
  EXPECT_EQ(world.At(120, 25), kWhitePixel) << "the near half of the crossing face is cut away";
  EXPECT_EQ(world.At(150, 25), 0xFF00FFu) << "its far half stays";
  EXPECT_EQ(world.CountOf(0x0000FFu), 0) << "the section plane itself is never painted";
}

TEST(DepthSort, WithoutASectionRecordNothingIsCut) {
  FlagScope flags(1);
  CurrentWorld world(kWidth, kHeight);
  Sorter sorter;
  sorter->Insert(RecordOf(Face{Rect4(10, 10, 40, 40, 20), {65535, 0, 0}}));
  sorter->DrawAll();
  EXPECT_EQ(world.At(25, 25), 0xFF0000u);
}

TEST(DepthSort, WithTheGroundShownFacesBelowItAreDroppedAndCrossingOnesClipped) {
  // An elevation-like perspective view from the south, level with the ground's height of 1.
  for (bool perspective : {true, false}) {
    SCOPED_TRACE(perspective ? "perspective" : "parallel");
    VLViewTransform view = SetUpTransform(kWidth, kHeight);
    SetWindow(&view, 4, 3);
    PlaceCamera(&view, {0, 20, 1}, {0, 0, 1}, {0, 0, 1}, perspective);
    auto paneFace = [&](std::vector<Vector3d> world, RGBColor colour) {
      Face f;
      for (const Vector3d& p : world) {
        Vector3d q;
        view.ProjectPoint(&p, &q);
        f.points.push_back(q);
      }
      f.colour = colour;
      return f;
    };
    // Vertical faces in the plane y = 0, facing the eye.
    const Face below = paneFace({{-3, 0, -2}, {-1, 0, -2}, {-1, 0, -0.5}, {-3, 0, -0.5}}, {65535, 0, 0});
    const Face crossing = paneFace({{0, 0, -1}, {2, 0, -1}, {2, 0, 1}, {0, 0, 1}}, {0, 65535, 0});
    for (bool ground : {true, false}) {
      FlagScope flags(1);
      CurrentWorld world(kWidth, kHeight);
      Sorter sorter;
      sorter->SetActiveView(&view, ground);
      sorter->Insert(RecordOf(below));
      sorter->Insert(RecordOf(crossing));
      sorter->DrawAll();
      Vector3d under, over, deep;
      view.ProjectPoint(ToPtr({1, 0, -0.5}), &under);
      view.ProjectPoint(ToPtr({1, 0, 0.5}), &over);
      view.ProjectPoint(ToPtr({-2, 0, -1}), &deep);
      EXPECT_EQ(world.At(int(over.x), int(over.y)), 0x00FF00u);
      EXPECT_EQ(world.At(int(under.x), int(under.y)), ground ? kWhitePixel : 0x00FF00u);
      EXPECT_EQ(world.At(int(deep.x), int(deep.y)), ground ? kWhitePixel : 0xFF0000u);
    }
  }
}

// A face with one corner below the ground keeps five points, one more than its room for four:
// its block grows (and, under the moving-handle build, moves) with its edges behind the points.
// It paints, point for point and edge for edge, what the same face made with room to spare does.
TEST(DepthSort, AGroundClipPastTheRecordsRoomPaintsAsOneWithRoom) {
  VLViewTransform view = SetUpTransform(kWidth, kHeight);
  SetWindow(&view, 4, 3);
  PlaceCamera(&view, {0, 20, 1}, {0, 0, 1}, {0, 0, 1}, true);
  Face face;
  for (const Vector3d& p : std::vector<Vector3d>{{-1, 0, -1}, {1.5, 0, 0.5}, {1.5, 0, 1.8}, {-1, 0, 1.8}}) {
    Vector3d q;
    view.ProjectPoint(&p, &q);
    face.points.push_back(q);
  }
  face.colour = {0, 0, 65535};
  face.edges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
  struct Painting {
    std::vector<Vector3d> points;
    std::vector<DepthEdge> edges;
    std::vector<UInt32> pixels;
  };
  auto paint = [&](SInt16 spare) {
    FlagScope flags(1);
    CurrentWorld world(kWidth, kHeight);
    Sorter sorter;
    sorter->SetActiveView(&view, true);
    DepthPolygonHandle r = RecordOf(face);
    EXPECT_TRUE(GrowDepthPolygon(r, SInt16(4 + spare), SInt16(4 + spare), spare));
    sorter->Insert(r);
    EXPECT_TRUE(sorter->PreparePolygons());
    Painting painted;
    EXPECT_EQ(sorter->head, r);
    if (sorter->head != r) return painted;
    painted.points.assign(RecordPoints(*r), RecordPoints(*r) + (*r)->pointCount);
    painted.edges.assign(RecordEdges(*r), RecordEdges(*r) + (*r)->edgeCount);
    EXPECT_LE((*r)->pointCount, (*r)->pointRoom);
    EXPECT_LE((*r)->edgeCount, (*r)->edgeRoom);
    sorter->ShadeFace(r);
    sorter->ResetList();
    for (int v = 0; v < kHeight; ++v)
      for (int h = 0; h < kWidth; ++h) painted.pixels.push_back(world.At(h, v));
    return painted;
  };
  const Painting tight = paint(0);
  const Painting roomy = paint(8);
  ASSERT_EQ(tight.points.size(), 5u) << "three corners above the ground and two crossings";
  ASSERT_EQ(tight.edges.size(), 4u) << "the cut itself is no edge";
  ASSERT_EQ(roomy.points.size(), tight.points.size());
  for (std::size_t i = 0; i < tight.points.size(); ++i) {
    EXPECT_EQ(tight.points[i].x, roomy.points[i].x);
    EXPECT_EQ(tight.points[i].y, roomy.points[i].y);
    EXPECT_EQ(tight.points[i].z, roomy.points[i].z);
  }
  ASSERT_EQ(roomy.edges.size(), tight.edges.size());
  for (std::size_t i = 0; i < tight.edges.size(); ++i) {
    EXPECT_EQ(tight.edges[i].from, roomy.edges[i].from);
    EXPECT_EQ(tight.edges[i].to, roomy.edges[i].to);
  }
  EXPECT_TRUE(tight.pixels == roomy.pixels);
  EXPECT_GT(std::count(tight.pixels.begin(), tight.pixels.end(), 0x0000FFu), 100);
}

TEST(DepthSort, ASliverIsNotDrawn) {
  FlagScope flags(1);
  CurrentWorld world(kWidth, kHeight);
  Sorter sorter;
  // A face seen edge-on: its corners lie almost on one line.
  sorter->Insert(RecordOf(Face{{{10, 10, 5}, {100, 40, 5}, {100, 40.2, 9}, {10, 10.2, 9}}, {65535, 0, 0}}));
  EXPECT_EQ(sorter->CountRecords(), 1);
  EXPECT_TRUE(sorter->PreparePolygons());
  EXPECT_EQ(sorter->CountRecords(), 0);
  EXPECT_EQ(world.CountOf(0xFF0000u), 0);
}

// ---- Ordering ----

// Logs every split: which record by which plane, and the record's split list then.
class LoggingSorter : public VLDepthBuffer {
 public:
  struct Split {
    SInt32 by;
    SInt32 record;
    std::vector<SInt32> alreadyBy;
  };
  void SplitPolygon(DepthPolygonHandle p, DepthPolygonHandle q, DepthPolygonHandle nearPart,
                    DepthPolygonHandle farPart) override {
    Split s{(*p)->serial, (*q)->serial, {}};
    for (SInt16 i = 0; i < (*q)->splitCount; ++i) s.alreadyBy.push_back(RecordSplits(*q)[i]);
    splits.push_back(s);
    VLDepthBuffer::SplitPolygon(p, q, nearPart, farPart);
  }
  std::vector<Split> splits;
};

// Three bars, each over the next and under the one before: no order paints them right.
std::vector<Face> CyclicBars() {
  return {
      Face{{{20, 20, 30}, {140, 20, 10}, {140, 50, 10}, {20, 50, 30}}, {65535, 0, 0}},
      Face{{{110, 20, 30}, {140, 20, 30}, {140, 140, 10}, {110, 140, 10}}, {0, 65535, 0}},
      Face{{{20, 20, 10}, {50, 20, 10}, {140, 140, 30}, {110, 140, 30}}, {0, 0, 65535}},
  };
}

// Four bars round a square, each over the next.
std::vector<Face> CyclicSquare() {
  return {
      Face{{{20, 20, 10}, {180, 20, 30}, {180, 50, 30}, {20, 50, 10}}, {65535, 0, 0}},
      Face{{{150, 10, 10}, {180, 10, 10}, {180, 140, 30}, {150, 140, 30}}, {0, 65535, 0}},
      Face{{{180, 110, 10}, {20, 110, 30}, {20, 140, 30}, {180, 140, 10}}, {0, 0, 65535}},
      Face{{{20, 140, 10}, {50, 140, 10}, {50, 10, 30}, {20, 10, 30}}, {65535, 65535, 0}},
  };
}

// Bounds: away from the polygons' sides at most 0.5 % of the pixels differ (the square's cycle
// leaves one small corner misordered: a piece already moved ahead once is passed, not split,
// against a polygon it was split by), over the whole pane at most 3 %.
TEST(DepthSort, CyclicallyOverlappingFacesTerminateAndPaintLikeAZBuffer) {
  for (const auto& scene : {CyclicBars(), CyclicSquare()}) {
    SCOPED_TRACE(scene.size());
    const Comparison c = SortAgainstZBuffer(scene);
    EXPECT_LT(c.awayFromEdges, 0.005);  // measured: 0 and 0.37 %
    EXPECT_LT(c.differing, 0.03);
  }
}

TEST(DepthSort, IntersectingFacesAreSplitAndNoPieceTwiceBySamePolygon) {
  FlagScope flags(1);
  CurrentWorld world(kWidth, kHeight);
  auto* sorter = new LoggingSorter;
  sorter->IVLDepthBuffer();
  const long live = PortLiveHandleCount();
  const long records = DepthRecordsLive();
  // Two faces piercing each other along a vertical line at h = 100, and a cyclic triple.
  std::vector<Face> faces = CyclicBars();
  faces.push_back(Face{{{60, 60, 10}, {140, 60, 30}, {140, 100, 30}, {60, 100, 10}}, {65535, 32768, 0}});
  faces.push_back(Face{{{60, 60, 30}, {140, 60, 10}, {140, 100, 10}, {60, 100, 30}}, {0, 32768, 65535}});
  for (const Face& f : faces) sorter->Insert(RecordOf(f));
  sorter->DrawAll();
  EXPECT_FALSE(sorter->splits.empty());
  for (const auto& s : sorter->splits)
    EXPECT_EQ(std::count(s.alreadyBy.begin(), s.alreadyBy.end(), s.by), 0)
        << "record " << s.record << " split again by " << s.by;
  EXPECT_EQ(PortLiveHandleCount(), live) << "every record and piece freed after painting";
  EXPECT_EQ(DepthRecordsLive(), records);
  EXPECT_EQ(world.At(80, 80), 0xFF8000u) << "left of the crossing the first face is nearer";
  EXPECT_EQ(world.At(120, 80), 0x0080FFu);
  sorter->Dispose();
}

// Random boxes seen in perspective, their front faces projected as the objects project them.
std::vector<Face> BoxScene(unsigned seed, int boxes) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> place(-2.0, 2.0), size(0.6, 2.2), hue(0, 65535);
  VLViewTransform view = SetUpTransform(kWidth, kHeight);
  SetWindow(&view, 4, 3);
  PlaceCamera(&view, {7, -9, 6}, {0, 0, 0.5}, {0, 0, 1}, true);
  std::vector<Face> faces;
  for (int b = 0; b < boxes; ++b) {
    const Vector3d lo{place(rng), place(rng), place(rng) * 0.5};
    const Vector3d hi = Add(lo, {size(rng), size(rng), size(rng)});
    const Vector3d c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                           {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    const int loops[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const auto& loop : loops) {
      Face f;
      for (int k : loop) {
        Vector3d q;
        view.ProjectPoint(&c[k], &q);
        f.points.push_back(q);
      }
      Vector3d n;
      if (view.PolygonPlane(f.points.data(), 4, &n)) continue;  // turned away
      f.colour = {UInt16(hue(rng)), UInt16(hue(rng)), UInt16(hue(rng))};
      faces.push_back(f);
    }
  }
  return faces;
}

TEST(DepthSort, RandomInterpenetratingBoxesPaintLikeAZBufferAwayFromEdges) {
  // Bounds: away from every polygon side at most 0.1 % of the pixels differ (pixels beside the
  // lines where the boxes cut one another), over the whole pane 1 % (measured: 0.01 % and 0.3 %).
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    const Comparison c = SortAgainstZBuffer(BoxScene(seed, 5));
    EXPECT_LT(c.awayFromEdges, 0.001);
    EXPECT_LT(c.differing, 0.01);
  }
}

// The walk as written: the head compared with every later record in list order, moved ahead of
// or split as the comparisons say, with the outlines made by the preparation. DrawAll looks only
// at the records its index finds and passes many from their planes alone: it must paint the
// same pixels.
enum class WalkStep { kPass, kMoveAhead, kSplit };

WalkStep PlainStep(VLDepthBuffer* sorter, DepthPolygonHandle pHandle, DepthPolygonHandle qHandle) {
  const DepthPolygon& p = **pHandle;
  const DepthPolygon& q = **qHandle;
  if (q.serial == p.serial) return WalkStep::kPass;
  const Rect& a = p.bounds;
  const Rect& b = q.bounds;
  const bool across = (b.left < a.left && b.right >= a.left) || (b.left >= a.left && a.right > b.left);
  const bool down = (b.top < a.top && b.bottom >= a.top) || (b.top >= a.top && a.bottom > b.top);
  if (!across || !down || p.nearDepth >= q.farDepth) return WalkStep::kPass;
  const bool coplanarBack = p.shade < -998.0 && !(q.shade < -998.0) && VLDepthBuffer::LiesInPlane(p, q);
  if (!coplanarBack && (VLDepthBuffer::IsBehindPlane(p, q) || VLDepthBuffer::IsInFrontOfPlane(q, p)))
    return WalkStep::kPass;
  if (p.outline && !PortEmptyRegion(p.outline) && q.outline && !PortEmptyRegion(q.outline)) {
    RgnHandle both = PortNewRegion();
    PortSectRegion(p.outline, q.outline, both);
    const bool meet = !PortEmptyRegion(both);
    PortFreeRegion(both);
    if (!meet) return WalkStep::kPass;
  }
  const SInt32* serials = RecordSplits(&q);
  const bool splitByP = std::count(serials, serials + q.splitCount, p.serial) > 0;
  const bool neverAhead = p.shade <= kShadeUnpainted;
  if (!splitByP) {
    if (sorter->SamePlane(pHandle, qHandle)) return WalkStep::kPass;
    if (q.moved) return WalkStep::kSplit;
    if (VLDepthBuffer::IsBehindPlane(q, p) || VLDepthBuffer::IsInFrontOfPlane(p, q))
      return neverAhead ? WalkStep::kPass : WalkStep::kMoveAhead;
    return WalkStep::kSplit;
  }
  if (sorter->SamePlane(pHandle, qHandle) || q.moved) return WalkStep::kPass;
  return !neverAhead && VLDepthBuffer::IsMostlyBehindPlane(q, p) ? WalkStep::kMoveAhead : WalkStep::kPass;
}

void PlainWalk(VLDepthBuffer* sorter) {
  ASSERT_TRUE(sorter->PreparePolygons());
  auto drop = [&](DepthPolygonHandle r) {
    sorter->head = (*r)->next;
    DisposeDepthPolygon(sorter->FreeRecordParts(r));
  };
  while (sorter->head) {
    DepthPolygonHandle p = sorter->head;
    if ((*p)->pointCount < 3) {
      drop(p);
      continue;
    }
    (*p)->moved = 1;
    DepthPolygonHandle previous = p;
    for (DepthPolygonHandle q = (*p)->next; q;) {
      const WalkStep step = PlainStep(sorter, p, q);
      if (step == WalkStep::kPass) {
        previous = q;
        q = (*q)->next;
      } else if (step == WalkStep::kMoveAhead) {
        (*previous)->next = (*q)->next;
        (*q)->next = sorter->head;
        sorter->head = q;
        (*q)->moved = 1;
        p = previous = q;
        q = (*p)->next;
      } else {
        DepthPolygonHandle holder = q;
        ASSERT_TRUE(sorter->SplitRecord(p, &holder, previous));
        q = holder;
      }
    }
    if ((*p)->shade > kShadeUnpainted) sorter->ShadeFace(p);
    drop(p);
  }
}

std::vector<UInt32> Painted(const std::vector<Face>& faces, bool plain) {
  CurrentWorld world(kWidth, kHeight);
  Sorter sorter;
  for (const Face& f : faces) sorter->Insert(RecordOf(f));
  if (plain)
    PlainWalk(sorter.buffer);
  else
    sorter->DrawAll();
  std::vector<UInt32> pixels;
  for (int v = 0; v < kHeight; ++v)
    for (int h = 0; h < kWidth; ++h) pixels.push_back(world.At(h, v));
  return pixels;
}

// Each four-sided face with a window in its middle, its ring joined to the outline's last point
// as the objects submit them: points repeated, some inside the outline.
std::vector<Face> WithWindows(std::vector<Face> faces) {
  for (Face& f : faces) {
    if (f.points.size() != 4) continue;
    const Vector3d a = f.points[0], u = Sub(f.points[1], a), v = Sub(f.points[3], a);
    auto at = [&](double s, double t) { return Add(a, Add(Mul(u, s), Mul(v, t))); };
    const Vector3d ring[4] = {at(0.35, 0.3), at(0.35, 0.7), at(0.65, 0.7), at(0.65, 0.3)};
    const Vector3d last = f.points.back();
    f.points.insert(f.points.end(), ring, ring + 4);
    f.points.insert(f.points.end(), {ring[0], last, last});
  }
  return faces;
}

// A tilted disc of many points across the middle of the faces' depths.
Face DiscAcross(const std::vector<Face>& faces, int corners) {
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  for (const Face& f : faces)
    for (const Vector3d& p : f.points) {
      lo = std::min(lo, p.z);
      hi = std::max(hi, p.z);
    }
  Face disc;
  for (int k = 0; k < corners; ++k) {
    const double angle = 2 * M_PI * k / corners;
    const double h = kWidth / 2 + 90 * std::cos(angle), v = kHeight / 2 + 65 * std::sin(angle);
    disc.points.push_back({h, v, (lo + hi) / 2 + (hi - lo) * (h - kWidth / 2) / (1.5 * kWidth)});
  }
  disc.colour = {20000, 60000, 20000};
  return disc;
}

// Crowded scenes, where heads are moved ahead and come back to the head many times, records are
// split and pieces compared again; some faces are back faces, which take the coplanar path. Faces
// with windows repeat points and hold points inside their outline; a disc has more points than
// the index keeps at hand for a head.
TEST(DepthSort, DrawAllPaintsExactlyWhatThePlainWalkPaints) {
  FlagScope flags(1);
  std::vector<std::vector<Face>> scenes = {CyclicBars(), CyclicSquare()};
  for (unsigned seed = 1; seed <= 8; ++seed) {
    std::vector<Face> faces = BoxScene(seed, 6 + 4 * int(seed));
    for (std::size_t i = seed; i < faces.size(); i += 7) faces[i].shade = kShadeBlack;
    scenes.push_back(faces);
  }
  for (unsigned seed : {3u, 9u}) {
    std::vector<Face> faces = WithWindows(BoxScene(seed, 16));
    faces.push_back(DiscAcross(faces, 48));
    scenes.push_back(faces);
  }
  for (std::size_t k = 0; k < scenes.size(); ++k) {
    SCOPED_TRACE(k);
    const std::vector<UInt32> walked = Painted(scenes[k], true);
    EXPECT_EQ(Painted(scenes[k], false), walked);
    EXPECT_GT(std::count_if(walked.begin(), walked.end(), [](UInt32 px) { return px != kWhitePixel; }), 0);
  }
}

// ---- The redraw's store ----

// Once every record of a redraw is released, the next redraw's records take the places the last
// one's had, in the order they are made; a record kept past a redraw keeps the store from
// starting again and is never written over.
TEST(DepthSort, RedrawsOfTheSameFacesReuseTheirRecordsPlaces) {
  FlagScope flags(1);
  CurrentWorld world(kWidth, kHeight);
  ASSERT_EQ(DepthRecordsLive(), 0) << "every test before released its records";
  std::vector<Face> faces = CyclicBars();
  for (const Face& f : BoxScene(5, 20)) faces.push_back(f);
  auto redraw = [&]() {
    std::vector<DepthPolygon*> places;
    Sorter sorter;
    for (const Face& f : faces) {
      DepthPolygonHandle r = RecordOf(f);
      places.push_back(*r);
      sorter->Insert(r);
    }
    sorter->DrawAll();
    return places;
  };
  const std::vector<DepthPolygon*> first = redraw();
  EXPECT_EQ(DepthRecordsLive(), 0) << "pieces of splits included";
  EXPECT_EQ(redraw(), first);
  EXPECT_EQ(DepthRecordsLive(), 0);

  DepthPolygonHandle kept = RecordOf(faces[1]);
  EXPECT_EQ(*kept, first[0]);
  const std::vector<Vector3d> keptPoints(RecordPoints(*kept), RecordPoints(*kept) + (*kept)->pointCount);
  const std::vector<DepthPolygon*> afterKept = redraw();
  EXPECT_EQ(DepthRecordsLive(), 1);
  const std::vector<DepthPolygon*> again = redraw();
  EXPECT_NE(again, afterKept) << "no new start while a record is kept";
  for (DepthPolygon* place : again) EXPECT_NE(place, *kept);
  ASSERT_EQ((*kept)->pointCount, SInt16(keptPoints.size()));
  for (std::size_t i = 0; i < keptPoints.size(); ++i) {
    EXPECT_EQ(RecordPoints(*kept)[i].x, keptPoints[i].x);
    EXPECT_EQ(RecordPoints(*kept)[i].z, keptPoints[i].z);
  }
  EXPECT_EQ((*kept)->colour.red, faces[1].colour.red);
  DisposeDepthPolygon(kept);
  EXPECT_EQ(DepthRecordsLive(), 0);
  EXPECT_EQ(redraw(), first) << "the store starts again once the kept record is released";
}

// ---- Stopping ----

TEST(DepthSort, StoppingLeavesAPartlyPaintedViewAndNoLeakOnceReset) {
  FlagScope flags(1);
  CurrentWorld world(kWidth, kHeight);
  const long live = PortLiveHandleCount();
  const long records = DepthRecordsLive();
  {
    Sorter sorter;
    StoppingProgress progress(2);
    // Five separate squares, farthest on the left.
    for (int i = 0; i < 5; ++i)
      sorter->Insert(RecordOf(Face{Rect4(10 + 35 * i, 10, 40 + 35 * i, 40, 50 - i), {65535, 0, 0}}));
    sorter->DrawAll();
    EXPECT_EQ(sorter->CountRecords(), 3) << "two painted, three left";
    EXPECT_EQ(progress.sortSteps, 5) << "one count per prepared record";
    EXPECT_EQ(world.At(25, 25), 0xFF0000u);
    EXPECT_EQ(world.At(60, 25), 0xFF0000u);
    EXPECT_EQ(world.At(95, 25), kWhitePixel);
    sorter->ResetList();
    EXPECT_EQ(sorter->head, nullptr);
  }
  EXPECT_EQ(PortLiveHandleCount(), live);
  EXPECT_EQ(DepthRecordsLive(), records);
}

TEST(DepthSort, StoppingDuringPreparationPaintsNothing) {
  FlagScope flags(1);
  CurrentWorld world(kWidth, kHeight);
  Sorter sorter;
  StoppingProgress progress(100);
  gProgressContinue = 0;  // the user stopped while the faces were submitted
  sorter->Insert(RecordOf(Face{Rect4(10, 10, 40, 40, 5), {65535, 0, 0}}));
  sorter->DrawAll();
  EXPECT_EQ(world.CountOf(0xFF0000u), 0);
  EXPECT_EQ(sorter->CountRecords(), 1);
}

// ---- Counting ----

long Walked(DepthPolygonHandle r) {
  long n = 0;
  for (; r; r = (*r)->next) ++n;
  return n;
}

// The count is kept, not walked: it must follow every change of the list. A section plane cuts
// some boxes (pieces replace records, faces in front go), slivers and faces below the ground go
// in the preparation, splits add pieces while painting, and a stop leaves part of the list.
TEST(DepthSort, TheCountFollowsInsertsSplitsRemovalsStopsAndResets) {
  FlagScope flags(1);
  CurrentWorld world(kWidth, kHeight);
  for (bool section : {false, true})
    for (long paintedBeforeStop : {1L, 3L, 8L, 1000L}) {
      SCOPED_TRACE(testing::Message() << "section " << section << ", stop after " << paintedBeforeStop);
      Sorter sorter;
      std::vector<Face> faces = BoxScene(7, 6);
      if (section) {
        // Flat, halfway through the boxes' depths.
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (const Face& f : faces)
          for (const Vector3d& p : f.points) {
            lo = std::min(lo, p.z);
            hi = std::max(hi, p.z);
          }
        Face cut{Rect4(0, 0, kWidth, kHeight, (lo + hi) / 2)};
        cut.shade = -9999.0;
        faces.insert(faces.begin(), cut);
      }
      faces.push_back(Face{{{10, 10, 5}, {100, 40, 5}, {100, 40.2, 9}, {10, 10.2, 9}}});  // a sliver
      for (const Face& f : faces) {
        sorter->Insert(RecordOf(f));
        ASSERT_EQ(sorter->CountRecords(), Walked(sorter->head));
      }
      EXPECT_EQ(sorter->Count(), long(faces.size()) * (section ? 2 : 1));
      StoppingProgress progress(paintedBeforeStop);
      sorter->DrawAll();
      EXPECT_EQ(sorter->CountRecords(), Walked(sorter->head));
      if (paintedBeforeStop < 8) {
        EXPECT_GT(sorter->CountRecords(), 0);
      }
      sorter->ResetList();
      EXPECT_EQ(sorter->CountRecords(), 0);
      EXPECT_EQ(sorter->Count(), 0);
    }
}

// ---- Records above 32,767 ----

TEST(DepthSort, SplitListsKeepSerialsAbove32767Whole) {
  // 70,000 and 4,464 share their low 16 bits: a 16-bit split list would take one for the other.
  CurrentWorld world(kWidth, kHeight);
  Sorter sorter;
  DepthPolygonHandle p = RecordOf(Face{{{60, 60, 30}, {140, 60, 10}, {140, 100, 10}, {60, 100, 30}}});
  DepthPolygonHandle q = RecordOf(Face{{{60, 60, 10}, {140, 60, 30}, {140, 100, 30}, {60, 100, 10}}});
  for (DepthPolygonHandle r : {p, q}) {
    const Vector3d* first = RecordPoints(*r);
    (*r)->planeD = -DotOf((*r)->normal, *first);
  }
  (*p)->serial = 70000;
  (*q)->serial = 12;
  ASSERT_TRUE(GrowDepthPolygon(q, 0, 0, 1));
  RecordSplits(*q)[0] = 4464;
  (*q)->splitCount = 1;
  DepthPolygonHandle nearPart = NewDepthPolygon();
  DepthPolygonHandle farPart = NewDepthPolygon();
  sorter->SplitPolygon(p, q, nearPart, farPart);
  for (DepthPolygonHandle part : {nearPart, farPart}) {
    ASSERT_EQ((*part)->pointCount, 4);
    ASSERT_EQ((*part)->splitCount, 2);
    const SInt32* serials = RecordSplits(*part);
    EXPECT_EQ(serials[0], 4464);
    EXPECT_EQ(serials[1], 70000);
    EXPECT_EQ((*part)->serial, 12);
  }
  EXPECT_LT(RecordPoints(*nearPart)[0].x, 100.5) << "the near part lies where q is nearer than p";
  for (DepthPolygonHandle r : {p, q, nearPart, farPart}) {
    sorter->FreeRecordParts(r);
    DisposeDepthPolygon(r);
  }
}

}  // namespace
