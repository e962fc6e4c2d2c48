/*
 * Lays out, fills and reads bitmaps whose rows may be stored from the top or from the bottom. The
 * 16-bit white fill and the conversion to RGB both reach their rows through RowFromTop, which
 * hides the stored order and takes its stride from RowBytes. The header fields must therefore be
 * set before a row is asked for.
 */
#include "DeviceBitmap.h"

#include <cstring>

#include "ImageFileReader.h"

namespace vlimage {

UInt32 DeviceBitmap::RowBytes() const {
  if (width <= 0) return 0;
  // Five 24-bit pixels take 15 bytes: 15 + 3 = 18, rounded down to 16.
  return UInt32((std::uint64_t(bitsPerPixel / 8) * UInt32(width) + 3) & ~std::uint64_t(3));
}

UInt8* DeviceBitmap::RowFromTop(UInt32 y) {
  // y must be below Rows(): with a height of 4, y 0 is stored row 3.
  const UInt32 row = height < 0 ? y : Rows() - 1 - y;
  return bits.data() + std::size_t(row) * RowBytes();
}

const UInt8* DeviceBitmap::RowFromTop(UInt32 y) const { return const_cast<DeviceBitmap*>(this)->RowFromTop(y); }

bool MakeDeviceBitmap(UInt32 width, UInt32 height, UInt16 bitsPerPixel, UInt32 compression, DeviceBitmap* out) {
  if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return false;
  if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
      std::uint64_t(width) * height > kMaxImagePixels)
    return false;
  // Built aside and moved out at the end, so a refusal leaves *out as it was.
  DeviceBitmap made;
  made.width = SInt32(width);
  made.height = -SInt32(height);
  made.bitsPerPixel = bitsPerPixel;
  made.compression = bitsPerPixel == 16 ? compression : DeviceBitmap::kRGB;
  made.bits.assign(std::size_t(made.RowBytes()) * height, 0xFF);
  if (bitsPerPixel == 16) {
    // White of x-5-5-5 leaves the top bit clear.
    const UInt16 white = made.compression == DeviceBitmap::kBitFields ? 0xFFFF : 0x7FFF;
    for (UInt32 y = 0; y < height; ++y)
      for (UInt32 x = 0; x < width; ++x) std::memcpy(made.RowFromTop(y) + 2 * x, &white, 2);
  }
  *out = std::move(made);
  return true;
}

bool DeviceBitmapToRGB(const DeviceBitmap& bitmap, std::vector<UInt8>* rgb) {
  const UInt16 depth = bitmap.bitsPerPixel;
  if ((depth != 16 && depth != 24 && depth != 32) || bitmap.width <= 0 || bitmap.height == 0) return false;
  const UInt32 width = UInt32(bitmap.width), rows = bitmap.Rows();
  // Keeps the row reads below inside bits; surplus bytes are accepted.
  if (bitmap.bits.size() < std::size_t(bitmap.RowBytes()) * rows) return false;
  rgb->resize(std::size_t(width) * rows * 3);
  UInt8* to = rgb->data();
  const bool fields = bitmap.compression == DeviceBitmap::kBitFields;
  for (UInt32 y = 0; y < rows; ++y) {
    const UInt8* from = bitmap.RowFromTop(y);
    for (UInt32 x = 0; x < width; ++x, to += 3) {
      if (depth == 16) {
        const unsigned word = unsigned(from[2 * x]) | unsigned(from[2 * x + 1]) << 8;
        const unsigned r = fields ? word >> 11 : (word >> 10) & 0x1F;
        const unsigned g = fields ? (word >> 5) & 0x3F : (word >> 5) & 0x1F;
        const unsigned b = word & 0x1F;
        // The high bits are repeated at the bottom so that full intensity stays full: 31 gives 248
        // | 7 = 255, 16 gives 128 | 4 = 132.
        to[0] = UInt8(r << 3 | r >> 2);
        to[1] = fields ? UInt8(g << 2 | g >> 4) : UInt8(g << 3 | g >> 2);
        to[2] = UInt8(b << 3 | b >> 2);
      } else {
        const UInt8* pixel = from + std::size_t(x) * (depth / 8);
        to[0] = pixel[2];
        to[1] = pixel[1];
        to[2] = pixel[0];
      }
    }
  }
  return true;
}

}  // namespace vlimage
