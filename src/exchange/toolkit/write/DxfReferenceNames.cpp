// Sections: the caches and look-ups; the resolvers; header and entity names; extended data.
#include "DxfReferenceNames.h"

#include <cstdio>
#include <cstring>

#include "Drawing.h"
#include "DrawingShapeFonts.h"
#include "DrawingTables.h"
#include "DxfEntityFrame.h"
#include "DxfFormat.h"
#include "EntityRecords.h"
#include "HeaderRecord.h"
#include "Objects.h"
#include "Refusal.h"
#include "StorageList.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "XDataStream.h"

namespace toolkit {
namespace {

// The caches, by their place in the drawing's writer state.
enum : int { kCacheLinetype, kCacheLayer, kCacheTextStyle, kCacheBlock, kCacheDimStyle };

// Counts walks through a table or the objects, not answers: a cache hit, a BYLAYER or BYBLOCK
// linetype and the null dimension style leave it unchanged.
i32 gLookups = 0;

// A name that is too long is cut to kNameSize - 1 characters and still terminated. Every target
// must therefore have room for kNameSize bytes.
void CopyName(char* name, const char* from) { std::snprintf(name, kNameSize, "%s", from); }

// Each kind has a single entry, the last name resolved, which pays off when neighbouring entities
// share a layer or linetype. On a miss the caller's name is left untouched.
bool Cached(Drawing* source, int cache, const Handle& handle, char* name) {
  if (!(source->writerHandles[cache] == handle)) return false;
  CopyName(name, source->writerNames[cache]);
  return true;
}

// Replaces the one entry of its kind. Nothing here drops an entry when a record is renamed or a
// block changes its place, so the tables must stay as they are while names are being resolved.
void Remember(Drawing* source, int cache, const Handle& handle, const char* name) {
  source->writerHandles[cache] = handle;
  CopyName(source->writerNames[cache], name);
}

// The name of the record with the Handle among a table's records, walked from the first without
// moving the table's cursor; null when none has it.
template <typename Record>
const char* FindName(Drawing* source, DrawingTable table, const Handle& handle) {
  // Counted before the walk, so a search that finds nothing counts too. The result points into the
  // record itself; callers copy it and do not keep it.
  ++gLookups;
  for (ListNode* node = ListFirst(source->lists[table]); node; node = node->next)
    if (RecordOf<Record>(node)->handle == handle) return RecordOf<Record>(node)->name;
  return nullptr;
}

// A look-up through the cache of its kind.
template <typename Record>
i16 CachedLookup(Drawing* source, int cache, DrawingTable table, const Handle& handle, char* name, i32 error,
                 const char* reason) {
  if (Cached(source, cache, handle, name)) return 1;
  const char* found = FindName<Record>(source, table, handle);
  // A failed search leaves both the caller's name and the cache entry as they were.
  if (!found) return Fail(error, reason);
  CopyName(name, found);
  Remember(source, cache, handle, name);
  return 1;
}

}  // namespace

i32 DxfNameLookups() { return gLookups; }

// ---- Resolvers ----

i16 DxfLinetypeName(Drawing* source, const Handle& handle, char* name) {
  if (Cached(source, kCacheLinetype, handle, name)) return 1;
  // These two Handles get their fixed names without a walk through the table. The name is cached
  // like any other, so the next entity with the same Handle ends at the test above.
  if (handle == source->byLayerLinetype || handle == source->byBlockLinetype) {
    CopyName(name, handle == source->byLayerLinetype ? kDxfByLayer : kDxfByBlock);
    Remember(source, kCacheLinetype, handle, name);
    return 1;
  }
  return CachedLookup<LinetypeRecord>(source, kCacheLinetype, kListLinetype, handle, name, kErrLinetypeNotFound,
                                      "a linetype reference names no linetype");
}

i16 DxfLayerName(Drawing* source, const Handle& handle, char* name) {
  return CachedLookup<LayerRecord>(source, kCacheLayer, kListLayer, handle, name, kErrLayerNotFound,
                                   "a layer reference names no layer");
}

// Serves text entities, shapes and both text styles of the header, which all share one cache
// entry.
i16 DxfTextStyleName(Drawing* source, const Handle& handle, char* name) {
  return CachedLookup<TextStyleRecord>(source, kCacheTextStyle, kListStyle, handle, name, kErrTextStyleNotFound,
                                       "a text-style reference names no text style");
}

// Gives a starred block name a number from its place in the list: "*U7" at position 12 becomes
// "*U12". Only the star and the character after it survive, so names with the same two characters
// stay distinct only through their positions. A lone "*" and names without a star are copied as
// stored.
void DxfRenumberBlockName(const char* stored, i32 position, char* name) {
  if (stored[0] == '*' && stored[1] != 0) {
    std::snprintf(name, kNameSize, "%c%c%d", stored[0], stored[1], int(position));
  } else {
    CopyName(name, stored);
  }
}

i16 DxfBlockName(Drawing* source, const Handle& handle, char* name) {
  // The cache holds the renumbered name, so a hit needs no position.
  if (Cached(source, kCacheBlock, handle, name)) return 1;
  // The list is walked by its links, so the BLOCKS loops' cursor stays where it is.
  ++gLookups;
  // Every block advances the position, starred or not, so the number is the block's place in the
  // whole list, counted from 0.
  i32 position = 0;
  for (ListNode* node = ListFirst(source->lists[kListBlock]); node; node = node->next, ++position) {
    const BlockHeader& block = BlockHeaderOf(node)->header;
    if (!(block.handle == handle)) continue;
    DxfRenumberBlockName(block.name, position, name);
    Remember(source, kCacheBlock, handle, name);
    return 1;
  }
  return Fail(kErrBlockNotFound, "a block reference names no block");
}

i16 DxfDimStyleName(Drawing* source, const Handle& handle, char* name) {
  // Checked before the cache: the null reference must not take the name of whatever style the
  // cache holds (its starting entry is the null Handle with an empty name).
  if (handle == Handle{}) {
    CopyName(name, kDxfUnnamedDimStyle);
    return 1;
  }
  // The null Handle never gets this far, so it does not displace the cached style either.
  return CachedLookup<DimStyleRecord>(source, kCacheDimStyle, kListDimStyle, handle, name, kErrDimStyleNotFound,
                                      "a dimension-style reference names no dimension style");
}

// Multiline styles are objects and not table records, so they are searched by Handle among the
// objects, with no cache: each call is a full look-up and is counted, even for the null Handle.
i16 DxfMlineStyleName(Drawing* source, const Handle& handle, char* name) {
  ++gLookups;
  ObjectHeader header{};
  ObjectData data{};
  // The type must be tested as well, because the Handle may belong to another kind of object,
  // whose data are not a multiline style's.
  if (!(handle == Handle{}) && FindObjectByHandle(source, handle, &header, &data) && header.type == kObjectMlineStyle) {
    CopyName(name, data.mlineStyle.name);
    return 1;
  }
  // No error number is given here, unlike in the other resolvers; for the header,
  // DxfResolveHeaderNames adds kErrHeaderMlineStyle.
  return vlcore::Refuse<i16>(0, "a multiline-style reference names no multiline style");
}

// ---- Header and entity names ----

namespace {

i16 UcsName(Drawing* source, const Handle& handle, char* name, i32 error) {
  // Having no current UCS is normal: the name becomes empty and the call succeeds. Only a Handle
  // that is set but not found is an error.
  if (handle == Handle{}) {
    name[0] = 0;
    return 1;
  }
  const char* found = FindName<UcsRecord>(source, kListUcs, handle);
  if (!found) return Fail(error, "a UCS reference of the header names no UCS");
  CopyName(name, found);
  return 1;
}

// Runs a resolver; on failure its number gives way to the header's.
i16 HeaderName(i16 resolved, i32 error, const char* reason) { return resolved ? 1 : Fail(error, reason); }

}  // namespace

i16 DxfResolveHeaderNames(Drawing* source, const HeaderRecord* header) {
  char(*slots)[kNameSize] = gToolkitContext->headerNames;
  const CurrentRecordHandles& current = header->current;
  // Each resolver runs as an argument of HeaderName, so its own error number is set first and then
  // replaced by the header's. The chain stops at the first failure, and the slots after it keep
  // what they held before.
  return HeaderName(DxfLayerName(source, current.layer, slots[kNameCLayer]), kErrHeaderLayer,
                    "$CLAYER names no layer") &&
         HeaderName(DxfLinetypeName(source, current.linetype, slots[kNameCelType]), kErrHeaderLinetype,
                    "$CELTYPE names no linetype") &&
         HeaderName(DxfDimStyleName(source, current.dimStyle, slots[kNameDimStyle]), kErrHeaderDimStyle,
                    "$DIMSTYLE names no dimension style") &&
         UcsName(source, current.ucs, slots[kNameUcsName], kErrHeaderUcs) &&
         UcsName(source, current.paperUcs, slots[kNamePUcsName], kErrHeaderPaperUcs) &&
         HeaderName(DxfTextStyleName(source, current.textStyle, slots[kNameTextStyle]), kErrHeaderTextStyle,
                    "$TEXTSTYLE names no text style") &&
         HeaderName(DxfTextStyleName(source, current.dimTextStyle, slots[kNameDimTxSty]), kErrHeaderDimTextStyle,
                    "$DIMTXSTY names no text style") &&
         HeaderName(DxfMlineStyleName(source, current.mlineStyle, slots[kNameCMlStyle]), kErrHeaderMlineStyle,
                    "$CMLSTYLE names no multiline style");
}

i16 DxfResolveEntityNames(Drawing* source, Drawing* context, const EntityHeader* header, EntityData* data) {
  (void)context;
  // The names go into the context's shared scratch area. Only the slots this entity type needs are
  // filled, and the others still hold names of earlier entities, so a writer may read just those
  // set for its own type.
  EntityScratch& names = gToolkitContext->entity;
  if (!DxfLinetypeName(source, header->linetype, names.linetype) || !DxfLayerName(source, header->layer, names.layer))
    return 0;
  switch (header->type) {
    case kEntityShape:
      if (!DxfTextStyleName(source, data->shape.style, names.textStyle)) return 0;
      // A shape its font lacks cannot be named: the number 255 marks it for the driver.
      if (!GetShapeName(source, data->shape.style, data->shape.number, names.shape)) {
        // This changes the caller's entity data, which is why they are not const here. The missing
        // name is not a failure, and the entity goes on to be written.
        data->shape.number = 255;
        names.shape[0] = 0;
      }
      return 1;
    case kEntityText:
      return DxfTextStyleName(source, data->text.options.style, names.textStyle);
    case kEntityAttdef:
      return DxfTextStyleName(source, data->attdef.front.options.style, names.textStyle);
    case kEntityAttrib:
      return DxfTextStyleName(source, data->attrib.front.options.style, names.textStyle);
    case kEntityMText:
      return DxfTextStyleName(source, data->mtext.style, names.textStyle);
    case kEntityInsert:
      return DxfBlockName(source, data->insert.block, names.block);
    case kEntityDimension:
      // A dimension needs both names; if the block is not found, the style is not looked up.
      return DxfBlockName(source, data->dimension.block, names.block) &&
             DxfDimStyleName(source, data->dimension.dimStyle, names.dimStyle);
    case kEntityLeader:
      return DxfDimStyleName(source, data->leader.dimStyle, names.dimStyle);
    case kEntityTolerance:
      return DxfDimStyleName(source, data->tolerance.dimStyle, names.dimStyle);
    case kEntityMLine:
      return DxfMlineStyleName(source, data->mline.style, names.mlineStyle);
    default:
      // Other types refer to nothing by name beyond the linetype and layer resolved above.
      return 1;
  }
}

// ---- Extended data ----

void DxfClearXDataOut() { DxfXDataOutClear(); }

// Turns one stored group into the form the file needs. Applications and layers are stored as
// Handles but written as names, so these two are looked up; every other group is appended as it
// is.
i16 DxfPrepareXDataGroup(Drawing* source, Drawing* context, const XDataGroup& group) {
  (void)context;
  if (group.code != kXDataApplication && group.code != kXDataLayer) return DxfXDataOutAppend(group);
  // A fresh group takes the name, so the Handle in the caller's group is not overwritten by text.
  XDataGroup named{};
  named.code = group.code;
  const char* found = nullptr;
  if (group.code == kXDataApplication) {
    found = FindName<AppIdRecord>(source, kListAppId, group.value.handle);
    // The two kinds differ on a miss: an unknown application fails the whole extended data, while
    // an unknown layer costs only its own group.
    if (!found) return Fail(kErrAppIdNotFound, "extended data names an application the APPID table lacks");
  } else {
    // A layer reference that names nothing is left out, as the layer is gone.
    if (group.value.handle == Handle{}) return 1;
    found = FindName<LayerRecord>(source, kListLayer, group.value.handle);
    if (!found) return 1;
  }
  CopyName(named.value.text, found);
  return DxfXDataOutAppend(named);
}

i16 DxfWriteXDataOut(Drawing* context) { return DxfWriteXdata(context); }

i16 DxfWriteRecordXData(Drawing* source, Drawing* context, TempStream* xdata) {
  // Cleared even when there is nothing to add, so groups prepared for an earlier record cannot end
  // up on this one.
  DxfClearXDataOut();
  if (!xdata) return 1;
  const HeldStream stream{TempStreamOpenRead(xdata)};
  if (!stream) return 0;
  XDataGroup group{};
  i16 done = 1;
  while (done && ReadXDataGroup(stream.get(), &group)) done = DxfPrepareXDataGroup(source, context, group);
  // Writing starts only after every group has been prepared, so a failure on the way puts none of
  // this record's extended data in the file. Reaching the end of the stream leaves done at 1.
  return done && DxfWriteXDataOut(context);
}

}  // namespace toolkit
