// The R13/R14 DWG writer beside a CRC-16 pass over the bytes it wrote, in the same run and this
// thread's processor time.
//
// BM_SaveDwg saves a drawing of n entities (a third LINEs, a third 3DFACEs, a third vertices of
// 3D POLYLINEs of 1,000 vertices each) as AC1014 with SaveDrawing, for n of 10,000 and 40,000:
// MB/s of the file, ns/entity (the same for both shows the growth is linear) and x_crc16, the
// save's time over Crc16 reading every byte of the written file once (10 or less meets the goal
// of a tenth of that pass's speed).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "BenchDrawings.h"
#include "Crc16.h"
#include "Drawing.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "Folders.h"
#include "NewDrawing.h"
#include "SaveDrawing.h"
#include "ToolkitContext.h"

namespace {

using vlbench::BuildDrawing;
using vlbench::StartToolkit;
using vlbench::TemporaryPath;
using vlbench::ThreadSeconds;

std::vector<unsigned char> FileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void BM_SaveDwg(benchmark::State& state) {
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
  const std::string path = TemporaryPath("vl-bench-dwgsave");
  if (path.empty()) {
    state.SkipWithError("the temporary file cannot be made");
    return;
  }
  double saveSeconds = 0.0, crcSeconds = 0.0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    const toolkit::i16 saved = toolkit::SaveDrawing(drawing, path.c_str(), 0, 6, 0, 6, 1, 1);
    const double wrote = ThreadSeconds();
    if (!saved) state.SkipWithError("the drawing could not be saved");
    const std::vector<unsigned char> file = FileBytes(path.c_str());
    bytes = file.size();
    const double read = ThreadSeconds();
    benchmark::DoNotOptimize(toolkit::Crc16(0, file.data(), toolkit::u32(file.size())));
    const double done = ThreadSeconds();
    saveSeconds += wrote - start;
    crcSeconds += done - read;
  }
  std::remove(path.c_str());
  const double perSave = saveSeconds / double(state.iterations());
  state.counters["MB/s"] = double(bytes) / perSave / 1e6;
  state.counters["ns/entity"] = perSave * 1e9 / double(n);
  state.counters["x_crc16"] = saveSeconds / crcSeconds;
  toolkit::CloseDrawing(drawing);
}
BENCHMARK(BM_SaveDwg)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
