// The line record of a Claris CAD drawing as the model objects write it for the Claris CAD export
// (VLUser3DObject::WriteClarisLines): 32 bytes, every integer little-endian.
//
//   0  i32  top     (y1)       16  u16  flags
//   4  i32  left    (x1)       18  u16  kClarisLineWord18
//   8  i32  bottom  (y2)       20  u16  kClarisLineWord20
//  12  i32  right   (x2)       22  u16  0, then two u32 0
//
// Coordinates are 16.16 fixed-point points at 18 points per model unit; the rectangle keeps the
// smaller value of each pair first, and the flags tell which ends were exchanged.
#pragma once

#include "MacTypes.h"

constexpr long kClarisLineRecordSize = 32;
constexpr double kClarisFixedPerUnit = 18.0 * 65536.0;

constexpr UInt16 kClarisLineFlags = 2;             // a line, ends as drawn
constexpr UInt16 kClarisLineFlagsSwappedX = 0x22;  // a line whose x ends were exchanged
constexpr UInt16 kClarisLineSwappedY = 0x40;       // added when the y ends were exchanged
constexpr UInt16 kClarisLineWord18 = 1;
constexpr UInt16 kClarisLineWord20 = 0x4002;
