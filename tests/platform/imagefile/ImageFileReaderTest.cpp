// The image-file layer: the six formats read, their pixels as device-independent rows, the
// pixels checked against GraphicsMagick's own reading, and damaged or foreign files refused with
// a reason.
#include "ImageFileReader.h"

#include <Magick++.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "FilePaths.h"
#include "ImageFileWriter.h"
#include "PictureTools.h"
#include "Refusal.h"
#include "TempFolder.h"

namespace {

using vlimage::ImageBitmap;
using vlimage::ImageFormat;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct FormatCase {
  const char* file;      // made from the block picture
  const char* options;   // of gm convert
  ImageFormat format;
  unsigned bitsPerPixel;
  bool exact;            // lossless: the pixels equal the source's
};

const FormatCase kFormats[] = {
    {"palette.bmp", "-type Palette", ImageFormat::kBMP, 8, true},
    {"colour.bmp", "-type TrueColor", ImageFormat::kBMP, 24, true},
    {"picture.png", "-type TrueColor", ImageFormat::kPNG, 24, true},
    {"picture.jpg", "-quality 95", ImageFormat::kJPEG, 24, false},
    {"picture.gif", "", ImageFormat::kGIF, 8, true},
    {"picture.pcx", "-type Palette", ImageFormat::kPCX, 8, true},
    {"picture.tif", "-type TrueColor -compress None", ImageFormat::kTIFF, 24, true},
};

class ImageFileFormats : public ::testing::TestWithParam<FormatCase> {
 protected:
  void SetUp() override {
    if (!vltest::HaveTool("gm")) GTEST_SKIP() << "GraphicsMagick's gm is missing";
    source_ = vltest::BlockPicture(64, 32);
    ASSERT_TRUE(vltest::WritePpm(folder_.Path("source.ppm"), source_));
    path_ = folder_.Path(GetParam().file);
    ASSERT_TRUE(vltest::GmConvert(folder_.Path("source.ppm"), GetParam().options, path_));
  }
  vltest::TempFolder folder_;
  vltest::RgbPicture source_;
  std::string path_;
};

TEST_P(ImageFileFormats, ReadsSizeDepthAndThePixelsGraphicsMagickReads) {
  const FormatCase& c = GetParam();
  FSSpec spec;
  ASSERT_TRUE(vlfiles::SpecFromPath(path_, &spec));
  ImageBitmap bitmap;
  ASSERT_EQ(vlimage::ReadImageFile(&spec, &bitmap), noErr) << vlcore::LastRefusal();
  EXPECT_EQ(bitmap.width, 64u);
  EXPECT_EQ(bitmap.height, 32u);
  EXPECT_EQ(bitmap.bitsPerPixel, c.bitsPerPixel);
  const std::string bytes = Bytes(path_);
  ImageFormat format;
  ASSERT_TRUE(vlimage::FormatOfBytes(bytes.data(), bytes.size(), &format));
  EXPECT_EQ(format, c.format);

  // The peer: the pixels GraphicsMagick's own tool writes to a PPM of the same file.
  vltest::RgbPicture peer;
  ASSERT_TRUE(vltest::GmRead(path_, folder_.Root().string(), &peer));
  EXPECT_EQ(bitmap.rgb, peer.rgb);
  if (c.exact) {
    EXPECT_EQ(bitmap.rgb, source_.rgb);
  }
}

INSTANTIATE_TEST_SUITE_P(SixFormats, ImageFileFormats, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<FormatCase>& param) {
                           std::string name = param.param.file;
                           for (char& c : name)
                             if (c == '.') c = '_';
                           return name;
                         });

TEST(ImageBits, RowsArePaddedToFourBytesAtSixteenAndThirtyTwoBits) {
  ImageBitmap bitmap;
  bitmap.width = 7;
  bitmap.height = 2;
  bitmap.bitsPerPixel = 8;
  for (unsigned i = 0; i < 14; ++i) bitmap.rgb.insert(bitmap.rgb.end(), {UInt8(8 * i), 0xFF, 0x07});

  EXPECT_EQ(vlimage::ImageRowBytes(7, 16), 16u);  // (16 * 7 + 31) / 32 * 4
  std::vector<UInt8> rows(16 * 2, 0xAA);
  ASSERT_EQ(vlimage::GetImageBits(bitmap, 16, 16, rows.data()), noErr);
  for (unsigned y = 0; y < 2; ++y) {
    for (unsigned x = 0; x < 7; ++x) {
      const unsigned value = rows[16 * y + 2 * x] | rows[16 * y + 2 * x + 1] << 8;
      EXPECT_EQ(value, (y * 7 + x) << 10 | 31u << 5 | 0u) << x << "," << y;
    }
    EXPECT_EQ(rows[16 * y + 14], 0);  // the padding
    EXPECT_EQ(rows[16 * y + 15], 0);
  }

  EXPECT_EQ(vlimage::ImageRowBytes(7, 32), 28u);
  std::vector<UInt8> wide(28 * 2);
  ASSERT_EQ(vlimage::GetImageBits(bitmap, 32, 28, wide.data()), noErr);
  EXPECT_EQ(wide[28 + 4 * 2 + 0], 0x07);  // blue, green, red, then opaque
  EXPECT_EQ(wide[28 + 4 * 2 + 1], 0xFF);
  EXPECT_EQ(wide[28 + 4 * 2 + 2], 8 * 9);
  EXPECT_EQ(wide[28 + 4 * 2 + 3], 0xFF);

  EXPECT_EQ(vlimage::GetImageBits(bitmap, 24, 28, wide.data()), paramErr);
  EXPECT_EQ(vlimage::GetImageBits(bitmap, 32, 24, wide.data()), paramErr);
  EXPECT_EQ(vlimage::ImageRowBytes(0xFFFFFFFFu, 32), 0u);  // beyond 32 bits
}

TEST(ImageFileRefusals, ForeignDamagedAndOversizedFilesAreRefusedWithAReason) {
  vltest::TempFolder folder;
  ImageBitmap bitmap;

  const std::string pict(600, '\0');
  vlcore::ClearRefusal();
  EXPECT_EQ(vlimage::ReadImageBytes(pict.data(), pict.size(), &bitmap), vlimage::kImageUnknownFormatErr);
  EXPECT_STRNE(vlcore::LastRefusal(), "");
  EXPECT_EQ(vlimage::ReadImageBytes("", 0, &bitmap), vlimage::kImageUnknownFormatErr);

  // A bitmap header that promises 20000 by 10 pixels and holds none.
  std::string wide = "BM";
  wide += std::string(12, '\0');
  const unsigned char header[] = {40, 0, 0, 0, 0x20, 0x4E, 0, 0, 10, 0, 0, 0, 1, 0, 24, 0};
  wide.append(reinterpret_cast<const char*>(header), sizeof header);
  wide += std::string(24, '\0');
  vlcore::ClearRefusal();
  const OSErr err = vlimage::ReadImageBytes(wide.data(), wide.size(), &bitmap);
  EXPECT_TRUE(err == vlimage::kImageTooLargeErr || err == vlimage::kImageDamagedErr) << err;
  EXPECT_STRNE(vlcore::LastRefusal(), "");
  EXPECT_TRUE(bitmap.rgb.empty());

  FSSpec missing;
  ASSERT_TRUE(vlfiles::SpecFromPath(folder.Path("missing.png"), &missing));
  EXPECT_EQ(vlimage::ReadImageFile(&missing, &bitmap), fnfErr);

  if (!vltest::HaveTool("gm")) GTEST_SKIP() << "GraphicsMagick's gm is missing";
  ASSERT_TRUE(vltest::WritePpm(folder.Path("source.ppm"), vltest::BlockPicture(64, 32)));
  for (const char* leaf : {"cut.png", "cut.jpg", "cut.gif", "cut.bmp", "cut.tif", "cut.pcx"}) {
    SCOPED_TRACE(leaf);
    ASSERT_TRUE(vltest::GmConvert(folder.Path("source.ppm"), "-type TrueColor", folder.Path(leaf)));
    const std::string whole = Bytes(folder.Path(leaf));
    const std::string half = whole.substr(0, whole.size() / 2);
    vlcore::ClearRefusal();
    const OSErr cut = vlimage::ReadImageBytes(half.data(), half.size(), &bitmap);
    // A picture cut short is refused, or read with what it still holds; never more.
    if (cut != noErr) {
      EXPECT_STRNE(vlcore::LastRefusal(), "");
    } else {
      EXPECT_EQ(bitmap.rgb.size(), std::size_t(bitmap.width) * bitmap.height * 3);
    }
  }
  const std::string png = Bytes(folder.Path("cut.png"));
  const std::string halfPng = png.substr(0, png.size() / 2);
  EXPECT_EQ(vlimage::ReadImageBytes(halfPng.data(), halfPng.size(), &bitmap), vlimage::kImageDamagedErr);
}

// A read asked for one format decodes with that format's coder alone: the picture library would
// otherwise pick the coder the bytes look like to it, any of the dozens it has.
TEST(ImageFileCoders, BytesAreDecodedOnlyByTheCoderOfTheFormatAskedFor) {
  if (!vltest::HaveTool("gm")) GTEST_SKIP() << "GraphicsMagick's gm is missing";
  vltest::TempFolder folder;
  ASSERT_TRUE(vltest::WritePpm(folder.Path("source.ppm"), vltest::BlockPicture(16, 8)));
  constexpr int kCount = vlimage::kImageFormatCount;
  const char* leaves[kCount] = {"p.bmp", "p.jpg", "p.gif", "p.pcx", "p.png", "p.tif"};
  std::string bytes[kCount];
  for (int f = 0; f < kCount; ++f) {
    ASSERT_TRUE(vltest::GmConvert(folder.Path("source.ppm"), "", folder.Path(leaves[f]))) << leaves[f];
    bytes[f] = Bytes(folder.Path(leaves[f]));
  }
  ImageBitmap bitmap;
  // Each format's own bytes read as that format; asked as any other they are refused.
  for (int asked = 0; asked < kCount; ++asked) {
    for (int made = 0; made < kCount; ++made) {
      SCOPED_TRACE(std::string(leaves[made]) + " asked as " + vlimage::FormatName(ImageFormat(asked)));
      vlcore::ClearRefusal();
      const OSErr err = vlimage::ReadImageBytesAs(bytes[made].data(), bytes[made].size(), ImageFormat(asked), &bitmap);
      if (asked == made) {
        EXPECT_EQ(err, noErr) << vlcore::LastRefusal();
        EXPECT_EQ(bitmap.width, 16u);
      } else {
        EXPECT_EQ(err, vlimage::kImageUnknownFormatErr);
        EXPECT_STRNE(vlcore::LastRefusal(), "");
        EXPECT_TRUE(bitmap.rgb.empty());
      }
    }
  }

  // A PCX picture with the Photo CD signature at byte 2048, where the library's guess finds it: as
  // PCX, or as what its first bytes say, it is the PCX picture.
  std::string pcx = bytes[int(ImageFormat::kPCX)];
  pcx.resize(std::max<std::size_t>(pcx.size(), 2048 + 64), '\0');
  pcx.replace(2048, 7, "PCD_IPI");
  ASSERT_TRUE(vlimage::IsPhotoCD(pcx.data(), pcx.size()));
  EXPECT_EQ(vlimage::ReadImageBytesAs(pcx.data(), pcx.size(), ImageFormat::kPCX, &bitmap), noErr)
      << vlcore::LastRefusal();
  EXPECT_EQ(bitmap.width, 16u);
  EXPECT_EQ(vlimage::ReadImageBytes(pcx.data(), pcx.size(), &bitmap), noErr) << vlcore::LastRefusal();
  EXPECT_EQ(bitmap.width, 16u);

  // A format the program does not read (JPEG XL, WebP), asked as each of its six: refused.
  for (const char* leaf : {"p.jxl", "p.webp"}) {
    if (!vltest::GmConvert(folder.Path("source.ppm"), "", folder.Path(leaf))) continue;  // no such coder here
    const std::string other = Bytes(folder.Path(leaf));
    for (int asked = 0; asked < kCount; ++asked) {
      SCOPED_TRACE(std::string(leaf) + " asked as " + vlimage::FormatName(ImageFormat(asked)));
      EXPECT_EQ(vlimage::ReadImageBytesAs(other.data(), other.size(), ImageFormat(asked), &bitmap),
                vlimage::kImageUnknownFormatErr);
    }
    EXPECT_EQ(vlimage::ReadImageBytes(other.data(), other.size(), &bitmap), vlimage::kImageUnknownFormatErr);
  }
}

}  // namespace

namespace {

// The library's own allocator (it allocates with malloc, not operator new) failing from its
// allocation number `from` on, while it lives.
long gFailFrom = -1;
long gLibraryAllocations = 0;
void PlainFree(void* memory) { std::free(memory); }
void* PlainMalloc(size_t size) { return std::malloc(size); }
void* PlainRealloc(void* memory, size_t size) { return std::realloc(memory, size); }
void* FailingMalloc(size_t size) { return gLibraryAllocations++ >= gFailFrom ? nullptr : std::malloc(size); }
void* FailingRealloc(void* memory, size_t size) {
  return gLibraryAllocations++ >= gFailFrom ? nullptr : std::realloc(memory, size);
}

struct LibraryAllocationsFail {
  explicit LibraryAllocationsFail(long from) {
    gFailFrom = from;
    gLibraryAllocations = 0;
    MagickLib::MagickAllocFunctions(PlainFree, FailingMalloc, FailingRealloc);
  }
  ~LibraryAllocationsFail() { MagickLib::MagickAllocFunctions(PlainFree, PlainMalloc, PlainRealloc); }
  LibraryAllocationsFail(const LibraryAllocationsFail&) = delete;
  LibraryAllocationsFail& operator=(const LibraryAllocationsFail&) = delete;
};

}  // namespace

// Memory running out inside the library ends the process it runs in (its fatal error handler
// exits, or one of its assertions or a crash ends it): each such failure is a refusal in words,
// and the reading and writing after it work.
TEST(ImageLibraryFailures, AnAllocationFailingInsideTheLibraryIsRefusedInWordsAndTheProgramGoesOn) {
  if (!vltest::HaveTool("gm")) GTEST_SKIP() << "GraphicsMagick's gm is missing";
  vltest::TempFolder folder;
  const vltest::RgbPicture source = vltest::BlockPicture(64, 32);
  ASSERT_TRUE(vltest::WritePpm(folder.Path("source.ppm"), source));
  ASSERT_TRUE(vltest::GmConvert(folder.Path("source.ppm"), "", folder.Path("picture.png")));
  const std::string png = Bytes(folder.Path("picture.png"));
  ImageBitmap bitmap;
  ASSERT_EQ(vlimage::ReadImageBytes(png.data(), png.size(), &bitmap), noErr);
  const std::string target = folder.Path("written.bmp");
  ASSERT_EQ(vlimage::WriteImageFile(target, ImageFormat::kBMP, bitmap), noErr);
  const std::string written = Bytes(target);

  int outOfMemory = 0;
  for (long from : {0L, 5L, 10L, 16L, 45L}) {
    SCOPED_TRACE(from);
    {
      LibraryAllocationsFail failing(from);
      vlcore::ClearRefusal();
      ImageBitmap read;
      const OSErr err = vlimage::ReadImageBytes(png.data(), png.size(), &read);
      if (err == noErr) {
        EXPECT_EQ(read.width, 64u);
      } else {
        EXPECT_TRUE(err == memFullErr || err == vlimage::kImageDamagedErr) << err;
        EXPECT_STRNE(vlcore::LastRefusal(), "");
        if (err == memFullErr) {
          EXPECT_STREQ(vlcore::LastRefusal(), "the image library ran out of memory");
          ++outOfMemory;
        }
      }
      // A writing refused leaves the file as it was.
      vlcore::ClearRefusal();
      if (vlimage::WriteImageFile(target, ImageFormat::kBMP, bitmap) != noErr) EXPECT_STRNE(vlcore::LastRefusal(), "");
      EXPECT_EQ(Bytes(target), written);
    }
    ImageBitmap again;
    ASSERT_EQ(vlimage::ReadImageBytes(png.data(), png.size(), &again), noErr);
    EXPECT_EQ(again.rgb, bitmap.rgb);
  }
  EXPECT_GT(outOfMemory, 0);
}
