// The readers of whole text files, each beside a plain pass over the same bytes in the same run,
// all in this thread's processor time.
//
// BM_ReadTextFile reads a file of n MB whole (ReadTextFile): MB/s is its speed, x_plain_read its
// time over a plain read() of the file into a buffer made for it (not zeroed), room_per_byte the room its text
// takes for each byte of the file (1.0: no piece grew it past the file's size).
// BM_ImportTextRecords reads a text of n block records, each with an opening, into a fresh object
// list (Import Text Records' reader): records/s is its speed, x_line_split its time over a plain
// split of the same text into lines, x_count the time of the count made before anything is
// (TextRecordReader::Count) over the same split.
// BM_ReadMaterialPrefs reads a material preference file of n materials (ReadPrefFile; 60,000 are
// about 5 MB): materials/s is its speed, x_plain_pass its time over a plain pass over the same
// bytes (every line split into its tab-separated fields).
// ns/byte, ns/record and ns/material are the same at both sizes when the readers grow linearly.
// One run before the timed ones grows the heap.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "AppResources.h"
#include "BenchClock.h"
#include "BenchDxfFiles.h"
#include "BenchFreshList.h"
#include "D3TMaterialList.h"
#include "TextRecordReader.h"
#include "WholeText.h"

namespace {

using vlbench::TimeImport;
using vlbench::ThreadSeconds;

// The baseline of the text readers: every line found and taken as a view.
long LineSplit(std::string_view text) {
  long lines = 0, bytes = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    benchmark::DoNotOptimize(line.data());
    bytes += long(line.size());
    ++lines;
    at = end + 1;
  }
  return lines + bytes;
}

// ---- ReadTextFile ----

void BM_ReadTextFile(benchmark::State& state) {
  const std::size_t size = std::size_t(state.range(0)) << 20;
  std::string bytes(size, 'x');
  for (std::size_t i = 79; i < size; i += 80) bytes[i] = '\n';
  const std::string path = vlbench::WriteTemporaryFile(bytes, "vl-bench-text");
  if (path.empty()) {
    state.SkipWithError("no temporary file");
    return;
  }
  double reading = 0.0, plain = 0.0, room = 0.0;
  bool failed = false;
  const auto read = [&] {
    std::string text;
    const double start = ThreadSeconds();
    if (vlfiles::ReadTextFile(path, vlfiles::kLargestTextFile, &text) != noErr || text.size() != size) failed = true;
    const double seconds = ThreadSeconds() - start;
    room = double(text.capacity()) / double(size);
    return seconds;
  };
  read();
  for (auto _ : state) {
    reading += read();
    const double start = ThreadSeconds();
    const std::unique_ptr<char[]> buffer(new char[size]);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t got = 0;
    for (ssize_t n; fd >= 0 && got < size && (n = ::read(fd, buffer.get() + got, size - got)) > 0;) got += std::size_t(n);
    if (fd >= 0) close(fd);
    benchmark::DoNotOptimize(buffer.get());
    plain += ThreadSeconds() - start;
    if (got != size) failed = true;
  }
  std::remove(path.c_str());
  if (failed) {
    state.SkipWithError("the file did not read whole");
    return;
  }
  const double iterations = double(state.iterations());
  state.counters["MB/s"] = double(size >> 20) * iterations / reading;
  state.counters["x_plain_read"] = reading / plain;
  state.counters["ns/byte"] = reading / iterations / double(size) * 1e9;
  state.counters["room_per_byte"] = room;
}
BENCHMARK(BM_ReadTextFile)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// ---- Import Text Records ----

// Headers (the scale 3), then n blocks each with an opening, as another program writes them.
std::string RecordsText(long n) {
  std::string text = "0 1.0 A 2.0 B\n0 1.0\n0 0.0\n0 1 2\n";
  char row[160];
  for (long i = 0; i < n; ++i) {
    const double x = double(i % 1000) * 12.0, y = double(i / 1000) * 12.0;
    text += "Layer walls\nBlock 1 2 " + std::to_string(i % 16) + "\n";
    for (const double inset : {0.0, 4.0}) {
      const char* kind = inset == 0.0 ? nullptr : "Opening\n";
      if (kind) text += kind;
      const double z1 = inset == 0.0 ? 0.0 : 2.0, z2 = inset == 0.0 ? 8.0 : 6.0;
      std::snprintf(row, sizeof row, "1\n%.2f %.2f %.2f %.2f\n%.2f %.2f %.2f %.2f\n2\n%.2f %.2f %.2f %.2f\n%.2f %.2f %.2f %.2f\n",
                    x + inset, y, z1, z2, x + 10 - inset, y, z1, z2, x + 10 - inset, y + 1, z1, z2, x + inset, y + 1, z1,
                    z2);
      text += row;
    }
  }
  return text;
}

void BM_ImportTextRecords(benchmark::State& state) {
  const long records = long(state.range(0));
  const std::string text = RecordsText(records);
  double reading = 0.0, counting = 0.0, split = 0.0;
  long objects = 0;
  bool failed = false;
  const auto read = [&] {
    return TimeImport([&] { TextRecordReader(text).ReadAll(gCurrentObjectList); }, &objects, &failed);
  };
  read();
  for (auto _ : state) {
    reading += read();
    double start = ThreadSeconds();
    const TextRecordReader::Counts counts = TextRecordReader(text).Count();
    counting += ThreadSeconds() - start;
    if (counts.blocks != records || counts.openings != records) failed = true;
    start = ThreadSeconds();
    benchmark::DoNotOptimize(LineSplit(text));
    split += ThreadSeconds() - start;
  }
  if (failed || objects != records) {
    state.SkipWithError("the text did not import whole");
    return;
  }
  const double iterations = double(state.iterations());
  state.counters["records/s"] = double(records) * iterations / reading;
  state.counters["x_line_split"] = reading / split;
  state.counters["x_count"] = counting / split;
  state.counters["ns/record"] = reading / iterations / double(records) * 1e9;
}
BENCHMARK(BM_ImportTextRecords)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// ---- The material preference file ----

// n materials of every kind, one line each, as the program writes them.
std::string PrefsText(long n) {
  std::string text = "# Velmora Material Preference File\n# Version 1.0 (1.0)\n# Created at 125/1/2, 3:4\n";
  char line[256];
  for (long i = 0; i < n; ++i) {
    switch (i % 4) {
      case 0:
        std::snprintf(line, sizeof line, "\"Brick %ld\"\tTiled_Texture\tbrick%ld.pict\t2.250000\t1.000000\t2.000000\t1.000000\tfeet\n", i, i);
        break;
      case 1:
        std::snprintf(line, sizeof line, "Paint%ld\tProperties\t2.250000\t1.000000\t0.500000\t0.250000\t0.125000\t\n", i);
        break;
      case 2:
        std::snprintf(line, sizeof line,
                      "Spot%ld\tSpot_Light\t1.000000\t1.000000\t1.000000\t1.000000\tkQ3AttenuationTypeNone\t"
                      "kQ3FallOffTypeNone\t0.500000\t1.000000\n",
                      i);
        break;
      default:
        std::snprintf(line, sizeof line,
                      "Bulb%ld\tPoint_Light\t1.000000\t1.000000\t1.000000\t1.000000\tkQ3AttenuationTypeNone\t\n", i);
        break;
    }
    text += line;
  }
  return text;
}

// The baseline: every line split into its fields.
long FieldSplit(std::string_view text) {
  long fields = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    for (std::size_t field = at; field < end;) {
      std::size_t tab = text.find('\t', field);
      if (tab == std::string_view::npos || tab > end) tab = end;
      benchmark::DoNotOptimize(text.substr(field, tab - field).data());
      ++fields;
      field = tab + 1;
    }
    at = end + 1;
  }
  return fields;
}

void BM_ReadMaterialPrefs(benchmark::State& state) {
  const long count = long(state.range(0));
  const std::string text = PrefsText(count);
  char pattern[] = "/tmp/vl-bench-prefs-XXXXXX";
  if (!mkdtemp(pattern)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path config(pattern);
  const char* savedHome = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = savedHome ? savedHome : "";
  setenv("XDG_CONFIG_HOME", pattern, 1);
  vlres::InstallApplicationResources();
  std::filesystem::create_directories(config / "velmora" / "Textures");
  std::ofstream(config / "velmora" / "Textures" / "VL Material Prefs", std::ios::binary) << text;
  double reading = 0.0, pass = 0.0;
  long read = 0;
  const auto readPrefs = [&] {
    D3TMaterialList list;
    list.OpenPrefFile();
    const double start = ThreadSeconds();
    list.ReadPrefFile();
    const double seconds = ThreadSeconds() - start;
    read = list.GetCount();
    return seconds;
  };
  readPrefs();
  for (auto _ : state) {
    reading += readPrefs();
    const double start = ThreadSeconds();
    std::string bytes;
    vlfiles::ReadTextFile((config / "velmora" / "Textures" / "VL Material Prefs").string(), vlfiles::kLargestTextFile,
                          &bytes);
    benchmark::DoNotOptimize(FieldSplit(bytes));
    pass += ThreadSeconds() - start;
  }
  std::filesystem::remove_all(config);
  if (savedHome)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  if (read != count) {
    state.SkipWithError("the file did not read whole");
    return;
  }
  const double iterations = double(state.iterations());
  state.counters["materials/s"] = double(count) * iterations / reading;
  state.counters["x_plain_pass"] = reading / pass;
  state.counters["ns/material"] = reading / iterations / double(count) * 1e9;
  state.counters["MB"] = double(text.size()) / double(1 << 20);
}
BENCHMARK(BM_ReadMaterialPrefs)->Arg(15000)->Arg(60000)->Unit(benchmark::kMillisecond);

}  // namespace
