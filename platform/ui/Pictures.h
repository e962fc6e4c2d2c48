// Pictures of 32-bit pixels: cut from a pixel map, played from a QuickDraw picture, and read from
// and written as PNG files (on disk and in memory). Goldens (Golden.h), the clipboard's pictures
// (ClipboardImages.h) and saved documents all hold them.
#pragma once

#include <string>
#include <vector>

#include "MacTypes.h"
#include "QuickDraw.h"

namespace vlui {

// A picture of 0x00RRGGBB pixels, row by row from the top.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<UInt32> pixels;
};

// The part of a 32-bit pixel map inside area (global coordinates, clipped to the map).
Picture PictureOf(const PixMap& pixels, const Rect& area);

// The QuickDraw picture played into its frame on white (the current port is kept); false when
// the frame is empty or holds more than maxPixels pixels, or when memory runs out.
bool PlayedPicture(PicHandle picture, long maxPixels, Picture* out);

// Reads an 8-bit RGB or RGBA PNG file (alpha is dropped); false with *error when it cannot.
// Pictures of files are pictures of screens: one wider or higher than 8192 is a damaged file.
bool ReadPngPicture(const std::string& path, Picture* out, std::string* error);
// Writes the picture as an 8-bit RGB PNG file (the bytes PngBytesOf makes); *error names what
// a failed replacement could not put back and where the old file is kept.
bool WritePngPicture(const Picture& picture, const std::string& path, std::string* error);
// The same in memory: a PNG file's bytes read (any colour type, alpha dropped), and a picture
// made a PNG file's bytes (8-bit RGB). Reading refuses (vlcore::Refuse, and *error when given) a
// picture wider or higher than 8192, or one whose size the bytes could not hold.
bool ReadPngBytes(const std::vector<unsigned char>& bytes, Picture* out, std::string* error);
bool PngBytesOf(const Picture& picture, std::vector<unsigned char>* out);

}  // namespace vlui
