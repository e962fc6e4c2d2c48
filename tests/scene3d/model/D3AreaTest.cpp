// 2D areas: the anchor rule of Resize, scaling about the centre, sorted transforms and the
// area of a bounding box.
#include <gtest/gtest.h>

#include "model/D3Area.h"

namespace {

// The checks are non-fatal, so one failing run reports every side that is off.
void ExpectArea(const D3Area& area, float minX, float minY, float maxX, float maxY) {
  EXPECT_FLOAT_EQ(area.min.x, minX);
  EXPECT_FLOAT_EQ(area.min.y, minY);
  EXPECT_FLOAT_EQ(area.max.x, maxX);
  EXPECT_FLOAT_EQ(area.max.y, maxY);
}

}  // namespace

// Bits 1 and 2 choose what is kept in x, bits 4 and 8 in y, and both bits of an axis together keep
// its centre. An axis with neither bit keeps its old extent whatever size is asked. Anchor 2 keeps
// max.x = 6, so min.x = 6 - 8 = -2; anchor 3 keeps centre 4, giving 0 to 8.
TEST(AreaTest, ResizeKeepsTheAnchoredSideOfEachAxis) {
  struct Case {
    unsigned anchor;
    float minX, minY, maxX, maxY;
  };
  // From (2, 4)-(6, 10), resized to 8 by 2.
  const Case cases[] = {
      {0, 2, 4, 6, 10},     // neither axis
      {1, 2, 4, 10, 10},    // min.x kept
      {2, -2, 4, 6, 10},    // max.x kept
      {3, 0, 4, 8, 10},     // horizontal centre 4 kept
      {4, 2, 4, 6, 6},      // min.y kept
      {8, 2, 8, 6, 10},     // max.y kept
      {12, 2, 6, 6, 8},     // vertical centre 7 kept
      {5, 2, 4, 10, 6},     // both minima
      {15, 0, 6, 8, 8},     // both centres
      {2 | 4, -2, 4, 6, 6}, // max.x and min.y
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anchor);
    D3Area area(2, 4, 6, 10);
    area.Resize(8, 2, c.anchor);
    ExpectArea(area, c.minX, c.minY, c.maxX, c.maxY);
  }
}

// The start position (7, 7) must leave no trace: the result depends on the size and anchor alone.
TEST(AreaTest, SetSizeCentresOnTheOriginOrSpansFromIt) {
  D3Area area(7, 7, 9, 9);
  area.SetSize(4, 2, D3Area::kAnchorCentre);
  ExpectArea(area, -2, -1, 2, 1);
  area.SetSize(4, 2, D3Area::kAnchorLeft | D3Area::kAnchorTop);
  ExpectArea(area, 0, 0, 4, 2);
}

// Centre (3, 3) stays while the half size (2, 1) doubles to (4, 2). The two-factor call then
// halves x only.
TEST(AreaTest, ScalingKeepsTheCentre) {
  D3Area area(1, 2, 5, 4);
  area.Scale(2);
  ExpectArea(area, -1, 1, 7, 5);
  EXPECT_FLOAT_EQ(area.Centre().x, 3);
  EXPECT_FLOAT_EQ(area.Centre().y, 3);
  area.Scale(0.5f, 1);
  ExpectArea(area, 1, 1, 5, 5);
}

// Mirroring sends x 1 and 3 to -1 and -3, so the corners swap order and must be sorted again.
TEST(AreaTest, MirroringTransformStillGivesMinBelowMax) {
  TQ3Matrix3x3 mirror;
  Q3Matrix3x3_SetScale(&mirror, -1, 2);
  D3Area area(1, 2, 3, 5);
  area.Transform(mirror);
  ExpectArea(area, -3, 4, -1, 10);
  TQ3Matrix3x3 move;
  Q3Matrix3x3_SetTranslate(&move, 10, -1);
  area.Transform(move);
  ExpectArea(area, 7, 3, 9, 9);
}

TEST(AreaTest, OffsetAndCentreOnMoveBothCorners) {
  D3Area area(0, 0, 4, 2);
  area.Offset({1, -1});
  ExpectArea(area, 1, -1, 5, 1);
  area.CentreOn({10, 10});
  ExpectArea(area, 8, 9, 12, 11);
  EXPECT_FLOAT_EQ(area.Size().x, 4);
  EXPECT_FLOAT_EQ(area.Size().y, 2);
}

// The box keeps its old corners when the flag is set, so the flag alone has to decide.
TEST(AreaTest, BoundingBoxGivesItsPlanExtentOrAllZeroWhenEmpty) {
  TQ3BoundingBox box{{1, 2, 3}, {4, 5, 6}, kQ3False};
  ExpectArea(D3Area::FromBoundingBox(box), 1, 2, 4, 5);
  box.isEmpty = kQ3True;
  const D3Area empty = D3Area::FromBoundingBox(box);
  ExpectArea(empty, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(empty.Size().x, 0);
  EXPECT_FLOAT_EQ(empty.Size().y, 0);
}

// Zero height answers 0 instead of dividing by it.
TEST(AreaTest, AspectRatioIsWidthOverHeightAndZeroForAFlatArea) {
  EXPECT_FLOAT_EQ(D3Area(0, 0, 4, 2).AspectRatio(), 2);
  EXPECT_FLOAT_EQ(D3Area(0, 3, 4, 3).AspectRatio(), 0);
  EXPECT_FLOAT_EQ(D3Area().AspectRatio(), 0);
}
