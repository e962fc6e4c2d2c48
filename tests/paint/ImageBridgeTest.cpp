// The bridge to the image-file library: what it reads (every format as GraphicsMagick reads it,
// nothing of another type, nothing without the library), the arguments it hands the writers, and
// writers' failures that leave no file. Pictures come from GraphicsMagick (`gm`); the tests that
// need it skip themselves without it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FileOps.h"
#include "ImageLibrary.h"
#include "ImageModule.h"
#include "ImageSaveOptions.h"
#include "PictureTools.h"
#include "SafeReplace.h"
#include "TempFolder.h"

namespace {

using vlimage::ImageFormat;

// The library as the process loaded it, given back after a test that took it away.
class LibraryState : public ::testing::Test {
 protected:
  void TearDown() override {
    vlimage::SetImageModuleMissingForTesting(false);
    for (const char* name : {"readpngfile", "writepngfile", "fileinfo"}) vlimage::HideImageExportForTesting(name, false);
    ImageLibrary::ResetForTesting();
    ImageSaveOptions reload;
  }
};

// A picture of smooth ramps and blocks of colour, 64 by 40.
vltest::RgbPicture Ramps(unsigned width = 64, unsigned height = 40) {
  vltest::RgbPicture picture = vltest::BlockPicture(width, height);
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; x += 3) picture.rgb[(y * width + x) * 3 + 1] = (unsigned char)(x * 4 + y);
  return picture;
}

vlimage::DeviceBitmap DibOf(const vltest::RgbPicture& picture) {
  vlimage::DeviceBitmap dib;
  EXPECT_TRUE(vlimage::MakeDeviceBitmap(picture.width, picture.height, 24, vlimage::DeviceBitmap::kRGB, &dib));
  for (unsigned y = 0; y < picture.height; ++y)
    for (unsigned x = 0; x < picture.width; ++x)
      for (int c = 0; c < 3; ++c) dib.RowFromTop(y)[x * 3 + c] = picture.rgb[(y * picture.width + x) * 3 + 2 - c];
  return dib;
}

double Psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  double sum = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  if (sum == 0.0) return 1000.0;
  return 10.0 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

std::string Identify(const std::string& format, const std::string& path) {
  const std::string out = path + ".id";
  if (!vltest::RunTool("gm identify -format '" + format + "' '" + path + "' > '" + out + "'")) return "?";
  std::string text = vltest::TempFolder::Read(out);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

TEST_F(LibraryState, DefaultsAndSwitches) {
  ImageSaveOptions options;
  EXPECT_TRUE(ImageLibrary::Instance().Loaded());
  EXPECT_EQ(options.colourDepth, 24);
  EXPECT_EQ(options.jpegScale, 1);
  EXPECT_EQ(options.Compression(), 5);
  EXPECT_TRUE(options.TiffLzw());
  EXPECT_EQ(options.libraryMode, 1);
  EXPECT_EQ(options.quality, 100);
  EXPECT_EQ(options.smoothing, 0);
  EXPECT_TRUE(options.GifCompression());
  for (const auto& [code, lzw] : {std::pair{1, false}, {2, false}, {32773, false}, {5, true}}) {
    options.SetCompression(code);
    EXPECT_EQ(options.Compression(), code);
    EXPECT_EQ(options.TiffLzw(), lzw) << code;
  }
  options.SetFlag(0);
  EXPECT_FALSE(options.GifCompression());
  options.SetFlag(1);
  EXPECT_TRUE(options.GifCompression());
}

// Each of the six formats reads as GraphicsMagick reads it, as a bitmap and as a
// device-independent bitmap, through the reader the file's type names.
TEST_F(LibraryState, ReadsEachFormatAsThePeerDoes) {
  if (!vltest::HaveTool("gm")) GTEST_SKIP() << "no gm";
  vltest::TempFolder temp;
  ASSERT_TRUE(vltest::WritePpm(temp.Path("ramps.ppm"), Ramps()));
  const struct {
    const char* file;
    const char* reader;
    const char* dibReader;
  } cases[] = {{"a.bmp", "readbmpfile", "rdbmpfiledib"}, {"a.jpg", "readjpgfile", "rdjpgfiledib"},
               {"a.gif", "readgiffile", "rdgiffiledib"}, {"a.pcx", "readpcxfile", "rdpcxfiledib"},
               {"a.png", "readpngfile", "rdpngfiledib"}, {"a.tif", "readtiffile", "rdtiffiledib"}};
  ImageSaveOptions options;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = temp.Path(c.file);
    ASSERT_TRUE(vltest::GmConvert(temp.Path("ramps.ppm"), "", path));
    vltest::RgbPicture peer;
    ASSERT_TRUE(vltest::GmRead(path, temp.Root().string(), &peer));
    vlimage::ImageBitmap bitmap;
    vlimage::ImagePalette palette;
    ASSERT_EQ(options.ReadImage(path, &bitmap, &palette), noErr);
    EXPECT_EQ(vlimage::LastImageCall().name, c.reader);
    EXPECT_EQ(bitmap.width, peer.width);
    EXPECT_EQ(bitmap.height, peer.height);
    EXPECT_EQ(bitmap.rgb, peer.rgb);
    const vlimage::DeviceBitmapHandle dib = options.ReadImageDIB(path);
    ASSERT_TRUE(dib);
    EXPECT_EQ(vlimage::LastImageCall().name, c.dibReader);
    EXPECT_EQ(dib->bitsPerPixel, 24);
    std::vector<UInt8> rgb;
    ASSERT_TRUE(vlimage::DeviceBitmapToRGB(*dib, &rgb));
    EXPECT_EQ(rgb, peer.rgb);
  }
}

// The reading calls carry the options' depth, JPEG scale, dither, mode and the GIF and TIFF
// switches; a JPEG scale of 2 halves the picture.
TEST_F(LibraryState, ReadingCallsCarryTheOptions) {
  if (!vltest::HaveTool("gm")) GTEST_SKIP() << "no gm";
  vltest::TempFolder temp;
  ASSERT_TRUE(vltest::WritePpm(temp.Path("ramps.ppm"), Ramps()));
  for (const char* leaf : {"a.jpg", "a.gif", "a.tif"}) ASSERT_TRUE(vltest::GmConvert(temp.Path("ramps.ppm"), "", temp.Path(leaf)));
  ImageSaveOptions options;
  options.colourDepth = 32;
  options.jpegScale = 2;
  options.dither = 1;
  options.SetFlag(0);
  options.SetCompression(32773);
  const vlimage::DeviceBitmapHandle jpeg = options.ReadImageDIB(temp.Path("a.jpg"));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(vlimage::LastImageCall().arguments, (std::vector<long>{32, 2, 1, 0, 0, 1}));
  EXPECT_EQ(jpeg->width, 32);
  EXPECT_EQ(jpeg->Rows(), 20u);
  EXPECT_EQ(jpeg->bitsPerPixel, 32);
  ASSERT_TRUE(options.ReadImageDIB(temp.Path("a.gif")));
  EXPECT_EQ(vlimage::LastImageCall().arguments, (std::vector<long>{32, 1, 0, 0, 1, 0}));
  vlimage::ImageBitmap bitmap;
  vlimage::ImagePalette palette;
  ASSERT_EQ(options.ReadImage(temp.Path("a.tif"), &bitmap, &palette), noErr);
  EXPECT_EQ(vlimage::LastImageCall().arguments, (std::vector<long>{32, 1, 0, 1, 0}));
  ASSERT_EQ(options.ReadImage(temp.Path("a.gif"), &bitmap, &palette), noErr);
  EXPECT_FALSE(palette.rgb.empty());  // a GIF has its colour table
}

// Types not among the six are not read, Photo CD (which the library names) among them; the
// caller's variables stay as they were.
TEST_F(LibraryState, OtherTypesAreNotRead) {
  vltest::TempFolder temp;
  std::string pcd(4096, '\0');
  pcd.replace(2048, 7, "PCD_IPI");
  const std::string photoCd = temp.Write("a.pcd", pcd);
  const std::string text = temp.Write("a.txt", "no picture at all");
  ImageSaveOptions options;
  vlimage::ImageBitmap bitmap;
  bitmap.width = 7;
  vlimage::ImagePalette palette;
  palette.rgb = {1, 2, 3};
  char type[32] = {};
  long unused[6] = {};
  ASSERT_EQ(ImageLibrary::Instance().fileInfo(photoCd.c_str(), type, &unused[0], &unused[1], &unused[2], &unused[3],
                                              &unused[4], &unused[5], 1),
            1);
  EXPECT_STREQ(type, "PCD");
  EXPECT_NE(ImageLibrary::Instance().rdPcdFileDib, nullptr);  // bound, never chosen
  for (const std::string& path : {photoCd, text, temp.Path("missing.png")}) {
    EXPECT_NE(options.ReadImage(path, &bitmap, &palette), noErr) << path;
    EXPECT_EQ(bitmap.width, 7u);
    EXPECT_EQ(palette.rgb, (std::vector<UInt8>{1, 2, 3}));
    EXPECT_FALSE(options.ReadImageDIB(path)) << path;
  }
  EXPECT_EQ(options.ReadImage(photoCd, &bitmap, &palette), vlimage::kImageUnknownFormatErr);
  EXPECT_EQ(options.ReadImage(temp.Path("missing.png"), &bitmap, &palette), fnfErr);
}

// Without the library nothing is read and nothing written, and the load is not tried again; a
// missing export fails only what needs it.
TEST_F(LibraryState, WithoutTheLibraryNothingIsReadOrWritten) {
  if (!vltest::HaveTool("gm")) GTEST_SKIP() << "no gm";
  vltest::TempFolder temp;
  ASSERT_TRUE(vltest::WritePpm(temp.Path("ramps.ppm"), Ramps()));
  ASSERT_TRUE(vltest::GmConvert(temp.Path("ramps.ppm"), "", temp.Path("a.png")));
  ASSERT_TRUE(vltest::GmConvert(temp.Path("ramps.ppm"), "", temp.Path("a.bmp")));
  const vlimage::DeviceBitmap dib = DibOf(Ramps());

  ImageLibrary::ResetForTesting();
  vlimage::SetImageModuleMissingForTesting(true);
  {
    ImageSaveOptions options;
    EXPECT_FALSE(ImageLibrary::Instance().Loaded());
    vlimage::SetImageModuleMissingForTesting(false);
    ImageSaveOptions again;  // a failed load is not retried
    EXPECT_FALSE(ImageLibrary::Instance().Loaded());
    vlimage::ImageBitmap bitmap;
    vlimage::ImagePalette palette;
    EXPECT_EQ(options.ReadImage(temp.Path("a.png"), &bitmap, &palette), kImageLibraryMissingErr);
    EXPECT_FALSE(options.ReadImageDIB(temp.Path("a.png")));
    EXPECT_EQ(options.LastReadError(), kImageLibraryMissingErr);
    for (ImageFormat format : {ImageFormat::kBMP, ImageFormat::kPNG, ImageFormat::kGIF, ImageFormat::kTIFF,
                               ImageFormat::kJPEG, ImageFormat::kPCX})
      EXPECT_EQ(ImageLibrary::Instance().WriteImage(format, temp.Path("out"), 24, dib, options), kImageLibraryMissingErr);
    EXPECT_FALSE(std::filesystem::exists(temp.Path("out")));
  }

  ImageLibrary::ResetForTesting();
  vlimage::HideImageExportForTesting("readpngfile", true);
  vlimage::HideImageExportForTesting("writepngfile", true);
  ImageSaveOptions options;
  vlimage::ImageBitmap bitmap;
  vlimage::ImagePalette palette;
  EXPECT_EQ(options.ReadImage(temp.Path("a.png"), &bitmap, &palette), kImageLibraryMissingErr);
  EXPECT_TRUE(options.ReadImageDIB(temp.Path("a.png")));
  EXPECT_EQ(options.ReadImage(temp.Path("a.bmp"), &bitmap, &palette), noErr);
  EXPECT_EQ(ImageLibrary::Instance().WriteImage(ImageFormat::kPNG, temp.Path("b.png"), 24, dib, options),
            kImageLibraryMissingErr);
  EXPECT_EQ(ImageLibrary::Instance().WriteImage(ImageFormat::kBMP, temp.Path("b.bmp"), 24, dib, options), noErr);

  ImageLibrary::ResetForTesting();
  vlimage::HideImageExportForTesting("fileinfo", true);
  ImageSaveOptions blind;
  EXPECT_EQ(blind.ReadImage(temp.Path("a.bmp"), &bitmap, &palette), kImageLibraryMissingErr);
}

// The writers' calls as the bridge makes them, and what the files hold: 24-bit BMP, PNG and TIFF
// the pixels exactly; JPEG at quality 100 close; GIF asked at 24 bits written at 8.
TEST_F(LibraryState, WritersTakeTheOptionsArguments) {
  if (!vltest::HaveTool("gm")) GTEST_SKIP() << "no gm";
  vltest::TempFolder temp;
  const vltest::RgbPicture picture = Ramps();
  const vlimage::DeviceBitmap dib = DibOf(picture);
  ImageSaveOptions options;
  options.pngInterlace = 1;
  options.smoothing = 20;
  options.tiffSpare = 3;
  options.SetFlag(0);
  const struct {
    ImageFormat format;
    const char* leaf;
    const char* call;
    std::vector<long> arguments;
    bool exact;
  } cases[] = {
      {ImageFormat::kBMP, "a.bmp", "writebmpfile", {24, 0, 0, 1}, true},
      {ImageFormat::kPCX, "a.pcx", "writepcxfile", {24, 0, 0, 1}, true},
      {ImageFormat::kPNG, "a.png", "writepngfile", {24, 1, 0, 0, 1}, true},
      {ImageFormat::kTIFF, "a.tif", "writetiffile", {5, 3, 24, 0, 0, 1, 1}, true},
      {ImageFormat::kJPEG, "a.jpg", "writejpgfile", {100, 20, 24, 0, 0, 1}, false},
      {ImageFormat::kGIF, "a.gif", "writegiffile", {8, 0, 0, 1, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leaf);
    const std::string path = temp.Path(c.leaf);
    ASSERT_EQ(ImageLibrary::Instance().WriteImage(c.format, path, 24, dib, options), noErr);
    EXPECT_EQ(vlimage::LastImageCall().name, c.call);
    EXPECT_EQ(vlimage::LastImageCall().arguments, c.arguments);
    vltest::RgbPicture read;
    ASSERT_TRUE(vltest::GmRead(path, temp.Root().string(), &read));
    ASSERT_EQ(read.width, picture.width);
    ASSERT_EQ(read.height, picture.height);
    if (c.exact) EXPECT_EQ(read.rgb, picture.rgb);
    if (c.format == ImageFormat::kJPEG) EXPECT_GT(Psnr(read.rgb, picture.rgb), 40.0);
  }
  EXPECT_EQ(Identify("%m", temp.Path("a.png")), "PNG");
  EXPECT_EQ(Identify("%q", temp.Path("a.gif")), "8");
  EXPECT_LE(std::stoi(Identify("%k", temp.Path("a.gif"))), 256);
  // Each TIFF compression code as libtiff's own tiffinfo reports it.
  for (const auto& [code, name] : {std::pair{1, "None"}, {5, "LZW"}, {32773, "PackBits"}}) {
    options.SetCompression(code);
    const std::string path = temp.Path("c" + std::to_string(code) + ".tif");
    ASSERT_EQ(ImageLibrary::Instance().WriteImage(ImageFormat::kTIFF, path, 24, dib, options), noErr);
    EXPECT_EQ(vlimage::LastImageCall().arguments[6], code == 5 ? 1 : 0);
    if (!vltest::HaveTool("tiffinfo")) continue;
    ASSERT_TRUE(vltest::RunTool("tiffinfo '" + path + "' > '" + path + ".info' 2>&1"));
    EXPECT_NE(vltest::TempFolder::Read(path + ".info").find(std::string("Compression Scheme: ") + name),
              std::string::npos)
        << vltest::TempFolder::Read(path + ".info");
  }
  // A depth of 8 makes a colour table in BMP.
  ASSERT_EQ(ImageLibrary::Instance().WriteImage(ImageFormat::kBMP, temp.Path("8.bmp"), 8, dib, options), noErr);
  EXPECT_EQ(Identify("%r", temp.Path("8.bmp")).rfind("Palette", 0), 0u);
}

// A folder that cannot be written (a file stands where it should be) and a full disk: an error,
// and no file under the name (an existing one kept as it was).
TEST_F(LibraryState, FailedWritesLeaveNoFile) {
  vltest::TempFolder temp;
  const vlimage::DeviceBitmap dib = DibOf(Ramps());
  ImageSaveOptions options;
  const std::string notFolder = temp.Write("locked", "a file, not a folder");
  const ImageFormat formats[] = {ImageFormat::kBMP, ImageFormat::kPNG, ImageFormat::kGIF,
                                 ImageFormat::kTIFF, ImageFormat::kJPEG, ImageFormat::kPCX};
  for (ImageFormat format : formats) {
    EXPECT_NE(ImageLibrary::Instance().WriteImage(format, notFolder + "/a", 24, dib, options), noErr);
    EXPECT_EQ(vltest::TempFolder::Read(notFolder), "a file, not a folder");
  }
  const std::string kept = temp.Write("kept.png", "old");
  for (ImageFormat format : formats) {
    vlfiles::FailNextReplaceAfter(100);
    EXPECT_EQ(ImageLibrary::Instance().WriteImage(format, kept, 24, dib, options), dskFulErr);
    EXPECT_EQ(vltest::TempFolder::Read(kept), "old");
    EXPECT_EQ(vltest::TempFolder::Names(temp.Root().string()), (std::vector<std::string>{"kept.png", "locked"}));
  }
  // A bitmap the writers cannot take.
  vlimage::DeviceBitmap empty;
  EXPECT_EQ(ImageLibrary::Instance().WriteImage(ImageFormat::kBMP, temp.Path("e.bmp"), 24, empty, options), paramErr);
  options.SetCompression(7);
  EXPECT_EQ(ImageLibrary::Instance().WriteImage(ImageFormat::kTIFF, temp.Path("e.tif"), 24, dib, options), paramErr);
  EXPECT_FALSE(std::filesystem::exists(temp.Path("e.tif")));
}

}  // namespace
