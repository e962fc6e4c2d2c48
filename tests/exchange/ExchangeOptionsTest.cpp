// The DWG/DXF and image options in the INI file: what each value and each missing key sets, what
// is left alone, and which keys are written back, over a temporary configuration folder.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DXFExchange.h"
#include "ExchangeOptions.h"
#include "ImageSaveOptions.h"
#include "TempFolder.h"
#include "UnreadableNumbers.h"

namespace {

// The exchange fields alone, no toolkit started.
struct Fields : DXFExchange {};

// A complete section holding all five keys, each at its default. The cases derive their text from
// it by changing or removing one line, so a key that is written back is one the case took away or
// emptied.
constexpr const char* kFullAcad =
    "[ACAD]\nVersion=ACAD13\nGeometry=FACES\nQD3DGeometry=FACES\nExportScaleFactor=12\n"
    "ImportScaleFactor=0.0833333333333333\n";

// Replaces the first match only and returns the text unchanged when there is none, so the line
// passed in must match the section exactly. "Geometry=FACES" also occurs inside
// "QD3DGeometry=FACES", but the plain key stands earlier in kFullAcad and is the one replaced.
std::string WithLine(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

constexpr const char* kAcadDefaults[] = {"Version=ACAD13", "Geometry=FACES", "QD3DGeometry=FACES",
                                         "ExportScaleFactor=12", "ImportScaleFactor=0.0833333333333333"};

// Every field unlike its default, so that a default taken shows.
void Unlike(DXFExchange* e) {
  e->versionCode = 3;
  e->geometry = 0;
  e->sceneGeometry = 2;
  e->exportScale = 7.5;
  e->importScale = 3.0;
}

// The fields hold codes for the words in the file: ACAD13 reads as 5 and FACES as 1 for both
// geometries. The scales are compared exactly, so the import scale must be the 16-decimal literal
// and not a computed 1/12.
void ExpectAcadDefaults(const DXFExchange& e) {
  EXPECT_EQ(e.versionCode, 5);
  EXPECT_EQ(e.geometry, 1);
  EXPECT_EQ(e.sceneGeometry, 1);
  EXPECT_EQ(e.exportScale, 12.0);
  EXPECT_EQ(e.importScale, 0.0833333333333333);
}

struct AcadCase {
  const char* name;
  std::string ini;
  // Sets the fields before the read; null leaves them as constructed. A case that expects a value
  // to be ignored needs it, since only a known starting value shows that the field was left alone.
  std::function<void(DXFExchange*)> before;
  std::function<void(const DXFExchange&, const std::string& written)> check;
};

TEST(ExchangeOptions, AcadSectionSetsWhatItNamesAndTheDefaultsOfWhatItLacks) {
  const std::vector<AcadCase> cases = {
      {"a missing section gets its five keys, and the fields take them at once", "", Unlike,
       [](const DXFExchange& e, const std::string& written) {
         for (const char* line : kAcadDefaults) EXPECT_NE(written.find(line), std::string::npos) << line;
         ExpectAcadDefaults(e);
       }},
      {"a section of one key gives the other four their defaults at once", "[ACAD]\nVersion=ACAD14\n", Unlike,
       [](const DXFExchange& e, const std::string& written) {
         // The version line is passed over because the section already names ACAD14: the fill-in
         // may add the four missing keys but must not replace the one present, which the check for
         // 6 confirms.
         for (const char* line : kAcadDefaults)
           if (std::string(line) != "Version=ACAD13") EXPECT_NE(written.find(line), std::string::npos) << line;
         EXPECT_EQ(e.versionCode, 6);
         EXPECT_EQ(e.geometry, 1);
         EXPECT_EQ(e.sceneGeometry, 1);
         EXPECT_EQ(e.exportScale, 12.0);
         EXPECT_EQ(e.importScale, 0.0833333333333333);
       }},
      {"a section without the scene geometry exports 3D faces", WithLine(kFullAcad, "QD3DGeometry=FACES\n", ""), Unlike,
       [](const DXFExchange& e, const std::string& written) {
         EXPECT_NE(written.find("QD3DGeometry=FACES"), std::string::npos);
         EXPECT_EQ(e.sceneGeometry, 1);
       }},
      {"a deleted import scale is written back as 1/12 to 16 digits and taken",
       WithLine(kFullAcad, "ImportScaleFactor=0.0833333333333333\n", ""), Unlike,
       [](const DXFExchange& e, const std::string& written) {
         // The case removes the line together with its newline, so the key is truly absent rather
         // than empty. The digits searched for are the exact text that must be written back.
         EXPECT_NE(written.find("ImportScaleFactor=0.0833333333333333"), std::string::npos);
         ExpectAcadDefaults(e);
       }},
      {"a version in lower case is no version", WithLine(kFullAcad, "ACAD13", "acad14"),
       [](DXFExchange* e) { e->versionCode = 3; }, [](const DXFExchange& e, const std::string&) {
         // Version names are matched by case: "acad14" is present, so no default replaces it, yet
         // it is not recognised, and the starting 3 stays.
         EXPECT_EQ(e.versionCode, 3);
       }},
      {"ACAD14 is version 6", WithLine(kFullAcad, "ACAD13", "ACAD14"), nullptr,
       [](const DXFExchange& e, const std::string&) { EXPECT_EQ(e.versionCode, 6); }},
      {"POLYMESH is no geometry but a scene geometry",
       WithLine(WithLine(kFullAcad, "Geometry=FACES", "Geometry=POLYMESH"), "QD3DGeometry=FACES", "QD3DGeometry=POLYMESH"),
       [](DXFExchange* e) { e->sceneGeometry = 0; },
       [](const DXFExchange& e, const std::string&) {
         // The inner WithLine changes the plain key, the outer one the scene key. The scene
         // geometry starts at 0, so the 2 can come only from POLYMESH, while the same word must
         // not give the plain geometry a code.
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
      {"an empty value is rewritten with its default and taken", WithLine(kFullAcad, "Version=ACAD13", "Version="),
       [](DXFExchange* e) { e->versionCode = 2; },
       [](const DXFExchange& e, const std::string& written) {
         // A key with nothing after the equals sign counts as missing: the default goes into the
         // file and also replaces the starting 2 in the field, giving 5.
         EXPECT_NE(written.find("Version=ACAD13"), std::string::npos);
         EXPECT_EQ(e.versionCode, 5);
       }},
  };
  for (const AcadCase& c : cases) {
    SCOPED_TRACE(c.name);
    vltest::TempFolder folder;
    const std::string config = folder.UseAsConfigHome();
    // An empty ini text writes no file at all, so the missing-section case also covers the very
    // first run, when the reader has to create the file itself.
    if (!c.ini.empty()) folder.Write("velmora/vl.ini", c.ini);
    Fields exchange;
    if (c.before) c.before(&exchange);
    ExchangeOptions().ReadDXFOptions(&exchange);
    // The file is read back only after the options were read, so the check sees the keys the
    // reader added as well as the fields it set.
    c.check(exchange, vltest::TempFolder::Read(config + "/velmora/vl.ini"));
  }
}

TEST(ExchangeOptions, TheFirstReadOfANewSectionGivesWhatEveryLaterReadGives) {
  // An export right after the section is made is written as the next one.
  vltest::TempFolder folder;
  folder.UseAsConfigHome();
  // Both records are constructed alike, so they can differ only through what the two reads did:
  // the first finds no file and makes the section, the second reads what the first left there.
  Fields first;
  ExchangeOptions().ReadDXFOptions(&first);
  Fields second;
  ExchangeOptions().ReadDXFOptions(&second);
  EXPECT_EQ(first.versionCode, second.versionCode);
  EXPECT_EQ(first.geometry, second.geometry);
  EXPECT_EQ(first.sceneGeometry, second.sceneGeometry);
  EXPECT_EQ(first.exportScale, second.exportScale);
  EXPECT_EQ(first.importScale, second.importScale);
  // Equality between the reads would also hold if both were wrong alike, so the values are pinned
  // too. The scales' product checked next falls short of 1 by about 4e-16, because the import
  // scale is cut after 16 decimals; that lies within the 1e-15 allowed.
  ExpectAcadDefaults(second);
  // An import and an export (scale 12) give back the drawing's numbers to 15 digits.
  EXPECT_NEAR(second.importScale * second.exportScale, 1.0, 1e-15);

  ImageSaveOptions firstImage;
  ExchangeOptions().ReadImageOptions(&firstImage);
  ImageSaveOptions secondImage;
  ExchangeOptions().ReadImageOptions(&secondImage);
  EXPECT_EQ(firstImage.colourDepth, secondImage.colourDepth);
  EXPECT_EQ(firstImage.Compression(), secondImage.Compression());
  EXPECT_EQ(firstImage.TiffLzw(), secondImage.TiffLzw());
  EXPECT_EQ(firstImage.GifCompression(), secondImage.GifCompression());
  EXPECT_EQ(firstImage.jpegScale, secondImage.jpegScale);
  EXPECT_EQ(firstImage.quality, secondImage.quality);
  EXPECT_EQ(firstImage.smoothing, secondImage.smoothing);
  EXPECT_EQ(firstImage.dither, secondImage.dither);
  EXPECT_EQ(firstImage.pngInterlace, secondImage.pngInterlace);
  EXPECT_EQ(secondImage.Compression(), 1);
}

// What a record holds after reading no "IMAGE" keys at all: the size as it was (an empty "ImageSize").
void ExpectImageDefaults(const ImageSaveOptions& o) {
  EXPECT_EQ(o.colourDepth, 24);
  EXPECT_EQ(o.Compression(), 1);
  EXPECT_FALSE(o.TiffLzw());
  EXPECT_EQ(o.jpegScale, 1);
  EXPECT_EQ(o.quality, 100);
  EXPECT_EQ(o.smoothing, 0);
  EXPECT_TRUE(o.GifCompression());
  EXPECT_EQ(o.dither, 0);
  EXPECT_EQ(o.pngInterlace, 0);
  // The 7 and 9 are no defaults but the size the case loop sets before the read, so this check
  // holds only for a record prepared that way.
  EXPECT_EQ(o.width, 7);
  EXPECT_EQ(o.height, 9);
}

struct ImageCase {
  const char* name;
  std::string ini;
  std::function<void(const ImageSaveOptions&, const std::string& written)> check;
};

TEST(ExchangeOptions, ImageSectionSetsWhatItNamesAndTheDefaultsOfWhatItLacks) {
  // All nine keys are named, so nothing is filled in and each case changes a single line. The
  // interlace key is spelled PGNInterlace in the file although the field is pngInterlace; the text
  // here must keep the file's spelling.
  const std::string full =
      "[IMAGE]\nResolution=RES8BIT\nTIFFCompression=LZW\nJPEGScale=HALF\nQuality=100\nSmooth=0\nGIFCompression=FALSE\n"
      "Dither=TRUE\nPGNInterlace=TRUE\nImageSize=640,480\n";
  const std::vector<ImageCase> cases = {
      {"a missing section gets seven keys, and the record takes all nine defaults at once", "",
       [](const ImageSaveOptions& o, const std::string& written) {
         for (const char* line : {"Resolution=RES24BIT", "TIFFCompression=NONE", "JPEGScale=NORMAL", "Quality=100",
                                  "Smooth=0", "Dither=FALSE", "PGNInterlace=FALSE"})
           EXPECT_NE(written.find(line), std::string::npos) << line;
         // Making a whole section leaves out these two keys, although the record still takes the
         // default for GIF compression. Completing a section that already exists, as in the next
         // case, does write both.
         EXPECT_EQ(written.find("GIFCompression"), std::string::npos);
         EXPECT_EQ(written.find("ImageSize"), std::string::npos);
         ExpectImageDefaults(o);
       }},
      {"a section of one key gives the other eight their defaults at once", "[IMAGE]\nDither=TRUE\n",
       [](const ImageSaveOptions& o, const std::string& written) {
         for (const char* line : {"Resolution=RES24BIT", "TIFFCompression=NONE", "JPEGScale=NORMAL", "Quality=100",
                                  "Smooth=0", "GIFCompression=TRUE", "PGNInterlace=FALSE", "ImageSize="})
           EXPECT_NE(written.find(line), std::string::npos) << line;
         EXPECT_EQ(o.dither, 1);
         EXPECT_EQ(o.colourDepth, 24);
         EXPECT_EQ(o.Compression(), 1);
         EXPECT_TRUE(o.GifCompression());
         EXPECT_EQ(o.quality, 100);
         EXPECT_EQ(o.pngInterlace, 0);
       }},
      {"every named value is taken", full,
       [](const ImageSaveOptions& o, const std::string&) {
         EXPECT_EQ(o.colourDepth, 8);
         // The compression is the number the TIFF format uses in its Compression tag: 1 for none,
         // 5 for LZW and 32773 for PackBits.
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
         // Without the comma the value is no pair, so even the readable 640 is not taken as a
         // width.
         EXPECT_EQ(o.width, 7);
         EXPECT_EQ(o.height, 9);
       }},
      {"a width of 0 sets only the height", WithLine(full, "ImageSize=640,480", "ImageSize=0,480"),
       [](const ImageSaveOptions& o, const std::string&) {
         // The two sides are judged separately: 0 is no usable width and leaves 7, while 480 is
         // still taken as the height.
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
    // Every field unlike its default, so that a default taken shows.
    ImageSaveOptions options;
    options.colourDepth = 8;
    options.SetCompression(5);
    options.SetFlag(0);
    options.jpegScale = 2;
    options.quality = 42;
    options.smoothing = 3;
    options.dither = 1;
    options.pngInterlace = 1;
    options.width = 7;
    options.height = 9;
    ExchangeOptions().ReadImageOptions(&options);
    c.check(options, vltest::TempFolder::Read(config + "/velmora/vl.ini"));
  }
}

// Each numeric key with a value that is no finite number in its range, of its kind (a whole
// number where one belongs): the field stays as it was. Values in range are taken.
TEST(ExchangeOptions, AValueThatIsNoNumberInTheKeysRangeLeavesTheFieldAsItWas) {
  const std::string image =
      "[IMAGE]\nResolution=RES8BIT\nTIFFCompression=LZW\nJPEGScale=HALF\nQuality=100\nSmooth=0\nGIFCompression=FALSE\n"
      "Dither=TRUE\nPGNInterlace=TRUE\nImageSize=640,480\n";
  struct Key {
    const char* line;  // the key's line in the section as written
    std::vector<std::string> outOfRange;
    std::vector<std::pair<std::string, double>> taken;
  };
  // Each of these is a readable number but not in whole-number form. "1e2" and "50.0" would even
  // be whole and within 0 to 100; the spelling alone rules them out for the whole-number keys,
  // whereas a scale takes "1e2" as 100.
  const std::vector<std::string> notWhole = {"1e2", "5.5", "50.0", "0.5"};
  // Besides the neighbours of 0 and 100, these catch a value narrowed before its range is checked:
  // -65436 cut to 16 bits is 100, and the last two lie just outside a signed 32-bit integer.
  const std::vector<std::string> percentOut = {"101", "-1", "32868", "-65436", "2147483648", "-2147483649"};
  // Scales run from 0.000001 to 1000000 with both ends taken, as the next list shows. So 1e7 and
  // 0.0000001 are refused though they are finite and positive, and zero is refused with either
  // sign.
  const std::vector<std::string> scaleOut = {"0", "-0", "-1", "1e-300", "1e300", "1e7", "0.0000001", "1.7976931348623157e308"};
  const std::vector<std::pair<std::string, double>> scaleTaken = {
      {"2.5", 2.5}, {"+3", 3.0}, {"1e2", 100.0}, {"0.000001", 1e-6}, {"1000000", 1e6}, {"304.8", 304.8}};
  const std::vector<std::pair<std::string, double>> percentTaken = {{"0", 0}, {"+7", 7}, {"100", 100}, {"-0", 0}};
  // The first list is taken by value, so joining gives a new list and the shared ones stay usable
  // for the next key.
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<Key> keys = {
      {"ExportScaleFactor=12", scaleOut, scaleTaken},
      {"ImportScaleFactor=0.0833333333333333", scaleOut, scaleTaken},
      {"Quality=100", join(percentOut, notWhole), percentTaken},
      {"Smooth=0", join(percentOut, notWhole), percentTaken},
  };
  for (const Key& key : keys) {
    const std::string name(key.line, std::string(key.line).find('='));
    // Of the four keys in the table only the two scale factors contain "Scale". An image key such
    // as JPEGScale added to the table would be sent to the ACAD branch by this test.
    const bool acad = name.find("Scale") != std::string::npos;
    // The field the key sets, after a read of the value, each field unlike what any value sets.
    auto read = [&](const std::string& value) {
      // A new folder for every value keeps anything a previous read wrote back from reaching this
      // one.
      vltest::TempFolder folder;
      folder.UseAsConfigHome();
      folder.Write("velmora/vl.ini", WithLine(acad ? kFullAcad : image, key.line, name + "=" + value));
      if (acad) {
        Fields exchange;
        exchange.exportScale = 7.25;
        exchange.importScale = 7.25;
        ExchangeOptions().ReadDXFOptions(&exchange);
        return name == "ExportScaleFactor" ? exchange.exportScale : exchange.importScale;
      }
      ImageSaveOptions options;
      options.quality = 42;
      options.smoothing = 42;
      ExchangeOptions().ReadImageOptions(&options);
      // The cast is needed because a lambda with a deduced return type must return the same type
      // everywhere, and the ACAD branch returns a double.
      return double(name == "Quality" ? options.quality : options.smoothing);
    };
    // These must equal the starting values set inside read, 7.25 for scales and 42 for
    // percentages; no value in the taken lists equals them, so an ignored value cannot be mistaken
    // for an accepted one.
    const double kept = acad ? 7.25 : 42.0;
    for (const std::string& value : join(vltest::UnreadableNumbers(), key.outOfRange))
      EXPECT_EQ(read(value), kept) << name << "=" << value;
    for (const auto& [value, number] : key.taken) EXPECT_EQ(read(value), number) << name << "=" << value;
  }

  // The size: each of its two numbers alone, the other taken.
  auto size = [&](const std::string& value) {
    vltest::TempFolder folder;
    folder.UseAsConfigHome();
    folder.Write("velmora/vl.ini", WithLine(image, "ImageSize=640,480", "ImageSize=" + value));
    ImageSaveOptions options;
    options.width = 7;
    options.height = 9;
    ExchangeOptions().ReadImageOptions(&options);
    return std::pair{options.width, options.height};
  };
  // A side must be a whole number from 1 to 32767. 32768 is one too many, and 4294967936 is 2^32 +
  // 640, which would pass as 640 if cut to 32 bits.
  for (const std::string& bad : join(join(vltest::UnreadableNumbers(), notWhole), {"0", "-5", "32768", "4294967936"})) {
    if (bad.size() > 90) {
      // Longer than any value a key takes (it may have been cut): neither side is taken.
      EXPECT_EQ(size(bad + ",480"), (std::pair{7, 9})) << "ImageSize=" << bad << ",480";
      continue;
    }
    // The same bad text is tried on each side in turn: as the width it leaves 7 beside the new
    // 480, as the height it leaves 9 beside the new 640.
    EXPECT_EQ(size(bad + ",480"), (std::pair{7, 480})) << "ImageSize=" << bad << ",480";
    EXPECT_EQ(size("640," + bad), (std::pair{640, 9})) << "ImageSize=640," << bad;
  }
  // Both ends of the range are accepted, the largest as width and the smallest as height.
  EXPECT_EQ(size("32767,1"), (std::pair{32767, 1}));
}

}  // namespace
