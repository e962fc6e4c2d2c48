// The drawing toolkit's readers of outside input, each beside a plain pass over the same bytes
// in the same run, both in this thread's processor time.
//
// BM_ReadLines reads a 64 MB file of 20-byte lines with BufferedFileReadLine (the DXF reader's
// way through a file), reported as MB/s, beside a plain split of the same bytes in memory at
// their line ends (std::memchr for each line end, the line left in place). The counter x_split
// is the reading's time over the split's: 4 or less meets the goal of a quarter of its speed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "BufferedFile.h"

namespace {

constexpr std::size_t kFileSize = 64u << 20;
constexpr std::size_t kLineLength = 20;

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// 64 MB of lines of 19 characters and a line feed, written once to a temporary file.
struct LinesFile {
  LinesFile() {
    bytes.resize(kFileSize);
    for (std::size_t i = 0; i < kFileSize; ++i)
      bytes[i] = i % kLineLength == kLineLength - 1 ? '\n' : char('0' + (i / kLineLength + i) % 10);
    char pattern[] = "/tmp/vl-bench-lines-XXXXXX";
    const int descriptor = mkstemp(pattern);
    if (descriptor < 0) return;
    ::close(descriptor);
    path = pattern;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) path.clear();
    if (file) std::fclose(file);
  }
  ~LinesFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
  std::string bytes;
  std::string path;
};

LinesFile& Lines() {
  static LinesFile lines;
  return lines;
}

// The baseline: the lines of the bytes found in place, their lengths summed.
std::size_t SplitPass(const std::string& bytes) {
  std::size_t total = 0;
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  while (p < end) {
    const void* found = std::memchr(p, '\n', std::size_t(end - p));
    const char* next = found ? static_cast<const char*>(found) + 1 : end;
    total += std::size_t(next - p);
    p = next;
  }
  return total;
}

void BM_ReadLines(benchmark::State& state) {
  LinesFile& lines = Lines();
  if (lines.path.empty()) {
    state.SkipWithError("the temporary file cannot be written");
    return;
  }
  std::vector<char> line(65520);
  double readSeconds = 0.0, baselineSeconds = 0.0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    toolkit::BufferedFile* file = toolkit::BufferedFileOpen(lines.path.c_str());
    std::size_t total = 0;
    while (char* end = toolkit::BufferedFileReadLine(line.data(), toolkit::u32(line.size()), file)) {
      total += std::size_t(end - line.data());
      if (toolkit::BufferedFileAtEnd(file)) break;
    }
    toolkit::BufferedFileClose(file);
    const double read = ThreadSeconds();
    benchmark::DoNotOptimize(SplitPass(lines.bytes));
    const double done = ThreadSeconds();
    readSeconds += read - start;
    baselineSeconds += done - read;
    if (total != kFileSize) state.SkipWithError("the lines did not add up to the file");
  }
  state.counters["MB/s"] = double(kFileSize) * double(state.iterations()) / readSeconds / 1e6;
  state.counters["x_split"] = readSeconds / baselineSeconds;
}

BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
