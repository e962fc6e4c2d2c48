// Edits that take out, put back or regroup a whole selection of blocks, each timed on a model
// of n and of 4n blocks in the same run (n of 10,000 and 40,000), in this thread's processor
// time. The counter x_4n is the time at 4n over the time at n: about 4 when the edit is linear in
// the number of objects, about 16 when it is quadratic. ns/object is the time per object at 4n,
// about the same for both n when linear.
// - RefusedArray: a linear array of two copies of each block refused by a failure at the last
//   block, so that every copy made so far is taken back;
// - ArrayUndo: the Undo of a linear array of two copies of each block;
// - Paste: a Paste of the copied blocks in place of their selection;
// - Group: the selected blocks made into one group, and GroupUndo its Undo.
#include <benchmark/benchmark.h>

#include <functional>

#include "BenchBlocks.h"
#include "BenchClock.h"
#include "BenchProgram.h"
#include "CDuplicator.h"
#include "CException.h"
#include "Commands.h"
#include "DETException.h"
#include "ObjectList.h"
#include "PhaseRecord.h"
#include "Selection.h"
#include "VLCube.h"
#include "tasks/CGroupTask.h"
#include "tasks/CLinearDupTask.h"

namespace {

// A document of n selected blocks in rows, its lists the current ones.
VLDocument* DocumentOfBlocks(int n) {
  VLDocument* document = vlbench::Program::Get().NewDocument();
  gCurrentObjectList = document->GetObjectList();
  gCurrentSelection = document->GetSelectionList();
  // Phase 1 shown and selectable, as a new file's first phase.
  PhaseRecord phase;
  phase.visible = phase.selectable = 1;
  gCurrentPhases->Append(&phase, 1);
  gCurrentPhase = 1;
  for (int i = 0; i < n; ++i) {
    VLCube* cube = vlbench::BlockInRows(i);
    cube->SetPhase(1);
    document->GetObjectList()->AppendPointer(cube);
    cube->Select();
  }
  return document;
}

// A linear array whose last block fails as memory running out would: every copy made before it
// is taken back.
class RefusedLateArray : public CLinearDupTask {
 public:
  void Do() override {
    long left = gCurrentSelection->GetNumItems();
    ReplaceSelection([&](VLUser3DObject* object, VLArray** made) {
      if (--left == 0) ThrowError(kDEErrorNotEnoughMemory, Str255("RefusedLateArray"));
      return itsDuplicator->LinearArray(object, made);
    });
  }
};

void ArrayOfTwo(CDuplicator* duplicator) {
  duplicator->SetCount(2);
  duplicator->SetLinearOffset({0.0, 0.0, 4.0});
}

// Times the edit of `timed` between its calls to Begin and End.
struct Stopwatch {
  double start = 0.0, seconds = 0.0;
  void Begin() { start = vlbench::ThreadSeconds(); }
  void End() { seconds = vlbench::ThreadSeconds() - start; }
};
using Timed = std::function<void(VLDocument*, Stopwatch&, benchmark::State&)>;

double EditSeconds(int n, const Timed& timed, benchmark::State& state) {
  VLDocument* document = DocumentOfBlocks(n);
  Stopwatch watch;
  timed(document, watch, state);
  document->Dispose();
  return watch.seconds;
}

void Report(benchmark::State& state, const Timed& timed) {
  const int n = int(state.range(0));
  double small = 0.0, large = 0.0;
  for (auto _ : state) {
    small += EditSeconds(n, timed, state);
    large += EditSeconds(4 * n, timed, state);
  }
  state.counters["x_4n"] = large / small;
  state.counters["ns/object"] = large * 1e9 / double(state.iterations()) / double(4 * n);
}

void BM_RefusedArray(benchmark::State& state) {
  Report(state, [](VLDocument* document, Stopwatch& watch, benchmark::State& state) {
    ArrayOfTwo(document->GetDuplicator());
    RefusedLateArray task;
    task.Init(CLinearDupTask::kLinearArrayName);
    task.SetDuplicator(document->GetDuplicator());
    const long before = gCurrentObjectList->GetNumItems();
    bool refused = false;
    watch.Begin();
    try {
      task.Do();
    } catch (const CException&) {
      refused = true;
    }
    watch.End();
    if (!refused || gCurrentObjectList->GetNumItems() != before) state.SkipWithError("the array was not refused");
  });
}

void BM_ArrayUndo(benchmark::State& state) {
  Report(state, [](VLDocument* document, Stopwatch& watch, benchmark::State& state) {
    ArrayOfTwo(document->GetDuplicator());
    CLinearDupTask task;
    task.Init(CLinearDupTask::kLinearArrayName);
    task.SetDuplicator(document->GetDuplicator());
    task.Do();
    const long made = gCurrentObjectList->GetNumItems();
    watch.Begin();
    task.Undo();
    watch.End();
    if (gCurrentObjectList->GetNumItems() >= made) state.SkipWithError("the array was not undone");
  });
}

void BM_Paste(benchmark::State& state) {
  Report(state, [](VLDocument* document, Stopwatch& watch, benchmark::State& state) {
    document->DoCommand(cmdCopy);
    const long before = gCurrentObjectList->GetNumItems();
    watch.Begin();
    document->Paste();
    watch.End();
    if (gCurrentObjectList->GetNumItems() != 2 * before - 2) state.SkipWithError("nothing was pasted");
  });
}

void BM_Group(benchmark::State& state) {
  Report(state, [](VLDocument*, Stopwatch& watch, benchmark::State& state) {
    CGroupTask task;
    watch.Begin();
    task.IGroupTask(CGroupTask::kGroupName);
    task.Do();
    watch.End();
    if (gCurrentObjectList->GetNumItems() != 3) state.SkipWithError("the blocks were not grouped");
  });
}

void BM_GroupUndo(benchmark::State& state) {
  Report(state, [](VLDocument*, Stopwatch& watch, benchmark::State& state) {
    CGroupTask task;
    task.IGroupTask(CGroupTask::kGroupName);
    task.Do();
    watch.Begin();
    task.Undo();
    watch.End();
    if (gCurrentObjectList->GetNumItems() == 3) state.SkipWithError("the group was not undone");
  });
}

}  // namespace

BENCHMARK(BM_RefusedArray)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ArrayUndo)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Paste)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Group)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GroupUndo)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);
