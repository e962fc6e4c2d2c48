// Runs one script test of the whole program:
//   vl_scripttest PROGRAM SCRIPT WORK CONFIG [SECONDS]
// makes the working folder WORK and the configuration folder CONFIG afresh, makes in them the
// files and folders the script's set-up lines name, runs PROGRAM --headless SCRIPT NAMES... in WORK with
// XDG_CONFIG_HOME set to CONFIG, and checks that the run ends with the status the script
// expects (its set-up lines are read by the script language, HeadlessScript.h). A run still
// going after SECONDS of real time is ended and fails.
//   vl_scripttest compare PICTURE.png GOLDEN.png [PIXELS [CHANNEL]]
// compares a picture the program wrote (a real window's, say) with a golden image as a script's
// compare line does, PIXELS of them allowed to differ (the mouse pointer an X screen shows, say)
// and each colour channel by up to CHANNEL; what a failure leaves goes beside the picture.
//   vl_scripttest grab SCREEN.xwd LEFT TOP WIDTH HEIGHT PICTURE.png
// writes that part of an X screen dump (the file a virtual X server keeps of its screen with
// -fbdir) as a PNG picture.
//   vl_scripttest walls N FILE
// writes a native document of N walls, each with a window opening (LargeDocumentText.h), for
// the run of a large model.
//   vl_scripttest lines N FILE
// writes an R12 DXF drawing of N lines side by side, for the runs of a large drawing import.
//   vl_scripttest padded MEGABYTES SOURCE FILE
// writes a copy of SOURCE followed by zero bytes up to MEGABYTES (a sparse file, where the file
// system keeps one), for the runs of documents no document can be.
// Exits 0 when the run or the picture is as expected, 1 otherwise. A run prints the program's
// peak memory (its largest resident set).
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "FolderOverrides.h"
#include "Golden.h"
#include "LargeDocumentText.h"
#include "headless/HeadlessScript.h"

namespace fs = std::filesystem;

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

// The user a run as root goes as when a folder must refuse the program (nobody).
constexpr uid_t kNobody = 65534;
// What RunIn answers for a program it ended after its time.
constexpr int kRanOutOfTime = -2;
// The exit status ctest counts as a skipped test.
constexpr int kSkipped = 77;

// Whether a run as root without its folder overrides is refused by a folder without permissions,
// as a user's run is.
bool LockedFoldersRefuseRoot(const fs::path& folder) {
  const fs::path probe = folder / ".locked-probe";
  std::error_code ignored;
  fs::create_directory(probe, ignored);
  chmod(probe.c_str(), 0);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) _exit(vltest::DropFolderOverrides() && access((probe / ".").c_str(), X_OK) != 0 && errno == EACCES ? 0 : 1);
  int status = 0;
  while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  chmod(probe.c_str(), 0700);
  fs::remove(probe, ignored);
  return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether the user can run the program and write in the folder: a build tree in a folder only
// root may enter (a clone under /root, or mktemp's folder) cannot be run as another user.
bool CanReach(uid_t user, const std::string& program, const fs::path& folder) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    const bool reached = setgroups(0, nullptr) == 0 && setgid(user) == 0 && setuid(user) == 0 &&
                         access(program.c_str(), X_OK) == 0 && access(folder.c_str(), W_OK | X_OK) == 0;
    _exit(reached ? 0 : 1);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs the program in the folder, as the user runAs when it is not 0, and with `locked` as root
// without the capabilities that let it into any folder; its exit status, -1 when it did not exit,
// kRanOutOfTime when it was still running after `seconds` of real time (0: no limit) and was
// ended. *peakKilobytes is its largest resident set.
int RunIn(const fs::path& folder, const std::vector<std::string>& arguments, uid_t runAs, bool locked, long seconds,
          long* peakKilobytes) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (runAs != 0 && (setgroups(0, nullptr) != 0 || setgid(runAs) != 0 || setuid(runAs) != 0)) {
      std::perror("the run as another user");
      _exit(127);
    }
    if (locked && runAs == 0 && geteuid() == 0 && !vltest::DropFolderOverrides()) {
      std::perror("the run without the folder overrides");
      _exit(127);
    }
    if (chdir(folder.c_str()) == 0) execv(argv[0], argv.data());
    std::perror(argv[0]);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  bool ended = false;
  for (;;) {
    const pid_t done = wait4(child, &status, seconds > 0 && !ended ? WNOHANG : 0, &usage);
    if (done == child) break;
    if (done < 0 && errno != EINTR) return -1;
    if (done == 0 && std::chrono::steady_clock::now() >= end) {
      kill(child, SIGKILL);
      ended = true;
    } else if (done == 0) {
      usleep(100000);
    }
  }
  *peakKilobytes = usage.ru_maxrss;
  if (ended) return kRanOutOfTime;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Compare(const std::string& picturePath, const std::string& golden, vlui::GoldenTolerance tolerance = {}) {
  vlui::Picture picture;
  std::string error;
  if (!vlui::ReadPngPicture(picturePath, &picture, &error)) return Fail(error);
  const vlui::GoldenOutcome outcome =
      vlui::CompareWithGolden(picture, golden, fs::absolute(picturePath).parent_path().string(), tolerance);
  return outcome.matched ? 0 : Fail(outcome.message);
}

// An X window dump: a header of big-endian 32-bit fields (XWDFile.h's order), the window's name,
// a colour table and the rows of pixels. Only 32-bit true colour pixels are read, as a virtual X
// server of depth 24 keeps them.
struct XwdHeader {
  enum Field { kHeaderSize, kVersion, kFormat, kDepth, kWidth, kHeight, kXOffset, kByteOrder,
               kBitmapUnit, kBitOrder, kBitmapPad, kBitsPerPixel, kBytesPerLine, kVisualClass,
               kRedMask, kGreenMask, kBlueMask, kBitsPerRgb, kColormapEntries, kColors, kFieldCount };
  std::array<std::uint32_t, kFieldCount> field{};
};

std::uint32_t Read32(const unsigned char* p, bool bigEndian) {
  return bigEndian ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]
                   : std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// The component a mask picks out of a pixel, as 0 to 255; masks of 8 bits only.
unsigned Component(std::uint32_t pixel, std::uint32_t mask) {
  int shift = 0;
  while (shift < 32 && !(mask >> shift & 1)) ++shift;
  return (pixel & mask) >> shift;
}

bool EightBitMask(std::uint32_t mask) {
  for (int shift = 0; shift <= 24; shift += 8)
    if (mask == std::uint32_t(0xFF) << shift) return true;
  return false;
}

int Grab(const std::string& dumpPath, const std::vector<std::string>& area, const std::string& picturePath) {
  long bounds[4] = {};
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    bounds[i] = std::strtol(area[i].c_str(), &end, 10);
    if (area[i].empty() || *end || bounds[i] < 0 || bounds[i] > 16384 || (i >= 2 && bounds[i] == 0))
      return Fail("grab: " + area[i] + " is no place or size on the screen");
  }
  // Read whole: the screen is polled again and again, and reading it a character at a time took
  // seconds in the sanitizer build.
  std::ifstream in(dumpPath, std::ios::binary | std::ios::ate);
  std::vector<unsigned char> bytes(in ? std::size_t(std::max<std::streamoff>(in.tellg(), 0)) : 0);
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) bytes.clear();
  XwdHeader h;
  if (bytes.size() < h.field.size() * 4) return Fail(dumpPath + ": no X window dump");
  for (std::size_t i = 0; i < h.field.size(); ++i) h.field[i] = Read32(&bytes[i * 4], true);
  const auto& f = h.field;
  if (f[XwdHeader::kVersion] != 7 || f[XwdHeader::kFormat] != 2 || f[XwdHeader::kBitsPerPixel] != 32 ||
      !EightBitMask(f[XwdHeader::kRedMask]) || !EightBitMask(f[XwdHeader::kGreenMask]) ||
      !EightBitMask(f[XwdHeader::kBlueMask]))
    return Fail(dumpPath + ": not a dump of 32-bit true colour pixels");
  const std::uint64_t width = f[XwdHeader::kWidth], height = f[XwdHeader::kHeight];
  const std::uint64_t rowBytes = f[XwdHeader::kBytesPerLine];
  const std::uint64_t start = std::uint64_t(f[XwdHeader::kHeaderSize]) + std::uint64_t(f[XwdHeader::kColors]) * 12;
  if (rowBytes < width * 4 || start + rowBytes * height > bytes.size())
    return Fail(dumpPath + ": the dump is shorter than its header says");
  const long left = bounds[0], top = bounds[1], w = bounds[2], hgt = bounds[3];
  if (std::uint64_t(left + w) > width || std::uint64_t(top + hgt) > height)
    return Fail("grab: the area lies outside the " + std::to_string(width) + " by " + std::to_string(height) + " screen");
  const bool bigEndian = f[XwdHeader::kByteOrder] == 1;
  vlui::Picture picture;
  picture.width = int(w);
  picture.height = int(hgt);
  picture.pixels.reserve(std::size_t(w * hgt));
  for (long y = top; y < top + hgt; ++y)
    for (long x = left; x < left + w; ++x) {
      const std::uint32_t p = Read32(&bytes[start + std::uint64_t(y) * rowBytes + std::uint64_t(x) * 4], bigEndian);
      picture.pixels.push_back(Component(p, f[XwdHeader::kRedMask]) << 16 |
                               Component(p, f[XwdHeader::kGreenMask]) << 8 | Component(p, f[XwdHeader::kBlueMask]));
    }
  std::string error;
  return vlui::WritePngPicture(picture, picturePath, &error) ? 0 : Fail(error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "compare") return Compare(argv[2], argv[3]);
  if ((argc == 5 || argc == 6) && std::string(argv[1]) == "compare") {
    vlui::Picture golden;
    std::string error;
    const long pixels = std::strtol(argv[4], nullptr, 10);
    const long channel = argc == 6 ? std::strtol(argv[5], nullptr, 10) : 0;
    if (!vlui::ReadPngPicture(argv[3], &golden, &error)) return Fail(error);
    if (pixels < 0 || golden.pixels.empty()) return Fail("compare: no number of pixels " + std::string(argv[4]));
    if (channel < 0 || channel > 255) return Fail("compare: no channel difference " + std::string(argv[5]));
    return Compare(argv[2], argv[3], {int(channel), double(pixels) / double(golden.pixels.size())});
  }
  if (argc == 8 && std::string(argv[1]) == "grab") return Grab(argv[2], {argv[3], argv[4], argv[5], argv[6]}, argv[7]);
  if (argc == 4 && std::string(argv[1]) == "walls") {
    char* end = nullptr;
    const long n = std::strtol(argv[2], &end, 10);
    if (!*argv[2] || *end || n < 1 || n > 10'000'000) return Fail(std::string("walls: no number of walls ") + argv[2]);
    std::error_code ignored;
    fs::create_directories(fs::absolute(argv[3]).parent_path(), ignored);
    std::ofstream out(argv[3], std::ios::binary);
    out << vltest::LargeDocumentText(int(n), true);
    return out.flush() ? 0 : Fail(std::string(argv[3]) + ": cannot be written");
  }
  if (argc == 4 && std::string(argv[1]) == "lines") {
    char* end = nullptr;
    const long n = std::strtol(argv[2], &end, 10);
    if (!*argv[2] || *end || n < 1 || n > 10'000'000) return Fail(std::string("lines: no number of lines ") + argv[2]);
    std::error_code ignored;
    fs::create_directories(fs::absolute(argv[3]).parent_path(), ignored);
    std::ofstream out(argv[3], std::ios::binary);
    out << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (long i = 0; i < n; ++i)
      out << "0\nLINE\n8\n0\n10\n" << i % 1000 << "\n20\n" << i / 1000 << "\n11\n" << i % 1000 << ".5\n21\n"
          << i / 1000 << "\n";
    out << "0\nENDSEC\n0\nEOF\n";
    return out.flush() ? 0 : Fail(std::string(argv[3]) + ": cannot be written");
  }
  if (argc == 5 && std::string(argv[1]) == "padded") {
    char* end = nullptr;
    const long megabytes = std::strtol(argv[2], &end, 10);
    if (!*argv[2] || *end || megabytes < 1 || megabytes > 65536)
      return Fail(std::string("padded: no number of megabytes ") + argv[2]);
    std::error_code failed;
    fs::create_directories(fs::absolute(argv[4]).parent_path(), failed);
    fs::copy_file(argv[3], argv[4], fs::copy_options::overwrite_existing, failed);
    if (!failed) fs::resize_file(argv[4], std::uintmax_t(megabytes) << 20, failed);
    return failed ? Fail(std::string(argv[4]) + ": cannot be written: " + failed.message()) : 0;
  }
  if (argc != 5 && argc != 6)
    return Fail("usage: vl_scripttest PROGRAM SCRIPT WORK CONFIG [SECONDS], vl_scripttest compare PICTURE GOLDEN, "
                "vl_scripttest grab SCREEN.xwd LEFT TOP WIDTH HEIGHT PICTURE, vl_scripttest walls N FILE, "
                "vl_scripttest lines N FILE, or vl_scripttest padded MEGABYTES SOURCE FILE");
  const std::string program = fs::absolute(argv[1]).string();
  const std::string script = fs::absolute(argv[2]).string();
  const fs::path work = fs::absolute(argv[3]), config = fs::absolute(argv[4]);
  char* end = nullptr;
  const long seconds = argc == 6 ? std::strtol(argv[5], &end, 10) : 0;
  if (argc == 6 && (!*argv[5] || *end || seconds < 1)) return Fail(std::string("no number of seconds ") + argv[5]);

  vlheadless::ScriptSetup setup;
  std::string error;
  if (!vlheadless::LoadScriptSetup(script, &setup, &error)) return Fail(error);

  std::error_code failed;
  for (const fs::path& folder : {work, config}) {
    fs::remove_all(folder, failed);
    if (!fs::create_directories(folder, failed)) return Fail(folder.string() + ": cannot be made");
  }
  for (const std::string& name : setup.folders) fs::create_directories(work / name, failed);
  for (const std::string& name : setup.locked) fs::create_directories(work / name, failed);
  for (const std::string& name : setup.make)
    if (!std::ofstream(work / name)) return Fail((work / name).string() + ": cannot be made");
  for (const std::string& name : setup.copies) {
    fs::copy_file(fs::path(script).parent_path() / name, work / name, fs::copy_options::overwrite_existing, failed);
    if (failed) return Fail((work / name).string() + ": cannot be copied");
  }
  for (const std::string& word : setup.config) {
    const std::size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    fs::create_directories((config / name).parent_path(), failed);
    if (equals != std::string::npos) {
      const fs::path source = fs::path(script).parent_path() / word.substr(equals + 1);
      fs::copy_file(source, config / name, fs::copy_options::overwrite_existing, failed);
      if (failed) return Fail((config / name).string() + ": cannot be copied from " + source.string());
    } else if (!std::ofstream(config / name)) {
      return Fail((config / name).string() + ": cannot be made");
    }
  }
  if (setup.pluginFolder) {
    // A data folder of the run's own, its plug-in folder holding copies of the build's plug-in
    // files, files without resources and folders as the script names them.
    const fs::path data = work / "data", plugins = data / "VL Plug-ins";
    fs::create_directories(plugins, failed);
    if (failed) return Fail(plugins.string() + ": cannot be made");
    for (const std::string& word : setup.plugins) {
      if (!word.empty() && word.back() == '/') {
        fs::create_directories(plugins / word.substr(0, word.size() - 1), failed);
        continue;
      }
      const std::size_t equals = word.find('=');
      const std::string name = word.substr(0, equals);
      const std::string source = equals == std::string::npos ? name : word.substr(equals + 1);
      if (source.empty()) {
        if (!(std::ofstream(plugins / name) << "no resources")) return Fail((plugins / name).string() + ": cannot be made");
        continue;
      }
      fs::copy_file(fs::path(VL_BUILD_PLUGIN_DIR) / source, plugins / name, fs::copy_options::overwrite_existing, failed);
      if (failed) return Fail((plugins / name).string() + ": cannot be copied");
    }
    setenv("VELMORA_DATA_DIR", data.c_str(), 1);
  }
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);

  // Root may look into any folder: a run with locked folders goes as root without the capabilities
  // that let it, or where the system keeps them, as a user the folders refuse, who owns the run's
  // folders.
  const bool locked = !setup.locked.empty();
  const uid_t runAs = locked && geteuid() == 0 && !LockedFoldersRefuseRoot(work) ? kNobody : 0;
  if (runAs != 0) {
    for (const fs::path& folder : {work, config}) {
      if (chown(folder.c_str(), runAs, runAs) != 0) return Fail(folder.string() + ": cannot be given to nobody");
      if (!CanReach(runAs, program, folder)) {
        std::printf("skipped: the user nobody, whom locked folders refuse, cannot reach %s or %s\n",
                    program.c_str(), folder.c_str());
        return kSkipped;
      }
    }
    for (const fs::path& folder : {work, config}) {
      if (chown(folder.c_str(), runAs, runAs) != 0) return Fail(folder.string() + ": cannot be given to nobody");
      for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (lchown(entry.path().c_str(), runAs, runAs) != 0) return Fail(entry.path().string() + ": cannot be given to nobody");
    }
    setenv("HOME", work.c_str(), 1);
  }
  for (const std::string& name : setup.locked) chmod((work / name).c_str(), 0);

  std::vector<std::string> command{program, "--headless", script};
  command.insert(command.end(), setup.arguments.begin(), setup.arguments.end());
  long peakKilobytes = 0;
  const int status = RunIn(work, command, runAs, locked, seconds, &peakKilobytes);
  // The next run must be able to clear the folder.
  for (const std::string& name : setup.locked) chmod((work / name).c_str(), 0700);
  std::printf("peak memory: %.1f MB\n", double(peakKilobytes) / 1024.0);
  if (status == kRanOutOfTime)
    return Fail(script + ": the program was still running after " + std::to_string(seconds) +
                " seconds of real time and was ended (a loop that never asks for input?)");
  if (status != setup.exitStatus) {
    std::string line;
    for (const std::string& word : command) line += (line.empty() ? "" : " ") + word;
    return Fail(line + " exited with " + std::to_string(status) + ", expected " + std::to_string(setup.exitStatus));
  }
  return 0;
}
