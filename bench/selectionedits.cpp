// Edits that take out, put back or regroup a whole selection of blocks, each timed on a model
// of n and of 4n blocks in the same run (n of 10,000 and 40,000), in this thread's processor
// time. The counter x_4n is the time at 4n over the time at n: about 4 when the edit is linear in
// the number of objects, about 16 when it is quadratic. ns/object is the time per object at 4n,
// about the same for both n when linear.
// - RefusedArray: a linear array of two copies of each block refused by a failure at the last
//   block, so that every copy made so far is taken back;
// - ArrayUndo: the Undo of a linear array of two copies of each block;
// - Paste: a Paste of the copied blocks in place of their selection;
// - Group: the selected blocks made into one group, and GroupUndo its Undo;
// - ClickDeselect and MarqueeDeselect: every block of a document's window deselected by a click,
//   and by a rubber band, on empty space in its view;
// - PaletteNoneSelected and PaletteLastSelected: 1,000 updates of the tool palette's icons, as
//   each event makes one, with no block selected and with only the last one; about 1 when the
//   update does not go over the objects.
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
#include "VLToolPalette.h"
#include "pane/VLViewPane.h"
#include "tasks/CGroupTask.h"
#include "tasks/CLinearDupTask.h"

namespace {

// The program with the tool palette and one new document in a window, made once for the run:
// the clicks and the palette need its view pane. The other edits use documents of their own.
vlbench::WindowedProgram& Windowed() {
  static const bool palette = (InstallToolPalette(), true);
  static vlbench::WindowedProgram program;
  (void)palette;
  return program;
}

// Puts n selected blocks in rows into the document, its lists the current ones.
void AddSelectedBlocks(VLDocument* document, int n) {
  gCurrentObjectList = document->GetObjectList();
  gCurrentSelection = document->GetSelectionList();
  // Phase 1 shown and selectable, as a new file's first phase.
  if (gCurrentPhases->GetNumItems() == 0) {
    PhaseRecord phase;
    phase.visible = phase.selectable = 1;
    gCurrentPhases->Append(&phase, 1);
  }
  gCurrentPhase = 1;
  for (int i = 0; i < n; ++i) {
    VLCube* cube = vlbench::BlockInRows(i);
    cube->SetPhase(1);
    document->GetObjectList()->AppendPointer(cube);
    cube->Select();
  }
}

// A document of n selected blocks in rows without a window, its lists the current ones.
VLDocument* DocumentOfBlocks(int n) {
  vlbench::WindowedProgram& program = Windowed();
  auto* document = static_cast<VLDocument*>(gNativeDocumentMaker());
  document->InitNewDocument(program.app, true, 0);
  AddSelectedBlocks(document, n);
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

// The time of `timed` at n and at 4n, each made ready by `seconds`.
using SizedEdit = double (*)(int n, const Timed& timed, benchmark::State& state);
void Report(benchmark::State& state, const Timed& timed, SizedEdit seconds = EditSeconds) {
  const int n = int(state.range(0));
  double small = 0.0, large = 0.0;
  for (auto _ : state) {
    small += seconds(n, timed, state);
    large += seconds(4 * n, timed, state);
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

// The window's document filled with n selected blocks for `timed`, and emptied again.
double WindowedEditSeconds(int n, const Timed& timed, benchmark::State& state) {
  vlbench::WindowedProgram& program = Windowed();
  if (!program.document || !gToolPalette) {
    state.SkipWithError("no window or no tool palette");
    return 1.0;
  }
  AddSelectedBlocks(program.document, n);
  program.pane->MarkObjectsChanged();
  Stopwatch watch;
  timed(program.document, watch, state);
  DeselectEach(program.document->GetObjectList(), 1);
  DisposeObjectsAfter(program.document->GetObjectList(), VLDocument::kFirstModelObject - 1);
  return watch.seconds;
}

void ReportWindowed(benchmark::State& state, const Timed& timed) { Report(state, timed, WindowedEditSeconds); }

// A point of the pane far from the blocks, which lie at the model's origin and beyond.
constexpr Point kEmptySpace{2, 2};

void BM_ClickDeselect(benchmark::State& state) {
  ReportWindowed(state, [](VLDocument* document, Stopwatch& watch, benchmark::State& state) {
    VLUser3DObject* picked = nullptr;
    watch.Begin();
    Windowed().pane->SelectAtPoint(kEmptySpace, 0, &picked);
    watch.End();
    if (document->GetSelectionList()->GetNumItems() > (picked ? 1 : 0)) state.SkipWithError("not deselected");
  });
}

void BM_MarqueeDeselect(benchmark::State& state) {
  ReportWindowed(state, [](VLDocument* document, Stopwatch& watch, benchmark::State& state) {
    // No button is down: the band is the press's point alone.
    watch.Begin();
    Windowed().pane->SelectByRectangle(kEmptySpace, 0, 0);
    watch.End();
    if (document->GetSelectionList()->GetNumItems() > 1) state.SkipWithError("not deselected");
  });
}

constexpr int kPaletteUpdates = 1000;

// The palette's updates with the blocks selected as `select` leaves them.
Timed PaletteUpdates(void (*select)(VLArray* objects)) {
  return [select](VLDocument* document, Stopwatch& watch, benchmark::State&) {
    VLArray* objects = document->GetObjectList();
    DeselectEach(objects, 1);
    select(objects);
    watch.Begin();
    for (int i = 0; i < kPaletteUpdates; ++i) gToolPalette->UpdateIcons();
    watch.End();
  };
}

void BM_PaletteNoneSelected(benchmark::State& state) {
  ReportWindowed(state, PaletteUpdates([](VLArray*) {}));
}

void SelectLast(VLArray* objects) {
  static_cast<VLUser3DObject*>(objects->PointerAt(objects->GetNumItems()))->Select();
}

void BM_PaletteLastSelected(benchmark::State& state) { ReportWindowed(state, PaletteUpdates(SelectLast)); }

}  // namespace

BENCHMARK(BM_RefusedArray)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ArrayUndo)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Paste)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Group)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GroupUndo)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ClickDeselect)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MarqueeDeselect)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PaletteNoneSelected)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PaletteLastSelected)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);
