// The R12-family DWG writer and the DWG structure checks beside a CRC-16 pass over the bytes
// written, in the same run and in this thread's processor time.
//
// BM_SaveDwgR12 saves a drawing of n entities (a quarter each LINEs, 3DFACEs, TEXTs and vertices
// of 3D POLYLINEs of 1,000 vertices) as AC1009 with SaveDrawing, for n of 10,000 and 40,000:
// MB/s of the file, ns/entity (the same for both shows the growth is linear) and x_crc16, the
// save's time over Crc16 run over the file's bytes (10 or less meets the goal of a tenth of that
// pass's speed).
//
// BM_CheckDwg runs CheckDwgFile over the same files: MB/s and x_crc16 likewise.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "BenchClock.h"
#include "BenchDrawings.h"
#include "BufferedFile.h"
#include "Crc16.h"
#include "Drawing.h"
#include "DwgFileChecks.h"
#include "DwgFormat.h"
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

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The baseline: a CRC-16 over the bytes.
toolkit::u16 CrcPass(const std::string& bytes) { return toolkit::Crc16(0, bytes.data(), toolkit::u32(bytes.size())); }

void BM_SaveDwgR12(benchmark::State& state) {
  if (!StartToolkit()) {
    state.SkipWithError("the toolkit cannot be started (build the init data file)");
    return;
  }
  const long n = long(state.range(0));
  toolkit::Drawing* drawing = BuildDrawing(n, nullptr, true);
  const std::string path = TemporaryPath("vl-bench-dwgwrite");
  if (!drawing || path.empty()) {
    state.SkipWithError("the drawing or the temporary file cannot be made");
    return;
  }
  double saveSeconds = 0.0, baselineSeconds = 0.0;
  std::size_t size = 0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    const toolkit::i16 saved = toolkit::SaveDrawing(drawing, path.c_str(), 0, toolkit::kVersionAC1009, 0, 6, 1, 1);
    const double wrote = ThreadSeconds();
    const std::string bytes = FileBytes(path);
    size = bytes.size();
    const double read = ThreadSeconds();
    benchmark::DoNotOptimize(CrcPass(bytes));
    const double done = ThreadSeconds();
    saveSeconds += wrote - start;
    baselineSeconds += done - read;
    if (!saved) state.SkipWithError("the drawing could not be saved");
  }
  const double perSave = saveSeconds / double(state.iterations());
  state.counters["MB/s"] = double(size) / perSave / 1e6;
  state.counters["ns/entity"] = perSave * 1e9 / double(n);
  state.counters["x_crc16"] = saveSeconds / baselineSeconds;
  std::remove(path.c_str());
  toolkit::CloseDrawing(drawing);
}
BENCHMARK(BM_SaveDwgR12)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_CheckDwg(benchmark::State& state) {
  if (!StartToolkit()) {
    state.SkipWithError("the toolkit cannot be started (build the init data file)");
    return;
  }
  const long n = long(state.range(0));
  toolkit::Drawing* drawing = BuildDrawing(n, nullptr, true);
  const std::string path = TemporaryPath("vl-bench-dwgwrite");
  if (!drawing || path.empty() ||
      !toolkit::SaveDrawing(drawing, path.c_str(), 0, toolkit::kVersionAC1009, 0, 6, 1, 1)) {
    state.SkipWithError("the file cannot be written");
    return;
  }
  toolkit::CloseDrawing(drawing);
  const std::string bytes = FileBytes(path);
  double checkSeconds = 0.0, baselineSeconds = 0.0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    toolkit::BufferedFile* file = toolkit::BufferedFileOpen(path.c_str());
    const toolkit::i16 result = file ? toolkit::CheckDwgFile(file, 0) : 1;
    toolkit::BufferedFileClose(file);
    const double checked = ThreadSeconds();
    benchmark::DoNotOptimize(CrcPass(bytes));
    const double done = ThreadSeconds();
    checkSeconds += checked - start;
    baselineSeconds += done - checked;
    if (result != 0) state.SkipWithError("the file does not pass the checks");
  }
  state.counters["MB/s"] = double(bytes.size()) * double(state.iterations()) / checkSeconds / 1e6;
  state.counters["x_crc16"] = checkSeconds / baselineSeconds;
  std::remove(path.c_str());
}
BENCHMARK(BM_CheckDwg)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
