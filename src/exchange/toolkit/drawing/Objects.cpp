// Sections: layouts, the OBJECTS list, items, class numbers, shared operations.
#include "Objects.h"

#include <cmath>
#include <cstring>

#include "ByteReader.h"
#include "Drawing.h"
#include "DrawingTables.h"
#include "EntityRecords.h"
#include "HandleIndex.h"
#include "Refusal.h"
#include "StorageList.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"
#include "XDataStream.h"

namespace toolkit {
namespace {

// ---- Layouts ----

struct StoredObject {
  // Must stay the first member: ObjectOf turns a ListNode pointer straight into a StoredObject
  // pointer, which holds only while both share one address.
  ListNode links;
  ObjectHeader header;
  // Must stay last, because a stored node is cut off after the bytes its layout uses. Reading the
  // whole union from a stored node would run past its storage.
  ObjectData data;
};

StoredObject* ObjectOf(ListNode* node) { return reinterpret_cast<StoredObject*>(node); }

// Size of a node as stored: everything up to data, then only the layout's own bytes. A
// RASTERVARIABLES object, for example, adds 12 bytes (one i32, three i16 and padding) instead of
// the whole union.
u32 StoredSize(ObjectLayout layout) { return u32(offsetof(StoredObject, data)) + ObjectDataSize(layout); }

// The handle index is shared with the other lists of the drawing, so a hit may be a table record
// such as a dimension style. The owner test turns such a node away before it is read as a
// StoredObject.
ListNode* FindObjectNode(Drawing* drawing, const Handle& handle) {
  ListNode* node = HandleIndexLookup(&drawing->index, handle);
  return node && node->owner == drawing->lists[kListObjects] ? node : nullptr;
}

// Takes the pointer by reference so that the field itself becomes null. Other copies of the same
// record keep the old pointer.
void Release(TempStream*& stream) {
  TempStreamFree(stream);
  stream = nullptr;
}

}  // namespace

// The layout is worked out anew from the type at each use and is not stored with the object. The
// class numbers therefore have to stay as they are while objects use them; otherwise the copied
// size and the streams freed no longer match what was stored.
ObjectLayout ObjectLayoutOf(const Drawing* drawing, i16 type) {
  if (type == kObjectDictionary) return kLayoutDictionary;
  if (type == kObjectMlineStyle) return kLayoutMlineStyle;
  if (type == kObjectGroup) return kLayoutGroup;
  struct Known {
    KnownClass known;
    ObjectLayout layout;
  };
  // Searched in this order, so the first entry wins if two classes had the same number.
  static constexpr Known kOrder[] = {
      {kClassXRecord, kLayoutXRecord},           {kClassIdBuffer, kLayoutIdBuffer},
      {kClassDictionaryVar, kLayoutDictionaryVar}, {kClassImageDef, kLayoutImageDef},
      {kClassImageDefReactor, kLayoutImageDefReactor}, {kClassLayerIndex, kLayoutLayerIndex},
      {kClassObjectPtr, kLayoutObjectPtr},       {kClassRasterVariables, kLayoutRasterVariables},
      {kClassSortEntsTable, kLayoutSortEnts},     {kClassSpatialFilter, kLayoutSpatialFilter},
      {kClassSpatialIndex, kLayoutSpatialIndex},
  };
  for (const Known& known : kOrder) {
    // Zero means the drawing has no number for the class. Without the test for it, an object of
    // type 0 would match the first class that has none.
    const i16 number = drawing->classNumbers[known.known];
    if (number != 0 && number == type) return known.layout;
  }
  // Codes 499 and 100 have no case of their own and end here too, unless a class number equals
  // them.
  return kLayoutProxy;
}

u32 ObjectDataSize(ObjectLayout layout) {
  switch (layout) {
    case kLayoutDictionary: return sizeof(DictionaryData);
    case kLayoutMlineStyle: return sizeof(MlineStyleData);
    case kLayoutGroup: return sizeof(GroupData);
    case kLayoutXRecord: return sizeof(XRecordData);
    case kLayoutIdBuffer: return sizeof(IdBufferData);
    case kLayoutDictionaryVar: return sizeof(DictionaryVarData);
    case kLayoutImageDef: return sizeof(ImageDefData);
    case kLayoutImageDefReactor: return sizeof(ImageDefReactorData);
    case kLayoutLayerIndex: return sizeof(LayerIndexData);
    case kLayoutObjectPtr: return sizeof(ObjectPtrData);
    case kLayoutRasterVariables: return sizeof(RasterVariablesData);
    case kLayoutSortEnts: return sizeof(SortEntsData);
    case kLayoutSpatialFilter: return sizeof(SpatialFilterData);
    case kLayoutSpatialIndex: return sizeof(SpatialIndexData);
    case kLayoutProxy: return sizeof(ProxyObjectData);
  }
  // Reached only by a value outside the enumeration; it gets the same size as a proxy.
  return sizeof(ProxyObjectData);
}

// Object data is copied through the bytes member, which is sized by ImageDefData. These checks
// make sure that the other large layouts fit the union as well.
static_assert(sizeof(ObjectData) >= sizeof(MlineStyleData) && sizeof(ObjectData) >= sizeof(SpatialFilterData) &&
              sizeof(ObjectData) >= sizeof(DictionaryVarData));

// ---- The OBJECTS list ----

i16 RewindObjects(Drawing* drawing) { return ListRewind(drawing->lists[kListObjects]) == 0 ? 1 : 0; }

// Copies the object at the list's current position and moves on; 0 at the end. The copy holds the
// same stream pointers as the stored object, so releasing them through the copy would leave the
// stored one with dead pointers.
i16 GetNextObject(Drawing* drawing, ObjectHeader* header, ObjectData* data) {
  StorageList* list = drawing->lists[kListObjects];
  ListNode* node = ListCurrentData(list);
  if (!node) return 0;
  const StoredObject* stored = ObjectOf(node);
  *header = stored->header;
  // Only the layout's bytes are copied, since the node ends there. The rest of the caller's data
  // keeps its earlier content.
  std::memcpy(data->bytes, stored->data.bytes, ObjectDataSize(ObjectLayoutOf(drawing, stored->header.type)));
  ListAdvance(list, node->next);
  return 1;
}

i32 CountObjects(const Drawing* drawing) { return ListCount(drawing->lists[kListObjects]); }

i16 FindObjectByHandle(Drawing* drawing, const Handle& handle, ObjectHeader* header, ObjectData* data) {
  ListNode* node = FindObjectNode(drawing, handle);
  if (!node) return 0;
  // Makes the found node the current one so that GetNextObject can do the copying. The list then
  // stands after this object, so a lookup in the middle of a walk changes where the walk goes on.
  ListAdvance(drawing->lists[kListObjects], node);
  return GetNextObject(drawing, header, data);
}

// The node takes over the stream pointers of header and data, not copies of the streams. Once this
// succeeds they belong to the list, and DeleteObjectByHandle or FreeObjects releases them.
i16 AddObject(Drawing* drawing, const ObjectHeader& header, const ObjectData& data) {
  StoredObject stored{};
  stored.header = header;
  const u32 size = StoredSize(ObjectLayoutOf(drawing, header.type));
  // The difference is the layout's data size again, so no more is read from data than its type
  // uses.
  std::memcpy(stored.data.bytes, data.bytes, size - offsetof(StoredObject, data));
  return StoreTableRecord(header.handle, &drawing->index, &stored, u16(size), drawing->lists[kListObjects], kAtEnd,
                          nullptr)
             ? 1
             : 0;
}

// Overwrites the object in place, keeping its node and its position in the list. The earlier
// stream pointers are replaced and not released here, which suits a record that was read, changed
// and put back with the same streams.
i16 UpdateObject(Drawing* drawing, const ObjectHeader& header, const ObjectData& data) {
  ListNode* node = FindObjectNode(drawing, header.handle);
  // An unknown handle gives 0 without setting an error here, unlike in DeleteObjectByHandle.
  if (!node) return 0;
  StoredObject* stored = ObjectOf(node);
  // The node was allocated for the layout of its first type. A type with a larger layout, say an
  // IMAGEDEF over a dictionary, would be written past its end.
  if (stored->header.type != header.type) return Fail(kErrObjectTypeMismatch, "the stored object has another type");
  stored->header = header;
  std::memcpy(stored->data.bytes, data.bytes, ObjectDataSize(ObjectLayoutOf(drawing, header.type)));
  return 1;
}

i16 DeleteObjectByHandle(Drawing* drawing, const Handle& handle) {
  gToolkitContext->error = kErrNone;
  ListNode* node = FindObjectNode(drawing, handle);
  if (!node) return Fail(kErrObjectNotFound, "no object has the handle");
  // The streams go first, while the node that holds their pointers still exists.
  FreeObjectStreams(drawing, &ObjectOf(node)->header, &ObjectOf(node)->data);
  ListUnlinkNode(drawing->lists[kListObjects], node);
  ToolkitFree(node);
  HandleIndexDelete(&drawing->index, handle);
  return 1;
}

// The header's type chooses which union member is read, so it must be the type the data was filled
// for. Each pointer is null afterwards, but the record itself is not freed.
void FreeObjectStreams(Drawing* drawing, ObjectHeader* header, ObjectData* data) {
  Release(header->xdata);
  Release(header->reactors);
  switch (ObjectLayoutOf(drawing, header->type)) {
    case kLayoutDictionary: Release(data->dictionary.entries); break;
    case kLayoutMlineStyle: Release(data->mlineStyle.elements); break;
    case kLayoutGroup: Release(data->group.handles); break;
    case kLayoutXRecord: Release(data->xrecord.data); break;
    case kLayoutIdBuffer: Release(data->idBuffer.handles); break;
    case kLayoutImageDefReactor: Release(data->imageDefReactor.image); break;
    case kLayoutSpatialFilter: Release(data->spatialFilter.boundary); break;
    case kLayoutSortEnts:
      Release(data->sortEnts.sortHandles);
      Release(data->sortEnts.entities);
      break;
    case kLayoutLayerIndex:
      Release(data->layerIndex.entries);
      Release(data->layerIndex.indexes);
      break;
    case kLayoutSpatialIndex: Release(data->spatialIndex.bits); break;
    case kLayoutObjectPtr: Release(data->objectPtr.bits); break;
    case kLayoutProxy:
      Release(data->proxy.data);
      Release(data->proxy.identifiers);
      break;
    // IMAGEDEF, DICTIONARYVAR and RASTERVARIABLES keep their data inline and have no streams.
    default:
      break;
  }
}

void FreeObjects(Drawing* drawing) {
  StorageList* list = drawing->lists[kListObjects];
  if (!list || !list->first) return;
  // Takes the whole chain off the list at once, so the list is already empty while the nodes are
  // being freed. The list itself remains.
  ListNode* node = ListUnlinkRange(list, list->first, list->last);
  while (node) {
    // Read before the node is freed, as the link lies inside it.
    ListNode* next = node->next;
    StoredObject* stored = ObjectOf(node);
    // The index must not keep nodes that are gone.
    HandleIndexDelete(&drawing->index, stored->header.handle);
    FreeObjectStreams(drawing, &stored->header, &stored->data);
    ToolkitFree(node);
    node = next;
  }
}

// The caller sets header->type beforehand; it selects the defaults and is the one header field
// kept. Stream pointers are overwritten without being released, so this is for fresh records, not
// for ones that already own streams.
i16 ObjectRecordDefaults(Drawing* drawing, ObjectHeader* header, ObjectData* data) {
  const i16 type = header->type;
  *header = ObjectHeader{};
  header->type = type;
  switch (ObjectLayoutOf(drawing, type)) {
    case kLayoutDictionary: data->dictionary = DictionaryData{}; break;
    case kLayoutXRecord: data->xrecord = XRecordData{}; break;
    case kLayoutIdBuffer: data->idBuffer = IdBufferData{}; break;
    case kLayoutGroup:
      data->group = GroupData{};
      data->group.selectable = 1;
      break;
    case kLayoutMlineStyle:
      data->mlineStyle = MlineStyleData{};
      data->mlineStyle.fillColour = 256;
      // A quarter turn, 90 degrees, in radians.
      data->mlineStyle.startAngle = data->mlineStyle.endAngle = 1.5707963267949;
      // The count is set ahead of the content: elements is still null at this point.
      data->mlineStyle.elementCount = 2;
      break;
    case kLayoutDictionaryVar: data->dictionaryVar = DictionaryVarData{}; break;
    case kLayoutLayerIndex: data->layerIndex = LayerIndexData{}; break;
    case kLayoutSortEnts: data->sortEnts = SortEntsData{}; break;
    case kLayoutObjectPtr: data->objectPtr = ObjectPtrData{}; break;
    case kLayoutSpatialIndex: data->spatialIndex = SpatialIndexData{}; break;
    case kLayoutProxy: data->proxy = ProxyObjectData{}; break;
    // Whoever creates an IMAGEDEF_REACTOR or SPATIAL_FILTER must set its stream pointer, since
    // FreeObjectStreams will release whatever stands there.
    default:
      break;  // IMAGEDEF, IMAGEDEF_REACTOR, RASTERVARIABLES, SPATIAL_FILTER: as given
  }
  return 1;
}

// ---- Items ----

i16 ReadDictionaryEntry(TempStream* stream, DictionaryEntry* entry) {
  if (!stream) return Fail(kErrNoStreamToRead, "no stream to read a dictionary entry from");
  // A stream that has run out also gives 0, with no error set here, so a caller can read entries
  // until 0 comes back.
  if (!TempStreamRead(stream, entry->name, kEntryNameSize) || !TempStreamReadHandle(stream, &entry->handle)) return 0;
  // A name that fills all 64 bytes has no terminator of its own; its last character gives way to
  // one.
  entry->name[kEntryNameSize - 1] = 0;
  return 1;
}

i16 WriteDictionaryEntry(TempStream* stream, const DictionaryEntry& entry) {
  if (!stream) return Fail(kErrNoStreamToWrite, "no stream to write a dictionary entry to");
  // Starting from zeros keeps whatever follows the terminator in the caller's array out of the
  // stream. A longer name is cut to 63 characters, so the entry size stays fixed.
  char name[kEntryNameSize] = {};
  std::memcpy(name, entry.name, strnlen(entry.name, kEntryNameSize - 1));
  return TempStreamWrite(stream, name, kEntryNameSize) && TempStreamWriteHandle(stream, entry.handle);
}

i16 ReadHandleRefItem(TempStream* stream, HandleRef* reference) {
  if (!stream) return Fail(kErrNoStreamToRead, "no stream to read a reference from");
  u8 kind = 0;
  if (!TempStreamReadHandle(stream, &reference->handle) || !TempStreamReadByte(stream, &kind)) return 0;
  // The byte is read unsigned and stored signed: 0xFF becomes -1.
  reference->kind = i8(kind);
  return 1;
}

namespace {

enum ItemKind { kItemText, kItemPoint, kItemReal, kItemShort, kItemLong, kItemChunk, kItemHandle, kItemNone };

// The stream holds just the code in front of each value, so reader and writer must both take the
// form from here. Moving a range would make streams already written unreadable. For example, 5 is
// text, 145 a real and 340 a handle, while 20 and 148 are not stored.
ItemKind GroupItemKind(i16 code) {
  if ((code >= 1 && code <= 9) || code == 102) return kItemText;
  if (code >= 10 && code <= 19) return kItemPoint;
  if ((code >= 40 && code <= 59) || (code >= 140 && code <= 147)) return kItemReal;
  if ((code >= 60 && code <= 79) || (code >= 170 && code <= 175)) return kItemShort;
  if (code >= 90 && code <= 99) return kItemLong;
  if (code >= 310 && code <= 319) return kItemChunk;
  if (code >= 330 && code <= 369) return kItemHandle;
  return kItemNone;
}

// Written between the length of a text and its characters. ReadGroupItem consumes the byte but
// does not check its value.
constexpr u8 kTextMark = 0xC0;

}  // namespace

bool GroupItemCodeStored(i16 code) { return GroupItemKind(code) != kItemNone; }

i16 ReadGroupItem(TempStream* stream, GroupItem* item) {
  if (!stream) return Fail(kErrNoStreamToRead, "no stream to read a group item from");
  i16 code = 0;
  // Running out before a code is the ordinary end of the items and sets no error here. After the
  // code, missing bytes count as damage.
  if (!TempStreamGetShort(stream, &code)) return 0;
  item->code = code;
  item->binaryLength = 0;
  switch (GroupItemKind(code)) {
    case kItemText: {
      i16 length = 0;
      u8 mark = 0;
      // The length must stay below the buffer size to leave room for the terminator, which the
      // stream does not contain.
      if (!TempStreamGetShort(stream, &length) || length < 0 || length >= kGroupItemTextSize ||
          !TempStreamReadByte(stream, &mark))
        return Fail(kErrObjects164, "a group item's text is damaged");
      if (length > 0 && !TempStreamRead(stream, item->value.text, u16(length)))
        return Fail(kErrObjects164, "a group item's text runs past its stream");
      item->value.text[length] = 0;
      return 1;
    }
    case kItemPoint: return TempStreamGetPoint(stream, item->value.point) ? 1 : Fail(kErrObjects164, "a group item is cut short");
    case kItemReal: return TempStreamGetDouble(stream, &item->value.real) ? 1 : Fail(kErrObjects164, "a group item is cut short");
    case kItemShort: return TempStreamGetShort(stream, &item->value.word) ? 1 : Fail(kErrObjects164, "a group item is cut short");
    case kItemLong: return TempStreamGetLong(stream, &item->value.longWord) ? 1 : Fail(kErrObjects164, "a group item is cut short");
    case kItemChunk: {
      u8 length = 0;
      if (!TempStreamReadByte(stream, &length) || (length > 0 && !TempStreamRead(stream, item->value.bytes, length)))
        return Fail(kErrObjects164, "a group item's chunk runs past its stream");
      item->binaryLength = length;
      return 1;
    }
    case kItemHandle: return TempStreamReadHandle(stream, &item->value.handle) ? 1 : Fail(kErrObjects164, "a group item is cut short");
    case kItemNone: break;
  }
  // With an unknown code the length of the value is unknown too, so the reader cannot skip to the
  // next item.
  return Fail(kErrObjects164, "a group item has a code outside the stored ranges");
}

i16 WriteGroupItem(TempStream* stream, const GroupItem& item) {
  if (!stream) return Fail(kErrNoStreamToWrite, "no stream to write a group item to");
  const ItemKind kind = GroupItemKind(item.code);
  // Tested before anything is written, so a refused item leaves the stream as it was. A failure
  // after the code has been written leaves a partial item behind.
  if (kind == kItemNone) return Fail(kErrObjects165, "a group item has a code outside the stored ranges");
  if (!TempStreamPutShort(stream, item.code)) return 0;
  switch (kind) {
    case kItemText: {
      // Cut to one less than the buffer size, the longest text ReadGroupItem accepts. "AB" is
      // stored as its code, the length 2, the mark and the two characters.
      const std::size_t length = strnlen(item.value.text, kGroupItemTextSize - 1);
      return TempStreamPutShort(stream, i32(length)) && TempStreamWriteByte(stream, kTextMark) &&
                     TempStreamWrite(stream, item.value.text, i16(length))
                 ? 1
                 : 0;
    }
    case kItemPoint: return TempStreamPutPoint(stream, item.value.point);
    case kItemReal: return TempStreamPutDouble(stream, item.value.real);
    case kItemShort: return TempStreamPutShort(stream, item.value.word);
    case kItemLong: return TempStreamPutLong(stream, item.value.longWord);
    case kItemChunk: {
      // The length has to fit one byte, so a chunk of 300 bytes is stored as its first 255.
      const u8 length = u8(item.binaryLength < 255 ? item.binaryLength : 255);
      return TempStreamWriteByte(stream, length) && TempStreamWrite(stream, item.value.bytes, length) ? 1 : 0;
    }
    case kItemHandle: return TempStreamWriteHandle(stream, item.value.handle);
    case kItemNone: break;
  }
  return 0;
}

// ---- Class numbers ----

i16 HatchClassNumber(const Drawing* drawing) { return drawing->classNumbers[kClassHatch]; }
// As in ObjectLayoutOf, zero stands for a class without a number; test for it before comparing the
// result with a type.
i16 ImageClassNumber(const Drawing* drawing) { return drawing->classNumbers[kClassImage]; }
i16 LwPolylineClassNumber(const Drawing* drawing) { return drawing->classNumbers[kClassLwPolyline]; }
i16 Ole2FrameClassNumber(const Drawing* drawing) { return drawing->classNumbers[kClassOle2Frame]; }
i16 XRecordClassNumber(const Drawing* drawing) { return drawing->classNumbers[kClassXRecord]; }
i16 IdBufferClassNumber(const Drawing* drawing) { return drawing->classNumbers[kClassIdBuffer]; }
i16 SortEntsTableClassNumber(const Drawing* drawing) { return drawing->classNumbers[kClassSortEntsTable]; }
i16 DictionaryVarClassNumber(const Drawing* drawing) { return drawing->classNumbers[kClassDictionaryVar]; }
i16 ImageDefClassNumber(const Drawing* drawing) { return drawing->classNumbers[kClassImageDef]; }
i16 ImageDefReactorClassNumber(const Drawing* drawing) { return drawing->classNumbers[kClassImageDefReactor]; }
i16 RasterVariablesClassNumber(const Drawing* drawing) { return drawing->classNumbers[kClassRasterVariables]; }
i16 SpatialFilterClassNumber(const Drawing* drawing) { return drawing->classNumbers[kClassSpatialFilter]; }
i16 LayerIndexClassNumber(const Drawing* drawing) { return drawing->classNumbers[kClassLayerIndex]; }
i16 SpatialIndexClassNumber(const Drawing* drawing) { return drawing->classNumbers[kClassSpatialIndex]; }
i16 ObjectPtrClassNumber(const Drawing* drawing) { return drawing->classNumbers[kClassObjectPtr]; }

// ---- Shared operations ----

i16 DimArrowCode(const char* name, u16* code) {
  // The place in this table is the code, so the order is fixed. The comparison is case-sensitive:
  // "_DOT" gives 3, "_dot" gives 8, as does any name not listed.
  static constexpr const char* kArrows[] = {"", "_CLOSED", "_OPEN", "_DOT", "_ORIGIN", "_OPEN90", "_NONE", "_OBLIQUE"};
  u16 found = 8;
  for (u16 i = 0; i < 8; ++i)
    if (std::strcmp(name, kArrows[i]) == 0) found = i;
  *code = found;
  return i16(found);
}

namespace {

// The code is taken from the name after it has been cut to fit, so the two fields agree.
void SetArrow(DimOverrides* result, const char* name) {
  const std::size_t length = strnlen(name, sizeof result->arrowName - 1);
  std::memcpy(result->arrowName, name, length);
  result->arrowName[length] = 0;
  u16 code = 0;
  DimArrowCode(result->arrowName, &code);
  result->arrowCode = i16(code);
}

}  // namespace

// Works in three layers: fixed defaults, then the values of the dimension style, then overrides
// from the entity's extended data under "ACAD". It returns 0 with only the defaults when dimStyle
// is not the handle of a stored style, and 1 otherwise, with or without overrides.
i16 ReadDimStyleOverrides(Drawing* drawing, const EntityHeader& header, DimOverrides* result, const Handle& dimStyle) {
  *result = DimOverrides{1.0, 0.09, 0.09, 0, 0, {}, 0};
  ListNode* node = HandleIndexLookup(&drawing->index, dimStyle);
  if (!node || node->owner != drawing->lists[kListDimStyle]) return 0;
  const DimStyleRecord& style = *RecordOf<DimStyleRecord>(node);
  result->dimasz = style.dimasz;
  result->dimgap = style.dimgap;
  result->dimtad = style.dimtad;
  result->dimclrd = style.dimclrd;
  // A scale of 0 in the style is not taken over; the result stays at 1.0.
  if (style.dimscale != 0.0) result->dimscale = style.dimscale;
  if (style.dimsah) SetArrow(result, style.dimblk1);
  Handle acad{};
  if (!header.xdata || !FindAppIdByName(drawing, "ACAD", &acad)) return 1;
  TempStream* reader = TempStreamOpenRead(header.xdata);
  if (!reader) return 1;
  bool ours = false, inList = false, sahOverridden = false;
  i16 sah = 0;
  char arrow[40] = {};
  bool arrowGiven = false;
  XDataGroup group{}, value{};
  while (ReadXDataGroup(reader, &group)) {
    if (group.code == 1001) {
      // A 1001 group opens the data of one application, named by handle. It also ends a list left
      // open by the application before it.
      ours = group.value.handle == acad;
      inList = false;
      continue;
    }
    if (!ours) continue;
    if (!inList) {
      // Overrides count only after the text "DSTYLE". The opening brace that follows arrives as a
      // 1002 group and is passed over; a closing one ends the list.
      inList = group.code == 1000 && std::strcmp(group.value.text, "DSTYLE") == 0;
      continue;
    }
    if (group.code == 1002) {
      if (group.value.text[0] == '}') inList = false;
      continue;
    }
    if (group.code != 1070) continue;
    const i16 code = group.value.word;
    // An override is a pair: a 1070 group with the variable's code, then its value. Reading the
    // value here keeps a 1070 value from being taken for the next code. The break leaves the loop,
    // so the reader is still closed below.
    if (!ReadXDataGroup(reader, &value)) break;
    switch (code) {
      // A value whose group code does not suit the variable is consumed but ignored.
      case 40: if (value.code == 1040) result->dimscale = value.value.real; break;
      case 41: if (value.code == 1040) result->dimasz = value.value.real; break;
      case 147: if (value.code == 1040) result->dimgap = value.value.real; break;
      case 77: if (value.code == 1070) result->dimtad = value.value.word; break;
      case 176: if (value.code == 1070) result->dimclrd = value.value.word; break;
      case 173:
        if (value.code == 1070) {
          sahOverridden = true;
          sah = value.value.word;
        }
        break;
      case 7:
        if (value.code == 1000) {
          std::memcpy(arrow, value.value.text, strnlen(value.value.text, sizeof arrow - 1));
          arrowGiven = true;
        }
        break;
      default:
        break;
    }
  }
  TempStreamCloseRead(reader);
  // Decided after the loop because groups 173 and 7 may come in either order. An overriding 173
  // takes precedence over the style's dimsah: "_DOT" with 173 at 1 gives arrow code 3, with 173 at
  // 0 the name is not used, and without 173 dimsah decides.
  if (arrowGiven && ((sahOverridden && sah != 0) || (!sahOverridden && style.dimsah))) SetArrow(result, arrow);
  return 1;
}

// Folds only a to z; other bytes compare by their unsigned value, so those above 127 come after
// ASCII. The result is unsigned, so "less" is 0xFFFF, not a negative number.
u16 CompareCharNoCase(char a, char b) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
  const unsigned char x = static_cast<unsigned char>(upper(a)), y = static_cast<unsigned char>(upper(b));
  return x == y ? 0 : x > y ? 1 : 0xFFFF;
}

int CompareNameNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (CompareCharNoCase(*a, *b) != 0) return static_cast<unsigned char>(*a) > static_cast<unsigned char>(*b) ? 1 : -1;
    // Reached only when the characters match, so 0 here means both names ended together. "AB"
    // against "abc" differs at the terminator and gives -1.
    if (*a == 0) return 0;
  }
}

// The parameter t belongs to the point (cos t, ratio * sin t), and the result is the direction to
// it. With ratio 0.5, a parameter of 45 degrees gives about 26.57 degrees. Arguments and results
// are in radians, and atan2 keeps the quadrant but returns values from -pi to pi, so 270 degrees
// comes back as -90.
double EllipseParamToAngle(double parameter, double ratio) { return std::atan2(ratio * std::sin(parameter), std::cos(parameter)); }
double EllipseAngleToParam(double angle, double ratio) { return std::atan2(std::sin(angle), ratio * std::cos(angle)); }

}  // namespace toolkit
