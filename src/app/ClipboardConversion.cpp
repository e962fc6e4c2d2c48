/*
 * Converts data between clipboard blocks and scrap text or pictures. Import picks a converter by
 * format number, builds the result in a local buffer and hands it over only when its type is the
 * wanted one; export appends blocks to the caller's list. Both share gMacPictFormat, which the
 * first picture export sets and import needs to recognise the private format. Measuring stands
 * apart from them and works out sizes without building a picture.
 */
#include "ClipboardConversion.h"

#include <cstring>

#include "ByteReader.h"
#include "PString.h"
#include "PackedBitmap.h"
#include "Pictures.h"
#include "QuickDraw.h"
#include "Refusal.h"
#include "Shell.h"

UInt32 gMacPictFormat = 0;

namespace {

using namespace packedbitmap;
using vlcore::ByteOrder;

// The size field keeps only the low 16 bits: a total of 70000 is written as 4464, so the field
// alone does not give the length of a large picture.
void PutPictureHeader(vlcore::ByteWriter& out, std::size_t totalSize, SInt32 width, SInt32 height) {
  out.U16(UInt32(totalSize & 0xFFFF));
  out.U16(0);
  out.U16(0);
  out.U16(UInt32(height));
  out.U16(UInt32(width));
}

bool IsTextFormat(UInt32 format) { return format == CF_TEXT || format == CF_OEMTEXT || format == CF_DSPTEXT; }

// The picture drawn into a packed bitmap of its frame, when it can be drawn and is not too large.
void PutPictureBitmap(const unsigned char* data, std::size_t size, std::vector<ClipboardBlock>* out) {
  if (!data) return;
  PicHandle picture = PortPictureFromBytes(data, Size(size));
  if (!picture) return;
  vlui::Picture drawn;
  bool made = false;
  if (PortCheckPicture(picture) == noErr) {
    // The drawing mode of the clipboard's pictures, as around the drawing into a metafile.
    const long mode = PortCall154(1, 23, 1);
    made = vlui::PlayedPicture(picture, kMaxDrawnPicturePixels, &drawn);
    // The earlier mode goes back whether or not the picture could be drawn.
    PortCall154(1, 23, mode);
  }
  PortKillPicture(picture);
  if (made) out->push_back({CF_DIB, PackedOf(drawn)});
}

}  // namespace

long CountCarriageReturns(const char* text, std::size_t length) {
  long count = 0;
  for (std::size_t i = 0; i < length; ++i)
    if (text[i] == '\r') ++count;
  return count;
}

std::vector<unsigned char> ScrapTextToClipboard(const char* text, std::size_t length) {
  std::string utf8 = MacRomanToUtf8(std::string_view(text ? text : "", text ? length : 0));
  std::vector<unsigned char> out;
  // Room for the text, one LF for each CR and the final zero: A, CR, B is 3 bytes and becomes A,
  // CR, LF, B, 0, which is 3 + 1 + 1.
  out.reserve(utf8.size() + std::size_t(CountCarriageReturns(utf8.data(), utf8.size())) + 1);
  for (char c : utf8) {
    out.push_back(static_cast<unsigned char>(c));
    if (c == '\r') out.push_back('\n');
  }
  out.push_back(0);
  return out;
}

std::string ClipboardTextToScrap(const unsigned char* block, std::size_t blockSize) {
  if (!block) return {};
  // The text ends at its terminator; a block without one ends at its own end.
  const void* zero = std::memchr(block, 0, blockSize);
  std::size_t length = zero ? std::size_t(static_cast<const unsigned char*>(zero) - block) : blockSize;
  std::string lines;
  lines.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    // The bound keeps the look-ahead inside the text, so a CR in last place is copied as it is.
    // Pairs can be matched before the conversion to Mac Roman because the bytes of a multi-byte
    // UTF-8 character are all 0x80 or above.
    if (block[i] == '\r' && i + 1 < length && block[i + 1] == '\n') {
      lines.push_back('\r');
      ++i;
    } else {
      lines.push_back(char(block[i]));
    }
  }
  return Utf8ToMacRoman(lines);
}

long BitmapRowSize(SInt32 width) {
  if (width <= 0 || width > (kMaxPictureSize - 3) / 3) return 0;
  // Adding 3 and clearing the low two bits rounds up: width 5 gives 18, then 16 for its 15 bytes
  // of pixels. The limit above leaves room for those 3.
  return (3 * (long(width) + 1)) & ~3L;
}

long BitmapPictureSize(SInt32 width, SInt32 height) {
  long row = BitmapRowSize(width);
  const long head = long(kPictureHeaderSize + kInfoHeaderSize);
  // Dividing the limit rather than multiplying first means the product below cannot pass
  // kMaxPictureSize.
  if (row == 0 || height <= 0 || height > (kMaxPictureSize - head) / row) return 0;
  return row * height + head;
}

bool BitmapToScrapPicture(const ClipboardBitmap& bitmap, std::vector<unsigned char>* picture) {
  long total = BitmapPictureSize(bitmap.width, bitmap.height);
  if (total == 0 || !bitmap.pixels) return false;
  std::size_t row = std::size_t(BitmapRowSize(bitmap.width));
  std::size_t pixelBytes = std::size_t(bitmap.width) * 3;
  // Each row copy below reads pixelBytes from the source, so a shorter row stride would read into
  // the next row and past the last.
  if (bitmap.rowBytes < pixelBytes) return false;
  vlcore::ByteWriter out(ByteOrder::kLittleEndian);
  PutPictureHeader(out, std::size_t(total), bitmap.width, bitmap.height);
  PutInfoHeader(out, bitmap.width, bitmap.height, row * std::size_t(bitmap.height));
  // The zeros also serve as row padding: at width 5 the copy fills 15 bytes of each 16-byte row
  // and the last stays 0.
  out.Zeros(std::size_t(total) - out.size());
  *picture = std::move(out.bytes());
  unsigned char* p = picture->data();
  for (SInt32 y = 0; y < bitmap.height; ++y)
    std::memcpy(p + kPictureHeaderSize + kInfoHeaderSize + std::size_t(y) * row,
                bitmap.pixels + std::size_t(y) * bitmap.rowBytes, pixelBytes);
  return true;
}

long PackedBitmapPictureSize(const unsigned char* block, std::size_t blockSize) {
  Layout layout;
  if (!ReadLayout(block, blockSize, &layout)) return 0;
  return long(layout.headerSize + layout.tableSize + layout.imageSize + kPictureHeaderSize);
}

bool PackedBitmapToScrapPicture(const unsigned char* block, std::size_t blockSize,
                                std::vector<unsigned char>* picture) {
  Layout layout;
  if (!ReadLayout(block, blockSize, &layout)) return false;
  std::size_t packed = layout.headerSize + layout.tableSize + layout.imageSize;
  vlcore::ByteWriter out(ByteOrder::kLittleEndian);
  // A negative height marks rows stored top down. The picture header takes the plain count, while
  // the copied info header keeps the sign.
  SInt32 rows = layout.height < 0 ? -layout.height : layout.height;
  PutPictureHeader(out, kPictureHeaderSize + packed, layout.width, rows);
  out.Bytes(block, packed);
  *picture = std::move(out.bytes());
  return true;
}

bool ImportClipboardData(UInt32 format, const std::vector<unsigned char>* bytes, const ClipboardBitmap* bitmap,
                         OSType wanted, std::vector<unsigned char>* scrap, long* result) {
  auto fail = [result] {
    if (result) *result = noTypeErr;
    return false;
  };
  OSType produced = FourCC("PICT");
  std::vector<unsigned char> data;
  if (IsTextFormat(format) && bytes) {
    produced = FourCC("TEXT");
    std::string text = ClipboardTextToScrap(bytes->data(), bytes->size());
    data.assign(text.begin(), text.end());
  } else if (format == CF_BITMAP && bitmap) {
    if (!BitmapToScrapPicture(*bitmap, &data)) return fail();
  } else if (format == CF_DIB && bytes) {
    if (!PackedBitmapToScrapPicture(bytes->data(), bytes->size(), &data)) return fail();
  } else if (gMacPictFormat != 0 && format == gMacPictFormat && bytes) {
    // While nothing is registered gMacPictFormat is 0, and the test above keeps a format number of
    // 0 from matching it.
    data = *bytes;
  } else {
    return fail();
  }
  // The type is compared after converting, so a text block asked for as 'PICT' fails here with the
  // caller's scrap untouched.
  if (produced != wanted) return fail();
  if (result) *result = long(data.size());
  if (scrap) *scrap = std::move(data);
  return true;
}

bool ExportClipboardData(OSType type, const unsigned char* data, std::size_t size, std::vector<ClipboardBlock>* out) {
  if (type == FourCC("TEXT")) {
    out->push_back({CF_TEXT, ScrapTextToClipboard(reinterpret_cast<const char*>(data), data ? size : 0)});
    return true;
  }
  if (type == FourCC("PICT")) {
    if (gMacPictFormat == 0) gMacPictFormat = PortRegisterClipboardFormat(kMacPictFormatName);
    ClipboardBlock block{gMacPictFormat, {}};
    // Null data still puts a block on the list, an empty one.
    if (data) block.bytes.assign(data, data + size);
    out->push_back(std::move(block));
    PutPictureBitmap(data, size, out);
    return true;
  }
  return false;
}

void InstallClipboardConversions() {
  vlui::ClipboardConversions conversions;
  conversions.exportData = ExportClipboardData;
  conversions.importData = ImportClipboardData;
  vlui::SetClipboardConversions(conversions);
}

bool MeasureClipboardData(UInt32 format, const std::vector<unsigned char>* bytes, const ClipboardBitmap* bitmap,
                          ScrapRecord* record) {
  long size = 0;
  bool present = false;
  if (IsTextFormat(format) || format == CF_METAFILEPICT) {
    present = bytes != nullptr;
    // Counts the raw block, not the converted text: A, CR, LF, 0 measures 4, though its import
    // yields 2 bytes.
    if (present) size = long(bytes->size());
  } else if (format == CF_BITMAP) {
    present = bitmap != nullptr;
    if (present) size = BitmapPictureSize(bitmap->width, bitmap->height);
  } else if (format == CF_DIB) {
    present = bytes != nullptr;
    if (present) size = PackedBitmapPictureSize(bytes->data(), bytes->size());
  } else {
    return false;
  }
  if (present && record) {
    record->size = SInt32(size);
    record->handleWord = 1;
    record->state = 1;
    ++record->changeCount;
  }
  return true;
}
