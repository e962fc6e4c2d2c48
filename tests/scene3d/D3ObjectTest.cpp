/*
 * Checks that a D3Object handle reports the class that fits its object and gives up its single
 * reference exactly once. The reference tests hold a second reference, the witness, so that the
 * count can still be read after the handle has let go. The handle's contents change by
 * construction, Replace, Empty, a move or Receive, and its class has to follow each time.
 */
#include "D3HandleClasses.h"
#include "D3Object.h"
#include "SceneLibraryFixture.h"
#include "geometry/GeometryTestSupport.h"

#include "Q3.h"

#include <functional>
#include <utility>

namespace {

using HandleTest = SceneLibraryTest;

TQ3GeometryObject NewTriMesh() {
  TQ3Point3D points[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  TQ3TriMeshTriangleData triangle = {{0, 1, 2}};
  // Zeroing the rest leaves the mesh without edges or attributes. The arrays are locals, which
  // works because Q3TriMesh_New copies them.
  TQ3TriMeshData data{};
  data.numTriangles = 1;
  data.triangles = &triangle;
  data.numPoints = 3;
  data.points = points;
  return Q3TriMesh_New(&data);
}

TQ3GeometryObject NewBox() {
  TQ3BoxData data{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, nullptr, nullptr};
  return Q3Box_New(&data);
}

TEST_F(HandleTest, ClassFollowsTheHeldObjectsType) {
  struct Case {
    const char* what;
    std::function<TQ3Object()> make;
    D3HandleClass expected;
  };
  const Case cases[] = {
      {"nothing", [] { return TQ3Object(nullptr); }, D3HandleClass::AbstractObject},
      {"box", NewBox, D3HandleClass::Geometry},
      {"mesh", Q3Mesh_New, D3HandleClass::Mesh},
      {"polyhedron", geomtest::NewSquarePolyhedron, D3HandleClass::Polyhedron},
      {"trimesh", NewTriMesh, D3HandleClass::TriMesh},
      {"group", Q3Group_New, D3HandleClass::Group},
      {"display group, no IO proxy", Q3DisplayGroup_New, D3HandleClass::Group},
      {"IO proxy display group", Q3IOProxyDisplayGroup_New, D3HandleClass::IOProxyDisplayGroup},
      {"light group", Q3LightGroup_New, D3HandleClass::Group},
      {"ordered display group", Q3OrderedDisplayGroup_New, D3HandleClass::Group},
      {"set", Q3Set_New, D3HandleClass::Object},
      {"attribute set", Q3AttributeSet_New, D3HandleClass::Object},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TQ3Object object = c.make();
    // Only the first row may yield null. Without this check, a failed creation would reach the
    // handle as an empty one.
    ASSERT_EQ(object == nullptr, c.expected == D3HandleClass::AbstractObject);
    // The handle takes over the reference, so the loop disposes of nothing itself.
    D3Object handle(object);
    EXPECT_EQ(handle.HandleClass(), c.expected);
    EXPECT_EQ(handle.Get(), object);
  }
}

TEST_F(HandleTest, EmptiedThenGivenATriMesh) {
  D3Object handle(Q3Mesh_New());
  // IsHandleOf also accepts a parent class: a Mesh handle counts as Geometry.
  EXPECT_TRUE(handle.IsHandleOf(D3HandleClass::Geometry));
  handle.Empty();
  EXPECT_EQ(handle.HandleClass(), D3HandleClass::AbstractObject);
  EXPECT_FALSE(handle.IsType(kQ3ShapeTypeGeometry));
  handle.Replace(NewTriMesh());
  EXPECT_EQ(handle.HandleClass(), D3HandleClass::TriMesh);
  EXPECT_TRUE(handle.IsHandleOf(D3HandleClass::Geometry));
  EXPECT_FALSE(handle.IsHandleOf(D3HandleClass::Group));
  EXPECT_TRUE(handle.IsType(kQ3GeometryTypeTriMesh));
}

TEST_F(HandleTest, LightGroupHandleBecomesAGroupWhenRetyped) {
  D3LightGroup lights(Q3LightGroup_New());
  EXPECT_EQ(lights.HandleClass(), D3HandleClass::LightGroup);
  EXPECT_TRUE(lights.IsHandleOf(D3HandleClass::Group));
  // The declared handle type set the class until now. Retype works it out from the object, and a
  // light group maps to Group, as in the table above.
  lights.Retype();
  EXPECT_EQ(lights.HandleClass(), D3HandleClass::Group);
}

TEST_F(HandleTest, NewObjectReleasesThePreviousOneExactlyOnce) {
  TQ3Object first = Q3Group_New();
  TQ3Object witness = Q3Shared_GetReference(first);  // keeps it alive to read its count
  D3Object handle(first);
  // One reference is the handle's and one the witness's; a constructor that added its own would
  // make it 3.
  ASSERT_EQ(Q3Shared_GetReferenceCount(witness), 2u);
  handle.Replace(Q3Group_New());
  EXPECT_EQ(Q3Shared_GetReferenceCount(witness), 1u);
  // Get lends the pointer without adding a reference, so second is not disposed of here, only its
  // witness.
  TQ3Object second = handle.Get();
  TQ3Object secondWitness = Q3Shared_GetReference(second);
  handle.Empty();
  EXPECT_EQ(Q3Shared_GetReferenceCount(secondWitness), 1u);
  handle.Empty();  // nothing left to dispose
  EXPECT_EQ(Q3Shared_GetReferenceCount(secondWitness), 1u);
  EXPECT_EQ(Q3Shared_GetReferenceCount(witness), 1u);
  Q3Object_Dispose(secondWitness);
  Q3Object_Dispose(witness);
}

TEST_F(HandleTest, DestructionAndMovesKeepOneReference) {
  TQ3Object group = Q3Group_New();
  TQ3Object witness = Q3Shared_GetReference(group);
  {
    D3Object outer;
    {
      D3Object inner(group);
      outer = std::move(inner);
      EXPECT_EQ(inner.HandleClass(), D3HandleClass::AbstractObject);
      EXPECT_EQ(inner.Get(), nullptr);
    }
    // inner is already destroyed, yet the count is still 2: the move handed its reference to outer
    // instead of copying or dropping it.
    EXPECT_EQ(Q3Shared_GetReferenceCount(witness), 2u);
    EXPECT_EQ(outer.HandleClass(), D3HandleClass::Group);
  }
  EXPECT_EQ(Q3Shared_GetReferenceCount(witness), 1u);
  Q3Object_Dispose(witness);
}

TEST_F(HandleTest, GetterFillsAnEmptiedHandleAndRetypesIt) {
  TQ3Object view = Q3View_New();
  ASSERT_NE(view, nullptr);
  TQ3Object lights = Q3LightGroup_New();
  ASSERT_EQ(Q3View_SetLightGroup(view, lights), kQ3Success);
  // The view keeps its own reference, so the creator's can go.
  Q3Object_Dispose(lights);
  {
    D3Object handle(Q3Mesh_New());
    // The getter writes through the address from Receive and knows nothing of handle classes. The
    // class read next must therefore come from the new object, not remain Mesh.
    Q3View_GetLightGroup(view, handle.Receive());
    EXPECT_EQ(handle.HandleClass(), D3HandleClass::Group);
    EXPECT_EQ(Q3Shared_GetReferenceCount(handle.Get()), 2u);  // the view's and the handle's
  }
  TQ3Object again = nullptr;
  Q3View_GetLightGroup(view, &again);
  // These two are the view's and the one just fetched; a reference left behind by the handle would
  // make 3.
  EXPECT_EQ(Q3Shared_GetReferenceCount(again), 2u);  // the handle released its reference
  Q3Object_Dispose(again);
  Q3Object_Dispose(view);
}

TEST_F(HandleTest, ReleasedOnAnExceptionalExit) {
  TQ3Object group = Q3Group_New();
  TQ3Object witness = Q3Shared_GetReference(group);
  // The handle is destroyed while the exception unwinds the inner block, so the count can be read
  // right after.
  EXPECT_THROW(
      {
        D3Group handle(group);
        throw 1;
      },
      int);
  EXPECT_EQ(Q3Shared_GetReferenceCount(witness), 1u);
  Q3Object_Dispose(witness);
}

}  // namespace
