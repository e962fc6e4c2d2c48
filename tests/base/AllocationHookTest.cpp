// The test programs' allocation-failure hook: while it lives, every form of operator new fails
// after the allowed count, as the porting layer's memory does; and the sanitizer still checks
// that each block is freed the way it was made, which it cannot once operator delete is
// replaced.
#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "FailingAllocations.h"

namespace {

// Out of the compiler's sight, so that it neither warns of nor drops the mismatch planted below.
int* volatile gMadeAsArray = nullptr;

}  // namespace

TEST(AllocationHook, EveryFormOfNewFailsAfterTheAllowedCountOnlyWhileTheHookLives) {
  {
    vltest::FailingAllocations failing(1);
    EXPECT_NO_THROW(delete new int(1));
    EXPECT_THROW(static_cast<void>(std::make_unique<int>(2)), std::bad_alloc);
    EXPECT_THROW(static_cast<void>(std::make_unique<int[]>(3)), std::bad_alloc);
    EXPECT_EQ(new (std::nothrow) int(4), nullptr);
    EXPECT_EQ(new (std::nothrow) int[5], nullptr);
    struct alignas(64) Wide {
      char bytes[64];
    };
    EXPECT_THROW(static_cast<void>(std::make_unique<Wide>()), std::bad_alloc);
    EXPECT_EQ(new (std::nothrow) Wide, nullptr);
    EXPECT_EQ(new (std::nothrow) Wide[2], nullptr);
  }
  EXPECT_NE(std::make_unique<int[]>(7), nullptr);
  EXPECT_EQ(vltest::AllocationsOf([] { delete[] new char[10]; }), 1);
}

#if defined(VL_ASAN)
TEST(AllocationHookDeathTest, ABlockMadeByNewArrayAndFreedByDeleteIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        gMadeAsArray = new int[4];
        delete gMadeAsArray;
      },
      "alloc-dealloc-mismatch");
}
#endif
