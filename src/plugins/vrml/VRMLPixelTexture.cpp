/*
 * Turns the pixmap of a texture shader into a PixelTexture node. FromShader checks the row length
 * and the storage size before it hands out a node, and Write relies on this when it computes
 * offsets. The shader must be in the name table before Write, which prints the pixels at the first
 * use and just the name after that.
 */
#include "VRMLPixelTexture.h"

#include <string>
#include <vector>

#include "Q3Core.h"
#include "Q3Scene.h"
#include "Q3Storage.h"
#include "VRMLNodeNames.h"
#include "VRMLText.h"
#include "VRMLWriterState.h"

namespace {

// A pixel as one value in the pixmap's byte order.
std::uint32_t PixelValue(const unsigned char* p, std::uint32_t bytes, TQ3Endian byteOrder) {
  // The bytes 12 34 (hex) give 0x1234 in big-endian order and 0x3412 otherwise.
  std::uint32_t value = 0;
  if (byteOrder == kQ3EndianBig)
    for (std::uint32_t i = 0; i < bytes; ++i) value = value << 8 | p[i];
  else
    for (std::uint32_t i = bytes; i > 0; --i) value = value << 8 | p[i - 1];
  return value;
}

// A channel of `bits` bits widened to eight, rounded.
std::uint32_t Widen(std::uint32_t c, int bits) {
  // For 5 bits top is 31, and adding half of it rounds to nearest: 16 gives (4080 + 15) / 31 =
  // 132, and 31 gives 255.
  const std::uint32_t top = (1u << bits) - 1;
  return (c * 255 + top / 2) / top;
}

// A 16-bit pixel as the 32-bit value 0xFFRRGGBB: x-5-5-5, or 5-6-5 for that pixel type.
std::uint32_t Widen16(std::uint32_t v, TQ3PixelType type) {
  std::uint32_t r, g, b;
  if (type == kQ3PixelTypeRGB16_565) {
    r = Widen(v >> 11 & 31, 5);
    g = Widen(v >> 5 & 63, 6);
    b = Widen(v & 31, 5);
  } else {
    r = Widen(v >> 10 & 31, 5);
    g = Widen(v >> 5 & 31, 5);
    b = Widen(v & 31, 5);
  }
  // The 5-6-5 pixel 0xF800 has red 31 and becomes 0xFFFF0000.
  return 0xFF000000u | r << 16 | g << 8 | b;
}

constexpr char kHex[] = "0123456789abcdef";

}  // namespace

std::unique_ptr<VRMLPixelTexture> VRMLPixelTexture::FromShader(TQ3ShaderObject shader) {
  TQ3TextureObject texture = nullptr;
  if (!shader || Q3TextureShader_GetTexture(shader, &texture) != kQ3Success || !texture) return nullptr;
  const SceneObjectOwner textureReference(texture);
  // The node exists before the pixmap is read, so that each later return of nullptr lets its
  // destructor release the image.
  std::unique_ptr<VRMLPixelTexture> node(new VRMLPixelTexture(shader));
  if (Q3Texture_GetType(texture) != kQ3TextureTypePixmap ||
      Q3PixmapTexture_GetPixmap(texture, &node->pixmap) != kQ3Success || !node->pixmap.image)
    return nullptr;
  const TQ3StoragePixmap& p = node->pixmap;
  // In 64 bits, width times pixel bytes and rowBytes times height cannot wrap before they are
  // compared.
  const std::uint64_t rowBytes = p.rowBytes;
  TQ3Uns32 size = 0;
  if ((p.pixelSize != 16 && p.pixelSize != 32) || rowBytes < std::uint64_t(p.width) * (p.pixelSize / 8) ||
      Q3Storage_GetSize(p.image, &size) != kQ3Success || rowBytes * p.height > size)
    return nullptr;
  return node;
}

VRMLPixelTexture::~VRMLPixelTexture() {
  if (pixmap.image) Q3Object_Dispose(pixmap.image);
}

std::ostream& VRMLPixelTexture::Write(std::ostream& out, VRMLWriterState& state) {
  std::string name;
  // Lookup also marks the shader as written, so it must run just once per Write.
  if (VRMLNodeNames::Lookup(shader, &name)) {
    out << " USE " << name << " #PixelTexture\n";
    return out;
  }
  out << " DEF " << name << " PixelTexture {";
  ++state.indent;
  out << '\n';
  WriteIndent(state, out);
  out << "image ";
  WriteInteger(out, pixmap.width);
  out << ' ';
  WriteInteger(out, pixmap.height);
  out << ' ';
  WriteInteger(out, components);
  out << '\n';

  const std::uint32_t bytes = pixmap.pixelSize / 8;
  std::vector<unsigned char> row(std::size_t(pixmap.width) * bytes);
  // Eleven characters a pixel: "0x", eight digits, and a space that is filled in here and never
  // overwritten.
  std::string text(std::size_t(pixmap.width) * 11, ' ');
  // The test comes before the decrement, so the body sees height - 1 down to 0, and a height of 0
  // writes no rows.
  for (std::uint32_t y = pixmap.height; y-- > 0;) {
    WriteIndent(state, out);
    TQ3Uns32 read = 0;
    // A row that cannot be read in full becomes zeros instead of repeating the previous row's
    // bytes, and the number of rows still matches the height written above.
    if (!row.empty() &&
        (Q3Storage_GetData(pixmap.image, y * pixmap.rowBytes, TQ3Uns32(row.size()), row.data(), &read) != kQ3Success ||
         read != row.size()))
      std::fill(row.begin(), row.end(), 0);
    for (std::uint32_t x = 0; x < pixmap.width; ++x) {
      std::uint32_t v = PixelValue(&row[std::size_t(x) * bytes], bytes, pixmap.byteOrder);
      if (bytes == 2) v = Widen16(v, pixmap.pixelType);
      // Red, green, blue, then the top byte.
      v = v << 8 | v >> 24;
      char* t = &text[std::size_t(x) * 11];
      t[0] = '0';
      t[1] = 'x';
      // The pixel 0x80112233 is now 0x11223380; i takes its digits from the highest (shift 28) to
      // the lowest (shift 0).
      for (int i = 0; i < 8; ++i) t[2 + i] = kHex[v >> (28 - 4 * i) & 15];
    }
    out.write(text.data(), std::streamsize(text.size()));
    out << '\n';
  }

  out << '\n';
  WriteIndent(state, out);
  out << "repeatS " << (repeatS ? "TRUE" : "FALSE") << '\n';
  WriteIndent(state, out);
  out << "repeatT " << (repeatT ? "TRUE" : "FALSE") << '\n';
  --state.indent;
  out << '\n';
  WriteIndent(state, out);
  out << "} #PixelTexture";
  return out;
}
