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
#include <benchmark/benchmark.h>

#include <cstdio>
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

void BM_ImportDxf(benchmark::State& state) {
  const std::size_t entities = std::size_t(state.range(0));
  const std::string bytes = vlbench::DxfOfEntities(entities);
  const std::string path = vlbench::WriteTemporaryFile(bytes, "vl-bench-import");
  if (path.empty()) {
    state.SkipWithError("no temporary file");
    return;
  }
  VLIndexedCluster phases(long(sizeof(PhaseRecord)));
  PhaseRecord shown;
  shown.name[0] = 1;
  shown.name[1] = '0';
  phases.Append(&shown, 1);
  gCurrentPhases = &phases;
  double importing = 0.0, loading = 0.0, pass = 0.0;
  long objects = 0;
  bool failed = false;
  // Imports the file into a new list (as a document's object list grows), its objects disposed
  // of after; the seconds the import took.
  const auto import = [&] {
    VLArray made(VLArray::kPointerSize);
    made.SetBlockSize(50);
    const double start = ThreadSeconds();
    try {
      DXFImporter importer(path.c_str());
      importer.importScale = 1.0;
      importer.ReadEntities(&made);
    } catch (...) {
      failed = true;
    }
    const double seconds = ThreadSeconds() - start;
    objects = made.GetNumItems();
    for (long i = 1; i <= made.GetNumItems(); ++i) static_cast<VLUser3DObject*>(made.PointerAt(i))->Dispose();
    return seconds;
  };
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
  gCurrentPhases = nullptr;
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

}  // namespace
