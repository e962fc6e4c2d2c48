/*
 * Walks a DXF file once to find its sections, then serves the loader one record at a time from the
 * places found. The walk, DxfReadHeader, must finish first: it fills drawing->dxfScan with section
 * and first-record positions and counts, and writes the position of each BLOCK and VIEWPORT into
 * temporary streams. Announce turns the counts into those the loader loops by. After that a start
 * routine moves the input to a table or opens a position stream, and the matching record routine
 * reads from there on each call. They all share one input position and one current group in the
 * toolkit context, so each group read replaces the last.
 */
#include "DxfReader.h"

#include <cstdio>
#include <cstring>

#include "BufferedFile.h"
#include "Drawing.h"
#include "DrawingLoader.h"
#include "DwgFormat.h"
#include "DxfGroups.h"
#include "DxfHeader.h"
#include "EntityRecords.h"
#include "EntityLists.h"
#include "HeaderRecord.h"
#include "NewDrawing.h"
#include "TableRecords.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit {

namespace {

const DxfGroup& Group() { return gToolkitContext->group; }
bool IsZero(const char* text) { return Group().code == 0 && std::strcmp(DxfGroupText(), text) == 0; }
template <std::size_t n>
bool IsZero(const char (&text)[n]) {
  return Group().code == 0 && DxfGroupTextIs(text);
}

// The noted tables and the drawing's counts and control Handles they fill.
struct NotedTable {
  TableKind kind;
  AnnouncedCount count;
  ControlHandle control;
};
// The block-record row supplies a name, a first record and a control Handle; its count is not used
// by Announce, which takes the number of BLOCK entities instead.
constexpr NotedTable kNotedTables[] = {
    {kTableLinetype, kCountLinetypes, kControlLinetype}, {kTableLayer, kCountLayers, kControlLayer},
    {kTableStyle, kCountTextStyles, kControlStyle},      {kTableView, kCountViews, kControlView},
    {kTableVport, kCountVports, kControlVport},          {kTableAppId, kCountAppIds, kControlAppId},
    {kTableDimStyle, kCountDimStyles, kControlDimStyle}, {kTableUcs, kCountUcss, kControlUcs},
    {kTableBlockRecord, kCountBlockHeaders, kControlBlockRecord},
};

// Null for a table outside the list; ScanTables then still walks that table to its end but notes
// nothing of it.
const NotedTable* NotedTableNamed(const char* name) {
  for (const NotedTable& table : kNotedTables)
    if (std::strcmp(TableKindName(table.kind), name) == 0) return &table;
  return nullptr;
}

// Bit 0 belongs to the HEADER section, so a table of kind k takes bit k + 1: kind 0 gives 2, kind
// 3 gives 16. The block-record table is placed as if its kind were 8, which gives 512.
u32 PresenceBit(int kind) { return 2u << (kind == kTableBlockRecord ? 8 : kind); }

// One step of the pass; every 100 the progress callback hears how far the input has come.
void Step(Drawing* drawing) {
  DxfFindings& scan = drawing->dxfScan;
  if (++scan.steps < 100) return;
  scan.steps = 0;
  const ProgressCallback callback = gToolkitContext->dxfHeaderProgress;
  // A file shorter than 20 bytes has a progress step of 0, with which the loop below would run
  // straight to 100.
  if (!callback || scan.progressStep == 0) return;
  const i16 before = scan.percent;
  const u32 position = BufferedFileTell(drawing->file);
  // One check can pass several marks but calls back once. In a file of 1,000,000 bytes the step is
  // 50,000; at position 120,000 the marks 50,000 and 100,000 are passed, percent goes from 0 to
  // 10, and the next mark is 150,000.
  while (position > scan.nextProgress && scan.percent < 100) {
    scan.nextProgress += scan.progressStep;
    scan.percent = i16(scan.percent + 5);
  }
  if (scan.percent > 100) scan.percent = 100;
  if (scan.percent != before) callback(scan.percent);
}

// The next group of a section being scanned: 1; 0 at the end of the file (the section's number
// stored) or for a group the reader refuses (its number stays). Sections whose scan looks only
// at group texts leave the values unconverted: the entities are read again later in full.
i16 ScanGroup(Drawing* drawing, i32 error, const char* reason, bool values = true) {
  Step(drawing);
  if (values ? DxfReadGroup(drawing) : DxfSkimGroup(drawing)) return 1;
  // A refused group has already had its own error number stored, which Fail would overwrite.
  return Group().refused ? 0 : Fail(error, reason);
}

// ScanGroup without values over a run of groups, stopping after a group 0 named in `stops` (the
// run's groups are counted as steps, and a run ends before the step that reaches the progress
// check): 1, *mark where the last group read began; 0 as ScanGroup.
i16 ScanGroups(Drawing* drawing, i32 error, const char* reason, u32* mark, const char* const* stops) {
  DxfFindings& scan = drawing->dxfScan;
  // With steps at 40 a run may take 59 groups, bringing steps to 99. The next call then has none
  // free and reads a single group through ScanGroup, whose Step reaches 100 and does the progress
  // check.
  const u32 free = scan.steps < 99 ? u32(99 - scan.steps) : 0;
  if (free == 0) {
    *mark = DxfMark(drawing);
    return ScanGroup(drawing, error, reason, false);
  }
  // A run can also end because its allowance is used up, so callers must test the group they get
  // and loop again; a return of 1 does not mean that a stop was found.
  u32 count = 0;
  const i16 read = DxfSkimGroups(drawing, free, &count, mark, stops);
  scan.steps = decltype(scan.steps)(scan.steps + count);
  if (read) return 1;
  return Group().refused ? 0 : Fail(error, reason);
}

bool WritePosition(TempStream* stream, u32 position) { return TempStreamWrite4(stream, &position) == 1; }

i16 ScanEntities(Drawing* drawing, TempStream* viewports) {
  DxfFindings& scan = drawing->dxfScan;
  // Taken just after the group with the section's name, so DxfStartLayoutEntities resumes at the
  // first entity.
  scan.entitiesStart = DxfMark(drawing);
  // Only these group 0s matter here: the others are passed over within a run.
  static const char* const kWithViewports[] = {"ENDSEC", "VIEWPORT", nullptr};
  static const char* const kEndOnly[] = {"ENDSEC", nullptr};
  const char* const* stops = drawing->version >= kVersionAC1009 ? kWithViewports : kEndOnly;
  for (;;) {
    u32 mark = 0;
    if (!ScanGroups(drawing, kErrDxfEntitiesSection, "the file ends inside its ENTITIES section", &mark, stops))
      return 0;
    if (IsZero("ENDSEC")) {
      // The mark is where the ENDSEC group begins, so the range from entitiesStart to entitiesEnd
      // leaves ENDSEC out.
      scan.entitiesEnd = mark;
      return 1;
    }
    // The version is asked again because a run, or the single group read at a progress check, can
    // end on a group that is not among the stops. An older file could otherwise have a VIEWPORT
    // counted by chance.
    if (drawing->version >= kVersionAC1009 && IsZero("VIEWPORT")) {
      // The position is that of the group 0 itself, since the record routine reads and checks that
      // group again.
      if (!WritePosition(viewports, mark)) return 0;
      ++scan.viewportCount;
    }
  }
}

i16 ScanTables(Drawing* drawing) {
  DxfFindings& scan = drawing->dxfScan;
  for (;;) {
    if (!ScanGroup(drawing, kErrDxfTablesSection, "the file ends inside its TABLES section")) return 0;
    if (IsZero("ENDSEC")) return 1;
    // Whatever lies between two tables is passed over here, the ENDSEC test above being the way
    // out.
    if (!IsZero("TABLE")) continue;
    if (!ScanGroup(drawing, kErrDxfTablesSection, "the file ends inside its TABLES section")) return 0;
    char name[kNameSize];
    // Copied because it is compared below with the texts of groups read later.
    std::snprintf(name, sizeof name, "%s", DxfGroupText());
    // A TABLE not followed by its name in a group 2 is treated like an unlisted table: walked, but
    // not noted.
    const NotedTable* table = Group().code == 2 ? NotedTableNamed(name) : nullptr;
    if (drawing->version >= kVersionAC1012) {
      // The table's own Handle, and the group after it.
      u32 mark = DxfMark(drawing);
      if (!ScanGroup(drawing, kErrDxfTablesSection, "the file ends inside its TABLES section")) return 0;
      if (Group().code == 5) {
        if (table) drawing->controls[table->control] = Group().handleValue;
        if (!ScanGroup(drawing, kErrDxfTablesSection, "the file ends inside its TABLES section")) return 0;
      } else {
        // Not a Handle: the group goes back so that the test for group 70 below sees it.
        DxfPutBack(drawing, mark);
      }
    }
    // The file's own record count (group 70) is not relied on.
    u32 mark = DxfMark(drawing);
    if (!ScanGroup(drawing, kErrDxfTablesSection, "the file ends inside its TABLES section")) return 0;
    // Without a group 70 this may already be the group 0 of the first record, which would go
    // uncounted if it were not put back.
    if (Group().code != 70) DxfPutBack(drawing, mark);
    for (;;) {
      // Marked before each group, so that firstRecord points at the record's group 0 and
      // ReadRecord can check the name there.
      mark = DxfMark(drawing);
      if (!ScanGroup(drawing, kErrDxfTablesSection, "the file ends inside its TABLES section")) return 0;
      if (IsZero("ENDTAB")) break;
      // A table cut short by the section's end: the scan goes on with what follows.
      if (IsZero("ENDSEC")) return 1;
      // Each record of a table opens with a group 0 that repeats the table's name; the record's
      // other groups fail this test and are passed over.
      if (!table || !IsZero(name)) continue;
      // Set on a record rather than on the TABLE group, so a table without records leaves no bit.
      scan.presence |= PresenceBit(table->kind);
      // Zero stands for "none found"; no record can begin at 0, as a SECTION group comes before
      // it. Later records leave the first position alone.
      if (scan.firstRecord[table->kind] == 0) scan.firstRecord[table->kind] = mark;
      ++scan.recordCount[table->kind];
    }
  }
}

i16 ScanBlocks(Drawing* drawing, TempStream* blocks) {
  DxfFindings& scan = drawing->dxfScan;
  scan.blocksStart = DxfMark(drawing);
  for (;;) {
    u32 mark = 0;
    static const char* const kStops[] = {"ENDSEC", "BLOCK", nullptr};
    if (!ScanGroups(drawing, kErrDxfBlocksSection, "the file ends inside its BLOCKS section", &mark, kStops))
      return 0;
    if (IsZero("ENDSEC")) return 1;
    if (IsZero("BLOCK")) {
      // One position per BLOCK, in file order: the stream and blockCount must stay equal in
      // number, since the loader asks for exactly that many block headers.
      if (!WritePosition(blocks, mark)) return 0;
      ++scan.blockCount;
    }
  }
}

i16 ScanObjects(Drawing* drawing) {
  DxfFindings& scan = drawing->dxfScan;
  // Stays 0 when the file has no OBJECTS section, DxfReadHeader having cleared it.
  drawing->dxfObjectsStart = DxfMark(drawing);
  for (;;) {
    u32 mark = 0;
    static const char* const kStops[] = {"ENDSEC", "MLINESTYLE", nullptr};
    if (!ScanGroups(drawing, kErrDxfObjectsSection, "the file ends inside its OBJECTS section", &mark, kStops))
      return 0;
    if (IsZero("ENDSEC")) return 1;
    if (IsZero("MLINESTYLE")) {
      // Only the first MLINESTYLE has its place kept; the others are just counted.
      if (scan.mlineStyleStart == 0) scan.mlineStyleStart = mark;
      ++scan.mlineStyleCount;
    }
  }
}

void FreeScanStreams(Drawing* drawing, HeldStream writers[2]) {
  DxfFindings& scan = drawing->dxfScan;
  // The writers are closed before the streams they write to are freed. The pointers are then
  // cleared because the next DxfReadHeader frees whatever the findings still name.
  for (int i = 0; i < 2; ++i) writers[i].reset();
  TempStreamFree(scan.blockPositions);
  TempStreamFree(scan.viewportPositions);
  scan.blockPositions = scan.viewportPositions = nullptr;
}

// The scan's counts as the loader's announced counts, and the places the other readers use.
void Announce(Drawing* drawing) {
  const DxfFindings& scan = drawing->dxfScan;
  for (const NotedTable& table : kNotedTables)
    if (table.kind != kTableBlockRecord) drawing->announced[table.count] = scan.recordCount[table.kind];
  // Counted from the BLOCKS section, not from the BLOCK_RECORD table. LoadBlockHeaders calls the
  // record routine this many times and gives up at the first 0, so a count above the number of
  // noted positions would fail the load.
  drawing->announced[kCountBlockHeaders] = scan.blockCount;
  drawing->announced[kCountViewportEntities] = scan.viewportCount;
  drawing->dxfBlockRecordStart = scan.firstRecord[kTableBlockRecord];
}

// Puts the input at a table's first record; nothing to do for a table the file lacks.
i16 StartTable(Drawing* drawing, TableKind kind) {
  const u32 first = drawing->dxfScan.firstRecord[kind];
  // Without a first record the input stays where it was; ReadRecord makes the same test and
  // returns 0 before it reads anything.
  if (first != 0) DxfPutBack(drawing, first);
  return 1;
}

// One record of the table: the group at the input must name it.
template <typename Record>
i16 ReadRecord(Drawing* drawing, TableKind kind, Record* record, u8* hasXData) {
  *hasXData = 0;
  // The input was not moved for an absent table, so a group read here would belong to something
  // else.
  if (drawing->dxfScan.firstRecord[kind] == 0) return 0;
  const u32 mark = DxfMark(drawing);
  if (!DxfReadGroup(drawing)) return 0;
  if (!IsZero(TableKindName(kind))) {
    // This is how a table ends for the caller: the group that is not a record, such as ENDTAB, is
    // left for the next reader.
    DxfPutBack(drawing, mark);
    return 0;
  }
  // Emptied first so that extended data from the record before cannot be taken for this one's.
  DxfClearXData();
  // The record must hold its defaults by now, because a failure frees its reactors pointer. On
  // success the reactors stream passes to the caller with the record.
  if (!DxfReadTableRecord(drawing, kind, record, hasXData, &record->reactorCount, &record->reactors)) {
    TempStreamFree(record->reactors);
    record->reactors = nullptr;
    return 0;
  }
  // Names are later looked up with strcmp, which tells upper from lower case, so they are stored
  // in one form.
  UpperCaseName(record->name);
  return 1;
}

// Opens a position stream for reading, once.
i16 OpenPositions(TempStream* stream, TempStream** reader) {
  // Closing an earlier reader lets a second start begin again at the first position.
  if (*reader) TempStreamCloseRead(*reader);
  *reader = stream ? TempStreamOpenRead(stream) : nullptr;
  // No stream at all counts as success: the reader stays null and NextPosition then reports that
  // nothing is left.
  return stream == nullptr || *reader != nullptr ? 1 : 0;
}

bool NextPosition(TempStream* reader, u32* position) { return reader && TempStreamRead4(reader, position) == 1; }

}  // namespace

i16 DxfReadHeader(Drawing* drawing) {
  ToolkitContext& context = *gToolkitContext;
  DxfFindings& scan = drawing->dxfScan;
  // Leftovers of an earlier pass are released before the findings are reset, which would lose the
  // only pointers to them; readers go before their streams.
  TempStreamCloseRead(scan.blockReader);
  TempStreamCloseRead(scan.viewportReader);
  TempStreamFree(scan.blockPositions);
  TempStreamFree(scan.viewportPositions);
  scan = DxfFindings{};
  drawing->dxfObjectsStart = 0;
  drawing->dxfBlockRecordStart = 0;
  scan.length = BufferedFileLength(drawing->file);
  scan.progressStep = scan.length / 20;
  scan.nextProgress = scan.progressStep;
  BufferedFileSeek(drawing->file, 0, SEEK_SET);
  if (drawing->fileKind == kFileKindBinaryDxf) {
    int byte;
    while ((byte = BufferedFileGetByte(drawing->file)) > 0) {
    }
    // The first group is 0 SECTION: a second zero byte before its text shows two-byte codes
    // (files of R13 and later, R2000 ones among them, which load with an older version).
    const u32 start = BufferedFileTell(drawing->file);
    // Filled with ones so that a read that brings nothing does not look like two zero bytes. The
    // bytes 0, 'S' mean one-byte codes; 0, 0 mean two-byte codes.
    u8 first[2] = {1, 1};
    BufferedFileRead(first, 1, 2, drawing->file);
    scan.wideCodes = first[0] == 0 && first[1] == 0;
    // Back to the start of the group, which the loop below must read whole.
    BufferedFileSeek(drawing->file, i32(start), SEEK_SET);
  }
  // Set ahead for the returns below that give no number of their own, and cleared only when the
  // whole pass has succeeded.
  context.error = kErrDxfHeaderScan;
  scan.blockPositions = TempStreamNew();
  scan.viewportPositions = TempStreamNew();
  // Held while the file is scanned: a failure on the way closes them.
  HeldStream writers[2] = {HeldStream(scan.blockPositions ? TempStreamOpenWrite(scan.blockPositions) : nullptr),
                           HeldStream(scan.viewportPositions ? TempStreamOpenWrite(scan.viewportPositions) : nullptr)};
  if (!writers[0] || !writers[1]) {
    FreeScanStreams(drawing, writers);
    return 0;
  }
  HeaderRecordDefaults(drawing->header);
  // Emptied after the defaults so that an empty text after the walk shows that no version was
  // read.
  drawing->header->acadver[0] = 0;
  drawing->header->handling = 0;
  ResetContextNames();

  const auto fail = [&](i32 error, const char* reason) -> i16 {
    // The scans can return 0 without an error number, as when a position cannot be written; this
    // gives them one. A refused group keeps the number it already has.
    if (!Group().refused) Fail(error, reason);
    FreeScanStreams(drawing, writers);
    return 0;
  };
  bool eof = false;
  while (context.continueLoading && !eof) {
    Step(drawing);
    bool section = false;
    // Reads on to the next SECTION or EOF. This also carries the walk over the ENDSEC of the
    // section just done and over the contents of those no branch below reads.
    while (DxfReadGroup(drawing)) {
      if (IsZero("SECTION")) {
        section = true;
        break;
      }
      if (IsZero("EOF")) {
        eof = true;
        break;
      }
    }
    if (eof) break;
    if (!section || !DxfReadGroup(drawing)) return fail(kErrDxfNoEof, "the file ends without EOF");
    // The text belongs to the current group, so it is compared before a branch reads further.
    const char* name = DxfGroupText();
    if (std::strcmp(name, "HEADER") == 0) {
      scan.presence |= 1;
      if (!DxfReadHeaderVariable(drawing, drawing->header))
        return fail(kErrDxfHeaderSection, "the HEADER section cannot be read");
    } else if (std::strcmp(name, "ENTITIES") == 0) {
      if (!ScanEntities(drawing, writers[1].get()))
        return fail(kErrDxfEntitiesSection, "the ENTITIES section is cut short");
    } else if (std::strcmp(name, "TABLES") == 0) {
      if (!ScanTables(drawing)) return fail(kErrDxfTablesSection, "the TABLES section is cut short");
    } else if (std::strcmp(name, "BLOCKS") == 0) {
      if (!ScanBlocks(drawing, writers[0].get())) return fail(kErrDxfBlocksSection, "the BLOCKS section is cut short");
    } else if (std::strcmp(name, "OBJECTS") == 0) {
      if (!ScanObjects(drawing)) return fail(kErrDxfObjectsSection, "the OBJECTS section is cut short");
    } else if (std::strcmp(name, "CLASSES") == 0) {
      // Only the place is noted; the loop above runs past the classes, and DxfReadClassRecord
      // reads them later.
      if (scan.classesStart == 0) scan.classesStart = DxfMark(drawing);
    }
  }
  // release() hands each writer over, so it is not closed twice. The streams themselves stay for
  // the start routines to open.
  for (HeldStream& writer : writers) TempStreamCloseWrite(writer.release());
  if (!eof) {
    // Stopped by the program.
    TempStreamFree(scan.blockPositions);
    TempStreamFree(scan.viewportPositions);
    scan.blockPositions = scan.viewportPositions = nullptr;
    return 0;
  }
  // A file without a HEADER (or without $ACADVER) whose head names no version is read as
  // AC1009, as the header reader takes a version it does not know.
  if (drawing->version < 0 || drawing->header->acadver[0] == 0) {
    // The version is settled first because it is the index into kVersionStrings, which a negative
    // number would miss. If the version is known and only the text is empty, just the text is
    // filled in.
    if (drawing->version < 0) drawing->version = kVersionAC1009;
    std::snprintf(drawing->header->acadver, sizeof drawing->header->acadver, "%s", kVersionStrings[drawing->version]);
  }
  drawing->header->handling = i16(drawing->header->handling & 0xFF);
  drawing->visretain = drawing->header->visretain;
  // Done only after a complete walk, so a failed or stopped pass leaves the announced counts
  // untouched.
  Announce(drawing);
  context.error = kErrNone;
  if (context.dxfHeaderProgress) context.dxfHeaderProgress(100);
  // A stop asked for by now gives 0 although the error number is kErrNone.
  return context.continueLoading;
}

i16 DxfReadLinetypeRecord(Drawing* drawing, LinetypeRecord* record, u8* hasXData) {
  LinetypeRecordDefaults(record);
  return ReadRecord(drawing, kTableLinetype, record, hasXData);
}

i16 DxfReadLayerRecord(Drawing* drawing, LayerRecord* record, u8* hasXData) {
  LayerRecordDefaults(drawing, record);
  const i16 read = ReadRecord(drawing, kTableLayer, record, hasXData);
  // The layer's linetype arrives by name in the toolkit context, not in the record, so
  // ReadRecord's own upper-casing does not reach it.
  UpperCaseName(gToolkitContext->layerLinetypeName);
  return read;
}

i16 DxfReadTextStyleRecord(Drawing* drawing, TextStyleRecord* record, u8* hasXData) {
  TextStyleRecordDefaults(record);
  return ReadRecord(drawing, kTableStyle, record, hasXData);
}

i16 DxfReadViewRecord(Drawing* drawing, ViewRecord* record, u8* hasXData) {
  *record = DefaultViewRecord();
  return ReadRecord(drawing, kTableView, record, hasXData);
}

i16 DxfReadVportRecord(Drawing* drawing, VportRecord* record, u8* hasXData) {
  *record = DefaultVportRecord();
  return ReadRecord(drawing, kTableVport, record, hasXData);
}

i16 DxfReadUcsRecord(Drawing* drawing, UcsRecord* record, u8* hasXData) {
  UcsRecordDefaults(record);
  return ReadRecord(drawing, kTableUcs, record, hasXData);
}

i16 DxfReadAppIdRecord(Drawing* drawing, AppIdRecord* record, u8* hasXData) {
  AppIdRecordDefaults(record);
  return ReadRecord(drawing, kTableAppId, record, hasXData);
}

i16 DxfReadDimStyleRecord(Drawing* drawing, DimStyleRecord* record, u8* hasXData) {
  DimStyleRecordDefaults(drawing, record);
  return ReadRecord(drawing, kTableDimStyle, record, hasXData);
}

i16 DxfReadClassRecord(Drawing* drawing, ClassRecord* record) {
  *record = ClassRecord{};
  if (drawing->dxfScan.classesStart == 0) return 0;
  const u32 mark = DxfMark(drawing);
  if (!DxfReadGroup(drawing)) return 0;
  if (!IsZero("CLASS")) {
    DxfPutBack(drawing, mark);
    return 0;
  }
  // Stand-alone variables take what the shared record reader hands out beside the record; the
  // reactors are freed whether or not the read succeeded.
  u8 hasXData = 0;
  i32 reactorCount = 0;
  TempStream* reactors = nullptr;
  const i16 read = DxfReadTableRecord(drawing, kTableClass, record, &hasXData, &reactorCount, &reactors);
  TempStreamFree(reactors);
  record->itemClassId = record->itemClassId == 1 ? kProxyEntity : kProxyObject;
  return read;
}

i16 DxfReadBlockHeaderRecord(Drawing* drawing, BlockHeader* record, u8* hasXData) {
  DxfFindings& scan = drawing->dxfScan;
  *hasXData = 0;
  *record = BlockHeader{};
  record->word = -1;
  u32 position = 0;
  // Each call takes the next noted position, so blocks are found by seeking and the input need not
  // be left at any particular place between calls.
  if (!NextPosition(scan.blockReader, &position)) return 0;
  DxfPutBack(drawing, position);
  // With the BLOCKS section at 50,000 and this BLOCK at 52,300 the drawing gets 2,300. The loader
  // keeps that with the block and sets it again before DxfStartEntities, which adds the 50,000
  // back.
  drawing->blockEntityPosition = i32(position - scan.blocksStart);
  if (!DxfReadGroup(drawing) || !IsZero("BLOCK")) return 0;
  DxfClearXData();
  if (!DxfReadTableRecord(drawing, kTableBlock, record, hasXData, &record->reactorCount, &record->reactors)) {
    TempStreamFree(record->reactors);
    record->reactors = nullptr;
    return 0;
  }
  UpperCaseName(record->name);
  // Bit 8 counts as an overlay in AC1014 files only; with flags of 12 the test succeeds, with 4 it
  // does not.
  if (drawing->version == kVersionAC1014 && (record->flags & 0x08)) record->overlay = 1;
  return 1;
}

i16 DxfReadViewportEntityRecord(Drawing* drawing, ViewportEntityRecord* record) {
  *record = ViewportEntityRecord{};
  record->data.on = 1;
  record->data.word = -1;
  u32 position = 0;
  if (!NextPosition(drawing->dxfScan.viewportReader, &position)) return 0;
  DxfPutBack(drawing, position);
  // Measured from the start of the file, unlike a block's position.
  record->entityPosition = i32(position);
  // A place that does not hold a VIEWPORT still yields a record: its position, on at 1 and no
  // name.
  if (!DxfReadGroup(drawing) || !IsZero("VIEWPORT")) return 1;
  for (;;) {
    const u32 mark = DxfMark(drawing);
    // The end of the file only ends the record; what was gathered so far is returned.
    if (!DxfReadGroup(drawing)) break;
    if (Group().code == 0) {
      // The next entity's group 0 is not part of this one and goes back.
      DxfPutBack(drawing, mark);
      break;
    }
    if (Group().code == 5) record->entity = Group().handleValue;
    if (Group().code == 68) record->data.status = Group().shortValue;
    if (Group().code == 2) std::snprintf(record->data.name, sizeof record->data.name, "%s", DxfGroupText());
  }
  // A VIEWPORT without a group 68 keeps status 0 and so is off as well.
  if (record->data.status == 0) record->data.on = 0;
  return 1;
}

i16 DxfStartLinetypes(Drawing* drawing) { return StartTable(drawing, kTableLinetype); }
i16 DxfStartLayers(Drawing* drawing) { return StartTable(drawing, kTableLayer); }
i16 DxfStartTextStyles(Drawing* drawing) { return StartTable(drawing, kTableStyle); }
i16 DxfStartViews(Drawing* drawing) { return StartTable(drawing, kTableView); }
i16 DxfStartVports(Drawing* drawing) { return StartTable(drawing, kTableVport); }
i16 DxfStartUcss(Drawing* drawing) { return StartTable(drawing, kTableUcs); }
i16 DxfStartAppIds(Drawing* drawing) { return StartTable(drawing, kTableAppId); }
i16 DxfStartDimStyles(Drawing* drawing) { return StartTable(drawing, kTableDimStyle); }

i16 DxfStartClasses(Drawing* drawing) {
  if (drawing->dxfScan.classesStart != 0) DxfPutBack(drawing, drawing->dxfScan.classesStart);
  return 1;
}

i16 DxfStartBlockHeaders(Drawing* drawing) {
  DxfFindings& scan = drawing->dxfScan;
  // Reopened on each start, so the first record routine call after it gets the first BLOCK.
  if (!OpenPositions(scan.blockPositions, &scan.blockReader)) return 0;
  if (scan.blocksStart != 0) DxfPutBack(drawing, scan.blocksStart);
  return 1;
}

i16 DxfStartEntities(Drawing* drawing) {
  DxfFindings& scan = drawing->dxfScan;
  scan.entityMode = 1;
  // Needs blockEntityPosition to be that of the block wanted; the loader sets it before each
  // start.
  DxfPutBack(drawing, scan.blocksStart + u32(drawing->blockEntityPosition));
  return 1;
}

i16 DxfStartLayoutEntities(Drawing* drawing) {
  DxfFindings& scan = drawing->dxfScan;
  scan.entityMode = 0;
  // A file without an ENTITIES section leaves the input where it was, and the start still
  // succeeds.
  if (scan.entitiesStart != 0) DxfPutBack(drawing, scan.entitiesStart);
  return 1;
}

i16 DxfStartViewportEntities(Drawing* drawing) {
  DxfFindings& scan = drawing->dxfScan;
  // The input is not moved here, since the record routine seeks to each noted position itself.
  return OpenPositions(scan.viewportPositions, &scan.viewportReader);
}

}  // namespace toolkit
