// The drawing toolkit's readers of outside input, each beside a plain pass over the same bytes
// in the same run, both in this thread's processor time.
//
// BM_ReadLines reads a 64 MB file of 20-byte lines with BufferedFileReadLine (the DXF reader's
// way through a file), reported as MB/s, beside a plain split of the same bytes in memory at
// their line ends (std::memchr for each line end, the line left in place). The counter x_split
// is the reading's time over the split's: 4 or less meets the goal of a quarter of its speed.
//
// BM_HandleIndex inserts 1,000,000 Handles in shuffled order into a HandleIndex and looks each
// up, beside a std::map from Handle to node doing the same: x_map_insert and x_map_lookup are
// the index's times over the map's (1 or less meets the goal of being at least as fast).
//
// BM_TempStream writes 256 MB into a TempStream in pieces of 64 bytes and reads them back the
// same way, beside std::memcpy of the same pieces into and out of one 256 MB block: x_memcpy is
// the stream's time over memcpy's (4 or less meets the goal of a quarter of its speed).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BufferedFile.h"
#include "HandleIndex.h"
#include "TempStream.h"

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

void BM_HandleIndex(benchmark::State& state) {
  constexpr int kHandles = 1000000;
  std::vector<toolkit::Handle> handles;
  std::mt19937_64 random(56);
  for (int i = 0; i < kHandles; ++i) handles.push_back(toolkit::HandleFromValue(std::uint64_t(i) * 7 + 1));
  std::shuffle(handles.begin(), handles.end(), random);
  auto node = [](std::size_t i) { return reinterpret_cast<toolkit::ListNode*>(i * 16 + 16); };
  double times[4] = {};  // index insert, index lookup, map insert, map lookup
  for (auto _ : state) {
    toolkit::HandleIndex index{};
    double start = ThreadSeconds();
    for (std::size_t i = 0; i < handles.size(); ++i) toolkit::HandleIndexInsert(&index, handles[i], node(i));
    double now = ThreadSeconds();
    times[0] += now - start;
    std::size_t found = 0;
    for (std::size_t i = 0; i < handles.size(); ++i) found += toolkit::HandleIndexLookup(&index, handles[i]) == node(i);
    start = now;
    now = ThreadSeconds();
    times[1] += now - start;
    toolkit::HandleIndexFreeTree(&index);

    std::map<toolkit::Handle, toolkit::ListNode*> map;
    start = ThreadSeconds();
    for (std::size_t i = 0; i < handles.size(); ++i) map.emplace(handles[i], node(i));
    now = ThreadSeconds();
    times[2] += now - start;
    for (std::size_t i = 0; i < handles.size(); ++i) found += map.find(handles[i])->second == node(i);
    start = now;
    now = ThreadSeconds();
    times[3] += now - start;
    if (found != 2 * handles.size()) state.SkipWithError("a Handle was not found");
  }
  state.counters["x_map_insert"] = times[0] / times[2];
  state.counters["x_map_lookup"] = times[1] / times[3];
}

void BM_TempStream(benchmark::State& state) {
  constexpr std::size_t kBytes = 256u << 20, kPiece = 64;
  char piece[kPiece];
  for (std::size_t i = 0; i < kPiece; ++i) piece[i] = char(i);
  std::unique_ptr<char[]> block(new char[kBytes]);
  double streamSeconds = 0.0, baselineSeconds = 0.0;
  for (auto _ : state) {
    toolkit::TempStream* record = toolkit::TempStreamNew();
    const double start = ThreadSeconds();
    toolkit::TempStream* stream = toolkit::TempStreamOpenWrite(record);
    for (std::size_t at = 0; at < kBytes; at += kPiece) toolkit::TempStreamWrite(stream, piece, kPiece);
    toolkit::TempStreamCloseWrite(stream);
    stream = toolkit::TempStreamOpenRead(record);
    char in[kPiece];
    std::size_t sum = 0;
    for (std::size_t at = 0; at < kBytes; at += kPiece) {
      toolkit::TempStreamRead(stream, in, kPiece);
      sum += std::size_t(in[at / kPiece % kPiece]);
    }
    toolkit::TempStreamCloseRead(stream);
    const double streamed = ThreadSeconds();
    for (std::size_t at = 0; at < kBytes; at += kPiece) std::memcpy(block.get() + at, piece, kPiece);
    for (std::size_t at = 0; at < kBytes; at += kPiece) {
      std::memcpy(in, block.get() + at, kPiece);
      sum -= std::size_t(in[at / kPiece % kPiece]);
    }
    benchmark::DoNotOptimize(block.get());
    const double done = ThreadSeconds();
    streamSeconds += streamed - start;
    baselineSeconds += done - streamed;
    if (toolkit::TempStreamStoredLength(record) != toolkit::i32(kBytes) || sum != 0) state.SkipWithError("the stream did not read back");
    toolkit::TempStreamFree(record);
  }
  state.counters["MB/s"] = 2.0 * double(kBytes) * double(state.iterations()) / streamSeconds / 1e6;
  state.counters["x_memcpy"] = streamSeconds / baselineSeconds;
}

BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_HandleIndex)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TempStream)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
