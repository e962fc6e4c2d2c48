// A checksum of an offscreen world's pixels, printed when VELMORA_BENCH_IMAGES is set, so that a
// change meant only to speed up drawing can be shown to leave every pixel as it was.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "QuickDraw.h"

namespace vlbench {

// FNV-1a over the pixel rows of the world (the bytes width * 4 of each row of a 32-bit world).
inline std::uint64_t ImageChecksum(GWorldPtr world, SInt16 width, SInt16 height) {
  PixMapHandle pixels = PortOffscreenPixMap(world);
  const auto* base = reinterpret_cast<const unsigned char*>(PortPixBaseAddress(pixels));
  const long rowBytes = (**pixels).rowBytes;
  std::uint64_t hash = 14695981039346656037ull;
  for (long v = 0; v < height; ++v)
    for (long i = 0; i < long(width) * 4; ++i) {
      hash ^= base[v * rowBytes + i];
      hash *= 1099511628211ull;
    }
  return hash;
}

inline void ReportImage(const char* what, long size, GWorldPtr world, SInt16 width, SInt16 height) {
  if (!std::getenv("VELMORA_BENCH_IMAGES")) return;
  std::fprintf(stderr, "image %s %ld: %016llx\n", what, size,
               static_cast<unsigned long long>(ImageChecksum(world, width, height)));
}

}  // namespace vlbench
