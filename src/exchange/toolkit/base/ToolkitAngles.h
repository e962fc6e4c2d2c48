// Two small angle functions of the entity readers. Their constants are used as written, not as
// full-precision pi, so that results match the values the readers have always produced.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

// The direction of (x, y) in radians: 1.5707963267949 (or its negative for y < 0) when x is 0,
// else the arctangent of y / x moved by 3.1415926535898 into the left half plane.
double VectorAngle(double x, double y);
// 1 when the segment's direction in the XY plane lies more than 15 degrees from the horizontal
// both ways, else 0 (LEADER entities).
u8 SegmentLeavesHorizontal(const double from[3], const double to[3]);

}  // namespace toolkit
