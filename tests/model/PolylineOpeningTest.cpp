// Openings of any outline: the box carried through the wall, the stored order, the frame
// matrices, the corner handles and the native record.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "CException.h"
#include "CRectangularOpening.h"
#include "DETException.h"
#include "DrawingTestSupport.h"
#include "FailingAllocations.h"
#include "Matrix4d.h"
#include "ModelTestSupport.h"
#include "OpeningTestSupport.h"
#include "Refusal.h"
#include "TempFolder.h"
#include "VLPolyline.h"
#include "VLPolylineOpening.h"
#include "ViewTestSupport.h"

namespace {

using modeltest::ExpectNear;
using openingtest::kWallBack;
using openingtest::kWallFront;

// Model objects are released through their own Dispose, so a plain unique_ptr, which would use
// delete, must not hold them.
struct Disposer {
  void operator()(VLUser3DObject* object) const { object->Dispose(); }
};
using OpeningPtr = std::unique_ptr<VLPolylineOpening, Disposer>;

// The outline clockwise as seen from in front of the wall (from -y, x to the right, z up).
std::vector<Vector3d> Square() { return {{1, 0, 2}, {2, 0, 2}, {2, 0, 1}, {1, 0, 1}}; }

// The entries are copied out, so the result can be compared with a literal list and does not
// depend on the record's loop block afterwards.
std::vector<SInt16> LoopOf(const FaceRecord& face) {
  const SInt16* loop = LoopEntries(face);
  return std::vector<SInt16>(loop, loop + face.loopCount);
}

// An opening placed on the wall's front face through the points (reordered as the opening
// stores them); held by the test, the wall keeping it in its list.
struct Placed {
  OpeningPtr opening{new VLPolylineOpening};
  bool placed = false;
  Placed(VLOpeningOwner* wall, std::vector<Vector3d>* points) {
    // PlaceOutline works on the caller's array itself, so after this the points are in the stored
    // order, not in the order they were given.
    placed = opening->PlaceOutline(SInt16(points->size()), points->data(), kWallFront, wall);
  }
  // This body runs before the opening member is destroyed, so the wall's list lets go of the
  // opening while it still exists. A refused opening was not listed and is not detached. The wall
  // must outlive this object.
  ~Placed() {
    if (placed) opening->DetachFromOwner();
  }
};

// The square opening on the wall, shown, with a 200 by 200 world to draw into, and the vertex
// editing mode set for the test's length.
struct DrawnOpening {
  // Member initialisers run before this body, so savedMode already holds the old mode although it
  // is declared last. The wall and the points stand before made because made is built from them;
  // in destruction the order turns round and the opening leaves the wall while the wall still
  // exists.
  explicit DrawnOpening(UInt8 vertexEditing) { gVertexEditMode = vertexEditing; }
  ~DrawnOpening() { gVertexEditMode = savedMode; }
  modeltest::ShownPhase phase;
  modeltest::DrawingPass pass;
  CurrentWorld world{200, 200};
  openingtest::OwnerPtr wall = openingtest::Wall();
  std::vector<Vector3d> points = Square();
  Placed made{wall.get(), &points};
  const UInt8 savedMode = gVertexEditMode;
};

std::string Written(VLPolylineOpening* opening) {
  return modeltest::WrittenText([&](std::FILE* file) { opening->WriteText(file, 1.0); });
}

// The record read for the wall at list position 1; the opening, or null when the stream failed.
OpeningPtr Read(VLOpeningOwner* wall, const std::string& record) {
  // The list holds just this wall, so the position 1 given to ReadOpening below leads to it. The
  // list ends with this function, while the opening goes on pointing to the caller's wall.
  modeltest::ObjectListStandIn list({wall});
  std::istringstream in(record);
  OpeningPtr opening(new VLPolylineOpening);
  // A true result with a failed stream counts as a failure too. The rejected opening is disposed
  // of on return.
  if (!opening->ReadOpening(in, 1, 1.0) || in.fail()) return nullptr;
  return opening;
}

TEST(PolylineOpenings, CarryTheOutlineThroughTheWallInTheirFixedLayout) {
  auto wall = openingtest::Wall();
  std::vector<Vector3d> points = Square();
  Placed made(wall.get(), &points);
  ASSERT_TRUE(made.placed);
  VLPolylineOpening* opening = made.opening.get();
  // An outline of n points gives 2n vertices, 3n edges and n side faces; here n is 4, so 8, 12 and
  // 4.
  EXPECT_EQ(opening->vertexCount, 8);
  EXPECT_EQ(opening->edgeCount, 12);
  EXPECT_EQ(opening->faceCount, 4);
  EXPECT_EQ(opening->typeCode, kObjectTypeOpening);
  EXPECT_EQ(opening->frontFace, kWallFront);
  EXPECT_EQ(opening->backFace, kWallBack);
  // Side face i runs from outline point i - 1 to i on the front and back along the other end: face
  // 1 is 0, 1, 5, 4. Face 0 wraps round and begins at the last point, 3.
  EXPECT_EQ(modeltest::Loop(opening, 0), (std::vector<SInt16>{3, 0, 4, 7}));
  EXPECT_EQ(modeltest::Loop(opening, 1), (std::vector<SInt16>{0, 1, 5, 4}));
  opening->SetArrayPointers();
  // Edges 0 to 3 follow the front outline, 4 to 7 the back one, and 8 to 11 join front point i to
  // back point 4 + i. Edge 7 closes the back loop, so it ends at 4 again.
  EXPECT_EQ(opening->edges[8].a, 0);
  EXPECT_EQ(opening->edges[8].b, 4);
  EXPECT_EQ(opening->edges[4].a, 4);
  EXPECT_EQ(opening->edges[7].b, 4);
  EXPECT_EQ(LoopOf(opening->frontOutline), (std::vector<SInt16>{0, 1, 2, 3}));
  EXPECT_EQ(LoopOf(opening->backOutline), (std::vector<SInt16>{4, 5, 6, 7}));
  for (SInt16 i = 0; i < 4; ++i) {
    ExpectNear(modeltest::VertexAt(opening, i), Square()[std::size_t(i)], 1e-12, "front");
    // The wall is 1 thick, so the back point lies at y = 1 with the same x and z. It is computed
    // by carrying the front point through, hence the wider tolerance.
    const Vector3d behind{Square()[std::size_t(i)].x, 1.0, Square()[std::size_t(i)].z};
    ExpectNear(modeltest::VertexAt(opening, SInt16(4 + i)), behind, 1e-9, "back");
  }
  ASSERT_EQ(wall->Openings().size(), 1u);
  EXPECT_EQ(wall->Openings()[0], opening);
  EXPECT_TRUE(opening->IsPolylineOpening());
  EXPECT_EQ(opening->phase, wall->phase);
  // The opening is drawn in the wall's colour at half strength, one bit shifted out of the
  // component.
  EXPECT_EQ(opening->drawColor.red, UInt16(wall->color.red >> 1));
  // The corner rectangles: the outline's bounds in the front face's frame (x along the wall, z
  // down), and the points behind those corners.
  ExpectNear(opening->frontRect[0], {1, 0, 2}, 1e-9, "front corner 0");
  ExpectNear(opening->frontRect[2], {2, 0, 1}, 1e-9, "front corner 2");
  ExpectNear(opening->backRect[2], {2, 1, 1}, 1e-9, "back corner 2");
  // Points inside the outlines, and outside.
  const Vector3d inside{1.5, 0, 1.5}, insideBack{1.5, 1, 1.5}, outside{3, 0, 1.5};
  // The flag picks the outline, true for front and false for back, and the point must lie on the
  // matching face: y is 0 for the first and 1 for the second.
  EXPECT_TRUE(opening->ValidateOutline(true, &inside));
  EXPECT_TRUE(opening->ValidateOutline(false, &insideBack));
  EXPECT_FALSE(opening->ValidateOutline(true, &outside));
}

TEST(PolylineOpenings, StoreTheOutlineClockwiseAsSeenFromOutside) {
  const struct {
    const char* what;
    std::vector<Vector3d> clicked, stored;
  } cases[] = {
      {"clockwise", Square(), Square()},
      {"counter-clockwise", {{1, 0, 1}, {2, 0, 1}, {2, 0, 2}, {1, 0, 2}}, {{1, 0, 2}, {2, 0, 2}, {2, 0, 1}, {1, 0, 1}}},
      {"a pentagon counter-clockwise",
       {{3, 0, 1}, {4, 0, 1}, {4, 0, 2}, {3.5, 0, 2.5}, {3, 0, 2}},
       {{3, 0, 2}, {3.5, 0, 2.5}, {4, 0, 2}, {4, 0, 1}, {3, 0, 1}}},
  };
  // Turning an outline round is a plain reversal of the whole array, so the point clicked last
  // becomes the first one stored. The square clicked from (1, 0, 1) to (1, 0, 2) is stored from
  // (1, 0, 2) to (1, 0, 1).
  for (const auto& c : cases) {
    auto wall = openingtest::Wall();
    std::vector<Vector3d> points = c.clicked;
    Placed made(wall.get(), &points);
    ASSERT_TRUE(made.placed) << c.what;
    for (std::size_t i = 0; i < points.size(); ++i) {
      // The caller's array itself is reordered.
      ExpectNear(points[i], c.stored[i], 0.0, c.what);
      // The tolerance is 0 because the points are only put in another order; no coordinate may
      // change on the way.
      ExpectNear(modeltest::VertexAt(made.opening.get(), SInt16(i)), c.stored[i], 0.0, c.what);
    }
  }
}

TEST(PolylineOpenings, AnOutlineWhoseRaysLeaveThroughAnotherFaceIsRefused) {
  // A stepped wall: 1 thick from x = 0 to 5, 2 thick from 5 to 10, its front flat at y = 0.
  auto stepped = openingtest::ReadOwner(modeltest::PrismRecord(
      {{0, 0, 0}, {10, 0, 0}, {10, 2, 0}, {5, 2, 0}, {5, 1, 0}, {0, 1, 0}}, 0.0, 3.0));
  SInt16 front = -1;
  // The front is looked up by its normal, so the test does not depend on how the prism numbers its
  // faces.
  for (SInt16 f = 0; f < stepped->faceCount; ++f)
    if (modeltest::Normal(stepped.get(), f).y < -0.99) front = f;
  ASSERT_GE(front, 0);
  // The first outline spans the step at x = 5: from x = 4 the far side is at y = 1, from x = 6 it
  // is at y = 2. The second stays over the thin part, where the rays leave through one face.
  std::vector<Vector3d> across{{4, 0, 2}, {6, 0, 2}, {6, 0, 1}, {4, 0, 1}}, within{{1, 0, 2}, {2, 0, 2}, {2, 0, 1}, {1, 0, 1}};
  OpeningPtr refused(new VLPolylineOpening);
  EXPECT_FALSE(refused->PlaceOutline(4, across.data(), front, stepped.get()));
  // A refusal must come before the opening is entered in the owner's list, or the list would keep
  // a pointer to an object that is about to be freed.
  EXPECT_TRUE(stepped->Openings().empty());
  OpeningPtr kept(new VLPolylineOpening);
  ASSERT_TRUE(kept->PlaceOutline(4, within.data(), front, stepped.get()));
  EXPECT_EQ(stepped->Openings().size(), 1u);
  // This opening is not held by Placed, so it has to be detached by hand before it and the wall
  // are destroyed.
  kept->DetachFromOwner();
}

TEST(PolylineOpenings, TheFrameOfANormalAndItsTranspose) {
  const struct {
    Vector3d normal, unit;
    std::array<Vector3d, 3> rows;
  } cases[] = {
      {{0, 2, 0}, {0, 1, 0}, {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}}},
      // Left-handed: v x u = -N.
      {{0, 0, 1}, {0, 0, 1}, {{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}},
  };
  for (const auto& c : cases) {
    // MatrixFromNormal also scales the vector it is given to length 1, so a copy is passed: {0, 2,
    // 0} comes back as {0, 1, 0}. The third row of the matrix is that unit normal.
    Vector3d normal = c.normal;
    Matrix4d m;
    MatrixFromNormal(&normal, &m);
    ExpectNear(normal, c.unit, 0.0, "the caller's normal");
    for (int r = 0; r < 3; ++r) ExpectNear({m.at(r, 0), m.at(r, 1), m.at(r, 2)}, c.rows[std::size_t(r)], 1e-15, "row");
  }
  Vector3d slanted{0.3, -1.2, 0.7};
  Matrix4d m, t, product;
  MatrixFromNormal(&slanted, &m);
  // The transpose is made in place, so it is done on a copy and m stays available for the product.
  t = m;
  TransposeMatrix4x4(&t);
  MatrixMultiply(&m, &t, MatrixShape{}, MatrixShape{}, &product);
  // The product of a matrix and its transpose is the identity only if its rows are unit length and
  // at right angles. A slanted normal gives rows with mixed components, which the axis-aligned
  // cases above do not.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.at(r, c), r == c ? 1.0 : 0.0, 1e-12) << r << c;
}

TEST(PolylineOpenings, CornerHandlesAreThoseOfTheSideFacingTheEye) {
  DrawnOpening drawn(0);
  ASSERT_TRUE(drawn.made.placed);
  VLPolylineOpening* opening = drawn.made.opening.get();
  CurrentWorld& world = drawn.world;

  // Handle 5 is the back rectangle's second corner.
  Vector3d corner;
  // Handles 0 to 3 are the front rectangle's corners and 4 to 7 the back one's, so handle 5 is
  // backRect[1].
  opening->GetHandlePoint(&corner, 5, true);
  ExpectNear(corner, opening->backRect[1], 0.0, "handle 5");
  // The odd value 7 makes any write visible: a call with false must leave the point exactly as it
  // was.
  Vector3d untouched{7, 7, 7};
  opening->GetHandlePoint(&untouched, 5, false);
  ExpectNear(untouched, {7, 7, 7}, 0.0, "an edge handle writes nothing");

  // Seen from in front, the front corners are found where they were drawn.
  auto front = openingtest::ViewFrom({0, -1, 0}, {1.5, 0.5, 1.5});
  opening->projectedVisible = 1;
  opening->DrawSelected(front.get());
  // The world has 200 by 200 pixels, all white before the draw, so a lower count means that
  // something was painted.
  EXPECT_LT(world.CountOf(kWhitePixel), 200L * 200L);
  // A Point takes the vertical coordinate first, so y goes before x.
  const Point at{SInt16(opening->frontRectScreen[2].y), SInt16(opening->frontRectScreen[2].x)};
  SInt16 handle = -1;
  EXPECT_TRUE(opening->FindHandle(&opening->frontRect[2], at, &handle, nullptr, true, front.get()));
  EXPECT_EQ(handle, 2);
  const Vector3d far{100, 100, 100};
  // The screen position is still right on corner 2, so it is the model point, far from every
  // corner, that makes this call fail.
  EXPECT_FALSE(opening->FindHandle(&far, at, &handle, nullptr, true, front.get()));

  // A clipped projection finds no corner.
  opening->clippedEdges = 1;
  handle = -1;
  EXPECT_FALSE(opening->FindHandle(&opening->frontRect[2], at, &handle, nullptr, true, front.get()));
  EXPECT_EQ(handle, -1);
}

TEST(PolylineOpenings, SeenFromBehindEachBackCornerIsFoundAsItsHandle) {
  DrawnOpening drawn(0);
  ASSERT_TRUE(drawn.made.placed);
  VLPolylineOpening* opening = drawn.made.opening.get();
  // From behind the wall and aside: only the back face faces the eye, and its corners lie apart
  // from the front ones on the pane.
  auto behind = openingtest::ViewFrom({1, 2, 0.5}, {1.5, 0.5, 1.5});
  opening->projectedVisible = 1;
  opening->DrawSelected(behind.get());
  for (SInt16 k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const Vector3d& screen = opening->backRectScreen[k];
    const Point at{SInt16(screen.y), SInt16(screen.x)};
    // With the right model point the answer must be the same whether or not that point is checked;
    // without the check, the screen position alone decides.
    for (const bool checkModel : {true, false}) {
      SInt16 handle = -1;
      EXPECT_TRUE(opening->FindHandle(&opening->backRect[k], at, &handle, nullptr, checkModel, behind.get()));
      EXPECT_EQ(handle, k + 4) << "checking the model point: " << checkModel;
      Vector3d corner;
      opening->GetHandlePoint(&corner, handle, true);
      ExpectNear(corner, opening->backRect[k], 0.0, "the handle's point");
    }
    // The model point of another corner does not pass the model test.
    const Vector3d far{opening->backRect[k].x + 10, opening->backRect[k].y, opening->backRect[k].z};
    SInt16 handle = -1;
    EXPECT_FALSE(opening->FindHandle(&far, at, &handle, nullptr, true, behind.get()));
    EXPECT_EQ(handle, -1);
  }
  // The front corners, turned away, are not searched where the view shows them.
  for (SInt16 k = 0; k < 4; ++k) {
    Vector3d screen;
    // The front corners are projected here with the view itself. The model check is off in the
    // search below, so a front corner would be found if it were among the candidates.
    behind->ProjectPoint(&opening->frontRect[k], &screen);
    const Point at{SInt16(screen.y), SInt16(screen.x)};
    SInt16 handle = -1;
    EXPECT_FALSE(opening->FindHandle(&opening->frontRect[k], at, &handle, nullptr, false, behind.get())) << k;
  }
}

TEST(PolylineOpenings, AProjectionClippedByTheEyeDrawsAndFindsNoCorner) {
  DrawnOpening drawn(0);
  ASSERT_TRUE(drawn.made.placed);
  VLPolylineOpening* opening = drawn.made.opening.get();
  CurrentWorld& world = drawn.world;
  // In perspective from inside the hole: the front outline lies behind the eye, while the back
  // face faces it and would show its corners.
  auto inside = openingtest::ViewFrom({0, -1, 0}, {1.5, 50.6, 1.5});
  inside->perspective = 1;
  // The matrix and the screen axes are rebuilt after the switch to perspective, so that the draw
  // below works with the perspective view.
  inside->RebuildMatrix();
  inside->UpdateScreenAxes();
  inside->hither = 1e-5;  // the back outline, 0.4 before the eye, in front of the hither plane
  opening->projectedVisible = 1;
  opening->DrawSelected(inside.get());
  EXPECT_TRUE(opening->clippedEdges);
  // All 40000 pixels are still white: a clipped projection leaves out the near corners as well as
  // the ones behind the eye.
  EXPECT_EQ(world.CountOf(kWhitePixel), 200L * 200L);
  SInt16 handle = -1;
  const Point centre{100, 100};
  // The model check is off, so the refusal cannot be put down to the point passed in.
  EXPECT_FALSE(opening->FindHandle(&opening->backRect[0], centre, &handle, nullptr, false, inside.get()));
  EXPECT_EQ(handle, -1);
}

TEST(PolylineOpenings, InVertexEditingOnlyTheOutlineOnTheEyesSideGetsHandles) {
  DrawnOpening drawn(1);
  ASSERT_TRUE(drawn.made.placed);
  VLPolylineOpening* opening = drawn.made.opening.get();
  CurrentWorld& world = drawn.world;
  // From behind the wall and aside, so that the two outlines lie apart on the pane.
  auto behind = openingtest::ViewFrom({1, 2, 0.5}, {1.5, 0.5, 1.5});
  opening->projectedVisible = 1;
  opening->DrawSelected(behind.get());
  opening->SetArrayPointers();
  // The back outline, vertices 4 to 7, must be painted at each vertex, and the front outline at
  // none.
  for (SInt16 i = 0; i < 8; ++i) {
    const Vector3d& p = opening->screenPoints[i];
    EXPECT_EQ(world.At(int(p.x), int(p.y)) != kWhitePixel, i >= 4) << "vertex " << i;
  }
}

TEST(PolylineOpenings, MemoryRunningOutWhileTheBoxIsMadeLeavesTheWallWithoutIt) {
  auto wall = openingtest::Wall();
  int failures = 0;
  // Each round allows one more allocation than the last, so the failure moves step by step through
  // the work until a round succeeds and breaks out. The limit of 200 stops the loop if that never
  // happens.
  for (long allowed = 0;; ++allowed) {
    ASSERT_LT(allowed, 200);
    // The count is taken before the opening exists and compared after it is disposed of, so a
    // block left behind by either step shows up.
    const long live = PortLiveHandleCount();
    // Given counter-clockwise: an opening made at all is one turned into the stored order.
    std::vector<Vector3d> points{{1, 0, 1}, {2, 0, 1}, {2, 0, 2}, {1, 0, 2}};
    OpeningPtr opening(new VLPolylineOpening);
    bool placed = false;
    try {
      // The limit ends with the try block, so the checks and the clean-up below can allocate
      // freely.
      vltest::FailingAllocations failing(allowed);
      placed = opening->PlaceOutline(4, points.data(), kWallFront, wall.get());
    } catch (const DETException& e) {
      ++failures;
      EXPECT_EQ(e.GetCode(), kDEErrorNotEnoughMemory) << allowed;
    } catch (const CException& e) {
      // The owner's list could not grow.
      ++failures;
      EXPECT_EQ(e.GetError(), memFullErr) << allowed;
    } catch (const std::bad_alloc&) {
      ++failures;
    }
    if (placed) {
      // The list must hold this opening once and nothing from the failed rounds, all of which used
      // the same wall.
      EXPECT_EQ(wall->Openings(), (std::vector<VLOpening*>{opening.get()}));
      EXPECT_EQ(modeltest::Loop(opening.get(), 0), (std::vector<SInt16>{3, 0, 4, 7}));
      ExpectNear(modeltest::Vertices(opening.get())[0], {1, 0, 2}, 0.0, "the outline reversed");
      // The opening is destroyed on leaving the loop, so the wall, which lives on, has to let go
      // of it first.
      opening->DetachFromOwner();
      break;
    }
    EXPECT_TRUE(wall->Openings().empty()) << allowed;
    // The opening has to go before the handles are counted, as it may still own blocks from the
    // part of the work that succeeded.
    opening.reset();
    EXPECT_EQ(PortLiveHandleCount(), live) << "every block freed at " << allowed;
  }
  // A run that succeeded at once would have tested no failure, so at least three failing rounds
  // are required.
  EXPECT_GE(failures, 3);
}

TEST(PolylineOpenings, OnlyThePolylineOpeningSaysSo) {
  const std::unique_ptr<VLOpening, Disposer> base(new VLOpening), rectangular(new CRectangularOpening),
      polyline(new VLPolylineOpening);
  // The answer comes from a virtual call through the base pointer, so the rectangular opening must
  // be told apart as well as the plain one.
  EXPECT_FALSE(base->IsPolylineOpening());
  EXPECT_FALSE(rectangular->IsPolylineOpening());
  EXPECT_TRUE(polyline->IsPolylineOpening());
}

TEST(PolylineOpenings, ACopyKeepsTheLayoutAndTheCornerRectangles) {
  auto wall = openingtest::Wall();
  std::vector<Vector3d> points = Square();
  Placed made(wall.get(), &points);
  ASSERT_TRUE(made.placed);
  // MakeCopy returns a more general type, so the result is cast back. The copy is declared after
  // made and is therefore freed before it and the wall.
  OpeningPtr copy(static_cast<VLPolylineOpening*>(made.opening->MakeCopy(nullptr)));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsPolylineOpening());
  EXPECT_EQ(modeltest::Loop(copy.get(), 0), (std::vector<SInt16>{3, 0, 4, 7}));
  for (int k = 0; k < 4; ++k) {
    // The tolerance is 0, so the copy's corners must equal the original's exactly.
    ExpectNear(copy->frontRect[k], made.opening->frontRect[k], 0.0, "front");
    ExpectNear(copy->backRect[k], made.opening->backRect[k], 0.0, "back");
  }
}

TEST(PolylineOpenings, RebuildingTheTopologyAgainAndAgainLeaksNothing) {
  auto wall = openingtest::Wall();
  std::vector<Vector3d> points = Square();
  Placed made(wall.get(), &points);
  ASSERT_TRUE(made.placed);
  // The leak checker of the sanitised build sees every loop block of the earlier topologies.
  for (int i = 0; i < 100; ++i) made.opening->UpdateOutline();
  // Face 3 follows the same pattern as when first built, points 2 and 3 and the back points 7 and
  // 6, so repeated rebuilding has not shifted the numbering.
  EXPECT_EQ(modeltest::Loop(made.opening.get(), 3), (std::vector<SInt16>{2, 3, 7, 6}));
}

TEST(PolylineOpeningRecords, AreWrittenAsTheOwnerRecordHoldsThem) {
  auto wall = openingtest::Wall();
  // Five points give 10 vertex lines. The fourth has an x of 0.000005, below the limit under which
  // a coordinate is written as zero.
  std::vector<Vector3d> points{{1, 0, 2}, {2, 0, 2}, {2, 0, 1}, {0.000005, 0, 1}, {0.5, 0, 1.5}};
  Placed made(wall.get(), &points);
  ASSERT_TRUE(made.placed);
  const std::string text = Written(made.opening.get());
  // Searching backwards from position 0 can match only at the start, so this tests that the text
  // begins with these three lines.
  EXPECT_EQ(text.rfind("PolyOpening:\nfaces: 3 1\nnumVerts: 10\n", 0), 0u) << text;
  std::istringstream lines(text);
  std::string line;
  int vertexLines = 0;
  for (int i = 0; std::getline(lines, line); ++i) {
    // The first three lines are the heading, the faces and the count; the rest are vertices.
    if (i < 3) continue;
    ++vertexLines;
    EXPECT_EQ(line.substr(line.size() - 2), " 1") << line;
  }
  EXPECT_EQ(vertexLines, 10);
  // A coordinate below 0.00001 is written as zero.
  EXPECT_NE(text.find("\n0.0 0.0 1 1\n"), std::string::npos) << text;

  // A failed write raises the I/O error in the writing context.
  std::string taken;
  modeltest::FilePtr file = modeltest::FileFailingAfter(40, &taken);
  ASSERT_TRUE(file);
  try {
    made.opening->WriteText(file.get(), 1.0);
    // This is reached only if no exception came, which would mean that a lost write went
    // unnoticed.
    ADD_FAILURE() << "the write did not fail";
  } catch (const DETException& e) {
    // The exception carries two codes: the model file error for the caller and the system's I/O
    // error as its cause.
    EXPECT_EQ(e.GetCode(), kDEErrorErrorWritingModelFile);
    EXPECT_EQ(e.GetOSError(), ioErr);
  }
}

TEST(PolylineOpeningRecords, AreReadOntoTheirOwnerWithItsLook) {
  modeltest::ShownPhase phase;
  auto wall = openingtest::Wall();
  // The wall is given its phase before the opening is placed and read, so the read opening can be
  // seen to take the phase over from it.
  wall->phase = 1;
  std::vector<Vector3d> points = Square();
  Placed made(wall.get(), &points);
  ASSERT_TRUE(made.placed);
  // ReadOpening starts at the faces line, so the heading that WriteText puts first is cut off.
  const std::string record = Written(made.opening.get()).substr(std::string("PolyOpening:\n").size());
  OpeningPtr read = Read(wall.get(), record);
  ASSERT_NE(read, nullptr) << vlcore::LastRefusal();
  EXPECT_EQ(read->owner, wall.get());
  EXPECT_EQ(read->vertexCount, 8);
  EXPECT_EQ(read->phase, wall->phase);
  EXPECT_EQ(read->drawColor.green, UInt16(wall->color.green >> 1));
  // Writing the read opening again must give the same text, which covers the faces, the count and
  // the vertices in one comparison.
  EXPECT_EQ(Written(read.get()), Written(made.opening.get()));
  // The corner rectangles are set at reading, as a drawing sets them: each in its own face's frame.
  Vector3d front[4], back[4];
  read->SetArrayPointers();
  // The vertices are copied into a vector of their own, four of the front outline and then four of
  // the back, so the calls below do not read from the opening's storage.
  const std::vector<Vector3d> vertices(read->vertices, read->vertices + 8);
  OutlineBoundsOnFace(4, vertices.data(), kWallFront, wall.get(), front);
  OutlineBoundsOnFace(4, vertices.data() + 4, kWallBack, wall.get(), back);
  for (int k = 0; k < 4; ++k) {
    // The same bounds computed from the same vertices must agree exactly. Against the placed
    // opening, whose coordinates did not pass through text, a small tolerance is allowed.
    ExpectNear(read->frontRect[k], front[k], 0.0, "front rectangle");
    ExpectNear(read->backRect[k], back[k], 0.0, "back rectangle");
    ExpectNear(read->frontRect[k], made.opening->frontRect[k], 1e-9, "the front rectangle as placed");
  }
}

TEST(PolylineOpeningRecords, ThatDoNotFitAreRefusedWithTheirReason) {
  auto wall = openingtest::Wall();
  // Four front vertices at y = 0 come first, then the four behind them at y = 1. A line is 8
  // characters with its line break, so substr(8) in the cases below drops the first vertex and a
  // bad one takes its place.
  const std::string vertices8 =
      "1 0 2 1\n2 0 2 1\n2 0 1 1\n1 0 1 1\n1 1 2 1\n2 1 2 1\n2 1 1 1\n1 1 1 1\n";
  const struct {
    const char* what;
    std::string record;
    const char* reason;
  } cases[] = {
      {"no faces line", "numVerts: 8\n" + vertices8, "a polyline opening record does not go on with \"faces:\""},
      {"a face the owner lacks", "faces: 3 6\nnumVerts: 8\n" + vertices8,
       "a polyline opening names a face its owner does not have"},
      {"a negative face", "faces: -1 1\nnumVerts: 8\n" + vertices8,
       "a polyline opening names a face its owner does not have"},
      {"an odd count", "faces: 3 1\nnumVerts: 7\n" + vertices8,
       "a polyline opening's vertex count is not an even number from 6 to 21844"},
      {"a count below 6", "faces: 3 1\nnumVerts: 4\n" + vertices8,
       "a polyline opening's vertex count is not an even number from 6 to 21844"},
      {"a negative count", "faces: 3 1\nnumVerts: -8\n" + vertices8,
       "a polyline opening's vertex count is not an even number from 6 to 21844"},
      {"more vertices than lines", "faces: 3 1\nnumVerts: 20000\n" + vertices8,
       "a polyline opening has fewer vertex lines than its count"},
      {"a vertex of NaNs", "faces: 3 1\nnumVerts: 8\nnan nan nan 1\n" + vertices8.substr(8),
       "a vertex is not a finite point"},
      {"a vertex with a word", "faces: 3 1\nnumVerts: 8\n1 0 two 1\n" + vertices8.substr(8),
       "a vertex holds a value that is not a number"},
  };
  for (const auto& c : cases) {
    // The reason is kept globally, so it is cleared first; otherwise the reason left by the case
    // before could pass for this one.
    vlcore::ClearRefusal();
    modeltest::ObjectListStandIn list({wall.get()});
    std::istringstream in(c.record);
    OpeningPtr opening(new VLPolylineOpening);
    EXPECT_FALSE(opening->ReadOpening(in, 1, 1.0)) << c.what;
    // The stream must be left failed as well, so a caller that looks only at the stream also
    // stops.
    EXPECT_TRUE(in.fail()) << c.what;
    EXPECT_STREQ(vlcore::LastRefusal(), c.reason) << c.what;
    // Nothing of the geometry was made.
    EXPECT_EQ(opening->storage, nullptr) << c.what;
    // No storage and a count of 0 show that the record was refused before any geometry was set up,
    // even where the fault lies in a vertex line.
    EXPECT_EQ(opening->vertexCount, 0) << c.what;
  }
}

// ---- An independent measure of the outline ----

TEST(PolylineOpenings, TheStoredOutlineHasTheAreaAnIndependentLibraryFindsForTheClicks) {
  // The file check comes first, so no command is run without the interpreter. A failed import
  // gives a result other than 0 and the test is skipped, not failed.
  if (!std::filesystem::exists("/usr/bin/python3") ||
      std::system("/usr/bin/python3 -c 'import shapely' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-shapely is not installed";
  const std::vector<std::vector<Vector3d>> outlines{
      Square(),
      {{3, 0, 1}, {4, 0, 1}, {4, 0, 2}, {3.5, 0, 2.5}, {3, 0, 2}},
      // Concave, clicked counter-clockwise.
      {{5, 0, 0.5}, {7, 0, 0.5}, {7, 0, 2.5}, {6, 0, 1.25}, {5, 0, 2.5}},
  };
  std::vector<double> stored;
  vltest::TempFolder folder;
  const std::string in = folder.Path("outlines.txt"), script = folder.Path("areas.py"), out = folder.Path("areas.txt");
  {
    // The inner block closes this stream, so the whole file is on disk before the script reads it.
    std::ofstream clicks(in);
    // With 17 significant digits a double is read back unchanged, so both sides measure the same
    // outline.
    clicks.precision(17);
    for (const auto& outline : outlines) {
      auto wall = openingtest::Wall();
      std::vector<Vector3d> points = outline;
      Placed made(wall.get(), &points);
      ASSERT_TRUE(made.placed);
      // The front outline as stored, in the face's plane (x and z on the wall's front).
      double twice = 0;
      const SInt16 n = SInt16(outline.size());
      for (SInt16 i = 0; i < n; ++i) {
        const Vector3d a = modeltest::VertexAt(made.opening.get(), i);
        const Vector3d b = modeltest::VertexAt(made.opening.get(), SInt16((i + 1) % n));
        // The shoelace sum gives twice the signed area. For the square the terms are -2, -2, 1 and
        // 1, so the sum is -2 and the area 1; the sign only tells the direction, which is why it
        // is dropped below.
        twice += a.x * b.z - b.x * a.z;
      }
      stored.push_back(std::fabs(twice) / 2);
      // The clicks are written from the untouched outline and not from points, which the placing
      // may have reversed. The comparison is thus between what was clicked and what was stored.
      for (const Vector3d& p : outline) clicks << p.x << " " << p.z << " ";
      clicks << "\n";
    }
  }
  // The stream is a temporary and closes at the end of this statement, so the script is complete
  // when it is run. It reads one outline a line, takes the numbers in pairs and writes one area a
  // line.
  std::ofstream(script) << "import sys\n"
                           "from shapely.geometry import Polygon\n"
                           "out = open(sys.argv[2], 'w')\n"
                           "for line in open(sys.argv[1]):\n"
                           "    v = [float(t) for t in line.split()]\n"
                           "    out.write('%.17g\\n' % Polygon(list(zip(v[0::2], v[1::2]))).area)\n";
  ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + in + " " + out).c_str()), 0);
  std::ifstream areas(out);
  for (double area : stored) {
    double peer = 0;
    // The areas come back in the order of the outlines; a missing line fails here and is not
    // compared as 0.
    ASSERT_TRUE(areas >> peer);
    // The tolerance grows with the area, so a large outline is not held to a stricter relative
    // limit than a small one.
    EXPECT_NEAR(area, peer, 1e-9 * peer);
  }
}

}  // namespace
