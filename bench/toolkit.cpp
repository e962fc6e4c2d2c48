// The drawing toolkit's readers of outside input, each beside a plain pass over the same bytes
// in the same run, both in this thread's processor time.
//
// BM_ReadLines reads a 64 MB file of 20-byte lines with BufferedFileReadLine (the DXF reader's
// way through a file), reported as MB/s, beside a plain split of the same bytes in memory at
// their line ends (std::memchr for each line end, the line left in place). The counter x_split
// is the reading's time over the split's: 4 or less meets the goal of a quarter of its speed.
//
// BM_HandleIndex inserts 1,000,000 Handles in shuffled order into a HandleIndex and looks each
// up, beside a std::map from Handle to node doing the same: x_map_insert and x_map_lookup are
// the index's times over the map's (1 or less meets the goal of being at least as fast).
//
// BM_TempStream writes 256 MB into a TempStream in pieces of 64 bytes and reads them back the
// same way, beside std::memcpy of the same pieces into and out of one 256 MB block: x_memcpy is
// the stream's time over memcpy's (4 or less meets the goal of a quarter of its speed).
//
// BM_StoreEntities adds n LINEs and then n plain 2D VERTEX records to a drawing's entity list
// (each packed, stored and entered in the handle index), for n of 250,000 and 1,000,000:
// ns/entity shows the growth is linear. bytes/vertex is what the heap holds for each stored
// vertex, node and index entry and allocator overhead included, and x_unpacked its share of
// the EntityHeader and EntityData it was made from (0.05 or less meets the goal of a twentieth).
//
// BM_ReadBitBytes reads 64 MB held in a TempStream through the DWG bit reader with ReadBitBytes,
// at bit offset 0 to 7, beside std::memcpy of the same bytes in the same pieces: x_memcpy is the
// reading's time over the copy's (4 or less meets the goal of a quarter of its speed).
// BM_BitDoubles writes a million bit-coded doubles (a mix of 0.0, 1.0 and full values) into a
// stream and reads them back: doubles/s each way. BM_Crc16 gives the CRC's MB/s, the plain pass
// the DWG benchmarks compare with.
//
// BM_FindShapes looks every name of a 256-shape font up with FindShapeByName (the cache emptied
// before each), beside a plain pass over the same file's bytes in memory finding each name in
// its index and definitions: x_plain is the look-ups' time over the pass's.
//
// BM_ReadDxfGroups reads a 64 MB ASCII DXF file of real-valued groups (codes 10, 20, 30 and 40)
// with DxfReadGroup, reported as MB/s, beside a plain pass over the same bytes in memory that
// finds every line end and converts each value line with std::from_chars: x_from_chars is the
// reading's time over the pass's (4 or less meets the goal of a quarter of its speed).
//
// BM_LoadEntities opens a drawing of n LINEs on 100 layers (n of 10,000 and 40,000) with
// OpenDrawing through a slot table of its own that serves the records from memory, so the
// loader alone is timed: entities/s, and ns/entity, which shows the growth is linear.
//
// BM_OpenDxf opens an ASCII DXF file of lines, circles and 2D polylines with OpenDrawing: the
// 50 MB file (argument 0) as MB/s and as x_from_chars, the opening's time over a plain pass
// that converts every value line of the same bytes with std::from_chars (4 or less meets the
// goal of a quarter of its speed); files of 250,000 and 1,000,000 entities as ns/entity, which
// shows the reading is linear in the file's size. For the 50 MB file python3-ezdxf reads the
// same file in a child process (ezdxf.readfile, its start-up timed apart and left out):
// x_ezdxf is its time over ours, reported only (skipped when the reader is missing). x_held is
// the heap the open drawing holds over the file's size (the C library's blocks in use and the
// toolkit pool's slabs in use). Each file is opened twice: first from memory given back to the
// system, as a program's first opening is (the figures above), then again right after the
// first was closed (x_from_chars_again, ns/entity_again): the C library's blocks reuse the
// pages the first left, while the pool gave its pieces back on closing and takes fresh ones.
// faults/MB and faults/MB_again are the page faults of each opening per MB of the file.
//
// BM_DecodeXData decodes 64 MB of raw DXF-form extended data (strings, points, reals, integers,
// application and layer names), 16 KB at a time through the read object buffer, beside
// std::memcpy of the same bytes in the same pieces: x_memcpy is the decoding's time over the
// copy's.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <malloc.h>

#include "BenchClock.h"
#include "BenchDxfFiles.h"
#include "BenchEzdxf.h"
#include "BitReader.h"
#include "BitWriter.h"
#include "BufferedFile.h"
#include "Crc16.h"
#include "ProxyEncoding.h"
#include "StreamBitReader.h"
#include "Drawing.h"
#include "DrawingLoader.h"
#include "EntityRecords.h"
#include "ReaderSlotTable.h"
#include "TableRecords.h"
#include "XDataDecoder.h"
#include "XDataStream.h"
#include "DxfGroups.h"
#include "NewDrawing.h"
#include "EntityLists.h"
#include "Folders.h"
#include "ShapeFonts.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"
#include "HandleIndex.h"
#include "TempStream.h"

namespace {

constexpr std::size_t kFileSize = 64u << 20;
constexpr std::size_t kLineLength = 20;

using vlbench::DxfOfEntities;
using vlbench::FromCharsPass;
using vlbench::ThreadSeconds;
using vlbench::WriteTemporaryFile;

// 64 MB of lines of 19 characters and a line feed, written once to a temporary file.
struct LinesFile {
  LinesFile() {
    bytes.resize(kFileSize);
    for (std::size_t i = 0; i < kFileSize; ++i)
      bytes[i] = i % kLineLength == kLineLength - 1 ? '\n' : char('0' + (i / kLineLength + i) % 10);
    path = WriteTemporaryFile(bytes, "vl-bench-lines");
  }
  ~LinesFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
  std::string bytes;
  std::string path;
};

LinesFile& Lines() {
  static LinesFile lines;
  return lines;
}

// The baseline: the lines of the bytes found in place, their lengths summed.
std::size_t SplitPass(const std::string& bytes) {
  std::size_t total = 0;
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  while (p < end) {
    const void* found = std::memchr(p, '\n', std::size_t(end - p));
    const char* next = found ? static_cast<const char*>(found) + 1 : end;
    total += std::size_t(next - p);
    p = next;
  }
  return total;
}

void BM_ReadLines(benchmark::State& state) {
  LinesFile& lines = Lines();
  if (lines.path.empty()) {
    state.SkipWithError("the temporary file cannot be written");
    return;
  }
  std::vector<char> line(65520);
  double readSeconds = 0.0, baselineSeconds = 0.0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    toolkit::BufferedFile* file = toolkit::BufferedFileOpen(lines.path.c_str());
    std::size_t total = 0;
    while (char* end = toolkit::BufferedFileReadLine(line.data(), toolkit::u32(line.size()), file)) {
      total += std::size_t(end - line.data());
      if (toolkit::BufferedFileAtEnd(file)) break;
    }
    toolkit::BufferedFileClose(file);
    const double read = ThreadSeconds();
    benchmark::DoNotOptimize(SplitPass(lines.bytes));
    const double done = ThreadSeconds();
    readSeconds += read - start;
    baselineSeconds += done - read;
    if (total != kFileSize) state.SkipWithError("the lines did not add up to the file");
  }
  state.counters["MB/s"] = double(kFileSize) * double(state.iterations()) / readSeconds / 1e6;
  state.counters["x_split"] = readSeconds / baselineSeconds;
}

void BM_HandleIndex(benchmark::State& state) {
  constexpr int kHandles = 1000000;
  std::vector<toolkit::Handle> handles;
  std::mt19937_64 random(56);
  for (int i = 0; i < kHandles; ++i) handles.push_back(toolkit::HandleFromValue(std::uint64_t(i) * 7 + 1));
  std::shuffle(handles.begin(), handles.end(), random);
  auto node = [](std::size_t i) { return reinterpret_cast<toolkit::ListNode*>(i * 16 + 16); };
  double times[4] = {};  // index insert, index lookup, map insert, map lookup
  for (auto _ : state) {
    toolkit::HandleIndex index{};
    double start = ThreadSeconds();
    for (std::size_t i = 0; i < handles.size(); ++i) toolkit::HandleIndexInsert(&index, handles[i], node(i));
    double now = ThreadSeconds();
    times[0] += now - start;
    std::size_t found = 0;
    for (std::size_t i = 0; i < handles.size(); ++i) found += toolkit::HandleIndexLookup(&index, handles[i]) == node(i);
    start = now;
    now = ThreadSeconds();
    times[1] += now - start;
    toolkit::HandleIndexFreeTree(&index);

    std::map<toolkit::Handle, toolkit::ListNode*> map;
    start = ThreadSeconds();
    for (std::size_t i = 0; i < handles.size(); ++i) map.emplace(handles[i], node(i));
    now = ThreadSeconds();
    times[2] += now - start;
    for (std::size_t i = 0; i < handles.size(); ++i) found += map.find(handles[i])->second == node(i);
    start = now;
    now = ThreadSeconds();
    times[3] += now - start;
    if (found != 2 * handles.size()) state.SkipWithError("a Handle was not found");
  }
  state.counters["x_map_insert"] = times[0] / times[2];
  state.counters["x_map_lookup"] = times[1] / times[3];
}

void BM_TempStream(benchmark::State& state) {
  constexpr std::size_t kBytes = 256u << 20, kPiece = 64;
  char piece[kPiece];
  for (std::size_t i = 0; i < kPiece; ++i) piece[i] = char(i);
  std::unique_ptr<char[]> block(new char[kBytes]);
  double streamSeconds = 0.0, baselineSeconds = 0.0;
  for (auto _ : state) {
    toolkit::TempStream* record = toolkit::TempStreamNew();
    const double start = ThreadSeconds();
    toolkit::TempStream* stream = toolkit::TempStreamOpenWrite(record);
    for (std::size_t at = 0; at < kBytes; at += kPiece) toolkit::TempStreamWrite(stream, piece, kPiece);
    toolkit::TempStreamCloseWrite(stream);
    stream = toolkit::TempStreamOpenRead(record);
    char in[kPiece];
    std::size_t sum = 0;
    for (std::size_t at = 0; at < kBytes; at += kPiece) {
      toolkit::TempStreamRead(stream, in, kPiece);
      sum += std::size_t(in[at / kPiece % kPiece]);
    }
    toolkit::TempStreamCloseRead(stream);
    const double streamed = ThreadSeconds();
    for (std::size_t at = 0; at < kBytes; at += kPiece) std::memcpy(block.get() + at, piece, kPiece);
    for (std::size_t at = 0; at < kBytes; at += kPiece) {
      std::memcpy(in, block.get() + at, kPiece);
      sum -= std::size_t(in[at / kPiece % kPiece]);
    }
    benchmark::DoNotOptimize(block.get());
    const double done = ThreadSeconds();
    streamSeconds += streamed - start;
    baselineSeconds += done - streamed;
    if (toolkit::TempStreamStoredLength(record) != toolkit::i32(kBytes) || sum != 0) state.SkipWithError("the stream did not read back");
    toolkit::TempStreamFree(record);
  }
  state.counters["MB/s"] = 2.0 * double(kBytes) * double(state.iterations()) / streamSeconds / 1e6;
  state.counters["x_memcpy"] = streamSeconds / baselineSeconds;
}

// The toolkit started from the build's init data file, for the benchmarks that need a context.
bool StartToolkit() {
  static const bool started = [] {
    toolkit::i16 error = 0;
    return toolkit::InitToolkit((vlfiles::DataDir() + "/adinit.dat").c_str(), 0, &error) == 1;
  }();
  return started;
}

// Frees a drawing made here: its model-space entities, its lists and its index.
void FreeBenchDrawing(toolkit::Drawing* drawing) {
  toolkit::FreeEntityList(drawing, drawing->modelSpace);
  toolkit::ListFree(drawing->modelSpace);
  for (toolkit::StorageList* list : drawing->lists) toolkit::ListFree(list);
  toolkit::HandleIndexFreeTree(&drawing->index);
  toolkit::ToolkitFree(drawing);
}

// The C library's blocks in use and the toolkit pool's slabs in use.
std::size_t HeapHeld() { return mallinfo2().uordblks + toolkit::ToolkitPoolHeld(); }

// Page faults this thread has taken so far.
double ThreadFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return double(usage.ru_minflt + usage.ru_majflt);
}

void BM_StoreEntities(benchmark::State& state) {
  if (!StartToolkit()) {
    state.SkipWithError("the toolkit cannot be started (build the init data file)");
    return;
  }
  const std::size_t n = std::size_t(state.range(0));
  double seconds = 0.0, vertexBytes = 0.0;
  for (auto _ : state) {
    toolkit::Drawing* drawing = toolkit::AllocDrawing();
    drawing->modelSpace = toolkit::ListNew();
    toolkit::EntityHeader header = toolkit::EntityHeaderTemplate();
    header.layer = toolkit::HandleFromValue(0x10);
    header.linetype = toolkit::HandleFromValue(0x14);
    toolkit::EntityData data{};
    std::uint64_t handle = 0x100;
    bool stored = true;
    const double start = ThreadSeconds();
    header.type = toolkit::kEntityLine;
    for (std::size_t i = 0; i < n; ++i) {
      header.handle = toolkit::HandleFromValue(handle++);
      data.line.end[0] = double(i);
      stored &= toolkit::AddEntity(drawing, drawing->modelSpace, header, data) == 1;
    }
    const std::size_t before = HeapHeld();
    header.type = toolkit::kEntityVertex;
    data = toolkit::EntityData{};
    for (std::size_t i = 0; i < n; ++i) {
      header.handle = toolkit::HandleFromValue(handle++);
      data.vertex.location[0] = double(i);
      data.vertex.location[1] = double(i) * 0.5;
      stored &= toolkit::AddEntity(drawing, drawing->modelSpace, header, data) == 1;
    }
    seconds += ThreadSeconds() - start;
    vertexBytes += double(HeapHeld() - before) / double(n);
    if (!stored) state.SkipWithError("an entity was not stored");
    FreeBenchDrawing(drawing);
  }
  const double iterations = double(state.iterations());
  state.counters["ns/entity"] = seconds / iterations / double(2 * n) * 1e9;
  state.counters["bytes/vertex"] = vertexBytes / iterations;
  state.counters["x_unpacked"] =
      vertexBytes / iterations / double(sizeof(toolkit::EntityHeader) + sizeof(toolkit::EntityData));
}

// "S" and the number (built with snprintf: GCC 12 warns falsely on string concatenation here).
std::string ShapeName(unsigned i) {
  char name[8];
  std::snprintf(name, sizeof name, "S%u", i);
  return name;
}

// A shape font of 256 shapes named S0 to S255, each definition 40 bytes.
std::string ShapeFontBytes() {
  std::string bytes(28, '\0');
  auto put16 = [&](unsigned v) {
    bytes += char(v & 0xFF);
    bytes += char(v >> 8);
  };
  put16(256);
  for (unsigned i = 0; i < 256; ++i) {
    put16(i);
    put16(40);
  }
  for (unsigned i = 0; i < 256; ++i) {
    std::string definition = ShapeName(i);
    definition.resize(40, '\0');
    bytes += definition;
  }
  return bytes;
}

// The baseline: each name found by walking the index and definitions in memory.
int PlainShapeSearch(const std::string& bytes, const std::string& name) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned count = unsigned(p[28] | p[29] << 8);
  std::size_t offset = 30 + 4 * std::size_t(count);
  for (unsigned i = 0; i < count; ++i) {
    const unsigned number = unsigned(p[30 + 4 * i] | p[31 + 4 * i] << 8);
    const unsigned length = unsigned(p[32 + 4 * i] | p[33 + 4 * i] << 8);
    if (std::strncmp(bytes.data() + offset, name.c_str(), length) == 0) return int(number);
    offset += length;
  }
  return -1;
}

struct ShapeFontStyle {
  std::string font;
  static toolkit::i16 Next(void* area, toolkit::i16 first, toolkit::ShapeStyle* style) {
    if (!first) return 0;
    *style = toolkit::ShapeStyle{toolkit::HandleFromValue(1), toolkit::kStyleIsShapeFile,
                                 static_cast<ShapeFontStyle*>(area)->font.c_str()};
    return 1;
  }
};

void BM_FindShapes(benchmark::State& state) {
  if (!StartToolkit()) {
    state.SkipWithError("the toolkit cannot be started (build the init data file)");
    return;
  }
  const std::string bytes = ShapeFontBytes();
  const std::string path = WriteTemporaryFile(bytes, "vl-bench-shapes", ".shx");
  if (path.empty()) {
    state.SkipWithError("the shape font cannot be written");
    return;
  }
  ShapeFontStyle style{path.c_str()};
  toolkit::ShapeCache cache{};
  const toolkit::ShapeFontSource source{&style, ShapeFontStyle::Next, &cache, 0};
  double lookups = 0.0, plain = 0.0;
  for (auto _ : state) {
    int found = 0;
    const double start = ThreadSeconds();
    for (int i = 0; i < 256; ++i) {
      cache.count = 0;
      toolkit::Handle handle{};
      toolkit::u8 number = 0;
      found += toolkit::FindShapeByName(source, ShapeName(unsigned(i)).c_str(), &handle, &number) && number == i;
    }
    const double looked = ThreadSeconds();
    for (int i = 0; i < 256; ++i) found += PlainShapeSearch(bytes, ShapeName(unsigned(i))) == i;
    const double done = ThreadSeconds();
    lookups += looked - start;
    plain += done - looked;
    if (found != 512) state.SkipWithError("a shape was not found");
  }
  std::remove(path.c_str());
  state.counters["x_plain"] = lookups / plain;
}

// 64 MB of bytes, as a string and as a stream.
struct BitSource {
  BitSource() {
    bytes.resize(64u << 20);
    std::mt19937 random(58);
    for (char& c : bytes) c = char(random());
    record = toolkit::TempStreamNew();
    toolkit::TempStream* writer = toolkit::TempStreamOpenWrite(record);
    for (std::size_t at = 0; at < bytes.size(); at += 16384) toolkit::TempStreamWrite(writer, bytes.data() + at, 16384);
    toolkit::TempStreamCloseWrite(writer);
  }
  std::string bytes;
  toolkit::TempStream* record = nullptr;
};

void BM_ReadBitBytes(benchmark::State& state) {
  if (!StartToolkit()) {
    state.SkipWithError("the toolkit cannot be started (build the init data file)");
    return;
  }
  static BitSource source;
  toolkit::Drawing* drawing = toolkit::AllocDrawing();
  const int offset = int(state.range(0));
  constexpr std::size_t kPiece = 60000;
  std::vector<char> out(kPiece);
  double reading = 0.0, copying = 0.0;
  for (auto _ : state) {
    toolkit::OpenStreamBitReader(drawing, source.record);
    for (int i = 0; i < offset; ++i) toolkit::ReadBit();
    const std::size_t total = source.bytes.size() - 1;
    const double start = ThreadSeconds();
    for (std::size_t at = 0; at < total; at += kPiece)
      toolkit::ReadBitBytes(out.data(), toolkit::u32(std::min(kPiece, total - at)));
    const double read = ThreadSeconds();
    benchmark::DoNotOptimize(out.data());
    for (std::size_t at = 0; at < total; at += kPiece)
      std::memcpy(out.data(), source.bytes.data() + at, std::min(kPiece, total - at));
    benchmark::DoNotOptimize(out.data());
    const double done = ThreadSeconds();
    if (toolkit::BitReaderFailed()) state.SkipWithError("the reader ran out of data");
    toolkit::CloseStreamBitReader(drawing);
    reading += read - start;
    copying += done - read;
  }
  FreeBenchDrawing(drawing);
  state.counters["MB/s"] = double(source.bytes.size()) * double(state.iterations()) / reading / 1e6;
  state.counters["x_memcpy"] = reading / copying;
}

void BM_BitDoubles(benchmark::State& state) {
  if (!StartToolkit()) {
    state.SkipWithError("the toolkit cannot be started (build the init data file)");
    return;
  }
  constexpr int kDoubles = 1000000;
  std::vector<double> values(kDoubles);
  std::mt19937 random(7);
  for (double& value : values) {
    const unsigned pick = random() % 4;
    value = pick == 0 ? 0.0 : pick == 1 ? 1.0 : double(random()) / 1024.0;
  }
  toolkit::Drawing* drawing = toolkit::AllocDrawing();
  double writing = 0.0, reading = 0.0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    toolkit::BeginProxyEncoding(drawing);
    for (double value : values) toolkit::WriteBitDouble(value);
    toolkit::i32 bits = 0;
    toolkit::TempStream* stream = toolkit::EndProxyEncoding(drawing, &bits);
    const double written = ThreadSeconds();
    toolkit::OpenStreamBitReader(drawing, stream);
    double sum = 0.0, value = 0.0;
    for (int i = 0; i < kDoubles; ++i) {
      toolkit::ReadBitDouble(&value);
      sum += value;
    }
    benchmark::DoNotOptimize(sum);
    toolkit::CloseStreamBitReader(drawing);
    const double read = ThreadSeconds();
    toolkit::TempStreamFree(stream);
    writing += written - start;
    reading += read - written;
  }
  FreeBenchDrawing(drawing);
  state.counters["written/s"] = double(kDoubles) * double(state.iterations()) / writing;
  state.counters["read/s"] = double(kDoubles) * double(state.iterations()) / reading;
}

void BM_Crc16(benchmark::State& state) {
  static BitSource source;
  toolkit::u16 crc = 0;
  for (auto _ : state) crc = toolkit::Crc16(crc, source.bytes.data(), toolkit::u32(source.bytes.size()));
  benchmark::DoNotOptimize(crc);
  state.counters["MB/s"] =
      benchmark::Counter(double(source.bytes.size()) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// 64 MB of ASCII DXF groups of real values, written once to a temporary file.
struct DxfGroupsFile {
  DxfGroupsFile() {
    static const char* const kCodes[] = {"10", " 20", "30", " 40"};
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1e5, 1e5);
    bytes.reserve(kFileSize + 64);
    char text[64];
    for (std::size_t i = 0; bytes.size() < kFileSize; ++i) {
      const int n = std::snprintf(text, sizeof text, "%s\n%.6f\n", kCodes[i % 4], value(random));
      bytes.append(text, std::size_t(n));
      ++groups;
    }
    path = WriteTemporaryFile(bytes, "vl-bench-dxf");
  }
  ~DxfGroupsFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
  std::string bytes;
  std::string path;
  std::size_t groups = 0;
};

// The baseline: every line end found, every second line (the values) converted.
void BM_ReadDxfGroups(benchmark::State& state) {
  if (!StartToolkit()) {
    state.SkipWithError("the toolkit cannot be started (build the init data file)");
    return;
  }
  static DxfGroupsFile file;
  if (file.path.empty()) {
    state.SkipWithError("the temporary file cannot be written");
    return;
  }
  double readSeconds = 0.0, baselineSeconds = 0.0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    toolkit::Drawing* drawing = toolkit::NewDrawing(nullptr);
    drawing->file = toolkit::BufferedFileOpen(file.path.c_str());
    drawing->noFile = 0;
    drawing->fileKind = toolkit::kFileKindAsciiDxf;
    std::size_t groups = 0;
    double sum = 0.0;
    while (toolkit::DxfReadGroup(drawing)) {
      sum += toolkit::gToolkitContext->group.doubleValue;
      ++groups;
    }
    toolkit::CloseDrawing(drawing);
    const double read = ThreadSeconds();
    benchmark::DoNotOptimize(FromCharsPass(file.bytes));
    const double done = ThreadSeconds();
    benchmark::DoNotOptimize(sum);
    readSeconds += read - start;
    baselineSeconds += done - read;
    if (groups != file.groups) state.SkipWithError("not every group was read");
  }
  state.counters["MB/s"] = double(file.bytes.size()) * double(state.iterations()) / readSeconds / 1e6;
  state.counters["x_from_chars"] = readSeconds / baselineSeconds;
}

// ---- The loader ----

// What the loading benchmark's slot table serves.
struct LoadScript {
  std::size_t entities = 0;
  std::size_t served = 0;
  int layersServed = 0;
};
LoadScript gLoad;

constexpr int kLayers = 100;

toolkit::i16 ServeHeader(toolkit::Drawing* drawing) {
  drawing->announced[toolkit::kCountLayers] = kLayers;
  drawing->header->handling = 0;
  return 1;
}
toolkit::i16 ServeLayer(toolkit::Drawing*, toolkit::LayerRecord* record, toolkit::u8* xdata) {
  *xdata = 0;
  std::snprintf(record->name, sizeof record->name, "L%d", gLoad.layersServed++);
  record->colour = 7;
  return 1;
}
toolkit::i16 ServeEntity(toolkit::Drawing*, toolkit::EntityHeader* header, toolkit::EntityData* data, toolkit::u8* xdata) {
  if (gLoad.served == gLoad.entities) return 0;
  *xdata = 0;
  *header = toolkit::EntityHeaderTemplate();
  header->type = toolkit::kEntityLine;
  data->line.start[0] = double(gLoad.served);
  data->line.end[1] = 1.0;
  std::snprintf(toolkit::gToolkitContext->entity.layer, sizeof toolkit::gToolkitContext->entity.layer, "L%d",
                int(gLoad.served % kLayers));
  ++gLoad.served;
  return 1;
}
toolkit::i16 Started(toolkit::Drawing*) { return 1; }

void BM_LoadEntities(benchmark::State& state) {
  if (!StartToolkit()) {
    state.SkipWithError("the toolkit cannot be started (build the init data file)");
    return;
  }
  const std::string path = WriteTemporaryFile("  0\nSECTION\n  1\nAC1009\n  0\nEOF\n", "vl-bench-load");
  if (path.empty()) {
    state.SkipWithError("no temporary file");
    return;
  }
  toolkit::ReaderSlotTable table{};
  table.readHeader = ServeHeader;
  table.readLayer = ServeLayer;
  table.readEntity = ServeEntity;
  for (toolkit::StartSlot* slot : {&table.startLinetypes, &table.startLayers, &table.startVports, &table.startTextStyles,
                                   &table.startBlockHeaders, &table.startLayoutEntities, &table.startBlockEntities})
    *slot = Started;
  toolkit::ReaderSlotTable* saved = toolkit::gToolkitContext->dxfReader;
  toolkit::gToolkitContext->dxfReader = &table;
  double seconds = 0.0;
  bool loaded = true;
  for (auto _ : state) {
    gLoad = LoadScript{std::size_t(state.range(0))};
    const double start = ThreadSeconds();
    toolkit::Drawing* drawing = toolkit::OpenDrawing(path.c_str(), 1);
    seconds += ThreadSeconds() - start;
    loaded = loaded && drawing && toolkit::ListCount(drawing->modelSpace) == state.range(0);
    toolkit::CloseDrawing(drawing);
  }
  toolkit::gToolkitContext->dxfReader = saved;
  std::remove(path.c_str());
  if (!loaded) state.SkipWithError("the drawing did not load whole");
  state.counters["entities/s"] = double(state.range(0)) * double(state.iterations()) / seconds;
  state.counters["ns/entity"] = seconds / double(state.iterations()) / double(state.range(0)) * 1e9;
}

// 16 KB of raw DXF-form extended data: an application, a string, a point, a real, a layer, an
// integer, repeated.
std::string XDataBlock() {
  std::string block;
  const auto put = [&](const void* bytes, std::size_t n) { block.append(static_cast<const char*>(bytes), n); };
  const auto code = [&](int c) { block.push_back(char(c - 1000)); };
  const auto name = [&](const char* text) {
    block.push_back(char(std::strlen(text)));
    block.append(text);
  };
  while (block.size() < 16000) {
    code(1001);
    name("VELMORA_BENCH");
    code(1000);
    name("a piece of text that travels with the record");
    code(1010);
    const double point[3] = {1.5, -2.25, 1e3};
    put(point, sizeof point);
    code(1040);
    put(&point[1], sizeof(double));
    code(1003);
    name("WALLS");
    code(1070);
    const std::int16_t value = 42;
    put(&value, sizeof value);
  }
  return block;
}

void BM_DecodeXData(benchmark::State& state) {
  if (!StartToolkit()) {
    state.SkipWithError("the toolkit cannot be started (build the init data file)");
    return;
  }
  constexpr std::size_t kTotal = 64u << 20;
  const std::string block = XDataBlock();
  const std::size_t rounds = kTotal / block.size();
  toolkit::Drawing* drawing = toolkit::AllocDrawing();
  drawing->fileKind = toolkit::kFileKindAsciiDxf;
  toolkit::u8* buffer = toolkit::gToolkitContext->readObjectBuffer;
  std::vector<char> copy(block.size());
  double decoding = 0.0, copying = 0.0;
  std::size_t groups = 0;
  for (auto _ : state) {
    double start = ThreadSeconds();
    for (std::size_t i = 0; i < rounds; ++i) {
      std::memcpy(buffer, block.data(), block.size());
      toolkit::gToolkitContext->xdataLength = toolkit::u16(block.size());
      toolkit::BeginXDataRead(drawing);
      toolkit::XDataGroup group{};
      while (toolkit::DecodeXDataGroup(drawing, &group)) ++groups;
    }
    decoding += ThreadSeconds() - start;
    start = ThreadSeconds();
    for (std::size_t i = 0; i < rounds; ++i) {
      std::memcpy(copy.data(), block.data(), block.size());
      benchmark::ClobberMemory();
    }
    copying += ThreadSeconds() - start;
  }
  benchmark::DoNotOptimize(groups);
  for (toolkit::StorageList* list : drawing->lists) toolkit::ListFree(list);
  toolkit::ToolkitFree(drawing);
  state.counters["MB/s"] = double(rounds * block.size()) * double(state.iterations()) / decoding / 1e6;
  state.counters["x_memcpy"] = decoding / copying;
}

// ---- Whole DXF files ----

void BM_OpenDxf(benchmark::State& state) {
  if (!StartToolkit()) {
    state.SkipWithError("the toolkit cannot be started (build the init data file)");
    return;
  }
  const std::size_t entities = std::size_t(state.range(0));
  const std::string bytes = DxfOfEntities(entities);
  const std::string path = WriteTemporaryFile(bytes, "vl-bench-open");
  if (path.empty()) {
    state.SkipWithError("no temporary file");
    return;
  }
  toolkit::InstallDxfReader();
  // Freed memory stays with the process until it is given back below: the second opening
  // reuses it whatever its size.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  double opening = 0.0, again = 0.0, pass = 0.0, held = 0.0, faults = 0.0, faultsAgain = 0.0;
  std::size_t stored = 0;
  // One opening and its closing: the seconds of the opening; its page faults added to `counted`.
  const auto open = [&](double& counted) {
    const std::size_t heldBefore = HeapHeld();
    const double faultsBefore = ThreadFaults();
    const double start = ThreadSeconds();
    toolkit::Drawing* drawing = toolkit::OpenDrawing(path.c_str(), 1);
    const double seconds = ThreadSeconds() - start;
    counted += ThreadFaults() - faultsBefore;
    held = double(HeapHeld() - heldBefore);
    stored = drawing ? std::size_t(toolkit::ListCount(drawing->modelSpace)) : 0;
    toolkit::CloseDrawing(drawing);
    return seconds;
  };
  for (auto _ : state) {
    // The memory an earlier drawing held is given back to the system first, so that every first
    // opening, of whichever size and in whichever order, starts from fresh pages as a program's
    // first one does; the second reuses the pages the first left.
    malloc_trim(0);
    opening += open(faults);
    again += open(faultsAgain);
    const double start = ThreadSeconds();
    benchmark::DoNotOptimize(FromCharsPass(bytes));
    pass += ThreadSeconds() - start;
  }
  if (stored == 0) state.SkipWithError("the file did not load");
  const double iterations = double(state.iterations());
  state.counters["MB/s"] = double(bytes.size()) * iterations / opening / 1e6;
  state.counters["x_from_chars"] = opening / pass;
  state.counters["x_from_chars_again"] = again / pass;
  // The heap the open drawing holds over the file's size: most of an opening's time beyond the
  // reading is the first touch of these pages.
  state.counters["x_held"] = held / double(bytes.size());
  // Page faults an opening takes for each MB of the file: the system's share of the time.
  state.counters["faults/MB"] = faults / iterations / (double(bytes.size()) / 1e6);
  state.counters["faults/MB_again"] = faultsAgain / iterations / (double(bytes.size()) / 1e6);
  if (entities) {
    state.counters["ns/entity"] = opening / iterations / double(entities) * 1e9;
    state.counters["ns/entity_again"] = again / iterations / double(entities) * 1e9;
  }
  if (!entities) {
    const double ezdxf = vlbench::EzdxfSeconds(path);
    if (ezdxf > 0) {
      state.counters["x_ezdxf"] = ezdxf / (opening / iterations);
    } else {
      state.SetLabel("python3-ezdxf is missing: no x_ezdxf");
    }
  }
  std::remove(path.c_str());
  mallopt(M_TRIM_THRESHOLD, 128 << 10);
  malloc_trim(0);
}

BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_HandleIndex)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TempStream)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StoreEntities)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindShapes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBitBytes)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BitDoubles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Crc16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDxfGroups)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadEntities)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodeXData)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenDxf)->Arg(0)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
