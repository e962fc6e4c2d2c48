/*
 * Checks how a model object stores its geometry and what is derived from it: block sizes and
 * growth, the separate view cache, face planes, centres, copies and colour. An object keeps
 * vertices, edges and faces in one relocatable block and its projection in a second one made on
 * demand, while raw array pointers lead into both. Growing or copying can leave those pointers
 * stale or null, so the tests call SetArrayPointers before reading through them again. Many tests
 * compare the count of live handles before and after a scope, which shows whether the loops,
 * stores and caches were released.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "AppResources.h"
#include "D3TMaterial.h"
#include "DETException.h"
#include "DrawingPlane.h"
#include "Memory.h"
#include "ModelTestSupport.h"

namespace {

using modeltest::Loop;
using modeltest::MakeBlock;
using modeltest::Normal;
using modeltest::SetGeometry;

using modeltest::NewObject;
using modeltest::ObjectPtr;

// An object with one face running through the points in order, planes computed.
ObjectPtr OneFace(const std::vector<Vector3d>& points) {
  ObjectPtr object = NewObject();
  std::vector<SInt16> loop;
  // Every point gets an index of its own, so a repeated point becomes a second vertex at the same
  // place: {a, b, a} gives the loop 0, 1, 2. The degenerate test therefore has to compare
  // coordinates, not indices.
  for (std::size_t i = 0; i < points.size(); ++i) loop.push_back(SInt16(i));
  SetGeometry(object.get(), points, {loop}, false);
  object->SetArrayPointers();
  return object;
}

// An object's frame whose copy can be refused.
struct TestFrame : CObjectTransformer {
  // Shared by all frames, so a test that sets it must clear it again or later frame copies fail
  // too.
  static inline bool refuseCopy = false;
  // Frames built less frames destroyed. Clone builds through the same constructor, so copies are
  // counted as well.
  static inline int live = 0;
  TestFrame() { ++live; }
  ~TestFrame() override { --live; }
  CObjectTransformer* Clone() const override { return refuseCopy ? nullptr : new TestFrame; }
};

TEST(GeometryStore, AllocateGivesEmptyArraysAtTheirCapacities) {
  ObjectPtr object = NewObject();
  // The arguments are room for vertices, screen points, edges and faces, in that order. They set
  // capacities only; the counts start at zero.
  object->AllocateStorage(8, 8, 12, 6);
  EXPECT_EQ(object->vertexCount, 0);
  EXPECT_EQ(object->edgeCount, 0);
  EXPECT_EQ(object->faceCount, 0);
  EXPECT_EQ(object->screenPointCount, 0);
  EXPECT_EQ(object->clipPointCount, 0);
  EXPECT_EQ(object->viewPointCount, 0);
  EXPECT_EQ(object->edgeSegmentCount, 0);
  EXPECT_EQ(object->vertexCapacity, 8);
  EXPECT_EQ(object->viewPointCapacity, 8);
  EXPECT_EQ(object->screenPointCapacity, 8);
  EXPECT_EQ(object->clipPointCapacity, 8);
  EXPECT_EQ(object->edgeCapacity, 12);
  EXPECT_EQ(object->edgeSegmentCapacity, 12);
  EXPECT_EQ(object->faceCapacity, 6);
  // Every array of the store lies inside its block, the faces ending at its end; the view
  // cache waits for the first projection.
  const GeometryStoreLayout layout = LayoutGeometryStore(8, 8, 12, 6);
  EXPECT_EQ(PortHandleSize(object->storage), layout.total);
  // The faces are the last array, so one past the sixth record must fall exactly on the block's
  // total size.
  EXPECT_EQ(reinterpret_cast<char*>(object->faces + 6) - *object->storage, layout.total);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(object->faces) % alignof(FaceRecord), 0u);
  // The view arrays live in a block of their own, so their pointers stay null until BuildViewCache
  // makes it.
  EXPECT_EQ(object->viewStorage, nullptr);
  EXPECT_EQ(object->screenPoints, nullptr);
  EXPECT_EQ(object->markedEdgeFlagsC, nullptr);
  object->BuildViewCache();
  ASSERT_NE(object->viewStorage, nullptr);
  EXPECT_EQ(PortHandleSize(object->viewStorage), layout.viewTotal);
  // The last array ends within the cache, which is padded to a whole number of 8-byte steps.
  EXPECT_EQ(reinterpret_cast<char*>(object->edgeVisible) - *object->viewStorage, layout.edgeVisible);
  // Twelve one-byte flags follow the offset, then the end is rounded up to a multiple of 8: an end
  // at 113 becomes (113 + 7) / 8 * 8 = 120, while 112 stays 112.
  EXPECT_EQ((layout.edgeVisible + 12 + 7) / 8 * 8, layout.viewTotal);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(object->viewPoints) % alignof(Vector3d), 0u);
  // No room for outlines until they are projected, and none for clip points.
  EXPECT_EQ(object->markedEdgeSegmentsA, nullptr);
  EXPECT_EQ(object->markedEdgeFlagsC, nullptr);
  EXPECT_EQ(object->clipPoints, nullptr);
  // This enlarges the existing view block from viewTotal to outlineTotal and sets the marked-edge
  // pointers, which are read below without another SetArrayPointers.
  object->BuildOutlineLayers();
  EXPECT_EQ(PortHandleSize(object->viewStorage), layout.outlineTotal);
  EXPECT_EQ(reinterpret_cast<char*>(object->markedEdgeFlagsC) - *object->viewStorage, layout.markedEdgeFlags[2]);
  EXPECT_EQ((layout.markedEdgeFlags[2] + 12 + 7) / 8 * 8, layout.outlineTotal);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(object->markedEdgeSegmentsA) % alignof(EdgeSegment), 0u);

  // Screen points are indexed by vertex, so there are never fewer of them.
  object->AllocateStorage(10, 2, 0, 0);
  // Two screen points were asked for with ten vertices, so the larger number wins.
  EXPECT_EQ(object->screenPointCapacity, 10);
  EXPECT_THROW(object->AllocateStorage(-1, 0, 0, 0), DETException);
}

// The block's faces own loop handles outside the store. Allocating again has to free them before
// the face count drops to zero, since nothing could find them afterwards.
TEST(GeometryStore, ReallocatingReleasesTheOldLoops) {
  const long before = PortLiveHandleCount();
  {
    ObjectPtr object = NewObject();
    MakeBlock(object.get());
    object->AllocateStorage(8, 8, 12, 6);
    EXPECT_EQ(object->faceCount, 0);
  }
  EXPECT_EQ(PortLiveHandleCount(), before);
}

TEST(GeometryStore, GrowingKeepsGeometryAndDropsTheProjection) {
  ObjectPtr object = NewObject();
  MakeBlock(object.get());
  object->changed = 0;  // as the last draw leaves it
  const Handle block = object->storage;
  // The handle and the address behind it are both kept, because a resize may leave the handle
  // alone and still move the block.
  char* const address = *block;

  // Nothing to grow: the block is not touched.
  EXPECT_TRUE(object->GrowStorage(0, 0, 0, 0));
  // A negative increment counts as nothing to grow: the call succeeds and the capacity stays 8
  // rather than shrinking to 5.
  EXPECT_TRUE(object->GrowStorage(-3, 0, 0, 0));
  EXPECT_EQ(object->storage, block);
  EXPECT_EQ(*object->storage, address);
  EXPECT_EQ(object->vertexCapacity, 8);

  // Loops, vertices and a normal are copied out by value, since the pointers into the block may
  // not outlive the growth.
  std::vector<std::vector<SInt16>> loops;
  for (SInt16 f = 0; f < object->faceCount; ++f) loops.push_back(Loop(object.get(), f));
  object->SetArrayPointers();
  const std::vector<Vector3d> vertices(object->vertices, object->vertices + 8);
  const Vector3d topNormal = Normal(object.get(), 4);

  ASSERT_TRUE(object->GrowStorage(2, 2, 0, 0));
  EXPECT_EQ(object->vertexCapacity, 10);
  EXPECT_EQ(object->screenPointCapacity, 10);
  EXPECT_EQ(object->edgeCapacity, 12);
  EXPECT_EQ(object->vertexCount, 8);
  EXPECT_EQ(object->edgeCount, 12);
  EXPECT_EQ(object->faceCount, 6);
  // The projection is not carried over, so the next draw must project afresh.
  EXPECT_EQ(object->viewPointCount, 0);
  EXPECT_EQ(object->edgeSegmentCount, 0);
  // The flag was cleared above, so a set value here can only come from the growth.
  EXPECT_TRUE(object->changed);
  // The block may have moved, so the array pointers are taken afresh before the vertices are read.
  object->SetArrayPointers();
  EXPECT_EQ(std::vector<Vector3d>(object->vertices, object->vertices + 8), vertices);
  for (SInt16 f = 0; f < object->faceCount; ++f) EXPECT_EQ(Loop(object.get(), f), loops[std::size_t(f)]);
  EXPECT_EQ(Normal(object.get(), 4), topNormal);

  // A negative point increment must not leave fewer screen points than vertices, nor hide the
  // vertex growth behind a small total.
  ASSERT_TRUE(object->GrowStorage(4, -10, 0, 0));
  EXPECT_EQ(object->vertexCapacity, 14);
  EXPECT_EQ(object->screenPointCapacity, 14);
}

// The view cache is made by the first projection only, keeps its contents while the store grows,
// goes with a store made again, and travels with a copy.
TEST(GeometryStore, TheViewCacheLivesFromTheFirstProjection) {
  const long before = PortLiveHandleCount();
  {
    ObjectPtr object = NewObject();
    MakeBlock(object.get());
    EXPECT_EQ(object->viewStorage, nullptr);
    object->BuildViewCache();
    const Handle cache = object->viewStorage;
    ASSERT_NE(cache, nullptr);
    // A second call must keep the block it finds, otherwise every projection would throw away the
    // cached one.
    object->BuildViewCache();
    EXPECT_EQ(object->viewStorage, cache);
    object->screenPointCount = 8;
    // Each point carries its own index, so a shifted or lost entry shows: vertex 7 holds (7, 14,
    // 0).
    for (SInt16 v = 0; v < 8; ++v) object->screenPoints[v] = Vector3d{double(v), 2.0 * v, 0};
    // A store growing keeps a cache without outlines so.
    ASSERT_TRUE(object->GrowStorage(0, 0, 1, 0));
    object->SetArrayPointers();
    // One more edge makes 13. The size is viewTotal, not outlineTotal, because growth must not add
    // outline room that nobody asked for.
    EXPECT_EQ(PortHandleSize(object->viewStorage), LayoutGeometryStore(8, 8, 13, 6).viewTotal);
    EXPECT_EQ(object->markedEdgeFlagsB, nullptr);
    // The outlines' room comes after what the cache holds, which stays.
    object->BuildOutlineLayers();
    for (SInt16 v = 0; v < 8; ++v) EXPECT_EQ(object->screenPoints[v], (Vector3d{double(v), 2.0 * v, 0})) << v;
    // The values run from 1 to 12, never 0, so a cleared byte cannot pass for a kept one.
    for (SInt16 e = 0; e < 12; ++e) object->markedEdgeFlagsB[e] = UInt8(e + 1);

    // Room goes to 11 vertices and 17 edges. The outline flags lie behind the other view arrays,
    // so their offset moves and the contents have to be carried array by array, not just left in a
    // longer block.
    ASSERT_TRUE(object->GrowStorage(3, 3, 4, 0));
    object->SetArrayPointers();
    ASSERT_NE(object->viewStorage, nullptr);
    EXPECT_EQ(PortHandleSize(object->viewStorage), LayoutGeometryStore(11, 11, 17, 6).outlineTotal);
    for (SInt16 v = 0; v < 8; ++v) EXPECT_EQ(object->screenPoints[v], (Vector3d{double(v), 2.0 * v, 0})) << v;
    for (SInt16 e = 0; e < 12; ++e) EXPECT_EQ(object->markedEdgeFlagsB[e], e + 1) << e;

    ObjectPtr copy = NewObject();
    // The qualified name calls the base class's Clone directly, without virtual dispatch. It
    // copies the store and the view cache into the target given.
    object->VL3DObject::Clone(copy.get());
    ASSERT_NE(copy->viewStorage, nullptr);
    EXPECT_NE(copy->viewStorage, object->viewStorage);
    // The copied cache is another block, so the copy's pointers must be set from its own handles
    // before use.
    copy->SetArrayPointers();
    EXPECT_EQ(copy->screenPoints[7], (Vector3d{7, 14, 0}));
    ASSERT_NE(copy->markedEdgeFlagsB, nullptr);
    EXPECT_EQ(copy->markedEdgeFlagsB[11], 12);

    // A store made again has nothing to do with the old projection, so the cache is freed and its
    // pointers are cleared.
    object->AllocateStorage(8, 8, 12, 6);
    EXPECT_EQ(object->viewStorage, nullptr);
    EXPECT_EQ(object->screenPoints, nullptr);
  }
  EXPECT_EQ(PortLiveHandleCount(), before);
}

// An object read but never drawn holds no view cache: its queries of the pane find nothing,
// and drawing it makes the cache.
TEST(GeometryStore, AnObjectNeverDrawnHasNoHandlesOnThePane) {
  ObjectPtr box = NewObject();
  MakeBlock(box.get());
  box->edgeHandlesShown = 1;
  box->clippedEdges = 1;
  // With no projected points there is nothing to hit, and -1 is the answer for no vertex.
  EXPECT_EQ(box->FindVertexHandle(nullptr, Point{0, 0}, false), -1);
  Rect bounds;
  box->GetProjectedBounds(&bounds);
  // Without points the left bound comes back as 32767, the greatest SInt16, so callers must not
  // take it for a real pane position.
  EXPECT_EQ(bounds.left, 32767);
  box->projectedVisible = 1;
  box->CalcScreenBounds();
  EXPECT_EQ(box->screenBounds.right, 0);
  // Asking about the pane must not create the cache as a side effect.
  EXPECT_EQ(box->viewStorage, nullptr);
}

TEST(GeometryStore, GrowingPast16BitCapacitiesFailsAndChangesNothing) {
  ObjectPtr object = NewObject();
  MakeBlock(object.get());
  const Handle block = object->storage;
  try {
    // 8 + 32767 = 32775 does not fit a signed 16-bit capacity. The check has to come before the
    // store is touched, as the handle, capacity and count are all expected unchanged.
    object->GrowStorage(32767, 0, 0, 0);
    FAIL() << "no exception";
  } catch (const DETException& e) {
    EXPECT_EQ(e.GetCode(), kDEErrorNotEnoughMemory);
  }
  EXPECT_EQ(object->storage, block);
  EXPECT_EQ(object->vertexCapacity, 8);
  EXPECT_EQ(object->vertexCount, 8);
}

TEST(FacePlanes, DegenerateLoops) {
  const Vector3d a{0, 0, 0}, b{1, 0, 0}, c{1, 1, 0};
  // Off by 1e-5 on every axis, a distance of about 1.7e-5 from a, and still taken for the same
  // point. With c that leaves only two distinct points.
  const Vector3d nearA{0.00001, 0.00001, -0.00001};
  const struct {
    const char* what;
    std::vector<Vector3d> points;
    bool degenerate;
  } cases[] = {
      {"two distinct points", {a, b, a}, true},
      {"a point within 1e-5 of the first", {a, nearA, c}, true},
      {"fewer than three entries", {a, b}, true},
      {"three distinct points", {a, b, c}, false},
      {"a repeated point among three distinct ones", {a, a, b, c}, false},
  };
  for (const auto& cs : cases) {
    ObjectPtr object = OneFace(cs.points);
    EXPECT_EQ(object->faces[0].degenerate != 0, cs.degenerate) << cs.what;
  }
}

TEST(FacePlanes, DegenerateAndCollinearFacesKeepTheirOldPlane) {
  // Three distinct but collinear points pass the degenerate test yet span no plane: the face
  // must keep the plane it had rather than take a NaN.
  const struct {
    const char* what;
    std::vector<Vector3d> points;
  } cases[] = {
      {"collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
      {"degenerate", {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}},
  };
  for (const auto& cs : cases) {
    ObjectPtr object = OneFace(cs.points);
    object->faces[0].a = 0;
    // (0, 0.6, 0.8) is a unit normal that no face in the plane z = 0 could produce, so a
    // recomputed plane would show. A NaN would fail as well, since it equals nothing.
    object->faces[0].b = 0.6;
    object->faces[0].c = 0.8;
    object->faces[0].d = -2;
    object->CalcFacePlanes();
    object->SetArrayPointers();
    EXPECT_EQ(object->faces[0].b, 0.6) << cs.what;
    EXPECT_EQ(object->faces[0].c, 0.8) << cs.what;
    EXPECT_EQ(object->faces[0].d, -2) << cs.what;
  }
}

TEST(FacePlanes, BlockFacesPointOutAndLoopsRunClockwiseFromOutside) {
  ObjectPtr block = NewObject();
  MakeBlock(block.get());
  // Sides y = 0, x = 1, y = 1, x = 0, then the top and the bottom.
  const struct {
    Vector3d normal;
    // The plane satisfies normal · p + d = 0 on the face: for the side x = 1, 1 * 1 + d = 0 gives
    // d = -1, and for the bottom z = 0, d is 0.
    double d;
  } expected[] = {{{0, -1, 0}, 0}, {{1, 0, 0}, -1}, {{0, 1, 0}, -1}, {{-1, 0, 0}, 0}, {{0, 0, 1}, -1}, {{0, 0, -1}, 0}};
  block->SetArrayPointers();
  for (SInt16 f = 0; f < 6; ++f) {
    const FaceRecord& face = block->faces[f];
    EXPECT_FALSE(face.degenerate);
    EXPECT_NEAR(face.a, expected[f].normal.x, 1e-12) << "face " << f;
    EXPECT_NEAR(face.b, expected[f].normal.y, 1e-12) << "face " << f;
    EXPECT_NEAR(face.c, expected[f].normal.z, 1e-12) << "face " << f;
    EXPECT_NEAR(face.d, expected[f].d, 1e-12) << "face " << f;
  }
}

TEST(FacePlanes, RepeatedClosingPointGivesTheSamePlane) {
  // An L-shaped loop seen from above, clockwise, starting at a corner with the greatest y.
  const std::vector<Vector3d> points = {{0, 2, 0}, {1, 2, 0}, {1, 1, 0}, {2, 1, 0}, {2, 0, 0}, {0, 0, 0}};
  // Every corner takes a turn at being first. From start 1 the first three points are (1, 2), (1,
  // 1), (2, 1), which turn the other way at the inner corner, so a normal taken from them alone
  // would point down.
  for (SInt16 start = 0; start < 6; ++start) {
    std::vector<SInt16> open, closed;
    for (SInt16 k = 0; k < 6; ++k) open.push_back(SInt16((start + k) % 6));
    closed = open;
    // The closed loop names its first corner again at the end; that zero-length step must not
    // alter the plane.
    closed.push_back(open.front());
    ObjectPtr a = NewObject(), b = NewObject();
    SetGeometry(a.get(), points, {open}, false);
    SetGeometry(b.get(), points, {closed}, false);
    a->SetArrayPointers();
    b->SetArrayPointers();
    EXPECT_NEAR(a->faces[0].c, 1.0, 1e-12) << "start " << start;
    EXPECT_NEAR(b->faces[0].a, a->faces[0].a, 1e-12) << "start " << start;
    EXPECT_NEAR(b->faces[0].b, a->faces[0].b, 1e-12) << "start " << start;
    EXPECT_NEAR(b->faces[0].c, a->faces[0].c, 1e-12) << "start " << start;
    EXPECT_NEAR(b->faces[0].d, a->faces[0].d, 1e-12) << "start " << start;
  }
}

// The centre is the middle of the vertex box, with the coordinate along gAxisZ set to 0. The box
// runs 1 to 5, 2 to 10 and 3 to 20, so the middle is (3, 6, 11.5): the first roles drop z, the
// second drop x.
TEST(Centres, PlanCentreOnlyForAnUnsetPoint) {
  ObjectPtr object = NewObject();
  SetGeometry(object.get(), {{1, 2, 3}, {5, 10, 7}, {3, 4, 20}}, {{0, 1, 2}});
  struct Roles {
    SInt16 x, y, z;
    Vector3d expected;
  } const roles[] = {{0, 1, 2, {3, 6, 0}}, {1, 2, 0, {0, 6, 11.5}}};
  for (const Roles& r : roles) {
    gAxisX = r.x;
    gAxisY = r.y;
    gAxisZ = r.z;
    Vector3d unset{-105600.0, -105600.0, -105600.0};
    object->GetPlanCentre(&unset);
    EXPECT_EQ(unset, r.expected);
  }
  // The axis roles are globals, so the usual order is put back for the rest of this test and for
  // those after it.
  gAxisX = 0;
  gAxisY = 1;
  gAxisZ = 2;
  // One coordinate differs from the unset value, which is enough for the point to be left entirely
  // alone.
  Vector3d set{-105600.0, -105600.0, 0.5};
  object->GetPlanCentre(&set);
  EXPECT_EQ(set, (Vector3d{-105600.0, -105600.0, 0.5}));

  ObjectPtr empty = NewObject();
  empty->AllocateStorage(0, 0, 0, 0);
  Vector3d unset{-105600.0, -105600.0, -105600.0};
  empty->GetPlanCentre(&unset);
  EXPECT_EQ(unset, (Vector3d{0, 0, 0}));
}

TEST(Centres, CentreOfTheVertexBox) {
  ObjectPtr object = NewObject();
  SetGeometry(object.get(), {{1, 2, 3}, {5, 10, 7}, {3, -4, 20}}, {{0, 1, 2}});
  Vector3d centre;
  object->GetCentre(&centre);
  // This is the middle of the extremes, not the mean of the vertices: y runs from -4 to 10 and
  // gives 3, where the mean would be about 2.67.
  EXPECT_EQ(centre, (Vector3d{3, 3, 11.5}));
  ObjectPtr empty = NewObject();
  // The starting value is not zero, so the result shows that an object without vertices writes the
  // origin rather than leaving the argument untouched.
  Vector3d origin{9, 9, 9};
  empty->GetCentre(&origin);
  EXPECT_EQ(origin, (Vector3d{0, 0, 0}));
}

TEST(Copy, CopyIsUnselectedShownAndOwnsEverything) {
  // Materials read their defaults from the program's resources, which stay loaded once read.
  vlres::InstallApplicationResources();
  // Making and deleting one material first loads those resources before the handles are counted;
  // otherwise they would look like a leak at the end.
  delete new D3TMaterial(nullptr, D3TMaterial::kProperties, Str255("Warm-up"));
  const long handlesBefore = PortLiveHandleCount();
  {
    ObjectPtr source = NewObject();
    MakeBlock(source.get());
    // These states, and the current opening below, belong to the source's place in the editor and
    // must not pass to the copy. The phase, type, reference vertex, angle, colour and material are
    // carried over.
    source->selected = source->faceMode = source->hidden = source->tracking = 1;
    source->currentOpening = 2;
    source->phase = 4;
    source->typeCode = kObjectTypeExtrusion;
    source->referenceVertex = 3;
    source->rotationAngle = 30;
    const RGBColor red{65535, 0, 0};
    source->SetColor(&red);
    source->SetMaterialIndex(7);
    source->materialObject = new D3TMaterial(nullptr, D3TMaterial::kProperties, Str255("Brick"));
    const char text[] = "North wall";
    // The object owns this array. sizeof counts the closing zero, so the copied text stays
    // terminated.
    source->name = new char[sizeof text];
    std::memcpy(source->name, text, sizeof text);
    source->frame = new TestFrame;
    // Cleared so that the check after MakeCopy proves that copying marks the source itself as
    // changed.
    source->changed = 0;

    ObjectPtr copy(source->MakeCopy(nullptr));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(source->changed) << "the source projects afresh";
    EXPECT_FALSE(copy->selected);
    EXPECT_FALSE(copy->faceMode);
    EXPECT_FALSE(copy->hidden);
    EXPECT_FALSE(copy->tracking);
    EXPECT_EQ(copy->currentOpening, -1);
    EXPECT_TRUE(copy->needsRedraw);
    EXPECT_EQ(copy->phase, 4);
    EXPECT_EQ(copy->typeCode, kObjectTypeExtrusion);
    EXPECT_EQ(copy->referenceVertex, 3);
    EXPECT_EQ(copy->rotationAngle, 30);
    EXPECT_EQ(copy->color, red);
    EXPECT_EQ(copy->drawColor, (RGBColor{32767, 0, 0}));
    EXPECT_EQ(copy->materialId, 7);
    ASSERT_NE(copy->name, nullptr);
    EXPECT_NE(copy->name, source->name);
    EXPECT_STREQ(copy->name, "North wall");
    EXPECT_NE(copy->frame, nullptr);
    EXPECT_NE(copy->frame, source->frame);
    EXPECT_EQ(copy->vertexCount, 8);
    EXPECT_EQ(copy->faceCount, 6);
    EXPECT_NE(copy->storage, source->storage);
    for (SInt16 f = 0; f < 6; ++f) {
      EXPECT_EQ(Loop(copy.get(), f), Loop(source.get(), f));
      copy->SetArrayPointers();
      source->SetArrayPointers();
      // Each face must have a loop handle of its own, or destroying one object would free the
      // other's loops.
      EXPECT_NE(copy->faces[f].loop, source->faces[f].loop);
      EXPECT_EQ(Normal(copy.get(), f), Normal(source.get(), f));
    }

    // The material copy is the copy's own: it outlives the source.
    ASSERT_NE(copy->materialObject, nullptr);
    EXPECT_NE(copy->materialObject, source->materialObject);
    // The source goes first, so a material or frame still shared with it would already be gone
    // when the copy is examined.
    source.reset();
    EXPECT_TRUE(PStrEqual(copy->materialObject->GetName(), Str255("Brick")));
    // The source's frame went with it, so the one left is the copy's.
    EXPECT_EQ(TestFrame::live, 1);
  }
  EXPECT_EQ(TestFrame::live, 0);
  EXPECT_EQ(PortLiveHandleCount(), handlesBefore);
}

TEST(Copy, NamelessCopyAndCopyIntoATargetWithGeometry) {
  const long handlesBefore = PortLiveHandleCount();
  {
    ObjectPtr source = NewObject();
    SetGeometry(source.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {2, 1, 0}});
    ObjectPtr target = NewObject();
    MakeBlock(target.get());  // its store and loops must not leak
    // The result is the target itself, still owned by its ObjectPtr, so it is held as a plain
    // pointer and not released a second time.
    VLUser3DObject* copy = source->MakeCopy(target.get());
    ASSERT_EQ(copy, target.get());
    EXPECT_EQ(copy->name, nullptr);
    EXPECT_EQ(copy->materialObject, nullptr);
    EXPECT_EQ(copy->vertexCount, 3);
    EXPECT_EQ(copy->faceCount, 2);
    // The second face runs the same three vertices backwards, which shows that the loop order
    // survives the copy.
    EXPECT_EQ(Loop(copy, 1), (std::vector<SInt16>{2, 1, 0}));
  }
  EXPECT_EQ(PortLiveHandleCount(), handlesBefore);
}

TEST(Copy, RefusedFrameCopyRaisesOutOfMemoryAndLeaksNothing) {
  const long handlesBefore = PortLiveHandleCount();
  {
    ObjectPtr source = NewObject();
    MakeBlock(source.get());
    source->frame = new TestFrame;
    TestFrame::refuseCopy = true;
    // A copy that could not be made is never taken for an object that makes none.
    try {
      source->MakeCopy(nullptr);
      // ADD_FAILURE records the failure and carries on, where FAIL would return at once and leave
      // refuseCopy set for later tests.
      ADD_FAILURE() << "no failure raised";
    } catch (const DETException& e) {
      EXPECT_EQ(e.GetCode(), kDEErrorNotEnoughMemory);
      EXPECT_EQ(e.GetError(), memFullErr);
    }
    TestFrame::refuseCopy = false;
  }
  EXPECT_EQ(TestFrame::live, 0);
  // By the time the frame is refused a partial copy may hold handles; the equal count shows they
  // were released with the exception.
  EXPECT_EQ(PortLiveHandleCount(), handlesBefore);
}

TEST(Copy, BareCloneCopiesTheStoreAndCounts) {
  ObjectPtr source = NewObject();
  MakeBlock(source.get());
  // With no target the base Clone makes a new object and returns it, and the caller has to dispose
  // of it.
  VL3DObject* clone = source->VL3DObject::Clone(nullptr);
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone->storage, source->storage);
  EXPECT_EQ(PortHandleSize(clone->storage), PortHandleSize(source->storage));
  EXPECT_EQ(clone->vertexCount, 8);
  EXPECT_EQ(clone->edgeCapacity, 12);
  // Only the blocks and counts are copied. The array pointers stay null until SetArrayPointers, so
  // they cannot lead into the source's store.
  EXPECT_EQ(clone->vertices, nullptr);
  clone->Dispose();
}

TEST(Attributes, ColourAndCounts) {
  ObjectPtr object = NewObject();
  const RGBColor colour{65535, 32768, 1};
  object->SetColor(&colour);
  // The drawing colour is half of each component, rounded down: 65535 gives 32767, 32768 gives
  // 16384 and 1 gives 0. GetColor still returns the full colour.
  EXPECT_EQ(object->drawColor, (RGBColor{32767, 16384, 0}));
  EXPECT_TRUE(object->changed);
  RGBColor out;
  EXPECT_EQ(object->GetColor(&out), &out);
  EXPECT_EQ(out, colour);
  EXPECT_EQ(object->CountObjects(), 1);
  EXPECT_EQ(object->OppositeFace(0), -1);
  EXPECT_EQ(object->CopyOpenings(), nullptr);
  // A new object starts with current opening 0, unlike a copy, which starts with -1.
  EXPECT_EQ(object->currentOpening, 0);
  EXPECT_EQ(object->typeCode, kObjectTypeBlock);
}

}  // namespace
