// The picture import and the Claris CAD reader, readers of outside input, each beside a baseline
// over the same bytes in the same run, all in this thread's processor time.
//
// BM_ImportPicture plays a picture of n framed lines (n of 10,000 and 40,000) through the import's
// drawing procedures into a fresh object list: objects/s is the import's speed, x_player its time
// over the platform's player drawing the same picture into an offscreen world.
// BM_ReadClaris reads a Claris CAD file of n line records (with its scale resource) into a fresh
// object list: records/s is the reader's speed, x_plain_pass its time over a plain pass of the
// bounded byte reader over the same records (every field of every record read).
// ns/object and ns/record are the same at both sizes when the readers grow linearly. One run
// before the timed ones grows the heap.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "BenchDxfFiles.h"
#include "BenchFreshList.h"
#include "ByteReader.h"
#include "CImportExportClaris.h"
#include "Memory.h"
#include "ObjectList.h"
#include "PictureImport.h"
#include "QuickDraw.h"
#include "Resources.h"
#include "Unwinding.h"
#include "VLArray.h"
#include "VLUser3DObject.h"

namespace {

using vlbench::FreshList;
using vlbench::TimeImport;
using vlbench::ThreadSeconds;

PicHandle PictureOfLines(long n) {
  GrafPtr saved = nullptr;
  PortGetPort(&saved);
  GrafPort port;
  PortOpenPort(&port);
  const Rect frame{0, 0, 1000, 1000};
  PicHandle picture = PortOpenPicture(&frame);
  for (long i = 0; i < n; ++i) {
    const SInt16 a = SInt16(i % 997), b = SInt16((i * 7) % 991);
    PortPenMove(a, b);
    PortPenLine(SInt16(b + 3), SInt16(a + 5));
  }
  PortClosePicture();
  PortClosePort(&port);
  PortSetPort(saved);
  return picture;
}

void BM_ImportPicture(benchmark::State& state) {
  const long lines = long(state.range(0));
  PicHandle picture = PictureOfLines(lines);
  GWorldPtr world = nullptr;
  const Rect bounds{0, 0, 1000, 1000};
  if (!picture || PortNewOffscreen(&world, 32, &bounds, nullptr, nullptr, 0) != noErr) {
    state.SkipWithError("no picture or no offscreen world");
    return;
  }
  double importing = 0.0, playing = 0.0;
  long objects = 0;
  bool failed = false;
  const auto import = [&] {
    FreshList fresh;
    const double start = ThreadSeconds();
    if (PlayPictureIntoModel(picture) != noErr) failed = true;
    const double seconds = ThreadSeconds() - start;
    objects = fresh.list.GetNumItems();
    gPictureObjects.clear();
    return seconds;
  };
  import();
  for (auto _ : state) {
    importing += import();
    GrafPtr saved = nullptr;
    PortGetPort(&saved);
    PortSetPort(world);
    const double start = ThreadSeconds();
    const Rect frame = PortPictureFrame(picture);
    PortDrawPicture(picture, &frame);
    playing += ThreadSeconds() - start;
    PortSetPort(saved);
  }
  PortFreeOffscreen(world);
  PortKillPicture(picture);
  if (failed || objects != lines) {
    state.SkipWithError("the picture did not import whole");
    return;
  }
  const double iterations = double(state.iterations());
  state.counters["objects/s"] = double(objects) * iterations / importing;
  state.counters["x_player"] = importing / playing;
  state.counters["ns/object"] = importing / iterations / double(objects) * 1e9;
}
BENCHMARK(BM_ImportPicture)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// A Claris CAD data part of one layer of n line records, as the translator's reader needs it.
std::string ClarisOfLines(long n) {
  vlcore::ByteWriter out(vlcore::ByteOrder::kLittleEndian);
  out.Zeros(260);
  const std::size_t doc = out.size();
  out.Zeros(244);
  out.Put16At(doc + 2, 1);
  const std::size_t layer = out.size();
  out.Zeros(128);
  out.Put32At(layer + 8, UInt32(n));
  out.Put32At(layer + 120, UInt32(32 * n));
  for (long i = 0; i < n; ++i) {
    for (long v : {i % 500, (i * 3) % 700, i % 500 + 20, (i * 3) % 700 + 40}) out.U32(UInt32(v * 65536));
    out.U16(2);
    out.U16(1);
    out.U16(0x4002);
    out.U16(0);
    out.U32(0);
    out.U32(0);
  }
  return std::string(out.bytes().begin(), out.bytes().end());
}

// The plain pass: every field of every record through the bounded byte reader.
long PlainPass(const std::string& bytes, long n) {
  vlcore::ByteReader in(bytes.data(), bytes.size(), vlcore::ByteOrder::kLittleEndian);
  in.Skip(260 + 244 + 128);
  long sum = 0;
  for (long i = 0; i < n; ++i) {
    for (int k = 0; k < 4; ++k) sum += SInt32(in.U32());
    for (int k = 0; k < 4; ++k) sum += in.U16();
    sum += long(in.U32()) + long(in.U32());
  }
  return sum;
}

void BM_ReadClaris(benchmark::State& state) {
  const long records = long(state.range(0));
  const std::string bytes = ClarisOfLines(records);
  const std::string path = vlbench::WriteTemporaryFile(bytes, "vl-bench-claris");
  if (path.empty()) {
    state.SkipWithError("no temporary file");
    return;
  }
  PortCreateResFilePath(path.c_str());
  const SInt16 ref = PortOpenResFilePath(path.c_str(), kResPermReadWrite);
  vlcore::ByteWriter rset(vlcore::ByteOrder::kLittleEndian);
  for (unsigned long v : {0x4000ul, 0x10000ul}) rset.U32(v);
  rset.U16(0x0003);
  rset.U16(0x0103);
  PortAddResource(PortHandleFromBytes(rset.bytes().data(), Size(rset.size())), FourCC("Rset"), 256, nullptr);
  PortCloseResFile(ref);

  double reading = 0.0, pass = 0.0;
  long objects = 0;
  bool failed = false;
  const auto read = [&] {
    return TimeImport(
        [&] {
          Owned<CImportExportClaris> translator(new CImportExportClaris);
          translator->ReadFileAt(path);
        },
        &objects, &failed);
  };
  read();
  for (auto _ : state) {
    reading += read();
    const double start = ThreadSeconds();
    benchmark::DoNotOptimize(PlainPass(bytes, records));
    pass += ThreadSeconds() - start;
  }
  std::remove(path.c_str());
  std::remove((path.substr(0, path.rfind('/') + 1) + "._" + path.substr(path.rfind('/') + 1)).c_str());
  if (failed || objects != records) {
    state.SkipWithError("the file did not read whole");
    return;
  }
  const double iterations = double(state.iterations());
  state.counters["records/s"] = double(objects) * iterations / reading;
  state.counters["x_plain_pass"] = reading / pass;
  state.counters["ns/record"] = reading / iterations / double(records) * 1e9;
}
BENCHMARK(BM_ReadClaris)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
