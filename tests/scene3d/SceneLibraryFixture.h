// The scene library started for one test and ended after it.
#pragma once

#include <gtest/gtest.h>

#include "Q3.h"

class SceneLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Q3Initialize(), kQ3Success); }
  void TearDown() override { Q3Exit(); }
};
