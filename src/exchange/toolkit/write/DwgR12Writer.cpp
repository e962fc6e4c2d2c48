/*
 * Saves a drawing as one R12-family DWG file, from header block to finish. Per-file state is
 * cleared, Handles are reserved and the header's references resolved before the header block goes
 * out, since it needs the results. Each entity is unpacked into the shared SaveWork buffers, its
 * references become table indexes in the context's scratch, and only then is its record written.
 * Entities precede the tables because the VX table needs the offsets of the VIEWPORT records, and
 * block contents follow the BLOCK table because each block patches its address there. A step
 * returning 0 ends the save.
 */
#include "DwgR12Writer.h"

#include <cstring>

#include "Drawing.h"
#include "DrawingTables.h"
#include "DwgFormat.h"
#include "DwgR12EntityRecords.h"
#include "DwgR12FileLayout.h"
#include "DwgR12FileStructure.h"
#include "DwgR12HeaderBlock.h"
#include "DwgR12Indexes.h"
#include "DxfFormat.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "HeaderRecord.h"
#include "LwPolylineConversion.h"
#include "NewDrawing.h"
#include "ObjectFrames.h"
#include "Objects.h"
#include "SaveDrawing.h"
#include "StorageList.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "XDataStream.h"

namespace toolkit {
namespace {

// The countdown and percentage of the entities section, reported as 0 to 25.
struct EntityProgress {
  i32 total = 0;
  i32 written = 0;
  i16 countdown = 10;
  i16 percent = 0;

  // The entity is counted after the check, so the first check falls on the 11th call, with written
  // at 10. Of 40 entities that is 25 percent, reached in steps of 5, and 25 / 4 is reported as 6;
  // 100 percent would give 25. Nothing is reported while percent stays the same.
  void Step(Drawing* source) {
    if (countdown == 0) {
      if (gToolkitContext->saveProgress && total > 0) {
        const i16 before = percent;
        // Multiplied in 64 bits, because 100 * written would overflow an i32 beyond about 21
        // million entities.
        const i32 reached = i32(100LL * written / total);
        while (percent + 5 <= reached && percent < 100) percent = i16(percent + 5);
        if (percent > 100) percent = 100;
        if (percent != before) ReportProgress(source, i16(percent / 4));
      }
      countdown = 10;
    }
    --countdown;
    ++written;
  }
};

// The ordinary blocks (all but the layouts) in list order, each with its BLOCK record's index.
template <typename Visit>
i16 ForEachOrdinaryBlock(Drawing* source, Visit visit) {
  // i leaves the layouts out, so it is the number by which the BLOCK records, the indexes of
  // INSERTs and the address patches agree. A visit that returns 0 ends the walk and makes the
  // whole result 0.
  i32 i = 0;
  for (ListNode* node = ListFirst(source->lists[kListBlock]); node; node = node->next) {
    StoredBlockHeader& stored = *BlockHeaderOf(node);
    if (IsLayoutBlock(source, stored.header)) continue;
    if (!visit(stored, i++)) return 0;
  }
  return 1;
}

// The visitor's result is true for each block, which keeps the walk going to the end of the list.
i32 OrdinaryBlockCount(Drawing* source) {
  i32 count = 0;
  ForEachOrdinaryBlock(source, [&](StoredBlockHeader&, i32) { return ++count > 0; });
  return count;
}

// The extended data of the entity, its references resolved, encoded into the extended-data block.
i16 PrepareXData(Drawing* source, Drawing* context, TempStream* xdata, XDataGroup* group) {
  ResetXDataBuffer();
  const HeldStream reader{TempStreamOpenRead(xdata)};
  if (!reader) return Fail(kErrNoStreamToRead, "an entity's extended data cannot be read");
  i16 result = 1;
  // The index must be resolved into the context's slots before the group is encoded, so a failed
  // look-up skips the encoding and ends the loop with 0. Running out of groups leaves the result
  // at 1.
  while (result && ReadXDataGroup(reader.get(), group))
    result = ResolveXDataIndex(source, *group) && EncodeXDataGroup(context, *group);
  return result;
}

// One entity of a list: a SHAPE without a shape is left out with a notice; the references are
// resolved (also of an entity the version cannot hold) before the version decides.
i16 EntityStep(Drawing* source, Drawing* context, SaveWork* work) {
  EntityHeader* header = work->header;
  EntityData* data = work->data;
  if (header->type == kEntityShape && data->shape.number == 255) {
    if (gToolkitContext->notice) gToolkitContext->notice(kDxfNoticeEntityLeftOut);
    return 1;
  }
  // Fills the entity scratch that the record's writing relies on. The scratch is shared, so this
  // has to happen for each entity directly before its record is written.
  if (!ResolveEntityIndices(source, *header, *data)) return 0;
  if (header->xdata && !PrepareXData(source, context, header->xdata, work->group)) return 0;
  // An entity the version cannot hold is no failure: 1 lets the list go on without it.
  if (!EntityFitsVersion(header, data, source, context)) return 1;
  return DwgR12WriteEntityRecord(source, context, header, data);
}

// Every entity of a list; in a block, up to its ENDBLK.
i16 WriteEntityList(Drawing* source, Drawing* context, StorageList* list, SaveWork* work, bool block,
                    EntityProgress* progress) {
  for (ListNode* node = ListFirst(list); node; node = node->next) {
    UnpackEntity(node, work->header, work->data, nullptr, nullptr);
    // Kept before EntityStep, which passes the header on through a non-const pointer; the ENDBLK
    // test below needs the type as it was stored.
    const i16 type = work->header->type;
    if (!EntityStep(source, context, work)) return 0;
    // Entities that were left out are stepped as well, since the total counts list nodes and not
    // records.
    if (progress) progress->Step(source);
    // The ENDBLK itself has been written by now; nodes after it in the block's list are not.
    if (block && type == kEntityEndBlock) break;
  }
  return 1;
}

// Starts the table even when its list is empty, then writes the records in list order. Indexes
// held elsewhere in the file are positions in that order, so sorting or dropping records here
// would make them point at the wrong ones.
template <typename Record, typename Write>
i16 Table(Drawing* source, Drawing* context, int table, DrawingTable list, Write write) {
  if (!DwgR12StartTable(context, table)) return 0;
  for (ListNode* node = ListFirst(source->lists[list]); node; node = node->next)
    if (!write(*RecordOf<Record>(node))) return 0;
  return 1;
}

i16 WriteBlockTable(Drawing* source, Drawing* context) {
  if (!DwgR12StartTable(context, kR12Block)) return 0;
  return ForEachOrdinaryBlock(source, [&](StoredBlockHeader& stored, i32) {
    // Works on a copy, so that the shortened name reaches the file only and the drawing keeps the
    // full one.
    BlockHeader block = stored.header;
    // An anonymous block is entered by its kind alone: "*D12" as "*D".
    if (block.name[0] == '*' && block.name[1]) std::memset(block.name + 2, 0, sizeof block.name - 2);
    return DwgR12WriteBlockRecord(source, context, block, block.notLoaded);
  });
}

i16 WriteLinetypeTable(Drawing* source, Drawing* context) {
  return Table<LinetypeRecord>(source, context, kR12Linetype, kListLinetype, [&](const LinetypeRecord& r) {
    // AdjustLinetypeIndex takes these two records off the positions it gives, so writing either of
    // them would shift every index behind it. The 1 goes on to the next record, and is an i16
    // because both returns of the lambda must have the same type.
    if (r.handle == source->byLayerLinetype || r.handle == source->byBlockLinetype) return i16(1);
    return DwgR12WriteLinetypeRecord(context, r);
  });
}

// The VX table: a blank first entry, then one per paper-space viewport in list order, the first
// named "1", each with the file offset of its VIEWPORT record in the order they were written.
i16 WriteVxTable(Drawing* source, Drawing* context, SaveWork* work) {
  if (!DwgR12StartTable(context, kR12Vx)) return 0;
  StorageList* references = source->lists[kListViewportEntities];
  // Without viewports the table stays empty: the blank first entry is written only when others
  // follow it.
  if (ListCount(references) == 0) return 1;
  if (!DwgR12WriteVxRecord(context, 0, "", 0, 0, -1)) return 0;
  const DwgR12HeaderState& r12 = context->r12;
  i32 i = 0;
  for (ListNode* node = ListFirst(references); node; node = node->next, ++i) {
    const auto* reference = reinterpret_cast<const ViewportEntityRef*>(node);
    // Cleared each time, so a reference without an entity gives an entry of zeros instead of the
    // values of the viewport before it.
    std::memset(&work->data->viewport, 0, sizeof work->data->viewport);
    if (reference->entity) UnpackEntity(reference->entity, work->header, work->data, nullptr, nullptr);
    const ViewportData& viewport = work->data->viewport;
    // Pairs the i-th reference with the i-th VIEWPORT record written. With three references and
    // two recorded offsets, the third entry gets -1.
    const i32 address = i < r12.viewportCount ? r12.viewportOffsets[i] : -1;
    if (!DwgR12WriteVxRecord(context, u8(viewport.on), i == 0 ? "1" : "", u16(viewport.status), viewport.deleted,
                             address))
      return 0;
  }
  return 1;
}

// The order of the tables is fixed, and the version decides how far it goes: below AC1006 the
// writing ends with VIEW, below AC1009 with VPORT. The percentages belong to the steps, so an
// older version jumps from 46 to 54 and ends there.
i16 WriteTables(Drawing* source, Drawing* context, SaveWork* work) {
  const i16 v = context->outputVersion;
  if (!WriteBlockTable(source, context)) return 0;
  ReportProgress(source, 29);
  if (!Table<LayerRecord>(source, context, kR12Layer, kListLayer, [&](const LayerRecord& r) {
        // A layer refers to its linetype by Handle; a linetype that is not found fails the save
        // here, before the layer's record is written.
        i16 linetype = 0;
        return i16(LinetypeIndexOfHandle(source, r.linetype, &linetype) &&
                   DwgR12WriteLayerRecord(context, r, linetype));
      }))
    return 0;
  ReportProgress(source, 34);
  if (!Table<TextStyleRecord>(source, context, kR12Style, kListStyle,
                              [&](const TextStyleRecord& r) { return DwgR12WriteStyleRecord(context, r); }))
    return 0;
  ReportProgress(source, 38);
  if (!WriteLinetypeTable(source, context)) return 0;
  ReportProgress(source, 42);
  if (!Table<ViewRecord>(source, context, kR12View, kListView,
                         [&](const ViewRecord& r) { return DwgR12WriteViewRecord(context, r); }))
    return 0;
  ReportProgress(source, 46);
  if (v >= kVersionAC1006) {
    if (!Table<UcsRecord>(source, context, kR12Ucs, kListUcs,
                          [&](const UcsRecord& r) { return DwgR12WriteUcsRecord(context, r); }))
      return 0;
    ReportProgress(source, 50);
    if (!Table<VportRecord>(source, context, kR12Vport, kListVport,
                            [&](const VportRecord& r) { return DwgR12WriteVportRecord(context, r); }))
      return 0;
  }
  ReportProgress(source, 54);
  if (v >= kVersionAC1009) {
    if (!Table<AppIdRecord>(source, context, kR12AppId, kListAppId,
                            [&](const AppIdRecord& r) { return DwgR12WriteAppIdRecord(context, r); }))
      return 0;
    ReportProgress(source, 58);
    if (!Table<DimStyleRecord>(source, context, kR12DimStyle, kListDimStyle,
                               [&](const DimStyleRecord& r) { return DwgR12WriteDimStyleRecord(context, r); }))
      return 0;
    ReportProgress(source, 62);
    if (!WriteVxTable(source, context, work)) return 0;
  }
  return 1;
}

// The index of layer "0", on which the placeholders of deleted blocks lie; 0 without one.
i16 LayerZeroIndex(Drawing* source) {
  // Advances with the list, so for layers "A", "0", "B" the answer is 1, the same position the
  // layer has in the LAYER table.
  i16 index = 0;
  for (ListNode* node = ListFirst(source->lists[kListLayer]); node; node = node->next, ++index)
    if (std::strcmp(RecordOf<LayerRecord>(node)->name, "0") == 0) return index;
  return 0;
}

i16 WriteBlocks(Drawing* source, Drawing* context, SaveWork* work) {
  const i32 blocks = OrdinaryBlockCount(source);
  return ForEachOrdinaryBlock(source, [&](StoredBlockHeader& stored, i32 i) {
    // Done before the block's first entity is written. The BLOCK table was filled by the same
    // walk, so i is the position of this block's record there.
    if (!DwgR12PatchBlockAddress(context, i)) return i16(0);
    // Four blocks report 66, 72, 78 and 84. The division is reached only inside a visit, so blocks
    // is at least 1.
    ReportProgress(source, i16(66 + 25 * i / blocks));
    if (stored.header.notLoaded) {
      // The placeholders have no entity for ResolveEntityIndices to work on, so their layer and
      // linetype are put into the scratch by hand.
      EntityScratch& slots = gToolkitContext->entity;
      slots.layerIndex = LayerZeroIndex(source);
      slots.linetypeIndex = kByLayerNew;
      return DwgR12WriteFakeBlock(context, i);
    }
    if (!stored.extra.entities)
      return Fail(kErrWriterBlockWithoutList, "a block to be written has no entity list");
    return WriteEntityList(source, context, stored.extra.entities, work, true, nullptr);
  });
}

// Clears what one file's writing keeps in the context.
void StartFile(Drawing* source, Drawing* context) {
  DwgR12HeaderState& r12 = context->r12;
  std::memset(r12.located, 0, sizeof r12.located);
  std::memset(r12.tableStarts, 0, sizeof r12.tableStarts);
  std::memset(r12.tableCounts, 0, sizeof r12.tableCounts);
  r12.viewportNumber = 1;
  r12.viewportCount = 0;
  r12.ownerPending = 0;
  // Answers kept from an earlier save go first. The BYLAYER and BYBLOCK positions must be known
  // before the first linetype look-up, which comes as early as the header's $CELTYPE.
  ResetWriterState(source);
  FindSpecialLinetypes(source);
}

// Handles: three for each deleted block's placeholders from the context's seed, the
// LWPOLYLINE conversions after them, and the file's $HANDSEED after those.
void ReserveHandles(Drawing* source, Drawing* context) {
  i32 deleted = 0;
  ForEachOrdinaryBlock(source, [&](StoredBlockHeader& stored, i32) {
    deleted += stored.header.notLoaded ? 1 : 0;
    return 1;
  });
  // Copied before the loop below draws from the source, so the context starts at the first Handle
  // being reserved. Two deleted blocks reserve six; with none, one is still drawn, which gives the
  // conversions a Handle to continue from.
  context->handSeed = source->handSeed;
  const i32 reserved = deleted > 0 ? 3 * deleted : 1;
  Handle last{};
  for (i32 n = 0; n < reserved; ++n) NextHandle(source, &last);
  ConvertLwPolylines(source, context, &last);
  // Set after the conversions have moved last on, and before the header block is written, which
  // carries it. The source gets the same seed, so its later Handles do not repeat those used in
  // this file.
  context->header->handseed = last;
  SetHandSeed(&source->handSeed, &source->header->handseed, last);
}

}  // namespace

i16 DwgR12WriteEntityRecord(Drawing* source, Drawing* context, EntityHeader* header, EntityData* data) {
  const i16 lwpolyline = LwPolylineClassNumber(source);
  // Class number 0 means the drawing has no LWPOLYLINE class; without that test an entity of type
  // 0 would be taken for one.
  if (lwpolyline == 0 || header->type != lwpolyline) return DwgR12WriteEntity(context, *header, *data);
  EntityHeader polylineHeader{};
  EntityData polylineData{};
  LwPolylineToPolyline(header, data, &polylineHeader, &polylineData);
  if (!DwgR12WriteEntity(context, polylineHeader, polylineData)) return 0;
  // The vertices and the SEQEND start from the POLYLINE's header and get their own type and Handle
  // below. Nothing is resolved again here: the indexes EntityStep found for the LWPOLYLINE remain
  // in the scratch for all of its records.
  EntityHeader vertexHeader = polylineHeader;
  EntityData vertexData{};
  InitConvertedVertex(&vertexHeader, &vertexData);
  const HeldStream vertices{data->lwpolyline.vertices ? TempStreamOpenRead(data->lwpolyline.vertices) : nullptr};
  i16 result = 1;
  // A LWPOLYLINE of three vertices becomes five records: POLYLINE, three VERTEX and SEQEND, the
  // last four taking their Handles from conversionHandle in turn. With a count of 0 the SEQEND
  // follows the POLYLINE directly.
  for (i32 i = 0; result && i < data->lwpolyline.vertexCount; ++i) {
    if (!vertices || !ReadLwPolylineVertex(vertices.get(), &vertexData, data, polylineData.polyline.startWidth,
                                           polylineData.polyline.endWidth)) {
      result = Fail(kErrEntityNotStored, "a LWPOLYLINE has fewer vertices than it counts");
      break;
    }
    vertexHeader.type = kEntityVertex;
    NextHandle(&context->conversionHandle, &vertexHeader.handle);
    result = DwgR12WriteEntity(context, vertexHeader, vertexData);
  }
  if (!result) return 0;
  vertexHeader.type = kEntitySeqEnd;
  NextHandle(&context->conversionHandle, &vertexHeader.handle);
  return DwgR12WriteEntity(context, vertexHeader, vertexData);
}

// The order of these calls matters: the Handles and header indexes must be ready before the header
// block, the entities must be written before the VX table, and the BLOCK table before the blocks.
i16 WriteDwgR12(Drawing* source, Drawing* context, SaveWork* work) {
  StartFile(source, context);
  ReserveHandles(source, context);
  HeaderRecord* header = context->header;
  if (!ResolveHeaderIndices(source, context, *header)) return 0;
  if (!DwgR12WriteHeaderBlock(context, header)) return Fail(kErrWriteHeader, "the header block cannot be written");
  if (!DwgR12StartEntities(context)) return 0;
  EntityProgress progress;
  // Both spaces share one count, so the percentage runs on from paper space into model space.
  progress.total = ListCount(source->paperSpace) + ListCount(source->modelSpace);
  if (!WriteEntityList(source, context, source->paperSpace, work, false, &progress) ||
      !WriteEntityList(source, context, source->modelSpace, work, false, &progress))
    return 0;
  if (!WriteTables(source, context, work)) return 0;
  if (!DwgR12StartBlocks(context)) return 0;
  ReportProgress(source, 66);
  if (!WriteBlocks(source, context, work)) return 0;
  ReportProgress(source, 95);
  return DwgR12FinishFile(context);
}

}  // namespace toolkit
