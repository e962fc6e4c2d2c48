// The duplicator's swept circular array (rings of segments from the object's cross-section) and
// wallify (slabs on the side faces joined at the corners), with the wall thickness dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "BoxLayout.h"
#include "CDuplicator.h"
#include "CException.h"
#include "DEErrors.h"
#include "DETException.h"
#include "DocumentTestSupport.h"
#include "DrawingPlane.h"
#include "FailingAllocations.h"
#include "Format.h"
#include "Matrix4d.h"
#include "Memory.h"
#include "ModelTestSupport.h"
#include "OpeningTestSupport.h"
#include "TextLines.h"
#include "UnitBase.h"
#include "VLCube.h"
#include "VLPolyline.h"

namespace {

using modeltest::ExpectNear;

// Drives the document's duplicator through its swept array and its walls, and checks the shape,
// the attributes and the number of the objects made. The fixture opens a new document, and its
// helpers build a source object, settle it and put it selected into the object list. Count, angle,
// rise and wall thickness are settings kept in the duplicator, so they are set before the call
// that uses them and stay for the next one. Results come back in a list which the caller deletes,
// while the objects in it stay in the document. A refusal or a failed allocation must leave
// neither list nor new objects.
constexpr double kTolerance = 1e-9;
// The swept array's own degree constant.
constexpr double kSweepRadiansPerDegree = 0.017453292;

class SweepAndWalls : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    document = NewDocument();
    ASSERT_NE(document, nullptr);
    Pump();
    duplicator = document->GetDuplicator();
    ASSERT_NE(duplicator, nullptr);
  }

  // Appended to the model, selected.
  template <class T>
  T* Added(T* object) {
    // The phase is set before the object joins the list; the sweep test later expects the same
    // phase 1 on the segments made from it.
    object->SetPhase(1);
    document->GetObjectList()->AppendPointer(object);
    object->Select();
    return object;
  }
  VLCube* Block(const Vector3d& lo, const Vector3d& hi) {
    Vector3d corners[boxlayout::kCorners];
    boxlayout::CornersOfExtent(lo, hi, corners);
    return Corners(corners);
  }
  // Takes eight corners in the box layout's order, which need not form a right-angled box. The
  // planes are computed before the faces are oriented, and only then does the object enter the
  // document.
  VLCube* Corners(const Vector3d (&corners)[boxlayout::kCorners]) {
    auto* cube = new VLCube;
    EXPECT_TRUE(cube->SetCorners(corners));
    cube->CalcFacePlanes();
    cube->OrientFaces();
    return Added(cube);
  }
  // An extrusion of the closed base outline along the vector, settled as new extrusions are.
  VLPolyline* Extrusion(const std::vector<Vector3d>& base, const Vector3d& along) {
    // A base of n points gives 2n vertices: point i of the base is vertex i, and its partner moved
    // along the vector is vertex n + i. The array pointers must be set before the vertices are
    // written, and the caps, planes, convexity and bounding box are settled only after all of them
    // are in place.
    auto* extrusion = new VLPolyline;
    const SInt16 n = SInt16(base.size());
    EXPECT_TRUE(extrusion->InitExtrusion(n));
    extrusion->SetArrayPointers();
    for (SInt16 i = 0; i < n; ++i) {
      extrusion->vertices[i] = base[std::size_t(i)];
      VectorAdd(&base[std::size_t(i)], &along, &extrusion->vertices[n + i]);
    }
    extrusion->OrientCapsAndSides();
    extrusion->CalcFacePlanes();
    extrusion->OrientFaces();
    extrusion->CheckConvexity();
    extrusion->UpdateBoundingBox();
    return Added(extrusion);
  }

  // The list counts from 1. A null list gives an empty vector, which is how a refused sweep comes
  // back.
  static std::vector<VLUser3DObject*> Items(VLArray* list) {
    std::vector<VLUser3DObject*> items;
    for (long i = 1; list && i <= list->GetNumItems(); ++i)
      items.push_back(static_cast<VLUser3DObject*>(list->PointerAt(i)));
    return items;
  }
  // Turned about the vertical through the centre by the angle (radians), raised.
  static Vector3d Turned(const Vector3d& p, const Vector3d& c, double a, double up = 0.0) {
    // A positive angle turns counterclockwise seen from above: (0, 5) about the origin by a
    // quarter turn gives dx = 0, dy = 5 and so (-5, 0).
    const double dx = p.x - c.x, dy = p.y - c.y;
    return {c.x + dx * std::cos(a) - dy * std::sin(a), c.y + dx * std::sin(a) + dy * std::cos(a), p.z + up};
  }
  // A new document's list already holds two objects, so a test that has added one source object
  // starts from 3.
  long ObjectCount() const { return document->GetObjectList()->GetNumItems(); }

  // Sweeps with the settings; the ring (empty when none was made).
  std::vector<VLUser3DObject*> Sweep(VLUser3DObject* object, Vector3d centre, SInt16 count, double angle, double rise,
                                     bool* made = nullptr) {
    duplicator->SetCount(count);
    duplicator->SetAngle(angle);
    duplicator->SetRise(rise);
    // Starts as a non-null pointer that is no list, so the null check after a refusal proves that
    // the call itself cleared it.
    VLArray* ring = reinterpret_cast<VLArray*>(this);
    const bool answer = duplicator->SweepArray(object, &centre, &ring);
    if (made) *made = answer;
    if (!answer) {
      EXPECT_EQ(ring, nullptr);
    }
    std::vector<VLUser3DObject*> items = Items(ring);
    // Deletes the list alone; the segments stay in the document, so the returned pointers remain
    // good until it closes.
    delete ring;
    return items;
  }

  VLDocument* document = nullptr;
  CDuplicator* duplicator = nullptr;
};

// ---- The swept array ----

TEST_F(SweepAndWalls, ABlockAcrossTheXPlaneSweepsIntoAClosedRingOfBlocks) {
  // These roles make x and y the horizontal directions and z the vertical one, which the expected
  // positions below rely on.
  modeltest::DrawingRoles roles(0, 1, 2);
  VLCube* block = Block({-1, 5, 0}, {1, 7, 1});
  const RGBColor red{65535, 0, 0};
  block->SetColor(&red);
  block->SetMaterialIndex(3);
  const std::vector<Vector3d> before = modeltest::Vertices(block);
  // The first pass gives a flat closed ring, the second a rising spiral. Both start from the same
  // block, whose vertices must be unchanged after each sweep.
  for (double rise : {0.0, 20.0}) {
    const std::vector<VLUser3DObject*> ring = Sweep(block, {0, 0, 0}, 8, 45, rise);
    ASSERT_EQ(ring.size(), 8u);
    EXPECT_EQ(modeltest::Vertices(block), before) << "the object itself is not changed";
    // Block 0 spans the radial planes 22.5 degrees either side of the section plane x = 0.
    const double t = std::tan(22.5 * kSweepRadiansPerDegree);
    // Vertices 0 to 3 are the near outline and 4 to 7 the far one. Half of 45 degrees is 22.5,
    // with a tangent of about 0.414, so a corner at y = 5 lies at x = 2.07 on the near side and x
    // = -2.07 on the far side.
    const std::vector<Vector3d> first = modeltest::Vertices(ring[0]);
    ASSERT_EQ(first.size(), 8u);
    for (SInt16 i = 0; i < 4; ++i) {
      EXPECT_NEAR(first[std::size_t(i)].x, first[std::size_t(i)].y * t, kTolerance) << i;
      EXPECT_NEAR(first[std::size_t(i) + 4].x, -first[std::size_t(i) + 4].y * t, kTolerance) << i;
    }
    // Segment s is segment 0 turned by s times 45 degrees and raised s times the rise: with a rise
    // of 20 the last one, s = 7, is turned 315 degrees and stands 140 higher. Type, selection,
    // phase, colour and material are checked on each segment as well.
    for (std::size_t s = 0; s < ring.size(); ++s) {
      EXPECT_EQ(ring[s]->typeCode, kObjectTypeBlock);
      EXPECT_TRUE(ring[s]->selected);
      EXPECT_EQ(ring[s]->phase, 1);
      EXPECT_EQ(ring[s]->GetMaterialIndex(), 3);
      RGBColor colour;
      ring[s]->GetColor(&colour);
      EXPECT_EQ(colour.red, 65535);
      EXPECT_EQ(colour.green, 0);
      const std::vector<Vector3d> vertices = modeltest::Vertices(ring[s]);
      for (std::size_t i = 0; i < 8; ++i)
        ExpectNear(vertices[i], Turned(first[i], {0, 0, 0}, double(s) * 45 * kSweepRadiansPerDegree, rise * double(s)),
                   kTolerance, "segment " + std::to_string(s));
    }
    // Each segment's near outline is the far outline of the one before, raised.
    for (std::size_t s = 1; s < ring.size(); ++s)
      for (SInt16 i = 0; i < 4; ++i)
        ExpectNear(modeltest::VertexAt(ring[s], i), Turned(modeltest::VertexAt(ring[s - 1], SInt16(i + 4)), {}, 0, rise),
                   kTolerance);
    // The ring closes, short only by what the degree constant leaves of a full turn.
    if (rise == 0)
      for (SInt16 i = 0; i < 4; ++i)
        ExpectNear(modeltest::VertexAt(ring[7], SInt16(i + 4)), modeltest::VertexAt(ring[0], i), 1e-6 * 7.0);
  }
  // Two objects of the new document and the block make 3; the two passes add 8 segments each, and
  // the first ring stays in the model during the second pass.
  EXPECT_EQ(ObjectCount(), 3 + 16);
}

TEST_F(SweepAndWalls, SectionsOfOtherShapesGiveExtrusionsAndFourPointsAlwaysGiveBlocks) {
  modeltest::DrawingRoles roles(0, 1, 2);
  // An L-shaped profile in the plane x = -1, pulled across x = 0 to x = 1; the y plane through
  // the centre misses it.
  const std::vector<std::pair<double, double>> l{{5, 0}, {8, 0}, {8, 1}, {6, 1}, {6, 3}, {5, 3}};
  std::vector<Vector3d> base;
  for (const auto& [y, z] : l) base.push_back({-1, y, z});
  // The outline has six points, so each segment is expected to have 2 x 6 = 12 vertices and 6
  // sides plus 2 caps = 8 faces.
  VLPolyline* profile = Extrusion(base, {2, 0, 0});
  const std::vector<VLUser3DObject*> ring = Sweep(profile, {0, 0, 0}, 4, 90, 0);
  ASSERT_EQ(ring.size(), 4u);
  for (VLUser3DObject* segment : ring) {
    EXPECT_EQ(segment->typeCode, kObjectTypeExtrusion);
    EXPECT_EQ(segment->vertexCount, 12);
    EXPECT_EQ(segment->faceCount, 8);
  }
  // Segment 0's near outline lies on the radial plane at -45 degrees (x = y), its ends L-shaped.
  std::vector<std::pair<double, double>> near;
  // A section point keeps its y and z and moves only in x on to the radial plane: (0, 5, 0)
  // becomes (5, 5, 0). The y and z pairs must therefore give the L back.
  for (SInt16 i = 0; i < 6; ++i) {
    const Vector3d p = modeltest::VertexAt(ring[0], i);
    EXPECT_NEAR(p.x, p.y * std::tan(45 * kSweepRadiansPerDegree), kTolerance);
    near.emplace_back(std::round(p.y * 1e6) / 1e6, std::round(p.z * 1e6) / 1e6);
  }
  // Both lists are sorted because the order in which the outline is walked does not matter here;
  // the rounding to six decimals above lets them be compared exactly.
  std::sort(near.begin(), near.end());
  std::vector<std::pair<double, double>> expected = l;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(near, expected);

  // A trapezoid section: blocks all the same.
  const Vector3d corners[boxlayout::kCorners] = {{-1, 5, 0}, {1, 5, 0}, {1, 8, 0}, {-1, 8, 0},
                                                 {-1, 6, 1}, {1, 6, 1}, {1, 7, 1}, {-1, 7, 1}};
  // The section at x = 0 runs from y = 5 to 8 at the bottom and from 6 to 7 at the top. Four
  // points are enough for a block, although the section is no rectangle.
  VLCube* wedge = Corners(corners);
  const std::vector<VLUser3DObject*> blocks = Sweep(wedge, {0, 0, 0}, 3, 30, 1);
  ASSERT_EQ(blocks.size(), 3u);
  for (VLUser3DObject* segment : blocks) EXPECT_EQ(segment->typeCode, kObjectTypeBlock);
}

TEST_F(SweepAndWalls, ObjectsWithoutOneClearSectionMakeNoRing) {
  modeltest::DrawingRoles roles(0, 1, 2);
  auto* flat = Added(new VLUser3DObject);
  modeltest::MakeFlatRectangle(flat);  // two faces
  // A tetrahedron touching the plane x = 0 at two corners: one edge crosses it.
  auto* tetrahedron = Added(new VLUser3DObject);
  modeltest::SetGeometry(tetrahedron, {{0, 5, 0}, {-1, 6, 0}, {1, 6, 0}, {0, 6, 1}},
                         {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}});
  // The first block spans the centre in both x and y, the second lies wholly beyond it in both, so
  // neither has one clear section plane. All the objects are in the document before the loop
  // starts counting.
  const struct {
    const char* what;
    VLUser3DObject* object;
  } cases[] = {
      {"both planes", Block({-1, -1, 0}, {1, 1, 1})},
      {"neither plane", Block({5, 5, 0}, {6, 6, 1})},
      {"two faces", flat},
      {"one crossing point", tetrahedron},
  };
  for (const auto& c : cases) {
    const long objects = ObjectCount();
    // Starts true, so that a false afterwards must come from the sweep's own answer.
    bool made = true;
    EXPECT_TRUE(Sweep(c.object, {0, 0, 0}, 4, 90, 0, &made).empty()) << c.what;
    EXPECT_FALSE(made) << c.what;
    EXPECT_EQ(ObjectCount(), objects) << c.what;
  }
}

TEST_F(SweepAndWalls, OnATiltedWorkingPlaneTheRingIsTheFlatRingInThePlanesFrame) {
  modeltest::DrawingRoles roles(0, 1, 2);
  // The flat ring has to be made before the tilted plane is set up below, since it is the
  // reference in the plane's own coordinates.
  const std::vector<VLUser3DObject*> flat = Sweep(Block({-1, 5, 0}, {1, 7, 1}), {0, 0, 0}, 4, 60, 2);
  ASSERT_EQ(flat.size(), 4u);

  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  const Vector3d origin{3, -2, 1};
  // The plane is tilted 30 degrees about x and moved away from the origin. The comparison with a
  // rise of 2 thus also shows that the rise follows the plane's normal and not the world's
  // vertical.
  modeltest::WorkingPlaneStandIn plane(origin, {1, 0, 0}, {0, c, s}, {0, -s, c});
  Vector3d corners[boxlayout::kCorners];
  boxlayout::CornersOfExtent({-1, 5, 0}, {1, 7, 1}, corners);
  for (Vector3d& p : corners) {
    // The point is copied first because the transform writes its result into the same corner it
    // would otherwise still be reading.
    const Vector3d inPlane = p;
    TransformPoint4x4(&inPlane, &plane.toWorld, &p);
  }
  const std::vector<VLUser3DObject*> tilted = Sweep(Corners(corners), origin, 4, 60, 2);
  ASSERT_EQ(tilted.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k)
    for (SInt16 i = 0; i < 8; ++i) {
      Vector3d expected;
      const Vector3d p = modeltest::VertexAt(flat[k], i);
      TransformPoint4x4(&p, &plane.toWorld, &expected);
      ExpectNear(modeltest::VertexAt(tilted[k], i), expected, kTolerance, "segment " + std::to_string(k));
    }
}

TEST_F(SweepAndWalls, CountingCrossingsKeepsTheStorageStateOnEveryExit) {
  VLCube* block = Block({-1, 5, 0}, {1, 7, 1});
  // The storage is locked beforehand so that restoring the state can be told from merely
  // unlocking: a count that ended with an unlock would change the state compared below.
  PortLockHandle(block->storage);
  const SInt8 state = PortGetHandleState(block->storage);
  const Vector3d normal{1, 0, 0}, point{0, 0, 0};
  SInt16 count = 0;
  EXPECT_TRUE(duplicator->CountPlaneCrossings(&normal, &point, block, &count));
  // Four of the block's edges run along x from -1 to 1, and each one crosses the plane x = 0 once.
  EXPECT_EQ(count, 4);
  EXPECT_EQ(PortGetHandleState(block->storage), state);
  for (long allowed : {0, 1, 2}) {
    // Lets the given number of allocations through and fails the next, so the count breaks off at
    // a different point in each pass.
    vltest::FailingAllocations failing(allowed, vltest::Failing::kPortLayerOnly);
    try {
      duplicator->CountPlaneCrossings(&normal, &point, block, &count);
      ADD_FAILURE() << "four points need four allocations";
    } catch (const DETException& failure) {
      EXPECT_EQ(failure.GetCode(), kDEErrorNotEnoughMemory);
    }
    EXPECT_EQ(PortGetHandleState(block->storage), state) << allowed;
  }
  PortUnlockHandle(block->storage);
}

TEST_F(SweepAndWalls, MemoryRunningOutPartWayThroughARingLeavesNoSegmentBehind) {
  modeltest::DrawingRoles roles(0, 1, 2);
  VLCube* block = Block({-1, 5, 0}, {1, 7, 1});
  duplicator->SetCount(6);
  duplicator->SetAngle(60);
  bool completed = false;
  // Each pass allows one allocation more than the last, so the sweep fails at each successive
  // point until one pass gets through. The limit of 2000 ends the test if that does not happen.
  for (long allowed = 0; !completed; ++allowed) {
    ASSERT_LT(allowed, 2000);
    VLArray* ring = nullptr;
    Vector3d centre{0, 0, 0};
    try {
      // Lives only inside the try block, so the checks after it run with allocation working again.
      vltest::FailingAllocations failing(allowed);
      completed = duplicator->SweepArray(block, &centre, &ring);
    } catch (const CException&) {
      EXPECT_EQ(ring, nullptr);
    } catch (const std::bad_alloc&) {
      EXPECT_EQ(ring, nullptr);
    }
    // After a failure the document must be as it was: its two own objects and the block, with the
    // block alone selected.
    if (!completed) {
      EXPECT_EQ(ObjectCount(), 3) << allowed;
      EXPECT_EQ(document->GetSelectionList()->GetNumItems(), 1) << allowed;
    } else {
      EXPECT_EQ(ring->GetNumItems(), 6);
      delete ring;
    }
  }
}

// ---- Wallify ----

TEST_F(SweepAndWalls, ABoxBecomesFourSlabsJoinedAtTheCorners) {
  VLCube* box = Block({0, 0, 0}, {10, 6, 3});
  const std::vector<Vector3d> before = modeltest::Vertices(box);
  // With a thickness of 0.5 the 10 by 6 outline shrinks to one from (0.5, 0.5) to (9.5, 5.5). The
  // slab along y = 0 then has the plan (0, 0), (10, 0), (9.5, 0.5), (0.5, 0.5), cut slantwise at
  // both ends.
  duplicator->SetWallThickness(0.5);
  VLArray* walls = nullptr;
  ASSERT_TRUE(duplicator->Wallify(box, &walls));
  const std::vector<VLUser3DObject*> slabs = Items(walls);
  delete walls;
  ASSERT_EQ(slabs.size(), 4u);
  EXPECT_EQ(modeltest::Vertices(box), before);
  // Each slab: four corners on the box's outline, four on the outline 0.5 inside, 3 high.
  const std::vector<std::pair<double, double>> outer{{0, 0}, {10, 0}, {10, 6}, {0, 6}};
  const std::vector<std::pair<double, double>> inner{{0.5, 0.5}, {9.5, 0.5}, {9.5, 5.5}, {0.5, 5.5}};
  const auto on = [](const Vector3d& p, const std::vector<std::pair<double, double>>& corners) {
    return std::any_of(corners.begin(), corners.end(), [&](const auto& c) {
      return std::fabs(p.x - c.first) < kTolerance && std::fabs(p.y - c.second) < kTolerance;
    });
  };
  for (VLUser3DObject* slab : slabs) {
    EXPECT_EQ(slab->typeCode, kObjectTypeBlock);
    EXPECT_TRUE(slab->selected);
    // Each plan corner occurs at z = 0 and z = 3, so two outer and two inner corners count as four
    // each.
    int outerCount = 0, innerCount = 0;
    for (const Vector3d& p : modeltest::Vertices(slab)) {
      EXPECT_TRUE(std::fabs(p.z) < kTolerance || std::fabs(p.z - 3) < kTolerance) << p.z;
      outerCount += on(p, outer);
      innerCount += on(p, inner);
    }
    EXPECT_EQ(outerCount, 4);
    EXPECT_EQ(innerCount, 4);
    // Faces point out: every vertex lies behind or on every face plane of a convex slab.
    slab->SetArrayPointers();
    for (SInt16 f = 0; f < slab->faceCount; ++f)
      for (const Vector3d& p : modeltest::Vertices(slab)) {
        // The pointers are set again and the face is looked up afresh for each vertex, so no face
        // reference is held across other calls on the slab.
        slab->SetArrayPointers();
        const FaceRecord& face = slab->faces[f];
        // The plane's expression is zero on the face and negative behind it. For an outward face
        // at y = 0 it is -y, which is -0.5 at an inner corner; an inward face would give +0.5 and
        // fail.
        EXPECT_LE(face.a * p.x + face.b * p.y + face.c * p.z + face.d, 1e-9);
      }
  }
  EXPECT_EQ(ObjectCount(), 3 + 4);
}

TEST_F(SweepAndWalls, WhichObjectsMakeWalls) {
  VLPolyline* triangle = Extrusion({{0, 0, 0}, {8, 0, 0}, {0, 6, 0}}, {0, 0, 3});
  VLPolyline* l = Extrusion({{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {2, 2, 0}, {2, 4, 0}, {0, 4, 0}}, {0, 0, 3});
  VLPolyline* unsettled = Extrusion({{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {2, 2, 0}, {2, 4, 0}, {0, 4, 0}}, {0, 0, 3});
  // The same L as the accepted one, with both cap numbers set to 0, so only the caps can be the
  // reason for its refusal.
  unsettled->topCap = unsettled->bottomCap = 0;
  VLCube* degenerate = Block({20, 0, 0}, {22, 2, 2});
  degenerate->SetArrayPointers();
  degenerate->faces[3].degenerate = 1;
  auto* polyhedron = Added(new VLUser3DObject);
  modeltest::MakeBlock(polyhedron);
  // The geometry is still a block's; the changed type code alone must make the refusal, and
  // likewise for the group below.
  polyhedron->typeCode = kObjectTypePolyhedron;
  auto* group = Added(new VLUser3DObject);
  modeltest::MakeBlock(group);
  group->typeCode = kObjectTypeGroup;
  auto* fiveFaces = Added(new VLUser3DObject);
  modeltest::MakePrism(fiveFaces, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});  // a block's type, 5 faces

  const struct {
    const char* what;
    VLUser3DObject* object;
    size_t walls;
  } cases[] = {{"triangle", triangle, 3},      {"L with its caps last", l, 6},  {"caps elsewhere", unsettled, 0},
               {"degenerate face", degenerate, 0}, {"polyhedron", polyhedron, 0}, {"group", group, 0},
               {"block of five faces", fiveFaces, 0}};
  duplicator->SetWallThickness(0.25);
  for (const auto& c : cases) {
    const long objects = ObjectCount();
    VLArray* walls = reinterpret_cast<VLArray*>(this);
    const bool made = duplicator->Wallify(c.object, &walls);
    const std::vector<VLUser3DObject*> slabs = made ? Items(walls) : std::vector<VLUser3DObject*>{};
    if (made) delete walls;
    EXPECT_EQ(made, c.walls > 0) << c.what;
    if (!made) {
      EXPECT_EQ(walls, nullptr) << c.what;
    }
    ASSERT_EQ(slabs.size(), c.walls) << c.what;
    EXPECT_EQ(ObjectCount(), objects + long(c.walls)) << c.what;
    // Neighbours share their inner corners: every inner corner of a slab is one of the next's.
    for (std::size_t k = 0; k < slabs.size(); ++k) {
      // The remainder brings the last slab round to the first, so the closing corner is checked
      // too.
      VLUser3DObject* next = slabs[(k + 1) % slabs.size()];
      int shared = 0;
      for (const Vector3d& p : modeltest::Vertices(slabs[k]))
        for (const Vector3d& q : modeltest::Vertices(next)) shared += PointsEqualWithin(&p, &q, kTolerance);
      // Two neighbours meet in one slanted end face, whose outer and inner corners at two heights
      // make four common points.
      EXPECT_GE(shared, 4) << c.what << " slab " << k;
    }
  }
}

TEST_F(SweepAndWalls, ABoxWithAnOpeningAsksFirst) {
  // Ownership of the wall passes to the document here, as the list takes a plain pointer.
  auto* wall = Added(openingtest::Wall().release());
  ASSERT_NE(openingtest::Window(wall, 2, 1, 4, 2), nullptr);
  std::string question;
  // The answers are queued before the call that asks: the text of item 4 is captured, then Escape
  // declines. A refusal leaves the list null and the object count at 3.
  input.Capture(4, &question);
  input.Escape();
  VLArray* walls = nullptr;
  EXPECT_FALSE(duplicator->Wallify(wall, &walls));
  EXPECT_EQ(walls, nullptr);
  EXPECT_EQ(question, "Turn it into walls all the same?");
  EXPECT_EQ(ObjectCount(), 3);
  EXPECT_TRUE(input.Done());

  // Return agrees to the question, and the same wall now gives its four slabs in spite of the
  // window.
  input.Return();
  ASSERT_TRUE(duplicator->Wallify(wall, &walls));
  EXPECT_EQ(walls->GetNumItems(), 4);
  delete walls;
}

TEST_F(SweepAndWalls, TheThicknessDialogTakesALengthAndRefusesWhatIsNone) {
  duplicator->SetWallThickness(1.0);
  std::string shown;
  input.Capture(3, &shown);
  // Text that is no length, and no thickness at all.
  for (const char* refused : {"thick", "0", "0 in"}) {
    input.Replace(refused);
    input.Return();
  }
  input.Replace("6 in");
  input.Return();
  ASSERT_TRUE(duplicator->RunThicknessDialog());
  // The captured text is the field as it opened: the thickness of 1.0 set at the start, shown in
  // the current length format.
  EXPECT_EQ(shown, MacRomanToUtf8(vltext::ShowMeasurement(1.0, gFeet, gLengthFormat)));
  EXPECT_EQ(vlui::BeepCount(), 3);
  // Lengths are kept in feet, so 6 inches are stored as 0.5.
  EXPECT_DOUBLE_EQ(duplicator->GetWallThickness(), 0.5);

  // A negative thickness is kept; Cancel keeps what was there.
  input.Replace("-1");
  input.Return();
  ASSERT_TRUE(duplicator->RunThicknessDialog());
  EXPECT_DOUBLE_EQ(duplicator->GetWallThickness(), -1.0);
  input.Replace("2");
  input.Escape();
  // The typed 2 must not reach the setting, which still holds the -1 accepted by the run before.
  EXPECT_FALSE(duplicator->RunThicknessDialog());
  EXPECT_DOUBLE_EQ(duplicator->GetWallThickness(), -1.0);
  EXPECT_TRUE(input.Done());
}

}  // namespace
