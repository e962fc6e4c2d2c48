// Model operations on many objects, each beside a plain baseline over the same data in the same
// run, in this thread's processor time:
// - the DXF faces of 10,000 blocks (WriteDXFFaces) beside std::fprintf of the same groups and
//   numbers (the counter x_fprintf: how many times the baseline's time the writers take);
// - a closed extrusion of 100, 1,000 and 10,000 sides cut through the middle by a plane along
//   its height (TrimWith), beside a MakeCopy of the same object (the counter x_makecopy), and
//   the time per face at 10,000 sides over that at 100 (the counter x_per_face).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchClock.h"
#include "CTrimmer.h"
#include "Memory.h"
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

// A closed prism over a regular polygon of n sides round the origin, faces pointing out.
VLUser3DObject* Extrusion(int n) {
  auto* prism = new VLUser3DObject;
  prism->AllocateStorage(SInt16(2 * n), SInt16(2 * n), SInt16(3 * n), SInt16(n + 2));
  prism->SetArrayPointers();
  for (int i = 0; i < n; ++i) {
    const double a = -2.0 * 3.141592653589793 * i / n;
    prism->vertices[i] = {std::cos(a), std::sin(a), 0.0};
    prism->vertices[n + i] = {std::cos(a), std::sin(a), 3.0};
    prism->edges[i] = {SInt16(i), SInt16((i + 1) % n)};
    prism->edges[n + i] = {SInt16(n + i), SInt16(n + (i + 1) % n)};
    prism->edges[2 * n + i] = {SInt16(i), SInt16(n + i)};
  }
  const auto loop = [&](SInt16 face, std::vector<SInt16> entries) {
    Handle block = PortHandleFromBytes(entries.data(), Size(entries.size() * sizeof(SInt16)));
    prism->SetArrayPointers();
    prism->faces[face].loop = block;
    prism->faces[face].loopCount = SInt16(entries.size());
  };
  for (int i = 0; i < n; ++i) {
    const SInt16 j = SInt16((i + 1) % n);
    loop(SInt16(i), {SInt16(i), SInt16(n + i), SInt16(n + j), j});
  }
  std::vector<SInt16> top, bottom;
  for (int i = n - 1; i >= 0; --i) top.push_back(SInt16(n + i));
  for (int i = 0; i < n; ++i) bottom.push_back(SInt16(i));
  loop(SInt16(n), top);
  loop(SInt16(n + 1), bottom);
  prism->vertexCount = SInt16(2 * n);
  prism->edgeCount = SInt16(3 * n);
  prism->faceCount = SInt16(n + 2);
  prism->CalcFacePlanes();
  prism->OrientFaces();
  prism->SetPhase(1);
  return prism;
}

// Seconds for a cut of the object through the middle, the pieces disposed afterwards.
double TrimSeconds(VLUser3DObject* object) {
  CTrimmer trimmer;
  const Vector3d across{1.0, 0.0, 0.0};
  trimmer.SetPlane(&across, 0.0);
  VLArray front(VLArray::kPointerSize), back(VLArray::kPointerSize);
  const double start = vlbench::ThreadSeconds();
  object->TrimWith(&trimmer, &front, &back);
  const double seconds = vlbench::ThreadSeconds() - start;
  for (VLArray* list : {&front, &back})
    for (long i = 1; i <= list->GetNumItems(); ++i) static_cast<VLUser3DObject*>(list->PointerAt(i))->Dispose();
  return seconds;
}

double CopySeconds(VLUser3DObject* object) {
  const double start = vlbench::ThreadSeconds();
  VLUser3DObject* copy = object->MakeCopy(nullptr);
  const double seconds = vlbench::ThreadSeconds() - start;
  copy->Dispose();
  return seconds;
}

void BM_TrimExtrusion(benchmark::State& state) {
  ShownPhase phase;
  VLUser3DObject* object = Extrusion(int(state.range(0)));
  double trim = 0.0, copy = 0.0;
  for (auto _ : state) {
    trim += TrimSeconds(object);
    copy += CopySeconds(object);
  }
  state.counters["x_makecopy"] = trim / copy;
  state.counters["us/face"] = trim * 1e6 / double(state.iterations()) / double(object->faceCount);
  object->Dispose();
}

void BM_TrimPerFace(benchmark::State& state) {
  ShownPhase phase;
  VLUser3DObject* small = Extrusion(100);
  VLUser3DObject* large = Extrusion(10000);
  double smallSeconds = 0.0, largeSeconds = 0.0;
  for (auto _ : state) {
    for (int i = 0; i < 20; ++i) smallSeconds += TrimSeconds(small) / 20;
    largeSeconds += TrimSeconds(large);
  }
  state.counters["x_per_face"] = (largeSeconds / large->faceCount) / (smallSeconds / small->faceCount);
  small->Dispose();
  large->Dispose();
}

BENCHMARK(BM_TrimExtrusion)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrimPerFace)->Unit(benchmark::kMillisecond);

}  // namespace
