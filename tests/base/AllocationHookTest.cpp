// The test programs' allocation-failure hook: while it lives, every form of operator new fails
// after the allowed count, as the porting layer's memory does; and the sanitizer still checks
// that each block is freed the way it was made, which it cannot once operator delete is
// replaced.
#include <gtest/gtest.h>

#include <new>

#include "FailingAllocations.h"

namespace {

// Where the compiler cannot see a block go: it neither leaves out an allocation below nor warns
// of the mismatch planted in the last test.
void* volatile gKept = nullptr;

// The block, kept so.
void* Keep(void* block) {
  gKept = block;
  return block;
}

struct alignas(64) Wide {
  char bytes[64];
};

}  // namespace

TEST(AllocationHook, EveryFormOfNewFailsAfterTheAllowedCountOnlyWhileTheHookLives) {
  {
    vltest::FailingAllocations failing(1);
    EXPECT_NO_THROW(Keep(new int(1)));
    delete static_cast<int*>(gKept);
    EXPECT_THROW(Keep(new int(2)), std::bad_alloc);
    EXPECT_THROW(Keep(new int[3]), std::bad_alloc);
    EXPECT_THROW(Keep(new Wide), std::bad_alloc);
    EXPECT_THROW(Keep(new Wide[2]), std::bad_alloc);
    EXPECT_EQ(Keep(new (std::nothrow) int(4)), nullptr);
    EXPECT_EQ(Keep(new (std::nothrow) int[5]), nullptr);
    EXPECT_EQ(Keep(new (std::nothrow) Wide), nullptr);
    EXPECT_EQ(Keep(new (std::nothrow) Wide[2]), nullptr);
  }
  Keep(new Wide[2]);
  EXPECT_NE(gKept, nullptr);
  delete[] static_cast<Wide*>(gKept);
  EXPECT_EQ(vltest::AllocationsOf([] {
              Keep(new char[10]);
              delete[] static_cast<char*>(gKept);
            }),
            1);
}

#if defined(VL_ASAN)
TEST(AllocationHookDeathTest, ABlockMadeByNewArrayAndFreedByDeleteIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Keep(new int[4]);
        delete static_cast<int*>(gKept);
      },
      "alloc-dealloc-mismatch");
}
#endif
