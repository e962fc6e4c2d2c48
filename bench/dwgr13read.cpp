// The R13/R14 DWG reader beside a CRC-16 pass over the same bytes, in the same run and this
// thread's processor time.
//
// BM_OpenDwgR13 writes a drawing of n entities (a third LINEs, a third 3DFACEs, a third vertices
// of 3D POLYLINEs of 1,000 vertices each) as AC1014 with SaveDrawing and opens the file with
// OpenDrawing, for n of 10,000 and 40,000 and for a file of 5 MB (argument 0): MB/s of the file,
// ns/entity (the same for each size shows the reading is linear in the file's size) and x_crc16,
// the opening's time over Crc16 reading every byte of the file once. For the 5 MB drawing the
// same content saved as ASCII DXF (AC1014) is read by python3-ezdxf in a child process
// (ezdxf.readfile, its start-up timed apart and left out): x_ezdxf is its time over ours (10 or
// more meets the goal of a tenth of its time); skipped with a message when it cannot run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "BenchDrawings.h"
#include "BenchEzdxf.h"
#include "Crc16.h"
#include "Drawing.h"
#include "DrawingLoader.h"
#include "DwgFormat.h"
#include "EntityLists.h"
#include "NewDrawing.h"
#include "ReaderSlotTable.h"
#include "Refusal.h"
#include "SaveDrawing.h"
#include "StorageList.h"
#include "ToolkitContext.h"

namespace {

using vlbench::BuildDrawing;
using vlbench::EzdxfSeconds;
using vlbench::StartToolkit;
using vlbench::TemporaryPath;
using vlbench::ThreadSeconds;

constexpr double kFiveMegabytes = 5.0 * 1024 * 1024;

std::vector<unsigned char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Saves a drawing of n entities to path (kind 0 DWG, 1 ASCII DXF) as AC1014; the file's size,
// 0 when it cannot be saved.
std::size_t SaveEntities(long n, const std::string& path, toolkit::u8 kind) {
  std::vector<double> coordinates;
  toolkit::Drawing* drawing = BuildDrawing(n, &coordinates);
  if (!drawing) return 0;
  const bool saved = toolkit::SaveDrawing(drawing, path.c_str(), kind, toolkit::kVersionAC1014, 0, 6, 1, 1) == 1;
  toolkit::CloseDrawing(drawing);
  return saved ? FileBytes(path).size() : 0;
}

void BM_OpenDwgR13(benchmark::State& state) {
  if (!StartToolkit()) {
    state.SkipWithError("the toolkit cannot be started (build the init data file)");
    return;
  }
  toolkit::InstallDwgReader();
  toolkit::InstallDxfReader();
  const std::string path = TemporaryPath("vl-bench-dwgr13read");
  if (path.empty()) {
    state.SkipWithError("the temporary file cannot be made");
    return;
  }
  long n = long(state.range(0));
  std::size_t size = 0;
  if (n == 0) {
    // As many entities as make 5 MB, from the size of a smaller file.
    const std::size_t probe = SaveEntities(10000, path, 0);
    n = probe > 0 ? long(10000.0 * kFiveMegabytes / double(probe)) + 1 : 0;
  }
  size = n > 0 ? SaveEntities(n, path, 0) : 0;
  if (size == 0) {
    state.SkipWithError("the drawing cannot be saved");
    return;
  }
  const std::vector<unsigned char> bytes = FileBytes(path);
  double openSeconds = 0.0, crcSeconds = 0.0;
  long loaded = 0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    toolkit::Drawing* drawing = toolkit::OpenDrawing(path.c_str(), 1);
    const double opened = ThreadSeconds();
    if (!drawing) {
      state.SkipWithError(("the file does not open: error " + std::to_string(toolkit::gToolkitContext->error) + ", " +
                           vlcore::LastRefusal())
                              .c_str());
      break;
    }
    loaded = long(toolkit::ListCount(drawing->modelSpace));
    toolkit::CloseDrawing(drawing);
    const double read = ThreadSeconds();
    benchmark::DoNotOptimize(toolkit::Crc16(0, bytes.data(), toolkit::u32(bytes.size())));
    crcSeconds += ThreadSeconds() - read;
    openSeconds += opened - start;
  }
  if (openSeconds > 0) {
    const double perOpen = openSeconds / double(state.iterations());
    state.counters["MB/s"] = double(size) / perOpen / 1e6;
    state.counters["ns/entity"] = perOpen * 1e9 / double(n);
    state.counters["x_crc16"] = openSeconds / crcSeconds;
    state.counters["entities"] = double(loaded);
    if (state.range(0) == 0) {
      const std::string dxf = path + ".dxf";
      const double ezdxf = SaveEntities(n, dxf, 1) > 0 ? EzdxfSeconds(dxf) : -1.0;
      std::remove(dxf.c_str());
      if (ezdxf > 0)
        state.counters["x_ezdxf"] = ezdxf / perOpen;
      else
        state.SetLabel("python3-ezdxf did not run: no x_ezdxf");
    }
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_OpenDwgR13)->Arg(10000)->Arg(40000)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
