// The drawing toolkit's readers of outside input: its init data file and its line reader. The
// toolkit reads every input through files, so the bytes are written to a scratch file first.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BitReader.h"
#include "BitStreams.h"
#include "BufferedFile.h"
#include "Drawing.h"
#include "DrawingLoader.h"
#include "DwgFormat.h"
#include "DxfGroups.h"
#include "DxfHeader.h"
#include "DxfObjects.h"
#include "DwgCheckValues.h"
#include "DwgFileChecks.h"
#include "DwgR12HeaderLayout.h"
#include "DwgR12HeaderUnpack.h"
#include "FileHead.h"
#include "HeaderRecord.h"
#include "NewDrawing.h"
#include "Objects.h"
#include "TableRecords.h"
#include "ObjectHeads.h"
#include "ObjectMap.h"
#include "ReaderSlotTable.h"
#include "ByteReader.h"
#include "FuzzEntries.h"
#include "FuzzSupport.h"
#include "InitDataWriter.h"
#include "ShapeFonts.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "XDataDecoder.h"
#include "XDataStream.h"

namespace vlfuzz {
namespace {

// One scratch file a process, removed when it ends.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& suffix = {}) {
    std::string pattern = "/tmp/vl-toolkit-fuzz-XXXXXX" + suffix;
    const int descriptor = mkstemps(pattern.data(), int(suffix.size()));
    if (descriptor >= 0) {
      ::close(descriptor);
      path_ = pattern;
    }
  }
  ~ScratchFile() {
    if (!path_.empty()) std::remove(path_.c_str());
  }
  // The path of the file holding the bytes; empty when they cannot be written.
  std::string Holding(const void* data, std::size_t size) {
    if (path_.empty()) return {};
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (!file) return {};
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written ? path_ : std::string();
  }

 private:
  std::string path_;
};

ScratchFile& Scratch() {
  static ScratchFile scratch;
  return scratch;
}

// The init data handed to the toolkit through its stream callbacks.
struct MemoryStream {
  static inline const std::uint8_t* data = nullptr;
  static inline std::size_t size = 0, at = 0;
  static toolkit::i16 Open() {
    at = 0;
    return 1;
  }
  static int NextChar() { return at < size ? data[at++] : 0; }
  static void ReadBytes(void* buffer, toolkit::u16 count) {
    const std::size_t n = count < size - at ? count : size - at;
    if (n) std::memcpy(buffer, data + at, n);
    at += n;
  }
  static void Close() {}
};

// Starts and ends the toolkit over the init data; the number of a refused start, 0 on success.
toolkit::i16 Start(const char* path, toolkit::i16 useCallbacks) {
  toolkit::i16 error = 0;
  if (!toolkit::InitToolkit(path, useCallbacks, &error)) {
    if (toolkit::gToolkitContext) __builtin_trap();  // a refused start leaves no context
    return error;
  }
  const toolkit::ToolkitContext& context = *toolkit::gToolkitContext;
  if (context.error != 0 || !context.builtinFonts[0] || !context.builtinFonts[1] ||
      context.initData.codePageCount > toolkit::kMaxCodePages)
    __builtin_trap();
  toolkit::TermToolkit();
  return 0;
}

// The toolkit started from a small init data held in memory, for the entries that need a
// context but not the init data itself.
struct MemoryStart {
  static inline std::vector<toolkit::u8> bytes;
  static inline std::size_t at = 0;
  MemoryStart() {
    toolkit::InitDataContent content{};
    content.header = "fuzz G";
    bytes = toolkit::EncodeInitData(content);
    const toolkit::InitStreamCallbacks callbacks{
        [] { return toolkit::i16((at = 0, 1)); }, [] { return at < bytes.size() ? int(bytes[at++]) : 0; },
        [](void* buffer, toolkit::u16 count) {
          const std::size_t n = count < bytes.size() - at ? count : bytes.size() - at;
          std::memcpy(buffer, bytes.data() + at, n);
          at += n;
        },
        [] {}};
    toolkit::SetInitStreamCallbacks(&callbacks);
    toolkit::i16 error = 0;
    started = toolkit::InitToolkit(nullptr, 1, &error) == 1;
    toolkit::SetInitStreamCallbacks(nullptr);
  }
  ~MemoryStart() {
    if (started) toolkit::TermToolkit();
  }
  bool started = false;
};

// One text style, flagged as a shape file, whose font is the scratch file.
struct OneStyle {
  std::string font;
  toolkit::ShapeCache cache{};
  static toolkit::i16 Next(void* area, toolkit::i16 first, toolkit::ShapeStyle* style) {
    auto* self = static_cast<OneStyle*>(area);
    if (!first) return 0;
    *style = toolkit::ShapeStyle{toolkit::HandleFromValue(0x2A), toolkit::kStyleIsShapeFile, self->font.c_str()};
    return 1;
  }
};

}  // namespace

Outcome ReadDwgObjects(const std::uint8_t* data, std::size_t size) {
  Begin();
  static ScratchFile region;
  const MemoryStart toolkitStarted;
  if (!toolkitStarted.started) return Refused("the toolkit cannot be started");
  const std::string path = region.Holding(data, size);
  if (path.empty()) return Refused("the scratch file cannot be written");
  // The first four bytes give where the map lies; the objects begin after them.
  vlcore::ByteReader head(data, size, vlcore::ByteOrder::kLittleEndian);
  const toolkit::u32 mapOffset = head.U32();
  if (!head.ok()) return Refused("the region has no map offset");
  struct OpenDrawing {
    toolkit::Drawing drawing{};
    ~OpenDrawing() {
      toolkit::FreeObjectMap(&drawing);
      if (drawing.file) toolkit::BufferedFileClose(drawing.file);
    }
  } open;
  toolkit::Drawing* drawing = &open.drawing;
  drawing->file = toolkit::BufferedFileOpen(path.c_str());
  if (!drawing->file) return Refused();
  drawing->objectMap.mapOffset = mapOffset;
  // Reads an object's head and some of its data as a table entry would.
  int read = 0;
  auto readObject = [&](bool entity) {
    toolkit::Handle handle{}, owner{}, xdict{};
    toolkit::u8 xdata = 0;
    toolkit::TempStream* graphics = nullptr;
    const toolkit::u16 type = toolkit::DwgR13ReadObjectHead(drawing, &handle, &xdata, entity, &graphics);
    toolkit::TempStreamFree(graphics);
    if (type == 0) return false;
    ++read;
    char text[256];
    toolkit::ReadBitLong();
    double value = 0;
    toolkit::ReadBitDouble(&value);
    toolkit::ReadBitText(text, 255);
    toolkit::TempStream* reactors = nullptr;
    toolkit::ReadBitHandleList(handle, &owner, &xdict, drawing->bits.reactorCount, &reactors);
    toolkit::TempStreamFree(reactors);
    return true;
  };
  // The objects one after another, each from the end of the one before.
  toolkit::BufferedFileSeek(drawing->file, 4, 0);
  for (int i = 0; i < 256; ++i) {
    const toolkit::u32 before = toolkit::BufferedFileTell(drawing->file);
    if (!readObject(i % 2 == 1)) break;
    const toolkit::BitReaderState& bits = drawing->bits;
    const toolkit::u32 sizeOf =
        bits.partCount == 1 ? bits.firstSizeWord : bits.firstSizeWord + toolkit::u32(bits.partCount - 1) * 32768u;
    const toolkit::u32 next = bits.dataStart + sizeOf + 2;
    if (next <= before) break;
    toolkit::BufferedFileSeek(drawing->file, toolkit::i32(next), 0);
  }
  // The objects through the map, and the first as a control object.
  if (toolkit::BuildObjectMap(drawing)) {
    for (std::uint64_t handle = 1; handle <= 32; ++handle)
      if (toolkit::SeekObjectByHandle(drawing, toolkit::HandleFromValue(handle))) readObject(false);
    if (toolkit::OpenControlObject(drawing, toolkit::HandleFromValue(1))) {
      toolkit::SeekObjectByHandle(drawing, toolkit::HandleFromValue(1));
      toolkit::Handle handle{};
      toolkit::u8 xdata = 0;
      if (toolkit::DwgR13ReadObjectHead(drawing, &handle, &xdata, false, nullptr)) {
        toolkit::i32 count = toolkit::i32(toolkit::ReadBitLong());
        toolkit::CountControlEntries(&count);
      }
    }
  }
  if (read > 0) return Accepted();
  // A region of no object may have been refused for nothing but being empty.
  return Refused(vlcore::LastRefusal()[0] ? nullptr : "the region holds no object");
}

Outcome ReadToolkitShapes(const std::uint8_t* data, std::size_t size) {
  Begin();
  static ScratchFile font(".shx");
  const MemoryStart toolkitStarted;
  if (!toolkitStarted.started) return Refused("the toolkit cannot be started");
  OneStyle style;
  style.font = font.Holding(data, size);
  if (style.font.empty()) return Refused("the scratch file cannot be written");
  const toolkit::ShapeFontSource source{&style, OneStyle::Next, &style.cache, 0};
  // The numbers of the first index entries, and a few others, give their names; each name found
  // is looked for again.
  std::vector<int> numbers = {0, 1, 2, 255};
  vlcore::ByteReader index(data, size, vlcore::ByteOrder::kLittleEndian);
  if (index.Seek(30))
    for (int i = 0; i < 8 && index.remaining() >= 4; ++i) {
      numbers.push_back(index.U16() & 0xFF);
      index.U16();
    }
  bool found = false;
  for (int number : numbers) {
    char name[toolkit::kShapeNameSize];
    if (!toolkit::GetShapeName(source, toolkit::HandleFromValue(0x2A), toolkit::u8(number), name)) continue;
    found = true;
    if (std::memchr(name, 0, sizeof name) == nullptr) __builtin_trap();  // a name is always ended
    toolkit::Handle handle{};
    toolkit::u8 shape = 0;
    toolkit::FindShapeByName(source, name, &handle, &shape);
  }
  toolkit::Handle handle{};
  toolkit::u8 shape = 0;
  if (toolkit::FindShapeByName(source, "fuzz", &handle, &shape)) found = true;
  return found ? Accepted() : Refused();
}

Outcome ReadToolkitInitData(const std::uint8_t* data, std::size_t size) {
  Begin();
  const std::string path = Scratch().Holding(data, size);
  if (path.empty()) return Refused("the scratch file cannot be written");
  const toolkit::i16 fromFile = Start(path.c_str(), 0);
  const char* reason = vlcore::LastRefusal();
  // The same bytes through the stream callbacks read the same way (a file of no bytes cannot be
  // opened; a stream of none reads as zeros).
  MemoryStream::data = data;
  MemoryStream::size = size;
  const toolkit::InitStreamCallbacks callbacks{MemoryStream::Open, MemoryStream::NextChar, MemoryStream::ReadBytes,
                                               MemoryStream::Close};
  toolkit::SetInitStreamCallbacks(&callbacks);
  const toolkit::i16 fromStream = Start(nullptr, 1);
  toolkit::SetInitStreamCallbacks(nullptr);
  if (size > 0 && fromStream != fromFile) __builtin_trap();
  return fromFile ? Refused(reason) : Accepted();
}

Outcome ReadToolkitLines(const std::uint8_t* data, std::size_t size) {
  Begin();
  if (size == 0) return Refused("no bytes to read lines from");
  // The first byte chooses the capacity; the rest, repeated over more than two pages, is the file.
  const toolkit::u32 capacity = data[0] < 128 ? 2 + data[0] % 64 : 65520;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (bytes.empty()) bytes = "\n";
  const std::string piece = bytes;
  while (bytes.size() < 2 * toolkit::kPageSize + 1) bytes += piece;
  const std::string path = Scratch().Holding(bytes.data(), bytes.size());
  if (path.empty()) return Refused("the scratch file cannot be written");
  toolkit::BufferedFile* file = toolkit::BufferedFileOpen(path.c_str());
  if (!file) return Refused();
  // Every byte of the file comes back, in order, but for the second byte of each CR LF or LF CR
  // pair, and no line is longer than the capacity allows.
  std::vector<char> line(capacity);
  std::size_t at = 0;
  while (char* end = toolkit::BufferedFileReadLine(line.data(), capacity, file)) {
    const std::size_t length = std::size_t(end - line.data());
    if (length >= capacity || *end != 0) __builtin_trap();
    if (bytes.compare(at, length, line.data(), length) != 0) __builtin_trap();
    at += length;
    const char last = length ? line[length - 1] : 0;
    if ((last == '\r' || last == '\n') && at < bytes.size() && bytes[at] == (last == '\r' ? '\n' : '\r')) ++at;
    if (toolkit::BufferedFileAtEnd(file)) break;
  }
  if (at != bytes.size() || !toolkit::BufferedFileAtEnd(file)) __builtin_trap();
  toolkit::BufferedFileClose(file);
  return Accepted();
}

Outcome ReadDrawingHead(const std::uint8_t* data, std::size_t size) {
  Begin();
  const MemoryStart toolkitStarted;
  if (!toolkitStarted.started) return Refused("the toolkit cannot be started");
  // The head exactly as long as the input, so that a read past it shows.
  const std::vector<toolkit::u8> head(data, data + size);
  const toolkit::u32 length = toolkit::u32(size);
  const toolkit::i8 kind = toolkit::FileKindOfHead(head.data(), length);
  const toolkit::i16 version = toolkit::DetectVersion(head.data(), length);
  if (version < -1 || version >= toolkit::kVersionCount) __builtin_trap();
  const toolkit::u16 looked = toolkit::u16(length < toolkit::kFileHeadSize ? length : toolkit::kFileHeadSize);
  if (version >= 0 && !(toolkit::gToolkitContext->ac1013 == 1 || toolkit::FindTextInFileHead(head.data(), looked, toolkit::kVersionStrings[version]))) __builtin_trap();
  if (kind != toolkit::kFileKindDwg) toolkit::FindTextInFileHead(head.data(), looked, "SECTION");
  return version < 0 ? Refused("the head names no version") : Accepted();
}

Outcome ReadDrawingXData(const std::uint8_t* data, std::size_t size) {
  Begin();
  if (size == 0) return Refused("no byte to choose the form");
  const MemoryStart toolkitStarted;
  if (!toolkitStarted.started) return Refused("the toolkit cannot be started");
  toolkit::ToolkitContext& context = *toolkit::gToolkitContext;
  // The first byte chooses the form: R12-family DWG, DXF or R13/R14 DWG; the rest is the record's
  // extended data, and the buffer past it holds bytes the decoder must not take.
  static toolkit::Drawing drawing;
  const int form = data[0] % 3;
  drawing.fileKind = form == 1 ? toolkit::kFileKindAsciiDxf : toolkit::kFileKindDwg;
  drawing.version = form == 2 ? toolkit::kVersionAC1014 : toolkit::kVersionAC1009;
  const std::size_t length = std::min<std::size_t>(size - 1, toolkit::kObjectBufferSize);
  std::memset(context.readObjectBuffer, 0xA5, toolkit::kObjectBufferSize);
  std::memcpy(context.readObjectBuffer, data + 1, length);
  context.xdataLength = toolkit::u16(length);
  toolkit::TempStream* record = toolkit::TempStreamNew();
  toolkit::TempStream* writer = record ? toolkit::TempStreamOpenWrite(record) : nullptr;
  if (!writer) {
    if (record) toolkit::TempStreamFree(record);
    return Refused("no stream");
  }
  toolkit::BeginXDataRead(&drawing);
  toolkit::XDataGroup group{};
  std::size_t groups = 0;
  while (toolkit::DecodeXDataGroup(&drawing, &group)) {
    if (context.xdataReadCursor > length || ++groups > length) __builtin_trap();
    if (group.code < 1000 - 128 || group.code > 1000 + 127) __builtin_trap();
    toolkit::WriteXDataGroup(writer, &group);
  }
  toolkit::TempStreamCloseWrite(writer);
  toolkit::TempStream* reader = toolkit::TempStreamOpenRead(record);
  std::size_t readBack = 0;
  while (reader && toolkit::ReadXDataGroup(reader, &group)) ++readBack;
  if (reader) toolkit::TempStreamCloseRead(reader);
  toolkit::TempStreamFree(record);
  if (readBack != groups) __builtin_trap();
  return groups == 0 ? Refused("no extended-data group") : Accepted();
}

Outcome ReadDxfGroups(const std::uint8_t* data, std::size_t size) {
  Begin();
  if (size == 0) return Refused("no byte to choose the form");
  static ScratchFile input;
  const MemoryStart toolkitStarted;
  if (!toolkitStarted.started) return Refused("the toolkit cannot be started");
  // The first byte chooses ASCII, binary with two-byte codes (AC1012) or with one-byte codes
  // (AC1009); the rest is the file.
  const int form = data[0] % 3;
  const std::string path = input.Holding(data + 1, size - 1);
  if (path.empty()) return Refused("the scratch file cannot be written");
  struct NewOne {
    toolkit::Drawing* drawing = toolkit::NewDrawing(nullptr);
    ~NewOne() {
      if (drawing) toolkit::CloseDrawing(drawing);
    }
  } made;
  toolkit::Drawing* drawing = made.drawing;
  if (!drawing) return Refused("no new drawing");
  drawing->file = toolkit::BufferedFileOpen(path.c_str());
  if (!drawing->file) return Refused();
  drawing->noFile = 0;
  drawing->fileKind = form == 0 ? toolkit::kFileKindAsciiDxf : toolkit::kFileKindBinaryDxf;
  drawing->version = form == 2 ? toolkit::kVersionAC1009 : toolkit::kVersionAC1012;
  const toolkit::DxfGroup& group = toolkit::gToolkitContext->group;
  auto checkGroup = [&] {
    const char* text = toolkit::DxfGroupText();
    if (group.textLength > toolkit::kDxfMaxTextLength) __builtin_trap();
    // A binary chunk's bytes are kept as they are, zeros among them; every other value is a text.
    if (group.kind != toolkit::kDxfChunk && std::strlen(text) != group.textLength) __builtin_trap();
  };

  // Every group in turn.
  int groups = 0;
  while (groups < 200000 && toolkit::DxfReadGroup(drawing)) {
    checkGroup();
    ++groups;
  }
  const std::string reason = vlcore::LastRefusal();

  // The header variables from the start.
  toolkit::DxfPutBack(drawing, 0);
  toolkit::HeaderRecord header{};
  toolkit::HeaderRecordDefaults(&header);
  if (toolkit::DxfReadHeaderVariable(drawing, &header)) {
    if (drawing->version < 0 || drawing->version >= toolkit::kVersionCount) __builtin_trap();
    if (std::memchr(header.acadver, 0, sizeof header.acadver) == nullptr) __builtin_trap();
  }

  // Table records wherever a group 0 names a table kind, and objects wherever a group 0 is
  // read; each routine must leave the input further on or where it was.
  alignas(16) static toolkit::u8 record[64 * 1024];
  for (int pass = 0; pass < 2; ++pass) {
    toolkit::DxfPutBack(drawing, 0);
    for (int steps = 0; steps < 20000; ++steps) {
      const toolkit::u32 before = toolkit::DxfMark(drawing);
      bool read = false;
      if (pass == 0) {
        if (!toolkit::DxfReadGroup(drawing)) break;
        for (int kind = 0; group.code == 0 && kind < toolkit::kTableKindCount && !read; ++kind) {
          std::memset(record, 0, sizeof record);
          toolkit::u8 hasXData = 0;
          toolkit::i32 reactorCount = 0;
          toolkit::TempStream* reactors = nullptr;
          toolkit::DxfClearXData();
          read = toolkit::DxfReadTableRecord(drawing, toolkit::i16(kind), record, &hasXData, &reactorCount,
                                             &reactors) == 1;
          if (reactorCount < 0 || (reactorCount > 0 && !reactors)) __builtin_trap();
          if (toolkit::gToolkitContext->xdataLength > toolkit::kObjectBufferSize) __builtin_trap();
          toolkit::TempStreamFree(reactors);
        }
      } else {
        const toolkit::i16 kind = toolkit::DxfNextObjectKind(drawing);
        toolkit::ObjectHeader head{};
        toolkit::ObjectData object;
        std::memset(&object, 0, sizeof object);
        toolkit::u8 hasXData = 0;
        toolkit::i16 result = 0;
        if (kind == toolkit::kObjectDictionary) {
          result = toolkit::DxfReadDictionary(drawing, &head, &object, &hasXData);
        } else if (kind == toolkit::kObjectGroup) {
          result = toolkit::DxfReadGroupObject(drawing, &head, &object, &hasXData);
        } else if (kind == toolkit::kObjectMlineStyle) {
          result = toolkit::DxfReadMlineStyle(drawing, &head, &object, &hasXData);
        } else if (kind != 0 && kind != toolkit::kObjectClassKind) {
          result = toolkit::DxfReadObject(drawing, &head, &object, &hasXData);
        }
        if (result) toolkit::FreeObjectStreams(drawing, &head, &object);
        read = result == 1;
      }
      const toolkit::u32 after = toolkit::DxfMark(drawing);
      if (read && after <= before) __builtin_trap();
      // Passes over one group where nothing was read.
      if (!read && after == before && !toolkit::DxfReadGroup(drawing)) break;
    }
  }
  if (groups > 0) return Accepted();
  return Refused(reason.empty() ? "the file holds no whole group" : reason.c_str());
}

Outcome ReadDxf(const std::uint8_t* data, std::size_t size) {
  Begin();
  const MemoryStart toolkitStarted;
  if (!toolkitStarted.started) return Refused("the toolkit cannot be started");
  const std::string path = Scratch().Holding(data, size);
  if (path.empty()) return Refused("the scratch file cannot be written");
  toolkit::InstallDwgReader();
  toolkit::InstallDxfReader();
  toolkit::Drawing* drawing = toolkit::OpenDrawing(path.c_str(), 1);
  if (!drawing) return Refused();
  if (drawing->version < 0 || drawing->version >= toolkit::kVersionCount || drawing->loading) __builtin_trap();
  toolkit::CloseDrawing(drawing);
  return Accepted();
}

// Bytes that carry no stamp of the versions first..last get the stamp of version last, so that
// every input reaches that family's reader; their check values are stamped again, so that a
// changed byte reaches the readers instead of the structure checks (the `dwg` entry keeps them).
Outcome ReadDwgFamily(const std::uint8_t* data, std::size_t size, toolkit::i16 first, toolkit::i16 last) {
  bool stamped = false;
  for (toolkit::i16 code = first; code <= last; ++code)
    stamped = stamped || (size >= 6 && std::memcmp(data, toolkit::kVersionStrings[code], 6) == 0);
  std::vector<std::uint8_t> bytes(data, data + size);
  if (!stamped) bytes.insert(bytes.begin(), toolkit::kVersionStrings[last], toolkit::kVersionStrings[last] + 6);
  if (last >= toolkit::kVersionAC1012)
    toolkittest::StampR13CheckValues(bytes);
  else
    toolkittest::StampR12CheckValues(bytes);
  return ReadDxf(bytes.data(), bytes.size());
}

Outcome ReadDwgR12(const std::uint8_t* data, std::size_t size) {
  return ReadDwgFamily(data, size, toolkit::kVersionAC1002, toolkit::kVersionAC1009);
}

Outcome ReadDwgR13(const std::uint8_t* data, std::size_t size) {
  return ReadDwgFamily(data, size, toolkit::kVersionAC1012, toolkit::kVersionAC1014);
}

Outcome CheckDwg(const std::uint8_t* data, std::size_t size) {
  Begin();
  if (size == 0) return Refused("no byte to choose the mode");
  const MemoryStart toolkitStarted;
  if (!toolkitStarted.started) return Refused("the toolkit cannot be started");
  // The first byte: bit 0 asks for the header part only, bit 1 sets the drawing's first flag,
  // bit 2 takes the rest length from the file, and the byte is the header length recorded.
  const toolkit::u8 choice = data[0];
  static ScratchFile scratch;
  const std::string path = scratch.Holding(data + 1, size - 1);
  if (path.empty()) return Refused("the scratch file cannot be written");
  struct OpenDrawing {
    toolkit::Drawing drawing{};
    toolkit::HeaderRecord header{};
    ~OpenDrawing() {
      if (drawing.file) toolkit::BufferedFileClose(drawing.file);
    }
  } open;
  toolkit::Drawing* drawing = &open.drawing;
  drawing->file = toolkit::BufferedFileOpen(path.c_str());
  if (!drawing->file) return Refused();
  toolkit::ToolkitContext& context = *toolkit::gToolkitContext;
  std::string reason;
  if (toolkit::CheckDwgFile(drawing->file, choice & 1 ? 2 : 0) == 1) reason = vlcore::LastRefusal();

  // The header block's reading half, as the DWG header reader calls it.
  char version[7] = {};
  std::memcpy(version, data + 1, std::min<std::size_t>(size - 1, 6));
  const toolkit::i16 code = toolkit::VersionCodeFromString(version);
  if (code >= toolkit::kVersionAC1002 && code <= toolkit::kVersionAC1009) {
    drawing->version = code;
    drawing->r12.headerLength = choice;
    drawing->r12.firstFlag = choice & 2;
    std::memset(context.inputBuffer, 0, toolkit::kR12HeaderRestStart);
    std::memcpy(context.inputBuffer, data + 1, std::min<std::size_t>(size - 1, toolkit::kR12HeaderRestStart));
    toolkit::u32 rest = toolkit::kR12HeaderBlockLengths[code] - toolkit::kR12HeaderRestStart;
    if (choice & 4) {
      vlcore::ByteReader head(data + 1, size - 1, vlcore::ByteOrder::kLittleEndian);
      head.Seek(20);
      rest = head.U32();
    }
    toolkit::BufferedFileSeek(drawing->file, toolkit::kR12HeaderRestStart, 0);
    Begin();
    if (!toolkit::DwgR12UnpackHeader(drawing, &open.header, rest) && reason.empty()) reason = vlcore::LastRefusal();
  }
  return reason.empty() ? Accepted() : Refused(reason.c_str());
}

}  // namespace vlfuzz
