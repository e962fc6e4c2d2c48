// Where a pixmap draw context puts a pixel, for each pixel type and byte order: pure red, green
// and blue pictures (each field of the pixel in its place), rows at the row-bytes stride, the
// bytes between rows left alone, and nothing written past the last pixel of the last row (the
// memory ends there; the sanitizer would see it).
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RenderSupport.h"

using namespace q3test;

namespace {

// Calls UseFewDrawingThreads before Library::SetUp initialises the library; the inherited TearDown
// ends it again.
class PixelLayouts : public Library {
 protected:
  void SetUp() override {
    UseFewDrawingThreads();
    Library::SetUp();
  }
};

TEST_F(PixelLayouts, PureRedGreenAndBluePixelsLandWhereTheLayoutSays) {
  using Bytes = std::vector<TQ3Uns8>;
  // The three byte lists hold one pixel as it lies in memory, lowest address first, so the byte
  // order is already applied. Red in 565 is 31 << 11 = 0xF800, stored as F8 00 big-endian and 00
  // F8 little-endian. Types with alpha expect it fully set: red in ARGB16 is 0x8000 | 0x7C00 =
  // 0xFC00, while RGB16 leaves the top bit 0.
  struct Case {
    const char* what;
    TQ3PixelType type;
    TQ3Uns32 pixelSize;
    TQ3Endian order;
    Bytes red, green, blue;
  } cases[] = {
      {"RGB32 big-endian", kQ3PixelTypeRGB32, 32, kQ3EndianBig,
       {0x00, 0xFF, 0x00, 0x00}, {0x00, 0x00, 0xFF, 0x00}, {0x00, 0x00, 0x00, 0xFF}},
      {"RGB32 little-endian", kQ3PixelTypeRGB32, 32, kQ3EndianLittle,
       {0x00, 0x00, 0xFF, 0x00}, {0x00, 0xFF, 0x00, 0x00}, {0xFF, 0x00, 0x00, 0x00}},
      {"ARGB32 big-endian", kQ3PixelTypeARGB32, 32, kQ3EndianBig,
       {0xFF, 0xFF, 0x00, 0x00}, {0xFF, 0x00, 0xFF, 0x00}, {0xFF, 0x00, 0x00, 0xFF}},
      {"ARGB32 little-endian", kQ3PixelTypeARGB32, 32, kQ3EndianLittle,
       {0x00, 0x00, 0xFF, 0xFF}, {0x00, 0xFF, 0x00, 0xFF}, {0xFF, 0x00, 0x00, 0xFF}},
      // 0RRRRRGGGGGBBBBB
      {"RGB16 big-endian", kQ3PixelTypeRGB16, 16, kQ3EndianBig, {0x7C, 0x00}, {0x03, 0xE0}, {0x00, 0x1F}},
      {"RGB16 little-endian", kQ3PixelTypeRGB16, 16, kQ3EndianLittle, {0x00, 0x7C}, {0xE0, 0x03}, {0x1F, 0x00}},
      // ARRRRRGGGGGBBBBB
      {"ARGB16 big-endian", kQ3PixelTypeARGB16, 16, kQ3EndianBig, {0xFC, 0x00}, {0x83, 0xE0}, {0x80, 0x1F}},
      // RRRRRGGGGGGBBBBB
      {"RGB16_565 big-endian", kQ3PixelTypeRGB16_565, 16, kQ3EndianBig, {0xF8, 0x00}, {0x07, 0xE0}, {0x00, 0x1F}},
      {"RGB16_565 little-endian", kQ3PixelTypeRGB16_565, 16, kQ3EndianLittle, {0x00, 0xF8}, {0xE0, 0x07}, {0x1F, 0x00}},
      {"RGB24 big-endian", kQ3PixelTypeRGB24, 24, kQ3EndianBig, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0x00, 0x00, 0xFF}},
      {"RGB24 little-endian", kQ3PixelTypeRGB24, 24, kQ3EndianLittle,
       {0x00, 0x00, 0xFF}, {0x00, 0xFF, 0x00}, {0xFF, 0x00, 0x00}},
  };
  // Every pixel is compared with the square's colour, so the square has to cover the camera's
  // whole view.
  Obj camera = OrthographicCamera(1);
  const struct {
    const char* name;
    TQ3ColorRGB colour;
    // A pointer to member picks the byte list of the current case that belongs to this colour.
    Bytes Case::*expected;
  } colours[] = {{"red", {1, 0, 0}, &Case::red}, {"green", {0, 1, 0}, &Case::green}, {"blue", {0, 0, 1}, &Case::blue}};
  // Width and height differ, so swapping them would show. With 3 bytes of padding a row takes 23
  // bytes at 32 bits, 18 at 24 and 13 at 16; 23 and 13 are not whole numbers of pixels, so the
  // stride has to be counted in bytes.
  constexpr TQ3Uns32 kWidth = 5, kHeight = 3, kPadding = 3;
  for (const Case& c : cases) {
    for (const auto& colour : colours) {
      SCOPED_TRACE(std::string(c.what) + ", " + colour.name);
      Obj square = Square(2, 0, colour.colour);
      const TQ3Uns32 bytes = c.pixelSize / 8, rowBytes = kWidth * bytes + kPadding;
      // For a 16-bit type this is 13 * 2 + 10 = 36 bytes.
      const size_t size = size_t(rowBytes) * (kHeight - 1) + kWidth * bytes;  // no padding after the last row
      std::unique_ptr<TQ3Uns8[]> image(new TQ3Uns8[size]);
      // No expected pixel contains 0xAB, so a pixel that was never drawn fails as surely as
      // overwritten padding does.
      std::memset(image.get(), 0xAB, size);
      // The context draws into this memory; image is declared before context and view and so is
      // destroyed after them.
      TQ3PixmapDrawContextData d = PixmapData(image.get(), kWidth, kHeight, rowBytes, c.type, c.order);
      Obj context(Q3PixmapDrawContext_New(&d));
      ASSERT_NE(context.get(), nullptr);
      Obj view(Q3View_New());
      Obj renderer(Q3Renderer_NewFromType(kQ3RendererTypeInteractive));
      Q3View_SetRenderer(view, renderer);
      Q3View_SetCamera(view, camera);
      Q3View_SetDrawContext(view, context);
      ASSERT_EQ(Render(view, {square}), kQ3ViewStatusDone);
      const Bytes& expected = c.*colour.expected;
      for (TQ3Uns32 y = 0; y < kHeight; ++y) {
        const TQ3Uns8* row = image.get() + size_t(y) * rowBytes;
        for (TQ3Uns32 x = 0; x < kWidth; ++x)
          EXPECT_EQ(Bytes(row + x * bytes, row + (x + 1) * bytes), expected) << "pixel " << x << ", " << y;
        // The last row is skipped because the buffer ends with its pixels; reading padding there
        // would run past the allocation.
        for (TQ3Uns32 k = kWidth * bytes; y + 1 < kHeight && k < rowBytes; ++k) {
          EXPECT_EQ(row[k], 0xAB) << "padding of row " << y;
        }
      }
    }
  }
}

}  // namespace
