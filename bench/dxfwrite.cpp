// The DXF writer beside a plain formatting pass over the same numbers in the same run, both in
// this thread's processor time.
//
// BM_WriteDxfReals writes 10,000,000 real groups (codes 10, 20, 30 and 40 in turn) to an ASCII
// DXF file with DxfWriteRealGroup at the save's precision of 6, reported as MB/s of the file,
// beside std::to_chars formatting the same values at precision 6 into memory: x_to_chars is the
// writing's time over the formatting's (4 or less meets the goal of a quarter of its speed).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "Drawing.h"
#include "DxfGroupOutput.h"
#include "Folders.h"
#include "OutputFile.h"
#include "ToolkitContext.h"

namespace {

using vlbench::ThreadSeconds;

constexpr std::size_t kGroups = 10'000'000;

bool StartToolkit() {
  static const bool started = [] {
    toolkit::i16 error = 0;
    return toolkit::InitToolkit((vlfiles::DataDir() + "/adinit.dat").c_str(), 0, &error) == 1;
  }();
  return started;
}

// Coordinates of a drawing: a spread of magnitudes, some whole, some with every decimal.
const std::vector<double>& Values() {
  static const std::vector<double> values = [] {
    std::vector<double> v(kGroups);
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (std::size_t i = 0; i < kGroups; ++i) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      const double unit = double(state >> 11) * 0x1.0p-53;
      v[i] = i % 5 == 0 ? double(i % 1000) : (unit - 0.5) * (i % 3 == 0 ? 1e5 : 10.0);
    }
    return v;
  }();
  return values;
}

// The baseline: every value formatted at precision 6, the characters counted.
std::size_t ToCharsPass(const std::vector<double>& values) {
  char text[64];
  std::size_t total = 0;
  for (double value : values) {
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    total += std::size_t(result.ptr - text);
  }
  return total;
}

void BM_WriteDxfReals(benchmark::State& state) {
  if (!StartToolkit()) {
    state.SkipWithError("the toolkit cannot be started (build the init data file)");
    return;
  }
  const std::vector<double>& values = Values();
  char path[] = "/tmp/vl-bench-dxfwrite-XXXXXX";
  const int descriptor = mkstemp(path);
  if (descriptor < 0) {
    state.SkipWithError("the temporary file cannot be made");
    return;
  }
  ::close(descriptor);
  toolkit::DxfBuildNumberFormats(0, 6, 1);
  const toolkit::i16 codes[4] = {10, 20, 30, 40};
  double writeSeconds = 0.0, baselineSeconds = 0.0;
  long bytes = 0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    toolkit::Drawing* context = toolkit::OpenOutputFile(path, 6, 1);
    bool written = context != nullptr;
    for (std::size_t i = 0; written && i < values.size(); ++i)
      written = toolkit::DxfWriteRealGroup(context, codes[i & 3], &values[i]) == 1;
    if (context) {
      bytes = std::ftell(context->output);
      toolkit::FreeWriteContext(context);
    }
    const double wrote = ThreadSeconds();
    benchmark::DoNotOptimize(ToCharsPass(values));
    const double done = ThreadSeconds();
    writeSeconds += wrote - start;
    baselineSeconds += done - wrote;
    if (!written) state.SkipWithError("a group could not be written");
  }
  std::remove(path);
  state.counters["MB/s"] = double(bytes) * double(state.iterations()) / writeSeconds / 1e6;
  state.counters["x_to_chars"] = writeSeconds / baselineSeconds;
}
BENCHMARK(BM_WriteDxfReals)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
