// What the benchmarks of drawing files share: temporary files, the DXF drawings they read, and
// the plain pass over a DXF file's numbers their readers are measured against.
#pragma once

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace vlbench {

// Writes bytes to a new temporary file named from stem (with suffix after its unique part);
// the file's path, empty when it could not be made or written whole.
inline std::string WriteTemporaryFile(const std::string& bytes, const char* stem, const char* suffix = "") {
  std::string pattern = std::string("/tmp/") + stem + "-XXXXXX" + suffix;
  const int descriptor = mkstemps(pattern.data(), int(std::strlen(suffix)));
  if (descriptor < 0) return {};
  const bool written = ::write(descriptor, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  ::close(descriptor);
  if (!written) {
    std::remove(pattern.c_str());
    return {};
  }
  return pattern;
}

// The baseline: every line end found, every second line (the values) converted.
inline double FromCharsPass(const std::string& bytes) {
  double sum = 0.0;
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  for (bool valueLine = false; p < end; valueLine = !valueLine) {
    const void* found = std::memchr(p, '\n', std::size_t(end - p));
    const char* lineEnd = found ? static_cast<const char*>(found) : end;
    if (valueLine) {
      double value = 0.0;
      std::from_chars(p, lineEnd, value);
      sum += value;
    }
    p = lineEnd + 1;
  }
  return sum;
}

// An R12 ASCII DXF of `entities` entities (lines, circles and three-vertex 2D polylines in
// turn), or of about 50 MB when `entities` is 0.
inline std::string DxfOfEntities(std::size_t entities) {
  std::string text = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
                     "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n2\n0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n"
                     "0\nLAYER\n2\nWALLS\n70\n0\n62\n1\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
  std::mt19937 random(11);
  std::uniform_real_distribution<double> value(-1e4, 1e4);
  char buffer[512];
  const auto coordinate = [&](int code) {
    const int n = std::snprintf(buffer, sizeof buffer, "%d\n%.6f\n", code, value(random));
    text.append(buffer, std::size_t(n));
  };
  constexpr std::size_t kFiftyMegabytes = 50u << 20;
  for (std::size_t i = 0; entities ? i < entities : text.size() < kFiftyMegabytes; ++i) {
    switch (i % 3) {
      case 0:
        text += "0\nLINE\n8\nWALLS\n";
        for (int code : {10, 20, 30, 11, 21, 31}) coordinate(code);
        break;
      case 1:
        text += "0\nCIRCLE\n8\n0\n";
        for (int code : {10, 20, 30, 40}) coordinate(code);
        break;
      default:
        text += "0\nPOLYLINE\n8\n0\n66\n1\n70\n0\n";
        for (int v = 0; v < 3; ++v) {
          text += "0\nVERTEX\n8\n0\n";
          for (int code : {10, 20}) coordinate(code);
        }
        text += "0\nSEQEND\n8\n0\n";
        break;
    }
  }
  return text + "0\nENDSEC\n0\nEOF\n";
}

}  // namespace vlbench
