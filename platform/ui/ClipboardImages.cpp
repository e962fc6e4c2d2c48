/*
 * Converts between the shell's clipboard blocks and MIME-typed clipboard items, using the packed
 * bitmap as the common image form. Going out, a CF_DIB block becomes a PNG and a BMP item, and
 * registered formats pass through under their names. Coming in, ImportRank orders the types on
 * offer and ImportBlockOf turns an item into one block. The two picture functions decode an item
 * or a scrap picture straight to pixels instead.
 */
#include "ClipboardImages.h"

#include <cstring>

#include "ByteReader.h"
#include "PackedBitmap.h"
#include "Refusal.h"

namespace vlui {

namespace {

using packedbitmap::kFileHeaderSize;

// Names other programs have given BMP files on the clipboard.
bool IsBmpType(const std::string& type) {
  return type == kBmpType || type == "image/x-bmp" || type == "image/x-MS-bmp";
}

// A BMP file of the packed bitmap: "BM", the file's size, two reserved words, the offset of the
// pixels (behind the file header, the info header and the colour table).
std::vector<unsigned char> BmpFileOf(const std::vector<unsigned char>& packed) {
  // The layout is needed for the pixel offset: a 40-byte info header without a colour table puts
  // the pixels at 14 + 40 = 54. A bitmap whose layout cannot be read gives an empty vector, which
  // ClipboardItemsOf takes as no BMP item.
  packedbitmap::Layout layout;
  if (!packedbitmap::ReadLayout(packed.data(), packed.size(), &layout)) return {};
  vlcore::ByteWriter out(vlcore::ByteOrder::kLittleEndian);
  out.U8('B');
  out.U8('M');
  out.U32(UInt32(kFileHeaderSize + packed.size()));
  out.U32(0);
  out.U32(UInt32(kFileHeaderSize + layout.headerSize + layout.tableSize));
  std::vector<unsigned char> file = std::move(out.bytes());
  file.insert(file.end(), packed.begin(), packed.end());
  return file;
}

// The packed bitmap of a BMP file: what follows its file header.
bool PackedOfBmpFile(const std::vector<unsigned char>& file, std::vector<unsigned char>* packed) {
  // The size is tested first, so the two signature bytes are read only when they exist.
  if (file.size() < kFileHeaderSize || file[0] != 'B' || file[1] != 'M')
    return vlcore::Refuse(false, "a BMP picture does not begin with its file header");
  packed->assign(file.begin() + std::ptrdiff_t(kFileHeaderSize), file.end());
  return true;
}

}  // namespace

std::vector<ClipboardItem> ClipboardItemsOf(const std::vector<ClipboardBlock>& blocks) {
  std::vector<ClipboardItem> items;
  for (const ClipboardBlock& block : blocks) {
    if (block.format != CF_DIB) continue;
    Picture picture;
    std::vector<unsigned char> png;
    // A bitmap that cannot be decoded or encoded loses only its PNG item; the BMP item below is
    // built from the block's own bytes.
    if (packedbitmap::ReadPicture(block.bytes.data(), block.bytes.size(), &picture) && PngBytesOf(picture, &png))
      items.push_back({kPngType, std::move(png)});
    std::vector<unsigned char> bmp = BmpFileOf(block.bytes);
    if (!bmp.empty()) items.push_back({kBmpType, std::move(bmp)});
  }
  // A second pass keeps the image items ahead of the registered ones, whatever the order of the
  // blocks. CF_DIB and text have no registered name and drop out here.
  for (const ClipboardBlock& block : blocks) {
    const std::string name = PortClipboardFormatName(block.format);
    if (!name.empty()) items.push_back({name, block.bytes});
  }
  return items;
}

int ImportRank(const std::string& type) {
  if (PortFindClipboardFormat(type) != 0) return 0;
  if (type == kPngType) return 1;
  if (IsBmpType(type)) return 2;
  return -1;
}

bool ImportBlockOf(const ClipboardItem& item, ImportBlock* out) {
  if (item.type == kPngType) {
    Picture picture;
    if (!ReadPngBytes(item.bytes, &picture, nullptr)) return false;
    out->format = CF_DIB;
    out->bytes = packedbitmap::PackedOf(picture);
    return true;
  }
  if (IsBmpType(item.type)) {
    out->format = CF_DIB;
    return PackedOfBmpFile(item.bytes, &out->bytes);
  }
  if (const UInt32 format = PortFindClipboardFormat(item.type)) {
    out->format = format;
    out->bytes = item.bytes;
    return true;
  }
  return vlcore::Refuse(false, "the clipboard's data is of a type the program does not take");
}

bool ClipboardImagePicture(const ClipboardItem& item, Picture* out) {
  if (item.type == kPngType) return ReadPngBytes(item.bytes, out, nullptr);
  std::vector<unsigned char> packed;
  return IsBmpType(item.type) && PackedOfBmpFile(item.bytes, &packed) &&
         packedbitmap::ReadPicture(packed.data(), packed.size(), out);
}

bool PictureOfScrapPicture(const std::vector<unsigned char>& pict, Picture* out) {
  using packedbitmap::kPictureHeaderSize;
  vlcore::ByteReader header(pict.data(), pict.size(), vlcore::ByteOrder::kLittleEndian);
  header.Skip(kPictureHeaderSize);
  const UInt32 infoSize = header.U32();
  // A plausible info header size at byte 10 marks a wrapped bitmap. A version 2 QuickDraw picture
  // has the bytes 00 11 02 FF there, which read little-endian as 0xFF021100, far above the limit,
  // and so goes on to be played.
  if (header.ok() && infoSize >= packedbitmap::kInfoHeaderSize && infoSize < 0x1000)
    return packedbitmap::ReadPicture(pict.data() + kPictureHeaderSize, pict.size() - kPictureHeaderSize, out);
  PicHandle picture = PortPictureFromBytes(pict.data(), Size(pict.size()));
  if (!picture) return false;
  const bool played = PortCheckPicture(picture) == noErr && PlayedPicture(picture, 8192L * 8192L, out);
  PortKillPicture(picture);
  return played;
}

}  // namespace vlui
