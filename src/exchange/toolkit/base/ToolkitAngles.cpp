/*
 * Computes a vector's angle and tests a segment's against bands around both horizontal directions.
 */
#include "ToolkitAngles.h"

#include <cmath>

namespace toolkit {
namespace {
constexpr double kHalfPi = 1.5707963267949;
constexpr double kPi = 3.1415926535898;
constexpr double kFifteenDegrees = 0.2617993855;
constexpr double kOneSixtyFiveDegrees = 2.8797932680898004;
}  // namespace

double VectorAngle(double x, double y) {
  // (0, 0) lands here too, so a zero-length segment counts as leaving the horizontal.
  if (x == 0.0) return y >= 0.0 ? kHalfPi : -kHalfPi;
  const double a = std::atan(y / x);
  if (x > 0.0) return a;
  // (-1, 1) gives -0.785 + kPi = 2.356; (-1, 0) gives -kPi.
  return y > 0.0 ? a + kPi : a - kPi;
}

u8 SegmentLeavesHorizontal(const double from[3], const double to[3]) {
  const double a = VectorAngle(to[0] - from[0], to[1] - from[1]);
  const bool horizontal =
      (a >= -kFifteenDegrees && a <= kFifteenDegrees) || a >= kOneSixtyFiveDegrees || a <= -kOneSixtyFiveDegrees;
  return horizontal ? 0 : 1;
}

}  // namespace toolkit
