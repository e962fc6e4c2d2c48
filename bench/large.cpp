// Large models: native documents of 10,000 and 100,000 blocks, and of as many walls that each
// hold a window opening, opened whole and saved, each beside a plain baseline over the same
// numbers in the same run, in this thread's processor time:
//   BM_Open   the whole road of opening a file (VLDocument::OpenFile: the file read, every record,
//             the model box, the material preferences, the window) over a pass of std::from_chars
//             over every number of the same bytes: x_from_chars (goal: 3 for blocks, 4 for walls).
//             Memory after open, as the allocator counts it: bytes_per_object and x_file, the
//             memory over the file's size (goal: 6); and once every object has been drawn as a
//             wireframe view of the whole model draws it (each then holds its view cache):
//             bytes_per_object_drawn and x_file_drawn.
//   BM_Save   the document's text written over a plain writer of the same numbers through
//             std::to_chars: x_to_chars (goal: 2). The text is the file opened, byte for byte.
//   BM_OpenNestedGroups  1,000 blocks each grouped with the group before it, 1,000 levels deep,
//             opened over the same blocks each in a group of its own, side by side: the same
//             records but for the nesting, x_side_by_side (goal: 3).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <charconv>
#include <cstdio>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "BenchProgram.h"
#include "LargeDocumentText.h"
#include "Memory.h"
#include "QuickDraw.h"
#include "StandardFile.h"
#include "VLUser3DObject.h"
#include "VLViewTransform.h"
#include "ViewDrawingFlags.h"

namespace {

using vlbench::ThreadSeconds;

// ---- The documents ----

std::string TempPath(const char* leaf) {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder && *folder ? folder : "/tmp") + "/velmora-bench-" + std::to_string(getpid()) + "-" + leaf;
}

// ---- Measures ----

// The bytes in use: those the allocator has handed out and not had back, less the small blocks
// freed and kept for reuse.
double HeldBytes() {
  const struct mallinfo2 info = mallinfo2();
  return double(info.uordblks) + double(info.hblkhd) - double(PortPooledFreeBytes());
}

// Hands each number of the text, as std::from_chars takes it, to each; the words are passed over.
template <class Each>
void ForEachNumber(const std::string& text, Each each) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    while (p < end && (*p == ' ' || *p == '\n' || *p == '\t')) ++p;
    double value = 0.0;
    const auto [next, error] = std::from_chars(p, end, value);
    if (error == std::errc()) {
      each(value);
      p = next;
    } else {
      while (p < end && *p != ' ' && *p != '\n' && *p != '\t') ++p;
    }
  }
}

std::vector<double> Numbers(const std::string& text) {
  std::vector<double> numbers;
  ForEachNumber(text, [&](double value) { numbers.push_back(value); });
  return numbers;
}

// The reading baseline: every number of the text through std::from_chars, summed.
double FromCharsPass(const std::string& text) {
  double sum = 0.0;
  ForEachNumber(text, [&](double value) { sum += value; });
  return sum;
}

// The writing baseline: the same numbers through std::to_chars (as %g writes them), one blank or
// line end after each, to a file.
void ToCharsWriter(const std::vector<double>& numbers, std::FILE* file) {
  char buffer[32];
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    char* end = std::to_chars(buffer, buffer + sizeof buffer - 1, numbers[i], std::chars_format::general, 6).ptr;
    *end++ = (i % 4 == 3) ? '\n' : ' ';
    std::fwrite(buffer, 1, std::size_t(end - buffer), file);
  }
}

VLDocument* Open(const std::string& path) {
  VLDocument* document = vlbench::Program::Get().NewDocument();
  SFReply reply;
  vlui::FillOpenReply(path, &reply);
  reply.fType = FourCC("TEXT");
  document->OpenFile(&reply);
  return document;
}

// Every object of the document drawn once as a wireframe view of the whole model, into a world of
// its own.
void DrawOnce(VLDocument* document) {
  constexpr SInt16 kWidth = 800, kHeight = 600;
  const Rect bounds{0, 0, kHeight, kWidth};
  GWorldPtr world = nullptr;
  if (PortNewOffscreen(&world, 32, &bounds, nullptr, nullptr, 0) != noErr) return;
  GrafPtr saved = nullptr;
  PortGetPort(&saved);
  PortSetPort(world);
  VLViewTransform view;
  view.IVLViewTransform(kWidth, kHeight);
  const double* box = document->GetModelBox();
  const Vector3d min{box[0], box[1], box[2]}, max{box[3], box[4], box[5]};
  view.InitViewsForBox(&min, &max);
  const UInt8 direct = gDirectDrawing;
  gDirectDrawing = 1;
  VLArray* objects = document->GetObjectList();
  for (long i = 1; i <= objects->GetNumItems(); ++i) static_cast<VLUser3DObject*>(objects->PointerAt(i))->Draw(&view, nullptr);
  gDirectDrawing = direct;
  PortSetPort(saved);
  PortFreeOffscreen(world);
}

std::string Saved(VLDocument* document) { return vlbench::SavedText(document, "large.vl"); }

// The document of the benchmark's arguments (objects, walls) written as the program writes it.
std::string WrittenDocument(const benchmark::State& state, std::string* path) {
  vlbench::Program::Get();
  *path = TempPath(state.range(1) ? "walls.vl" : "blocks.vl");
  {
    std::ofstream out(*path, std::ios::binary);
    out << vltest::LargeDocumentText(int(state.range(0)), state.range(1) != 0);
  }
  VLDocument* document = Open(*path);
  const std::string text = Saved(document);
  document->Close(false);
  std::ofstream(*path, std::ios::binary) << text;
  return text;
}

void BM_Open(benchmark::State& state) {
  std::string path;
  const std::string text = WrittenDocument(state, &path);
  double openSeconds = 0.0, baselineSeconds = 0.0, held = 0.0, heldDrawn = 0.0;
  for (auto _ : state) {
    malloc_trim(0);
    const double before = HeldBytes();
    const double start = ThreadSeconds();
    VLDocument* document = Open(path);
    const double opened = ThreadSeconds();
    held = HeldBytes() - before;
    benchmark::DoNotOptimize(FromCharsPass(text));
    const double done = ThreadSeconds();
    openSeconds += opened - start;
    baselineSeconds += done - opened;
    if (document->GetObjectList()->GetNumItems() != state.range(0) + 2) state.SkipWithError("the file did not open");
    DrawOnce(document);
    heldDrawn = HeldBytes() - before;
    document->Close(false);
  }
  std::remove(path.c_str());
  state.counters["x_from_chars"] = openSeconds / baselineSeconds;
  state.counters["bytes_per_object"] = held / double(state.range(0));
  state.counters["x_file"] = held / double(text.size());
  state.counters["bytes_per_object_drawn"] = heldDrawn / double(state.range(0));
  state.counters["x_file_drawn"] = heldDrawn / double(text.size());
}

void BM_Save(benchmark::State& state) {
  std::string path;
  const std::string text = WrittenDocument(state, &path);
  VLDocument* document = Open(path);
  const std::vector<double> numbers = Numbers(text);
  double saveSeconds = 0.0, baselineSeconds = 0.0;
  for (auto _ : state) {
    std::FILE* file = std::tmpfile();
    const double start = ThreadSeconds();
    document->WriteText(file, "large.vl");
    std::fflush(file);
    const double saved = ThreadSeconds();
    std::fclose(file);
    file = std::tmpfile();
    const double baselineStart = ThreadSeconds();
    ToCharsWriter(numbers, file);
    std::fflush(file);
    const double done = ThreadSeconds();
    std::fclose(file);
    saveSeconds += saved - start;
    baselineSeconds += done - baselineStart;
  }
  if (Saved(document) != text) state.SkipWithError("the saved text is not the text opened");
  document->Close(false);
  std::remove(path.c_str());
  state.counters["x_to_chars"] = saveSeconds / baselineSeconds;
}

// n blocks, each followed by a group: nested, of the block and the group before it; otherwise of
// the block alone.
std::string GroupsText(int n, bool nested) {
  std::string text = "4\n//\tgroups.vl\n\nnumPhases: 1\nPhase: Site\n1  1  1\nCurrPhase: 1\n";
  for (int i = 0; i < n; ++i) {
    const double x = (i % 100) * 5.0, y = (i / 100) * 2.0;
    text += "\nCube:\nPhase: 1\nMat: 0\nName:\nColor: 52000 48000 40000\nnumVerts: 8\n";
    vltest::BoxCorners(&text, x, y, 0, x + 2, y + 0.5, 3);
    text += vltest::kBoxTopology;
    text += "numOpenings: 0\n\nGroup:\nPrevious ";
    text += nested && i > 0 ? "2" : "1";
    text += " objects\nName: level " + std::to_string(i + 1) + "\n";
  }
  return text;
}

void BM_OpenNestedGroups(benchmark::State& state) {
  vlbench::Program::Get();
  const int n = int(state.range(0));
  const std::string nestedPath = TempPath("nested.vl"), sidePath = TempPath("side.vl");
  std::ofstream(nestedPath, std::ios::binary) << GroupsText(n, true);
  std::ofstream(sidePath, std::ios::binary) << GroupsText(n, false);
  // Each opened once first: the first open of a run sets up what every later one finds ready.
  for (const std::string& path : {nestedPath, sidePath}) Open(path)->Close(false);
  double nestedSeconds = 0.0, sideSeconds = 0.0;
  for (auto _ : state) {
    double start = ThreadSeconds();
    VLDocument* document = Open(nestedPath);
    nestedSeconds += ThreadSeconds() - start;
    // The two planes, then the outermost group.
    if (document->GetObjectList()->GetNumItems() != 3) state.SkipWithError("the nested groups did not open");
    document->Close(false);
    start = ThreadSeconds();
    document = Open(sidePath);
    sideSeconds += ThreadSeconds() - start;
    if (document->GetObjectList()->GetNumItems() != n + 2) state.SkipWithError("the groups did not open");
    document->Close(false);
  }
  std::remove(nestedPath.c_str());
  std::remove(sidePath.c_str());
  state.counters["x_side_by_side"] = nestedSeconds / sideSeconds;
}
BENCHMARK(BM_OpenNestedGroups)->Arg(1000)->ArgName("groups")->Unit(benchmark::kMillisecond)->Iterations(10);

// Arguments: objects, walls (1) or blocks (0).
void Sizes(benchmark::internal::Benchmark* b) {
  for (int walls : {0, 1})
    for (int n : {10000, 100000}) b->Args({n, walls});
  b->ArgNames({"objects", "walls"})->Unit(benchmark::kMillisecond)->Iterations(3);
}
BENCHMARK(BM_Open)->Apply(Sizes);
BENCHMARK(BM_Save)->Apply(Sizes);

}  // namespace
