// The exchange layer's matrices: the conventions the import relies on, and the inverse checked
// against an independent linear algebra library on random matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "DXMatrix.h"
#include "DXVector2.h"

#ifdef VL_HAVE_EIGEN
#include <Eigen/Dense>
#endif

namespace {

// The tolerance is absolute, because a turn by M_PI / 2 leaves a cosine of about 6e-17 where an
// exact one would be 0.
void ExpectPoint(const DXVector3& p, double x, double y, double z) {
  EXPECT_NEAR(p.x, x, 1e-12);
  EXPECT_NEAR(p.y, y, 1e-12);
  EXPECT_NEAR(p.z, z, 1e-12);
}

TEST(DXMatrix, ConventionsOfTheImport) {
  const DXMatrix mirror = DXFromRows({1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1});
  ExpectPoint(DXTransformPoint(mirror, {1, 2, 3}), 1, -2, 3);
  // A factor of 0 counts as 1: (1, 1, 1) comes out as (1, 2, 1), not flattened to (0, 2, 0).
  ExpectPoint(DXTransformPoint(DXScale(0, 2, 0), {1, 1, 1}), 1, 2, 1);
  // Angles run from 0 up through the full turn, so straight down is 3/4 of a turn and not -M_PI /
  // 2.
  EXPECT_DOUBLE_EQ(DXAngle(DXVector2{0, -1}), 3 * M_PI / 2);
  EXPECT_DOUBLE_EQ(DXAngle(DXVector2{1, 0}), 0.0);
  // A product applies its left factor first: move, then turn a quarter.
  const DXMatrix moveThenTurn = DXMultiply(DXTranslation(1, 0, 0), DXRotationZ(M_PI / 2));
  // The origin moves to (1, 0, 0) and turns to (0, 1, 0); in the other order it would stay at (1,
  // 0, 0).
  ExpectPoint(DXTransformPoint(moveThenTurn, {0, 0, 0}), 0, 1, 0);
  // Local x maps to the first axis, then the origin is added: (0, 1, 0) + (5, 0, 0) = (5, 1, 0).
  ExpectPoint(DXTransformPoint(DXFromAxes({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {5, 0, 0}), {1, 0, 0}), 5, 1, 0);
}

TEST(DXMatrix, SingularMatrixIsLeftUnchanged) {
  DXMatrix singular = DXScale(2, 3, 4);
  // A zero row makes the determinant 0.
  singular.m[1][1] = 0.0;
  singular.m[1][0] = 0.0;
  const DXMatrix before = singular;
  EXPECT_FALSE(DXInvertInPlace(singular));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(singular.m[i][j], before.m[i][j]);
}

TEST(DXMatrix, InverseOfRandomWellConditionedMatrices) {
  // The fixed seed repeats the same matrices on each run, so a failing number can be looked up
  // again.
  std::mt19937 random(64);
  std::uniform_real_distribution<double> entry(-1.0, 1.0);
  for (int n = 0; n < 1000; ++n) {
    // Diagonally dominant, so well conditioned.
    DXMatrix m;
    // Each diagonal entry is at least 4, while the other three in its row add up to at most 3.
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) m.m[i][j] = entry(random) + (i == j ? 5.0 : 0.0);
    // The inversion overwrites its argument, so m is kept for the product.
    DXMatrix inverse = m;
    ASSERT_TRUE(DXInvertInPlace(inverse));
    const DXMatrix product = DXMultiply(m, inverse);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) ASSERT_NEAR(product.m[i][j], i == j ? 1.0 : 0.0, 1e-12) << "matrix " << n;
#ifdef VL_HAVE_EIGEN
    Eigen::Matrix4d theirs;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) theirs(i, j) = m.m[i][j];
    const Eigen::Matrix4d theirInverse = theirs.inverse();
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) ASSERT_NEAR(inverse.m[i][j], theirInverse(i, j), 1e-12) << "matrix " << n;
#endif
  }
#ifndef VL_HAVE_EIGEN
  // Skipping after the loop loses no check; it only marks that the second opinion was not had.
  GTEST_SKIP() << "Eigen (libeigen3-dev) is not installed: the inverse was checked by its product only";
#endif
}

}  // namespace
