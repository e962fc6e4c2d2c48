// The program's image settings as the image-file layer is handed them before a picture is read:
// colour depth, TIFF and GIF compression, JPEG scale and quality, smoothing, a size, dithering
// and PNG interlace. Decoding uses none of them yet: a picture reads the same whatever they say,
// and the layer keeps the last set it was handed for the coders that will.
#pragma once

#include <cstdint>

namespace vlimage {

struct ImageFileOptions {
  std::int32_t colourDepth = 24;       // 0, 1, 4, 8 or 24
  std::int32_t tiffCompression = 1;    // a TIFF Compression code
  bool gifCompression = true;
  std::int32_t jpegScale = 1;          // divisor: 1, 2, 4 or 8
  std::int16_t quality = 100;          // 0 to 100
  std::int16_t smoothing = 0;          // 0 to 100
  std::int32_t width = 0;              // 0: the picture's own
  std::int32_t height = 0;
  bool dither = false;
  bool pngInterlace = false;

  bool operator==(const ImageFileOptions&) const = default;
};

}  // namespace vlimage
