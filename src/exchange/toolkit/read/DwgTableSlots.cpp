/*
 * Positions the file at a DWG table and reads its entries one by one. Each slot first passes files
 * later than AC1009 to the object readers. For the others a start slot seeks to the offset stored
 * by the header reader, and a read slot loads one whole record into the shared input buffer and
 * takes its fields in file order. The file position is the cursor, so a table's reads must follow
 * its start with no other seek between them; block headers are the exception and keep their own
 * offset.
 */
#include "DwgTableSlots.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "BufferedFile.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "DwgR12FileLayout.h"
#include "DwgR13TableReaders.h"
#include "EntityRecords.h"
#include "NewDrawing.h"
#include "RawReaders.h"
#include "TableRecords.h"
#include "TableSeek.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {

constexpr u8 kDeletedBit = 0x80;
constexpr int kNameBytes = 32;
constexpr int kMostDashes = 15;
constexpr u32 kBlockOffsetMask = 0x03FFFFFF;

vlcore::ByteReader& Record() { return gToolkitContext->rawRecord; }
// True from AC1009 on, while Later below is true only after it: an AC1009 file is late but not
// later.
bool Late(const Drawing* drawing) { return drawing->version >= kVersionAC1009; }
// Files of R13 and later keep their entries as objects (DwgR13TableReaders.h).
bool Later(const Drawing* drawing) { return drawing->version > kVersionAC1009; }

// Reads the table's next record whole from the file's position into the input buffer.
i16 LoadRecord(Drawing* drawing, int table) {
  const i16 size = drawing->r12RecordSizes[table];
  // The size comes from the file, so it must be shown to fit the input buffer before the read
  // fills it.
  if (size <= 0 || u32(size) > kInputBufferSize) return Fail(kErrR13Sections, "a table record's size is out of range");
  if (BufferedFileRead(gToolkitContext->inputBuffer, 1, u32(size), drawing->file) != u32(size))
    return Fail(kErrR13Sections, "the file ends inside a table record");
  // Bounds the field reads to this record, so that none takes bytes an earlier, longer record left
  // in the buffer. The file itself now stands at the next record.
  BeginRawRecord(u32(size));
  return 1;
}

// Copies a text field of fixed width and ends the target in each case. The full width is taken
// from the record even when the text is shorter or is cut to capacity - 1, so the fields after it
// stay in step. A field that is not there gives an empty text.
void FixedText(char* target, u32 size, u32 capacity) {
  const unsigned char* bytes = Record().Take(size);
  if (!bytes) {
    target[0] = 0;
    return;
  }
  std::size_t used = strnlen(reinterpret_cast<const char*>(bytes), size);
  if (used >= capacity) used = capacity - 1;
  std::memcpy(target, bytes, used);
  target[used] = 0;
}

// The flags byte and the name; false for a deleted entry (its flag set in *deleted).
template <typename Entry>
bool Start(Entry* record, u8* deleted) {
  const u8 flags = Record().U8();
  if (flags & kDeletedBit) {
    *deleted = 1;
    // Nothing more is parsed, yet the next read is not thrown off: LoadRecord has already moved
    // the file past the whole record.
    return false;
  }
  *deleted = 0;
  record->flags = u8(flags & 0x7F);
  FixedText(record->name, kNameBytes, sizeof record->name);
  return true;
}

// Before AC1009 this word is not in the record: -1 is given and no bytes are taken, so the next
// field follows the name directly.
i16 Word(const Drawing* drawing) { return Late(drawing) ? Record().S16() : i16(-1); }

void Point2(double target[2]) { ReadRaw2dPoint(target); }
void Point3(double target[3]) { ReadRaw3dPoint(target); }

// Gives a parsed record its result. Single field reads report nothing, so a parse that left this
// out would pass a truncated record as good.
i16 Finish() {
  if (!RawRecordIntact()) return Fail(kErrR13Sections, "a table record is shorter than its fields");
  return 1;
}

i16 Seek(Drawing* drawing, i32 offset) {
  // An offset equal to the file's length is accepted, so an empty table at the very end can still
  // be started.
  if (offset < 0 || u32(offset) > BufferedFileLength(drawing->file))
    return Fail(kErrR13Sections, "a table lies beyond the end of the file");
  BufferedFileSeek(drawing->file, offset, SEEK_SET);
  return 1;
}

i16 StartTable(Drawing* drawing, int table, int control, int announced) {
  // A negative announced count is raised to 0 before it turns unsigned; -1 would otherwise ask for
  // 4294967295 entries.
  if (Later(drawing))
    return DwgSeekTable(drawing, 0, drawing->controls[control], u32(std::max(drawing->announced[announced], 0)));
  return Seek(drawing, drawing->r12.tableStarts[table]);
}

// Reports a broken viewport-entity chain: 1 when the callback took it, else 0.
i16 ChainBroken() {
  ToolkitContext& context = *gToolkitContext;
  if (context.errorCallback) {
    // Once reported, the damage only ends the chain walk; the start goes on with the positions
    // gathered so far.
    context.errorCallback(kReasonInconsistentData);
    return 1;
  }
  return Fail(kErrR13Sections, "a viewport-entity chain index lies outside 0 to 2000");
}

}  // namespace

// Each of these starts names one table three ways: its R12 slot, its control object and its
// announced count. The three must agree, as the version decides which are used.
i16 DwgStartLinetypes(Drawing* d) { return StartTable(d, kR12Linetype, kControlLinetype, kCountLinetypes); }
i16 DwgStartLayers(Drawing* d) { return StartTable(d, kR12Layer, kControlLayer, kCountLayers); }
i16 DwgStartTextStyles(Drawing* d) { return StartTable(d, kR12Style, kControlStyle, kCountTextStyles); }
i16 DwgStartViews(Drawing* d) { return StartTable(d, kR12View, kControlView, kCountViews); }
i16 DwgStartUcss(Drawing* d) { return StartTable(d, kR12Ucs, kControlUcs, kCountUcss); }
i16 DwgStartVports(Drawing* d) { return StartTable(d, kR12Vport, kControlVport, kCountVports); }
i16 DwgStartAppIds(Drawing* d) { return StartTable(d, kR12AppId, kControlAppId, kCountAppIds); }
i16 DwgStartDimStyles(Drawing* d) { return StartTable(d, kR12DimStyle, kControlDimStyle, kCountDimStyles); }

i16 DwgStartBlockHeaders(Drawing* drawing) {
  if (Later(drawing)) return DwgR13StartBlockHeaders(drawing);
  // Kept apart from the file position, so that the file may be moved between two header reads.
  drawing->r12.nextBlockRecord = drawing->r12.tableStarts[kR12Block];
  return Seek(drawing, drawing->r12.nextBlockRecord);
}

i16 DwgReadLayerRecord(Drawing* drawing, LayerRecord* record, u8* xdata) {
  if (Later(drawing)) return DwgR13ReadLayer(drawing, record, xdata);
  // A null pointer is allowed. The flag is cleared before anything can fail.
  if (xdata) *xdata = 0;
  if (!LoadRecord(drawing, kR12Layer)) return 0;
  // A deleted entry counts as read, so the caller can go on to the next one; the other fields keep
  // what they held.
  if (!Start(record, &record->deleted)) return 1;
  record->dwgWord = Word(drawing);
  record->colour = Record().S16();
  // Goes to the shared context and not to the record, so it must be taken before another layer is
  // read.
  gToolkitContext->layerLinetypeIndex = Record().S16();
  return Finish();
}

i16 DwgReadTextStyleRecord(Drawing* drawing, TextStyleRecord* record, u8* xdata) {
  if (Later(drawing)) return DwgR13ReadTextStyle(drawing, record, xdata);
  if (xdata) *xdata = 0;
  if (!LoadRecord(drawing, kR12Style)) return 0;
  if (!Start(record, &record->deleted)) return 1;
  record->dwgWord = Word(drawing);
  record->fixedHeight = ReadRawDouble();
  record->widthFactor = ReadRawDouble();
  record->obliqueAngle = ReadRawDouble();
  record->generationFlags = Record().U8();
  record->lastHeight = ReadRawDouble();
  FixedText(record->fontFile, 64, sizeof record->fontFile);
  // With this bit set the second font field is left unread. It is the last field, so nothing after
  // it shifts.
  if (record->flags & 0x01) record->bigFontFile[0] = 0;
  else FixedText(record->bigFontFile, 64, sizeof record->bigFontFile);
  return Finish();
}

i16 DwgReadLinetypeRecord(Drawing* drawing, LinetypeRecord* record, u8* xdata) {
  if (Later(drawing)) return DwgR13ReadLinetype(drawing, record, xdata);
  if (xdata) *xdata = 0;
  if (!LoadRecord(drawing, kR12Linetype)) return 0;
  if (!Start(record, &record->deleted)) return 1;
  record->dwgWord = Word(drawing);
  FixedText(record->description, 48, sizeof record->description);
  record->alignment = Record().U8();
  // Read as signed: a byte of 0xF0 is -16 and gives no dashes, while 20 is cut to 15.
  const i8 count = Record().S8();
  record->dashCount = count < 0 ? 0 : count > kMostDashes ? kMostDashes : count;
  record->patternLength = ReadRawDouble();
  // The record may hold fewer dashes than it announces: those not stored read as 0.
  for (int i = 0; i < record->dashCount; ++i) {
    // Asking what remains first keeps the read inside the record; running off it would make Finish
    // refuse the linetype.
    record->dashes[i].length = Record().remaining() >= 8 ? ReadRawDouble() : 0.0;
  }
  return Finish();
}

i16 DwgReadViewRecord(Drawing* drawing, ViewRecord* record, u8* xdata) {
  if (Later(drawing)) return DwgR13ReadView(drawing, record, xdata);
  if (xdata) *xdata = 0;
  if (!LoadRecord(drawing, kR12View)) return 0;
  if (!Start(record, &record->deleted)) return 1;
  record->dwgWord = Word(drawing);
  record->height = ReadRawDouble();
  Point2(record->centre);
  record->width = ReadRawDouble();
  Point3(record->direction);
  if (drawing->version >= kVersionAC1006) {
    Record().S16();  // the second flags: this record keeps none
    Point3(record->target);
    record->lensLength = ReadRawDouble();
    record->twist = ReadRawDouble();
    record->frontClip = ReadRawDouble();
    record->backClip = ReadRawDouble();
    record->viewMode = Record().S16();
  } else {
    // Before AC1006 the record ends at the direction. Fixed values fill the rest, so nothing from
    // an earlier use of the record shows through.
    for (double& v : record->target) v = 0.0;
    record->lensLength = 50.0;
    record->twist = record->frontClip = record->backClip = 0.0;
    record->viewMode = 0;
  }
  return Finish();
}

i16 DwgReadUcsRecord(Drawing* drawing, UcsRecord* record, u8* xdata) {
  if (Later(drawing)) return DwgR13ReadUcs(drawing, record, xdata);
  if (xdata) *xdata = 0;
  if (!LoadRecord(drawing, kR12Ucs)) return 0;
  if (!Start(record, &record->deleted)) return 1;
  record->dwgWord = Word(drawing);
  Point3(record->origin);
  Point3(record->xAxis);
  Point3(record->yAxis);
  return Finish();
}

i16 DwgReadVportRecord(Drawing* drawing, VportRecord* record, u8* xdata) {
  if (Later(drawing)) return DwgR13ReadVport(drawing, record, xdata);
  if (xdata) *xdata = 0;
  if (!LoadRecord(drawing, kR12Vport)) return 0;
  u8 deleted = 0;
  if (!Start(record, &deleted)) {
    // The defaults fill the record, so the deleted flag is set after them; set before, it could be
    // overwritten.
    ViewportRecordDefaults(record);
    record->deleted = 1;
    return 1;
  }
  record->deleted = 0;
  record->dwgWord = Word(drawing);
  Point2(record->lowerLeft);
  Point2(record->upperRight);
  Point3(record->viewTarget);
  Point3(record->viewDirection);
  record->viewTwist = ReadRawDouble();
  record->viewHeight = ReadRawDouble();
  Point2(record->viewCentre);
  record->aspectRatio = ReadRawDouble();
  record->lensLength = ReadRawDouble();
  record->frontClip = ReadRawDouble();
  record->backClip = ReadRawDouble();
  // The list follows the order of the words in the record; moving a name would give it another
  // field's value.
  for (i16* value : {&record->viewMode, &record->circleZoom, &record->fastZoom, &record->ucsIcon, &record->snapOn,
                     &record->gridOn, &record->snapStyle, &record->snapIsoPair})
    *value = Record().S16();
  record->snapRotation = ReadRawDouble();
  Point2(record->snapBase);
  Point2(record->snapSpacing);
  Point2(record->gridSpacing);
  return Finish();
}

i16 DwgReadAppIdRecord(Drawing* drawing, AppIdRecord* record, u8* xdata) {
  if (Later(drawing)) return DwgR13ReadAppId(drawing, record, xdata);
  if (xdata) *xdata = 0;
  if (!LoadRecord(drawing, kR12AppId)) return 0;
  if (!Start(record, &record->deleted)) return 1;
  record->dwgWord = Record().S16();
  return Finish();
}

i16 DwgReadDimStyleRecord(Drawing* drawing, DimStyleRecord* d, u8* xdata) {
  if (Later(drawing)) return DwgR13ReadDimStyle(drawing, d, xdata);
  if (xdata) *xdata = 0;
  if (!LoadRecord(drawing, kR12DimStyle)) return 0;
  const u8 flags = Record().U8();
  if (flags & kDeletedBit) return 1;
  // Must come before the first field is stored, or it would overwrite what was read. Fields not
  // read below keep these defaults.
  DimStyleRecordDefaults(drawing, d);
  d->flags = u8(flags & 0x7F);
  FixedText(d->name, kNameBytes, sizeof d->name);
  d->dwgWord = Record().S16();
  // The lists follow the record's order: 15 doubles take 120 bytes, then come 14 single bytes.
  for (double* value : {&d->dimscale, &d->dimasz, &d->dimexo, &d->dimdli, &d->dimexe, &d->dimrnd, &d->dimdle,
                        &d->dimtp, &d->dimtm, &d->dimtxt, &d->dimcen, &d->dimtsz, &d->dimaltf, &d->dimlfac, &d->dimtvp})
    *value = ReadRawDouble();
  for (u8* value : {&d->dimtol, &d->dimlim, &d->dimtih, &d->dimtoh, &d->dimse1, &d->dimse2, &d->dimtad, &d->dimzin,
                    &d->dimalt, &d->dimaltd, &d->dimtofl, &d->dimsah, &d->dimtix, &d->dimsoxd})
    *value = Record().U8();
  FixedText(d->dimpost, 16, sizeof d->dimpost);
  FixedText(d->dimapost, 16, sizeof d->dimapost);
  // These fields are 33 bytes wide, not 32. The capacity is passed by name because sizeof would
  // give the size of a pointer here.
  for (char* name : {d->dimblk, d->dimblk1, d->dimblk2}) FixedText(name, 33, kNameSize);
  for (i16* value : {&d->dimclrd, &d->dimclre, &d->dimclrt}) *value = Record().S16();
  d->dimtfac = ReadRawDouble();
  d->dimgap = ReadRawDouble();
  return Finish();
}

i16 DwgReadBlockHeaderRecord(Drawing* drawing, BlockHeader* record, u8* xdata) {
  if (Later(drawing)) return DwgR13ReadBlockHeaderSlot(drawing, record, xdata);
  if (xdata) *xdata = 0;
  DwgR12HeaderState& state = drawing->r12;
  // Goes back to the saved offset if the file was moved since the last header; no seek is made
  // when it already stands there.
  if (BufferedFileTell(drawing->file) != u32(state.nextBlockRecord) && !Seek(drawing, state.nextBlockRecord)) return 0;
  if (!LoadRecord(drawing, kR12Block)) return 0;
  // Saved before the deleted test, so that a deleted header is stepped over as well.
  state.nextBlockRecord = i32(BufferedFileTell(drawing->file));
  u8 deleted = 0;
  record->handle = record->xdict = Handle{};
  record->word = -1;
  if (!Start(record, &deleted)) {
    // A deleted block is handed back as one that is not loaded, with null handles and the word at
    // -1.
    record->notLoaded = 1;
    return 1;
  }
  // Bit 0x04 is dropped before AC1009: flags of 0x45 become 0x41.
  if (!Late(drawing)) record->flags &= u8(~0x04);
  if (Late(drawing)) record->word = Record().S16();
  // Earlier files keep the offset right after the name too; without it their blocks could not
  // be found.
  const u32 offset = Record().remaining() >= 4 ? Record().U32() & kBlockOffsetMask : 0;
  // The offset counts from the start of the blocks section and only its low 26 bits are used:
  // 0x40000120 with blocks at 0x2000 gives 0x2120.
  drawing->blockEntityPosition = i32(u32(state.blocksStart) + offset);
  return Finish();
}

i16 DwgR12ReadVpEntRecord(Drawing* drawing, ViewportEntityRecord* record) {
  if (!LoadRecord(drawing, kR12Vx)) return 0;
  ViewportData& data = record->data;
  const u8 flags = Record().U8();
  // Unlike the other reads this one goes on past a deleted flag, because the chain walk needs the
  // link at the record's end.
  data.deleted = flags & kDeletedBit ? 1 : 0;
  data.on = i16(i8(flags));
  FixedText(data.name, kNameBytes, sizeof data.name);
  data.word = Record().S16();
  record->entityPosition = Record().S32();
  // Holds the link of the last record read, so the walk must take it before reading another.
  drawing->r12.vxNextIndex = Record().S16();
  return Finish();
}

i16 DwgStartViewportEntities(Drawing* drawing) {
  if (Later(drawing)) return DwgR13StartVpEntHeaders(drawing);
  DwgR12HeaderState& state = drawing->r12;
  state.vxPositionCount = 0;
  const i32 count = state.tableCounts[kR12Vx];
  const i32 size = drawing->r12RecordSizes[kR12Vx];
  // With one record or none there is no chain to follow, and no positions are kept.
  if (count > 1) {
    const i32 first = state.keptWord;
    i32 index = first;
    // The step limit ends a walk whose links circle without returning to the first record: 4
    // records allow at most 5 steps.
    for (i32 step = 0; step <= count; ++step) {
      if (index < 0 || index >= count) break;
      const i32 at = state.tableStarts[kR12Vx] + index * size;
      if (!Seek(drawing, at)) return 0;
      // Positions beyond the sixteenth are not kept, but the walk goes on and can still find a
      // broken link.
      if (state.vxPositionCount < kViewportPositionsKept) state.vxPositions[state.vxPositionCount++] = at;
      ViewportEntityRecord record{};
      if (!DwgR12ReadVpEntRecord(drawing, &record)) return 0;
      const i32 next = state.vxNextIndex;
      // Only a link below 0 or above 2000 is reported as damage; one between the record count and
      // 2000 just ends the walk at the loop's first test.
      if (next < 0 || next > kViewportChainLimit) {
        if (!ChainBroken()) return 0;
        break;
      }
      // A link to 0, to itself or to the first record closes the chain. With records of 50 bytes
      // from offset 1000, a start at 1 and links 1 to 2 to 0 keep the positions 1050 and 1100.
      if (next == index || next == 0 || next == first) break;
      index = next;
    }
  }
  // The walk has moved the file, so it is put back at the first record, and the flag marks the
  // next read as the first.
  state.vxFirstRead = 1;
  return Seek(drawing, state.tableStarts[kR12Vx]);
}

i16 DwgReadViewportEntityRecord(Drawing* drawing, ViewportEntityRecord* record) {
  if (Later(drawing)) return DwgR13ReadViewportEntitySlot(drawing, record);
  DwgR12HeaderState& state = drawing->r12;
  // Taken before the read moves the file on, as this start offset is what the kept positions hold.
  const i32 at = i32(BufferedFileTell(drawing->file));
  if (!DwgR12ReadVpEntRecord(drawing, record)) return 0;
  i16 number = 0;
  if (state.vxFirstRead) {
    state.vxFirstRead = 0;
  } else if (record->data.on & 0x01) {
    // Stays -1 for an entry that is on but not among the kept positions; one that is off has 0. In
    // the example of the chain walk, the record at 1100 gets 2.
    number = -1;
    for (i32 i = 0; i < state.vxPositionCount; ++i)
      if (state.vxPositions[i] == at) number = i16(i + 1);
  }
  record->data.status = number;
  return 1;
}

}  // namespace toolkit
