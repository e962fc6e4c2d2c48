// Writing pictures: a BMP comes back pixel for pixel, a JPEG at its size and close to its colours;
// a bitmap that does not match its size, or another format, writes nothing.
#include "ImageFileWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "FilePaths.h"
#include "TempFolder.h"

namespace {

// Pictures made in memory are written through WriteImageFile and, where the write should succeed,
// read back with ReadImageFile, so writer and reader are checked against each other. Gradient
// packs three bytes a pixel, row after row without padding, and ReadBack turns a path into the
// FSSpec the reader takes. Refused writes are judged by paramErr and by the folder staying empty.
vlimage::ImageBitmap Gradient(UInt32 width, UInt32 height) {
  vlimage::ImageBitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.bitsPerPixel = 24;
  for (UInt32 v = 0; v < height; ++v)
    for (UInt32 h = 0; h < width; ++h)
      for (UInt8 c : {UInt8(h * 255 / width), UInt8(v * 255 / height), UInt8(128)}) bitmap.rgb.push_back(c);
  return bitmap;
}

vlimage::ImageBitmap ReadBack(const std::string& path) {
  FSSpec spec;
  EXPECT_EQ(PortPathToFileSpec(path.c_str(), &spec), noErr);
  vlimage::ImageBitmap read;
  EXPECT_EQ(vlimage::ReadImageFile(&spec, &read), noErr);
  return read;
}

}  // namespace

TEST(ImageFileWriter, ABmpComesBackExactlyAndAJpegAtItsSize) {
  vltest::TempFolder temp;
  // A row is 37 * 3 = 111 bytes, which a BMP pads to 112; a padding byte leaking into rgb would
  // break the exact comparison.
  const vlimage::ImageBitmap picture = Gradient(37, 21);
  ASSERT_EQ(vlimage::WriteImageFile(temp.Path("a.1"), vlimage::ImageFormat::kBMP, picture), noErr);
  const vlimage::ImageBitmap bmp = ReadBack(temp.Path("a.1"));
  EXPECT_EQ(bmp.width, 37u);
  EXPECT_EQ(bmp.height, 21u);
  EXPECT_EQ(bmp.rgb, picture.rgb);

  ASSERT_EQ(vlimage::WriteImageFile(temp.Path("a.2"), vlimage::ImageFormat::kJPEG, picture), noErr);
  const vlimage::ImageBitmap jpeg = ReadBack(temp.Path("a.2"));
  EXPECT_EQ(jpeg.width, 37u);
  EXPECT_EQ(jpeg.height, 21u);
  // The loop below indexes jpeg.rgb by the length of picture.rgb, so the sizes must agree first.
  ASSERT_EQ(jpeg.rgb.size(), picture.rgb.size());
  long error = 0;
  for (std::size_t i = 0; i < picture.rgb.size(); ++i) error += std::abs(int(jpeg.rgb[i]) - int(picture.rgb[i]));
  // Mean difference per channel byte: with 37 * 21 * 3 = 2331 bytes, the sum must stay under
  // 13986.
  EXPECT_LT(double(error) / double(picture.rgb.size()), 6.0);
}

TEST(ImageFileWriter, AMismatchedBitmapOrUnknownSettingsWriteNothing) {
  vltest::TempFolder temp;
  vlimage::ImageBitmap picture = Gradient(8, 8);
  EXPECT_EQ(vlimage::WriteImageFile(temp.Path("png"), vlimage::ImageFormat::kPNG, picture, {.bitsPerPixel = 16}),
            paramErr);
  EXPECT_EQ(vlimage::WriteImageFile(temp.Path("tif"), vlimage::ImageFormat::kTIFF, picture, {.tiffCompression = 3}),
            paramErr);
  // Leaves 191 bytes where 8 * 8 * 3 = 192 are due.
  picture.rgb.pop_back();
  EXPECT_EQ(vlimage::WriteImageFile(temp.Path("short"), vlimage::ImageFormat::kBMP, picture), paramErr);
  EXPECT_TRUE(vltest::TempFolder::Names(temp.Root().string()).empty());
}
