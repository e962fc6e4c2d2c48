// Sections: the common start and end of an entry; the tables; block headers; viewport-entity
// headers.
#include "DwgR13TableReaders.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "BitReader.h"
#include "BitStreams.h"
#include "BufferedFile.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "DwgR13FileSections.h"
#include "DwgR13ObjectTypes.h"
#include "EntityRecords.h"
#include "ObjectHeads.h"
#include "ObjectMap.h"
#include "TableRecords.h"
#include "TableSeek.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {

// Turns bit-coded R13/R14 table entries into the toolkit's records, one entry per call. A table
// reader seeks to its next entry and reads the common start (BeginEntry), takes its own fields in
// stored order, moves to the handles (EndEntry), reads handles of its own, and checks the reader
// once in Finish. Block headers go through a small handle cache refilled from the control object.
// Viewport-entity headers are first followed as a chain, to learn the order of their entities, and
// then read in table order. Counters, cache and chain live in drawing->r13read, so the two start
// functions must run before their tables are read.
constexpr u8 kFlagReferenced = 0x40;
constexpr u8 kFlagDependent = 0x10;
constexpr i16 kViewModeFrontClipOff = 0x10;

// ---- The common start and end of an entry ----

enum Begun { kBeginFailed = 0, kBegun = 1, kNoneLeft = 2 };

// The head of the object at the file's position, of the wanted type (any for 0).
bool ReadEntryHead(Drawing* drawing, Handle* handle, u16 wanted, u8* xdata) {
  u8 flag = 0;
  const u16 type = DwgR13ReadObjectHead(drawing, handle, &flag, false, nullptr);
  // Stored before the checks, so the caller gets the flag even when the entry is then refused.
  if (xdata) *xdata = flag;
  if (type == 0) return FailFromBitReader("a table entry cannot be read") != 0;
  if (wanted != 0 && type != wanted) return Fail(kErrObjectTypeMismatch, "a table entry is not of its table's type") != 0;
  return true;
}

// The name and the flags and word every entry begins with.
template <typename Record>
void EntryStart(Record* record, u8* flags, i16* word) {
  // The flags are assigned here, not merged, so the bits particular to a table must be ORed in
  // after this call. The word is stored one higher than it is kept: a stored 0 becomes -1 and a
  // stored 3 becomes 2.
  ReadBitText(record->name, kNameSize - 1);
  *flags = ReadBit() ? kFlagReferenced : 0;
  *word = i16(i16(ReadBitShort()) - 1);
  if (ReadBit()) *flags |= kFlagDependent;
}

// Positions at the table's next entry and reads its head and common start.
template <typename Record>
Begun BeginEntry(Drawing* drawing, Record* record, u16 type, u8* xdata) {
  if (xdata) *xdata = 0;
  Handle handle{};
  // A failed seek has two meanings, told apart by the handle. A non-null handle was read but has
  // no object, which is an error. A null one means the table has run out: a record with a deleted
  // field is marked and the reader reports success, while other records fail.
  if (!ReadHandleAndSeek(drawing, &handle)) {
    if (handle != Handle{}) return Begun(Fail(kErrObjectNotFound, "a table entry is not in the object map"));
    if constexpr (requires { record->deleted; }) {
      record->deleted = 1;
      return kNoneLeft;
    } else {
      return Begun(Fail(kErrObjectNotFound, "a table has fewer entries than it counts"));
    }
  }
  if (!ReadEntryHead(drawing, &record->handle, type, xdata)) return kBeginFailed;
  // Must be kept before EndEntry, which needs the count to know how many reactor handles lie
  // between the owner and the extension dictionary.
  record->reactorCount = drawing->bits.reactorCount;
  if constexpr (requires { record->dwgWord; })
    EntryStart(record, &record->flags, &record->dwgWord);
  return kBegun;
}

// Goes on to the object's handles, past data this reader does not take; a handle start beyond
// the object fails the reader without stepping through the bits it claims.
void SkipToHandles() {
  const std::uint64_t at = BitsReadInObject();
  // The head's bit size is where the handles start, counted from the object's start. At bit 300
  // with handles at 420, 120 bits are skipped; when the reader is already there or past it,
  // nothing moves. With a claimed start of 1000000 and 50 bits left, the skip is cut to 58, still
  // enough to overrun the object.
  const u32 handles = gToolkitContext->bitReader->bitSize;
  if (handles > at) SkipBits(u32(std::min<std::uint64_t>(handles - at, BitsRemaining() + 8)));
}

// The handles every entry ends with: owner, reactors, extension dictionary, one more.
template <typename Record>
void EndEntry(Record* record) {
  // Handles that belong to one table follow this common group, so a reader takes them right after
  // EndEntry and not before.
  SkipToHandles();
  Handle owner{};
  ReadBitHandleList(record->handle, &owner, &record->xdict, record->reactorCount, &record->reactors);
  // Keeps count and stream in agreement: without a stream the record must not claim reactors.
  if (!record->reactors) record->reactorCount = 0;
}

// The field reads before this go unchecked because the reader remembers a failure; one test at the
// end covers the whole entry.
i16 Finish(const char* what) { return BitReaderFailed() ? FailFromBitReader(what) : 1; }

// Three bits of a view mode (0x1, 0x2, 0x4) and the bit whose clear value sets 0x10.
i16 ViewModeBits() {
  i16 mode = 0;
  for (i16 bit : {1, 2, 4})
    if (ReadBit()) mode |= bit;
  // This bit is inverted. Stored bits 1, 0, 1, 0 give 0x1 + 0x4 + 0x10 = 0x15, while 1, 0, 1, 1
  // give 0x05.
  if (!ReadBit()) mode |= kViewModeFrontClipOff;
  return mode;
}

// ---- Block headers ----

// Fills the cache from the counter on: the control object's non-null entry handles, at most the
// cache's size and never more than the table counts.
i16 FillBlockCache(Drawing* drawing) {
  DwgR13ReadState& r = drawing->r13read;
  // The cache covers entries cacheFirst up to, but not including, cacheFirst + cacheCount.
  r.cacheFirst = r.blockCounter;
  r.cacheCount = 0;
  if (!OpenControlObject(drawing, drawing->controls[kControlBlockRecord]))
    return FailFromBitReader("the BLOCK control object cannot be read");
  const i32 total = drawing->announced[kCountBlockHeaders];
  // The handles are read again from the control object's first one, and those before the counter
  // are passed over. Null handles take no index: with handles A, null, B, C and a counter of 2, C
  // is the first one cached. The test for a failed reader is what ends a run of nulls at the end
  // of the data.
  for (i32 index = 0; index < total && r.cacheCount < kR13BlockCacheSize && !BitReaderFailed();) {
    Handle handle{};
    ReadBitHandle(&handle);
    if (handle == Handle{}) continue;
    if (index >= r.blockCounter) r.blockCache[r.cacheCount++] = handle;
    ++index;
  }
  return 1;
}

// ---- Viewport-entity headers ----

// The header at the file's position: its on bit, name and word, its viewport entity and the
// next header's handle.
i16 ReadVpEntAt(Drawing* drawing, ViewportEntityRecord* record, Handle* own, Handle* next) {
  if (!ReadEntryHead(drawing, own, kR13VxEntry, nullptr)) return 0;
  ViewportData& data = record->data;
  u8 flags = 0;
  EntryStart(&data, &flags, &data.word);
  data.on = i16(ReadBit());
  data.deleted = 0;
  // The two handles wanted here come after the common ones, the viewport entity first and then the
  // link to the next header.
  SkipToHandles();
  Handle owner{}, xdict{};
  TempStream* none = nullptr;
  ReadBitHandleList(*own, &owner, &xdict, 0, &none);
  ReadBitHandle(&record->entity);
  ReadBitHandle(next);
  return Finish("a viewport-entity header runs past its data");
}

}  // namespace

// ---- The tables ----

i16 DwgR13ReadLayer(Drawing* drawing, LayerRecord* r, u8* xdata) {
  const Begun begun = BeginEntry(drawing, r, kR13Layer, xdata);
  // Running out of entries counts as success; the caller tells it from a read entry by the
  // record's deleted field.
  if (begun != kBegun) return begun == kNoneLeft ? 1 : 0;
  if (ReadBit()) r->flags |= 0x01;
  // The off bit comes before the colour it applies to, so it is held until the colour is read.
  // Colour 7 on a layer that is off is kept as -7.
  const bool off = ReadBit();
  if (ReadBit()) r->flags |= 0x02;
  if (ReadBit()) r->flags |= 0x04;
  r->colour = i16(ReadBitShort());
  if (off) r->colour = i16(-r->colour);
  EndEntry(r);
  ReadBitHandle(&r->linetype);
  return Finish("a layer runs past its data");
}

i16 DwgR13ReadTextStyle(Drawing* drawing, TextStyleRecord* r, u8* xdata) {
  const Begun begun = BeginEntry(drawing, r, kR13Style, xdata);
  if (begun != kBegun) return begun == kNoneLeft ? 1 : 0;
  if (ReadBit()) r->flags |= 0x01;
  if (ReadBit()) r->flags |= 0x04;
  ReadBitDouble(&r->fixedHeight);
  ReadBitDouble(&r->widthFactor);
  ReadBitDouble(&r->obliqueAngle);
  r->generationFlags = ReadBitRawChar();
  ReadBitDouble(&r->lastHeight);
  ReadBitText(r->fontFile, sizeof r->fontFile - 1);
  ReadBitText(r->bigFontFile, sizeof r->bigFontFile - 1);
  EndEntry(r);
  return Finish("a text style runs past its data");
}

i16 DwgR13ReadLinetype(Drawing* drawing, LinetypeRecord* r, u8* xdata) {
  const Begun begun = BeginEntry(drawing, r, kR13Linetype, xdata);
  if (begun != kBegun) return begun == kNoneLeft ? 1 : 0;
  ReadBitText(r->description, sizeof r->description - 1);
  ReadBitDouble(&r->patternLength);
  r->alignment = ReadBitRawChar();
  // Every dash is read to stay in step with the data; the record keeps the first 15.
  const int stored = ReadBitRawChar();
  // A dash holds two raw doubles: 128 bits at least.
  if (u64(stored) * 128 > BitsRemaining()) return Fail(kErrR13Sections, "a linetype counts more dashes than it holds");
  // With 20 dashes stored, dashCount becomes 15, but both loops below still run 20 times; stopping
  // at 15 would leave the text area and the style handles to be read from the wrong bits.
  r->dashCount = i16(std::min(stored, kLinetypeDashes));
  for (int i = 0; i < stored; ++i) {
    LinetypeDash dash{};
    ReadBitDouble(&dash.length);
    dash.shape = i16(ReadBitShort());
    ReadBitRawDouble(&dash.xOffset);
    ReadBitRawDouble(&dash.yOffset);
    ReadBitDouble(&dash.scale);
    ReadBitDouble(&dash.rotation);
    dash.complexType = i16(ReadBitShort());
    // A text dash keeps its text's place in the text area where a shape dash has its number.
    if (dash.complexType & 0x02) {
      dash.textOffset = dash.shape;
      dash.shape = 0;
    }
    if (i < kLinetypeDashes) r->dashes[i] = dash;
  }
  ReadBitBytes(r->textArea, kLinetypeTextAreaSize);
  EndEntry(r);
  // The dashes' style handles are stored apart from the dashes, one per stored dash, after the
  // common handles.
  for (int i = 0; i < stored; ++i) {
    Handle style{};
    ReadBitHandle(&style);
    if (i < kLinetypeDashes) r->dashes[i].style = style;
  }
  return Finish("a linetype runs past its data");
}

i16 DwgR13ReadView(Drawing* drawing, ViewRecord* r, u8* xdata) {
  const Begun begun = BeginEntry(drawing, r, kR13View, xdata);
  if (begun != kBegun) return begun == kNoneLeft ? 1 : 0;
  ReadBitDouble(&r->height);
  ReadBitDouble(&r->width);
  ReadBitRaw2dPoint(r->centre);
  ReadBit3dPoint(r->target);
  ReadBit3dPoint(r->direction);
  ReadBitDouble(&r->twist);
  ReadBitDouble(&r->lensLength);
  ReadBitDouble(&r->frontClip);
  ReadBitDouble(&r->backClip);
  r->viewMode = ViewModeBits();
  if (ReadBit()) r->flags |= 0x01;
  EndEntry(r);
  return Finish("a view runs past its data");
}

i16 DwgR13ReadUcs(Drawing* drawing, UcsRecord* r, u8* xdata) {
  const Begun begun = BeginEntry(drawing, r, kR13Ucs, xdata);
  if (begun != kBegun) return begun == kNoneLeft ? 1 : 0;
  ReadBit3dPoint(r->origin);
  ReadBit3dPoint(r->xAxis);
  ReadBit3dPoint(r->yAxis);
  EndEntry(r);
  return Finish("a UCS runs past its data");
}

i16 DwgR13ReadVport(Drawing* drawing, VportRecord* r, u8* xdata) {
  const Begun begun = BeginEntry(drawing, r, kR13Vport, xdata);
  if (begun != kBegun) return begun == kNoneLeft ? 1 : 0;
  ReadBitDouble(&r->viewHeight);
  double width = 0.0;
  ReadBitDouble(&width);
  // The file holds a width, the record a ratio: width 16 and height 8 give 2.0. A zero height
  // gives 0.0 instead of a division by zero.
  r->aspectRatio = r->viewHeight != 0.0 ? width / r->viewHeight : 0.0;
  ReadBitRaw2dPoint(r->viewCentre);
  ReadBit3dPoint(r->viewTarget);
  ReadBit3dPoint(r->viewDirection);
  ReadBitDouble(&r->viewTwist);
  ReadBitDouble(&r->lensLength);
  ReadBitDouble(&r->frontClip);
  ReadBitDouble(&r->backClip);
  r->viewMode = ViewModeBits();
  ReadBitRaw2dPoint(r->lowerLeft);
  ReadBitRaw2dPoint(r->upperRight);
  // This mode bit is stored apart from the other four, after the corner points, and must be added
  // after ViewModeBits has assigned the field.
  if (ReadBit()) r->viewMode |= 0x08;
  r->circleZoom = i16(ReadBitShort());
  r->fastZoom = i16(ReadBit());
  r->ucsIcon = i16(ReadBit());
  // Read and dropped, to stay in step with the fields after it.
  ReadBit();
  r->gridOn = i16(ReadBit());
  ReadBitRaw2dPoint(r->gridSpacing);
  r->snapOn = i16(ReadBit());
  r->snapStyle = i16(ReadBit());
  r->snapIsoPair = i16(ReadBitShort());
  ReadBitDouble(&r->snapRotation);
  ReadBitRaw2dPoint(r->snapBase);
  ReadBitRaw2dPoint(r->snapSpacing);
  EndEntry(r);
  return Finish("a viewport runs past its data");
}

i16 DwgR13ReadAppId(Drawing* drawing, AppIdRecord* r, u8* xdata) {
  const Begun begun = BeginEntry(drawing, r, kR13AppId, xdata);
  if (begun != kBegun) return begun == kNoneLeft ? 1 : 0;
  SkipBits(8);
  EndEntry(r);
  return Finish("a registered application runs past its data");
}

i16 DwgR13ReadDimStyle(Drawing* drawing, DimStyleRecord* d, u8* xdata) {
  const Begun begun = BeginEntry(drawing, d, kR13DimStyle, xdata);
  if (begun != kBegun) return begun == kNoneLeft ? 1 : 0;
  // The order inside these lists is the order in the data, and the lists are split where the
  // coding changes between single bits, raw bytes, bit shorts and doubles. Moving a name within a
  // list swaps values; moving it to another list shifts what follows.
  for (u8* value : {&d->dimtol, &d->dimlim, &d->dimtih, &d->dimtoh, &d->dimse1, &d->dimse2, &d->dimalt, &d->dimtofl,
                    &d->dimsah, &d->dimtix, &d->dimsoxd})
    *value = u8(ReadBit());
  d->dimaltd = ReadBitRawChar();
  d->dimzin = ReadBitRawChar();
  d->dimsd1 = u8(ReadBit());
  d->dimsd2 = u8(ReadBit());
  for (u8* value : {&d->dimtolj, &d->dimjust, &d->dimfit}) *value = ReadBitRawChar();
  d->dimupt = u8(ReadBit());
  for (u8* value : {&d->dimtzin, &d->dimaltz, &d->dimalttz, &d->dimtad}) *value = ReadBitRawChar();
  for (i16* value : {&d->dimunit, &d->dimaunit, &d->dimdec, &d->dimtdec, &d->dimaltu, &d->dimalttd})
    *value = i16(ReadBitShort());
  for (double* value : {&d->dimscale, &d->dimasz, &d->dimexo, &d->dimdli, &d->dimexe, &d->dimrnd, &d->dimdle, &d->dimtp,
                        &d->dimtm, &d->dimtxt, &d->dimcen, &d->dimtsz, &d->dimaltf, &d->dimlfac, &d->dimtvp,
                        &d->dimtfac, &d->dimgap})
    ReadBitDouble(value);
  ReadBitText(d->dimpost, sizeof d->dimpost - 1);
  ReadBitText(d->dimapost, sizeof d->dimapost - 1);
  for (char* name : {d->dimblk, d->dimblk1, d->dimblk2}) ReadBitText(name, kNameSize - 1);
  for (i16* value : {&d->dimclrd, &d->dimclre, &d->dimclrt}) *value = i16(ReadBitShort());
  ReadBit();
  EndEntry(d);
  ReadBitHandle(&d->dimtxsty);
  return Finish("a dimension style runs past its data");
}

// ---- Block headers ----

i16 DwgR13StartBlockHeaders(Drawing* drawing) {
  // Emptying the cache is enough to force a refill: with a count of 0 the counter cannot lie
  // inside the cached range, whatever cacheFirst still holds.
  drawing->r13read.blockCounter = 0;
  drawing->r13read.cacheCount = 0;
  return 1;
}

// Returns 1 with the file at the block's object, 0 when the control object cannot be read, and -1
// for an entry without a reachable object, which is marked notLoaded. The counter advances here
// only for -1; after 1, DwgR13ReadBlockHeader advances it, so the two calls belong together.
i16 DwgR13NextBlockHeader(Drawing* drawing, BlockHeader* record) {
  DwgR13ReadState& r = drawing->r13read;
  if ((r.blockCounter < r.cacheFirst || r.blockCounter >= r.cacheFirst + r.cacheCount) && !FillBlockCache(drawing))
    return 0;
  const i32 at = r.blockCounter - r.cacheFirst;
  const Handle handle = at >= 0 && at < r.cacheCount ? r.blockCache[at] : Handle{};
  if (handle != Handle{} && SeekObjectByHandle(drawing, handle)) return 1;
  record->name[0] = 0;
  record->notLoaded = 1;
  ++r.blockCounter;
  return -1;
}

i16 DwgR13ReadBlockHeader(Drawing* drawing, BlockHeader* record) {
  Handle* found = drawing->readingBlockHandles;
  // Cleared first, so that a failed read does not leave the previous block's handles behind.
  for (int i = 0; i < 4; ++i) found[i] = Handle{};
  if (!ReadEntryHead(drawing, &record->handle, 0, nullptr)) return 0;
  record->reactorCount = drawing->bits.reactorCount;
  EntryStart(record, &record->flags, &record->word);
  for (u8 flag : {0x01, 0x02, 0x04})
    if (ReadBit()) record->flags |= flag;
  record->overlay = u8(ReadBit());
  // The base point and the external reference's path are the BLOCK entity's to keep.
  DwgR13EntityWalk& walk = drawing->entityWalk;
  ReadBit3dPoint(walk.blockBase);
  ReadBitText(walk.blockPath, sizeof walk.blockPath - 1);
  EndEntry(record);
  ReadBitHandle(&found[0]);
  // The stored order is slots 0, 2, 3, 1, and the middle two are present only for a block with
  // neither flag 0x04 nor the overlay bit. Reading them for another block would put the wrong
  // handle in slot 1.
  if (!(record->flags & 0x04) && !record->overlay) {
    ReadBitHandle(&found[2]);
    ReadBitHandle(&found[3]);
  }
  ReadBitHandle(&found[1]);
  // Counted before the failure check, so a record that runs past its data is not tried again at
  // the next call.
  ++drawing->r13read.blockCounter;
  if (BitReaderFailed()) {
    TempStreamFree(record->reactors);
    record->reactors = nullptr;
    return FailFromBitReader("a block record runs past its data");
  }
  return 1;
}

i16 DwgR13ReadBlockHeaderSlot(Drawing* drawing, BlockHeader* record, u8* xdata) {
  if (xdata) *xdata = 0;
  const DwgR13ReadState& r = drawing->r13read;
  // While counted entries remain, the next one is sought and an unreachable one is reported as 1
  // with notLoaded set. After that, the object at the file's current position is read without a
  // seek.
  if (r.blockCounter < drawing->announced[kCountBlockHeaders]) {
    const i16 next = DwgR13NextBlockHeader(drawing, record);
    if (next != 1) return next == -1 ? 1 : 0;
  }
  return DwgR13ReadBlockHeader(drawing, record);
}

// ---- Viewport-entity headers ----

i16 DwgR13StartVpEntHeaders(Drawing* drawing) {
  DwgR13ReadState& r = drawing->r13read;
  r.viewportEntityCount = 0;
  Handle at = r.firstViewportHeader;
  // A chain is never longer than the table; one that comes back ends there.
  for (i32 step = 0; at != Handle{} && step <= drawing->announced[kCountViewportEntities]; ++step) {
    if (!SeekObjectByHandle(drawing, at)) break;
    ViewportEntityRecord record{};
    Handle own{}, next{};
    if (!ReadVpEntAt(drawing, &record, &own, &next)) return 0;
    // Headers beyond the array's size are still followed but not kept, so their entities later
    // have no chain index.
    if (r.viewportEntityCount < kR13ViewportEntitiesKept) r.viewportEntities[r.viewportEntityCount++] = record.entity;
    if (next == own) break;
    at = next;
  }
  r.viewportFirstRead = 1;
  // Following the chain moved the file, so the table is positioned last. A negative count is
  // raised to 0, as -1 would become 4294967295 when made unsigned.
  return DwgSeekTable(drawing, 0, drawing->controls[kControlViewportEntity],
                      u32(std::max<i32>(drawing->announced[kCountViewportEntities], 0)));
}

i16 DwgR13NextVpEntHeader(Drawing* drawing) {
  Handle handle{};
  if (ReadHandleAndSeek(drawing, &handle)) return 1;
  return handle == Handle{} ? Fail(kErrObjectNotFound, "the viewport-entity headers are fewer than they count")
                            : Fail(kErrObjectNotFound, "a viewport-entity header is not in the object map");
}

i16 DwgR13ReadVpEntHeader(Drawing* drawing, ViewportEntityRecord* record) {
  Handle own{}, next{};
  return ReadVpEntAt(drawing, record, &own, &next);
}

i32 DwgR13ViewportChainIndex(const Drawing* drawing, const Handle& entity) {
  const DwgR13ReadState& r = drawing->r13read;
  // A null entity is refused up front, because a chain header without an entity leaves a null in
  // the array that would match.
  if (entity == Handle{}) return -1;
  for (i32 i = 0; i < r.viewportEntityCount; ++i)
    if (r.viewportEntities[i] == entity) return i;
  return -1;
}

i16 DwgR13ViewportNumber(const Drawing* drawing, const ViewportEntityRecord& record) {
  // A viewport that is off is 0, one that is on has its chain place counted from 1 (index 2 gives
  // 3), and one that is on but not in the chain is -1.
  if (!(record.data.on & 0x01)) return 0;
  const i32 index = DwgR13ViewportChainIndex(drawing, record.entity);
  return index < 0 ? i16(-1) : i16(index + 1);
}

i16 DwgR13ReadViewportEntitySlot(Drawing* drawing, ViewportEntityRecord* record) {
  if (!DwgR13NextVpEntHeader(drawing) || !DwgR13ReadVpEntHeader(drawing, record)) return 0;
  DwgR13ReadState& r = drawing->r13read;
  // The first header read successfully after DwgR13StartVpEntHeaders gets status 0 whatever its on
  // bit says. The mark is cleared after the read, so a failed read does not use it up.
  const bool first = r.viewportFirstRead != 0;
  r.viewportFirstRead = 0;
  record->data.status = first ? 0 : DwgR13ViewportNumber(drawing, *record);
  return 1;
}

}  // namespace toolkit
