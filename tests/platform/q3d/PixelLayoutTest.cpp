// Where a pixmap draw context puts a pixel, for each pixel type and byte order: a pure red
// picture, rows at the row-bytes stride, the bytes between rows left alone, and nothing written
// past the last pixel of the last row (the memory ends there; the sanitizer would see it).
#include <cstring>
#include <memory>

#include "RenderSupport.h"

using namespace q3test;

namespace {

class PixelLayouts : public Library {
 protected:
  void SetUp() override {
    UseFewDrawingThreads();
    Library::SetUp();
  }
};

TEST_F(PixelLayouts, APureRedPixelLandsWhereTheLayoutSays) {
  struct Case {
    const char* what;
    TQ3PixelType type;
    TQ3Uns32 pixelSize;
    TQ3Endian order;
    std::vector<TQ3Uns8> red;
  } cases[] = {
      {"RGB32 big-endian", kQ3PixelTypeRGB32, 32, kQ3EndianBig, {0x00, 0xFF, 0x00, 0x00}},
      {"RGB32 little-endian", kQ3PixelTypeRGB32, 32, kQ3EndianLittle, {0x00, 0x00, 0xFF, 0x00}},
      {"ARGB32 big-endian", kQ3PixelTypeARGB32, 32, kQ3EndianBig, {0xFF, 0xFF, 0x00, 0x00}},
      {"ARGB32 little-endian", kQ3PixelTypeARGB32, 32, kQ3EndianLittle, {0x00, 0x00, 0xFF, 0xFF}},
      {"RGB16 big-endian", kQ3PixelTypeRGB16, 16, kQ3EndianBig, {0x7C, 0x00}},
      {"RGB16 little-endian", kQ3PixelTypeRGB16, 16, kQ3EndianLittle, {0x00, 0x7C}},
      {"ARGB16 big-endian", kQ3PixelTypeARGB16, 16, kQ3EndianBig, {0xFC, 0x00}},
      {"RGB16_565 big-endian", kQ3PixelTypeRGB16_565, 16, kQ3EndianBig, {0xF8, 0x00}},
      {"RGB16_565 little-endian", kQ3PixelTypeRGB16_565, 16, kQ3EndianLittle, {0x00, 0xF8}},
      {"RGB24 big-endian", kQ3PixelTypeRGB24, 24, kQ3EndianBig, {0xFF, 0x00, 0x00}},
      {"RGB24 little-endian", kQ3PixelTypeRGB24, 24, kQ3EndianLittle, {0x00, 0x00, 0xFF}},
  };
  Obj camera = OrthographicCamera(1);
  Obj red = Square(2, 0, {1, 0, 0});
  constexpr TQ3Uns32 kWidth = 5, kHeight = 3, kPadding = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TQ3Uns32 bytes = c.pixelSize / 8, rowBytes = kWidth * bytes + kPadding;
    const size_t size = size_t(rowBytes) * (kHeight - 1) + kWidth * bytes;  // no padding after the last row
    std::unique_ptr<TQ3Uns8[]> image(new TQ3Uns8[size]);
    std::memset(image.get(), 0xAB, size);
    TQ3PixmapDrawContextData d = PixmapData(image.get(), kWidth, kHeight, rowBytes, c.type, c.order);
    Obj context(Q3PixmapDrawContext_New(&d));
    ASSERT_NE(context.get(), nullptr);
    Obj view(Q3View_New());
    Obj renderer(Q3Renderer_NewFromType(kQ3RendererTypeInteractive));
    Q3View_SetRenderer(view, renderer);
    Q3View_SetCamera(view, camera);
    Q3View_SetDrawContext(view, context);
    ASSERT_EQ(Render(view, {red}), kQ3ViewStatusDone);
    for (TQ3Uns32 y = 0; y < kHeight; ++y) {
      const TQ3Uns8* row = image.get() + size_t(y) * rowBytes;
      for (TQ3Uns32 x = 0; x < kWidth; ++x)
        EXPECT_EQ(std::vector<TQ3Uns8>(row + x * bytes, row + (x + 1) * bytes), c.red) << "pixel " << x << ", " << y;
      for (TQ3Uns32 k = kWidth * bytes; y + 1 < kHeight && k < rowBytes; ++k) {
        EXPECT_EQ(row[k], 0xAB) << "padding of row " << y;
      }
    }
  }
}

}  // namespace
