// Model operations on many objects, each beside a plain baseline over the same data in the same
// run, in this thread's processor time:
// - the DXF faces of 10,000 blocks (WriteDXFFaces) beside std::fprintf of the same groups and
//   numbers (the counter x_fprintf: how many times the baseline's time the writers take).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchClock.h"
#include "PhaseRecord.h"
#include "VLCube.h"
#include "VLIndexedCluster.h"

namespace {

// Phase 1, shown, named, as the active document's.
struct ShownPhase {
  ShownPhase() : phases(long(sizeof(PhaseRecord))) {
    PhaseRecord shown{1, 1, {}};
    shown.name[0] = 6;
    std::copy_n("Ground", 6, shown.name + 1);
    phases.Append(&shown, 1);
    gCurrentPhases = &phases;
  }
  ~ShownPhase() { gCurrentPhases = nullptr; }
  VLIndexedCluster phases;
};

std::vector<VLCube*> Blocks(int n) {
  std::vector<VLCube*> blocks;
  for (int i = 0; i < n; ++i) {
    auto* cube = new VLCube;
    const double x = (i % 100) * 3.0, y = (i / 100) * 2.0;
    Vector3d corners[8];
    for (int k = 0; k < 8; ++k)
      corners[k] = {x + ((k == 1 || k == 2 || k == 5 || k == 6) ? 2.0 : 0.0), y + (k % 4 >= 2 ? 0.5 : 0.0),
                    k >= 4 ? 3.0 : 0.0};
    cube->SetCorners(corners);
    cube->SetPhase(1);
    blocks.push_back(cube);
  }
  return blocks;
}

// The baseline: the same entities, one std::fprintf per group.
void PlainFaces(std::FILE* file, VLUser3DObject* object) {
  object->SetArrayPointers();
  for (SInt16 f = 0; f < object->faceCount; ++f) {
    const SInt16* loop = LoopEntries(object->faces[f]);
    std::fprintf(file, "0\n3DFACE\n8\n%s\n70\n15\n", "GROUND");
    for (int k = 0; k < 4; ++k) {
      const Vector3d& p = object->vertices[loop[k < object->faces[f].loopCount ? k : 2]];
      std::fprintf(file, "%d\n%5.3f\n", 10 + k, p.x * 12.0);
      std::fprintf(file, "%d\n%5.3f\n", 20 + k, p.y * -12.0);
      std::fprintf(file, "%d\n%5.3f\n", 30 + k, p.z * 12.0);
    }
  }
}

void BM_DxfFacesOfBlocks(benchmark::State& state) {
  ShownPhase phase;
  const std::vector<VLCube*> blocks = Blocks(int(state.range(0)));
  std::FILE* sink = std::fopen("/dev/null", "w");
  double writers = 0.0, plain = 0.0;
  for (auto _ : state) {
    const double start = vlbench::ThreadSeconds();
    for (VLCube* block : blocks) block->WriteDXFFaces(sink);
    const double written = vlbench::ThreadSeconds();
    for (VLCube* block : blocks) PlainFaces(sink, block);
    const double done = vlbench::ThreadSeconds();
    writers += written - start;
    plain += done - written;
  }
  std::fclose(sink);
  for (VLCube* block : blocks) block->Dispose();
  state.counters["x_fprintf"] = writers / plain;
}

BENCHMARK(BM_DxfFacesOfBlocks)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
