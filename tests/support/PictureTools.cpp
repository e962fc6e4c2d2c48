/*
 * Makes a test picture, stores and loads it as binary PPM, and has outside tools convert it. The
 * conversions go through RunTool, which reports only success or failure, so pictures travel
 * between the tools and this code as files. GmRead joins both halves: it converts to a PPM in the
 * scratch folder, then loads that with ReadPpm.
 */
#include "PictureTools.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace vltest {

namespace {

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The next number of a PPM header, after blanks and comments.
bool HeaderNumber(std::istream& in, unsigned* value) {
  for (;;) {
    // Only looks at the character, so the number's first digit stays for the extraction below. At
    // the end of the file the loop ends and that extraction fails.
    const int c = in.peek();
    if (c == '#') {
      std::string comment;
      std::getline(in, comment);
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      in.get();
    } else {
      break;
    }
  }
  return bool(in >> *value);
}

}  // namespace

RgbPicture BlockPicture(unsigned width, unsigned height) {
  RgbPicture picture{width, height, {}};
  picture.rgb.reserve(std::size_t(width) * height * 3);
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x) {
      // The colour steps by 1 per block to the right and by 5 per block down, so touching blocks
      // differ. The highest, 23, gives 253, 94 and 183, all within a byte.
      const unsigned colour = (x / 8 + 5 * (y / 8)) % kBlockColours;
      picture.rgb.push_back(static_cast<unsigned char>(colour * 11));
      picture.rgb.push_back(static_cast<unsigned char>(255 - colour * 7));
      picture.rgb.push_back(static_cast<unsigned char>((colour * 97) % 256));
    }
  return picture;
}

bool HaveTool(const std::string& tool) { return RunTool("command -v " + tool); }

// The command's own redirections (a tool that writes to its standard output) come first.
bool RunTool(const std::string& command) { return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0; }

bool WritePpm(const std::string& path, const RgbPicture& picture) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << picture.width << " " << picture.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(picture.rgb.data()), std::streamsize(picture.rgb.size()));
  return bool(out);
}

bool ReadPpm(const std::string& path, RgbPicture* picture) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  unsigned maxval = 0;
  if (!(in >> magic) || magic != "P6" || !HeaderNumber(in, &picture->width) || !HeaderNumber(in, &picture->height) ||
      !HeaderNumber(in, &maxval) || maxval != 255)
    return false;
  // Drops the single blank that ends the header; skipping more could eat pixel bytes.
  in.get();
  picture->rgb.assign(std::size_t(picture->width) * picture->height * 3, 0);
  in.read(reinterpret_cast<char*>(picture->rgb.data()), std::streamsize(picture->rgb.size()));
  return bool(in);
}

bool GmConvert(const std::string& source, const std::string& options, const std::string& target) {
  // The options stay unquoted so that the shell splits them into separate arguments.
  return RunTool("gm convert " + Quoted(source) + " " + options + " " + Quoted(target));
}

bool GmRead(const std::string& path, const std::string& scratchFolder, RgbPicture* picture) {
  const std::string ppm = scratchFolder + "/peer-reading.ppm";
  // The [0] asks for the first image of a file that holds several. Each call overwrites the same
  // scratch file.
  return GmConvert(path + "[0]", "-depth 8", "PPM:" + ppm) && ReadPpm(ppm, picture);
}

bool PpmToPict(const std::string& ppm, const std::string& pict) {
  return RunTool("ppmtopict " + Quoted(ppm) + " > " + Quoted(pict));
}

}  // namespace vltest
