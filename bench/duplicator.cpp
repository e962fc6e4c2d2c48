// The document's duplicator on polyhedra, in this thread's processor time, each beside a baseline
// in the same run:
// - one duplicate of polyhedra of 100, 1,000 and 10,000 faces: the counter x_per_face is the time
//   per face at 10,000 faces over the time per face at 100 (linear when about 1);
// - a linear array of 1,000 copies of a 100-face polyhedron beside a plain loop of 1,000 MakeCopy
//   calls on the same object: the counter x_makecopy is the array's time over the loop's.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchClock.h"
#include "BenchProgram.h"
#include "CDuplicator.h"
#include "CPolyhedron.h"

namespace {

// A band of two rows of faces/2 + 1 points round a circle: faces quadrilaterals.
CPolyhedron* Polyhedron(int faces) {
  const int n = faces / 2 + 1;
  std::vector<Vector3d> points;
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < n; ++i) points.push_back({double(i), double(i % 7), double(row)});
  auto* polyhedron = new CPolyhedron;
  polyhedron->InitStorage();
  polyhedron->BuildMesh(2, SInt16(n), points.data(), 0);
  polyhedron->SetPhase(1);
  return polyhedron;
}

// Seconds per duplicate of the polyhedron, over enough repetitions.
double DuplicateSeconds(CDuplicator* duplicator, VLUser3DObject* object, int repetitions) {
  double seconds = 0.0;
  for (int i = 0; i < repetitions; ++i) {
    VLUser3DObject* copy = nullptr;
    const double start = vlbench::ThreadSeconds();
    duplicator->Duplicate(object, &copy);
    seconds += vlbench::ThreadSeconds() - start;
    copy->Deselect();
    copy->Dispose();
  }
  return seconds / repetitions;
}

void BM_DuplicatePerFace(benchmark::State& state) {
  VLDocument* document = vlbench::Program::Get().NewDocument();
  CPolyhedron* small = Polyhedron(100);
  CPolyhedron* large = Polyhedron(10000);
  if (small->faceCount != 100 || large->faceCount != 10000) state.SkipWithError("the polyhedra are not as asked");
  double smallSeconds = 0.0, largeSeconds = 0.0;
  for (auto _ : state) {
    smallSeconds += DuplicateSeconds(document->GetDuplicator(), small, 100);
    largeSeconds += DuplicateSeconds(document->GetDuplicator(), large, 1);
  }
  state.counters["x_per_face"] = (largeSeconds / 10000.0) / (smallSeconds / 100.0);
  small->Dispose();
  large->Dispose();
  document->Dispose();
}

void BM_DuplicateFaces(benchmark::State& state) {
  VLDocument* document = vlbench::Program::Get().NewDocument();
  CPolyhedron* polyhedron = Polyhedron(int(state.range(0)));
  double seconds = 0.0;
  for (auto _ : state) seconds += DuplicateSeconds(document->GetDuplicator(), polyhedron, 1);
  state.counters["ns/face"] = seconds * 1e9 / double(state.iterations()) / double(state.range(0));
  polyhedron->Dispose();
  document->Dispose();
}

void BM_LinearArray(benchmark::State& state) {
  VLDocument* document = vlbench::Program::Get().NewDocument();
  CDuplicator* duplicator = document->GetDuplicator();
  CPolyhedron* polyhedron = Polyhedron(100);
  document->GetObjectList()->AppendPointer(polyhedron);
  const int copies = int(state.range(0));
  duplicator->SetCount(SInt16(copies));
  duplicator->SetLinearOffset({0.0, 0.0, 2.0});
  double arraySeconds = 0.0, plainSeconds = 0.0;
  for (auto _ : state) {
    VLArray* made = nullptr;
    double start = vlbench::ThreadSeconds();
    const Boolean done = duplicator->LinearArray(polyhedron, &made);
    arraySeconds += vlbench::ThreadSeconds() - start;
    if (!done || made->GetNumItems() != copies) state.SkipWithError("the array was not made");
    state.PauseTiming();
    for (long i = made->GetNumItems(); i >= 1; --i) {
      auto* copy = static_cast<VLUser3DObject*>(made->PointerAt(i));
      copy->Deselect();
      document->GetObjectList()->Remove(copy);
      copy->Dispose();
    }
    delete made;
    state.ResumeTiming();

    std::vector<VLUser3DObject*> plain;
    start = vlbench::ThreadSeconds();
    for (int i = 0; i < copies; ++i) plain.push_back(polyhedron->MakeCopy(new CPolyhedron));
    plainSeconds += vlbench::ThreadSeconds() - start;
    for (VLUser3DObject* copy : plain) copy->Dispose();
  }
  state.counters["x_makecopy"] = arraySeconds / plainSeconds;
  document->Dispose();
}

BENCHMARK(BM_DuplicatePerFace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DuplicateFaces)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinearArray)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
