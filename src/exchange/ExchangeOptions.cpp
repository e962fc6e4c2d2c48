#include "ExchangeOptions.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "DXFExchange.h"
#include "ImageSaveOptions.h"
#include "ProgramFolderPath.h"
#include "Profile.h"

namespace {

constexpr int kValueSize = 100;
// The import scale written for a new section or a missing key: 1/12 to 16 significant digits, so
// that an import and an export (scale 12) give back the drawing's numbers to 15 digits (one of 6
// digits shrank a round trip by 4 parts in a million).
constexpr const char* kImportScaleText = "0.0833333333333333";

// The scale factors a drawing is read and written with: a factor beyond them would make every
// coordinate of a model zero or beyond what a drawing holds. Feet to microns (304,800) and
// microns to feet lie within.
constexpr double kSmallestScale = 1e-6;
constexpr double kLargestScale = 1e6;
// The largest side of a picture in pixels (a 16-bit coordinate).
constexpr double kLargestSide = 32767;

using vlwinshell::NumberKind;
using vlwinshell::ParseProfileNumber;

struct NamedValue {
  const char* name;
  std::int32_t value;
};

// One section of the INI file, read key by key. A key missing or empty reads as its default and is
// written back, so that the file shows what can be set; a section that had no entry shows only the
// keys a new section shows.
class OptionSection {
 public:
  OptionSection(const char* section, std::initializer_list<const char*> notInNewSection = {})
      : section_(section), notInNewSection_(notInNewSection) {
    PathBesideProgram("vl.ini", path_, sizeof path_);
    char buffer[kValueSize];
    isNew_ = GetPrivateProfileSectionA(section_, buffer, sizeof buffer, path_) == 0;
  }
  // The key's value, or its default when it has none. A default counts on this very read, so that
  // the first export after the section is made is written as every later one.
  const char* Read(const char* key, const char* fallback) {
    // A value that fills the buffer may have been cut: it is none that a key takes.
    if (const DWORD length = GetPrivateProfileStringA(section_, key, "", value_, sizeof value_, path_); length != 0)
      return length < sizeof value_ - 1 ? value_ : "";
    const bool shown = !isNew_ || std::none_of(notInNewSection_.begin(), notInNewSection_.end(),
                                               [key](const char* hidden) { return std::strcmp(hidden, key) == 0; });
    if (shown) WritePrivateProfileStringA(section_, key, fallback, path_);
    return fallback;
  }
  // The key's value as a number of the kind within min and max (vlwinshell::ParseProfileNumber);
  // the field is set only then.
  template <class Field>
  void ReadNumber(const char* key, const char* fallback, vlwinshell::NumberKind kind, double min, double max,
                  Field* field) {
    double number = 0.0;
    if (vlwinshell::ParseProfileNumber(Read(key, fallback), kind, min, max, &number)) *field = Field(number);
  }
  // The value of the first name equal to the key's value (exactly); the field is set only then.
  template <class Field>
  void ReadNamed(const char* key, const char* fallback, std::initializer_list<NamedValue> names, Field* field) {
    const char* value = Read(key, fallback);
    for (const NamedValue& named : names)
      if (std::strcmp(value, named.name) == 0) {
        *field = Field(named.value);
        return;
      }
  }

 private:
  const char* section_;
  std::vector<const char*> notInNewSection_;
  bool isNew_ = false;
  char path_[256];
  char value_[kValueSize];
};

}  // namespace

void ExchangeOptions::ReadDXFOptions(DXFExchange* exchange) {
  OptionSection acad("ACAD");
  acad.ReadNamed("Version", "ACAD13",
                 {{"ACAD25", 0}, {"ACAD26", 1}, {"ACAD9", 2}, {"ACAD10", 3}, {"ACAD11", 4}, {"ACAD13", 5}, {"ACAD14", 6}},
                 &exchange->versionCode);
  acad.ReadNamed("Geometry", "FACES", {{"WIREFRAME", 0}, {"FACES", 1}}, &exchange->geometry);
  acad.ReadNamed("QD3DGeometry", "FACES", {{"WIREFRAME", 0}, {"FACES", 1}, {"POLYMESH", 2}}, &exchange->sceneGeometry);
  acad.ReadNumber("ExportScaleFactor", "12", NumberKind::kDecimal, kSmallestScale, kLargestScale, &exchange->exportScale);
  acad.ReadNumber("ImportScaleFactor", kImportScaleText, NumberKind::kDecimal, kSmallestScale, kLargestScale,
                  &exchange->importScale);
}

void ExchangeOptions::ReadImageOptions(ImageSaveOptions* options) {
  OptionSection image("IMAGE", {"GIFCompression", "ImageSize"});
  image.ReadNamed("Resolution", "RES24BIT",
                  {{"RES2BIT", 1}, {"RES4BITVGA", 0}, {"RES4BIT", 4}, {"RES8BIT", 8}, {"RES24BIT", 24}},
                  &options->colourDepth);
  std::int32_t compression = -1;
  image.ReadNamed("TIFFCompression", "NONE", {{"NONE", 1}, {"CCITT", 2}, {"LZW", 5}, {"PACKBITS", 32773}}, &compression);
  if (compression >= 0) options->SetCompression(compression);
  image.ReadNamed("JPEGScale", "NORMAL", {{"NORMAL", 1}, {"HALF", 2}, {"QUARTER", 4}, {"EIGHTH", 8}},
                  &options->jpegScale);
  image.ReadNumber("Quality", "100", NumberKind::kWhole, 0, 100, &options->quality);
  image.ReadNumber("Smooth", "0", NumberKind::kWhole, 0, 100, &options->smoothing);
  std::int32_t gif = -1;
  image.ReadNamed("GIFCompression", "TRUE", {{"TRUE", 1}, {"FALSE", 0}}, &gif);
  if (gif >= 0) options->SetFlag(gif);
  image.ReadNamed("Dither", "FALSE", {{"TRUE", 1}, {"FALSE", 0}}, &options->dither);
  image.ReadNamed("PGNInterlace", "FALSE", {{"TRUE", 1}, {"FALSE", 0}}, &options->pngInterlace);
  const std::string_view size = image.Read("ImageSize", "");
  if (const std::size_t comma = size.find(','); comma != std::string_view::npos) {
    double side = 0.0;
    if (ParseProfileNumber(size.substr(0, comma), NumberKind::kWhole, 1, kLargestSide, &side))
      options->width = std::int32_t(side);
    if (ParseProfileNumber(size.substr(comma + 1), NumberKind::kWhole, 1, kLargestSide, &side))
      options->height = std::int32_t(side);
  }
}
