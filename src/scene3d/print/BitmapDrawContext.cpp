/*
 * Makes a bitmap whose depth and masks suit a pixel type, then wraps its memory in a pixmap draw
 * context. Both functions must be given the same pixel type, since the context takes its depth
 * from the bitmap but its pixel format from the argument.
 */
#include "print/BitmapDrawContext.h"

#include "Q3Renderer.h"

namespace {

UInt16 BitsOfPixelType(TQ3PixelType type) {
  switch (type) {
    case kQ3PixelTypeRGB32:
    case kQ3PixelTypeARGB32:
      return 32;
    case kQ3PixelTypeRGB24:
      return 24;
    default:
      return 16;
  }
}

}  // namespace

bool MakePixelTypeBitmap(UInt32 width, UInt32 height, TQ3PixelType type, vlimage::DeviceBitmap* bitmap) {
  // Only 5-6-5 needs explicit masks; the other types use the plain RGB layout at their depth.
  const UInt32 compression =
      type == kQ3PixelTypeRGB16_565 ? vlimage::DeviceBitmap::kBitFields : vlimage::DeviceBitmap::kRGB;
  return vlimage::MakeDeviceBitmap(width, height, BitsOfPixelType(type), compression, bitmap);
}

TQ3DrawContextObject NewBitmapDrawContext(vlimage::DeviceBitmap& bitmap, TQ3PixelType type) {
  TQ3PixmapDrawContextData data{};
  data.drawContextData.clearImageMethod = kQ3ClearMethodWithColor;
  data.drawContextData.clearImageColor = {1.0f, 1.0f, 1.0f, 1.0f};
  data.drawContextData.paneState = kQ3False;
  data.drawContextData.maskState = kQ3False;
  data.drawContextData.doubleBufferState = kQ3False;
  // The context draws straight into this memory, so the bitmap's storage must not be resized or
  // freed while the context lives.
  data.pixmap.image = bitmap.bits.data();
  data.pixmap.width = TQ3Uns32(bitmap.width);
  data.pixmap.height = bitmap.Rows();
  data.pixmap.rowBytes = bitmap.RowBytes();
  data.pixmap.pixelSize = bitmap.bitsPerPixel;
  // A type outside the table draws as 16-bit RGB into its 16-bit rows.
  data.pixmap.pixelType = type > kQ3PixelTypeRGB24 ? kQ3PixelTypeRGB16 : type;
  data.pixmap.bitOrder = kQ3EndianLittle;
  data.pixmap.byteOrder = kQ3EndianLittle;
  return Q3PixmapDrawContext_New(&data);
}
