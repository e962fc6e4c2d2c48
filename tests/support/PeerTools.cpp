/*
 * Runs outside programs through the shell and turns their output into values that tests can
 * compare. ProbeMovie, DecodeMovieFrames and ReadImageWithGm build a command, pass it to RunPeer
 * and parse the bytes it captured, after checking the exit status. RunPythonOnLines exchanges
 * files in a temporary folder instead. Psnr then measures how far two decoded images differ.
 */
#include "PeerTools.h"

#include "TempFolder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <sys/wait.h>

namespace vltest {

bool HavePeer(const std::string& program) {
  return std::system(("command -v " + program + " > /dev/null 2>&1").c_str()) == 0;
}

std::string RunPeer(const std::string& command, int* status) {
  std::string out;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    if (status) *status = -1;
    return out;
  }
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int raw = ::pclose(pipe);
  // pclose gives a wait status, so a peer ended by a signal also answers -1. A program that is
  // missing gives 127 instead, since the shell itself did start.
  if (status) *status = raw == -1 ? -1 : (WIFEXITED(raw) ? WEXITSTATUS(raw) : -1);
  return out;
}

bool HaveShapely() { return std::system("/usr/bin/python3 -c 'import shapely' >/dev/null 2>&1") == 0; }

std::vector<std::vector<double>> RunPythonOnLines(const std::string& script, const std::vector<std::string>& lines) {
  TempFolder folder;
  const std::string in = folder.Path("in.txt"), out = folder.Path("out.txt"), program = folder.Path("run.py");
  {
    // The stream lives in its own block so that it is closed, and its lines written out, before
    // Python opens the file.
    std::ofstream input(in);
    for (const std::string& line : lines) input << line << "\n";
  }
  // The unnamed stream is destroyed at the end of this statement, which puts the whole script on
  // disk before it runs.
  std::ofstream(program) << script;
  std::vector<std::vector<double>> answers;
  if (std::system(("/usr/bin/python3 " + program + " " + in + " " + out).c_str()) != 0) return answers;
  std::ifstream read(out);
  std::string line;
  while (std::getline(read, line)) {
    std::istringstream numbers(line);
    std::vector<double> values;
    // Reading stops at the first word that is no number. An empty line still adds an empty entry,
    // so answers keep the order of the output's lines.
    for (double v; numbers >> v;) values.push_back(v);
    answers.push_back(values);
  }
  return answers;
}

namespace {

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

bool ProbeMovie(const std::string& path, MovieProbe* probe) {
  int status = 0;
  const std::string out = RunPeer("ffprobe -v error -select_streams v -show_entries stream=codec_name,width,height "
                                  "-show_entries packet=duration_time -of default=noprint_wrappers=1 " +
                                      Quoted(path) + " 2>/dev/null",
                                  &status);
  if (status != 0) return false;
  *probe = MovieProbe{};
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "codec_name") {
      // Each codec_name counts one more stream; width and height are taken only while the count is
      // 1, so later streams cannot overwrite the first one's size.
      if (++probe->videoStreams == 1) probe->codec = value;
    } else if (key == "width" && probe->videoStreams == 1) {
      probe->width = std::atoi(value.c_str());
    } else if (key == "height" && probe->videoStreams == 1) {
      probe->height = std::atoi(value.c_str());
    } else if (key == "duration_time") {
      probe->frameSeconds.push_back(std::atof(value.c_str()));
    }
  }
  return probe->videoStreams > 0;
}

bool DecodeMovieFrames(const std::string& path, int width, int height, std::vector<RgbImage>* frames) {
  frames->clear();
  int status = 0;
  const std::string raw =
      RunPeer("ffmpeg -v error -i " + Quoted(path) + " -map 0:v:0 -f rawvideo -pix_fmt rgb24 - 2>/dev/null", &status);
  const std::size_t frameBytes = std::size_t(width) * std::size_t(height) * 3;
  // The zero test must come before the remainder, which would divide by zero. At 4 by 2 a frame
  // takes 24 bytes: 48 bytes give two frames, 50 are refused.
  if (status != 0 || frameBytes == 0 || raw.size() % frameBytes != 0) return false;
  for (std::size_t at = 0; at < raw.size(); at += frameBytes) {
    RgbImage image{width, height, {}};
    image.rgb.assign(raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + frameBytes));
    frames->push_back(std::move(image));
  }
  return true;
}

bool ReadImageWithGm(const std::string& path, RgbImage* image) {
  int status = 0;
  const std::string ppm = RunPeer("gm convert " + Quoted(path) + " -depth 8 ppm:- 2>/dev/null", &status);
  if (status != 0) return false;
  // P6, width, height, maximum, one blank, then the pixels.
  std::istringstream in(ppm);
  std::string magic;
  int maximum = 0;
  in >> magic >> image->width >> image->height >> maximum;
  if (magic != "P6" || maximum != 255 || image->width <= 0 || image->height <= 0) return false;
  // Takes exactly one blank: the pixels start right after it, and their first bytes may themselves
  // have the value of a blank.
  in.get();
  const std::size_t bytes = std::size_t(image->width) * std::size_t(image->height) * 3;
  const auto at = std::size_t(in.tellg());
  if (ppm.size() < at + bytes) return false;
  image->rgb.assign(ppm.begin() + std::ptrdiff_t(at), ppm.begin() + std::ptrdiff_t(at + bytes));
  return true;
}

double Psnr(const RgbImage& a, const RgbImage& b) {
  // Only the byte counts are compared, not width and height. Images that cannot be compared get 0
  // dB, which fails a test asking for a minimum.
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 0.0;
  double sum = 0.0;
  for (std::size_t i = 0; i < a.rgb.size(); ++i) {
    const double d = double(a.rgb[i]) - double(b.rgb[i]);
    sum += d * d;
  }
  if (sum == 0.0) return std::numeric_limits<double>::infinity();
  const double mse = sum / double(a.rgb.size());
  // 255 is the largest sample. If every sample differs by 1, the mean square is 1 and the result
  // about 48.13 dB.
  return 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace vltest
