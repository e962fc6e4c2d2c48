// Independent programs that read what we write, run from the tests: ffprobe and ffmpeg for
// movies, GraphicsMagick (gm) for pictures. Each test that needs one skips itself when it is
// missing (HavePeer). Paths are quoted for the shell; the tests' own temporary paths hold no
// quote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vltest {

// Whether the program can be run (found on the PATH).
bool HavePeer(const std::string& program);
// Runs a shell command and answers its standard output; *status (may be null) gets its exit
// status (-1 when it could not be started).
std::string RunPeer(const std::string& command, int* status = nullptr);

// Whether the system's Python has the shapely polygon library (python3-shapely).
bool HaveShapely();
// Runs the Python script (its text) with the system's Python on a file of the input lines and
// answers the numbers of each line it writes to its output file (sys.argv[2]; the input file is
// sys.argv[1]). Empty when it fails.
std::vector<std::vector<double>> RunPythonOnLines(const std::string& script, const std::vector<std::string>& lines);

// An image as 8-bit red, green, blue triples, row by row.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// What ffprobe says of a movie's video streams: their count and, for the first, its codec, size
// and the duration of each frame in seconds (from the packets, in order).
struct MovieProbe {
  int videoStreams = 0;
  std::string codec;
  int width = 0;
  int height = 0;
  std::vector<double> frameSeconds;
};
// False when ffprobe cannot read the file.
bool ProbeMovie(const std::string& path, MovieProbe* probe);
// Every frame ffmpeg decodes from the movie's first video stream, at the given size; false when
// it fails.
bool DecodeMovieFrames(const std::string& path, int width, int height, std::vector<RgbImage>* frames);
// The picture GraphicsMagick reads from the file (gm convert to PPM); false when it cannot.
bool ReadImageWithGm(const std::string& path, RgbImage* image);
// The peak signal-to-noise ratio of b against a (same size), in dB; infinity when equal.
double Psnr(const RgbImage& a, const RgbImage& b);

}  // namespace vltest
