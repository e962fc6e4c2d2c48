// Pictures made smaller: the size kept in proportion, each pixel the rounded average of the area
// of the larger picture it covers, whatever the ratio of the sides.
#include <gtest/gtest.h>

#include <vector>

#include "PixelReduction.h"

TEST(PixelReduction, TheLongerSideBecomesTheBoundAndTheOtherKeepsTheProportion) {
  struct Case {
    UInt32 width, height, bound, newWidth, newHeight;
  } cases[] = {
      {16384, 2048, 2048, 2048, 256},  // the widest picture the image layer reads
      {4096, 8192, 2048, 1024, 2048},
      {2048, 2048, 2048, 2048, 2048},  // fits: unchanged
      {2049, 2048, 2048, 2048, 2047},  // one past the bound on a side: reduced
      {2048, 2049, 2048, 2047, 2048},
      {2049, 1, 2048, 2048, 1},
      {300, 20, 2048, 300, 20},
      {100000, 3, 2048, 2048, 1},      // never less than a pixel
      {5, 3, 2, 2, 1},                 // 1.2 rounds to 1
      {7, 5, 0, 7, 5},                 // no bound
  };
  for (const Case& c : cases) {
    UInt32 w = 0, h = 0;
    vlcore::ReducedSize(c.width, c.height, c.bound, &w, &h);
    EXPECT_EQ(w, c.newWidth) << c.width << " x " << c.height;
    EXPECT_EQ(h, c.newHeight) << c.width << " x " << c.height;
  }
}

TEST(PixelReduction, EachPixelIsTheAverageOfTheAreaItCovers) {
  // Three by two pixels of two channels, rows padded to eight bytes, made one by one: the average
  // of all six, rounded.
  const std::vector<UInt8> source = {10, 200, 20, 200, 30, 200, 0, 0,  //
                                     40, 0,   50, 0,   61, 0,   0, 0};
  UInt8 one[2] = {};
  vlcore::ReducePixels(source.data(), 3, 2, 8, 2, one, 1, 1, 2);
  EXPECT_EQ(one[0], 35);   // 211 / 6 = 35.2
  EXPECT_EQ(one[1], 100);  // 600 / 6
  // Two by one: the first pixel covers the first column, the second the other two.
  UInt8 two[4] = {};
  vlcore::ReducePixels(source.data(), 3, 2, 8, 2, two, 2, 1, 4);
  EXPECT_EQ(two[0], 25);   // (10 + 40) / 2
  EXPECT_EQ(two[1], 100);
  EXPECT_EQ(two[2], 40);   // (20 + 30 + 50 + 61) / 4 = 40.25
  EXPECT_EQ(two[3], 100);
  // The same size copies the pixels.
  std::vector<UInt8> same(12);
  vlcore::ReducePixels(source.data(), 3, 2, 8, 2, same.data(), 3, 2, 6);
  EXPECT_EQ(same, (std::vector<UInt8>{10, 200, 20, 200, 30, 200, 40, 0, 50, 0, 61, 0}));
}

TEST(PixelReduction, PackedPixelsAreReducedInPlaceOnlyWhenTheyPassTheBound) {
  // Four by one pixels of one channel, bound 2: two pixels, each the average of two.
  std::vector<UInt8> pixels = {10, 20, 30, 41};
  UInt32 width = 4, height = 1;
  EXPECT_TRUE(vlcore::ReduceToFit(&pixels, &width, &height, 1, 2));
  EXPECT_EQ(width, 2u);
  EXPECT_EQ(height, 1u);
  EXPECT_EQ(pixels, (std::vector<UInt8>{15, 36}));
  // Within the bound, or holding fewer bytes than the size says: left as they are.
  EXPECT_FALSE(vlcore::ReduceToFit(&pixels, &width, &height, 1, 2));
  std::vector<UInt8> fewer = {1, 2, 3};
  UInt32 w = 4, h = 1;
  EXPECT_FALSE(vlcore::ReduceToFit(&fewer, &w, &h, 1, 2));
  EXPECT_EQ(w, 4u);
  EXPECT_EQ(fewer.size(), 3u);
}
