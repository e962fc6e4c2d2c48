// Large models as the program runs them: each run is the program itself (velmora --headless
// SCRIPT) in a process of its own, measured whole as the system counts it when the process ends
// (the processor time of every thread, llvmpipe's included, and the largest resident set), and
// reported as ratios between runs of the same benchmark. The documents (LargeDocumentText.h) are
// 100,000 walls, each with a window opening (document 0: no names, one phase), and the plan of
// 20,000 rooms, each of four named walls with a door or a window and a named floor (document 1:
// 100,000 objects in two of four phases).
//   BM_SceneWindow  the document opened from the command line and then made a scene window
//             (Windows > New 3D Scene Window: the translation, the scene and its first picture),
//             over the same document opened alone: x_open_cpu (goal: 2 at most) and x_open_memory
//             (goal: 1.5 at most); and the peak memory of the document alone (opened, drawn, closed
//             when the program quits) over the file's size: x_file (goal: 10 at most).
//   BM_LargeModelRun  the end-to-end run of the walls (tests/e2e/large/walls.vls: the document
//             opened, drawn shaded, saved, closed, opened again, saved and closed): its peak memory
//             over the file's size, x_file.
// VELMORA_BENCH_PROGRAM names another build of the program to measure (an earlier one, say).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LargeDocumentText.h"

namespace {

namespace fs = std::filesystem;

struct Run {
  int status = -1;          // the exit status; -1 when the process did not exit by itself
  double cpuSeconds = 0.0;  // user and system time of all its threads
  double peakBytes = 0.0;   // its largest resident set
};

const char* Program() {
  const char* other = std::getenv("VELMORA_BENCH_PROGRAM");
  return other && *other ? other : VL_PROGRAM;
}

// Runs the program on the script in the folder, with the arguments after it and a configuration
// folder of its own there.
Run RunProgram(const fs::path& folder, const fs::path& script, const std::vector<std::string>& arguments) {
  std::vector<std::string> words{Program(), "--headless", script.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  const std::string config = (folder / "config").string();
  fs::create_directories(config);
  std::fflush(nullptr);
  Run run;
  const pid_t child = fork();
  if (child < 0) return run;
  if (child == 0) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // What the program says about each alert is not the benchmark's output.
    if (!std::freopen("/dev/null", "w", stderr)) _exit(126);
    if (chdir(folder.c_str()) == 0) execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  while (wait4(child, &status, 0, &usage) < 0)
    if (errno != EINTR) return run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.cpuSeconds = double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) * 1e-6 +
                   double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) * 1e-6;
  run.peakBytes = double(usage.ru_maxrss) * 1024.0;
  return run;
}

constexpr int kWallsDocument = 0, kPlanDocument = 1;

// A folder of the run's own, holding the document: large_walls.vl of n walls, or plan.vl of n
// objects (n / 5 rooms).
struct Workplace {
  Workplace(int kind, int n) {
    const char* temp = std::getenv("TMPDIR");
    folder = fs::path(temp && *temp ? temp : "/tmp") / ("velmora-bench-largerun-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "run");
    const bool plan = kind == kPlanDocument;
    document = folder / (plan ? "plan.vl" : "large_walls.vl");
    // The title of its window: the file's name and the current phase.
    title = plan ? "plan.vl - Ground floor" : "large_walls.vl - Site";
    std::ofstream(document, std::ios::binary)
        << (plan ? vltest::LargePlanText(n / 5) : vltest::LargeDocumentText(n, true));
  }
  ~Workplace() { fs::remove_all(folder); }
  fs::path Script(const char* name, const std::string& text) const {
    const fs::path path = folder / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  fs::path folder, document;
  std::string title;
};

bool Ran(benchmark::State& state, const Run& run, const char* what) {
  if (run.status == 0) return true;
  state.SkipWithError((std::string(what) + ": the program ended with status " + std::to_string(run.status)).c_str());
  return false;
}

void BM_SceneWindow(benchmark::State& state) {
  Workplace work(int(state.range(0)), int(state.range(1)));
  const std::string front = "expect front \"" + work.title + "\"\n";
  const fs::path open = work.Script("open.vls", front);
  // The scene has never been saved: quitting asks, and is told not to save it.
  const std::string document = work.document.filename().string();
  const fs::path scene = work.Script(
      "scene.vls", front + "command 10003\n" + "expect front \"" + document + " - 3D\"\n" + "answer alert 151 2\n");
  Run opened, withScene;
  for (auto _ : state) {
    opened = RunProgram(work.folder / "run", open, {work.document.string()});
    withScene = RunProgram(work.folder / "run", scene, {work.document.string()});
  }
  if (!Ran(state, opened, "the document alone") || !Ran(state, withScene, "the scene window")) return;
  state.counters["open_cpu_s"] = opened.cpuSeconds;
  state.counters["scene_cpu_s"] = withScene.cpuSeconds;
  state.counters["open_peak_MB"] = opened.peakBytes / 1048576.0;
  state.counters["scene_peak_MB"] = withScene.peakBytes / 1048576.0;
  state.counters["x_open_cpu"] = withScene.cpuSeconds / opened.cpuSeconds;
  state.counters["x_open_memory"] = withScene.peakBytes / opened.peakBytes;
  state.counters["x_file"] = opened.peakBytes / double(fs::file_size(work.document));
}
BENCHMARK(BM_SceneWindow)
    ->Args({kWallsDocument, 100000})
    ->Args({kPlanDocument, 100000})
    ->ArgNames({"document", "objects"})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

void BM_LargeModelRun(benchmark::State& state) {
  Workplace work(kWallsDocument, int(state.range(0)));
  Run run;
  for (auto _ : state) run = RunProgram(work.folder / "run", VL_LARGE_WALLS_SCRIPT, {"../large_walls.vl"});
  if (!Ran(state, run, "the large model")) return;
  state.counters["cpu_s"] = run.cpuSeconds;
  state.counters["peak_MB"] = run.peakBytes / 1048576.0;
  state.counters["x_file"] = run.peakBytes / double(fs::file_size(work.document));
}
BENCHMARK(BM_LargeModelRun)->Arg(100000)->ArgName("walls")->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
