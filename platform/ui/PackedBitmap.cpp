/*
 * Converts between packed bitmaps in memory and pictures of 0x00RRGGBB pixels. Reading goes in two
 * steps: the header's numbers are first checked against the block's length and turned into offsets
 * and sizes, and only then are pixels fetched through them. Writing lays down a fixed header and
 * fills the rows behind it. Both directions use the same row-length rule, so padding agrees, and
 * no state is kept between calls.
 */
#include "PackedBitmap.h"

#include <cstdint>
#include <limits>

#include "ByteReader.h"
#include "Refusal.h"

namespace packedbitmap {

namespace {

// The bytes of a row of bitCount pixels, in 32-bit units.
std::size_t RowBytes(SInt32 width, UInt32 bitCount) { return ((std::size_t(width) * bitCount + 31) / 32) * 4; }

// Widened to 64 bits before the sign is turned, because the lowest 32-bit value has no positive
// counterpart in 32 bits.
std::size_t Rows(SInt32 height) { return std::size_t(height < 0 ? -std::int64_t(height) : std::int64_t(height)); }

}  // namespace

void PutInfoHeader(vlcore::ByteWriter& out, SInt32 width, SInt32 height, std::size_t imageSize) {
  out.U32(kInfoHeaderSize);
  out.U32(UInt32(width));
  out.U32(UInt32(height));
  out.U16(kPlanes);
  out.U16(kBitsOfPictures);
  out.U32(kCompressionNone);
  out.U32(UInt32(imageSize));
  out.U32(kPixelsPerMeter);
  out.U32(kPixelsPerMeter);
  out.U32(0);  // colours used
  out.U32(0);  // colours needed
}

// Fills *out only on success. The fields are read in the order they lie in the header, so the
// skipped ones must still be consumed.
bool ReadLayout(const unsigned char* block, std::size_t blockSize, Layout* out) {
  if (!block) return vlcore::Refuse(false, "there is no bitmap");
  vlcore::ByteReader in(block, blockSize, vlcore::ByteOrder::kLittleEndian);
  const UInt32 headerSize = in.U32();
  const auto width = in.S32();
  const auto height = in.S32();
  in.U16();  // planes
  const UInt32 bitCount = in.U16();
  const UInt32 compression = in.U32();
  const UInt32 imageSize = in.U32();
  in.Skip(8);  // resolution
  const UInt32 colorsUsed = in.U32();
  if (!in.ok()) return vlcore::Refuse(false, "a bitmap is shorter than its header");
  if (headerSize < kInfoHeaderSize || headerSize > blockSize)
    return vlcore::Refuse(false, "a bitmap's header size is out of range");
  // The lowest height is refused because its magnitude does not fit an SInt32, and a positive
  // width keeps the row length above zero for the divisions by it.
  if (width <= 0 || height == 0 || height == std::numeric_limits<SInt32>::min())
    return vlcore::Refuse(false, "a bitmap's size is out of range");
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    return vlcore::Refuse(false, "a bitmap's depth is not one of 1, 4, 8, 16, 24 and 32");
  std::size_t colors = colorsUsed;
  // Zero colours at 8 bits or less means a full table: 4 bits a pixel gives 16 entries, 64 bytes.
  // At greater depths it means no table.
  if (colors == 0 && bitCount <= 8) colors = std::size_t(1) << bitCount;
  if (colors > kMaxColors) return vlcore::Refuse(false, "a bitmap's colour table has more than 256 entries");
  std::size_t table = colors * kColorEntrySize;
  // Only a 40-byte header has the masks counted after it; with a longer one nothing is added.
  if (compression == kCompressionBitFields && headerSize == kInfoHeaderSize) table += kBitFieldMasksSize;
  std::size_t image = imageSize;
  if (image == 0) {
    // Uncompressed bitmaps may leave the image size out: rows of 32-bit units.
    if (compression != kCompressionNone && compression != kCompressionBitFields)
      return vlcore::Refuse(false, "a compressed bitmap does not give its image size");
    const std::size_t rowBytes = RowBytes(width, bitCount);
    // Dividing the limit avoids a product that could overflow before it is compared.
    if (Rows(height) > std::size_t(kMaxPictureSize) / rowBytes) return vlcore::Refuse(false, "a bitmap is too large");
    image = rowBytes * Rows(height);
  }
  // The first test must come first: it ensures that the subtraction in the second cannot wrap
  // below zero.
  if (headerSize + table > blockSize || image > blockSize - headerSize - table)
    return vlcore::Refuse(false, "a bitmap's colours and pixels run past the end of its block");
  *out = {width, height, bitCount, compression, headerSize, table, image};
  return true;
}

bool ReadPicture(const unsigned char* block, std::size_t blockSize, vlui::Picture* out) {
  Layout layout;
  if (!ReadLayout(block, blockSize, &layout)) return false;
  if ((layout.bitCount != 24 && layout.bitCount != 32) || layout.compression != kCompressionNone)
    return vlcore::Refuse(false, "a bitmap's pixels are not of 24 or 32 bits without compression");
  const std::size_t rows = Rows(layout.height), rowBytes = RowBytes(layout.width, layout.bitCount);
  // The image size may come from the header and disagree with the dimensions. At 5 by 3 pixels of
  // 24 bits a row takes 16 bytes, so an image of 32 bytes holds two rows and is refused.
  if (rows > layout.imageSize / rowBytes) return vlcore::Refuse(false, "a bitmap's rows run past its image");
  const unsigned char* pixels = block + layout.headerSize + layout.tableSize;
  const std::size_t unit = layout.bitCount / 8;
  vlui::Picture picture;
  picture.width = layout.width;
  picture.height = int(rows);
  picture.pixels.resize(std::size_t(layout.width) * rows);
  for (std::size_t y = 0; y < rows; ++y) {
    // Bottom row first unless the height is negative.
    const unsigned char* row = pixels + (layout.height < 0 ? y : rows - 1 - y) * rowBytes;
    for (std::size_t x = 0; x < std::size_t(layout.width); ++x) {
      const unsigned char* p = row + x * unit;
      // Bytes lie blue, green, red; the fourth byte of a 32-bit pixel is ignored.
      picture.pixels[y * std::size_t(layout.width) + x] = UInt32(p[2]) << 16 | UInt32(p[1]) << 8 | p[0];
    }
  }
  *out = std::move(picture);
  return true;
}

// The picture's sizes must not be negative, and its pixels must number width times height, since
// neither is checked here.
std::vector<unsigned char> PackedOf(const vlui::Picture& picture) {
  const std::size_t rowBytes = RowBytes(picture.width, kBitsOfPictures);
  const auto rows = std::size_t(picture.height);
  vlcore::ByteWriter out(vlcore::ByteOrder::kLittleEndian);
  PutInfoHeader(out, picture.width, picture.height, rowBytes * rows);
  std::vector<unsigned char> packed = std::move(out.bytes());
  // Growing with zeros also sets the padding at the row ends, which the loop never writes.
  packed.resize(kInfoHeaderSize + rowBytes * rows, 0);
  for (std::size_t y = 0; y < rows; ++y) {
    unsigned char* row = packed.data() + kInfoHeaderSize + (rows - 1 - y) * rowBytes;
    for (std::size_t x = 0; x < std::size_t(picture.width); ++x) {
      const UInt32 pixel = picture.pixels[y * std::size_t(picture.width) + x];
      row[3 * x] = static_cast<unsigned char>(pixel);
      row[3 * x + 1] = static_cast<unsigned char>(pixel >> 8);
      row[3 * x + 2] = static_cast<unsigned char>(pixel >> 16);
    }
  }
  return packed;
}

}  // namespace packedbitmap
