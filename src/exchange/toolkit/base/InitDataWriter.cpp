/*
 * Builds an init data file in memory, field by field, in the order ReadInitData consumes it.
 * Nothing is checked, so the caller answers for consistent content.
 */
#include "InitDataWriter.h"

#include "ByteReader.h"

namespace toolkit {
namespace {

void WriteIndex(vlcore::ByteWriter& out, const ShapeIndexEntry* index, int entries) {
  for (int i = 0; i < entries; ++i) {
    out.U16(index[i].number);
    out.U32(index[i].value);
  }
}

// Exactly `size` bytes go out, because the reader expects fixed lengths: for font A's 4998, an
// image of 5000 bytes loses 2 and one of 4990 gains 8 zeros.
void WriteImage(vlcore::ByteWriter& out, const std::vector<u8>& image, std::size_t size) {
  const std::size_t n = image.size() < size ? image.size() : size;
  out.Bytes(image.data(), n);
  out.Zeros(size - n);
}

}  // namespace

std::vector<u8> EncodeInitData(const InitDataContent& content) {
  vlcore::ByteWriter out(vlcore::ByteOrder::kLittleEndian);
  out.Bytes(content.header.data(), content.header.size());
  out.U8(0);
  out.U32(0);
  out.U32(0);
  WriteIndex(out, content.fontAIndex, kFontAEntries);
  WriteImage(out, content.fontAImage, kFontAImageSize);
  WriteIndex(out, content.fontBIndex, kFontBEntries);
  WriteImage(out, content.fontBImage, kFontBImageSize);
  out.U16(unsigned(content.codePages.size()));
  for (const InitCodePage& page : content.codePages) {
    out.U32(0);
    out.U16(page.id);
    // This one count stands for both tables, so vectors of unequal length would shift everything
    // after them.
    out.U16(unsigned(page.firstDoubleByte.size()));
  }
  for (const InitCodePage& page : content.codePages) {
    for (u16 value : page.singleByte) out.U16(value);
    for (u16 value : page.firstDoubleByte) out.U16(value);
    for (u16 value : page.secondDoubleByte) out.U16(value);
  }
  return out.bytes();
}

}  // namespace toolkit
