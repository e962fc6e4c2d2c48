// Sections: the entity step and records; the tables; the blocks; the drivers.
#include "DxfFileWriter.h"

#include <cstring>

#include "Drawing.h"
#include "DrawingTables.h"
#include "DwgFormat.h"
#include "DxfEntityFrame.h"
#include "DxfEntityTypes.h"
#include "DxfFormat.h"
#include "DxfGroupOutput.h"
#include "DxfHeaderWriter.h"
#include "DxfObjectsWriter.h"
#include "DxfReferenceNames.h"
#include "DxfTablesWriter.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "HeaderRecord.h"
#include "LwPolylineConversion.h"
#include "NewDrawing.h"
#include "Objects.h"
#include "SaveDrawing.h"
#include "StorageList.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {

// ---- Progress ----

// The countdown and percentage of the ENTITIES section.
struct EntityProgress {
  // Number of entities in both layout lists, set by WriteEntitiesSection. It stays 0 if both are
  // empty, and Step tests for that before it divides.
  i32 total = 0;
  i32 written = 0;
  i16 countdown = 10;
  // Moves in steps of 5 from 0 to 100. Step reports a quarter of it on top of base, so the section
  // covers 25 points of the overall progress.
  i16 percent = 0;
  i16 base = 70;

  void Step(Drawing* source) {
    ++written;
    // Only one call in ten goes further. The countdown is restarted before the callback test, so
    // it keeps its rhythm when no progress callback is set.
    if (--countdown > 0) return;
    countdown = 10;
    if (!gToolkitContext->saveProgress || total == 0) return;
    const i16 before = percent;
    // The 64-bit factor keeps the product from overflowing on long lists. With 200 entities, the
    // 10th call gives 100 * 9 / 200 = 4 and reports nothing; the 20th gives 9, percent becomes 5,
    // and with base 70 the report is 71.
    const i32 reached = i32(100LL * (written - 1) / total);
    while (percent + 5 <= reached && percent < 100) percent = i16(percent + 5);
    if (percent > 100) percent = 100;
    if (percent != before) ReportProgress(source, i16(base + percent / 4));
  }
};

// ---- The entity step ----

i16 WriteEntityRecordChecked(Drawing* source, Drawing* context, EntityHeader* header, EntityData* data) {
  // An entity the target version cannot hold counts as success: returning 1 lets the list go on
  // without it, while 0 would end the whole save.
  if (!EntityFitsVersion(header, data, source, context)) return 1;
  return DxfWriteEntityRecord(source, context, header, data);
}

// One entity read from a list: a SHAPE without a shape left out with a notice, names resolved,
// in BLOCKS the BLOCK of an anonymous block renumbered, what the target cannot hold left out.
i16 EntityStep(Drawing* source, Drawing* context, EntityHeader* header, EntityData* data, i32 blockPosition) {
  if (header->type == kEntityShape && data->shape.number == 255) {
    if (gToolkitContext->notice) gToolkitContext->notice(kDxfNoticeEntityLeftOut);
    return 1;
  }
  // The names must be resolved before the record is written. A failure here stops the file, unlike
  // the left-out cases, which return 1.
  if (!DxfResolveEntityNames(source, context, header, data)) return 0;
  // A blockPosition of -1 marks the ENTITIES section, where no name is touched. In BLOCKS the
  // position is the one WriteOrdinaryBlocks used for the block's header, so both go through
  // DxfRenumberBlockName with the same number and come out with the same name.
  if (blockPosition >= 0 && context->outputVersion >= kVersionAC1009 && header->type == kEntityBlock) {
    char renumbered[kNameSize];
    DxfRenumberBlockName(data->block.name, blockPosition, renumbered);
    std::memcpy(data->block.name, renumbered, sizeof renumbered);
  }
  return WriteEntityRecordChecked(source, context, header, data);
}

// Every entity of a list through the entity step; in a block, up to its ENDBLK.
i16 WriteEntityList(Drawing* source, Drawing* context, StorageList* list, SaveWork* work, i32 blockPosition,
                    EntityProgress* progress) {
  // A missing list is treated like an empty one and is not an error.
  if (!list) return 1;
  for (ListNode* node = ListFirst(list); node; node = node->next) {
    // The same work buffers are refilled for each node, so nothing from one entity may be kept by
    // pointer once the next one is unpacked.
    UnpackEntity(node, work->header, work->data, nullptr, nullptr);
    // The type is kept aside because EntityStep gets the header through a non-const pointer, and
    // the ENDBLK test below needs the type as it was read.
    const i16 type = work->header->type;
    if (!EntityStep(source, context, work->header, work->data, blockPosition)) return 0;
    if (progress) progress->Step(source);
    // The ENDBLK itself has been written by now; nodes behind it in a block's list are not.
    if (blockPosition >= 0 && type == kEntityEndBlock) break;
  }
  return 1;
}

}  // namespace

// Writes one entity, and for targets before AC1014 turns a LWPOLYLINE into a POLYLINE, its VERTEX
// entities and a SEQEND on the way out. The stored entity is only read for this. New handles come
// from context->conversionHandle, which must therefore be set before the first such entity
// arrives. A class number of 0 means there is nothing to convert, so the entity is written
// directly.
i16 DxfWriteEntityRecord(Drawing* source, Drawing* context, EntityHeader* header, EntityData* data) {
  const i16 lwpolyline = LwPolylineClassNumber(source);
  if (context->outputVersion >= kVersionAC1014 || lwpolyline == 0 || header->type != lwpolyline)
    return DxfWriteEntity(source, context, header, data);
  EntityHeader polylineHeader{};
  EntityData polylineData{};
  LwPolylineToPolyline(header, data, &polylineHeader, &polylineData);
  if (!DxfWriteEntity(source, context, &polylineHeader, &polylineData)) return 0;
  // The vertices start from a copy of the polyline's header, so what InitConvertedVertex leaves
  // alone is common to the whole sequence.
  EntityHeader vertexHeader = polylineHeader;
  EntityData vertexData{};
  InitConvertedVertex(&vertexHeader, &vertexData);
  // Without a vertex stream this stays null. That is harmless for a count of 0, as the loop does
  // not run; with a higher count the first pass fails.
  const HeldStream vertices{data->lwpolyline.vertices ? TempStreamOpenRead(data->lwpolyline.vertices) : nullptr};
  for (i32 i = 0; i < data->lwpolyline.vertexCount; ++i) {
    // The POLYLINE is already in the output at this point, so a short vertex stream has to fail
    // the save: the sequence could not be completed as counted.
    if (!vertices || !ReadLwPolylineVertex(vertices.get(), &vertexData, data, polylineData.polyline.startWidth,
                                           polylineData.polyline.endWidth)) {
      return Fail(kErrEntityNotStored, "a LWPOLYLINE has fewer vertices than it counts");
    }
    vertexHeader.type = kEntityVertex;
    // Each vertex takes the current handle and moves the counter on, and the SEQEND does the same
    // after the loop. A polyline with three vertices thus uses four handles.
    vertexHeader.handle = context->conversionHandle;
    IncrementHandle(&context->conversionHandle);
    if (!DxfWriteEntity(source, context, &vertexHeader, &vertexData)) {
      return 0;
    }
  }
  vertexHeader.type = kEntitySeqEnd;
  vertexHeader.handle = context->conversionHandle;
  IncrementHandle(&context->conversionHandle);
  return DxfWriteEntity(source, context, &vertexHeader, &vertexData);
}

// ---- Tables ----

namespace {

bool Special(const Drawing* source, const Handle& handle) {
  return handle == source->byLayerLinetype || handle == source->byBlockLinetype;
}

bool SpecialName(const char* name) {
  return std::strcmp(name, kDxfByLayer) == 0 || std::strcmp(name, kDxfByBlock) == 0;
}

// Deleted records are included, though the table loops skip them, so the number in a table's head
// can be higher than the number of entries that follow. DXF readers take that number as a maximum.
i16 Count(const Drawing* source, DrawingTable table) { return i16(ListCount(source->lists[table])); }

// A table: its head with the count, every record that `keep` keeps through `write`, ENDTAB;
// from AC1012 the record's extended data after it.
template <typename Record, typename Keep, typename Write>
i16 Table(Drawing* source, Drawing* context, int table, DrawingTable list, i16 count, Keep keep, Write write) {
  // A failure in here or further down returns with the table still open; callers pass the 0 on,
  // and the file is given up.
  if (!DxfBeginTable(context, table, count)) return 0;
  const bool xdata = context->outputVersion >= kVersionAC1012;
  for (ListNode* node = ListFirst(source->lists[list]); node; node = node->next) {
    Record* record = RecordOf<Record>(node);
    // The test comes before both writes, so a record that is left out loses its extended data too.
    if (!keep(*record)) continue;
    if (!write(record)) return 0;
    if (xdata && record->xdata && !DxfWriteRecordXData(source, context, record->xdata)) return 0;
  }
  return DxfEndTable(context);
}

template <typename Record>
bool NotDeleted(const Record& record) {
  return !record.deleted;
}

i16 WriteLayer(Drawing* source, Drawing* context, const LayerRecord* layer) {
  // The linetype's name goes into the shared toolkit context first, because DxfWriteLayerEntry is
  // given neither the source drawing nor the name. If the lookup fails, the layer is not written.
  return DxfLinetypeName(source, layer->linetype, gToolkitContext->layerLinetypeName) &&
         DxfWriteLayerEntry(context, layer);
}

// The linetype with the Handle, written without its extended data.
i16 WriteSpecialLinetype(Drawing* source, Drawing* context, const Handle& handle) {
  for (ListNode* node = ListFirst(source->lists[kListLinetype]); node; node = node->next)
    if (RecordOf<LinetypeRecord>(node)->handle == handle)
      return DxfWriteLinetypeEntry(context, RecordOf<LinetypeRecord>(node));
  // A linetype that is not in the list is no error; the table simply goes without it.
  return 1;
}

i16 WriteTables(Drawing* source, Drawing* context) {
  const i16 v = context->outputVersion;
  const bool later = v >= kVersionAC1012;
  // The table writers are handed the context and not the source, so the controls have to be copied
  // before the first table is opened.
  std::memcpy(context->controls, source->controls, sizeof context->controls);
  if (!DxfBeginTablesSection(context)) return 0;
  // Tables depend on the target: VPORT and UCS need AC1006, APPID and DIMSTYLE need AC1009, and
  // BLOCK_RECORD needs AC1012. The other tables are written for all targets.
  if (v >= kVersionAC1006 &&
      !Table<VportRecord>(source, context, kDxfTableVport, kListVport, Count(source, kListVport),
                          NotDeleted<VportRecord>, [&](VportRecord* r) { return DxfWriteVportEntry(context, r); }))
    return 0;
  ReportProgress(source, later ? 8 : 5);
  // LTYPE: R12 files leave the two special linetypes out; R13 files put them first.
  if (later) {
    // This table is written by hand and not through Table, because BYBLOCK and BYLAYER must come
    // before the list's own order. The count takes in the whole list, the two special linetypes
    // included.
    if (!DxfBeginTable(context, kDxfTableLinetype, Count(source, kListLinetype)) ||
        !WriteSpecialLinetype(source, context, source->byBlockLinetype) ||
        !WriteSpecialLinetype(source, context, source->byLayerLinetype))
      return 0;
    ReportProgress(source, 12);
    for (ListNode* node = ListFirst(source->lists[kListLinetype]); node; node = node->next) {
      LinetypeRecord* r = RecordOf<LinetypeRecord>(node);
      // The special linetypes are recognised by name as well as by handle, so a record matching
      // either way is not written a second time after the two above.
      if (r->deleted || SpecialName(r->name) || Special(source, r->handle)) continue;
      if (!DxfWriteLinetypeEntry(context, r) || (r->xdata && !DxfWriteRecordXData(source, context, r->xdata))) return 0;
    }
    if (!DxfEndTable(context)) return 0;
  } else {
    // The two special linetypes are taken off the count, as the keep test drops them: a list of 5
    // gives 3, and a list of 2 or fewer gives 0 and not a negative number.
    const i16 count = Count(source, kListLinetype);
    if (!Table<LinetypeRecord>(
            source, context, kDxfTableLinetype, kListLinetype, i16(count > 2 ? count - 2 : 0),
            [&](const LinetypeRecord& r) { return !r.deleted && !Special(source, r.handle); },
            [&](LinetypeRecord* r) { return DxfWriteLinetypeEntry(context, r); }))
      return 0;
  }
  ReportProgress(source, later ? 16 : 10);
  if (!Table<LayerRecord>(source, context, kDxfTableLayer, kListLayer, Count(source, kListLayer),
                          NotDeleted<LayerRecord>, [&](LayerRecord* r) { return WriteLayer(source, context, r); }))
    return 0;
  ReportProgress(source, later ? 20 : 15);
  if (!Table<TextStyleRecord>(source, context, kDxfTableStyle, kListStyle, Count(source, kListStyle),
                              NotDeleted<TextStyleRecord>,
                              [&](TextStyleRecord* r) { return DxfWriteTextStyleEntry(context, r); }))
    return 0;
  ReportProgress(source, later ? 24 : 20);
  // An R12 VIEW head always says 0 entries.
  if (!Table<ViewRecord>(source, context, kDxfTableView, kListView, later ? Count(source, kListView) : i16(0),
                         NotDeleted<ViewRecord>, [&](ViewRecord* r) { return DxfWriteViewEntry(context, r); }))
    return 0;
  ReportProgress(source, later ? 28 : 25);
  if (v >= kVersionAC1006 &&
      !Table<UcsRecord>(source, context, kDxfTableUcs, kListUcs, Count(source, kListUcs), NotDeleted<UcsRecord>,
                        [&](UcsRecord* r) { return DxfWriteUcsEntry(context, r); }))
    return 0;
  ReportProgress(source, later ? 32 : 30);
  if (v >= kVersionAC1009) {
    if (!Table<AppIdRecord>(source, context, kDxfTableAppId, kListAppId, Count(source, kListAppId),
                            NotDeleted<AppIdRecord>, [&](AppIdRecord* r) { return DxfWriteAppIdEntry(context, r); }))
      return 0;
    ReportProgress(source, later ? 36 : 35);
    if (!Table<DimStyleRecord>(
            source, context, kDxfTableDimStyle, kListDimStyle, Count(source, kListDimStyle),
            [](const DimStyleRecord&) { return true; },
            [&](DimStyleRecord* r) { return DxfWriteDimStyleEntry(context, r); }))
      return 0;
  }
  if (later) {
    ReportProgress(source, 40);
    // Deleted block records are left out of the file, and out of the count.
    i32 written = 0;
    for (ListNode* node = ListFirst(source->lists[kListBlock]); node; node = node->next)
      if (!BlockHeaderOf(node)->header.notLoaded) ++written;
    // The two layout blocks are written but not counted: with 7 loaded blocks in the list, the
    // head says 5. The layouts come first, whatever their place in the list.
    if (!DxfBeginTable(context, kDxfTableBlockRecord, i16(written > 2 ? written - 2 : 0)) ||
        !DxfWriteSpaceBlockRecord(source, context, source->modelSpaceBlock) ||
        !DxfWriteSpaceBlockRecord(source, context, source->paperSpaceBlock))
      return 0;
    ReportProgress(source, 44);
    // Counts list nodes, not written entries, so it also moves on over layouts and deleted blocks.
    // WriteOrdinaryBlocks counts in the same way, which makes a renumbered name here equal to the
    // one in the BLOCKS section. Changing one loop's counting means changing the other's.
    i32 position = 0;
    for (ListNode* node = ListFirst(source->lists[kListBlock]); node; node = node->next, ++position) {
      const BlockHeader& block = BlockHeaderOf(node)->header;
      if (block.handle == source->modelSpaceBlock || block.handle == source->paperSpaceBlock) continue;
      // A block that carries a layout name under another handle is left out too, so these names
      // appear only through the two layout records above.
      if (block.notLoaded || std::strcmp(block.name, "*MODEL_SPACE") == 0 ||
          std::strcmp(block.name, "*PAPER_SPACE") == 0)
        continue;
      BlockRecordEntry entry{};
      DxfRenumberBlockName(block.name, position, entry.name);
      entry.handle = block.handle;
      entry.xdict = block.xdict;
      if (!DxfWriteBlockRecordEntry(context, &entry)) return 0;
    }
    if (!DxfEndTable(context)) return 0;
  }
  return DxfWriteEndSection(context);
}

// ---- Blocks ----

// The ordinary blocks (all but the two layouts), each from its BLOCK to its ENDBLK.
i16 WriteOrdinaryBlocks(Drawing* source, Drawing* context, SaveWork* work, i16 progressFrom) {
  const i32 blocks = ListCount(source->lists[kListBlock]);
  // Used as a divisor below, so it must not be 0 when the list holds only the two layouts.
  const i32 ordinary = blocks > 2 ? blocks - 2 : 1;
  i32 position = 0, i = 0;
  for (ListNode* node = ListFirst(source->lists[kListBlock]); node; node = node->next, ++position) {
    StoredBlockHeader& stored = *BlockHeaderOf(node);
    const BlockHeader& block = stored.header;
    if (block.handle == source->modelSpaceBlock || block.handle == source->paperSpaceBlock) continue;
    // With 10 blocks, ordinary is 8; for the fifth one i is 4, and 25 * 4 / 8 adds 12 to
    // progressFrom. The share stays below 25 while i is less than ordinary.
    ReportProgress(source, i16(progressFrom + 25 * i / ordinary));
    ++i;
    // R12-family files keep a deleted block record in their BLOCKS section; R13 files do not.
    if (block.notLoaded && context->outputVersion >= kVersionAC1012) continue;
    // The new name goes into a copy, so the block header stored in the source drawing keeps its
    // own name.
    BlockHeader named = block;
    DxfRenumberBlockName(block.name, position, named.name);
    // The BLOCK and ENDBLK entities come out of the block's own entity list. Passing the position,
    // which is never negative, is what makes WriteEntityList rename the BLOCK and stop at the
    // ENDBLK.
    if (!DxfBeginBlock(context, &named) ||
        !WriteEntityList(source, context, stored.extra.entities, work, position, nullptr))
      return 0;
  }
  return 1;
}

// Writes paper space first and then model space, and returns with the section still open, so
// closing it is up to the caller.
i16 WriteEntitiesSection(Drawing* source, Drawing* context, SaveWork* work, i16 progressBase) {
  if (!DxfBeginEntitiesSection(context)) return 0;
  EntityProgress progress;
  progress.base = progressBase;
  // One total and one progress object serve both lists, so the percentage runs through once and
  // does not start again at model space.
  progress.total = ListCount(source->paperSpace) + ListCount(source->modelSpace);
  return WriteEntityList(source, context, source->paperSpace, work, -1, &progress) &&
         WriteEntityList(source, context, source->modelSpace, work, -1, &progress);
}

void StartFile(Drawing* source, i16 negativeZero, i16 precision, i16 zOption) {
  // Both drivers do this before any output, since the number formats have to exist when the first
  // number is written.
  ResetWriterState(source);
  DxfBuildNumberFormats(negativeZero, precision, zOption);
}

}  // namespace

i16 DxfWriteSpaceBlockRecord(Drawing* source, Drawing* context, const Handle& block) {
  BlockHeader header{};
  if (!FindBlockHeaderByHandle(source, block, &header)) return Fail(kErrBlockNotFound, "a layout block is missing");
  BlockRecordEntry entry{};
  // The layout's name is taken as stored, without the renumbering the ordinary blocks go through.
  std::memcpy(entry.name, header.name, sizeof entry.name);
  entry.handle = header.handle;
  entry.xdict = header.xdict;
  return DxfWriteBlockRecordEntry(context, &entry);
}

// Writes a layout as a block without content: a BLOCK and an ENDBLK built here, with the handles
// passed in. The layout's entities follow in the ENTITIES section. It calls DxfWriteEntityRecord
// directly, so the version test of the entity step does not apply.
i16 DxfWriteSpaceBlock(Drawing* source, Drawing* context, const Handle& block, const Handle& blockEntity,
                       const Handle& endEntity, i16 paperSpace) {
  BlockHeader record{};
  if (!FindBlockHeaderByHandle(source, block, &record)) return Fail(kErrBlockNotFound, "a layout block is missing");
  if (!DxfBeginBlock(context, &record)) return 0;
  EntityHeader header{};
  EntityData data{};
  header.type = kEntityBlock;
  SetEntityDefaults(source, &header, &data);
  // Handle, name and paper space flag are set after SetEntityDefaults, so the defaults cannot
  // overwrite them.
  header.handle = blockEntity;
  std::memcpy(data.block.name, record.name, sizeof data.block.name);
  if (paperSpace) header.flags |= kEntityPaperSpace;
  if (!DxfResolveEntityNames(source, context, &header, &data) || !DxfWriteEntityRecord(source, context, &header, &data))
    return 0;
  // The header and data of the BLOCK are used again, so the ENDBLK keeps the paper space flag;
  // only type and handle change before the names are resolved anew.
  header.type = kEntityEndBlock;
  header.handle = endEntity;
  return DxfResolveEntityNames(source, context, &header, &data) &&
         DxfWriteEntityRecord(source, context, &header, &data);
}

// ---- Drivers ----

i16 WriteDxfFileR12(Drawing* source, Drawing* context, u8 r12Variables, SaveWork* work, i16 negativeZero, i16 precision,
                    i16 zOption, u8* finished) {
  *finished = 0;
  StartFile(source, negativeZero, precision, zOption);
  HeaderRecord* header = context->header;
  if (!DxfResolveHeaderNames(source, header)) return 0;
  Handle seed = header->handseed;
  // Must run before the header section is written: it gets the seed by pointer and can move it,
  // and the header has to carry the resulting value.
  ConvertLwPolylines(source, context, &seed);
  header->handseed = seed;
  if (!DxfWriteHeaderSection(context, header, r12Variables) || !WriteTables(source, context)) return 0;
  if (!DxfBeginBlocksSection(context)) return 0;
  ReportProgress(source, 40);
  // Marks the context as inside BLOCKS while the ordinary blocks are written, and is cleared again
  // before the section ends and ENTITIES begins.
  context->dxfInBlock = 1;
  if (!WriteOrdinaryBlocks(source, context, work, 40)) return 0;
  context->dxfInBlock = 0;
  if (!DxfWriteEndSection(context)) return 0;
  ReportProgress(source, 70);
  if (!WriteEntitiesSection(source, context, work, 70)) return 0;
  *finished = 1;
  // The ENTITIES section is still open here and is closed by the file's end. As finished is
  // already 1, a caller can tell a failure while closing from one in an earlier section, which
  // leaves it at 0.
  return DxfFinishFile(context);
}

i16 WriteDxfFileR13(Drawing* source, Drawing* context, SaveWork* work, i16 negativeZero, i16 precision, i16 zOption,
                    u8* finished) {
  *finished = 0;
  StartFile(source, negativeZero, precision, zOption);
  HeaderRecord* header = context->header;
  // The drawing's own seed: the header copy's stands at 1 for a drawing without handles, and
  // R13 files always carry them.
  Handle seed = source->handSeed;
  // Only AC1012 needs the conversion here, which matches DxfWriteEntityRecord: from AC1014 on a
  // LWPOLYLINE is written as it is.
  if (context->outputVersion == kVersionAC1012) ConvertLwPolylines(source, context, &seed);
  if (!DxfResolveHeaderNames(source, header)) return 0;
  header->handseed = seed;
  // The seed goes into the header copy and the context alike, after any conversion has moved it,
  // so both agree before the first section is written.
  context->handSeed = seed;
  if (!DxfWriteHeaderSection(context, header, 1)) return 0;
  if (!DxfBeginClassesSection(context)) return 0;
  for (ListNode* node = ListFirst(source->lists[kListClass]); node; node = node->next)
    if (!DxfWriteClassEntry(context, RecordOf<ClassRecord>(node))) return 0;
  ReportProgress(source, 4);
  if (!DxfWriteEndSection(context) || !WriteTables(source, context)) return 0;
  // The layouts open the section, ahead of the ordinary blocks. In layoutBlockEntities, 0 and 1
  // are the BLOCK and ENDBLK handles of model space, and 2 and 3 those of paper space.
  if (!DxfBeginBlocksSection(context) ||
      !DxfWriteSpaceBlock(source, context, source->modelSpaceBlock, source->layoutBlockEntities[0],
                          source->layoutBlockEntities[1], 0) ||
      !DxfWriteSpaceBlock(source, context, source->paperSpaceBlock, source->layoutBlockEntities[2],
                          source->layoutBlockEntities[3], 1))
    return 0;
  ReportProgress(source, 48);
  // The blocks report from 50 to below 75, and the entities take over at 75 and can reach 100.
  if (!WriteOrdinaryBlocks(source, context, work, 50) || !DxfWriteEndSection(context)) return 0;
  if (!WriteEntitiesSection(source, context, work, 75) || !DxfWriteEndSection(context)) return 0;
  if (!DxfWriteObjectsSection(source, context)) return 0;
  *finished = 1;
  // The objects section is open: the file's end closes it.
  if (!DxfFinishFile(context)) return 0;
  // A step may have left an error code without stopping the save; clearing it makes a return of 1
  // go with kErrNone.
  gToolkitContext->error = kErrNone;
  return 1;
}

}  // namespace toolkit
