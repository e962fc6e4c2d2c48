// The depth sorter's painting end: record colours, filling records and overlays into a world,
// clipping to the port, and the record housekeeping the ordering calls.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "DETException.h"
#include "Memory.h"
#include "VLArray.h"
#include "VLDepthBuffer.h"
#include "ViewDrawingFlags.h"
#include "ViewTestSupport.h"

namespace {

// The painting tests draw into a 40 x 30 world.
struct PaintWorld : CurrentWorld {
  PaintWorld() : CurrentWorld(40, 30) {}
};

// A sorter set up as the application makes it, disposed at the end.
struct Sorter {
  Sorter() { buffer->IVLDepthBuffer(); }
  ~Sorter() { buffer->Dispose(); }
  // The destructor disposes the buffer, so a copy would dispose it a second time.
  Sorter(const Sorter&) = delete;
  Sorter& operator=(const Sorter&) = delete;
  VLDepthBuffer* operator->() const { return buffer; }
  VLDepthBuffer* buffer = new VLDepthBuffer;
};

// A record with the points and colour given, edges none.
DepthPolygonHandle MakeRecord(const std::vector<Vector3d>& points, RGBColor colour, double shade) {
  // The size given here only makes room. The number of points in use is a field of its own, set
  // below.
  DepthPolygonHandle r = NewDepthPolygon(SInt16(points.size()));
  EXPECT_NE(r, nullptr);
  std::copy(points.begin(), points.end(), RecordPoints(*r));
  (*r)->pointCount = SInt16(points.size());
  (*r)->colour = colour;
  (*r)->shade = shade;
  return r;
}

// The new overlay is linked to nothing: the caller hangs it on a record's overlays or on another
// overlay's next, and it is then released with that record.
Handle MakeOverlay(const std::vector<Vector3d>& points, double shade, SInt16 face) {
  Handle node = NewDepthOverlay(SInt16(points.size()), shade, face);
  std::copy(points.begin(), points.end(), OverlayPoints(node));
  return node;
}

// The parts go first: the outline, the spare block and the overlays are handles of their own,
// reached only through the record, and would stay live if the record alone were disposed.
void FreeRecord(VLDepthBuffer* sorter, DepthPolygonHandle r) {
  sorter->FreeRecordParts(r);
  DisposeDepthPolygon(r);
}

// The corners run top left, top right, bottom right, bottom left, all at z = 1, so an edge {0, 1}
// is the top side.
std::vector<Vector3d> Square(double left, double top, double right, double bottom) {
  return {{left, top, 1}, {right, top, 1}, {right, bottom, 1}, {left, bottom, 1}};
}

// ---- Colours ----

TEST(DepthShading, ColourOfARecordFollowsTheLightCosine) {
  struct Case {
    UInt8 shaded;
    UInt8 soft;
    double shade;
    RGBColor expected;
  };
  const RGBColor colour{65535, 32768, 0};
  // The factors fit 0.4 + 0.6c for a positive cosine c and 0.4 + 0.1c for a negative one, and the
  // products are cut off, not rounded: at 0.5, 65535 * 0.7 = 45874.5 gives 45874. Shades below -1
  // give black. Without shading, the record's own colour plays no part.
  const std::vector<Case> cases = {
      {1, 0, 1.0, {65535, 32768, 0}},     // lit head-on: unchanged
      {1, 1, 1.0, {55704, 27852, 0}},     // soft shading: 0.85
      {1, 0, 0.5, {45874, 22937, 0}},     // 0.7
      {1, 0, -0.5, {22937, 11468, 0}},    // back-lit: 0.35
      {1, 0, -1.0, {19660, 9830, 0}},     // 0.3
      {1, 0, -999.0, {0, 0, 0}},          // the black marker
      {1, 0, -1.5, {0, 0, 0}},
      {0, 0, 0.7, {65535, 65535, 65535}}, // hidden lines: white
      {0, 0, -0.5, {65535, 65535, 65535}},
      {0, 0, -999.0, {0, 0, 0}},
  };
  Sorter sorter;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shaded " << int(c.shaded) << " soft " << int(c.soft) << " c " << c.shade);
    FlagScope flags(c.shaded);
    // The sorter is shared by all the cases, so this is set each time, or a case would inherit the
    // value of the one before.
    sorter->shadowPass = c.soft;
    PaintWorld world;
    DepthPolygonHandle r = MakeRecord(Square(2, 2, 10, 10), colour, c.shade);
    sorter->ShadeFace(r);
    // The colour is read from the pattern ShadeFace leaves behind, which has 16 bits per
    // component; a pixel of the world would show only 8.
    EXPECT_EQ((*sorter->fillPattern)->rgb, c.expected);
    FreeRecord(sorter.buffer, r);
  }
  // Overlays are lighter than faces: the values fit 0.6 + 0.4c for positive shades and 0.6 + 0.1c
  // for negative ones, so 0.5 gives 0.8 and -1 gives 0.5. A shade of 2 gives 1.4, where 32768
  // becomes 45875 and 65535 stays at the top of its range.
  EXPECT_EQ(VLDepthBuffer::OverlayColour(colour, 0.5), (RGBColor{52428, 26214, 0}));
  EXPECT_EQ(VLDepthBuffer::OverlayColour(colour, -1.0), (RGBColor{32767, 16384, 0}));
  // Shades beyond -1..1 keep every component in its range.
  EXPECT_EQ(VLDepthBuffer::OverlayColour(colour, 2.0), (RGBColor{65535, 45875, 0}));
  // The factor would be 0.6 - 2 = -1.4, so each component stops at 0 instead of wrapping round to
  // a large unsigned value.
  EXPECT_EQ(VLDepthBuffer::OverlayColour(colour, -20.0), (RGBColor{0, 0, 0}));
}

// ---- Painting ----

TEST(DepthPainting, FaceOverlaysAndEdgesLandOnTheirPixels) {
  FlagScope flags(1);
  Sorter sorter;
  PaintWorld world;
  DepthPolygonHandle r = MakeRecord(Square(2, 2, 20, 20), {65535, 0, 0}, 1.0);
  (*r)->overlays = MakeOverlay(Square(5, 5, 9, 9), 1.0, 3);
  // The record has no room for edges yet. The 0 for points leaves the room of the four points as
  // it is, because growing never takes room away.
  ASSERT_TRUE(GrowDepthPolygon(r, 0, 1, 0));
  RecordEdges(*r)[0] = {0, 1};
  (*r)->edgeCount = 1;
  sorter->ShadeFace(r);
  EXPECT_EQ(world.At(15, 15), 0xFF0000u);
  EXPECT_EQ(world.At(6, 6), 0xFF0000u) << "an overlay lit at 1.0 is at full colour";
  EXPECT_EQ(world.At(10, 2), 0x000000u) << "the edge, near-black";
  EXPECT_EQ(world.At(25, 25), kWhitePixel);
  FreeRecord(sorter.buffer, r);
}

TEST(DepthPainting, WhileTrackingOnlyOverlaysAndEdgesAreDrawn) {
  // The second flag is the tracking one; the third, used in the next test, is printing.
  FlagScope flags(1, 1);
  Sorter sorter;
  PaintWorld world;
  DepthPolygonHandle r = MakeRecord(Square(2, 2, 20, 20), {65535, 0, 0}, 1.0);
  (*r)->overlays = MakeOverlay(Square(5, 5, 9, 9), 0.0, 0);
  sorter->ShadeFace(r);
  EXPECT_EQ(world.At(15, 15), kWhitePixel);
  // The square from 5 to 9 covers pixels 5 to 8 each way, since the right and bottom sides are not
  // filled: 4 * 4 = 16. The face, from 2 to 20, leaves no pixel at all.
  EXPECT_EQ(world.CountOf(kWhitePixel), 40 * 30 - 16) << "only the 4 x 4 overlay";
  FreeRecord(sorter.buffer, r);
}

TEST(DepthPainting, AStoredRegionIsFilledUnlessPrinting) {
  Sorter sorter;
  for (UInt8 printing : {0, 1}) {
    FlagScope flags(1, 0, printing);
    PaintWorld world;
    DepthPolygonHandle r = MakeRecord(Square(2, 2, 20, 20), {0, 0, 65535}, 1.0);
    (*r)->outline = PortNewRegion();
    // The region lies wholly apart from the face's square, so a pixel in each tells which of the
    // two was filled: (32, 22) belongs to the region only, (10, 10) to the face only.
    PortSetRectRegion((*r)->outline, 30, 20, 35, 25);
    sorter->ShadeFace(r);
    EXPECT_EQ(world.At(32, 22) == 0x0000FFu, !printing) << "printing " << int(printing);
    EXPECT_EQ(world.At(10, 10) == 0x0000FFu, bool(printing)) << "printing " << int(printing);
    FreeRecord(sorter.buffer, r);
  }
}

TEST(DepthPainting, FacesAreClippedToThePort) {
  FlagScope flags(1);
  Sorter sorter;
  PaintWorld world;
  // A triangle reaching beyond the left and bottom of the 40 x 30 port.
  DepthPolygonHandle r = MakeRecord({{-20, 10, 1}, {20, 10, 1}, {20, 50, 1}}, {0, 65535, 0}, 1.0);
  // The clipped points come back in a new array that the caller owns and must release with
  // Dispose, which the deleter does.
  std::unique_ptr<VLArray, void (*)(VLArray*)> clipped(sorter->ClipToPortRect(*r),
                                                        [](VLArray* a) { a->Dispose(); });
  std::vector<Vector3d> points(std::size_t(clipped->GetNumItems()));
  // The array's items count from 1, the vector's from 0.
  for (long i = 0; i < clipped->GetNumItems(); ++i) clipped->GetItem(&points[std::size_t(i)], i + 1);
  for (const Vector3d& p : points) {
    // The limits 40 and 30 are included, as they are the port's edges and not the numbers of
    // pixels.
    EXPECT_TRUE(p.x >= 0 && p.x <= 40 && p.y >= 0 && p.y <= 30) << p.x << " " << p.y;
    EXPECT_EQ(p.z, 1.0);
  }
  // The slanted side follows y = x + 30 and meets the left and bottom edges in the same corner,
  // (0, 30). What is left is the square from (0, 10) to (20, 30); the count is a lower bound so
  // that a corner may appear twice.
  EXPECT_GE(points.size(), 4u) << "the left corner cut off, the bottom cut across";
  sorter->ShadeFace(r);
  EXPECT_EQ(world.At(15, 20), 0x00FF00u);
  EXPECT_EQ(world.At(0, 10), 0x00FF00u);
  FreeRecord(sorter.buffer, r);

  // Wholly outside: nothing left, nothing filled.
  PaintWorld empty;
  DepthPolygonHandle outside = MakeRecord(Square(50, 40, 60, 50), {0, 65535, 0}, 1.0);
  std::unique_ptr<VLArray, void (*)(VLArray*)> none(sorter->ClipToPortRect(*outside),
                                                     [](VLArray* a) { a->Dispose(); });
  // With nothing left, the result is an empty array, not a null pointer, and still has to be
  // disposed.
  EXPECT_EQ(none->GetNumItems(), 0);
  sorter->ShadeFace(outside);
  EXPECT_EQ(empty.CountOf(kWhitePixel), 40 * 30);
  FreeRecord(sorter.buffer, outside);
}

// ---- Housekeeping ----

TEST(DepthRecords, FreeingReleasesEveryPartAndKeepsTheBlock) {
  Sorter sorter;
  // Counted after the sorter is made, so that its own handles do not enter into the comparison.
  const long before = PortLiveHandleCount();
  DepthPolygonHandle r = MakeRecord(Square(0, 0, 5, 5), {}, 0.0);
  ASSERT_TRUE(GrowDepthPolygon(r, 4, 2, 2));
  (*r)->spare = PortAllocHandle(24);
  (*r)->edgeCount = 2;
  (*r)->splitCount = 2;
  (*r)->outline = PortNewRegion();
  (*r)->overlays = MakeOverlay(Square(0, 0, 1, 1), 0.0, 0);
  // A second overlay in the chain shows that freeing follows the links and does not stop at the
  // first.
  OverlayHeader((*r)->overlays)->next = MakeOverlay(Square(0, 0, 2, 2), 0.0, 1);
  // The spare block comes with a zero count: it goes all the same.
  EXPECT_EQ(sorter->FreeRecordParts(r), r);
  // Points, edges and splits lie inside the record's block, so they add no handles. The spare
  // block, the outline and the two overlays are the four that must go.
  EXPECT_EQ(PortLiveHandleCount(), before + 1) << "only the record block is left";
  EXPECT_EQ((*r)->pointCount, 0);
  EXPECT_EQ((*r)->edgeCount, 0);
  EXPECT_EQ((*r)->splitCount, 0);
  EXPECT_EQ((*r)->spare, nullptr);
  EXPECT_EQ((*r)->overlays, nullptr);
  EXPECT_EQ((*r)->outline, nullptr);
  EXPECT_EQ((*r)->pointRoom, 4) << "the rooms stay for the record's next use";
  DisposeDepthPolygon(r);

  // Without keepRegions the outline and the split list are left to their owner: the split list
  // stays in the record.
  sorter->SetKeepRegions(false);
  DepthPolygonHandle kept = MakeRecord(Square(0, 0, 5, 5), {}, 0.0);
  ASSERT_TRUE(GrowDepthPolygon(kept, 0, 0, 2));
  RecordSplits(*kept)[0] = 7;
  // This value does not fit in a signed 16-bit number, so it would come back changed if the list's
  // entries were that narrow.
  RecordSplits(*kept)[1] = 40000;
  (*kept)->splitCount = 2;
  sorter->FreeRecordParts(kept);
  EXPECT_EQ((*kept)->splitCount, 2);
  EXPECT_EQ(RecordSplits(*kept)[0], 7);
  EXPECT_EQ(RecordSplits(*kept)[1], 40000);
  DisposeDepthPolygon(kept);
  // The split list left in place is part of the record's block, so disposing the record released
  // it too.
  EXPECT_EQ(PortLiveHandleCount(), before);
}

// Growing moves the edges and split list up behind the larger rooms; a copy is a record of its
// own that outlives its source; a growth memory refuses leaves the record as it was.
TEST(DepthRecords, GrowingKeepsThePartsAndACopyOutlivesItsSource) {
  Sorter sorter;
  const long before = PortLiveHandleCount();
  const std::vector<Vector3d> square = Square(1, 2, 7, 9);
  DepthPolygonHandle r = MakeRecord(square, {1, 2, 3}, 0.25);
  ASSERT_TRUE(GrowDepthPolygon(r, 4, 3, 2));
  const DepthEdge edges[3] = {{0, 1}, {1, 2}, {3, 0}};
  std::copy(edges, edges + 3, RecordEdges(*r));
  (*r)->edgeCount = 3;
  // One value too large for 16 bits and one negative show that the entries keep their full width
  // and sign when they are moved.
  RecordSplits(*r)[0] = 70000;
  RecordSplits(*r)[1] = -5;
  (*r)->splitCount = 2;
  // The parts are looked up from the handle on each use and no pointer is kept, because growing
  // changes where the edges and splits lie in the block.
  auto expectParts = [&](DepthPolygonHandle record) {
    ASSERT_EQ((*record)->pointCount, 4);
    for (SInt16 i = 0; i < 4; ++i) {
      EXPECT_EQ(RecordPoints(*record)[i].x, square[std::size_t(i)].x);
      EXPECT_EQ(RecordPoints(*record)[i].y, square[std::size_t(i)].y);
    }
    ASSERT_EQ((*record)->edgeCount, 3);
    for (SInt16 i = 0; i < 3; ++i) {
      EXPECT_EQ(RecordEdges(*record)[i].from, edges[i].from);
      EXPECT_EQ(RecordEdges(*record)[i].to, edges[i].to);
    }
    ASSERT_EQ((*record)->splitCount, 2);
    EXPECT_EQ(RecordSplits(*record)[0], 70000);
    EXPECT_EQ(RecordSplits(*record)[1], -5);
  };
  expectParts(r);

  ASSERT_TRUE(GrowDepthPolygon(r, 40, 9, 5));
  EXPECT_EQ((*r)->pointRoom, 40);
  EXPECT_EQ((*r)->edgeRoom, 9);
  EXPECT_EQ((*r)->splitRoom, 5);
  expectParts(r);
  ASSERT_TRUE(GrowDepthPolygon(r, 2, 2, 2)) << "a smaller room asked for is there already";
  EXPECT_EQ((*r)->pointRoom, 40);

  // From here the next allocation fails. The -1 after the call switches this off again, which the
  // region, overlay and copy made further down depend on.
  PortFailAllocationsAfter(0);
  EXPECT_FALSE(GrowDepthPolygon(r, 400, 9, 5));
  PortFailAllocationsAfter(-1);
  EXPECT_EQ((*r)->pointRoom, 40);
  expectParts(r);

  (*r)->outline = PortNewRegion();
  (*r)->overlays = MakeOverlay(Square(0, 0, 1, 1), 0.0, 0);
  (*r)->next = r;
  // The source was given an outline, an overlay and a link to itself just before, so that the null
  // fields checked in the copy show they were left out and not merely empty in both.
  DepthPolygonHandle copy = CopyDepthPolygon(r);
  ASSERT_NE(copy, nullptr);
  // The source is freed before the copy is checked: a part shared between them would be lost here.
  FreeRecord(sorter.buffer, r);
  expectParts(copy);
  EXPECT_EQ((*copy)->shade, 0.25);
  EXPECT_EQ((*copy)->colour.blue, 3);
  EXPECT_EQ((*copy)->outline, nullptr) << "the outline and overlays stay the source's";
  EXPECT_EQ((*copy)->overlays, nullptr);
  EXPECT_EQ((*copy)->next, nullptr);
  FreeRecord(sorter.buffer, copy);
  EXPECT_EQ(PortLiveHandleCount(), before);
}

TEST(DepthRecords, SamePlaneAndCounts) {
  Sorter sorter;
  EXPECT_EQ(sorter->Count(), 0);
  DepthPolygonHandle a = MakeRecord({}, {}, 0.3);
  DepthPolygonHandle b = MakeRecord({}, {}, 0.3);
  DepthPolygonHandle c = MakeRecord({}, {}, 0.3);
  (*a)->normal = {0, 0, 1};
  (*a)->planeD = -5;
  (*b)->normal = {0.00005, 0, 0.99995};
  (*b)->planeD = -5.00009;
  (*c)->normal = {0, 0, 1};
  (*c)->planeD = -5.0002;
  // The normals differ by 0.00005 and the distances by 0.00009, which still counts as the same
  // plane. The distance of c is off by 0.0002, which does not, so the tolerance lies between the
  // two.
  EXPECT_TRUE(sorter->SamePlane(a, b));
  EXPECT_FALSE(sorter->SamePlane(a, c));
  for (DepthPolygonHandle r : {a, b, c}) sorter->Insert(r);
  EXPECT_EQ(sorter->CountRecords(), 3);
  EXPECT_EQ(sorter->Count(), 3);
  (*a)->shade = -9999.0;
  // The shade was changed after the record was inserted, and the total follows it: 2 * 3 = 6.
  EXPECT_EQ(sorter->Count(), 6) << "a section plane first doubles the progress total";
  sorter->ResetList();
  EXPECT_EQ(sorter->Count(), 0);
}

// A sorter whose splitter hands out parts as the test says: a part with points or an empty one.
class ScriptedSorter : public VLDepthBuffer {
 public:
  bool nearHasPoints = true;
  bool farHasPoints = true;
  bool fail = false;
  void SplitPolygon(DepthPolygonHandle, DepthPolygonHandle record, DepthPolygonHandle nearPart,
                    DepthPolygonHandle farPart) override {
    if (nearHasPoints) Fill(nearPart, 1);
    if (farHasPoints) Fill(farPart, 2);
    // The failure comes after the parts have been filled, so SplitRecord has grown records on its
    // hands to release.
    if (fail) ThrowError(kDEErrorNilPointer, Str255("split"));
  }
  // The serial marks which part this is, 1 for near and 2 for far. The points stay unset, as only
  // their number matters here.
  static void Fill(DepthPolygonHandle part, SInt32 serial) {
    ASSERT_TRUE(GrowDepthPolygon(part, 3, 0, 0));
    (*part)->pointCount = 3;
    (*part)->serial = serial;
  }
};

TEST(DepthRecords, SplittingPutsTheNonEmptyPartsInTheRecordsPlace) {
  struct Case {
    bool nearPart;
    bool farPart;
    std::vector<SInt32> expected;  // serials of the list after the split
  };
  const std::vector<Case> cases = {
      {true, false, {100, 1, 300}},
      {true, true, {100, 1, 2, 300}},
      {false, true, {100, 2, 300}},
      {false, false, {100, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "near " << c.nearPart << " far " << c.farPart);
    // Both counts are taken before the sorter exists and compared after it is disposed, so they
    // cover its own blocks as well.
    const long live = PortLiveHandleCount();
    const long records = DepthRecordsLive();
    auto* sorter = new ScriptedSorter;
    sorter->IVLDepthBuffer();
    sorter->nearHasPoints = c.nearPart;
    sorter->farHasPoints = c.farPart;
    DepthPolygonHandle first = MakeRecord(Square(0, 0, 1, 1), {}, 0.5);
    DepthPolygonHandle split = MakeRecord(Square(0, 0, 1, 1), {}, 0.5);
    DepthPolygonHandle last = MakeRecord(Square(0, 0, 1, 1), {}, 0.5);
    (*first)->serial = 100;
    (*split)->serial = 200;
    (*last)->serial = 300;
    (*first)->next = split;
    (*split)->next = last;
    // The list is linked by hand and not through Insert, so its order is fixed by the test.
    sorter->head = first;
    // The record before is the one whose next is split: both links follow.
    DepthPolygonHandle holder = split;
    EXPECT_TRUE(sorter->SplitRecord(first, &holder, first));
    std::vector<SInt32> serials;
    for (DepthPolygonHandle r = sorter->head; r; r = (*r)->next) serials.push_back((*r)->serial);
    EXPECT_EQ(serials, c.expected);
    // The holder is passed by address and afterwards names whatever stands in the split record's
    // place: the near part, else the far part, else the record that followed.
    EXPECT_EQ((*holder)->serial, c.expected[1]);
    while (sorter->head) {
      // The link is read before the record that holds it is freed.
      DepthPolygonHandle next = (*sorter->head)->next;
      FreeRecord(sorter, sorter->head);
      sorter->head = next;
    }
    sorter->Dispose();
    // The loop frees only what is still in the list. The record that was split is no longer there,
    // so the count comes out even only if it and any empty part were released elsewhere.
    EXPECT_EQ(PortLiveHandleCount(), live);
    EXPECT_EQ(DepthRecordsLive(), records) << "the parts come from the redraw's store";
  }
}

TEST(DepthRecords, AFailedSplitLeavesTheListAndNoBlocksBehind) {
  auto* sorter = new ScriptedSorter;
  sorter->IVLDepthBuffer();
  sorter->fail = true;
  DepthPolygonHandle first = MakeRecord(Square(0, 0, 1, 1), {}, 0.5);
  DepthPolygonHandle split = MakeRecord(Square(0, 0, 1, 1), {}, 0.5);
  (*first)->next = split;
  // Counted after the two records are made, as both must survive the failed split; only the parts
  // made during the call have to be gone.
  const long live = PortLiveHandleCount();
  const long records = DepthRecordsLive();
  DepthPolygonHandle holder = split;
  EXPECT_THROW(sorter->SplitRecord(first, &holder, first), DETException);
  // A failed split changes nothing the caller can see: the holder, the link and the record's four
  // points are as before.
  EXPECT_EQ(holder, split);
  EXPECT_EQ((*first)->next, split);
  EXPECT_EQ((*split)->pointCount, 4);
  EXPECT_EQ(PortLiveHandleCount(), live);
  EXPECT_EQ(DepthRecordsLive(), records);
  FreeRecord(sorter, first);
  FreeRecord(sorter, split);
  sorter->Dispose();
}

TEST(DepthRecords, OverlaysAreCutByAPlaneIntoANewChainInReverseOrder) {
  Sorter sorter;
  const long live = PortLiveHandleCount();
  // Three overlays: across x = 5, wholly kept, wholly cut away.
  Handle a = MakeOverlay(Square(0, 0, 10, 4), 0.25, 1);
  Handle b = MakeOverlay(Square(6, 0, 8, 2), 0.5, 2);
  Handle c = MakeOverlay(Square(0, 0, 3, 3), 0.75, 3);
  OverlayHeader(a)->next = b;
  OverlayHeader(b)->next = c;
  const Vector3d normal{1, 0, 0};
  // A point's side is x - 5. The first overlay is cut to x from 5 to 10, the second, from 6 to 8,
  // is kept, and the third, from 0 to 3, vanishes.
  Handle chain = sorter->ClipSubPolygons(a, &normal, -5.0);  // keeps x >= 5
  ASSERT_NE(chain, nullptr);
  // Each overlay made goes to the front of the new chain, so the one with face 2 stands before the
  // one with face 1.
  EXPECT_EQ(OverlayHeader(chain)->face, 2) << "the last one made comes first";
  EXPECT_EQ(OverlayHeader(chain)->shade, 0.5);
  Handle second = OverlayHeader(chain)->next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(OverlayHeader(second)->face, 1);
  EXPECT_EQ(OverlayHeader(second)->pointCount, 4);
  for (SInt16 i = 0; i < 4; ++i) EXPECT_GE(OverlayPoints(second)[i].x, 5.0);
  EXPECT_EQ(OverlayHeader(second)->next, nullptr);
  // The old chain is the caller's and unchanged.
  EXPECT_EQ(OverlayHeader(a)->pointCount, 4);
  // An empty record serves to free a chain: FreeRecordParts releases every overlay hanging on it.
  // The new and old chains share nothing, so each is freed in this way.
  DepthPolygonHandle holder = NewDepthPolygon();
  (*holder)->overlays = chain;
  FreeRecord(sorter.buffer, holder);
  (*(holder = NewDepthPolygon()))->overlays = a;
  FreeRecord(sorter.buffer, holder);
  EXPECT_EQ(PortLiveHandleCount(), live);
}

TEST(DepthRecords, PointClipperKeepsTheNonNegativeSide) {
  Sorter sorter;
  const std::vector<Vector3d> square = Square(0, 0, 4, 4);
  const Vector3d normal{0, 1, 0};
  ASSERT_EQ(sorter->ClipPointsToPlane(&normal, -1.0, square.data(), 4), 4);  // y >= 1
  // Only the number of points is returned. The points themselves are in the sorter's scratch
  // space, so they are read before the next clip.
  for (SInt16 i = 0; i < 4; ++i) EXPECT_GE(sorter->ScratchPoints()[i].y, 1.0);
  EXPECT_EQ(sorter->ClipPointsToPlane(&normal, -5.0, square.data(), 4), 0);
  // The plane y = 0 runs along the square's top side, whose two corners have a side value of
  // exactly 0.
  EXPECT_EQ(sorter->ClipPointsToPlane(&normal, 0.0, square.data(), 4), 4) << "a point on the plane is kept";
  EXPECT_EQ(sorter->ClipPointsToPlane(&normal, 0.0, square.data(), 0), 0);
}

// ---- Plane tests ----

// A point within the slack of a plane counts as on either side: its offset from the plane,
// (s / |n|^2) n, is at most 0.01 on every axis. The rule written out axis by axis is the oracle
// for the sorter's tests, over random planes and points close to them, and normals with zero,
// tiny, huge, infinite and undefined components.
TEST(DepthPlaneTests, BehindAndInFrontFollowTheSlackOnEveryAxis) {
  // A normal whose squared length is 0 puts every point near the plane. That includes 1e-200,
  // whose square is too small for a double, while 1e-160 still leaves a tiny value above 0. With
  // an undefined component each comparison is false, so the point is not near.
  auto nearPlane = [](const Vector3d& n, double s) {
    const double l2 = n.x * n.x + n.y * n.y + n.z * n.z;
    if (l2 == 0.0) return true;
    const double k = s / l2;
    return std::fabs(k * n.x) <= 0.01 && std::fabs(k * n.y) <= 0.01 && std::fabs(k * n.z) <= 0.01;
  };
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  std::vector<Vector3d> normals = {{0, 0, 1},     {0, 0, -1},      {0.6, 0, 0.8},   {1e-160, 0, 1e-160},
                                   {1e-200, 0, 0}, {1e150, 2e150, 0}, {inf, 0, 1},    {0, nan, 1},
                                   {0, 0, 0},     {3, -4, 12},     {-1e-3, 1e-3, 0}};
  // The fixed seed makes each run test the same planes and points.
  std::mt19937 random(48);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int i = 0; i < 400; ++i) normals.push_back({unit(random), unit(random) * 1e-3, unit(random)});
  long decided = 0;
  for (const Vector3d& n : normals)
    for (int k = 0; k < 60; ++k) {
      // A point at a chosen side value: the offset lands on both sides of the slack.
      const Vector3d p{unit(random) * 50, unit(random) * 50, unit(random) * 50};
      const double l2 = n.x * n.x + n.y * n.y + n.z * n.z;
      // The offset is greatest on the axis where the normal is, so this component alone decides
      // whether the slack is exceeded.
      const double largest = std::max({std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)});
      // This puts the offset on that axis between 0.0098 and 0.0102, just around the limit, with
      // the sign changing from point to point; every seventh point goes three times as far. For
      // the normal (3, -4, 12) the limit itself is 0.01 * 169 / 12, about 0.141.
      const double wanted = (0.01 + 0.0002 * unit(random)) * l2 / largest * (k % 2 ? 1 : -1) * (k % 7 == 0 ? 3 : 1);
      // The plane is moved to give the point the wanted side value. A zero, infinite or undefined
      // normal yields no finite value, and then any distance will do.
      const double d = std::isfinite(wanted) ? wanted - (n.x * p.x + n.y * p.y + n.z * p.z) : unit(random);
      // The side is worked out again from d, because rounding can move it away from the wanted
      // value, and this close to the limit that could change the answer.
      const double s = n.x * p.x + n.y * p.y + n.z * p.z + d;
      // Within the slack both answers are true; beyond it the sign of s picks one. An undefined s
      // makes both false.
      const bool behind = s < 0.0 || nearPlane(n, s);
      const bool inFront = s > 0.0 || nearPlane(n, s);
      SCOPED_TRACE(testing::Message() << "normal " << n.x << " " << n.y << " " << n.z << ", side " << s);
      ASSERT_EQ(bool(VLDepthBuffer::IsBehind(&p, 1, n, d)), behind);
      ASSERT_EQ(bool(VLDepthBuffer::IsInFrontOf(&p, 1, n, d)), inFront);
      decided += behind != inFront;
    }
  // Of the 411 * 60 = 24660 points, enough must get two different answers, or the test would also
  // pass for planes that never tell the sides apart.
  EXPECT_GT(decided, 1000) << "most points lie clearly on one side";
}

}  // namespace
