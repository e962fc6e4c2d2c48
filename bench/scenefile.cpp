// The scene model file on the town's 100,008 triangles (8,334 boxes, each its own triangle mesh,
// as the translation gives one mesh an object), in this thread's processor time:
//   BM_ReadModelBinary  ReadModel of the binary file beside a plain pass over the same bytes (a
//             loop summing its 32-bit words: x_plain, goal 2 at most) and beside a bare loop of
//             Q3File_ReadObject over the same file (x_bare, goal 1.5 at most);
//   BM_ReadModelText    the same for the text file, reported beside the binary one;
//   BM_WriteModel       WriteModel in each form, beside the bare submit loop of the same objects.
// Every file is read from and written to memory, so that the disk does not enter the figures.
//   BM_SavePeak  the memory a scene's save takes at its peak: eight towns (66,672 meshes) saved in
//             each form to a file through its descriptor, as the scene document saves, in a process
//             of its own; the largest resident set during the save over the one holding the scene
//             before it, in MB (save_MB) and over the file's size (x_file: the body once in the
//             writer and once in the file's buffer make 2).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "BenchMemory.h"
#include "BenchTown.h"
#include "Q3.h"
#include "elements/D3CustomElements.h"
#include "elements/D4CustomAttributes.h"
#include "file/D3ModelFile.h"

namespace {

using vlbench::ThreadSeconds;

struct Library {
  Library() {
    Q3Initialize();
    D4RegisterAllCustomAttributes();
    D3RegisterAllCustomElements();
    D3MovieSequenceClass::Register();
  }
  ~Library() {
    D3MovieSequenceClass::Unregister();
    D3UnregisterAllCustomElements();
    D4UnregisterAllCustomAttributes();
    Q3Exit();
  }
};

// The town as one triangle mesh a box, each box's 24 corners and 12 triangles.
void AddTown(D3Model& model) {
  vlbench::Town town = vlbench::MakeTown();
  constexpr std::size_t kCorners = 24, kIndices = 36;
  for (int b = 0; b < vlbench::kBoxes; ++b) {
    vlbench::Town box;
    box.points.assign(town.points.begin() + long(b * kCorners), town.points.begin() + long((b + 1) * kCorners));
    box.normals.assign(town.normals.begin() + long(b * kCorners), town.normals.begin() + long((b + 1) * kCorners));
    for (std::size_t i = 0; i < kIndices; ++i) box.indices.push_back(town.indices[b * kIndices + i] - TQ3Uns32(b * kCorners));
    model.AddObject(std::make_unique<D3Object>(vlbench::TriMeshOf(box)));
  }
}

struct MemoryFile {
  TQ3Object storage;
  TQ3Object file = Q3File_New();
  explicit MemoryFile(const std::string* bytes)
      : storage(bytes ? Q3MemoryStorage_New(reinterpret_cast<const unsigned char*>(bytes->data()), TQ3Uns32(bytes->size()))
                      : Q3MemoryStorage_New(nullptr, 0)) {
    Q3File_SetStorage(file, storage);
  }
  ~MemoryFile() {
    Q3Object_Dispose(file);
    Q3Object_Dispose(storage);
  }
  std::string Bytes() const {
    unsigned char* buffer = nullptr;
    TQ3Uns32 size = 0, capacity = 0;
    Q3MemoryStorage_GetBuffer(storage, &buffer, &size, &capacity);
    return std::string(reinterpret_cast<const char*>(buffer), size);
  }
};

std::string WriteTown(D3Model& model, TQ3FileMode mode) {
  MemoryFile out(nullptr);
  Q3File_OpenWrite(out.file, mode);
  D3ModelFile::WriteModel(model, out.file, nullptr);
  Q3File_Close(out.file);
  return out.Bytes();
}

std::uint32_t SumWords(const std::string& bytes) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    std::uint32_t word;
    std::memcpy(&word, bytes.data() + i, 4);
    sum += word;
  }
  return sum;
}

double ReadModelOnce(const std::string& bytes) {
  D3Model model(nullptr, nullptr, nullptr);
  MemoryFile in(&bytes);
  const double start = ThreadSeconds();
  Q3File_OpenRead(in.file, nullptr);
  D3ModelFile::ReadModel(model, in.file);
  Q3File_Close(in.file);
  return ThreadSeconds() - start;
}

double ReadObjectsOnce(const std::string& bytes) {
  MemoryFile in(&bytes);
  const double start = ThreadSeconds();
  Q3File_OpenRead(in.file, nullptr);
  std::vector<TQ3Object> objects;
  while (!Q3File_IsEndOfFile(in.file)) {
    TQ3Object object = Q3File_ReadObject(in.file);
    if (!object) break;
    objects.push_back(object);
  }
  Q3File_Close(in.file);
  const double elapsed = ThreadSeconds() - start;
  for (TQ3Object object : objects) Q3Object_Dispose(object);
  return elapsed;
}

void ReadModelAgainstBaselines(benchmark::State& state, TQ3FileMode mode) {
  Library library;
  std::string bytes;
  {
    D3Model model(nullptr, nullptr, nullptr);
    AddTown(model);
    bytes = WriteTown(model, mode);
  }
  double read = 0, plain = 0, bare = 0;
  volatile std::uint32_t sink = 0;
  // Warmed first, so that neither side pays alone for the memory the process takes on the way.
  for (int warm = 0; warm < 3; ++warm) {
    ReadModelOnce(bytes);
    ReadObjectsOnce(bytes);
  }
  for (auto _ : state) {
    read += ReadModelOnce(bytes);
    bare += ReadObjectsOnce(bytes);
    const double start = ThreadSeconds();
    sink = sink + SumWords(bytes);
    plain += ThreadSeconds() - start;
  }
  const double n = double(state.iterations());
  state.counters["read_ms"] = 1000 * read / n;
  state.counters["bare_ms"] = 1000 * bare / n;
  state.counters["plain_ms"] = 1000 * plain / n;
  state.counters["x_bare"] = read / bare;
  state.counters["x_plain"] = read / plain;
  state.counters["bytes"] = double(bytes.size());
}

void BM_ReadModelBinary(benchmark::State& state) { ReadModelAgainstBaselines(state, kQ3FileModeNormal); }
void BM_ReadModelText(benchmark::State& state) { ReadModelAgainstBaselines(state, kQ3FileModeText); }

void BM_WriteModel(benchmark::State& state) {
  Library library;
  const TQ3FileMode mode = state.range(0) ? kQ3FileModeText : kQ3FileModeNormal;
  D3Model model(nullptr, nullptr, nullptr);
  AddTown(model);
  double write = 0, bare = 0;
  for (auto _ : state) {
    double start = ThreadSeconds();
    const std::string bytes = WriteTown(model, mode);
    write += ThreadSeconds() - start;
    MemoryFile out(nullptr);
    TQ3Object view = Q3View_New();
    start = ThreadSeconds();
    Q3File_OpenWrite(out.file, mode);
    Q3View_StartWriting(view, out.file);
    Q3Object_Submit(model.Objects(), view);
    Q3View_EndWriting(view);
    Q3File_Close(out.file);
    bare += ThreadSeconds() - start;
    Q3Object_Dispose(view);
  }
  state.counters["write_ms"] = 1000 * write / double(state.iterations());
  state.counters["x_bare"] = write / bare;
}

using vlbench::StatusBytes;

struct SavePeak {
  double held = 0, peak = 0, file = 0;  // bytes; file 0 when the save failed
};

// In a process of its own, so that no memory an earlier run gave back is taken again: the towns
// held, the peak reset to what is resident, the save, the peak.
SavePeak MeasureSave(TQ3FileMode mode) {
  SavePeak result;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return result;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    SavePeak measured;
    {
      Library library;
      D3Model model(nullptr, nullptr, nullptr);
      for (int town = 0; town < 8; ++town) AddTown(model);
      char path[] = "/tmp/vl-bench-save-XXXXXX";
      const int fd = mkstemp(path);
      measured.held = StatusBytes("VmRSS");
      std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from what is resident
      TQ3Object storage = Q3Win32Storage_New(fd);
      TQ3Object file = Q3File_New();
      Q3File_SetStorage(file, storage);
      bool saved = fd >= 0 && Q3File_OpenWrite(file, mode) == kQ3Success;
      try {
        if (saved) D3ModelFile::WriteModel(model, file, nullptr);
      } catch (...) {
        saved = false;
      }
      saved = Q3File_Close(file) == kQ3Success && saved;
      measured.peak = StatusBytes("VmHWM");
      measured.file = saved ? double(lseek(fd, 0, SEEK_END)) : 0.0;
      Q3Object_Dispose(file);
      Q3Object_Dispose(storage);
      close(fd);
      unlink(path);
    }
    const bool sent = write(pipeEnds[1], &measured, sizeof measured) == ssize_t(sizeof measured);
    _exit(sent ? 0 : 1);
  }
  close(pipeEnds[1]);
  if (child > 0) {
    if (read(pipeEnds[0], &result, sizeof result) != ssize_t(sizeof result)) result = SavePeak{};
    waitpid(child, nullptr, 0);
  }
  close(pipeEnds[0]);
  return result;
}

void BM_SavePeak(benchmark::State& state) {
  const TQ3FileMode mode = state.range(0) ? kQ3FileModeText : kQ3FileModeNormal;
  SavePeak run;
  for (auto _ : state) run = MeasureSave(mode);
  if (run.file <= 0) {
    state.SkipWithError("the scene could not be saved");
    return;
  }
  state.counters["held_MB"] = run.held / 1048576.0;
  state.counters["save_MB"] = (run.peak - run.held) / 1048576.0;
  state.counters["file_MB"] = run.file / 1048576.0;
  state.counters["x_file"] = (run.peak - run.held) / run.file;
}

}  // namespace

BENCHMARK(BM_ReadModelBinary)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReadModelText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteModel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SavePeak)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
