// Pictures made smaller: each pixel of the smaller picture is the average of the area of the
// larger one it covers. Pictures are rows of pixels of a number of bytes each (one byte a
// channel: RGB, RGBA, ...), from the top.
#pragma once

#include <cstddef>
#include <vector>

#include "MacTypes.h"

namespace vlcore {

// The size of a picture of width by height reduced to at most maxSide on a side, its proportions
// kept and each side at least 1; its own size when it fits (or when maxSide is 0).
void ReducedSize(UInt32 width, UInt32 height, UInt32 maxSide, UInt32* newWidth, UInt32* newHeight);

// Writes the source (width by height pixels of `channels` bytes, rows sourceRowBytes apart)
// reduced to newWidth by newHeight (neither larger than the source, neither 0) into the
// destination, rows destinationRowBytes apart.
void ReducePixels(const UInt8* source, UInt32 width, UInt32 height, std::size_t sourceRowBytes, unsigned channels,
                  UInt8* destination, UInt32 newWidth, UInt32 newHeight, std::size_t destinationRowBytes);

// Pixels of rows without padding (width * channels bytes each) larger than maxSide on a side,
// reduced in place to the size ReducedSize gives, *width and *height with them; false, nothing
// changed, when they fit or hold fewer bytes than their size.
bool ReduceToFit(std::vector<UInt8>* pixels, UInt32* width, UInt32* height, unsigned channels, UInt32 maxSide);

}  // namespace vlcore
