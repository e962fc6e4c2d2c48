/*
 * Walks, searches, extends and trims a drawing's tables, each of which is a storage list with its
 * own cursor. GetNext copies out the record at the cursor and moves on; a find by handle goes
 * through the drawing-wide handle index, puts the cursor on the node and then reads it the same
 * way. Finds by name and deletions scan the nodes directly. A record with a handle must be in both
 * its list and the index, so adding and deleting keep the two in step, while classes have no
 * handle and live in their list alone. Numbered failures are left in the shared toolkit context.
 */
#include "DrawingTables.h"

#include <cstdio>
#include <cstring>

#include "Drawing.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "HandleIndex.h"
#include "Objects.h"
#include "Refusal.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"

namespace toolkit {
namespace {

// ---- Cursors ----

// What a table's cursor copies out: the record after the node links (for block headers only
// the public part).
template <typename Record>
i16 GetNext(StorageList* list, Record* record) {
  ListNode* node = ListCurrentData(list);
  if (!node) return 0;
  // The copy is shallow: stream pointers inside it, such as a linetype's xdata and reactors, still
  // belong to the stored record.
  ToolkitMemCopy(record, RecordOf<Record>(node), sizeof(Record));
  ListAdvance(list, node->next);
  return 1;
}

template <typename Record>
i16 FindByHandle(Drawing* drawing, StorageList* list, const Handle& handle, Record* record) {
  ListNode* node = HandleIndexLookup(&drawing->index, handle);
  // The index covers the whole drawing, so the handle may lead to an entity or to another table's
  // record. Without the owner check its bytes would be copied out as the wrong record type.
  if (!node || node->owner != list) return 0;
  ListAdvance(list, node);
  return GetNext(list, record);
}

// The name is at the same place in the public part for every record walked here.
template <typename Record>
i16 FindByName(StorageList* list, const char* name, Handle* handle) {
  // The scan uses its own pointer, not the list's cursor. With duplicate names the first in list
  // order wins, and a miss gives the caller a null handle.
  for (ListNode* node = ListFirst(list); node; node = node->next) {
    const Record* record = RecordOf<Record>(node);
    if (std::strcmp(record->name, name) == 0) {
      *handle = record->handle;
      return 1;
    }
  }
  *handle = Handle{};
  return 0;
}

// The list with the record of that Handle, or null.
ListNode* FindNode(StorageList* list, const Handle& handle, Handle (*handleOf)(ListNode*)) {
  // Searching the list instead of the index makes a handle that belongs to another table count as
  // missing.
  for (ListNode* node = ListFirst(list); node; node = node->next)
    if (handleOf(node) == handle) return node;
  return nullptr;
}

// Removes a record found by handle: its streams freed (freeStreams), unlinked, freed, its index
// entry removed. The error number is cleared first.
i16 DeleteRecord(Drawing* drawing, StorageList* list, const Handle& handle, i32 emptyError, i32 missingError,
                 Handle (*handleOf)(ListNode*), void (*freeStreams)(Drawing*, ListNode*)) {
  gToolkitContext->error = kErrNone;
  if (ListCount(list) == 0) return Fail(emptyError, "the table is empty");
  ListNode* node = FindNode(list, handle, handleOf);
  if (!node) return Fail(missingError, "no record of the table has the handle");
  // The streams, and a block's entity list, are reached through the node, so they must go before
  // the node is freed.
  freeStreams(drawing, node);
  ListUnlinkNode(list, node);
  ToolkitFree(node);
  // The handle is read again here, after the node is gone, so the caller must not pass a reference
  // into the record being deleted.
  HandleIndexDelete(&drawing->index, handle);
  return 1;
}

// A block's entities with their streams and index entries, and the list that held them; a
// layout's list is the drawing's no more.
void FreeBlockEntities(Drawing* drawing, StorageList* entities) {
  if (!entities) return;
  EntityHeader header;
  // Only the entity's handle is wanted below; data is scratch space for UnpackEntity. Being static
  // it is shared between calls, so two threads must not run this at once.
  static EntityData data;
  // The index entries go first, while the nodes can still be unpacked to learn their handles;
  // FreeEntityList then frees the nodes and leaves the index alone.
  for (ListNode* node = ListFirst(entities); node; node = node->next)
    if (UnpackEntity(node, &header, &data, nullptr, nullptr)) HandleIndexDelete(&drawing->index, header.handle);
  FreeEntityList(drawing, entities);
  ListFree(entities);
  // A layout's entity list is also reachable from the drawing, and that pointer would dangle once
  // the list is freed.
  if (drawing->modelSpace == entities) drawing->modelSpace = nullptr;
  if (drawing->paperSpace == entities) drawing->paperSpace = nullptr;
}

bool IsSpecialLinetype(const char* name) { return std::strcmp(name, "BYBLOCK") == 0 || std::strcmp(name, "BYLAYER") == 0; }

StorageList* List(const Drawing* drawing, DrawingTable table) { return drawing->lists[table]; }

// The known class names in the order they are compared, and the class each names.
struct KnownClassName {
  const char* name;
  KnownClass known;
};
// The second value, not the row's position, is the slot in classNumbers. Whole names are compared,
// so IMAGEDEF cannot match IMAGEDEF_REACTOR whatever the order. If kKnownClassCount grows without
// a new row, the zero-filled last row would hand strcmp a null name.
constexpr KnownClassName kKnownClassNames[kKnownClassCount] = {
    {"LWPOLYLINE", kClassLwPolyline},   {"OLE2FRAME", kClassOle2Frame},
    {"HATCH", kClassHatch},             {"IMAGE", kClassImage},
    {"XRECORD", kClassXRecord},         {"IDBUFFER", kClassIdBuffer},
    {"DICTIONARYVAR", kClassDictionaryVar}, {"IMAGEDEF_REACTOR", kClassImageDefReactor},
    {"IMAGEDEF", kClassImageDef},       {"LAYER_INDEX", kClassLayerIndex},
    {"OBJECT_PTR", kClassObjectPtr},    {"RASTERVARIABLES", kClassRasterVariables},
    {"SORTENTSTABLE", kClassSortEntsTable}, {"SPATIAL_FILTER", kClassSpatialFilter},
    {"SPATIAL_INDEX", kClassSpatialIndex},
};

}  // namespace

// ---- Layers ----

i16 RewindLayers(Drawing* drawing) { return ListRewind(List(drawing, kListLayer)) == 0 ? 1 : 0; }
i16 GetNextLayer(Drawing* drawing, LayerRecord* record) { return GetNext(List(drawing, kListLayer), record); }
i16 FindLayerByHandle(Drawing* drawing, const Handle& handle, LayerRecord* record) {
  return FindByHandle(drawing, List(drawing, kListLayer), handle, record);
}
i16 FindLayerByName(Drawing* drawing, const char* name, Handle* handle) {
  return FindByName<LayerRecord>(List(drawing, kListLayer), name, handle);
}
i32 CountLayers(const Drawing* drawing) { return ListCount(List(drawing, kListLayer)); }

// ---- Block headers ----

i16 RewindBlockHeaders(Drawing* drawing) { return ListRewind(List(drawing, kListBlock)) == 0 ? 1 : 0; }

// Copies only the public header. The extra part, with the entity list and extended data, stays in
// the stored node and is reached through the pointer left in the context.
i16 GetNextBlockHeader(Drawing* drawing, BlockHeader* record) {
  StorageList* list = List(drawing, kListBlock);
  ListNode* node = ListCurrentData(list);
  if (!node) return 0;
  ToolkitMemCopy(record, &BlockHeaderOf(node)->header, sizeof(BlockHeader));
  // This points into the table itself, so it is good only while the header stays stored.
  gToolkitContext->blockHeaderNode = node;
  ListAdvance(list, node->next);
  return 1;
}

i16 FindBlockHeaderByHandle(Drawing* drawing, const Handle& handle, BlockHeader* record) {
  StorageList* list = List(drawing, kListBlock);
  ListNode* node = HandleIndexLookup(&drawing->index, handle);
  if (!node || node->owner != list) return 0;
  ListAdvance(list, node);
  // Reading through GetNextBlockHeader also sets the context's node to the header found and leaves
  // the cursor behind it.
  return GetNextBlockHeader(drawing, record);
}

// Works as FindByName does, and leaves both the cursor and the context's blockHeaderNode as they
// were.
i16 FindBlockHeaderByName(Drawing* drawing, const char* name, Handle* handle) {
  for (ListNode* node = ListFirst(List(drawing, kListBlock)); node; node = node->next) {
    const BlockHeader& header = BlockHeaderOf(node)->header;
    if (std::strcmp(header.name, name) == 0) {
      *handle = header.handle;
      return 1;
    }
  }
  *handle = Handle{};
  return 0;
}

i32 CountBlockHeaders(const Drawing* drawing) { return ListCount(List(drawing, kListBlock)); }

// ---- Linetypes ----

i16 RewindLinetypes(Drawing* drawing) { return ListRewind(List(drawing, kListLinetype)) == 0 ? 1 : 0; }
i16 GetNextLinetype(Drawing* drawing, LinetypeRecord* record) { return GetNext(List(drawing, kListLinetype), record); }
i16 FindLinetypeByHandle(Drawing* drawing, const Handle& handle, LinetypeRecord* record) {
  return FindByHandle(drawing, List(drawing, kListLinetype), handle, record);
}
i16 FindLinetypeByName(Drawing* drawing, const char* name, Handle* handle) {
  return FindByName<LinetypeRecord>(List(drawing, kListLinetype), name, handle);
}
i32 CountLinetypes(const Drawing* drawing) { return ListCount(List(drawing, kListLinetype)); }

// ---- Registered applications, dimension styles, text styles, classes ----

i16 RewindAppIds(Drawing* drawing) { return ListRewind(List(drawing, kListAppId)) == 0 ? 1 : 0; }
i16 GetNextAppId(Drawing* drawing, AppIdRecord* record) { return GetNext(List(drawing, kListAppId), record); }
i16 FindAppIdByName(Drawing* drawing, const char* name, Handle* handle) {
  return FindByName<AppIdRecord>(List(drawing, kListAppId), name, handle);
}
i32 CountAppIds(const Drawing* drawing) { return ListCount(List(drawing, kListAppId)); }

i16 RewindUcss(Drawing* drawing) { return ListRewind(List(drawing, kListUcs)) == 0 ? 1 : 0; }
i16 GetNextUcs(Drawing* drawing, UcsRecord* record) { return GetNext(List(drawing, kListUcs), record); }
i32 CountUcss(const Drawing* drawing) { return ListCount(List(drawing, kListUcs)); }

i16 RewindDimStyles(Drawing* drawing) { return ListRewind(List(drawing, kListDimStyle)) == 0 ? 1 : 0; }
i16 GetNextDimStyle(Drawing* drawing, DimStyleRecord* record) { return GetNext(List(drawing, kListDimStyle), record); }
i16 FindDimStyleByHandle(Drawing* drawing, const Handle& handle, DimStyleRecord* record) {
  return FindByHandle(drawing, List(drawing, kListDimStyle), handle, record);
}
i32 CountDimStyles(const Drawing* drawing) { return ListCount(List(drawing, kListDimStyle)); }

i16 RewindTextStyles(Drawing* drawing) { return ListRewind(List(drawing, kListStyle)) == 0 ? 1 : 0; }
i16 GetNextTextStyle(Drawing* drawing, TextStyleRecord* record) { return GetNext(List(drawing, kListStyle), record); }
i32 CountTextStyles(const Drawing* drawing) { return ListCount(List(drawing, kListStyle)); }

i16 ClassListRewind(Drawing* drawing) { return ListRewind(List(drawing, kListClass)) == 0 ? 1 : 0; }
i16 ClassListNext(Drawing* drawing, ClassRecord* record) { return GetNext(List(drawing, kListClass), record); }
i32 ClassListCount(const Drawing* drawing) { return ListCount(List(drawing, kListClass)); }

// ---- Adding and deleting ----

i16 AddLayerRecord(Drawing* drawing, const LayerRecord& record) {
  // The record is stored as one block with empty links in front, the layout RecordOf relies on to
  // get from a node back to its record.
  const StoredRecord<LayerRecord> stored{{}, record};
  return StoreTableRecord(record.handle, &drawing->index, &stored, sizeof stored, List(drawing, kListLayer), kAtEnd,
                          nullptr)
             ? 1
             : 0;
}

i16 AddUcsRecord(Drawing* drawing, const UcsRecord& record) {
  const StoredRecord<UcsRecord> stored{{}, record};
  return StoreTableRecord(record.handle, &drawing->index, &stored, sizeof stored, List(drawing, kListUcs), kAtEnd,
                          nullptr)
             ? 1
             : 0;
}

// The place in the list depends on the name, so the steps are done by hand here: allocate, enter
// in the index, link. Each failure undoes the steps before it.
i16 AddLinetypeRecord(Drawing* drawing, const LinetypeRecord& record) {
  StorageList* list = List(drawing, kListLinetype);
  auto* stored = static_cast<StoredRecord<LinetypeRecord>*>(ToolkitAlloc(sizeof(StoredRecord<LinetypeRecord>)));
  if (!stored) return FailOutOfMemory(kErrNoMemoryLinetype);
  stored->links = ListNode{};
  ToolkitMemCopy(&stored->record, &record, sizeof record);
  ListNode* node = &stored->links;
  // HandleIndexInsert gives 1 when the handle was entered and 2 when it was already present; other
  // results are reported as a refusal. Nothing is linked yet, so freeing the record is enough to
  // undo the work.
  const i16 entered = HandleIndexInsert(&drawing->index, record.handle, node);
  if (entered != 1) {
    ToolkitFree(stored);
    if (entered == 2) return Fail(kErrHandlePresent, "a linetype's handle is already in the drawing");
    gToolkitContext->error = kErrHandleRefused;
    return 0;
  }
  // BYBLOCK and BYLAYER stay after every other linetype.
  ListNode* byBlock = nullptr;
  // For example, adding DASHED to CONTINUOUS, BYBLOCK, BYLAYER stops at BYBLOCK and gives
  // CONTINUOUS, DASHED, BYBLOCK, BYLAYER. The names are matched in exact capitals, so "ByBlock"
  // would count as an ordinary linetype.
  if (!IsSpecialLinetype(record.name))
    for (ListNode* at = ListFirst(list); at && !byBlock; at = at->next)
      if (std::strcmp(RecordOf<LinetypeRecord>(at)->name, "BYBLOCK") == 0) byBlock = at;
  const i32 linked = byBlock ? ListInsertChainBefore(list, byBlock, node) : ListInsertChainLast(list, node);
  if (linked != 1) {
    // The index already points at this record, so its entry has to go too, or a later look-up
    // would reach freed memory.
    HandleIndexDelete(&drawing->index, record.handle);
    ToolkitFree(stored);
    return 0;
  }
  return 1;
}

// Layers and entities that still name the linetype are not looked for; the caller must have dealt
// with them.
i16 DeleteLinetype(Drawing* drawing, const Handle& handle) {
  return DeleteRecord(
      drawing, List(drawing, kListLinetype), handle, kErrLinetypeTableEmpty, kErrLinetypeMissing,
      [](ListNode* node) { return RecordOf<LinetypeRecord>(node)->handle; },
      [](Drawing*, ListNode* node) {
        TempStreamFree(RecordOf<LinetypeRecord>(node)->xdata);
        TempStreamFree(RecordOf<LinetypeRecord>(node)->reactors);
      });
}

i16 DeleteBlockHeader(Drawing* drawing, const Handle& handle) {
  return DeleteRecord(
      drawing, List(drawing, kListBlock), handle, kErrBlockHeaderTableEmpty, kErrBlockHeaderMissing,
      [](ListNode* node) { return BlockHeaderOf(node)->header.handle; },
      [](Drawing* owner, ListNode* node) {
        TempStreamFree(BlockHeaderOf(node)->extra.xdata);
        TempStreamFree(BlockHeaderOf(node)->header.reactors);
        // Needs the drawing as well as the node, because each entity's index entry goes and a
        // layout pointer may have to be cleared.
        FreeBlockEntities(owner, BlockHeaderOf(node)->extra.entities);
      });
}

i16 AddClass(Drawing* drawing, const char* dxfName, const char* className, const char* applicationName,
             u16 proxyFlags, u16 itemClassId, u16 wasProxy) {
  // An existing class is left as it is, flags included. The 1 says only that it is there and must
  // not be taken for its number.
  for (ListNode* node = ListFirst(List(drawing, kListClass)); node; node = node->next)
    if (std::strcmp(RecordOf<ClassRecord>(node)->recordName, dxfName) == 0) return 1;
  ClassRecord record{};
  record.number = NextClassNumber(drawing);
  // A name too long for its buffer is cut short and still null-terminated.
  std::snprintf(record.recordName, sizeof record.recordName, "%s", dxfName);
  std::snprintf(record.className, sizeof record.className, "%s", className);
  std::snprintf(record.applicationName, sizeof record.applicationName, "%s", applicationName);
  record.proxyFlags = i16(proxyFlags);
  record.itemClassId = i16(itemClassId);
  record.wasProxy = i16(wasProxy);
  return AddClassRecord(drawing, record) ? record.number : 0;
}

i16 AddClassRecord(Drawing* drawing, const ClassRecord& record) {
  // Entity packing and freeing recognise class entities by the numbers noted here, so a known
  // class put in the list without this call would be handled as a generic one.
  ClassNameToNumber(drawing, record.recordName, u16(record.number));
  const StoredRecord<ClassRecord> stored{{}, record};
  return StoreRecord(&stored, sizeof stored, List(drawing, kListClass), kAtEnd, nullptr) ? 1 : 0;
}

// Gaps are not filled: with classes 500 and 503 the next number is 504.
i16 NextClassNumber(const Drawing* drawing) {
  i16 largest = 0;
  for (ListNode* node = ListFirst(List(drawing, kListClass)); node; node = node->next)
    if (RecordOf<ClassRecord>(node)->number > largest) largest = RecordOf<ClassRecord>(node)->number;
  return ListCount(List(drawing, kListClass)) == 0 ? i16(kFirstClassNumber) : i16(largest + 1);
}

// Makes the two objects but does not touch the block header. AppendBlockReference looks for the
// dictionary through the header's xdict, and only when flag 4 is set, so the caller has to see to
// both.
i16 BuildBlockReferenceLists(Drawing* drawing, const Handle& dictionary, const Handle& idBuffer) {
  // The dictionary, with one entry "ACAD_BLKREFS" naming the IDBUFFER.
  ObjectHeader header{};
  ObjectData data{};
  header.type = kObjectDictionary;
  ObjectRecordDefaults(drawing, &header, &data);
  // Set after ObjectRecordDefaults, as are the streams, so that the defaults cannot overwrite
  // them.
  header.handle = dictionary;
  data.dictionary.entries = TempStreamNew();
  // A stream that cannot be made or opened leaves writer null and written false, so the single
  // test below covers each of these failures.
  TempStream* writer = data.dictionary.entries ? TempStreamOpenWrite(data.dictionary.entries) : nullptr;
  DictionaryEntry entry{};
  std::strcpy(entry.name, "ACAD_BLKREFS");
  entry.handle = idBuffer;
  const bool written = writer && WriteDictionaryEntry(writer, entry);
  TempStreamCloseWrite(writer);
  data.dictionary.count = 1;
  if (!written || !AddObject(drawing, header, data)) {
    // Until AddObject succeeds the entries stream belongs to this function, which must free it.
    TempStreamFree(data.dictionary.entries);
    return 0;
  }
  // The IDBUFFER: no handles yet, the dictionary its one reactor.
  ObjectHeader buffer{};
  ObjectData ids{};
  // IDBUFFER is a class, so its type code is a number of this drawing and not a constant like
  // kObjectDictionary.
  buffer.type = IdBufferClassNumber(drawing);
  ObjectRecordDefaults(drawing, &buffer, &ids);
  buffer.handle = idBuffer;
  ids.idBuffer.handles = TempStreamNew();
  buffer.reactors = TempStreamNew();
  TempStream* reactors = buffer.reactors ? TempStreamOpenWrite(buffer.reactors) : nullptr;
  const bool reacted = reactors && TempStreamWriteHandle(reactors, dictionary);
  TempStreamCloseWrite(reactors);
  // Must match the number of handles written to the reactors stream, here the dictionary's alone.
  buffer.reactorCount = 1;
  if (!ids.idBuffer.handles || !reacted || !AddObject(drawing, buffer, ids)) {
    TempStreamFree(ids.idBuffer.handles);
    TempStreamFree(buffer.reactors);
    // The dictionary is already stored at this point; leaving it would keep an entry that names an
    // IDBUFFER which does not exist.
    DeleteObjectByHandle(drawing, dictionary);
    return 0;
  }
  return 1;
}

void ClassNameToNumber(Drawing* drawing, const char* dxfName, u16 number) {
  for (const KnownClassName& known : kKnownClassNames) {
    if (std::strcmp(known.name, dxfName) == 0) {
      // A later class of the same name replaces the number noted earlier; a name not in the table
      // changes nothing.
      drawing->classNumbers[known.known] = i16(number);
      return;
    }
  }
}

}  // namespace toolkit
