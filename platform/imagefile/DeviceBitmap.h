// A device-independent bitmap: a header's width, height and depth and the rows of pixels, as the
// image library's writers take them and its device-independent readers make them. A negative
// height means rows from the top (as the program's offscreen renderings make them); a positive
// one rows from the bottom. Rows are padded to four bytes.
//
// Pixels: 32 bits blue, green, red, unused; 24 bits blue, green, red; 16 bits x-5-5-5 red,
// green, blue (little-endian words), or 5-6-5 when the compression is kBitFields (the masks
// 0xF800, 0x07E0, 0x001F).
#pragma once

#include <cstddef>
#include <vector>

#include "MacTypes.h"

namespace vlimage {

struct DeviceBitmap {
  enum : UInt32 { kRGB = 0, kBitFields = 3 };

  SInt32 width = 0;
  SInt32 height = 0;
  UInt16 bitsPerPixel = 24;
  UInt32 compression = kRGB;
  std::vector<UInt8> bits;

  UInt32 Rows() const { return height < 0 ? UInt32(-std::int64_t(height)) : UInt32(height); }
  // ((bits per pixel / 8) × width + 3) rounded down to a multiple of 4.
  UInt32 RowBytes() const;
  // Row y counted from the top of the picture.
  UInt8* RowFromTop(UInt32 y);
  const UInt8* RowFromTop(UInt32 y) const;
};

// A bitmap of the size and depth (16, 24 or 32) with every pixel white; false, with nothing
// allocated, for another depth, a side of 0 or above kMaxImageSide, or more than
// kMaxImagePixels pixels. The rows run from the top (negative height).
bool MakeDeviceBitmap(UInt32 width, UInt32 height, UInt16 bitsPerPixel, UInt32 compression, DeviceBitmap* out);

// The bitmap's pixels as 8-bit red, green and blue, rows from the top; false for a bitmap whose
// depth is not 16, 24 or 32 or whose bits are fewer than its header says.
bool DeviceBitmapToRGB(const DeviceBitmap& bitmap, std::vector<UInt8>* rgb);

}  // namespace vlimage
