// Packed device-independent bitmaps, as the system clipboard carries them (CF_DIB) and as BMP
// files hold them after their file header: an info header, a colour table and the pixel rows,
// every value little-endian. The numbers of the layout, the reading of a block's layout (checked
// against the block) and of its pixels, and the picture the clipboard conversions make of a
// bitmap (ClipboardConversion in the program).
#pragma once

#include <cstddef>
#include <vector>

#include "ByteReader.h"
#include "MacTypes.h"
#include "Pictures.h"

namespace packedbitmap {

// The picture made of a bitmap: total size modulo 65536, top, left, bottom (the height) and
// right (the width), each 16 bits, then the info header, the colour table and the pixel rows.
constexpr std::size_t kPictureHeaderSize = 10;

// The info header: its size, width, height (negative: top row first), planes, bits a pixel,
// compression, image size, horizontal and vertical resolution, colours used and colours needed.
constexpr std::size_t kInfoHeaderSize = 40;
constexpr UInt32 kCompressionNone = 0;
constexpr UInt32 kCompressionBitFields = 3;
constexpr std::size_t kBitFieldMasksSize = 12;  // three colour masks after a 40-byte header
constexpr std::size_t kColorEntrySize = 4;
constexpr std::size_t kMaxColors = 256;
constexpr SInt32 kPixelsPerMeter = 2800;
constexpr UInt16 kPlanes = 1;
constexpr UInt16 kBitsOfPictures = 24;  // the depth of the pictures made from bitmaps
// A BMP file: "BM", the file's size, two reserved words and the offset of the pixels.
constexpr std::size_t kFileHeaderSize = 14;
// Bitmaps are kept in memory blocks; larger ones are refused rather than wrapped.
constexpr long kMaxPictureSize = 1L << 30;

// What a block's info header says of its layout.
struct Layout {
  SInt32 width = 0;
  SInt32 height = 0;  // negative: the top row first
  UInt32 bitCount = 0;
  UInt32 compression = 0;
  std::size_t headerSize = 0;
  std::size_t tableSize = 0;
  std::size_t imageSize = 0;
};

// The info header of a bitmap of 24 bits a pixel without compression or colour table, its rows
// (bottom first unless the height is negative) imageSize bytes in all.
void PutInfoHeader(vlcore::ByteWriter& out, SInt32 width, SInt32 height, std::size_t imageSize);

// The layout of the packed bitmap in the block; false (with the reason, vlcore::Refuse) when its
// header is short, its size or depth is out of range, or its colours and pixels run past the
// block.
bool ReadLayout(const unsigned char* block, std::size_t blockSize, Layout* out);

// The pixels of a packed bitmap of 24 or 32 bits a pixel without compression, top row first;
// false (with the reason) for any other bitmap.
bool ReadPicture(const unsigned char* block, std::size_t blockSize, vlui::Picture* out);

// A packed bitmap of 24 bits a pixel of the picture, bottom row first, each row a multiple of 4
// bytes: the block a picture drawn for the clipboard goes out as.
std::vector<unsigned char> PackedOf(const vlui::Picture& picture);

}  // namespace packedbitmap
