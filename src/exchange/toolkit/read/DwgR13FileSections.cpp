// Sections: windows over sections; the file header; the preview; the control objects; the layout
// blocks and dictionaries; DwgR13ReadFileSections; classes; the object pass.
#include "DwgR13FileSections.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "BitReader.h"
#include "BitStreams.h"
#include "BufferedFile.h"
#include "ByteReader.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "DwgR13ObjectReaders.h"
#include "DwgR13ObjectTypes.h"
#include "DwgR13TableReaders.h"
#include "DrawingTables.h"
#include "DwgReadHeader.h"
#include "EntityRecords.h"
#include "HandleIndex.h"
#include "HeaderRecord.h"
#include "ObjectHeads.h"
#include "ObjectMap.h"
#include "ObjectRecords.h"
#include "Objects.h"
#include "ReaderSlotTable.h"
#include "TableRecords.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {

constexpr u32 kOffsetMaintenance = 0x0B;
constexpr u32 kOffsetPreview = 0x0D;
constexpr u32 kOffsetCodePage = 0x13;
constexpr u32 kOffsetLocatorCount = 0x15;
constexpr u32 kOffsetLocators = 0x19;
constexpr u32 kLocatorSize = 9;
constexpr u32 kMeasurementByte = 2;
constexpr int kPreviewHeaderCode = 1, kPreviewBmpCode = 2, kPreviewWmfCode = 3;
// The first custom class number; the object types below it are the format's own.
constexpr u16 kFirstCustomType = 0x1F2;

u32 Little32(const u8* bytes) { return vlcore::ByteReader(bytes, 4, vlcore::ByteOrder::kLittleEndian).U32(); }

// Reads n bytes at the offset; false when the file does not hold them all.
bool ReadAt(Drawing* drawing, u32 offset, void* buffer, u32 n) {
  BufferedFile* file = drawing->file;
  if (u64(offset) + n > BufferedFileLength(file)) return false;
  BufferedFileSeek(file, i32(offset), SEEK_SET);
  return BufferedFileRead(buffer, 1, n, file) == n;
}

// ---- Windows over sections ----

// Loads a sized section (past its sentinel: a 32-bit size S, S bytes of data, a check value)
// into the read buffer and makes the drawing's bit reader read its S bytes; the size into
// *size. False, with the reason, when it lies beyond the file or holds more than `limit` bytes:
// nothing is copied then.
bool LoadSizedSection(Drawing* drawing, u32 offset, u32 limit, const char* what, u32* size) {
  u8 sizeBytes[4];
  if (!ReadAt(drawing, offset + kR13SentinelSize, sizeBytes, 4)) return Fail(kErrR13Sections, what) != 0;
  const u32 n = Little32(sizeBytes);
  if (u64(n) + kObjectCrcSize > limit)
    return Fail(kErrR13Sections, "a section is larger than the read buffer's window") != 0;
  if (u64(offset) + kR13SentinelSize + 4 + n + kObjectCrcSize > BufferedFileLength(drawing->file))
    return Fail(kErrR13Sections, what) != 0;
  if (BufferedFileRead(gToolkitContext->inputBuffer, 1, n + kObjectCrcSize, drawing->file) != n + kObjectCrcSize)
    return Fail(kErrR13Sections, what) != 0;
  BitReaderState& state = drawing->bits;
  state = BitReaderState{};
  state.partCount = 1;
  state.objectStart = offset + kR13SentinelSize + 4 - kObjectCrcSize;
  state.dataStart = offset + kR13SentinelSize + 4;
  StartBitWindow(&state, n);
  gToolkitContext->readingDrawing = drawing;
  *size = n;
  return true;
}

// ---- The file header ----

// The locators, the preview offset, the code page and the maintenance flag; 1 or 0.
i16 ReadFileHeader(Drawing* drawing, HeaderRecord* header) {
  DwgR13ReadState& r = drawing->r13read;
  u8 start[kOffsetLocators];
  if (!ReadAt(drawing, 0, start, kOffsetLocators)) return Fail(kErrR13Sections, "the file ends inside its header");
  header->acadmaintver = i16(start[kOffsetMaintenance] & 1);
  r.previewOffset = Little32(start + kOffsetPreview);
  header->dwgcodepage = vlcore::ByteReader(start + kOffsetCodePage, 2, vlcore::ByteOrder::kLittleEndian).S16();
  // Only the first byte of the count is used.
  r.locatorCount = start[kOffsetLocatorCount];
  if (r.locatorCount < kR13LeastLocators)
    return Fail(kErrR13Sections, "the file header lists fewer than three sections");
  for (u32 i = 0; i < r.locatorCount; ++i) {
    u8 locator[kLocatorSize];
    if (!ReadAt(drawing, kOffsetLocators + kLocatorSize * i, locator, kLocatorSize))
      return Fail(kErrR13Sections, "the file ends inside the section locators");
    const u32 offset = Little32(locator + 1), size = Little32(locator + 5);
    if (offset > r.fileLength) {
      if (i <= 3) return Fail(kErrR13Sections, "a section locator points beyond the end of the file");
      return Fail(kErrHeaderUnreadable, "a later section locator points beyond the end of the file");
    }
    if (i < kR13Sections) {
      r.sectionOffset[i] = offset;
      r.sectionSize[i] = size;
    }
    if (i == kR13MeasurementLocator) r.measurementOffset = offset;
  }
  return 1;
}

i16 ReadHeaderVariables(Drawing* drawing, HeaderRecord* header) {
  u32 size = 0;
  if (!LoadSizedSection(drawing, drawing->r13read.sectionOffset[kR13SectionHeader], kR13HeaderWindow,
                        "the header variables lie beyond the end of the file", &size))
    return 0;
  if (!DwgR13ReadHeaderVariables(drawing, header)) return FailFromBitReader("the header variables are cut short");
  const Handle* special[] = {&drawing->groupDictionary,  &drawing->mlineStyleDictionary,
                             &drawing->namedObjectDictionary, &drawing->paperSpaceBlock,
                             &drawing->modelSpaceBlock,  &drawing->byLayerLinetype,
                             &drawing->byBlockLinetype};
  for (const Handle& control : drawing->controls)
    if (control == Handle{}) return Fail(kErrR13NullHandle, "a table's control-object handle is null");
  for (const Handle* handle : special)
    if (*handle == Handle{}) return Fail(kErrR13NullHandle, "a dictionary, layout block or linetype handle is null");
  header->handling = 1;
  drawing->handSeed = header->handseed;
  return 1;
}

// MEASUREMENT from the byte 2 after locator 4's offset, for AC1014 files that have that locator.
i16 ReadMeasurement(Drawing* drawing, HeaderRecord* header) {
  const DwgR13ReadState& r = drawing->r13read;
  if (drawing->version <= kVersionAC1012 || r.locatorCount <= kR13MeasurementLocator) return 1;
  u8 byte = 0;
  if (!ReadAt(drawing, r.measurementOffset + kMeasurementByte, &byte, 1))
    return Fail(kErrR13Sections, "the measurement byte lies beyond the end of the file");
  header->measurement = byte;
  return 1;
}

// ---- The preview ----

i16 CopyPicture(Drawing* drawing, int which, u32 start, u32 size) {
  TempStream*& picture = drawing->r13read.pictures[which];
  TempStreamFree(picture);
  picture = TempStreamNew();
  HeldStream writer{picture ? TempStreamOpenWrite(picture) : nullptr};
  if (!writer) return FailOutOfMemory(kErrNoMemoryChunk);
  const i16 copied = CopyFileToStream(drawing, writer.get(), start, size);
  TempStreamCloseWrite(writer.release());
  return copied;
}

// The preview section's entries: the header entry noted, the pictures copied. A file without
// the section (offset 0) has no preview.
i16 ReadPreview(Drawing* drawing) {
  DwgR13ReadState& r = drawing->r13read;
  if (r.previewOffset == 0) return 1;
  u8 head[5];
  if (!ReadAt(drawing, r.previewOffset + kR13SentinelSize, head, 5))
    return Fail(kErrR13Sections, "the preview section lies beyond the end of the file");
  r.previewSize = Little32(head);
  const u32 entries = head[4];
  for (u32 i = 0; i < entries; ++i) {
    u8 entry[9];
    if (!ReadAt(drawing, r.previewOffset + kR13SentinelSize + 5 + 9 * i, entry, 9))
      return Fail(kErrR13Sections, "the preview's entries lie beyond the end of the file");
    const u32 start = Little32(entry + 1), size = Little32(entry + 5);
    if (entry[0] == kPreviewHeaderCode) {
      r.previewHeaderStart = start;
      r.previewHeaderSize = size;
    } else if (entry[0] == kPreviewBmpCode || entry[0] == kPreviewWmfCode) {
      if (!CopyPicture(drawing, entry[0] == kPreviewBmpCode ? kR13PictureBmp : kR13PictureWmf, start, size)) return 0;
    }
  }
  return 1;
}

// ---- The control objects ----

// The announced count of each control object's table, in the order of the drawing's controls.
constexpr int kControlCounts[kControlHandleCount] = {
    kCountBlockHeaders, kCountLayers, kCountTextStyles, kCountLinetypes, kCountViews,
    kCountUcss,         kCountVports, kCountAppIds,     kCountDimStyles, kCountViewportEntities};

i16 ReadControlObjects(Drawing* drawing) {
  for (int i = 0; i < kControlHandleCount; ++i) {
    if (!SeekObjectByHandle(drawing, drawing->controls[i]))
      return Fail(kErrHeaderUnreadable, "a table's control object is not in the object map");
    if (i == kControlBlockRecord) drawing->r13read.blockControlPosition = BufferedFileTell(drawing->file);
    Handle own{};
    u8 xdata = 0;
    if (!DwgR13ReadObjectHead(drawing, &own, &xdata, false, nullptr))
      return FailFromBitReader("a table's control object cannot be read");
    i32& count = drawing->announced[kControlCounts[i]];
    ReadBitLongInto(&count);
    // Every entry takes at least its handle's code byte.
    if (count < 0 || u64(count) * 8 > BitsRemaining())
      return Fail(kErrHeaderUnreadable, "a control object counts more entries than it holds");
    CountControlEntries(&count);
    if (BitReaderFailed()) return FailFromBitReader("a table's control object is cut short");
  }
  return 1;
}

// ---- The layout blocks and dictionaries ----

// Reads a layout's block record; its BLOCK, ENDBLK, first and last entity handles are kept.
i16 ReadLayoutBlock(Drawing* drawing, const Handle& handle, int layout) {
  if (!SeekObjectByHandle(drawing, handle))
    return Fail(kErrHeaderUnreadable, "a layout's block record is not in the object map");
  BlockHeader record{};
  const i16 read = DwgR13ReadBlockHeader(drawing, &record);
  TempStreamFree(record.reactors);
  if (!read) return 0;
  const Handle* found = drawing->readingBlockHandles;
  drawing->layoutBlockEntities[2 * layout] = found[0];
  drawing->layoutBlockEntities[2 * layout + 1] = found[1];
  drawing->r13read.layoutEntities[layout][kR13FirstEntity] = found[2];
  drawing->r13read.layoutEntities[layout][kR13LastEntity] = found[3];
  return 1;
}

// The dictionary with the handle read into its records; 1 or 0.
i16 ReadDictionaryAt(Drawing* drawing, const Handle& handle, ObjectHeader* head, ObjectData* data) {
  if (!SeekObjectByHandle(drawing, handle)) return Fail(kErrHeaderUnreadable, "a dictionary is not in the object map");
  u8 xdata = 0;
  if (!DwgReadDictionary(drawing, head, data, &xdata)) {
    FreeObjectStreams(drawing, head, data);
    if (gToolkitContext->error == kErrHeaderUnreadable) Fail(kErrHeaderUnreadable, "a dictionary cannot be read");
    return 0;
  }
  return 1;
}

// The handle of the dictionary's item of that name; null when it has none.
Handle ItemNamed(const DictionaryData& dictionary, const char* name) {
  const HeldStream reader{dictionary.entries ? TempStreamOpenRead(dictionary.entries) : nullptr};
  DictionaryEntry entry{};
  for (i32 i = 0; reader && i < dictionary.count && ReadDictionaryEntry(reader.get(), &entry); ++i)
    if (std::strcmp(entry.name, name) == 0) return entry.handle;
  return Handle{};
}

// The named-object dictionary's place, and the multiline styles its "ACAD_MLINESTYLE" item lists.
i16 ReadDictionaries(Drawing* drawing) {
  DwgR13ReadState& r = drawing->r13read;
  ObjectHeader head{};
  ObjectData data{};
  if (!SeekObjectByHandle(drawing, drawing->namedObjectDictionary))
    return Fail(kErrHeaderUnreadable, "the named-object dictionary is not in the object map");
  r.namedDictionaryPosition = BufferedFileTell(drawing->file);
  if (!ReadDictionaryAt(drawing, drawing->namedObjectDictionary, &head, &data)) return 0;
  const Handle styles = ItemNamed(data.dictionary, "ACAD_MLINESTYLE");
  FreeObjectStreams(drawing, &head, &data);
  r.mlineStyleCount = 0;
  r.mlineStylesStart = 0;
  if (styles == Handle{}) return 1;
  head = ObjectHeader{};
  data = ObjectData{};
  if (!ReadDictionaryAt(drawing, styles, &head, &data)) return 0;
  r.mlineStyleCount = data.dictionary.count;
  Handle first{};
  {
    const HeldStream reader{data.dictionary.count > 0 ? TempStreamOpenRead(data.dictionary.entries) : nullptr};
    DictionaryEntry entry{};
    if (reader && ReadDictionaryEntry(reader.get(), &entry)) first = entry.handle;
  }
  FreeObjectStreams(drawing, &head, &data);
  if (first != Handle{} && SeekObjectByHandle(drawing, first)) r.mlineStylesStart = BufferedFileTell(drawing->file);
  return 1;
}

}  // namespace

i16 FailFromBitReader(const char* fallback) {
  const char* reason = BitReaderFailure();
  return Fail(kErrR13Sections, reason ? reason : fallback);
}

std::uint64_t BitsReadInObject() {
  const BitReaderState& state = *gToolkitContext->bitReader;
  const u32 bytes = BitReaderFilePosition() - state.dataStart;
  const int used = state.mask == 256 ? 0 : 8 - std::countr_zero(unsigned(state.mask));
  return std::uint64_t(bytes) * 8 + u32(used);
}

// ---- DwgR13ReadFileSections ----

i16 DwgR13ReadFileSections(Drawing* drawing, HeaderRecord* header) {
  DwgR13ReadState& r = drawing->r13read;
  for (TempStream*& picture : r.pictures) TempStreamFree(picture);
  TempStreamCloseRead(r.objectReader);
  TempStreamFree(r.objectList);
  r = DwgR13ReadState{};
  r.fileLength = BufferedFileLength(drawing->file);
  if (!ReadFileHeader(drawing, header) || !ReadHeaderVariables(drawing, header) || !ReadMeasurement(drawing, header) ||
      !ReadPreview(drawing))
    return 0;
  drawing->objectMap.mapOffset = r.sectionOffset[kR13SectionMap];
  if (!BuildObjectMap(drawing)) return Fail(kErrR13Sections, "the object map cannot be read");
  if (!ReadControlObjects(drawing)) return 0;
  r.blockCounter = r.cacheCount = 0;
  if (!ReadLayoutBlock(drawing, drawing->modelSpaceBlock, 0) || !ReadLayoutBlock(drawing, drawing->paperSpaceBlock, 1))
    return 0;
  if (!ReadDictionaries(drawing)) return 0;
  drawing->announced[kCountLinetypes] += 2;  // BYLAYER and BYBLOCK, which the control does not count
  r.spansKnown = 0;
  r.lastProgress = 0;
  return 1;
}

// ---- Classes ----

i16 DwgStartClasses(Drawing* drawing) {
  DwgR13ReadState& r = drawing->r13read;
  return LoadSizedSection(drawing, r.sectionOffset[kR13SectionClasses], kRecordBlockSize,
                          "the classes lie beyond the end of the file", &r.classBytes)
             ? 1
             : 0;
}

i16 DwgReadClassRecord(Drawing* drawing, ClassRecord* record) {
  const BitReaderState& state = drawing->bits;
  if (gToolkitContext->bitReader != &drawing->bits || !state.window) return 0;
  // The last record is followed by fewer than two bytes.
  if (i64(state.current - state.window) > i64(drawing->r13read.classBytes) - 2) return 0;
  record->number = i16(ReadBitShort());
  record->proxyFlags = i16(ReadBitShort());
  ReadBitText(record->applicationName, sizeof record->applicationName - 1);
  ReadBitText(record->className, sizeof record->className - 1);
  ReadBitText(record->recordName, sizeof record->recordName - 1);
  record->wasProxy = i16(ReadBit());
  record->itemClassId = i16(ReadBitShort());
  if (BitReaderFailed()) return FailFromBitReader("a class record runs past the classes section");
  return 1;
}

// ---- The object pass ----

namespace {

struct Collecting {
  Drawing* drawing;
  HeldStream writer;
  bool ok;
};

bool Special(const Drawing* drawing, const Handle& handle) {
  for (const Handle& control : drawing->controls)
    if (control == handle) return true;
  for (const Handle& layout : drawing->layoutBlockEntities)
    if (layout == handle) return true;
  return handle == drawing->namedObjectDictionary;
}

void CollectOne(void* context, const Handle& handle, i32) {
  auto& c = *static_cast<Collecting*>(context);
  if (!c.ok || Special(c.drawing, handle) || HandleIndexLookup(&c.drawing->index, handle)) return;
  c.ok = TempStreamWriteHandle(c.writer.get(), handle) != 0;
}

// The object type from an object's first bytes: after its size (two bytes, or four when the
// first word has its top bit), a bit-coded short. 0 when the bytes do not hold it.
u16 TypeFromFirstBytes(const u8* bytes, u32 n) {
  const u32 skip = (bytes[1] & 0x80) ? 4 : 2;
  u32 bit = skip * 8;
  auto take = [&](int count) {
    u32 value = 0;
    for (int i = 0; i < count; ++i, ++bit) {
      if (bit / 8 >= n) return u32(0);
      value = value << 1 | ((bytes[bit / 8] >> (7 - bit % 8)) & 1);
    }
    return value;
  };
  switch (take(2)) {
    case kBitCodeFull: {
      const u32 low = take(8);
      return u16(low | take(8) << 8);
    }
    case kBitCodeByte: return u16(take(8));
    case kBitCodeZero: return 0;
    default: return 256;
  }
}

// LWPOLYLINE, IMAGE, OLE2FRAME and HATCH are entities, and so is any class the file declares as
// an entity class: an entity the entity pass did not reach is no object to read.
bool IsEntityClass(Drawing* drawing, u16 type) {
  for (i16 number : {LwPolylineClassNumber(drawing), ImageClassNumber(drawing), Ole2FrameClassNumber(drawing),
                     HatchClassNumber(drawing)})
    if (number != 0 && type == u16(number)) return true;
  ClassRecord record{};
  ClassListRewind(drawing);
  while (ClassListNext(drawing, &record))
    if (u16(record.number) == type) return record.itemClassId == kProxyEntity;
  return false;
}

}  // namespace

i16 DwgCollectObjectHandles(Drawing* drawing) {
  DwgR13ReadState& r = drawing->r13read;
  TempStreamCloseRead(r.objectReader);
  TempStreamFree(r.objectList);
  r.objectReader = nullptr;
  r.objectList = TempStreamNew();
  Collecting c{drawing, HeldStream(r.objectList ? TempStreamOpenWrite(r.objectList) : nullptr), true};
  if (!c.writer) return FailOutOfMemory(kErrNoMemoryChunk);
  c.ok = TempStreamWriteHandle(c.writer.get(), drawing->namedObjectDictionary) != 0;
  VisitObjectMap(drawing, CollectOne, &c);
  c.ok = c.ok && TempStreamWriteHandle(c.writer.get(), Handle{}) != 0;
  c.ok = TempStreamCloseWrite(c.writer.release()) != 0 && c.ok;
  if (!c.ok) return FailOutOfMemory(kErrNoMemoryChunk);
  r.objectReader = TempStreamOpenRead(r.objectList);
  return r.objectReader ? 1 : FailOutOfMemory(kErrNoMemoryStreamOpen);
}

u16 DwgNextObjectKind(Drawing* drawing) {
  TempStream* reader = drawing->r13read.objectReader;
  Handle handle{};
  while (reader && TempStreamReadHandle(reader, &handle) && handle != Handle{}) {
    if (!SeekObjectByHandle(drawing, handle)) continue;
    const u32 at = BufferedFileTell(drawing->file);
    u8 first[8] = {};
    const u32 n = BufferedFileRead(first, 1, sizeof first, drawing->file);
    BufferedFileSeek(drawing->file, i32(at), SEEK_SET);
    if (n < 3) continue;
    const u16 type = TypeFromFirstBytes(first, n);
    if (type == kR13Dictionary) return kObjectKindDictionary;
    if (type == kR13MlineStyle) return kObjectKindMlineStyle;
    if (type == kR13Group) return kObjectKindGroup;
    if (type >= kFirstCustomType && !IsEntityClass(drawing, type)) return type;
  }
  return kObjectKindNone;
}

i16 DwgStartMlineStyles(Drawing* drawing) {
  const u32 start = drawing->r13read.mlineStylesStart;
  if (start == 0 || start >= BufferedFileLength(drawing->file)) return 0;
  BufferedFileSeek(drawing->file, i32(start), SEEK_SET);
  return 1;
}

}  // namespace toolkit
