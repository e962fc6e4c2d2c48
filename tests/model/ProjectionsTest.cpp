// The projections one object keeps for several views (VLUser3DObject::UseProjection): each view
// draws it in its own projection, projected again when the object was edited or the view changed,
// wherever the object was meanwhile, and what a view that is gone kept is released. The views
// are two plan views of ViewTestSupport.h, the second looking at another point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "CurrentWorld.h"
#include "DrawingTestSupport.h"
#include "GeometryStore.h"
#include "Memory.h"
#include "ModelTestSupport.h"
#include "ProjectionStore.h"
#include "ViewDrawingFlags.h"
#include "ViewTestSupport.h"

namespace {

using modeltest::DrawingPass;
using modeltest::ObjectPtr;
using modeltest::ReadObject;

// Two open views, each with its transform, and the view drawing kept and put back.
class Projections : public ::testing::Test {
 protected:
  Projections() {
    PlaceCamera(&second, {3, 2, 5}, {3, 2, 0}, {0, -1, 0}, false);
    views[0] = OpenProjectedView();
    views[1] = OpenProjectedView();
  }
  ~Projections() override {
    CloseProjectedView(views[0]);
    CloseProjectedView(views[1]);
    gDrawingView = savedDrawing;
  }
  // The object drawn in view i, as that view's pane draws it.
  void DrawIn(VLUser3DObject* object, int i) {
    gDrawingView = views[i];
    object->Draw(i == 0 ? &first : &second, nullptr);
  }
  // A box drawn in the second view, then in the first: it holds the first's projection and keeps
  // the second's aside.
  ObjectPtr BoxInBothViews() {
    ObjectPtr box = ReadObject(OutwardBoxRecord({-2, -1, 0}, {2, 1, 3}));
    DrawIn(box.get(), 1);
    DrawIn(box.get(), 0);
    return box;
  }
  // Drawn in the views in this order, the object has each time the bounds a fresh projection gives.
  void ExpectDrawnAfresh(VLUser3DObject* object, std::initializer_list<int> order) {
    for (int i : order) {
      DrawIn(object, i);
      EXPECT_TRUE(object->screenBounds == FreshBounds(object, i)) << "view " << i;
    }
  }
  // The bounds view i gives an object that was never projected, as the object stands now.
  Rect FreshBounds(const VLUser3DObject* like, int i) {
    ObjectPtr fresh = ReadObject(OutwardBoxRecord(Lo(like), Hi(like)));
    DrawIn(fresh.get(), i);
    return fresh->screenBounds;
  }
  static Vector3d Lo(const VLUser3DObject* o) {
    Vector3d lo = o->vertices[0];
    for (SInt16 v = 1; v < o->vertexCount; ++v)
      lo = {std::min(lo.x, o->vertices[v].x), std::min(lo.y, o->vertices[v].y), std::min(lo.z, o->vertices[v].z)};
    return lo;
  }
  static Vector3d Hi(const VLUser3DObject* o) {
    Vector3d hi = o->vertices[0];
    for (SInt16 v = 1; v < o->vertexCount; ++v)
      hi = {std::max(hi.x, o->vertices[v].x), std::max(hi.y, o->vertices[v].y), std::max(hi.z, o->vertices[v].z)};
    return hi;
  }

  modeltest::ShownPhase phase;
  DrawingPass pass;
  CurrentWorld world{400, 300};
  VLViewTransform first = PlanFromAbove(false);
  VLViewTransform second = PlanFromAbove(false);
  UInt32 views[2] = {};
  UInt32 savedDrawing = gDrawingView;
};

}  // namespace

TEST_F(Projections, AnEditShowsInTheOtherViewWhicheverViewDrawsFirst) {
  // Edited while the object holds the first view's projection; then drawn first in the view it
  // holds (which marks the others stale as it draws) or in the other one (which marks them as
  // it swaps the projections).
  struct Case {
    const char* what;
    int drawnFirst;
  };
  for (const Case& c : {Case{"drawn first in the view it holds", 0}, Case{"drawn first in the other view", 1}}) {
    SCOPED_TRACE(c.what);
    ObjectPtr box = BoxInBothViews();
    const Vector3d by{1.5, 0.5, 0};
    box->Move(&by);
    box->SetArrayPointers();
    ExpectDrawnAfresh(box.get(), {c.drawnFirst, 1 - c.drawnFirst});
  }
}

TEST_F(Projections, AViewThatChangedWhileTheObjectWasNotDrawnProjectsItAgain) {
  ObjectPtr box = BoxInBothViews();
  // Each view moves while nobody marks the object (it was held by an undo task, say): the one in
  // its fields and the one kept aside.
  for (int i : {0, 1}) {
    SCOPED_TRACE(i);
    PlaceCamera(i == 0 ? &first : &second, {-3, 1, 5}, {-3, 1, 0}, {0, -1, 0}, false);
    ChangeProjectedView(views[i]);
  }
  ExpectDrawnAfresh(box.get(), {0, 1, 0});
}

TEST_F(Projections, AProjectionKeptBeforeTheStoreGrewIsProjectedAfreshInABlockOfTheNewSize) {
  ObjectPtr box = BoxInBothViews();
  // The store grows while the first view's projection is in the fields: the second's block,
  // kept aside, is laid out for the old capacities.
  ASSERT_TRUE(box->GrowStorage(40, 40, 40, 40));
  for (int i : {1, 0, 1}) {
    ExpectDrawnAfresh(box.get(), {i});
    EXPECT_GE(PortHandleSize(box->viewStorage), LayoutGeometryStore(box->vertexCapacity, box->screenPointCapacity,
                                                                     box->edgeCapacity, box->faceCapacity)
                                                     .viewTotal);
  }
}

TEST_F(Projections, AProjectionKeptOfMorePointsThanTheStoreNowHoldsIsProjectedAfresh) {
  // A prism of eighty vertices drawn in both views, the second's projection aside; then its store
  // is replaced by a wedge's of six (as an undo gives an object back the store it had).
  std::vector<Vector3d> outline;
  for (int k = 0; k < 40; ++k)
    outline.push_back({2 * std::cos(k * M_PI / 20), 2 * std::sin(k * M_PI / 20), 0});
  ObjectPtr round = modeltest::NewObject();
  modeltest::MakePrism(round.get(), outline);
  round->phase = ReadObject(OutwardBoxRecord({0, 0, 0}, {1, 1, 1}))->phase;
  DrawIn(round.get(), 1);
  DrawIn(round.get(), 0);
  ObjectPtr wedge = modeltest::NewObject();
  modeltest::SetGeometry(wedge.get(), {{3, 1, 0}, {6, 1, 0}, {3, 3, 0}, {3, 1, 2}, {6, 1, 2}, {3, 3, 2}},
                         {{0, 2, 1}, {3, 4, 5}, {0, 1, 4, 3}, {1, 2, 5, 4}, {2, 0, 3, 5}});
  wedge->phase = round->phase;
  ASSERT_EQ(wedge->MakeCopy(round.get()), round.get());
  round->SetArrayPointers();
  ASSERT_LT(round->vertexCapacity, 80);
  ExpectDrawnAfresh(round.get(), {1, 0, 1});
}

TEST_F(Projections, WhatAViewThatIsGoneKeptIsReleasedWhenTheObjectIsNextDrawn) {
  ObjectPtr box = ReadObject(OutwardBoxRecord({-2, -1, 0}, {2, 1, 3}));
  DrawIn(box.get(), 0);
  DrawIn(box.get(), 1);
  // The first window closes while the object is out of the document, so that nothing releases
  // its projection; the object comes back and is drawn in the view it holds.
  ASSERT_GT(vlmodel::ProjectionBlockBytes(), 0u);
  CloseProjectedView(views[0]);
  DrawIn(box.get(), 1);
  EXPECT_EQ(vlmodel::ProjectionBlockBytes(), 0u);
  // The second closes too; the object comes back in a third view, which takes over its block.
  DrawIn(box.get(), 1);
  const long held = PortLiveHandleCount();
  CloseProjectedView(views[1]);
  const UInt32 third = OpenProjectedView();
  gDrawingView = third;
  box->Draw(&first, nullptr);
  EXPECT_EQ(PortLiveHandleCount(), held);
  EXPECT_TRUE(box->screenBounds == FreshBounds(box.get(), 0));
  CloseProjectedView(third);
}

// Two windows taking turns with an object both show clipped at the eye's near plane: the two
// projections have the same counts and change places in one block. What a draw and a pick then
// read of each view's projection (its clipped edge segments, which edges are visible and which
// points unclipped) is that view's own, as a fresh projection in that view gives it.
TEST_F(Projections, TwoViewsProjectionsExchangedKeepEachViewsClippedEdgesAndFlags) {
  // Perspective views looking along the ground from both sides over a slab that reaches behind
  // both eyes: each leaves other corners behind it and other edges out of sight.
  PlaceCamera(&first, {0, -10, 2}, {0, 0, 0}, {0, 0, 1}, true);
  PlaceCamera(&second, {6, 20, 3}, {3, 0, 0}, {0, 0, 1}, true);
  struct Clip {
    UInt8 clipped = 0;
    std::vector<UInt8> unclipped, visible;
    std::vector<SInt16> segments;
    bool operator==(const Clip&) const = default;
  };
  const auto clipOf = [](VLUser3DObject* object) {
    object->SetArrayPointers();
    Clip clip;
    clip.clipped = object->clippedEdges;
    clip.unclipped.assign(object->vertexUnclipped, object->vertexUnclipped + object->vertexCount);
    clip.visible.assign(object->edgeVisible, object->edgeVisible + object->edgeCount);
    for (SInt16 e = 0; e < object->edgeCount; ++e)
      if (object->edgeVisible[e]) {
        const EdgeSegment& s = object->edgeSegments[e];
        clip.segments.insert(clip.segments.end(), {s.h1, s.v1, s.h2, s.v2});
      }
    return clip;
  };
  const Vector3d lo{-400, -400, -1}, hi{400, 400, 0};
  Clip fresh[2];
  for (int i : {0, 1}) {
    ObjectPtr alone = ReadObject(OutwardBoxRecord(lo, hi));
    DrawIn(alone.get(), i);
    fresh[i] = clipOf(alone.get());
    ASSERT_TRUE(fresh[i].clipped) << "the slab reaches behind eye " << i;
  }
  ASSERT_NE(fresh[0].unclipped, fresh[1].unclipped);
  ASSERT_NE(fresh[0].visible, fresh[1].visible);
  ObjectPtr slab = ReadObject(OutwardBoxRecord(lo, hi));
  DrawIn(slab.get(), 1);
  DrawIn(slab.get(), 0);
  // Turn after turn, without a draw between: the block kept aside is the one handed back.
  const std::size_t kept = vlmodel::ProjectionBlockBytes();
  for (int i : {1, 0, 1, 0}) {
    slab->UseProjection(views[i]);
    EXPECT_TRUE(clipOf(slab.get()) == fresh[i]) << "view " << i;
    EXPECT_EQ(vlmodel::ProjectionBlockBytes(), kept) << "view " << i << ": exchanged in one block";
  }
  EXPECT_EQ(vlmodel::TakeProjectionStoreFaults(), 0u);
}
