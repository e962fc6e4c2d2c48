// The DXF writer beside a plain formatting pass over the same numbers in the same run, both in
// this thread's processor time.
//
// BM_WriteDxfReals writes 10,000,000 real groups (codes 10, 20, 30 and 40 in turn) to an ASCII
// DXF file with DxfWriteRealGroup at the save's precision of 6, reported as MB/s of the file,
// beside std::to_chars formatting the same values at precision 6 into memory: x_to_chars is the
// writing's time over the formatting's (4 or less meets the goal of a quarter of its speed).
//
// BM_SaveDxf saves a drawing of n entities (a third LINEs, a third 3DFACEs, a third vertices of
// 3D POLYLINEs of 1,000 vertices each) as ASCII AC1014 with SaveDrawing, for n of 250,000 and
// 1,000,000: MB/s of the file, ns/entity (which shows the growth is linear), x_to_chars (the
// save's time over std::to_chars formatting every coordinate of the drawing at precision 6: 4
// or less meets the goal) and, for the 1,000,000, x_ezdxf: python3-ezdxf's time to save the
// same drawing (doc.saveas, the building of its drawing left out) over ours, above 1 meeting the
// goal of being faster (left out with a label when the peer is missing).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "BenchDrawings.h"
#include "Drawing.h"
#include "DxfGroupOutput.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "Folders.h"
#include "NewDrawing.h"
#include "OutputFile.h"
#include "SaveDrawing.h"
#include "ToolkitContext.h"

namespace {

using vlbench::BuildDrawing;
using vlbench::StartToolkit;
using vlbench::TemporaryPath;
using vlbench::ThreadSeconds;

constexpr std::size_t kGroups = 10'000'000;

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
  const std::string path = TemporaryPath("vl-bench-dxfwrite");
  if (path.empty()) {
    state.SkipWithError("the temporary file cannot be made");
    return;
  }
  toolkit::DxfBuildNumberFormats(0, 6, 1);
  const toolkit::i16 codes[4] = {10, 20, 30, 40};
  double writeSeconds = 0.0, baselineSeconds = 0.0;
  long bytes = 0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    toolkit::Drawing* context = toolkit::OpenOutputFile(path.c_str(), 6, 1);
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
  std::remove(path.c_str());
  state.counters["MB/s"] = double(bytes) * double(state.iterations()) / writeSeconds / 1e6;
  state.counters["x_to_chars"] = writeSeconds / baselineSeconds;
}
BENCHMARK(BM_WriteDxfReals)->Unit(benchmark::kMillisecond)->Iterations(3);

// Seconds python3-ezdxf takes to save the same drawing (its building left out); negative when
// it cannot.
double EzdxfSaveSeconds(long n, const std::string& path) {
  const std::string script =
      "import sys, time\n"
      "import ezdxf\n"
      "n = int(sys.argv[1]); third = n // 3\n"
      "def c(i, k): return (i % 1000) * 0.125 + k * 1.5 + (i // 1000) * 0.001\n"
      "doc = ezdxf.new('R2000'); msp = doc.modelspace()\n"
      "for i in range(third): msp.add_line((c(i,0), c(i,1), c(i,2)), (c(i,3), c(i,4), c(i,5)))\n"
      "for i in range(third): msp.add_3dface([(c(i,3*q), c(i,3*q+1), c(i,3*q+2)) for q in range(4)])\n"
      "left = n - 2 * third\n"
      "for s in range(0, left, 1000):\n"
      "    msp.add_polyline3d([(c(i,0), c(i,1), c(i,2)) for i in range(s, min(s + 1000, left))])\n"
      "t = time.process_time(); doc.saveas(sys.argv[2]); print(time.process_time() - t)\n";
  char scriptPath[] = "/tmp/vl-bench-ezdxf-XXXXXX";
  const int descriptor = mkstemp(scriptPath);
  if (descriptor < 0) return -1;
  const bool written = ::write(descriptor, script.data(), script.size()) == ssize_t(script.size());
  ::close(descriptor);
  double seconds = -1;
  if (written) {
    const std::string command =
        "/usr/bin/python3 " + std::string(scriptPath) + " " + std::to_string(n) + " " + path + " 2>/dev/null";
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
      if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
      if (pclose(pipe) != 0) seconds = -1;
    }
  }
  std::remove(scriptPath);
  return seconds;
}

void BM_SaveDxf(benchmark::State& state) {
  if (!StartToolkit()) {
    state.SkipWithError("the toolkit cannot be started (build the init data file)");
    return;
  }
  const long n = long(state.range(0));
  std::vector<double> coordinates;
  toolkit::Drawing* drawing = BuildDrawing(n, &coordinates);
  if (!drawing) {
    state.SkipWithError("the drawing cannot be made");
    return;
  }
  const std::string path = TemporaryPath("vl-bench-dxfsave");
  if (path.empty()) {
    state.SkipWithError("the temporary file cannot be made");
    return;
  }
  double saveSeconds = 0.0, baselineSeconds = 0.0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    const toolkit::i16 saved = toolkit::SaveDrawing(drawing, path.c_str(), 1, 6, 0, 6, 1, 1);
    const double wrote = ThreadSeconds();
    benchmark::DoNotOptimize(ToCharsPass(coordinates));
    const double done = ThreadSeconds();
    saveSeconds += wrote - start;
    baselineSeconds += done - wrote;
    if (!saved) state.SkipWithError("the drawing could not be saved");
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  long bytes = 0;
  if (file) {
    std::fseek(file, 0, SEEK_END);
    bytes = std::ftell(file);
    std::fclose(file);
  }
  const double perSave = saveSeconds / double(state.iterations());
  state.counters["MB/s"] = double(bytes) / perSave / 1e6;
  state.counters["ns/entity"] = perSave * 1e9 / double(n);
  state.counters["x_to_chars"] = saveSeconds / baselineSeconds;
  if (n >= 1000000) {
    const double ezdxf = EzdxfSaveSeconds(n, path + ".peer.dxf");
    std::remove((path + ".peer.dxf").c_str());
    if (ezdxf > 0)
      state.counters["x_ezdxf"] = ezdxf / perSave;
    else
      state.SetLabel("python3-ezdxf is missing: no x_ezdxf");
  }
  std::remove(path.c_str());
  toolkit::CloseDrawing(drawing);
}
BENCHMARK(BM_SaveDxf)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
