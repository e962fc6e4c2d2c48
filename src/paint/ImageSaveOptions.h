// What a picture file is read or written with, handed to the image library call by call: colour
// depth, JPEG scale, quality and smoothing, TIFF compression, the library's mode, a size,
// dithering, PNG interlace and the GIF and TIFF compression switches. The exchange options fill
// it from the INI file (ExchangeOptions::ReadImageOptions); the image export hands it to the
// writers (ImageLibrary::WriteImage); the texture loader and the background image read through it.
//
// The first record made in the process loads the image library (ImageLibrary.h), which stays
// loaded until the process exits.
#pragma once

#include <cstdint>
#include <string>

#include "ImageModule.h"
#include "MacTypes.h"

class ImageSaveOptions {
 public:
  ImageSaveOptions();

  // A TIFF Compression code: 1 none, 2 CCITT modified Huffman, 5 LZW, 32773 PackBits. TIFF LZW
  // is on exactly for 5.
  void SetCompression(std::int32_t code);
  // GIF output compressed (on) or not.
  void SetFlag(std::int32_t on) { gifCompression_ = on != 0; }
  std::int32_t Compression() const { return compression_; }
  bool GifCompression() const { return gifCompression_; }
  bool TiffLzw() const { return tiffLzw_; }

  // Reads a picture file of the six formats (BMP, JPEG, GIF, PCX, PNG, TIFF), as the library
  // names its type, into a bitmap and its palette. noErr when read; otherwise the bitmap and
  // the palette are left as they were and the answer says why: kImageLibraryMissingErr (no
  // library, or no export for the file's type), kImageUnknownFormatErr (a type not of the six,
  // Photo CD among them), or the library's reason (a file error, a damaged picture).
  OSErr ReadImage(const std::string& path, vlimage::ImageBitmap* bitmap, vlimage::ImagePalette* palette,
                  long unused = 0) const;
  // Reads a picture file as ReadImage does into a device-independent bitmap of the options' depth
  // (32 bits when it is 32, else 24); null when it is not read (the reason as LastReadError).
  vlimage::DeviceBitmapHandle ReadImageDIB(const std::string& path, long unused = 0) const;
  OSErr LastReadError() const { return lastReadError_; }

  std::int32_t colourDepth = 24;  // bits per pixel: 1, 4, 8 or 24 (0 in the INI file's 4-bit VGA)
  std::int32_t jpegScale = 1;     // divisor: 1, 2, 4 or 8
  std::int32_t libraryMode = 1;   // handed to every reading call and to "fileinfo" unchanged
  std::int16_t quality = 100;     // JPEG, 0 to 100
  std::int16_t smoothing = 0;     // JPEG, 0 to 100
  std::int16_t spare = 0;
  std::int16_t tiffSpare = 0;     // handed to the TIFF writer
  std::int32_t width = 0;         // "ImageSize"; 0: not given
  std::int32_t height = 0;
  std::uint8_t dither = 0;        // handed to every reader
  std::uint8_t pngInterlace = 0;  // handed to the PNG writer

 private:
  std::int32_t compression_ = 5;
  bool gifCompression_ = true;
  bool tiffLzw_ = true;
  mutable OSErr lastReadError_ = noErr;
};
