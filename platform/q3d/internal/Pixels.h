// Pixels of the pixel types, to and from red, green, blue and alpha bytes. Private to the
// library. The layouts are those Q3Renderer.h gives for pixmap draw contexts; textures use the
// same.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "Q3Types.h"

namespace q3d {

// A colour component (0 to 1) as a byte; one outside is held to the range, and one that is not a
// number (a file may give any bits) is 0.
inline TQ3Uns8 ColorByte(float c) {
  return TQ3Uns8(std::clamp(std::isfinite(c) ? c : 0.0f, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Bits a pixel of the type takes (0 for an unknown type).
TQ3Uns32 PixelBits(TQ3Uns32 pixelType);
// Whether the type carries alpha.
bool PixelHasAlpha(TQ3Uns32 pixelType);
// count pixels of the type in the byte order into rgba (four bytes each); opaque without alpha.
void DecodePixels(const TQ3Uns8* in, TQ3Uns32 count, TQ3PixelType type, TQ3Endian byteOrder, TQ3Uns8* rgba);
// The pixmap's pixels as rows from the top of rgba pixels; false when its pixel size, its sides (up
// to kQ3PixmapMaximumSide) or its storage do not fit its pixel type.
bool DecodePixmap(const TQ3StoragePixmap& pixmap, std::vector<TQ3Uns8>& rgba);
// count rgba pixels into the type and byte order.
void EncodePixels(const TQ3Uns8* rgba, TQ3Uns32 count, TQ3PixelType type, TQ3Endian byteOrder, TQ3Uns8* out);

}  // namespace q3d
