// What an image export is saved with: colour depth, compression, JPEG scale and quality,
// smoothing, size, dithering and interlace. The exchange options fill it from the INI file; the
// image writers read it. The compression code and the GIF compression switch are set only
// through their operations.
#pragma once

#include <cstdint>

class ImageSaveOptions {
 public:
  // A TIFF Compression code: 1 none, 2 CCITT modified Huffman, 5 LZW, 32773 PackBits.
  void SetCompression(std::int32_t code) { compression_ = code; }
  // GIF output compressed (1) or not (0).
  void SetFlag(std::int32_t on) { gifCompression_ = on != 0; }
  std::int32_t Compression() const { return compression_; }
  bool GifCompression() const { return gifCompression_; }

  std::int32_t colourDepth = 24;  // 0, 1, 4, 8 or 24
  std::int32_t jpegScale = 1;     // divisor: 1, 2, 4 or 8
  std::int16_t quality = 100;     // 0 to 100
  std::int16_t smoothing = 0;     // 0 to 100
  std::int32_t width = 0;         // 0: the image's own
  std::int32_t height = 0;
  std::uint8_t dither = 0;
  std::uint8_t pngInterlace = 0;

 private:
  std::int32_t compression_ = 1;
  bool gifCompression_ = true;
};
