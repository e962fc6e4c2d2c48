// What owners and openings project and draw: the outline layers of an object owner, an
// opening's handles on the side the viewer sees, and the hole an opening gives its owner's face.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CurrentWorld.h"
#include "Memory.h"
#include "OpeningTestSupport.h"
#include "QuickDraw.h"
#include "ViewDrawingFlags.h"

namespace {

using modeltest::DrawingRoles;
using modeltest::ShownPhase;
using openingtest::kWallFront;
using openingtest::OwnerPtr;
using openingtest::ViewFrom;
using openingtest::Wall;
using openingtest::Window;

// A 200 by 200 offscreen pane, current while it lives.
class Pane : public CurrentWorld {
 public:
  Pane() : CurrentWorld(200, 200) {}
  // Whether the pixel under a projected point is painted.
  bool PaintedAt(const Vector3d& projected) const { return At(int(projected.x), int(projected.y)) != kWhitePixel; }
};

// The pane segment a view gives the edge a-b, flattened along the axis.
EdgeSegment FlattenedSegment(VLViewTransform* view, Vector3d a, Vector3d b, int axis) {
  // Both ends are taken by value, so zeroing a coordinate moves only these copies; the owner's
  // vertices stay as they are.
  VectorComponent(a, axis) = 0;
  VectorComponent(b, axis) = 0;
  Vector3d pa, pb;
  UInt8 visible = 0, keptA = 0, keptB = 0;
  view->ProjectSegment(&a, &b, &pa, &pb, &visible, &keptA, &keptB);
  // The casts cut the projected coordinates to whole pixels. The callers compare exactly, so these
  // values must be cut just as the layer's own are.
  return EdgeSegment{SInt16(pa.x), SInt16(pa.y), SInt16(pb.x), SInt16(pb.y)};
}

// The ends are compared in order, so the same segment stored from b to a counts as different.
bool operator==(const EdgeSegment& a, const EdgeSegment& b) {
  return a.h1 == b.h1 && a.v1 == b.v1 && a.h2 == b.h2 && a.v2 == b.v2;
}

TEST(ObjectOwnerOutlines, ThePlanLayerAlwaysAndTheSideLayerTheViewLooksAlong) {
  const struct {
    const char* what;
    SInt16 roles[3];
    int side;  // the flattened axis of the side layer, -1 in plan
  } cases[] = {{"plan", {0, 1, 2}, -1}, {"looking along y", {0, 2, 1}, 1}, {"looking along x", {1, 2, 0}, 0}};
  for (const auto& c : cases) {
    DrawingRoles roles(c.roles[0], c.roles[1], c.roles[2]);
    OwnerPtr box = openingtest::ReadOwner(modeltest::BoxRecord({1, 2, 0.5}, {2, 3, 1}));
    std::unique_ptr<VLViewTransform> view = ViewFrom({0.4, -1, 0.7}, {1.5, 2.5, 0.75});
    // Marks that show which layers were left alone.
    box->BuildOutlineLayers();
    // The layers are listed by the axis they flatten: A for 0, B for 1, C for 2. These pointers
    // are used again after ProjectOutlines, so the test relies on the blocks staying where they
    // are.
    EdgeSegment* layers[3] = {box->markedEdgeSegmentsA, box->markedEdgeSegmentsB, box->markedEdgeSegmentsC};
    for (EdgeSegment* layer : layers)
      for (SInt16 e = 0; e < box->edgeCount; ++e) layer[e] = EdgeSegment{-7, -7, -7, -7};
    box->ProjectOutlines(view.get());
    box->SetArrayPointers();
    for (int axis = 0; axis < 3; ++axis) {
      // For "looking along y", side is 1: layers 1 and 2 must hold projections and layer 0 must
      // still hold the -7 marks. In plan, side is -1 and matches no axis, which leaves layer 2
      // alone.
      const bool projected = axis == 2 || axis == c.side;
      for (SInt16 e = 0; e < box->edgeCount; ++e) {
        const EdgeSegment expected =
            projected ? FlattenedSegment(view.get(), box->vertices[box->edges[e].a], box->vertices[box->edges[e].b], axis)
                      : EdgeSegment{-7, -7, -7, -7};
        EXPECT_TRUE(layers[axis][e] == expected) << c.what << ", layer " << axis << ", edge " << e;
      }
    }
  }
}

TEST(ObjectOwnerOutlines, ATrackedOwnerGrowsTheRectangleByEverySegment) {
  DrawingRoles roles(0, 1, 2);
  OwnerPtr box = openingtest::ReadOwner(modeltest::BoxRecord({0, 0, 0}, {1, 1, 1}));
  box->BuildOutlineLayers();
  for (SInt16 e = 0; e < box->edgeCount; ++e) {
    // The start moves right and the end moves down with e, so the extremes come from different
    // segments: the smallest h from edge 0, the largest v from the last edge.
    box->markedEdgeSegmentsC[e] = EdgeSegment{SInt16(10 + e), 20, 30, SInt16(40 + e)};
    box->markedEdgeFlagsC[e] = e == 0;  // one visible segment; the others still count
  }
  // A Rect lists top, left, bottom, right. Top and left start at 100 and bottom and right at 0, an
  // inside-out rectangle that the first segment counted must change on all four sides.
  Rect rect{100, 100, 0, 0};
  box->DrawMarkedEdges(&rect);
  EXPECT_EQ(rect.left, 100) << "not tracked: the rectangle stays";
  box->tracking = 1;
  box->DrawMarkedEdges(&rect);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.right, 30);
  // Top and bottom come out one more than the segments' own values: the smallest v, 20, gives 21,
  // and the largest, 40 + edgeCount - 1, gives one more. Left and right are the plain 10 and 30.
  EXPECT_EQ(rect.top, 21);
  EXPECT_EQ(rect.bottom, 40 + box->edgeCount - 1 + 1);

  // Without edges nothing changes.
  OwnerPtr empty(new VLOpeningOwner);
  // Tracking is on, so it is the lack of edges, not the flag, that must keep the rectangle as it
  // was.
  empty->tracking = 1;
  Rect untouched{5, 6, 7, 8};
  empty->DrawMarkedEdges(&untouched);
  EXPECT_EQ(untouched.left, 6);
  EXPECT_EQ(untouched.bottom, 7);
}

TEST(OpeningHandles, SitOnTheSideOfTheOpeningTheViewerSees) {
  ShownPhase phase;
  const struct {
    const char* what;
    Vector3d towardEye;
    SInt16 first;
  } cases[] = {{"from the front", {0.3, -1, 0.2}, 0}, {"from the back", {0.3, 1, 0.2}, 4}};
  // The wall's front lies at y = 0 and the window stores its front outline as vertices 0 to 3 and
  // its back outline as 4 to 7. An eye toward -y must therefore give handles from 0, an eye toward
  // +y from 4.
  for (const auto& c : cases) {
    OwnerPtr wall = Wall();
    CRectangularOpening* window = Window(wall.get(), 2, 1, 4, 2.5);
    ASSERT_NE(window, nullptr);
    std::unique_ptr<VLViewTransform> view = ViewFrom(c.towardEye, {3, 0.5, 1.75});
    Pane pane;
    wall->RefreshOpenings(window);
    wall->projectedVisible = 1;
    wall->DrawSelected(view.get());
    window->SetArrayPointers();
    for (SInt16 v = 0; v < 8; ++v) {
      const bool handle = v >= c.first && v < c.first + 4;
      // Equality checks both ways: the four near vertices must be painted and the four far ones
      // must be blank.
      EXPECT_EQ(pane.PaintedAt(window->screenPoints[v]), handle) << c.what << ", vertex " << v;
    }
  }
}

TEST(OpeningHandles, AreNotDrawnWhileTheViewMoves) {
  ShownPhase phase;
  OwnerPtr wall = Wall();
  CRectangularOpening* window = Window(wall.get(), 2, 1, 4, 2.5);
  ASSERT_NE(window, nullptr);
  std::unique_ptr<VLViewTransform> view = ViewFrom({0.3, -1, 0.2}, {3, 0.5, 1.75});
  Pane pane;
  wall->RefreshOpenings(window);
  wall->projectedVisible = 1;
  // The flag is global, so it is put back straight after the draw, before any expectation runs.
  const UInt8 saved = gInteractiveDrawing;
  gInteractiveDrawing = 1;
  wall->DrawSelected(view.get());
  gInteractiveDrawing = saved;
  // Projecting here fills screenPoints whatever the draw did, so the loop looks at the pixels
  // where the handles would have been.
  window->ProjectEdges(view.get(), true);
  window->SetArrayPointers();
  for (SInt16 v = 0; v < 8; ++v) EXPECT_FALSE(pane.PaintedAt(window->screenPoints[v])) << v;
}

TEST(OpeningOutlines, AnOpeningGivesItsFaceAHoleOfItsProjectedOutline) {
  ShownPhase phase;
  OwnerPtr wall = Wall();
  CRectangularOpening* window = Window(wall.get(), 2, 1, 4, 2.5);
  ASSERT_NE(window, nullptr);
  std::unique_ptr<VLViewTransform> view = ViewFrom({0.3, -1, 0.2}, {3, 0.5, 1.75});
  window->ProjectEdges(view.get(), true);
  for (UInt8 sorted : {0, 1}) {
    const UInt8 saved = gHiddenLineMode;
    gHiddenLineMode = sorted;
    // The blocks already hold 5 points and 2 pairs, so the test can tell appending from
    // overwriting and check that new pairs are numbered from point 5.
    SInt16 points = 5, pairs = 2;
    Handle block = PortAllocHandle(5 * Size(sizeof(Vector3d)));
    Handle pairBlock = PortAllocHandle(2 * Size(sizeof(EdgeRecord)));
    UInt8 closed = 0;
    // The returned handle replaces block, while pairBlock goes in by address, so both may be
    // exchanged by the call. Face 4 is neither end of this window and must leave the counts and
    // the closed flag alone.
    block = window->OutlineOnFace(4, 1, &points, block, &closed, &pairs, &pairBlock);
    EXPECT_EQ(points, 5) << "another face of the wall";
    EXPECT_FALSE(closed);
    block = window->OutlineOnFace(kWallFront, 1, &points, block, &closed, &pairs, &pairBlock);
    gHiddenLineMode = saved;
    EXPECT_TRUE(closed);
    // Six entries are added: the four corners, the first corner again to close the loop, and one
    // more whose content is not checked here.
    ASSERT_EQ(points, 5 + 6);
    window->SetArrayPointers();
    const auto* out = reinterpret_cast<const Vector3d*>(*block);
    for (SInt16 i = 0; i < 4; ++i) EXPECT_EQ(out[5 + i], window->screenPoints[i]) << i;
    EXPECT_EQ(out[9], window->screenPoints[0]);
    ASSERT_EQ(pairs, sorted ? 2 + 4 : 2);
    const auto* edges = reinterpret_cast<const EdgeRecord*>(*pairBlock);
    for (SInt16 i = 0; sorted && i < 4; ++i) {
      // Pair i joins points 5 + i and 6 + i. The last one joins 8 to 9, the repeated first corner,
      // so the loop closes without an index that wraps.
      EXPECT_EQ(edges[2 + i].a, 5 + i);
      EXPECT_EQ(edges[2 + i].b, 6 + i);
    }
    PortFreeHandle(block);
    PortFreeHandle(pairBlock);
  }
}

}  // namespace
