// The drawing import, a reader of outside input, beside plain passes over the same bytes in the
// same run, all in this thread's processor time.
//
// BM_ImportDxf imports an ASCII DXF file of n entities (lines, circles and three-vertex 2D
// polylines in turn; n of 10,000 and 40,000) into a fresh model: the exchange object made (the
// toolkit started, the file opened), every model-space entity imported, the object ended.
// objects/s is the import's speed; x_load its time over the toolkit's load of the same file
// alone (started, opened, closed, ended), and x_from_chars its time over a plain pass that
// converts every value line of the same bytes with std::from_chars. ns/entity is the same at
// both sizes when the import grows linearly. One import before the timed ones grows the heap.
//
// BM_ImportLayers: drawings of n layers, alone and each with one LINE, against one of n LINEs on
// one layer (n of 40,000 and 200,000): x_lines and x_used are the ratios of the imports.
//
// BM_ImportLayersIntoNumberedPhases: the same drawings imported into a document's phases that
// do not stand at their numbers (1, 2 and 5, as a document whose phases 3 and 4 went), and then
// every object asked whether it is visible, as each drawing of the view and the model's extents
// ask it: x_used is the drawing of n used layers over that of n LINEs on one layer (goal: 3).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "BenchClock.h"
#include "BenchDxfFiles.h"
#include "DXFImporter.h"
#include "Drawing.h"
#include "DrawingLoader.h"
#include "Folders.h"
#include "NewDrawing.h"
#include "PhaseRecord.h"
#include "ReaderSlotTable.h"
#include "ToolkitContext.h"
#include "VLArray.h"
#include "VLIndexedCluster.h"
#include "VLUser3DObject.h"

namespace {

using vlbench::ThreadSeconds;

// The toolkit's load alone: started, the file opened and closed, ended. Whether it loaded.
bool LoadAlone(const std::string& path) {
  toolkit::i16 error = 0;
  if (!toolkit::InitToolkit((vlfiles::DataDir() + "/adinit.dat").c_str(), 0, &error)) return false;
  toolkit::InstallDwgReader();
  toolkit::InstallDxfReader();
  toolkit::Drawing* drawing = toolkit::OpenDrawing(path.c_str(), 1);
  const bool loaded = drawing != nullptr;
  toolkit::CloseDrawing(drawing);
  toolkit::TermToolkit();
  return loaded;
}

// A model's phase list, current while it lives: of one shown phase "0" numbered 1, or of shown
// phases numbered as given.
class FreshPhases {
 public:
  explicit FreshPhases(std::initializer_list<std::int32_t> numbers = {1}) {
    PhaseRecord shown;
    for (std::int32_t number : numbers) {
      const std::string name = number == 1 ? "0" : "P" + std::to_string(number);
      shown.name[0] = static_cast<unsigned char>(name.size());
      std::copy(name.begin(), name.end(), shown.name + 1);
      phases_.Append(&shown, number);
    }
    gCurrentPhases = &phases_;
  }
  ~FreshPhases() { gCurrentPhases = nullptr; }
  FreshPhases(const FreshPhases&) = delete;
  FreshPhases& operator=(const FreshPhases&) = delete;

 private:
  VLIndexedCluster phases_{long(sizeof(PhaseRecord))};
};

// Imports the file at scale 1 into a new list (as a document's object list grows), its objects
// disposed of after; the seconds the import took (with, when asked, every object asked whether it
// is visible). `objects` is the count made, -1 on a failure.
double TimedImport(const std::string& path, long* objects, bool askVisible = false) {
  VLArray made(VLArray::kPointerSize);
  made.SetBlockSize(50);
  const double start = ThreadSeconds();
  bool failed = false;
  try {
    DXFImporter importer(path.c_str());
    importer.importScale = 1.0;
    importer.ReadEntities(&made);
  } catch (...) {
    failed = true;
  }
  long visible = 0;
  for (long i = 1; askVisible && i <= made.GetNumItems(); ++i)
    visible += static_cast<VLUser3DObject*>(made.PointerAt(i))->IsVisible() ? 1 : 0;
  benchmark::DoNotOptimize(visible);
  const double seconds = ThreadSeconds() - start;
  *objects = failed ? -1 : made.GetNumItems();
  for (long i = 1; i <= made.GetNumItems(); ++i) static_cast<VLUser3DObject*>(made.PointerAt(i))->Dispose();
  return seconds;
}

void BM_ImportDxf(benchmark::State& state) {
  const std::size_t entities = std::size_t(state.range(0));
  const std::string bytes = vlbench::DxfOfEntities(entities);
  const std::string path = vlbench::WriteTemporaryFile(bytes, "vl-bench-import");
  if (path.empty()) {
    state.SkipWithError("no temporary file");
    return;
  }
  FreshPhases phases;
  double importing = 0.0, loading = 0.0, pass = 0.0;
  long objects = 0;
  bool failed = false;
  const auto import = [&] { return TimedImport(path, &objects); };
  // Once untimed, so that every timed import finds the heap grown: the first touch of new pages
  // would otherwise weigh on a size run once more than on one run many times.
  import();
  for (auto _ : state) {
    importing += import();
    double start = ThreadSeconds();
    if (!LoadAlone(path)) failed = true;
    loading += ThreadSeconds() - start;
    start = ThreadSeconds();
    benchmark::DoNotOptimize(vlbench::FromCharsPass(bytes));
    pass += ThreadSeconds() - start;
  }
  std::remove(path.c_str());
  if (failed || objects != long(entities)) {
    state.SkipWithError("the file did not import whole");
    return;
  }
  const double iterations = double(state.iterations());
  state.counters["objects/s"] = double(objects) * iterations / importing;
  state.counters["x_load"] = importing / loading;
  state.counters["x_from_chars"] = importing / pass;
  state.counters["ns/entity"] = importing / iterations / double(entities) * 1e9;
}
BENCHMARK(BM_ImportDxf)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// An R12 ASCII DXF of n LAYER records (with `layers`) and of n LINEs (with `lines`), the k-th
// line on the k-th layer when there are both, else on layer "0".
std::string DxfOfLayersAndLines(std::size_t n, bool layers, bool lines) {
  std::string text = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n"
                     "0\nTABLE\n2\nLAYER\n70\n" + std::to_string(layers ? n + 1 : 1) +
                     "\n0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n";
  for (std::size_t i = 0; layers && i < n; ++i)
    text += "0\nLAYER\n2\nL" + std::to_string(i) + "\n70\n0\n62\n7\n6\nCONTINUOUS\n";
  text += "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
  for (std::size_t i = 0; lines && i < n; ++i)
    text += "0\nLINE\n8\n" + (layers ? "L" + std::to_string(i) : std::string("0")) + "\n10\n" +
            std::to_string(i % 1000) + "\n20\n" + std::to_string(i / 1000) + "\n11\n" + std::to_string(i % 1000) +
            ".5\n21\n" + std::to_string(i / 1000) + "\n";
  return text + "0\nENDSEC\n0\nEOF\n";
}

// BM_ImportLayers imports, into a fresh model whose phases the layers become, a drawing of n
// layers (its table only), one of n layers with one LINE on each, and one of n LINEs on one
// layer, all in the same run: x_lines is the time of the layers over that of the lines, x_used
// that of the layers with their lines over the lines alone (names looked up by index, not by a
// walk of a table or of the phases, keep both near their share of the bytes read; they once grew
// with n). layers/s is the speed of the drawing of used layers.
void BM_ImportLayers(benchmark::State& state) {
  const std::size_t n = std::size_t(state.range(0));
  const std::string layersPath = vlbench::WriteTemporaryFile(DxfOfLayersAndLines(n, true, false), "vl-bench-layers");
  const std::string usedPath = vlbench::WriteTemporaryFile(DxfOfLayersAndLines(n, true, true), "vl-bench-used");
  const std::string linesPath = vlbench::WriteTemporaryFile(DxfOfLayersAndLines(n, false, true), "vl-bench-lines");
  if (layersPath.empty() || usedPath.empty() || linesPath.empty()) {
    state.SkipWithError("no temporary file");
    return;
  }
  bool failed = false;
  const auto import = [&](const std::string& path, long objects) {
    const FreshPhases phases;
    long made = 0;
    const double seconds = TimedImport(path, &made);
    failed = failed || made != objects;
    return seconds;
  };
  // Each once untimed, so that the timed imports find the heap grown (BM_ImportDxf).
  import(usedPath, long(n));
  import(linesPath, long(n));
  double layers = 0.0, used = 0.0, lines = 0.0;
  for (auto _ : state) {
    layers += import(layersPath, 0);
    used += import(usedPath, long(n));
    lines += import(linesPath, long(n));
  }
  for (const std::string& path : {layersPath, usedPath, linesPath}) std::remove(path.c_str());
  if (failed) {
    state.SkipWithError("a drawing did not import whole");
    return;
  }
  state.counters["x_lines"] = layers / lines;
  state.counters["x_used"] = used / lines;
  state.counters["layers/s"] = double(n) * double(state.iterations()) / used;
}
BENCHMARK(BM_ImportLayers)->Arg(40000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportLayersIntoNumberedPhases(benchmark::State& state) {
  const std::size_t n = std::size_t(state.range(0));
  const std::string usedPath = vlbench::WriteTemporaryFile(DxfOfLayersAndLines(n, true, true), "vl-bench-used");
  const std::string linesPath = vlbench::WriteTemporaryFile(DxfOfLayersAndLines(n, false, true), "vl-bench-lines");
  if (usedPath.empty() || linesPath.empty()) {
    state.SkipWithError("no temporary file");
    return;
  }
  bool failed = false;
  const auto import = [&](const std::string& path) {
    const FreshPhases phases{1, 2, 5};
    long made = 0;
    const double seconds = TimedImport(path, &made, true);
    failed = failed || made != long(n);
    return seconds;
  };
  // Each once untimed, so that the timed imports find the heap grown (BM_ImportDxf).
  import(usedPath);
  import(linesPath);
  double used = 0.0, lines = 0.0;
  for (auto _ : state) {
    used += import(usedPath);
    lines += import(linesPath);
  }
  for (const std::string& path : {usedPath, linesPath}) std::remove(path.c_str());
  if (failed) {
    state.SkipWithError("a drawing did not import whole");
    return;
  }
  state.counters["x_used"] = used / lines;
  state.counters["layers/s"] = double(n) * double(state.iterations()) / used;
}
BENCHMARK(BM_ImportLayersIntoNumberedPhases)->Arg(40000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
