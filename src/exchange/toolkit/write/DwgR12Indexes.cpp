/*
 * Turns the Handles by which entities, header variables and extended data name table records into
 * the positions an R12-family file uses instead. A lookup walks the table's list in the drawing,
 * and for linetypes, layers, text styles, blocks and dimension styles the last answer is cached in
 * the drawing. The Resolve functions combine the lookups and leave the results in shared state:
 * the context's header slots, the entity scratch or the toolkit's extended data slots.
 * FindSpecialLinetypes has to run before linetypes are resolved, because their positions are
 * corrected by what it finds.
 */
#include "DwgR12Indexes.h"

#include <cstring>

#include "Drawing.h"
#include "DrawingTables.h"
#include "DwgFormat.h"
#include "EntityRecords.h"
#include "HeaderRecord.h"
#include "StorageList.h"
#include "TableRecords.h"
#include "ToolkitContext.h"
#include "XDataStream.h"

namespace toolkit {
namespace {

// The caches, by their place in the drawing's writer state.
enum : int { kCacheLinetype, kCacheLayer, kCacheTextStyle, kCacheBlock, kCacheDimStyle };

// Each cache holds one pair, the last Handle and its index, with -1 marking an empty slot. The
// index is a 16-bit value in a byte array, so the block cache, number 3, uses bytes 6 and 7. A
// miss leaves *index alone. Nothing here notices a change in a list, so the stored positions hold
// only while its order stays the same.
bool Cached(const Drawing* drawing, int cache, const Handle& handle, i16* index) {
  i16 stored;
  std::memcpy(&stored, drawing->writerBytes + 2 * cache, 2);
  if (stored == -1 || !(drawing->writerHandles[cache] == handle)) return false;
  *index = stored;
  return true;
}

void Remember(Drawing* drawing, int cache, const Handle& handle, i16 index) {
  drawing->writerHandles[cache] = handle;
  std::memcpy(drawing->writerBytes + 2 * cache, &index, 2);
}

// The position of the record with the Handle among the first `limit` records; -1 when none.
template <typename Record>
i32 PositionOf(Drawing* drawing, DrawingTable table, const Handle& handle, i32 limit = 0x7FFFFFFF) {
  i32 position = 0;
  // The walk ends at the first match, so the earliest of several records with one Handle decides
  // the position.
  for (ListNode* node = ListFirst(drawing->lists[table]); node && position < limit; node = node->next, ++position)
    if (RecordOf<Record>(node)->handle == handle) return position;
  return -1;
}

// Asks the cache, then walks the list, and remembers what it found. On failure neither *index nor
// the cache changes. The cache and the table must belong together, since a cache hit never looks
// at the list.
template <typename Record>
i16 Lookup(Drawing* drawing, int cache, DrawingTable table, const Handle& handle, i16* index, i32 error,
           const char* reason) {
  if (Cached(drawing, cache, handle, index)) return 1;
  const i32 position = PositionOf<Record>(drawing, table, handle);
  if (position < 0) return Fail(error, reason);
  *index = i16(position);
  Remember(drawing, cache, handle, *index);
  return 1;
}

// A UCS's position, without a cache; 65535 for the null Handle, -1 when none has it.
i32 UcsIndex(Drawing* drawing, const Handle& handle) {
  // The null Handle means no UCS and is not an error. Its 65535 is positive, so it passes the
  // callers' test for a negative result.
  if (handle == Handle{}) return kNoDimStyleIndex;
  return PositionOf<UcsRecord>(drawing, kListUcs, handle);
}

}  // namespace

// A block counts as a layout block by its Handle or by its exact upper-case name. The null Handle
// is ruled out first, or a block without a Handle would match a drawing whose model or paper space
// Handle is null too.
bool IsLayoutBlock(const Drawing* drawing, const BlockHeader& block) {
  const Handle& handle = block.handle;
  if (!(handle == Handle{}) && (handle == drawing->modelSpaceBlock || handle == drawing->paperSpaceBlock)) return true;
  return std::strcmp(block.name, "*MODEL_SPACE") == 0 || std::strcmp(block.name, "*PAPER_SPACE") == 0;
}

// Notes where ByLayer and ByBlock stand in the linetype list. Both positions are reset first, so
// one that is not in the list stays at -1 and AdjustLinetypeIndex ignores it.
void FindSpecialLinetypes(Drawing* drawing) {
  DwgR12HeaderState& r12 = drawing->r12;
  r12.byLayerPosition = r12.byBlockPosition = -1;
  i16 position = 0;
  for (ListNode* node = ListFirst(drawing->lists[kListLinetype]); node; node = node->next, ++position) {
    const Handle& handle = RecordOf<LinetypeRecord>(node)->handle;
    if (handle == drawing->byLayerLinetype) r12.byLayerPosition = position;
    if (handle == drawing->byBlockLinetype) r12.byBlockPosition = position;
    if (r12.byLayerPosition >= 0 && r12.byBlockPosition >= 0) return;
  }
}

// Closes the gaps left by the special linetypes, which are not counted among the ordinary ones:
// the position drops by one for each of them standing before it. With ByBlock at 0 and ByLayer at
// 1, position 3 becomes 1; with ByBlock at 2 and ByLayer absent, position 1 stays 1.
i16 AdjustLinetypeIndex(const Drawing* drawing, i16 position) {
  const DwgR12HeaderState& r12 = drawing->r12;
  return i16(position - (r12.byBlockPosition >= 0 && position > r12.byBlockPosition) -
             (r12.byLayerPosition >= 0 && position > r12.byLayerPosition));
}

// The two special linetypes are recognised by Handle before the list is searched and give markers
// instead of positions; the header writer later replaces these with real indexes. Other linetypes
// give their adjusted position.
i16 LinetypeIndexOfHandle(Drawing* drawing, const Handle& handle, i16* index) {
  if (Cached(drawing, kCacheLinetype, handle, index)) return 1;
  if (handle == drawing->byLayerLinetype || handle == drawing->byBlockLinetype) {
    *index = handle == drawing->byLayerLinetype ? kByLayerNew : kByBlockNew;
  } else {
    const i32 position = PositionOf<LinetypeRecord>(drawing, kListLinetype, handle);
    if (position < 0) return Fail(kErrLinetypeNotFound, "an entity names a linetype the drawing does not have");
    *index = AdjustLinetypeIndex(drawing, i16(position));
  }
  // Markers and adjusted positions are both cached in final form, so a hit needs no second
  // adjustment.
  Remember(drawing, kCacheLinetype, handle, *index);
  return 1;
}

i16 LayerIndexOfHandle(Drawing* drawing, const Handle& handle, i16* index) {
  return Lookup<LayerRecord>(drawing, kCacheLayer, kListLayer, handle, index, kErrLayerNotFound,
                             "an entity names a layer the drawing does not have");
}

// The shared lookup and its cache work in 16 bits, while a text style index is stored as one byte;
// hence the detour through a wider variable.
i16 TextStyleIndexOfHandle(Drawing* drawing, const Handle& handle, u8* index) {
  i16 wide = 0;
  if (!Lookup<TextStyleRecord>(drawing, kCacheTextStyle, kListStyle, handle, &wide, kErrTextStyleNotFound,
                               "an entity names a text style the drawing does not have"))
    return 0;
  *index = u8(wide);
  return 1;
}

// Walks the list itself instead of using Lookup, because layout blocks are passed over without
// being counted. In a list of *MODEL_SPACE, *PAPER_SPACE, A and B, block B gets index 1. Asking
// for a layout block therefore ends in kErrBlockNotFound.
i16 BlockIndexOfHandle(Drawing* drawing, const Handle& handle, i16* index) {
  if (Cached(drawing, kCacheBlock, handle, index)) return 1;
  i32 position = 0;
  for (ListNode* node = ListFirst(drawing->lists[kListBlock]); node; node = node->next) {
    const BlockHeader& block = BlockHeaderOf(node)->header;
    if (IsLayoutBlock(drawing, block)) continue;
    if (block.handle == handle) {
      *index = i16(position);
      Remember(drawing, kCacheBlock, handle, *index);
      return 1;
    }
    ++position;
  }
  return Fail(kErrBlockNotFound, "an entity names a block the drawing does not have");
}

// The null Handle succeeds with kNoDimStyleIndex and leaves the cache untouched.
i16 DimStyleIndexOfHandle(Drawing* drawing, const Handle& handle, u16* index) {
  if (handle == Handle{}) {
    *index = kNoDimStyleIndex;
    return 1;
  }
  i16 position = 0;
  if (!Lookup<DimStyleRecord>(drawing, kCacheDimStyle, kListDimStyle, handle, &position, kErrDimStyleNotFound,
                              "an entity names a dimension style the drawing does not have"))
    return 0;
  *index = u16(position);
  return 1;
}

// Looks the Handles up in the source drawing but stores the indexes in the context, where
// DwgR12WriteHeaderBlock reads them, so it must run before the header block is written. It stops
// at the first failure, with the earlier slots already filled. The failed lookup reports its own
// error, and a second one then says which header variable was concerned.
i16 ResolveHeaderIndices(Drawing* drawing, Drawing* context, const HeaderRecord& header) {
  DwgR12HeaderState& slots = context->r12;
  const CurrentRecordHandles& current = header.current;
  if (!LayerIndexOfHandle(drawing, current.layer, &slots.currentLayer))
    return Fail(kErrHeaderLayer, "the current layer is not in the drawing");
  if (!LinetypeIndexOfHandle(drawing, current.linetype, &slots.currentLinetype))
    return Fail(kErrHeaderLinetype, "the current linetype is not in the drawing");
  u16 dimStyle = 0;
  if (!DimStyleIndexOfHandle(drawing, current.dimStyle, &dimStyle))
    return Fail(kErrHeaderDimStyle, "the current dimension style is not in the drawing");
  slots.currentDimStyle = i16(dimStyle);
  const i32 ucs = UcsIndex(drawing, current.ucs);
  if (ucs < 0) return Fail(kErrHeaderUcs, "the current UCS is not in the drawing");
  // The 65535 of a null Handle turns into -1 in this 16-bit slot, and the header writer stores it
  // as FF FF again.
  slots.currentUcs = i16(ucs);
  const i32 paperUcs = UcsIndex(drawing, current.paperUcs);
  if (paperUcs < 0) return Fail(kErrHeaderPaperUcs, "the current paper-space UCS is not in the drawing");
  slots.currentPaperUcs = i16(paperUcs);
  u8 style = 0;
  if (!TextStyleIndexOfHandle(drawing, current.textStyle, &style))
    return Fail(kErrHeaderTextStyle, "the current text style is not in the drawing");
  slots.currentTextStyle = style;
  return 1;
}

// Fills the entity scratch for one entity: linetype and layer for each type, then whatever further
// index its type needs. Slots the type does not use keep the values of an earlier entity, so they
// mean something only together with header.type. A return of 0 can leave the slots partly updated.
i16 ResolveEntityIndices(Drawing* drawing, const EntityHeader& header, const EntityData& data) {
  EntityScratch& slots = gToolkitContext->entity;
  if (!LinetypeIndexOfHandle(drawing, header.linetype, &slots.linetypeIndex) ||
      !LayerIndexOfHandle(drawing, header.layer, &slots.layerIndex))
    return 0;
  switch (header.type) {
    case kEntityShape: return TextStyleIndexOfHandle(drawing, data.shape.style, &slots.textStyleIndex);
    case kEntityText: return TextStyleIndexOfHandle(drawing, data.text.options.style, &slots.textStyleIndex);
    case kEntityAttdef:
      return TextStyleIndexOfHandle(drawing, data.attdef.front.options.style, &slots.textStyleIndex);
    case kEntityAttrib:
      return TextStyleIndexOfHandle(drawing, data.attrib.front.options.style, &slots.textStyleIndex);
    case kEntityInsert: return BlockIndexOfHandle(drawing, data.insert.block, &slots.blockIndex);
    case kEntityDimension: {
      u16 style = 0;
      // A dimension needs its block to be found, while a null dimension style is accepted and
      // stored as -1.
      if (!BlockIndexOfHandle(drawing, data.dimension.block, &slots.blockIndex) ||
          !DimStyleIndexOfHandle(drawing, data.dimension.dimStyle, &style))
        return 0;
      slots.dimStyleIndex = i16(style);
      return 1;
    }
    default: return 1;
  }
}

// Only groups 1001 (application) and 1003 (layer) name a table record, so the value is read as a
// Handle for these two alone; other codes succeed without changing anything. The searches bypass
// the caches, so the layer remembered for entities is not displaced.
i16 ResolveXDataIndex(Drawing* drawing, const XDataGroup& group) {
  ToolkitContext& toolkit = *gToolkitContext;
  if (group.code == 1001) {
    const i32 position = PositionOf<AppIdRecord>(drawing, kListAppId, group.value.handle);
    if (position < 0) return Fail(kErrAppIdNotFound, "extended data names an application the drawing does not have");
    toolkit.xdataApplicationIndex = i16(position);
  } else if (group.code == 1003) {
    const i32 position = PositionOf<LayerRecord>(drawing, kListLayer, group.value.handle);
    if (position < 0) return Fail(kErrXDataLayerNotFound, "extended data names a layer the drawing does not have");
    toolkit.xdataLayerIndex = i16(position);
  }
  return 1;
}

}  // namespace toolkit
