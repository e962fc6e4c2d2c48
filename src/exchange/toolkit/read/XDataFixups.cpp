/*
 * Copies a record's decoded groups into a stream of their own and keeps a second, drawing-wide
 * stream of references to patch later. ReadXDataToStream drives the decoder and calls
 * AddXDataFixup for 1001 and 1003 groups. ResolveXDataFixups must run after the tables are loaded:
 * it reads the entries back in order, looks up the record each one names and overwrites 8 bytes in
 * the target stream. Entries hold raw stream pointers, so the target streams must stay alive until
 * then.
 */
#include "XDataFixups.h"

#include <cstring>

#include "Drawing.h"
#include "DrawingTables.h"
#include "DwgFormat.h"
#include "TableRecords.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "XDataDecoder.h"
#include "XDataStream.h"

namespace toolkit {

namespace {

enum class KeyForm { kName, kIndex, kHandle };

// Tests the same conditions as the decoder, so the key noted is the one the decoder has just
// supplied. File kind and version must not change before the references are resolved.
KeyForm KeyFormOf(const Drawing* drawing) {
  if (drawing->fileKind != kFileKindDwg) return KeyForm::kName;
  return drawing->version >= kVersionAC1012 ? KeyForm::kHandle : KeyForm::kIndex;
}

// The Handle of the record the key names in the application or the layer table; null when none.
template <typename Record>
Handle FindRecord(Drawing* drawing, i16 (*rewind)(Drawing*), i16 (*next)(Drawing*, Record*), KeyForm form,
                  const char* name, i16 index, const Handle& handle) {
  Record record{};
  rewind(drawing);
  // An index is the record's zero-based place in the table's iteration: 2 means the third record
  // returned, and -1 matches none.
  for (i32 at = 0; next(drawing, &record); ++at) {
    const bool match = form == KeyForm::kName    ? std::strcmp(record.name, name) == 0
                       : form == KeyForm::kIndex ? at == index
                                                 : record.handle == handle;
    if (match) return record.handle;
  }
  return Handle{};
}

}  // namespace

i16 ReadXDataToStream(Drawing* drawing, TempStream** stream) {
  *stream = TempStreamNew();
  HeldStream writer{*stream ? TempStreamOpenWrite(*stream) : nullptr};
  if (!writer) {
    TempStreamFree(*stream);
    *stream = nullptr;
    return 0;
  }
  BeginXDataRead(drawing);
  XDataGroup group{};
  bool ok = true;
  while (ok && DecodeXDataGroup(drawing, &group)) {
    if (group.code == 1001 || group.code == 1003) {
      const u8 kind = group.code == 1001 ? kFixupApplication : kFixupLayer;
      // Noted before the group is written, while the stream's length is still the group's start.
      // The Handle's place lies 8 bytes on, so a group starting at 40 notes 48.
      ok = AddXDataFixup(drawing, kind, *stream, u32(TempStreamLength(writer.get())) + 8, group.value.handle.bytes);
    }
    // For a name or an index, the value written here is just what the group held before; the
    // fix-up replaces it.
    ok = ok && WriteXDataGroup(writer.get(), &group);
  }
  // Closed explicitly so that a failure to close fails the whole read.
  if (!TempStreamCloseWrite(writer.release())) ok = false;
  if (!ok) {
    TempStreamFree(*stream);
    *stream = nullptr;
    return 0;
  }
  return 1;
}

i16 OpenXDataFixups(Drawing* drawing) {
  if (drawing->xdataFixupWriter) return 1;
  if (!drawing->xdataFixups) {
    drawing->xdataFixups = TempStreamNew();
    // The count restarts only with a new stream; reopening an existing one appends to its entries.
    drawing->xdataFixupCount = 0;
  }
  if (drawing->xdataFixups) drawing->xdataFixupWriter = TempStreamOpenAppend(drawing->xdataFixups);
  return drawing->xdataFixupWriter ? 1 : 0;
}

i16 AddXDataFixup(Drawing* drawing, u8 kind, TempStream* stream, u32 position, const u8 handle[8]) {
  if (!OpenXDataFixups(drawing)) return 0;
  const ToolkitContext& context = *gToolkitContext;
  TempStream* writer = drawing->xdataFixupWriter;
  // An entry is the kind byte, the stream's address, the position and the key; with 8-byte
  // pointers a Handle entry takes 1 + 8 + 4 + 8 = 21 bytes. ResolveXDataFixups has to read the
  // fields in the same order and sizes.
  bool ok = TempStreamWriteByte(writer, kind) && TempStreamWrite(writer, &stream, i16(sizeof stream)) &&
            TempStreamWrite(writer, &position, i16(sizeof position));
  switch (KeyFormOf(drawing)) {
    case KeyForm::kName: {
      const char* name = kind == kFixupApplication ? context.xdataApplicationName : context.xdataLayerName;
      // The terminating zero goes along because the reading loop stops at it: WALLS takes 6 bytes.
      ok = ok && TempStreamWrite(writer, name, i16(strnlen(name, 255) + 1));
      break;
    }
    case KeyForm::kIndex: {
      const i16 index = kind == kFixupApplication ? context.xdataApplicationIndex : context.xdataLayerIndex;
      ok = ok && TempStreamWrite(writer, &index, i16(sizeof index));
      break;
    }
    case KeyForm::kHandle:
      ok = ok && TempStreamWrite(writer, handle, 8);
      break;
  }
  if (ok) ++drawing->xdataFixupCount;
  return ok ? 1 : 0;
}

i16 ResolveXDataFixups(Drawing* drawing) {
  // The fix-ups' last bytes stored, then read back: without memory for either the references
  // would stay unresolved unnoticed.
  const bool closed = !drawing->xdataFixupWriter || TempStreamCloseAppend(drawing->xdataFixupWriter);
  // Cleared at once, or FreeXDataFixups would close the writer a second time.
  drawing->xdataFixupWriter = nullptr;
  HeldStream reader{closed && drawing->xdataFixups ? TempStreamOpenRead(drawing->xdataFixups) : nullptr};
  if (drawing->xdataFixups && !reader) {
    FreeXDataFixups(drawing);
    return FailOutOfMemory(kErrNoMemoryChunk);
  }
  const KeyForm form = KeyFormOf(drawing);
  for (i32 i = 0; reader && i < drawing->xdataFixupCount; ++i) {
    u8 kind = 0;
    TempStream* target = nullptr;
    u32 position = 0;
    char name[256] = {};
    i16 index = -1;
    Handle handle{};
    if (!TempStreamReadByte(reader.get(), &kind) || !TempStreamRead(reader.get(), &target, sizeof target) ||
        !TempStreamRead(reader.get(), &position, sizeof position))
      break;
    if (form == KeyForm::kName) {
      // A name longer than any table name matches nothing, but is read whole.
      u8 c = 1;
      for (std::size_t n = 0; TempStreamReadByte(reader.get(), &c) && c != 0;)
        if (n < sizeof name - 1) name[n++] = char(c);
    } else if (form == KeyForm::kIndex) {
      TempStreamRead(reader.get(), &index, sizeof index);
    } else {
      TempStreamRead(reader.get(), handle.bytes, 8);
    }
    const Handle found = kind == kFixupApplication
                             ? FindRecord<AppIdRecord>(drawing, RewindAppIds, GetNextAppId, form, name, index, handle)
                             : FindRecord<LayerRecord>(drawing, RewindLayers, GetNextLayer, form, name, index, handle);
    TempStreamPatch(target, i32(position), found.bytes, 8);
  }
  reader.reset();  // before the fix-ups it reads go
  FreeXDataFixups(drawing);
  return 1;
}

// The writer is closed before its stream is freed, and the cleared fields let OpenXDataFixups
// start afresh.
void FreeXDataFixups(Drawing* drawing) {
  if (drawing->xdataFixupWriter) TempStreamCloseAppend(drawing->xdataFixupWriter);
  TempStreamFree(drawing->xdataFixups);
  drawing->xdataFixupWriter = nullptr;
  drawing->xdataFixups = nullptr;
  drawing->xdataFixupCount = 0;
}

}  // namespace toolkit
