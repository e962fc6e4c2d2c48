/*
 * Shrinks pictures by averaging blocks of source pixels, channel by channel. ReduceToFit gets the
 * target size from ReducedSize, has ReducePixels fill a fresh buffer, and then replaces the
 * caller's pixels and dimensions together. ReducePixels relies on the new size being no larger
 * than the source and not 0, since each destination pixel must cover at least one source pixel.
 */
#include "PixelReduction.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vlcore {

void ReducedSize(UInt32 width, UInt32 height, UInt32 maxSide, UInt32* newWidth, UInt32* newHeight) {
  *newWidth = width;
  *newHeight = height;
  if (maxSide == 0 || (width <= maxSide && height <= maxSide)) return;
  // The longer side becomes maxSide; the other keeps the proportion, rounded, at least 1.
  const std::uint64_t longer = std::max(width, height), shorter = std::min(width, height);
  // 1000 by 600 with maxSide 256 gives (600 * 256 + 500) / 1000 = 154, so 256 by 154. The 64-bit
  // product cannot overflow for 32-bit sides.
  const UInt32 reduced = UInt32(std::max<std::uint64_t>(1, (shorter * maxSide + longer / 2) / longer));
  *newWidth = width >= height ? maxSide : reduced;
  *newHeight = width >= height ? reduced : maxSide;
}

void ReducePixels(const UInt8* source, UInt32 width, UInt32 height, std::size_t sourceRowBytes, unsigned channels,
                  UInt8* destination, UInt32 newWidth, UInt32 newHeight, std::size_t destinationRowBytes) {
  // The source columns each destination column covers, [first, next first).
  std::vector<UInt32> columns(std::size_t(newWidth) + 1);
  // Neighbouring ranges share their bounds, so no column is skipped or counted twice: 5 columns
  // into 2 gives 0, 2, 5, which is blocks of 2 and 3.
  for (UInt32 x = 0; x <= newWidth; ++x) columns[x] = UInt32(std::uint64_t(x) * width / newWidth);
  std::vector<std::uint64_t> sums(std::size_t(newWidth) * channels);
  for (UInt32 y = 0; y < newHeight; ++y) {
    const UInt32 top = UInt32(std::uint64_t(y) * height / newHeight);
    const UInt32 bottom = UInt32(std::uint64_t(y + 1) * height / newHeight);
    // One row of sums serves every destination row, so it must start again from zero.
    std::fill(sums.begin(), sums.end(), 0);
    for (UInt32 row = top; row < bottom; ++row) {
      const UInt8* in = source + std::size_t(row) * sourceRowBytes;
      for (UInt32 x = 0; x < newWidth; ++x)
        for (UInt32 column = columns[x]; column < columns[x + 1]; ++column)
          for (unsigned c = 0; c < channels; ++c)
            sums[std::size_t(x) * channels + c] += in[std::size_t(column) * channels + c];
    }
    UInt8* out = destination + std::size_t(y) * destinationRowBytes;
    for (UInt32 x = 0; x < newWidth; ++x) {
      // Blocks may differ in size, so the area is worked out for each pixel; adding half of it
      // rounds to the nearest value.
      const std::uint64_t area = std::uint64_t(columns[x + 1] - columns[x]) * (bottom - top);
      for (unsigned c = 0; c < channels; ++c)
        out[std::size_t(x) * channels + c] = UInt8((sums[std::size_t(x) * channels + c] + area / 2) / area);
    }
  }
}

bool ReduceToFit(std::vector<UInt8>* pixels, UInt32* width, UInt32* height, unsigned channels, UInt32 maxSide) {
  UInt32 w = 0, h = 0;
  ReducedSize(*width, *height, maxSide, &w, &h);
  const std::size_t rowBytes = std::size_t(*width) * channels;
  // The buffer's size is checked here because ReducePixels reads whole rows without checking
  // bounds.
  if ((w == *width && h == *height) || pixels->size() < rowBytes * *height) return false;
  std::vector<UInt8> reduced(std::size_t(w) * h * channels);
  ReducePixels(pixels->data(), *width, *height, rowBytes, channels, reduced.data(), w, h, std::size_t(w) * channels);
  *pixels = std::move(reduced);
  *width = w;
  *height = h;
  return true;
}

}  // namespace vlcore
