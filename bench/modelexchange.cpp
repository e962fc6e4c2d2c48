// The model's own exchange: the text-record import (a reader of outside input) and the DWG/DXF
// export of a model of blocks, each beside a baseline over the same data in the same run, all in
// this thread's processor time.
//
// BM_ImportTextRecords reads a text of n "Block" records (n of 10,000 and 40,000, each its eight
// corners) into a fresh object list: objects/s is its speed, x_from_chars its time over a plain
// pass that converts every number of the same bytes with std::from_chars.
//
// BM_ExportBlocks exports a model of n blocks as the model export does: the exporter made, each
// block written through it, the drawing saved to a file. objects/s is its speed, x_save its
// time over the DXF writer alone saving a drawing prepared with the same entities. ns/object is
// the same at both sizes when the work grows linearly. One run before the timed ones grows the
// heap.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "BenchDxfFiles.h"
#include "DXFExporter.h"
#include "ObjectList.h"
#include "PhaseRecord.h"
#include "TextRecordReader.h"
#include "VLArray.h"
#include "VLCube.h"
#include "VLIndexedCluster.h"

namespace {

using vlbench::ThreadSeconds;

// Text records of n blocks on a grid, after the four header records (scale 3).
std::string BlockRecords(std::size_t n) {
  std::string text = "0 1.0 ft 1.0 in\n0 1.0\n0 0\n0 0 0\n";
  char row[160];
  for (std::size_t i = 0; i < n; ++i) {
    const double x = double(i % 200) * 2.5, y = double(i / 200) * 2.5;
    text += "Block 0 0 " + std::to_string(i % 256) + "\n";
    const double xs[4] = {x, x + 2, x + 2, x}, ys[4] = {y, y, y + 1, y + 1};
    for (int r = 0; r < 4; ++r) {
      if (r % 2 == 0) text += "1\n";
      const int length = std::snprintf(row, sizeof row, "%.4f %.4f 0.0000 3.0000\n", xs[r], ys[r]);
      text.append(row, std::size_t(length));
    }
  }
  return text;
}

// The baseline: every blank-separated word converted with std::from_chars.
double WordsPass(const std::string& bytes) {
  double sum = 0.0;
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  while (p < end) {
    while (p < end && (*p == ' ' || *p == '\n')) ++p;
    const char* start = p;
    while (p < end && *p != ' ' && *p != '\n') ++p;
    double value = 0.0;
    std::from_chars(start, p, value);
    sum += value;
  }
  return sum;
}

// The active document's phases and object list for a run: one shown phase, the two planes.
struct Model {
  VLIndexedCluster phases{long(sizeof(PhaseRecord))};
  VLArray objects{VLArray::kPointerSize};
  VLUser3DObject planes[2];
  Model() {
    PhaseRecord shown;
    std::memcpy(shown.name, "\x05Walls", 6);
    phases.Append(&shown, 1);
    gCurrentPhases = &phases;
    objects.AppendPointer(&planes[0]);
    objects.AppendPointer(&planes[1]);
    gCurrentObjectList = &objects;
  }
  ~Model() {
    Clear();
    gCurrentObjectList = nullptr;
    gCurrentPhases = nullptr;
  }
  void Clear() {
    while (objects.GetNumItems() > 2) {
      static_cast<VLUser3DObject*>(objects.PointerAt(objects.GetNumItems()))->Dispose();
      objects.DeleteItem(objects.GetNumItems());
    }
  }
};

void BM_ImportTextRecords(benchmark::State& state) {
  const std::size_t blocks = std::size_t(state.range(0));
  const std::string text = BlockRecords(blocks);
  Model model;
  double reading = 0.0, pass = 0.0;
  long made = 0;
  const auto read = [&] {
    model.Clear();
    const double start = ThreadSeconds();
    TextRecordReader reader(text);
    reader.ReadAll(&model.objects);
    const double seconds = ThreadSeconds() - start;
    made = reader.BlocksMade();
    return seconds;
  };
  read();
  for (auto _ : state) {
    reading += read();
    const double start = ThreadSeconds();
    benchmark::DoNotOptimize(WordsPass(text));
    pass += ThreadSeconds() - start;
  }
  if (made != long(blocks)) {
    state.SkipWithError("the records did not import whole");
    return;
  }
  const double iterations = double(state.iterations());
  state.counters["objects/s"] = double(made) * iterations / reading;
  state.counters["x_from_chars"] = reading / pass;
  state.counters["ns/object"] = reading / iterations / double(blocks) * 1e9;
}
BENCHMARK(BM_ImportTextRecords)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_ExportBlocks(benchmark::State& state) {
  const std::size_t blocks = std::size_t(state.range(0));
  Model model;
  TextRecordReader(BlockRecords(blocks)).ReadAll(&model.objects);
  const std::string path = vlbench::WriteTemporaryFile("", "vl-bench-export", ".dxf");
  if (path.empty() || model.objects.GetNumItems() != long(blocks) + 2) {
    state.SkipWithError("no model or no temporary file");
    return;
  }
  double exporting = 0.0, saving = 0.0;
  bool failed = false;
  // The whole export; with prepared, only the save of the drawing the objects were written into.
  const auto run = [&](bool prepared) {
    double start = ThreadSeconds();
    try {
      DXFExporter exporter;
      for (long i = 3; i <= model.objects.GetNumItems(); ++i)
        static_cast<VLUser3DObject*>(model.objects.PointerAt(i))->WriteToDrawing(&exporter);
      if (prepared) start = ThreadSeconds();
      if (!exporter.Save(path.c_str())) failed = true;
    } catch (...) {
      failed = true;
    }
    return ThreadSeconds() - start;
  };
  run(false);
  for (auto _ : state) {
    exporting += run(false);
    saving += run(true);
  }
  std::remove(path.c_str());
  if (failed) {
    state.SkipWithError("the export failed");
    return;
  }
  const double iterations = double(state.iterations());
  state.counters["objects/s"] = double(blocks) * iterations / exporting;
  state.counters["x_save"] = exporting / saving;
  state.counters["ns/object"] = exporting / iterations / double(blocks) * 1e9;
}
BENCHMARK(BM_ExportBlocks)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
