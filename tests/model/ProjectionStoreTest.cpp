// The views' pools of kept projections, in the release build's way (pooled), which the sanitizer
// build otherwise leaves for an allocation a block.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ProjectionStore.h"

namespace {

#if VL_DEBUG_MOVING_HANDLES
constexpr bool kPooledByDefault = false;
#else
constexpr bool kPooledByDefault = true;
#endif

struct Pooled {
  Pooled() { vlmodel::PoolProjectionBlocks(true); }
  ~Pooled() { vlmodel::PoolProjectionBlocks(kPooledByDefault); }
  Pooled(const Pooled&) = delete;
  Pooled& operator=(const Pooled&) = delete;
};

constexpr std::size_t kBytes = 96;

std::vector<void*> Take(UInt32 view, int count) {
  std::vector<void*> blocks;
  for (int i = 0; i < count; ++i) {
    void* block = vlmodel::TakeProjectionBlock(view, kBytes);
    EXPECT_NE(block, nullptr);
    std::memset(block, 0xA5, kBytes);
    blocks.push_back(block);
  }
  return blocks;
}

void Give(UInt32 view, const std::vector<void*>& blocks) {
  for (void* block : blocks) vlmodel::GiveProjectionBlock(view, block, kBytes);
}

}  // namespace

TEST(ProjectionStore, AViewsPoolGoesWhenItsLastBlockComesBackAndTheLastOfAllGoesToTheSystem) {
  Pooled pooled;
  ASSERT_EQ(vlmodel::ProjectionPoolCount(), 0u);
  const std::vector<void*> first = Take(1, 500);
  const std::vector<void*> second = Take(2, 500);
  EXPECT_EQ(vlmodel::ProjectionPoolCount(), 2u);
  EXPECT_EQ(vlmodel::ProjectionBlockBytes(), 1000 * kBytes);
  // The first view takes its projections back: its pool waits as the spare while the second's
  // are kept, and the next view to keep projections takes it.
  Give(1, first);
  EXPECT_EQ(vlmodel::ProjectionPoolCount(), 2u);
  const std::vector<void*> third = Take(3, 10);
  EXPECT_EQ(vlmodel::ProjectionPoolCount(), 2u);
  Give(3, third);
  EXPECT_EQ(vlmodel::ProjectionPoolCount(), 2u);
  // Nothing kept by any view: no pool is left.
  Give(2, second);
  EXPECT_EQ(vlmodel::ProjectionPoolCount(), 0u);
  EXPECT_EQ(vlmodel::ProjectionBlockBytes(), 0u);
}
