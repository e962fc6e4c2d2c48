/*
 * Checks the renderer list: which classes it takes in, in what order, and what it answers for an
 * index or type it does not hold. A test may first install FakeSource in place of the library's
 * own class listing, then builds the list and queries it. List and source outlive a test, so
 * TearDown resets both.
 */
#include "D3RendererList.h"
#include "SceneLibraryFixture.h"

#include "Q3.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// FakeSource reads this when called, so fill it before D3BuildRendererList.
std::vector<TQ3ObjectType> gFakeClasses;

// Lists gFakeClasses as the renderer class's subclasses.
TQ3Status FakeSource(TQ3ObjectType, TQ3SubClassData* data) {
  data->numClasses = TQ3Uns32(gFakeClasses.size());
  data->classTypes = static_cast<TQ3ObjectType*>(std::malloc(gFakeClasses.size() * sizeof(TQ3ObjectType)));
  for (size_t i = 0; i < gFakeClasses.size(); ++i) data->classTypes[i] = gFakeClasses[i];
  return kQ3Success;
}

class RendererListTest : public SceneLibraryTest {
 protected:
  void TearDown() override {
    // The list goes before the base class closes the library.
    D3DisposeRendererList();
    D3SetRendererClassSource(nullptr);
    SceneLibraryTest::TearDown();
  }
};

TEST_F(RendererListTest, OnlyTheGenericRendererGivesAnEmptyList) {
  gFakeClasses = {kQ3RendererTypeGeneric};
  D3SetRendererClassSource(FakeSource);
  D3BuildRendererList();
  EXPECT_EQ(D3GetRendererCount(), 0);
  for (std::int16_t index : {std::int16_t(-1), std::int16_t(0), std::int16_t(1)}) {
    EXPECT_EQ(D3GetRendererType(index), 0u);
    EXPECT_STREQ(D3GetRendererNickName(index), "");
  }
  // A type not found gives the count, here 0, so callers must compare with the count before using
  // the result.
  EXPECT_EQ(D3FindRendererIndex(kQ3RendererTypeInteractive), 0);
}

TEST_F(RendererListTest, TheLibrarysRenderersInItsOrder) {
  D3BuildRendererList();
  ASSERT_EQ(D3GetRendererCount(), 2);
  EXPECT_EQ(D3GetRendererType(0), kQ3RendererTypeWireFrame);
  EXPECT_EQ(D3GetRendererType(1), kQ3RendererTypeInteractive);
  EXPECT_STREQ(D3GetRendererNickName(0), "Wireframe");
  EXPECT_STREQ(D3GetRendererNickName(1), "Interactive");
  EXPECT_EQ(D3GetRendererType(2), 0u);  // the count itself is out of range
  EXPECT_EQ(D3FindRendererIndex(kQ3RendererTypeInteractive), 1);
  EXPECT_EQ(D3FindRendererIndex(kQ3RendererTypeGeneric), 2);
  D3DisposeRendererList();
  EXPECT_EQ(D3GetRendererCount(), 0);
  EXPECT_STREQ(D3GetRendererNickName(0), "");
}

TEST_F(RendererListTest, KeepsTheListedOrderAndNamesAClassWithoutNickNameByItsClassName) {
  // A class the renderers' nick-name call does not know stands for a renderer without one.
  gFakeClasses = {kQ3RendererTypeInteractive, kQ3RendererTypeGeneric, kQ3RendererTypeWireFrame, kQ3GroupTypeDisplay};
  D3SetRendererClassSource(FakeSource);
  D3BuildRendererList();
  // Four classes are listed and the generic one is dropped, so those after it move up: wireframe
  // from 2 to 1, the display group from 3 to 2.
  ASSERT_EQ(D3GetRendererCount(), 3);
  EXPECT_EQ(D3GetRendererType(0), kQ3RendererTypeInteractive);
  EXPECT_EQ(D3GetRendererType(1), kQ3RendererTypeWireFrame);
  TQ3ObjectClassNameString className{};
  ASSERT_EQ(Q3ObjectHierarchy_GetStringFromType(kQ3GroupTypeDisplay, className), kQ3Success);
  // An empty name would match the answer for an index out of range and prove nothing.
  ASSERT_STRNE(className, "");
  EXPECT_STREQ(D3GetRendererNickName(2), className);
  EXPECT_EQ(D3FindRendererIndex(kQ3GroupTypeDisplay), 2);
}

TEST_F(RendererListTest, BuildingTwiceKeepsOneList) {
  D3BuildRendererList();
  D3BuildRendererList();
  // A second build that appended would give 4.
  EXPECT_EQ(D3GetRendererCount(), 2);
}

}  // namespace
