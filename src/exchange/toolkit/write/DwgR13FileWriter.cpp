// Sections: output helpers; progress; handles and the viewport-entity-header table;
// classes; blocks; tables; viewport-entity headers; objects; the closing sections; WriteDwgR13.
#include "DwgR13FileWriter.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "BitWriter.h"
#include "ByteReader.h"
#include "Crc16.h"
#include "Drawing.h"
#include "DrawingTables.h"
#include "DwgFormat.h"
#include "DwgR13DictionaryOwners.h"
#include "DwgR13Entity.h"
#include "DwgR13EntityLinks.h"
#include "DwgR13Header.h"
#include "DwgR13ObjectMap.h"
#include "DwgR13Objects.h"
#include "DwgR13ObjectTypes.h"
#include "DwgR13TableCursors.h"
#include "DwgR13Tables.h"
#include "DwgR13WriteState.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "HeaderRecord.h"
#include "LwPolylineConversion.h"
#include "ObjectFrames.h"
#include "Objects.h"
#include "OutputFile.h"
#include "SaveDrawing.h"
#include "StorageList.h"
#include "TableRecords.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"

namespace toolkit {
namespace {

// Builds a complete R13 or R14 DWG in memory and copies it to the output at the end. WriteDwgR13
// gives out handles first, then writes header, classes, objects, object map, tail, second header
// and preview pictures. The sections note where they start and how long they are in the shared
// DwgR13WriteState. PatchFileHeader needs those numbers, so it runs after the last section.
// Records are mostly read from the source drawing, while the context carries the output version,
// the special handles and the write state.
constexpr u8 kClassesBegin[16] = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                  0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
constexpr u8 kClassesEnd[16] = {0x72, 0x5E, 0x3B, 0x47, 0x3B, 0x56, 0x07, 0x3A,
                                0x3F, 0x23, 0x0B, 0xA0, 0x18, 0x30, 0x49, 0x75};
constexpr u8 kSecondHeaderBegin[16] = {0xD4, 0x7B, 0x21, 0xCE, 0x28, 0x93, 0x9F, 0xBF,
                                       0x53, 0x24, 0x40, 0x09, 0x12, 0x3C, 0xAA, 0x01};
constexpr u8 kSecondHeaderEnd[16] = {0x2B, 0x84, 0xDE, 0x31, 0xD7, 0x6C, 0x60, 0x40,
                                     0xAC, 0xDB, 0xBF, 0xF6, 0xED, 0xC3, 0x55, 0xFE};
constexpr u8 kImageBegin[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
constexpr u8 kImageEnd[16] = {0xE0, 0xDA, 0x92, 0xF8, 0x2B, 0xC9, 0xD7, 0xD7,
                              0x62, 0xA8, 0x35, 0xC0, 0x62, 0xBB, 0xEF, 0xD4};
constexpr u8 kTailTemplate[8] = {0xA7, 0x62, 0x25, 0x00, 0xF6, 0xAF, 0x25, 0x02};
// WriteObjectGap writes this many bytes, and the fifth section locator is found by subtracting it
// from objectsStart, so both must use the same constant.
constexpr u32 kObjectGap = 0x200;
constexpr i16 kNoticeShapeLeftOut = 95;
constexpr i16 kNoticeSolidAsPoint = 153;

u32 Position(Drawing* context) { return OutputPosition(context); }

i16 WriteLittle(Drawing* context, const vlcore::ByteWriter& bytes) {
  // The length is passed as 16 bits, so a buffer given here must stay below 65536 bytes.
  return WriteBytes(bytes.bytes().data(), u16(bytes.size()), context);
}

// Overwrites bytes already written.
i16 Patch(Drawing* context, u32 at, const vlcore::ByteWriter& bytes) {
  return PatchOutput(context, at, bytes.bytes().data(), u16(bytes.size()));
}

// ---- Progress ----

class Progress {
 public:
  // Adds up the records to be saved, with the entities of all blocks, and reports in steps of a
  // twentieth. With 240 records the step is 12, so record 13 reports 5 percent and record 25
  // reports 10. Without a progress callback nothing is counted.
  explicit Progress(Drawing* source) : source_(source) {
    if (!gToolkitContext->saveProgress) return;
    i64 total = CountTextStyles(source) + CountUcss(source) + CountViewRecords(source) + CountVports(source) +
                CountDimStyles(source) + CountLayers(source) + CountLinetypes(source) + CountObjects(source) +
                CountAppIds(source) + CountBlockHeaders(source);
    for (ListNode* node = ListFirst(source->lists[kListBlock]); node; node = node->next)
      total += ListCount(BlockHeaderOf(node)->extra.entities);
    step_ = total / 20;
    threshold_ = step_;
  }
  void Record() {
    if (!gToolkitContext->saveProgress) return;
    if (++count_ > threshold_) {
      percent_ = i16(percent_ + 5);
      ReportProgress(source_, percent_);
      // Fewer than 20 records give a step of 0. The threshold then moves by 1, so each record
      // raises the figure by 5 percent.
      threshold_ += step_ > 0 ? step_ : 1;
    }
  }

 private:
  Drawing* source_;
  i64 step_ = 0, threshold_ = 0, count_ = 0;
  i16 percent_ = 0;
};

// ---- Handles ----

// The viewport-entity headers' handles and the file's seed (R13: past the LWPOLYLINE
// conversion range), into the header copy.
i16 GiveOutHandles(Drawing* source, Drawing* context) {
  DwgR13WriteState& state = *context->r13;
  Handle seed = source->handSeed;
  StorageList* refs = source->lists[kListViewportEntities];
  const i32 n = ListCount(refs);
  if (n > 0) {
    // The table has one more entry than there are viewports, and its size is kept in an i16, so
    // 32766 viewports are the most it can hold.
    if (n + 1 > 0x7FFF) return Fail(kErrR13FileWriterNoMemory, "too many paper-space viewports");
    state.vxPairs = static_cast<Handle(*)[2]>(ToolkitAlloc(u32(sizeof(Handle) * 2) * u32(n + 1)));
    if (!state.vxPairs) return FailOutOfMemory(kErrR13FileWriterNoMemory);
    state.vxCount = i16(n + 1);
    // Entry 0 pairs the empty handle with a new one. It belongs to the empty entry that
    // WriteViewportHeaders writes before those of the real viewports.
    state.vxPairs[0][0] = Handle{};
    NextHandle(source, &state.vxPairs[0][1]);
    i32 i = 1;
    for (ListNode* node = ListFirst(refs); node; node = node->next, ++i) {
      // Each pair holds the viewport's own handle first and the handle of its header second.
      state.vxPairs[i][0] = reinterpret_cast<const ViewportEntityRef*>(node)->handle;
      NextHandle(source, &state.vxPairs[i][1]);
    }
    // The seed is fetched again after the last pair, because the handles just given out have used
    // up the old value.
    NextHandle(source, &seed);
  }
  // LWPOLYLINE came with R14, so for R13 these entities are converted. The conversion gets the
  // seed by address, so this must come before the seed is stored in the header.
  if (context->outputVersion == kVersionAC1012) ConvertLwPolylines(source, context, &seed);
  context->header->handseed = seed;
  return 1;
}

// Gives the context the handles that the section writers look up there. It must run before the
// header is written.
void CopySpecialHandles(Drawing* source, Drawing* context) {
  std::memcpy(context->controls, source->controls, sizeof context->controls);
  context->modelSpaceBlock = source->modelSpaceBlock;
  context->paperSpaceBlock = source->paperSpaceBlock;
  context->byLayerLinetype = source->byLayerLinetype;
  context->byBlockLinetype = source->byBlockLinetype;
  std::memcpy(context->layoutBlockEntities, source->layoutBlockEntities, sizeof context->layoutBlockEntities);
  context->namedObjectDictionary = Handle{};
  context->groupDictionary = context->mlineStyleDictionary = Handle{};
  ListNode* first = ListFirst(source->lists[kListObjects]);
  if (first) {
    ObjectHeader header{};
    ObjectData data{};
    RewindObjects(source);
    if (GetNextObject(source, &header, &data)) {
      // The first object in the list is taken as the named object dictionary. If the list is
      // empty, this handle and the two dictionary handles stay empty.
      context->namedObjectDictionary = header.handle;
      if (header.type == kObjectDictionary && data.dictionary.entries) {
        const HeldStream reader{TempStreamOpenRead(data.dictionary.entries)};
        DictionaryEntry entry{};
        // Reading stops at the count or at the first entry that cannot be read. A name that does
        // not occur leaves its handle empty.
        for (i32 i = 0; reader && i < data.dictionary.count && ReadDictionaryEntry(reader.get(), &entry); ++i) {
          if (std::strcmp(entry.name, "ACAD_GROUP") == 0) context->groupDictionary = entry.handle;
          if (std::strcmp(entry.name, "ACAD_MLINESTYLE") == 0) context->mlineStyleDictionary = entry.handle;
        }
      }
    }
  }
  ListNode* linetype = ListFirst(source->lists[kListLinetype]);
  // The first linetype record serves as the continuous one; an empty table gives an empty handle.
  context->r13->continuousLinetype = linetype ? RecordOf<LinetypeRecord>(linetype)->handle : Handle{};
}

// ---- Classes ----

i16 WriteClasses(Drawing* source, Drawing* context) {
  DwgR13WriteState& state = *context->r13;
  state.classesStart = Position(context);
  // The header's size is the distance from its start to here, so nothing may be written between
  // the header and the classes.
  state.headerSize = state.classesStart - state.headerStart;
  if (!WriteBytes(kClassesBegin, 16, context)) return 0;
  StartObjectBits(context);
  i16 written = 1;
  ClassRecord record{};
  i32 count = 0;
  ClassListRewind(source);
  while (written == 1 && ClassListNext(source, &record)) {
    written = DwgR13WriteClassRecord(context, record);
    ++count;
  }
  // Class numbers start at 500 in DWG. With three classes in the list, 500 to 502 are taken and
  // the two extra classes get 503 and 504. The numbers are set for both versions, but only R13
  // writes the class records for them.
  state.zombieEntityClass = i16(count + 500);
  state.zombieObjectClass = i16(count + 501);
  if (written == 1 && context->outputVersion == kVersionAC1012)
    written = DwgR13WriteZombieClasses(context, state.zombieEntityClass, state.zombieObjectClass);
  if (written != 1 && context->writer.flushCount == 0) return Fail(kErrOutputWriteFailed, "a class cannot be written");
  if (!DwgR13WriteSizedSection(context) || !WriteBytes(kClassesEnd, 16, context)) return 0;
  // The size includes both 16-byte markers, since it is measured from before the first to after
  // the second.
  state.classesSize = Position(context) - state.classesStart;
  return 1;
}

// The gap before the object data; R14 keeps MEASUREMENT's low byte in it.
i16 WriteObjectGap(Drawing* context) {
  u8 gap[kObjectGap] = {};
  // Byte 2 lies within the four bytes at the start of the gap that the fifth locator names in an
  // R14 file.
  if (context->outputVersion == kVersionAC1014) gap[2] = u8(context->header->measurement);
  if (!WriteBytes(gap, u16(kObjectGap), context)) return 0;
  context->r13->objectsStart = Position(context);
  return 1;
}

// ---- Blocks ----

struct BlockWriter {
  Drawing* source;
  Drawing* context;
  SaveWork* work;
  Progress* progress;
  // Filled by WriteEntities while the paper space block is written, and read by
  // WriteViewportHeaders once all blocks are done.
  std::vector<std::pair<Handle, ViewportData>>* viewports;
  // Runs on through all blocks of the drawing, so no two anonymous blocks get the same number.
  i32 anonymous = 0;
  // Keeps the BLOCK's data while its entities are written. Those use the work records, so the
  // BLOCK can still be written after them.
  std::unique_ptr<EntityData> blockData = std::make_unique<EntityData>();
  std::unique_ptr<EntityData> scratch = std::make_unique<EntityData>();

  DwgR13WriteState& state() { return *context->r13; }

  // Writes a BLOCK or ENDBLK: its own handle as previous and next, the block as owner.
  i16 WriteBoundary(EntityHeader header, EntityData* data, i32 mode, const Handle& block) {
    state().previous = state().next = header.handle;
    state().owner = block;
    const i16 written = DwgR13WriteEntityRecord(source, context, &header, data, mode);
    progress->Record();
    return written;
  }

  // A layout's BLOCK (and ENDBLK) is made here: on the first layer, BYLAYER, colour 256.
  i16 LayoutBlockEntity(bool paper, EntityHeader* header, EntityData* data) {
    // This moves the source's layer cursor to the start, so it must not be called in the middle of
    // another walk over the layers.
    if (!RewindLayers(source)) return Fail(kErrR13LayerRewind, "the layer table cannot be rewound");
    LayerRecord layer{};
    if (!GetNextLayer(source, &layer)) return Fail(kErrR13NoLayer, "a layout block needs a layer");
    *header = EntityHeaderTemplate();
    header->type = kR13Block;
    // The four handles are ordered as model space BLOCK and ENDBLK, then paper space BLOCK and
    // ENDBLK. WriteBlock takes 1 or 3 for the ENDBLK.
    header->handle = context->layoutBlockEntities[paper ? 2 : 0];
    header->layer = layer.handle;
    header->linetype = source->byLayerLinetype;
    if (paper) header->flags |= kEntityPaperSpace;
    std::memset(&data->block, 0, sizeof data->block);
    std::strcpy(data->block.name, paper ? "*PAPER_SPACE" : "*MODEL_SPACE");
    return 1;
  }

  // The entities of the list from its cursor to the ENDBLK or the end; *endBlock gets a copy
  // of the ENDBLK's header when there is one.
  i16 WriteEntities(StorageList* list, bool paper, EntityHeader* endBlock, bool* sawEnd) {
    // The entity comes from the look-ahead's records when they hold it unpacked (the two sets
    // of records change places); the work records are the current ones again at the end.
    struct Records {
      SaveWork* work;
      DwgR13WriteState* state;
      EntityHeader* header = work->header;
      EntityData* data = work->data;
      bool Next(StorageList* list) {
        ListNode* node = ListCurrentData(list);
        if (!node) return false;
        // A node that was not looked at ahead, or has no unpacked record waiting, is read in the
        // normal way.
        if (node != state->aheadNode || !state->aheadHeader) return GetNextEntity(list, header, data) != 0;
        std::swap(header, state->aheadHeader);
        std::swap(data, state->aheadData);
        state->aheadNode = nullptr;
        // GetNextEntity is bypassed here, so the list cursor has to be moved by hand; otherwise
        // the same entity would come up again.
        ListAdvance(list, node->next);
        return true;
      }
      ~Records() {
        // After an odd number of swaps the look-ahead state holds the work records, and one more
        // swap returns them. Clearing aheadNode keeps an entity of this list from being matched
        // while another list is walked.
        if (header != work->header) {
          std::swap(header, state->aheadHeader);
          std::swap(data, state->aheadData);
        }
        state->aheadNode = nullptr;
      }
    } records{work, &state()};
    while (records.Next(list)) {
      EntityHeader& header = *records.header;
      EntityData& data = *records.data;
      if (header.type == kEntityShape && data.shape.number == 255) {
        if (gToolkitContext->notice) gToolkitContext->notice(kNoticeShapeLeftOut);
        continue;
      }
      if ((header.type == kEntity3dSolid || header.type == kEntityBody || header.type == kEntityRegion) &&
          !data.modeler.second && data.modeler.flag == 0) {
        // Read from DXF: no modeler bits to write, so the solid stands as a point at the origin.
        if (gToolkitContext->notice) gToolkitContext->notice(kNoticeSolidAsPoint);
        // The type is changed in the current record, before the version test and the link
        // preparation, so both already see a point.
        header.type = kEntityPoint;
        std::memset(&data.point, 0, sizeof data.point);
      }
      // Entities that do not fit the version are dropped before their links are prepared. Header
      // and data are passed by address, so later steps must use them as they stand after this
      // call.
      if (!EntityFitsVersion(&header, &data, source, context)) continue;
      i32 flags = 0;
      if (paper && header.type == kEntityViewport) {
        viewports->emplace_back(header.handle, data.viewport);
        flags |= kViewportHeaderFlag;
      }
      i16 mode = 0;
      DwgR13PrepareEntityLinks(source, context, list, &header, data, &mode);
      // The ENDBLK is handed back, not written, because WriteBlock has to put the BLOCK out first.
      if (header.type == kR13EndBlock) {
        *endBlock = header;
        *sawEnd = true;
        return 1;
      }
      progress->Record();
      if (!DwgR13WriteEntityRecord(source, context, &header, &data, flags | mode)) return 0;
    }
    return 1;
  }

  i16 WriteBlock(ListNode* node) {
    const BlockHeader& block = BlockHeaderOf(node)->header;
    const BlockHeaderExtra& extra = BlockHeaderOf(node)->extra;
    const bool layout = block.handle == context->modelSpaceBlock || block.handle == context->paperSpaceBlock;
    const bool paper = block.handle == context->paperSpaceBlock;
    StorageList* list = extra.entities;
    EntityHeader blockHeader{};
    // The order in the output is block record, contained entities, BLOCK, ENDBLK. The last two
    // come late although a named block's list begins with its BLOCK.
    state().currentBlock = block.handle;
    state().chain = Handle{};
    RewindEntityList(list);
    if (!layout) {
      i16 mode = 0;
      // In a named block the first entity is the BLOCK itself. It is taken off here so that
      // WriteEntities starts with the contents, and its path and base point go into the state
      // before the block record is written.
      if (!list || !GetNextEntity(list, &blockHeader, blockData.get()))
        return Fail(kErrR13BlockWithoutEntity, "a block has no entities");
      DwgR13PrepareEntityLinks(source, context, list, &blockHeader, *blockData, &mode);
      blockHeader.type = kR13Block;
      state().blockPath = blockData->block.path;
      std::memcpy(state().blockBase, blockData->block.base, sizeof state().blockBase);
    } else {
      state().blockPath = "";
      std::memset(state().blockBase, 0, sizeof state().blockBase);
    }
    if (!DwgR13WriteBlockRecordEntry(source, context, block, extra)) return 0;
    progress->Record();
    // Current block and chain are set again after the record entry, so the entities start from an
    // empty chain whatever the entry's writer did with it.
    state().currentBlock = block.handle;
    state().chain = Handle{};
    state().subEntity = 0;
    EntityHeader endBlock{};
    bool sawEnd = false;
    if (!WriteEntities(list, paper, &endBlock, &sawEnd)) return 0;
    i32 mode = 0;
    if (layout) {
      if (!LayoutBlockEntity(paper, &blockHeader, blockData.get())) return 0;
      mode = paper ? kOwnerPaperSpace : kOwnerModelSpace;
      // The ENDBLK of a layout is a copy of the BLOCK made above, with only type and handle
      // changed.
      endBlock = blockHeader;
      endBlock.type = kR13EndBlock;
      endBlock.handle = context->layoutBlockEntities[paper ? 3 : 1];
    } else if (!sawEnd) {
      return Fail(kErrR13BlockWithoutEntity, "a block has no ENDBLK");
    }
    // An anonymous name keeps its first two characters and gets the running number: "*U12" becomes
    // "*U2" if two anonymous blocks were written before it.
    if (IsAnonymousBlockName(blockData->block.name)) {
      char name[kNameSize];
      std::snprintf(name, sizeof name, "%.2s%-d", blockData->block.name, int(anonymous++));
      std::memcpy(blockData->block.name, name, sizeof name);
    }
    if (!WriteBoundary(blockHeader, blockData.get(), mode, block.handle)) return 0;
    return WriteBoundary(endBlock, scratch.get(), mode, block.handle);
  }
};

// ---- Tables ----

template <typename Record>
i16 WriteTable(Drawing* source, Drawing* context, Progress& progress, DrawingTable table,
               i16 (*write)(Drawing*, const Record&)) {
  for (ListNode* node = ListFirst(source->lists[table]); node; node = node->next) {
    if (!write(context, *RecordOf<Record>(node))) return 0;
    progress.Record();
  }
  return 1;
}

i16 WriteTables(Drawing* source, Drawing* context, Progress& progress) {
  const bool r13 = context->outputVersion == kVersionAC1012;
  // In R13 each control object stands directly before its table. For R14 this returns true without
  // writing, because WriteDwgR13 has already written all controls ahead of the blocks.
  auto control = [&](i16 (*writer)(Drawing*, Drawing*)) { return !r13 || writer(source, context); };
  return control(DwgR13WriteLayerControl) &&
         WriteTable<LayerRecord>(source, context, progress, kListLayer, DwgR13WriteLayerEntry) &&
         control(DwgR13WriteStyleControl) &&
         WriteTable<TextStyleRecord>(source, context, progress, kListStyle, DwgR13WriteStyleEntry) &&
         control(DwgR13WriteLinetypeControl) &&
         WriteTable<LinetypeRecord>(source, context, progress, kListLinetype, DwgR13WriteLinetypeEntry) &&
         control(DwgR13WriteViewControl) &&
         WriteTable<ViewRecord>(source, context, progress, kListView, DwgR13WriteViewEntry) &&
         control(DwgR13WriteUcsControl) &&
         WriteTable<UcsRecord>(source, context, progress, kListUcs, DwgR13WriteUcsEntry) &&
         control(DwgR13WriteVportControl) &&
         WriteTable<VportRecord>(source, context, progress, kListVport, DwgR13WriteVportEntry) &&
         control(DwgR13WriteAppIdControl) &&
         WriteTable<AppIdRecord>(source, context, progress, kListAppId, DwgR13WriteAppIdEntry) &&
         control(DwgR13WriteDimStyleControl) &&
         WriteTable<DimStyleRecord>(source, context, progress, kListDimStyle, DwgR13WriteDimStyleEntry) &&
         control(DwgR13WriteVpEntControl);
}

// ---- Viewport-entity headers ----

i16 WriteViewportHeaders(Drawing* context, const std::vector<std::pair<Handle, ViewportData>>& viewports) {
  const DwgR13WriteState& state = *context->r13;
  if (state.vxCount == 0) return 1;
  // Indexed by viewport status from 1 to 50, to find the header that follows a given one.
  Handle byStatus[52] = {};
  for (const auto& [handle, data] : viewports) {
    Handle header{};
    if (data.status >= 1 && data.status <= 50 && DwgR13TranslateHandle(state, handle, &header))
      byStatus[data.status] = header;
  }
  const ViewportData empty{};
  // The empty entry that matches pair 0 of the handle table.
  if (!DwgR13WriteVxEntry(context, Handle{}, empty, Handle{})) return 0;
  for (std::size_t i = 0; i + 1 < std::size_t(state.vxCount) && i < viewports.size(); ++i) {
    const auto& [handle, data] = viewports[i];
    // Headers are chained by rising status: status 2 points to the header of status 3, and status
    // 49 to that of 50. Status 0, status 50 or a gap in the numbering gives an empty handle.
    const Handle next = data.status > 0 && data.status < 50 ? byStatus[data.status + 1] : Handle{};
    if (!DwgR13WriteVxEntry(context, handle, data, next)) return 0;
  }
  return 1;
}

// ---- Objects ----

i16 WriteObjects(Drawing* source, Drawing* context, Progress& progress, Handle* groupDictionary,
                 Handle* mlineStyleDictionary) {
  DictionaryOwnerTable owners{};
  if (!BuildDictionaryOwnerTable(source, &owners)) return 0;
  *groupDictionary = owners.groupDictionary;
  *mlineStyleDictionary = owners.mlineStyleDictionary;
  ObjectHeader header{};
  // One static record is reused for all objects, so its contents last only until the next read.
  static ObjectData data;
  RewindObjects(source);
  bool first = true;
  i16 written = 1;
  while (written && GetNextObject(source, &header, &data)) {
    // For R14 WriteDwgR13 has already written the first object before the blocks. Without this
    // test it would appear twice.
    const bool skip = first && context->outputVersion == kVersionAC1014;
    first = false;
    if (skip) continue;
    progress.Record();
    Handle owner{};
    FindObjectOwner(header.handle, owners, &owner);
    switch (header.type) {
      case kObjectDictionary: written = DwgR13WriteDictionary(source, context, header, data, owner); break;
      case kObjectMlineStyle: written = DwgR13WriteMlineStyle(context, header, data, owner); break;
      case kObjectGroup: written = DwgR13WriteGroup(context, header, data, owner); break;
      default: written = DwgR13WriteCustomObject(source, context, header, data, owner); break;
    }
  }
  // A failed write ends the loop instead of returning, so the owner table is freed in that case
  // too.
  FreeDictionaryOwnerTable(&owners);
  return written;
}

// ---- The closing sections ----

i16 WriteTail(Drawing* context, u32 mapEntries) {
  DwgR13WriteState& state = *context->r13;
  // The tail is 53 bytes long: 4 + 4 + 8 + 4 + 1 + 32. Both lists of section locators state that
  // length as a constant, so a change here must be made there as well.
  state.tailStart = Position(context);
  vlcore::ByteWriter tail(vlcore::ByteOrder::kLittleEndian);
  tail.U32(0);
  tail.U32(mapEntries + 3);
  tail.Bytes(kTailTemplate, sizeof kTailTemplate);
  tail.U32(state.objectsStart);
  tail.U8(4);
  for (std::uint64_t value : {0x32ull, 0x64ull, 0x200ull, 0xFFFFFFFFull}) tail.U64(value);
  return WriteLittle(context, tail);
}

i16 PatchFileHeader(Drawing* context, const OutputMemory& file) {
  const DwgR13WriteState& s = *context->r13;
  const bool r14 = context->outputVersion == kVersionAC1014;
  vlcore::ByteWriter image(vlcore::ByteOrder::kLittleEndian);
  image.U32(s.imageStart);
  vlcore::ByteWriter locators(vlcore::ByteOrder::kLittleEndian);
  const u32 sections[5][2] = {{s.headerStart, s.headerSize},
                              {s.classesStart, s.classesSize},
                              {s.mapStart, s.mapSize},
                              {s.tailStart, 53},
                              {s.objectsStart - kObjectGap, 4}};
  for (int i = 0; i < (r14 ? 5 : 4); ++i) {
    // A locator is a number byte and two longs. Patching starts one byte past the first locator,
    // so its number is left untouched and only the later ones are written.
    if (i > 0) locators.U8(u8(i));
    locators.U32(sections[i][0]);
    locators.U32(sections[i][1]);
  }
  if (!Patch(context, 0x0D, image) || !Patch(context, kR13LocatorStart + 1, locators)) return 0;
  // R14 covers nine bytes more than R13, exactly the size of its fifth locator.
  const u32 length = r14 ? 0x46 : 0x3D;
  u8 head[0x46];
  // The head is read back after the patches above, so the check value covers the final positions.
  // It is then stored directly behind the bytes it covers.
  file.Read(0, head, length);
  const u16 crc = u16(Crc16(0, head, length) ^ (r14 ? 0x3CC4 : 0x8101));
  vlcore::ByteWriter check(vlcore::ByteOrder::kLittleEndian);
  check.U16(crc);
  return Patch(context, length, check);
}

}  // namespace

// Writes a byte count, the record number and then the low n bytes of the eight, highest first.
// With n = 2 these are bytes 6 and 7. The result is 1 or -1, not 0, so callers must compare it
// with 1.
i16 DwgR13WriteHandleRecord(const Handle& handle, u8 record) {
  const int n = HandleSignificantBytes(handle);
  i16 result = WriteBitRawChar(u8(n)) == 1 && WriteBitRawChar(record) == 1 ? 1 : -1;
  for (int i = 8 - n; result == 1 && i < 8; ++i) result = WriteBitRawChar(handle.bytes[i]);
  return result;
}

i16 DwgR13WriteSecondHeader(Drawing*, Drawing* context, const Handle& handSeed, const Handle& groupDictionary,
                            const Handle& mlineStyleDictionary) {
  const DwgR13WriteState& s = *context->r13;
  const bool r14 = context->outputVersion == kVersionAC1014;
  const u32 begin = Position(context);
  if (!WriteBytes(kSecondHeaderBegin, 16, context)) return 0;
  StartObjectBits(context);
  i16 w = WriteBitLong(begin);
  for (const char c : std::string_view(kVersionStrings[r14 ? kVersionAC1014 : kVersionAC1012], 6))
    if (w == 1) w = WriteBitRawChar(u8(c));
  for (int i = 0; w == 1 && i < 6; ++i) w = WriteBitRawChar(0);
  for (int i = 0; w == 1 && i < 4; ++i) w = WriteBit(0);
  for (u8 c : {u8(0x18), u8(0x78), u8(0x01), u8(r14 ? 5 : 4)})
    if (w == 1) w = WriteBitRawChar(c);
  // The same sections as in PatchFileHeader, so both lists must change together. Here the number
  // of the first locator is written as well.
  const u32 sections[5][2] = {{s.headerStart, s.headerSize},
                              {s.classesStart, s.classesSize},
                              {s.mapStart, s.mapSize},
                              {s.tailStart, 53},
                              {s.objectsStart - kObjectGap, 4}};
  for (int i = 0; w == 1 && i < (r14 ? 5 : 4); ++i) {
    w = WriteBitRawChar(u8(i)) == 1 && WriteBitLong(sections[i][0]) == 1 && WriteBitLong(sections[i][1]) == 1 ? 1 : -1;
  }
  // The count covers the seed as record 0, the controls from 1 on, and the dictionaries as 11, 12
  // and 13. It holds only while kControlHandleCount is 10.
  if (w == 1) w = WriteBitShort(14);
  if (w == 1) w = DwgR13WriteHandleRecord(handSeed, 0);
  for (int i = 0; w == 1 && i < kControlHandleCount; ++i) w = DwgR13WriteHandleRecord(context->controls[i], u8(i + 1));
  if (w == 1) w = DwgR13WriteHandleRecord(context->namedObjectDictionary, 11);
  if (w == 1) w = DwgR13WriteHandleRecord(mlineStyleDictionary, 12);
  if (w == 1) w = DwgR13WriteHandleRecord(groupDictionary, 13);
  BitWriterState& bits = context->writer;
  // The section is copied straight from the bit buffer below, so it must fit without a flush;
  // after one, its beginning would be gone.
  if (w != 1 || bits.flushCount != 0) return Fail(kErrR13Sections, "the second header does not fit the bit buffer");
  // A last byte that is only partly filled counts as a whole one. A mask of 256 means that no bit
  // of it has been used.
  const u32 n = u32(bits.cursor - bits.buffer) + (bits.mask != 256 ? 1 : 0);
  // Size, data, check value and, for R14, eight more bytes: zeros.
  std::vector<u8> section(4 + n + 2 + (r14 ? 8 : 0), 0);
  // The stated size includes its own four bytes and the check value: with 200 data bytes it is 206
  // for R13, and 214 for R14 with its eight zeros.
  const u32 size = n + (r14 ? 14 : 6);
  for (int i = 0; i < 4; ++i) section[std::size_t(i)] = u8(size >> (8 * i));
  std::memcpy(section.data() + 4, bits.buffer, n);
  // The check value covers the size field too, so that field has to be filled in first.
  const u16 crc = Crc16(kObjectCrcSeed, section.data(), n + 4);
  section[n + 4] = u8(crc);
  section[n + 5] = u8(crc >> 8);
  return WriteBytes(section.data(), u16(section.size()), context) && WriteBytes(kSecondHeaderEnd, 16, context);
}

i16 CopyStreamToFile(TempStream* stream, Drawing* context, u32 n) {
  const HeldStream reader{stream ? TempStreamOpenRead(stream) : nullptr};
  if (!reader) return Fail(kErrNoStreamToRead, "a preview picture without its bytes");
  u8 piece[8192];
  i16 copied = 1;
  // Copies in pieces of up to 8192 bytes: 20000 bytes go out as 8192, 8192 and 3616. A short
  // stream or a failed write ends the loop through copied.
  for (u32 left = n; copied && left > 0;) {
    const u16 count = u16(left < sizeof piece ? left : sizeof piece);
    copied = TempStreamRead(reader.get(), piece, count)
                 ? WriteBytes(piece, count, context)
                 : Fail(kErrNoStreamToRead, "a preview picture is shorter than kept");
    left -= count;
  }
  return copied;
}

i16 DwgR13WriteImageData(Drawing* source, Drawing* context) {
  DwgR13WriteState& s = *context->r13;
  s.imageStart = Position(context);
  if (!WriteBytes(kImageBegin, 16, context)) return 0;
  const u32 sizeField = Position(context);
  // The header entry's 80 bytes, then the BMP and WMF pictures that a read of an R13/R14 file
  // kept, in that order.
  struct Entry {
    u8 code;
    TempStream* picture;
    u32 size;
  };
  std::vector<Entry> entries{{1, nullptr, 80}};
  for (const auto& [code, which] : {std::pair{u8(2), kR13PictureBmp}, std::pair{u8(3), kR13PictureWmf}}) {
    TempStream* picture = source->r13read.pictures[which];
    const i32 length = picture ? TempStreamStoredLength(picture) : 0;
    // A picture that is absent or empty gets no entry, so the number of entries varies from one to
    // three.
    if (length > 0) entries.push_back({code, picture, u32(length)});
  }
  vlcore::ByteWriter head(vlcore::ByteOrder::kLittleEndian);
  // The total size and the start positions are written as zeros and patched once they are known.
  head.U32(0);
  head.U8(u8(entries.size()));
  for (const Entry& entry : entries) {
    head.U8(entry.code);
    head.U32(0);
    head.U32(entry.size);
  }
  if (!WriteLittle(context, head)) return 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    vlcore::ByteWriter start(vlcore::ByteOrder::kLittleEndian);
    start.U32(Position(context));
    // Skips the size (4) and the count (1), then 9 bytes for each earlier entry and the code byte.
    // The start of the second entry is thus at sizeField + 15.
    if (!Patch(context, u32(sizeField + 5 + 9 * i + 1), start)) return 0;
    if (entries[i].picture) {
      if (!CopyStreamToFile(entries[i].picture, context, entries[i].size)) return 0;
    } else {
      const u8 zeros[80] = {};
      if (!WriteBytes(zeros, 80, context)) return 0;
    }
  }
  const u32 end = Position(context);
  if (!WriteBytes(kImageEnd, 16, context)) return 0;
  vlcore::ByteWriter size(vlcore::ByteOrder::kLittleEndian);
  // Counts from behind the size field up to the end marker, without the marker. With only the
  // header entry that is 1 + 9 + 80 = 90.
  size.U32(end - (sizeField + 4));
  return Patch(context, sizeField, size);
}

i16 WriteDwgR13(Drawing* source, Drawing* context, SaveWork* work) {
  DwgR13WriteState state{};
  if (!InitDwgR13WriteState(&state)) return 0;
  context->r13 = &state;
  // The state lives on this function's stack, so the context's pointer to it must be cleared on
  // every return.
  struct Release {
    Drawing* context;
    DwgR13WriteState* state;
    ~Release() {
      FreeDwgR13WriteState(state);
      context->r13 = nullptr;
    }
  } release{context, &state};
  // The output stream cannot seek: the file is assembled in memory, patched, then written out.
  OutputMemory file;
  state.memory = &file;
  Progress progress(source);
  if (!BeginObjectMap(context)) return 0;
  std::vector<std::pair<Handle, ViewportData>> viewports;
  // This must come before the header is written, because it sets the seed that the header stores.
  if (!GiveOutHandles(source, context)) return 0;
  CopySpecialHandles(source, context);
  DwgR13FindCurrentViewport(source, context);
  if (!DwgR13WriteHeader(source, context, *context->header)) return Fail(kErrWriteHeader, "the header cannot be written");
  if (!WriteClasses(source, context) || !WriteObjectGap(context) || !DwgR13WriteBlockControl(source, context)) return 0;
  // R14 puts all control objects and the first dictionary ahead of the blocks. For R13 the
  // controls come with their tables in WriteTables and the dictionary with the other objects.
  if (context->outputVersion == kVersionAC1014) {
    const bool controls = DwgR13WriteLayerControl(source, context) && DwgR13WriteStyleControl(source, context) &&
                          DwgR13WriteLinetypeControl(source, context) && DwgR13WriteViewControl(source, context) &&
                          DwgR13WriteUcsControl(source, context) && DwgR13WriteVportControl(source, context) &&
                          DwgR13WriteAppIdControl(source, context) && DwgR13WriteDimStyleControl(source, context) &&
                          DwgR13WriteVpEntControl(source, context);
    if (!controls) return 0;
    ObjectHeader header{};
    static ObjectData data;
    RewindObjects(source);
    if (GetNextObject(source, &header, &data) && !DwgR13WriteDictionary(source, context, header, data, Handle{}))
      return 0;
  }
  BlockWriter blocks{source, context, work, &progress, &viewports};
  for (ListNode* node = ListFirst(source->lists[kListBlock]); node; node = node->next) {
    // Blocks that are not loaded are passed over whole, including their block record.
    if (BlockHeaderOf(node)->header.notLoaded) continue;
    if (!blocks.WriteBlock(node)) return 0;
  }
  // WriteObjects sets these from the dictionary owner table, and the second header stores them.
  // This is another reason why the objects must come first.
  Handle groupDictionary{}, mlineStyleDictionary{};
  if (!WriteTables(source, context, progress) || !WriteViewportHeaders(context, viewports) ||
      !WriteObjects(source, context, progress, &groupDictionary, &mlineStyleDictionary) ||
      !FlushObjectMapRun(context))
    return 0;
  // The map can start only when the last object is written and the open run is flushed.
  state.mapStart = Position(context);
  const u32 entries = DwgR13WriteObjectMap(context);
  if (entries == 0) return Fail(kErrR13FileWriter202, "the object map cannot be written");
  state.mapSize = Position(context) - state.mapStart;
  if (!WriteTail(context, entries) ||
      !DwgR13WriteSecondHeader(source, context, context->header->handseed, groupDictionary, mlineStyleDictionary) ||
      !DwgR13WriteImageData(source, context))
    return 0;
  if (!PatchFileHeader(context, file)) return 0;
  // Collecting in memory ends here, before the finished and patched bytes are copied to the real
  // output.
  state.memory = nullptr;
  if (!file.CopyTo(context)) return 0;
  // A completed save clears any error noted on the way that did not stop it.
  gToolkitContext->error = kErrNone;
  return 1;
}

}  // namespace toolkit
