/*
 * Checks how a model object answers geometric questions about itself: which handle lies under the
 * mouse, which vertex is nearest a point, how far the object extends, and what a point or ray
 * meets on its faces. Boxes are built from records, so the expected values follow from their
 * corners. The vertex handle test writes the cached pane positions by hand, while the edge handle
 * test works through a real view. Several out values are preset to odd numbers such as 7 or -7,
 * which shows whether a query that finds nothing leaves them unwritten.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "VLViewTransform.h"

namespace {

using modeltest::BoxRecord;
using modeltest::ExpectNear;
using modeltest::NewObject;
using modeltest::ObjectPtr;
using modeltest::ProjectAsPlan;
using modeltest::ReadObject;
using modeltest::ShownPhase;

// Index of a box's z = hi face; vertices 4 to 7 are its corners, directly above 0 to 3.
constexpr SInt16 kTop = 4;

ObjectPtr Box(Vector3d lo, Vector3d hi) { return ReadObject(BoxRecord(lo, hi)); }

// The limit holds on each axis by itself and is exclusive: 2.9 off both ways is a hit although the
// straight distance is about 4.1, while 3.0 on one axis alone is a miss.
TEST(VertexHandles, AreHitLessThanThreePixelsAwayBothWays) {
  const struct {
    double dh, dv;
    SInt16 found;
  } cases[] = {{0, 0, 2}, {3.0, 0, -1}, {2.9, 0, 2}, {-2.9, 0, 2}, {-3.0, 0, -1},
               {0, 3.0, -1}, {0, -2.9, 2}, {2.9, 2.9, 2}};
  // A Point is {v, h}, so this is h = 100, v = 50; screen points hold h in x and v in y.
  const Point mouse{50, 100};
  for (const auto& c : cases) {
    ObjectPtr box = Box({0, 0, 0}, {1, 1, 1});
    box->BuildViewCache();
    // The other vertices are parked far from the mouse, so vertex 2 is the sole candidate and -1
    // can only mean that it was rejected.
    for (SInt16 i = 0; i < box->vertexCount; ++i) box->screenPoints[i] = Vector3d{1000, 1000, 0};
    box->screenPoints[2] = Vector3d{mouse.h + c.dh, mouse.v + c.dv, 0};
    EXPECT_EQ(box->FindVertexHandle(nullptr, mouse, false), c.found) << c.dh << ", " << c.dv;
  }

  // Checking the model point too: the first vertex less than 5.0 from it on each axis.
  ObjectPtr box = Box({0, 0, 0}, {1, 1, 1});
  box->BuildViewCache();
  // With every vertex drawn exactly under the mouse the screen test passes for all of them, and
  // the model point alone decides.
  for (SInt16 i = 0; i < box->vertexCount; ++i) box->screenPoints[i] = Vector3d{double(mouse.h), double(mouse.v), 0};
  const Vector3d near{1, 5.99, 0}, far{1, 6, 0};
  // Vertex 0 is 5.99 away in y and fails. Vertex 2 at (1, 1, 0) would fit as well, but the lower
  // index is returned.
  EXPECT_EQ(box->FindVertexHandle(&near, mouse, true), 1);  // (0, 1, 0): 4.99 away in y
  EXPECT_EQ(box->FindVertexHandle(&far, mouse, true), -1);  // 5.0 away in y: none
}

TEST(EdgeHandles, SitAtTheProjectedMidpoints) {
  // A thin slab: the long edges at y = 0 and y = 0.001 have midpoints drawn at the same pixel.
  ObjectPtr slab = Box({0, 0, 0}, {4, 0.001, 1});
  VLViewTransform view;
  view.IVLViewTransform(400, 300);
  const Vector3d lo{0, 0, 0}, hi{4, 1, 1};
  view.InitViewsForBox(&lo, &hi);
  slab->SetArrayPointers();
  SInt16 lower = -1, upper = -1;
  for (SInt16 e = 0; e < slab->edgeCount; ++e) {
    const Vector3d& a = slab->vertices[slab->edges[e].a];
    const Vector3d& b = slab->vertices[slab->edges[e].b];
    // Picks the two bottom edges that run along x. The first one met goes into lower and the
    // second into upper, so the names speak of index order, not of position.
    if (a.z == 0 && b.z == 0 && a.y == b.y && a.x != b.x) (lower < 0 ? lower : upper) = e;
  }
  // Since lower is filled first, a valid upper means that both edges were found; the test stops
  // here rather than use -1 as an index.
  ASSERT_GE(upper, 0);
  Vector3d middle, projected;
  slab->GetHandlePoint(&middle, upper, false);
  // The middle of x = 0 and x = 4. Its y is left unchecked because it is 0 or 0.001, depending on
  // which edge comes second.
  EXPECT_EQ(middle.x, 2.0);
  EXPECT_EQ(middle.z, 0.0);
  view.ProjectPoint(&middle, &projected);
  // The projected y goes first because a Point is {v, h}. The casts drop the fraction, which moves
  // the mouse by less than a pixel on each axis.
  const Point mouse{SInt16(projected.y), SInt16(projected.x)};

  EXPECT_EQ(slab->FindEdgeHandle(&middle, mouse, true, &view), -1) << "handles not shown";
  slab->edgeHandlesShown = 1;
  // Both midpoints fit, and the edge with the lower index is returned even though the point came
  // from upper.
  EXPECT_EQ(slab->FindEdgeHandle(&middle, mouse, true, &view), lower);
  // This is 5.01 from one midpoint and 5.009 from the other in y, so checking the model point
  // rules out both; with the check off, the same call finds the edge by the mouse alone.
  const Vector3d away{2, 5.01, 0};
  EXPECT_EQ(slab->FindEdgeHandle(&away, mouse, true, &view), -1);
  EXPECT_EQ(slab->FindEdgeHandle(&away, mouse, false, &view), lower);
  // Edges that were clipped on screen have no handle.
  slab->clippedEdges = 1;
  slab->BuildViewCache();
  // Just the edge that won before is marked as not visible, and all vertices count as unclipped,
  // so the move to upper comes from the edge's own flag.
  for (SInt16 e = 0; e < slab->edgeCount; ++e) slab->edgeVisible[e] = e != lower;
  for (SInt16 v = 0; v < slab->vertexCount; ++v) slab->vertexUnclipped[v] = 1;
  EXPECT_EQ(slab->FindEdgeHandle(&middle, mouse, true, &view), upper);
}

TEST(VertexSearch, FindsTheNearestVertexWithinTheTolerance) {
  ObjectPtr box = Box({0, 0, 0}, {1, 1, 1});
  SInt16 vertex = -7;
  // The distance to (1, 1, 0) is sqrt(0.01 + 0.2025 + 0.01), about 0.47 and within 0.5; to (1, 0,
  // 0) it is about 0.57.
  const Vector3d between{0.9, 0.55, 0.1};
  EXPECT_TRUE(box->FindVertexNear(&between, &vertex, 0.5));
  EXPECT_EQ(vertex, 2);  // (1, 1, 0) rather than (1, 0, 0)
  const Vector3d nowhere{3, 3, 3};
  vertex = -7;
  EXPECT_FALSE(box->FindVertexNear(&nowhere, &vertex, 0.5));
  EXPECT_EQ(vertex, -7);

  double bounds[6];
  ObjectPtr empty = NewObject();
  empty->GetBounds(&bounds[0], &bounds[1], &bounds[2], &bounds[3], &bounds[4], &bounds[5]);
  // With no vertices the start values of the search come back, minimum above maximum, so a caller
  // can tell an empty object by its inverted bounds.
  EXPECT_EQ((std::vector<double>(bounds, bounds + 6)),
            (std::vector<double>{105600, 105600, 105600, -105600, -105600, -105600}));
  box->GetBounds(&bounds[0], &bounds[1], &bounds[2], &bounds[3], &bounds[4], &bounds[5]);
  EXPECT_EQ((std::vector<double>(bounds, bounds + 6)), (std::vector<double>{0, 0, 0, 1, 1, 1}));
}

// A drawing in survey coordinates lies millions of units out, far past where the searches for a
// minimum or maximum start: its extent and centre are its own all the same.
TEST(VertexSearch, ObjectsFarOutHaveTheirOwnExtentAndCentre) {
  // One box lies on each side of zero because each tests one end of the search. At -2e5 the
  // largest z is -199970, below -105600, so a maximum started there would not be replaced; at 2e5
  // the same holds for a minimum started at 105600.
  for (const Vector3d lo : {Vector3d{-4e6, -3.9e6, -2e5}, Vector3d{4e6, 3.9e6, 2e5}}) {
    const Vector3d hi{lo.x + 10, lo.y + 20, lo.z + 30};
    ObjectPtr box = Box(lo, hi);
    double bounds[6];
    box->GetBounds(&bounds[0], &bounds[1], &bounds[2], &bounds[3], &bounds[4], &bounds[5]);
    EXPECT_EQ((std::vector<double>(bounds, bounds + 6)), (std::vector<double>{lo.x, lo.y, lo.z, hi.x, hi.y, hi.z}))
        << lo.x;
    box->GetLocalBounds(bounds);
    EXPECT_EQ((std::vector<double>(bounds, bounds + 6)), (std::vector<double>{lo.x, lo.y, lo.z, hi.x, hi.y, hi.z}))
        << lo.x;
    Vector3d centre;
    box->GetCentre(&centre);
    EXPECT_EQ(centre.x, lo.x + 5);
    EXPECT_EQ(centre.y, lo.y + 10);
    EXPECT_EQ(centre.z, lo.z + 15);
  }
}

// The position, best distance and found flag are carried from object to object, and each call may
// only improve on them. From the point, a's vertex (1, 0, 0) is about 0.122 away and b's (1.15, 0,
// 0) about 0.087. The hidden box has a vertex at 0.071, which would win if it were not skipped.
// Both orders must give the same answer.
TEST(Snapping, KeepsTheNearestVertexOverSeveralObjects) {
  ShownPhase phase;
  ObjectPtr a = Box({0, 0, 0}, {1, 1, 1}), b = Box({1.15, 0, 0}, {2, 1, 1}), hidden = Box({1.1, 0, 0}, {2, 1, 1});
  hidden->hidden = 1;
  const Vector3d point{1.1, 0.05, 0.05};
  for (bool aFirst : {true, false}) {
    Vector3d position{-105600, -105600, -105600};
    double best = 105600.0;
    Boolean found = false;
    // False means that the search goes on, even when this object has just supplied a new best.
    for (VLUser3DObject* o : {aFirst ? a.get() : b.get(), hidden.get(), aFirst ? b.get() : a.get()})
      EXPECT_FALSE(o->SnapToVertex(&point, &position, &best, &found, 0.5));
    EXPECT_TRUE(found);
    ExpectNear(position, {1.15, 0, 0}, 0.0, aFirst ? "a first" : "b first");
    EXPECT_NEAR(best, std::sqrt(0.0025 + 0.0025 + 0.0025), 1e-12);
  }

  // A point that is a vertex already: true, the search stops, nothing is written.
  const Vector3d vertex{1, 0, 0}, unset{-1, -1, -1};
  Vector3d position = unset;
  double best = 105600.0;
  Boolean found = false;
  EXPECT_TRUE(a->SnapToVertex(&vertex, &position, &best, &found, 0.5));
  EXPECT_EQ(position, unset);
  EXPECT_EQ(best, 105600.0);
  EXPECT_FALSE(found);
  EXPECT_FALSE(hidden->SnapToVertex(&vertex, &position, &best, &found, 0.5));
}

// The point and ray queries report a miss through their result, but they differ in what they leave
// in the out point, so each is checked for both.
TEST(FaceQueries, OppositeFacesRaysToSidesAndFeet) {
  // A wall 4 long, 0.5 thick, 3 high: its front is face 3 (y = 0), its back face 1 (y = 0.5).
  ObjectPtr wall = Box({0, 0, 0}, {4, 0.5, 3});
  const Vector3d onFront{2, 0, 1.5}, offTheWall{5, 0, 1.5};
  Vector3d opposite{7, 7, 7};
  EXPECT_EQ(wall->FindOppositeFace(&onFront, 3, &opposite), 1);
  ExpectNear(opposite, {2, 0.5, 1.5}, 1e-12);
  // Preset again, since the hit above has filled it and an unwanted write of the same value would
  // go unnoticed.
  opposite = Vector3d{7, 7, 7};
  EXPECT_EQ(wall->FindOppositeFace(&offTheWall, 3, &opposite), -1);
  EXPECT_EQ(opposite, (Vector3d{7, 7, 7}));

  ObjectPtr box = Box({0, 0, 0}, {1, 1, 1});
  const struct {
    const char* what;
    Vector3d origin, direction;
    bool met;
    Vector3d at;
  } rays[] = {
      {"from the centre along x", {0.5, 0.5, 1}, {1, 0, 0}, true, {1, 0.5, 1}},
      {"from a side, the side itself ignored", {1, 0.5, 1}, {-1, 0, 0}, true, {0, 0.5, 1}},
      {"from a side, outward", {1, 0.5, 1}, {1, 0, 0}, false, {1, 0.5, 1}},
      {"slanting to a corner", {0.5, 0.5, 1}, {1, 1, 0}, true, {1, 1, 1}},
  };
  for (const auto& r : rays) {
    Vector3d out{7, 7, 7};
    // On a miss the out point receives the ray's origin, unlike the other queries here, which
    // leave it alone: the outward ray gives (1, 0.5, 1), not (7, 7, 7).
    EXPECT_EQ(box->RayToFaceEdge(&r.origin, kTop, &r.direction, &out), r.met) << r.what;
    ExpectNear(out, r.at, 1e-12, r.what);
  }

  const Vector3d above{0.25, 0.5, 3}, beside{3, 0.5, 3};
  Vector3d foot{7, 7, 7};
  EXPECT_TRUE(box->ProjectOntoFace(&above, kTop, &foot));
  ExpectNear(foot, {0.25, 0.5, 1}, 1e-12);
  foot = Vector3d{7, 7, 7};
  EXPECT_FALSE(box->ProjectOntoFace(&beside, kTop, &foot));
  EXPECT_EQ(foot, (Vector3d{7, 7, 7}));

  Vector3d centre, normal;
  // GetFaceCentre takes no face argument; it works on currentFace, which therefore has to be set
  // first.
  box->currentFace = kTop;
  box->GetFaceCentre(&centre, &normal);
  ExpectNear(centre, {0.5, 0.5, 1}, 1e-12);
  ExpectNear(normal, {0, 0, 1}, 1e-12);

  const Vector3d first{0, 0, 1}, second{1, 0, 1};
  double offset = 7;
  EXPECT_TRUE(box->EdgePlane(&first, &second, kTop, &normal, &offset));
  // The plane stands on the edge at right angles to the face: the face normal (0, 0, 1) crossed
  // with the edge direction (1, 0, 0) is (0, 1, 0). The edge lies in y = 0, hence the offset of 0.
  ExpectNear(normal, {0, 1, 0}, 1e-12);
  EXPECT_EQ(offset, 0.0);
  // Vertex 6 is the corner (1, 1, 1), and vertex 2 is the same corner at the bottom.
  EXPECT_TRUE(box->FaceHasVertex(kTop, 6));
  EXPECT_FALSE(box->FaceHasVertex(kTop, 2));
}

TEST(FaceQueries, TheFaceEdgeFarthestFromTheMouseGivesACuttingPlane) {
  ObjectPtr box = Box({0, 0, 0}, {2, 1, 1});
  ProjectAsPlan(box.get());
  // PickFaceEdge is given no face, so face mode and currentFace tell it whose sides to consider.
  box->faceMode = 1;
  box->currentFace = kTop;
  const struct {
    Point mouse;
    Vector3d middle;
  } cases[] = {
      {{5, 100}, {1, 1, 1}},   // near the side y = 0: the side y = 1
      {{50, 190}, {0, 0.5, 1}}, // near x = 2: x = 0
  };
  for (const auto& c : cases) {
    Vector3d normal, point;
    double offset = 0;
    EXPECT_TRUE(box->PickFaceEdge(nullptr, c.mouse, &normal, &offset, &point));
    ExpectNear(point, c.middle, 1e-12);
    // The plane stands across that side, through its middle.
    EXPECT_NEAR(std::fabs(normal.x) + std::fabs(normal.y) + std::fabs(normal.z), 1.0, 1e-12);
    // Planes satisfy normal . p + offset = 0. For the side y = 1 with its middle at (1, 1, 1) the
    // plane is x = 1, that is normal (1, 0, 0) with offset -1, or both negated.
    EXPECT_NEAR(normal.x * point.x + normal.y * point.y + normal.z * point.z + offset, 0.0, 1e-12);
    const bool alongX = c.middle.y == 1;
    // A side running along x is cut by a plane facing along x, and one running along y by a plane
    // facing along y. The absolute value leaves the sign open.
    EXPECT_NEAR(std::fabs(alongX ? normal.x : normal.y), 1.0, 1e-12);
  }
}

}  // namespace
