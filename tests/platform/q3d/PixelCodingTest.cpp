// Each pixel layout decoded and encoded, in both byte orders, against pixels worked by hand: every
// field holds a different bit pattern, so that a field read at the wrong place, with the wrong
// width or with the bytes swapped gives another colour. Textures and pixmap draw contexts read
// their pixels through the decoder, so a decoding fault changes the colours of a scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Q3.h"
#include "internal/Pixels.h"

namespace pixelcoding {

using Bytes = std::vector<TQ3Uns8>;

struct Layout {
  const char* what;
  TQ3PixelType type;
  TQ3Endian order;
  Bytes pixels;  // the pixels as stored
  Bytes rgba;    // what they show: red, green, blue, alpha
};

// Decoding: 16-bit fields widen by repeating their top bits below (5 bits v: v << 3 | v >> 2;
// 6 bits: v << 2 | v >> 4), so that 0 stays 0 and all ones becomes 255.
// x555 0xD9B9 = 1 10110 01101 11001: red 22 -> 181 (B5), green 13 -> 107 (6B), blue 25 -> 206 (CE).
// 565 0xB379 = 10110 011011 11001: red 22 -> B5, green 27 -> 27 << 2 | 1 = 109 (6D), blue 25 -> CE.
// The second pixel of each is all ones, or the 32-bit pixel 0x9A123456. The 16-bit layouts also
// decode alternate bits, whose fields a mask one bit too wide would change:
// x555 0x5555 = 0 10101 01010 10101: 21 -> AD, 10 -> 52, 21 -> AD; 0xAAAA = 1 01010 10101 01010.
// 565 0x5555 = 01010 101010 10101: 10 -> 52, 42 -> 42 << 2 | 2 = AA, 21 -> AD;
// 565 0xAAAA = 10101 010101 01010: 21 -> AD, 21 -> 21 << 2 | 1 = 55, 10 -> 52.
const Layout kDecoded[] = {
    {"RGB32 big-endian",
     kQ3PixelTypeRGB32,
     kQ3EndianBig,
     {0x9A, 0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF, 0xFF},
     {0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"RGB32 little-endian",
     kQ3PixelTypeRGB32,
     kQ3EndianLittle,
     {0x56, 0x34, 0x12, 0x9A, 0x00, 0x00, 0x00, 0xFF},
     {0x12, 0x34, 0x56, 0xFF, 0x00, 0x00, 0x00, 0xFF}},
    {"ARGB32 big-endian",
     kQ3PixelTypeARGB32,
     kQ3EndianBig,
     {0x9A, 0x12, 0x34, 0x56, 0x00, 0xFF, 0xFF, 0xFF},
     {0x12, 0x34, 0x56, 0x9A, 0xFF, 0xFF, 0xFF, 0x00}},
    {"ARGB32 little-endian",
     kQ3PixelTypeARGB32,
     kQ3EndianLittle,
     {0x56, 0x34, 0x12, 0x9A, 0xFF, 0xFF, 0xFF, 0x00},
     {0x12, 0x34, 0x56, 0x9A, 0xFF, 0xFF, 0xFF, 0x00}},
    {"RGB24 big-endian",
     kQ3PixelTypeRGB24,
     kQ3EndianBig,
     {0x12, 0x34, 0x56, 0xFF, 0x00, 0x80},
     {0x12, 0x34, 0x56, 0xFF, 0xFF, 0x00, 0x80, 0xFF}},
    {"RGB24 little-endian",
     kQ3PixelTypeRGB24,
     kQ3EndianLittle,
     {0x56, 0x34, 0x12, 0x80, 0x00, 0xFF},
     {0x12, 0x34, 0x56, 0xFF, 0xFF, 0x00, 0x80, 0xFF}},
    // x555: the top bit is not alpha; 0x7FFF is white.
    {"RGB16 big-endian",
     kQ3PixelTypeRGB16,
     kQ3EndianBig,
     {0xD9, 0xB9, 0x7F, 0xFF, 0x55, 0x55, 0xAA, 0xAA},
     {0xB5, 0x6B, 0xCE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xAD, 0x52, 0xAD, 0xFF, 0x52, 0xAD, 0x52, 0xFF}},
    {"RGB16 little-endian",
     kQ3PixelTypeRGB16,
     kQ3EndianLittle,
     {0xB9, 0xD9, 0xFF, 0x7F, 0x55, 0x55, 0xAA, 0xAA},
     {0xB5, 0x6B, 0xCE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xAD, 0x52, 0xAD, 0xFF, 0x52, 0xAD, 0x52, 0xFF}},
    // 1555: the top bit is alpha, all or nothing; 0x7FFF is transparent white.
    {"ARGB16 big-endian",
     kQ3PixelTypeARGB16,
     kQ3EndianBig,
     {0xD9, 0xB9, 0x7F, 0xFF, 0x55, 0x55, 0xAA, 0xAA},
     {0xB5, 0x6B, 0xCE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xAD, 0x52, 0xAD, 0x00, 0x52, 0xAD, 0x52, 0xFF}},
    {"ARGB16 little-endian",
     kQ3PixelTypeARGB16,
     kQ3EndianLittle,
     {0xB9, 0xD9, 0xFF, 0x7F, 0x55, 0x55, 0xAA, 0xAA},
     {0xB5, 0x6B, 0xCE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xAD, 0x52, 0xAD, 0x00, 0x52, 0xAD, 0x52, 0xFF}},
    {"RGB16_565 big-endian",
     kQ3PixelTypeRGB16_565,
     kQ3EndianBig,
     {0xB3, 0x79, 0xFF, 0xFF, 0x55, 0x55, 0xAA, 0xAA},
     {0xB5, 0x6D, 0xCE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x52, 0xAA, 0xAD, 0xFF, 0xAD, 0x55, 0x52, 0xFF}},
    {"RGB16_565 little-endian",
     kQ3PixelTypeRGB16_565,
     kQ3EndianLittle,
     {0x79, 0xB3, 0xFF, 0xFF, 0x55, 0x55, 0xAA, 0xAA},
     {0xB5, 0x6D, 0xCE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x52, 0xAA, 0xAD, 0xFF, 0xAD, 0x55, 0x52, 0xFF}},
};

// Encoding keeps the top bits of each field: red 0xB7 (10110 111) -> 22, green 0x6F -> 13 of 5 bits
// (01101 111) or 27 of 6 bits (011011 11), blue 0xCF -> 25; the 32-bit types' unused byte is 0 and
// the 1555 alpha bit is set from alpha 128 up. Second pixel: red 0x07, green 0x80, blue 0xF8,
// alpha 0x7F: x555 00000 10000 11111 = 0x021F, 565 00000 100000 11111 = 0x041F.
const Layout kEncoded[] = {
    {"RGB32 big-endian", kQ3PixelTypeRGB32, kQ3EndianBig, {0x00, 0xB7, 0x6F, 0xCF, 0x00, 0x07, 0x80, 0xF8}, {}},
    {"RGB32 little-endian", kQ3PixelTypeRGB32, kQ3EndianLittle, {0xCF, 0x6F, 0xB7, 0x00, 0xF8, 0x80, 0x07, 0x00}, {}},
    {"ARGB32 big-endian", kQ3PixelTypeARGB32, kQ3EndianBig, {0x80, 0xB7, 0x6F, 0xCF, 0x7F, 0x07, 0x80, 0xF8}, {}},
    {"ARGB32 little-endian", kQ3PixelTypeARGB32, kQ3EndianLittle, {0xCF, 0x6F, 0xB7, 0x80, 0xF8, 0x80, 0x07, 0x7F}, {}},
    {"RGB24 big-endian", kQ3PixelTypeRGB24, kQ3EndianBig, {0xB7, 0x6F, 0xCF, 0x07, 0x80, 0xF8}, {}},
    {"RGB24 little-endian", kQ3PixelTypeRGB24, kQ3EndianLittle, {0xCF, 0x6F, 0xB7, 0xF8, 0x80, 0x07}, {}},
    {"RGB16 big-endian", kQ3PixelTypeRGB16, kQ3EndianBig, {0x59, 0xB9, 0x02, 0x1F}, {}},
    {"RGB16 little-endian", kQ3PixelTypeRGB16, kQ3EndianLittle, {0xB9, 0x59, 0x1F, 0x02}, {}},
    {"ARGB16 big-endian", kQ3PixelTypeARGB16, kQ3EndianBig, {0xD9, 0xB9, 0x02, 0x1F}, {}},
    {"ARGB16 little-endian", kQ3PixelTypeARGB16, kQ3EndianLittle, {0xB9, 0xD9, 0x1F, 0x02}, {}},
    {"RGB16_565 big-endian", kQ3PixelTypeRGB16_565, kQ3EndianBig, {0xB3, 0x79, 0x04, 0x1F}, {}},
    {"RGB16_565 little-endian", kQ3PixelTypeRGB16_565, kQ3EndianLittle, {0x79, 0xB3, 0x1F, 0x04}, {}},
};
const Bytes kToEncode = {0xB7, 0x6F, 0xCF, 0x80, 0x07, 0x80, 0xF8, 0x7F};

TEST(PixelCoding, EachLayoutDecodesHandWorkedPixels) {
  for (const Layout& l : kDecoded) {
    SCOPED_TRACE(l.what);
    const TQ3Uns32 count = TQ3Uns32(l.rgba.size() / 4);
    // One more pixel's room, which the decoder must leave alone.
    Bytes rgba(l.rgba.size() + 4, 0xEE);
    q3d::DecodePixels(l.pixels.data(), count, l.type, l.order, rgba.data());
    EXPECT_EQ(Bytes(rgba.begin(), rgba.end() - 4), l.rgba);
    EXPECT_EQ(Bytes(rgba.end() - 4, rgba.end()), Bytes(4, 0xEE));
  }
}

TEST(PixelCoding, EachLayoutEncodesHandWorkedPixels) {
  for (const Layout& l : kEncoded) {
    SCOPED_TRACE(l.what);
    Bytes out(l.pixels.size() + 4, 0xEE);
    q3d::EncodePixels(kToEncode.data(), 2, l.type, l.order, out.data());
    EXPECT_EQ(Bytes(out.begin(), out.end() - 4), l.pixels);
    EXPECT_EQ(Bytes(out.end() - 4, out.end()), Bytes(4, 0xEE));
  }
}

// A texture's pixmap: rows at the row-bytes stride from the top, its sides at most 16384, its
// storage holding the last row's pixels (not its padding).
TEST(PixelCoding, APixmapDecodesRowByRowWithinItsBounds) {
  // Two rows of two 565 pixels, 6 bytes apart: the two bytes of padding are not pixels.
  const Bytes rows = {0xB3, 0x79, 0xFF, 0xFF, 0xAA, 0xAA, 0x00, 0x1F, 0xF8, 0x00};
  auto pixmap = [](const Bytes& bytes, TQ3Uns32 width, TQ3Uns32 height, TQ3Uns32 rowBytes) {
    TQ3StoragePixmap p{};
    p.image = Q3MemoryStorage_New(bytes.data(), TQ3Uns32(bytes.size()));
    p.width = width;
    p.height = height;
    p.rowBytes = rowBytes;
    p.pixelSize = 16;
    p.pixelType = kQ3PixelTypeRGB16_565;
    p.bitOrder = p.byteOrder = kQ3EndianBig;
    return p;
  };
  ASSERT_EQ(Q3Initialize(), kQ3Success);
  std::vector<TQ3Uns8> rgba;
  TQ3StoragePixmap p = pixmap(rows, 2, 2, 6);
  ASSERT_TRUE(q3d::DecodePixmap(p, rgba));
  EXPECT_EQ(rgba, (Bytes{0xB5, 0x6D, 0xCE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // first row
                         0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF}));
  Q3Object_Dispose(p.image);

  struct Case {
    const char* what;
    Bytes bytes;
    TQ3Uns32 width, height, rowBytes, pixelSize;
    bool decodes;
  } cases[] = {
      {"storage ending with the last pixel", Bytes(10), 2, 2, 6, 16, true},
      {"storage a byte short of the last pixel", Bytes(9), 2, 2, 6, 16, false},
      {"rows as long as their pixels", Bytes(8), 2, 2, 4, 16, true},
      {"rows a byte shorter than their pixels", Bytes(8), 2, 2, 3, 16, false},
      {"a pixel size that is not the type's", Bytes(16), 2, 2, 8, 32, false},
      {"the widest side", Bytes(2 * 16384), 16384, 1, 2 * 16384, 16, true},
      {"a side one wider", Bytes(2 * 16385), 16385, 1, 2 * 16385, 16, false},
      {"the tallest side", Bytes(2 * 16384), 1, 16384, 2, 16, true},
      {"a side one taller", Bytes(2 * 16385), 1, 16385, 2, 16, false},
      {"no pixels", Bytes(2), 0, 1, 2, 16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TQ3StoragePixmap q = pixmap(c.bytes, c.width, c.height, c.rowBytes);
    q.pixelSize = c.pixelSize;
    rgba.clear();
    EXPECT_EQ(q3d::DecodePixmap(q, rgba), c.decodes);
    if (c.decodes) EXPECT_EQ(rgba.size(), size_t(c.width) * c.height * 4);
    Q3Object_Dispose(q.image);
  }
  Q3Exit();
}

}  // namespace pixelcoding
