// Pixel layouts.
#include <bit>
#include <cstring>

#include "internal/Classes.h"
#include "internal/Pixels.h"

namespace q3d {
namespace {

// Builds the value byte by byte, so neither the host's own byte order nor the alignment of p
// matters. With fewer than four bytes the upper bits stay zero.
TQ3Uns32 Load(const TQ3Uns8* p, int bytes, TQ3Endian order) {
  TQ3Uns32 v = 0;
  for (int i = 0; i < bytes; ++i) {
    // For three big-endian bytes the shifts run 16, 8, 0; little-endian they run 0, 8, 16.
    int shift = order == kQ3EndianBig ? 8 * (bytes - 1 - i) : 8 * i;
    // Widened to unsigned before the shift, since a byte of 0x80 or more moved up by 24 would
    // overflow a signed int.
    v |= TQ3Uns32(p[i]) << shift;
  }
  return v;
}

// The inverse of Load; bits of v above the given byte count are dropped.
void Store(TQ3Uns32 v, TQ3Uns8* p, int bytes, TQ3Endian order) {
  for (int i = 0; i < bytes; ++i) {
    int shift = order == kQ3EndianBig ? 8 * (bytes - 1 - i) : 8 * i;
    p[i] = TQ3Uns8(v >> shift);
  }
}

// A 5- or 6-bit channel widened to 8 bits, its top bits repeated below.
TQ3Uns8 Widen(TQ3Uns32 v, int bits) { return TQ3Uns8((v << (8 - bits)) | (v >> (2 * bits - 8))); }

}  // namespace

TQ3Uns32 PixelBits(TQ3Uns32 pixelType) {
  switch (pixelType) {
    case kQ3PixelTypeRGB32:
    case kQ3PixelTypeARGB32:
      return 32;
    case kQ3PixelTypeRGB16:
    case kQ3PixelTypeARGB16:
    case kQ3PixelTypeRGB16_565:
      return 16;
    case kQ3PixelTypeRGB24:
      return 24;
    default:
      // Zero marks an unknown type, which DecodePixmap turns into a failure.
      return 0;
  }
}

bool PixelHasAlpha(TQ3Uns32 pixelType) {
  return pixelType == kQ3PixelTypeARGB32 || pixelType == kQ3PixelTypeARGB16;
}

void DecodePixels(const TQ3Uns8* in, TQ3Uns32 count, TQ3PixelType type, TQ3Endian order, TQ3Uns8* rgba) {
  const int bytes = int(PixelBits(type) / 8);
  for (TQ3Uns32 i = 0; i < count; ++i, in += bytes, rgba += 4) {
    TQ3Uns32 v = Load(in, bytes, order);
    switch (type) {
      case kQ3PixelTypeRGB32:
      case kQ3PixelTypeARGB32:
      case kQ3PixelTypeRGB24:
        rgba[0] = TQ3Uns8(v >> 16);
        rgba[1] = TQ3Uns8(v >> 8);
        rgba[2] = TQ3Uns8(v);
        // The top byte of RGB32 is ignored and the pixel made opaque.
        rgba[3] = type == kQ3PixelTypeARGB32 ? TQ3Uns8(v >> 24) : 255;
        break;
      case kQ3PixelTypeRGB16:
      case kQ3PixelTypeARGB16:
        rgba[0] = Widen((v >> 10) & 31, 5);
        rgba[1] = Widen((v >> 5) & 31, 5);
        rgba[2] = Widen(v & 31, 5);
        // The single alpha bit becomes fully opaque or fully clear.
        rgba[3] = type == kQ3PixelTypeARGB16 ? ((v & 0x8000) ? 255 : 0) : 255;
        break;
      default:  // 565
        rgba[0] = Widen((v >> 11) & 31, 5);
        rgba[1] = Widen((v >> 5) & 63, 6);
        rgba[2] = Widen(v & 31, 5);
        rgba[3] = 255;
    }
  }
}

// Returns false with rgba untouched if the description or its storage doesn't fit; otherwise rgba
// holds tightly packed rows, in stored order.
bool DecodePixmap(const TQ3StoragePixmap& pm, std::vector<TQ3Uns8>& rgba) {
  const TQ3Uns32 bits = PixelBits(pm.pixelType);
  std::vector<TQ3Uns8> bytes;
  // Zero sizes must go here: a height of 0 would wrap in the subtraction below. The storage is
  // read last, once the cheaper checks have passed.
  if (!bits || bits != pm.pixelSize || pm.width == 0 || pm.height == 0 || pm.width > kQ3PixmapMaximumSide ||
      pm.height > kQ3PixmapMaximumSide || !pm.image || !StorageBytes(pm.image, bytes))
    return false;
  const size_t rowSize = size_t(pm.width) * bits / 8;
  // The last row needs no padding: two rows of three RGB24 pixels with rowBytes 12 need 12 + 9 =
  // 21 bytes, not 24.
  if (pm.rowBytes < rowSize || (size_t(pm.height) - 1) * pm.rowBytes + rowSize > bytes.size()) return false;
  rgba.resize(size_t(pm.width) * pm.height * 4);
  for (TQ3Uns32 r = 0; r < pm.height; ++r)
    DecodePixels(bytes.data() + size_t(r) * pm.rowBytes, pm.width, pm.pixelType, pm.byteOrder,
                 rgba.data() + size_t(r) * pm.width * 4);
  return true;
}

// The bit offset, in a 32-bit word read from memory, of the byte at the given place.
constexpr int ByteShift(int place) { return 8 * (std::endian::native == std::endian::little ? place : 3 - place); }

// The byte layouts of whole bytes: where red, green, blue and alpha go (-1: a zero byte).
template <int R, int G, int B, int A, int N>
void Shuffle(const TQ3Uns8* rgba, TQ3Uns32 count, TQ3Uns8* out) {
  if constexpr (N == 4) {
    // A word a pixel, which the compiler does several at a time: a frame is stored at every render.
    for (TQ3Uns32 i = 0; i < count; ++i, rgba += 4, out += 4) {
      TQ3Uns32 v;
      // Copied with memcpy because the byte pointers promise no alignment for a 32-bit access.
      std::memcpy(&v, rgba, 4);
      const TQ3Uns32 r = (v >> ByteShift(0)) & 0xFF, g = (v >> ByteShift(1)) & 0xFF, b = (v >> ByteShift(2)) & 0xFF;
      // A byte that no channel claims stays zero. Shuffle<2, 1, 0, 3, 4> turns the bytes 10 20 30
      // 40 into 30 20 10 40 on either kind of host.
      TQ3Uns32 w = (r << ByteShift(R)) | (g << ByteShift(G)) | (b << ByteShift(B));
      // Decided at compile time, so a place of -1 never becomes a shift count or an index.
      if constexpr (A >= 0) w |= ((v >> ByteShift(3)) & 0xFF) << ByteShift(A);
      std::memcpy(out, &w, 4);
    }
  } else {
    for (TQ3Uns32 i = 0; i < count; ++i, rgba += 4, out += N) {
      out[R] = rgba[0];
      out[G] = rgba[1];
      out[B] = rgba[2];
      if constexpr (A >= 0) out[A] = rgba[3];
    }
  }
}

void EncodePixels(const TQ3Uns8* rgba, TQ3Uns32 count, TQ3PixelType type, TQ3Endian order, TQ3Uns8* out) {
  const bool big = order == kQ3EndianBig;
  switch (type) {
    case kQ3PixelTypeRGB32:
      // As a number the pixel is 0x00RRGGBB, so big-endian memory has the zero byte first and
      // little-endian memory has it last.
      return big ? Shuffle<1, 2, 3, -1, 4>(rgba, count, out) : Shuffle<2, 1, 0, -1, 4>(rgba, count, out);
    case kQ3PixelTypeARGB32:
      return big ? Shuffle<1, 2, 3, 0, 4>(rgba, count, out) : Shuffle<2, 1, 0, 3, 4>(rgba, count, out);
    case kQ3PixelTypeRGB24:
      return big ? Shuffle<0, 1, 2, -1, 3>(rgba, count, out) : Shuffle<2, 1, 0, -1, 3>(rgba, count, out);
    default:
      break;
  }
  // The 16-bit types, pixel by pixel.
  const int bytes = int(PixelBits(type) / 8);
  for (TQ3Uns32 i = 0; i < count; ++i, out += bytes, rgba += 4) {
    TQ3Uns32 r = rgba[0], g = rgba[1], b = rgba[2], a = rgba[3], v;
    switch (type) {
      case kQ3PixelTypeRGB32:
      case kQ3PixelTypeRGB24:
        v = (r << 16) | (g << 8) | b;
        break;
      case kQ3PixelTypeARGB32:
        v = (a << 24) | (r << 16) | (g << 8) | b;
        break;
      case kQ3PixelTypeRGB16:
        // Keeps the top five bits of each channel, undoing Widen: 17 widens to 140, and 140 >> 3
        // is 17 again.
        v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        break;
      case kQ3PixelTypeARGB16:
        // Alpha is cut at the midpoint: 127 clears the bit, 128 sets it.
        v = (a >= 128 ? 0x8000u : 0u) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        break;
      default:  // 565
        // Green keeps six bits: red 255, green 128, blue 0 give 0xF800 | 0x0400 = 0xFC00.
        v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    }
    Store(v, out, bytes, order);
  }
}

}  // namespace q3d
