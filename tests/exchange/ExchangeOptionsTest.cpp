// The DWG/DXF and image options in the INI file: what each value sets, what is left alone, and
// which keys are written back, over a temporary configuration folder.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DXFExchange.h"
#include "ExchangeOptions.h"
#include "ImageSaveOptions.h"
#include "TempFolder.h"

namespace {

// The exchange fields alone, no toolkit started.
struct Fields : DXFExchange {};

constexpr const char* kFullAcad =
    "[ACAD]\nVersion=ACAD13\nGeometry=FACES\nQD3DGeometry=FACES\nExportScaleFactor=12\n"
    "ImportScaleFactor=0.0833333333333333\n";

std::string WithLine(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

struct AcadCase {
  const char* name;
  std::string ini;
  std::function<void(DXFExchange*)> before;
  std::function<void(const DXFExchange&, const std::string& written)> check;
};

TEST(ExchangeOptions, AcadSectionSetsOnlyWhatItNames) {
  const std::vector<AcadCase> cases = {
      {"a missing section gets its five keys and changes nothing", "", nullptr,
       [](const DXFExchange& e, const std::string& written) {
         for (const char* line : {"Version=ACAD13", "Geometry=FACES", "QD3DGeometry=FACES", "ExportScaleFactor=12",
                                  "ImportScaleFactor=0.0833333333333333"})
           EXPECT_NE(written.find(line), std::string::npos) << line;
         EXPECT_EQ(e.versionCode, 5);
         EXPECT_EQ(e.geometry, 0);
         EXPECT_EQ(e.sceneGeometry, 2);
         EXPECT_EQ(e.exportScale, 12.0);
         EXPECT_EQ(e.importScale, 0.0833333333333333);
       }},
      {"a deleted import scale is written back as 1/12 to 16 digits",
       WithLine(kFullAcad, "ImportScaleFactor=0.0833333333333333\n", ""), [](DXFExchange* e) { e->importScale = 3.0; },
       [](const DXFExchange& e, const std::string& written) {
         EXPECT_NE(written.find("ImportScaleFactor=0.0833333333333333"), std::string::npos);
         EXPECT_EQ(e.importScale, 3.0);
         EXPECT_EQ(e.versionCode, 5);
         EXPECT_EQ(e.geometry, 1);
       }},
      {"a version in lower case is no version", WithLine(kFullAcad, "ACAD13", "acad14"),
       [](DXFExchange* e) { e->versionCode = 3; }, [](const DXFExchange& e, const std::string&) {
         EXPECT_EQ(e.versionCode, 3);
       }},
      {"ACAD14 is version 6", WithLine(kFullAcad, "ACAD13", "ACAD14"), nullptr,
       [](const DXFExchange& e, const std::string&) { EXPECT_EQ(e.versionCode, 6); }},
      {"POLYMESH is no geometry but a scene geometry",
       WithLine(WithLine(kFullAcad, "Geometry=FACES", "Geometry=POLYMESH"), "QD3DGeometry=FACES", "QD3DGeometry=POLYMESH"),
       [](DXFExchange* e) { e->sceneGeometry = 0; },
       [](const DXFExchange& e, const std::string&) {
         EXPECT_EQ(e.geometry, 0);
         EXPECT_EQ(e.sceneGeometry, 2);
       }},
      {"an export scale of 0 keeps the factor", WithLine(kFullAcad, "ExportScaleFactor=12", "ExportScaleFactor=0"),
       [](DXFExchange* e) { e->exportScale = 7.5; },
       [](const DXFExchange& e, const std::string&) { EXPECT_EQ(e.exportScale, 7.5); }},
      {"an export scale of -1 keeps the factor", WithLine(kFullAcad, "ExportScaleFactor=12", "ExportScaleFactor=-1"),
       [](DXFExchange* e) { e->exportScale = 7.5; },
       [](const DXFExchange& e, const std::string&) { EXPECT_EQ(e.exportScale, 7.5); }},
      {"positive scales are taken",
       WithLine(kFullAcad, "ImportScaleFactor=0.0833333333333333", "ImportScaleFactor=2.5"), nullptr,
       [](const DXFExchange& e, const std::string&) {
         EXPECT_EQ(e.importScale, 2.5);
         EXPECT_EQ(e.exportScale, 12.0);
       }},
      {"an empty value is rewritten with its default", WithLine(kFullAcad, "Version=ACAD13", "Version="),
       [](DXFExchange* e) { e->versionCode = 2; },
       [](const DXFExchange& e, const std::string& written) {
         EXPECT_NE(written.find("Version=ACAD13"), std::string::npos);
         EXPECT_EQ(e.versionCode, 2);
       }},
  };
  for (const AcadCase& c : cases) {
    SCOPED_TRACE(c.name);
    vltest::TempFolder folder;
    const std::string config = folder.UseAsConfigHome();
    if (!c.ini.empty()) folder.Write("velmora/vl.ini", c.ini);
    Fields exchange;
    if (c.before) c.before(&exchange);
    ExchangeOptions().ReadDXFOptions(&exchange);
    c.check(exchange, vltest::TempFolder::Read(config + "/velmora/vl.ini"));
  }
}

TEST(ExchangeOptions, ImportScaleIsTheWrittenDefaultFromTheFirstImport) {
  // The object, a new section and a missing key agree, so the first import after the section is
  // made reads the same scale as every later one.
  vltest::TempFolder folder;
  folder.UseAsConfigHome();
  Fields first;
  ExchangeOptions().ReadDXFOptions(&first);
  Fields second;
  ExchangeOptions().ReadDXFOptions(&second);
  EXPECT_EQ(first.importScale, second.importScale);
  EXPECT_EQ(second.importScale, 0.0833333333333333);
  // An import and an export (scale 12) give back the drawing's numbers to 15 digits.
  EXPECT_NEAR(second.importScale * second.exportScale, 1.0, 1e-15);
}

struct ImageCase {
  const char* name;
  std::string ini;
  std::function<void(const ImageSaveOptions&, const std::string& written)> check;
};

TEST(ExchangeOptions, ImageSectionSetsOnlyWhatItNames) {
  const std::string full =
      "[IMAGE]\nResolution=RES8BIT\nTIFFCompression=LZW\nJPEGScale=HALF\nQuality=100\nSmooth=0\nGIFCompression=FALSE\n"
      "Dither=TRUE\nPGNInterlace=TRUE\nImageSize=640,480\n";
  const std::vector<ImageCase> cases = {
      {"a missing section gets seven keys", "",
       [](const ImageSaveOptions& o, const std::string& written) {
         for (const char* line : {"Resolution=RES24BIT", "TIFFCompression=NONE", "JPEGScale=NORMAL", "Quality=100",
                                  "Smooth=0", "Dither=FALSE", "PGNInterlace=FALSE"})
           EXPECT_NE(written.find(line), std::string::npos) << line;
         EXPECT_EQ(written.find("GIFCompression"), std::string::npos);
         EXPECT_EQ(written.find("ImageSize"), std::string::npos);
         EXPECT_EQ(o.quality, 42);
         EXPECT_EQ(o.width, 7);
       }},
      {"every named value is taken", full,
       [](const ImageSaveOptions& o, const std::string&) {
         EXPECT_EQ(o.colourDepth, 8);
         EXPECT_EQ(o.Compression(), 5);
         EXPECT_EQ(o.jpegScale, 2);
         EXPECT_EQ(o.quality, 100);
         EXPECT_EQ(o.smoothing, 0);
         EXPECT_FALSE(o.GifCompression());
         EXPECT_EQ(o.dither, 1);
         EXPECT_EQ(o.pngInterlace, 1);
         EXPECT_EQ(o.width, 640);
         EXPECT_EQ(o.height, 480);
       }},
      {"a quality of 101 is ignored", WithLine(full, "Quality=100", "Quality=101"),
       [](const ImageSaveOptions& o, const std::string&) { EXPECT_EQ(o.quality, 42); }},
      {"a quality of 0 is taken", WithLine(full, "Quality=100", "Quality=0"),
       [](const ImageSaveOptions& o, const std::string&) { EXPECT_EQ(o.quality, 0); }},
      {"a size without a comma changes nothing", WithLine(full, "ImageSize=640,480", "ImageSize=640"),
       [](const ImageSaveOptions& o, const std::string&) {
         EXPECT_EQ(o.width, 7);
         EXPECT_EQ(o.height, 9);
       }},
      {"a width of 0 sets only the height", WithLine(full, "ImageSize=640,480", "ImageSize=0,480"),
       [](const ImageSaveOptions& o, const std::string&) {
         EXPECT_EQ(o.width, 7);
         EXPECT_EQ(o.height, 480);
       }},
      {"PACKBITS is compression 32773", WithLine(full, "TIFFCompression=LZW", "TIFFCompression=PACKBITS"),
       [](const ImageSaveOptions& o, const std::string&) { EXPECT_EQ(o.Compression(), 32773); }},
  };
  for (const ImageCase& c : cases) {
    SCOPED_TRACE(c.name);
    vltest::TempFolder folder;
    const std::string config = folder.UseAsConfigHome();
    if (!c.ini.empty()) folder.Write("velmora/vl.ini", c.ini);
    ImageSaveOptions options;
    options.quality = 42;
    options.width = 7;
    options.height = 9;
    ExchangeOptions().ReadImageOptions(&options);
    c.check(options, vltest::TempFolder::Read(config + "/velmora/vl.ini"));
  }
}

}  // namespace
