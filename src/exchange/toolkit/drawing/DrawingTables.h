// A drawing's tables: a cursor per table, kept in its list and lasting between calls, with
// Rewind, GetNext, Find and Count operations, and the operations that add and delete table
// records and classes. GetNext copies the record at the cursor out and moves on (0 at the end,
// the caller's record untouched). Find-by-handle refuses a Handle of another table and leaves
// the cursor after the record found; find-by-name compares names exactly and restores the
// cursor. A caller that walks a table must not interleave another walk of the same table but
// through find-by-name.
#pragma once

#include "StorageList.h"
#include "TableRecords.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;

// The stored form of a table record: the node links, then the record.
template <typename Record>
struct StoredRecord {
  ListNode links;
  Record record;
};
// A block header keeps fields of its own after the public part.
struct StoredBlockHeader {
  ListNode links;
  BlockHeader header;
  BlockHeaderExtra extra;
};

// The record of a stored node.
template <typename Record>
Record* RecordOf(ListNode* node) {
  return &reinterpret_cast<StoredRecord<Record>*>(node)->record;
}
inline StoredBlockHeader* BlockHeaderOf(ListNode* node) { return reinterpret_cast<StoredBlockHeader*>(node); }

i16 RewindLayers(Drawing* drawing);
i16 GetNextLayer(Drawing* drawing, LayerRecord* record);
i16 FindLayerByHandle(Drawing* drawing, const Handle& handle, LayerRecord* record);
i16 FindLayerByName(Drawing* drawing, const char* name, Handle* handle);
i32 CountLayers(const Drawing* drawing);

i16 RewindBlockHeaders(Drawing* drawing);
// Also leaves the node of the record in the context (the loader updates its own fields there).
i16 GetNextBlockHeader(Drawing* drawing, BlockHeader* record);
i16 FindBlockHeaderByHandle(Drawing* drawing, const Handle& handle, BlockHeader* record);
i16 FindBlockHeaderByName(Drawing* drawing, const char* name, Handle* handle);
i32 CountBlockHeaders(const Drawing* drawing);

i16 RewindLinetypes(Drawing* drawing);
i16 GetNextLinetype(Drawing* drawing, LinetypeRecord* record);
i16 FindLinetypeByHandle(Drawing* drawing, const Handle& handle, LinetypeRecord* record);
i16 FindLinetypeByName(Drawing* drawing, const char* name, Handle* handle);
i32 CountLinetypes(const Drawing* drawing);

i16 RewindAppIds(Drawing* drawing);
i16 GetNextAppId(Drawing* drawing, AppIdRecord* record);
i16 FindAppIdByName(Drawing* drawing, const char* name, Handle* handle);
i32 CountAppIds(const Drawing* drawing);

i16 RewindDimStyles(Drawing* drawing);
i16 GetNextDimStyle(Drawing* drawing, DimStyleRecord* record);
i16 FindDimStyleByHandle(Drawing* drawing, const Handle& handle, DimStyleRecord* record);
i32 CountDimStyles(const Drawing* drawing);

i16 RewindTextStyles(Drawing* drawing);
i16 GetNextTextStyle(Drawing* drawing, TextStyleRecord* record);
i32 CountTextStyles(const Drawing* drawing);

i16 RewindUcss(Drawing* drawing);
i16 GetNextUcs(Drawing* drawing, UcsRecord* record);
i32 CountUcss(const Drawing* drawing);

i16 ClassListRewind(Drawing* drawing);
i16 ClassListNext(Drawing* drawing, ClassRecord* record);
i32 ClassListCount(const Drawing* drawing);

// Stores the layer at the end of LAYER under its Handle (StoreTableRecord); 1 or 0.
i16 AddLayerRecord(Drawing* drawing, const LayerRecord& record);
// Stores the UCS at the end of UCS under its Handle; 1 or 0.
i16 AddUcsRecord(Drawing* drawing, const UcsRecord& record);
// Stores the linetype under its Handle: "BYBLOCK" and "BYLAYER" at the end, any other before the
// first "BYBLOCK" (or at the end without one), so that those two stay last. 1, or 0:
// kErrNoMemoryLinetype, kErrHandlePresent (the Handle in the error detail), kErrHandleRefused.
i16 AddLinetypeRecord(Drawing* drawing, const LinetypeRecord& record);
// Removes the record with the Handle, with its extended data and reactors, and its index entry
// (a block header also its entity list with every entity and their index entries; a layout's
// list is the drawing's no more); 1, or 0: kErrLinetypeTableEmpty / kErrBlockHeaderTableEmpty,
// kErrLinetypeMissing / kErrBlockHeaderMissing (nothing changed).
i16 DeleteLinetype(Drawing* drawing, const Handle& handle);
i16 DeleteBlockHeader(Drawing* drawing, const Handle& handle);

// Declares a class unless one of that DXF name exists (then 1): numbered NextClassNumber, the
// flags going to its groups 90, 281 and 280. The new number, or 0 when it cannot be stored.
i16 AddClass(Drawing* drawing, const char* dxfName, const char* className, const char* applicationName,
             u16 proxyFlags, u16 itemClassId, u16 wasProxy);
// Stores the class at the end of CLASS (no Handle) and notes its number when its name is one of
// the known classes; 1 or 0.
i16 AddClassRecord(Drawing* drawing, const ClassRecord& record);
// The largest class number + 1; 500 for a drawing without classes.
i16 NextClassNumber(const Drawing* drawing);
// When the name is one of the 15 known class names (compared exactly), that class's number in
// the drawing becomes `number`.
void ClassNameToNumber(Drawing* drawing, const char* dxfName, u16 number);
// Gives a block the reference list of the INSERTs of it: a dictionary with the Handle holding
// the entry "ACAD_BLKREFS" for an IDBUFFER with the other Handle; 1 or 0.
i16 BuildBlockReferenceLists(Drawing* drawing, const Handle& dictionary, const Handle& idBuffer);

}  // namespace toolkit
