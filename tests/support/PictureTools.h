// Pictures for the tests of the readers of picture files, made by independent tools: plain
// PPM pictures written and read here, and converted to other formats by GraphicsMagick's `gm`
// and netpbm's `ppmtopict`. Tests that need a tool skip themselves when it is missing.
#pragma once

#include <string>
#include <vector>

namespace vltest {

struct RgbPicture {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<unsigned char> rgb;  // red, green, blue a pixel, rows from the top
};

// Blocks of 8 by 8 pixels, each of one of kBlockColours colours: a picture that a colour table of
// 8 bits holds exactly.
inline constexpr unsigned kBlockColours = 24;
RgbPicture BlockPicture(unsigned width, unsigned height);

// Whether a tool runs here (`gm`, `ppmtopict`).
bool HaveTool(const std::string& tool);
// Runs a shell command, its output thrown away; true when it succeeded.
bool RunTool(const std::string& command);

// A binary PPM (P6, maxval 255) written or read; reading answers false for anything else.
bool WritePpm(const std::string& path, const RgbPicture& picture);
bool ReadPpm(const std::string& path, RgbPicture* picture);

// `gm convert SOURCE [OPTIONS] TARGET`; true when it made the target.
bool GmConvert(const std::string& source, const std::string& options, const std::string& target);
// The picture GraphicsMagick reads from a file, as 8-bit RGB (its peer reading).
bool GmRead(const std::string& path, const std::string& scratchFolder, RgbPicture* picture);
// A PICT file of the picture by netpbm's ppmtopict.
bool PpmToPict(const std::string& ppm, const std::string& pict);

}  // namespace vltest
