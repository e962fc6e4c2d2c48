// The entities of a drawing live in entity lists: one StorageList per block definition (its
// block header keeps it), of which those of "*MODEL_SPACE" and "*PAPER_SPACE" are also held by
// the Drawing. Callers hand an entity over as an EntityHeader and an EntityData and get it back
// in the same form; in between each entity is packed into one node: header items at their
// defaults are left out, Handles keep only their significant bytes, and only the leading part of
// the data its type uses is kept, texts packed end to end. A plain 2D polyline vertex keeps 16
// data bytes. The streams an entity's records point to belong to the stored entity: a caller
// that reads an entity gets the pointers, not copies.
#pragma once

#include "EntityRecords.h"
#include "StorageList.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;

// A viewport-entity reference: a paper-space VIEWPORT's node and Handle, and the word the
// loader keeps its file position in.
struct ViewportEntityRef {
  ListNode links;
  i32 filePosition;
  ListNode* entity;
  Handle handle;
};

// The bytes of EntityData a type keeps (texts counted to their terminators); class codes by
// the drawing's class numbers.
u16 EntityDataLength(const Drawing* drawing, const EntityHeader& header, const EntityData& data);

// The entity list of the block with that Handle; null with kErrBlockWithoutEntities when no
// block header has it. The block-header cursor is left where it was.
StorageList* GetBlockEntityList(Drawing* drawing, const Handle& block);
// The number of entities of the block; 0 when there is no such block.
i32 CountBlockEntities(Drawing* drawing, const Handle& block);
// Cursor to the first entity; 1, or 0 for a null list.
i16 RewindEntityList(StorageList* list);
// Unpacks the entity at the cursor and moves on; 1, or 0 at the end.
i16 GetNextEntity(StorageList* list, EntityHeader* header, EntityData* data);
// The entity with the Handle, when it is in this list (the cursor is then after it); 0 otherwise.
i16 GetEntityByHandle(Drawing* drawing, StorageList* list, const Handle& handle, EntityHeader* header,
                      EntityData* data);
// Unpacks a node: missing header items take their defaults; the data bytes after the stored
// ones stay as the caller's area had them, except that a short VERTEX gets zeros after its
// stored part, a VIEWPORT an empty name, and ATTDEF and ATTRIB their packed texts back in their
// own buffers. dataStart (the stored data) and next (the node after) may be null. 1.
i16 UnpackEntity(ListNode* node, EntityHeader* header, EntityData* data, const u8** dataStart, ListNode** next);
// Packs the entity and stores it at the position (kAtEnd appends); the node, or null
// (kErrNoMemoryRecord). While the drawing keeps pending block references, an INSERT whose block
// is not in the drawing is refused with kErrEntityPacking and not stored.
ListNode* PackEntity(Drawing* drawing, StorageList* list, const EntityHeader& header, const EntityData& data,
                     u16 position, ListNode* node);
// Appends the entity and enters its Handle in the index; a paper-space VIEWPORT also gets its
// viewport-entity reference. 1, or 0: kErrHandlePresent (the Handle in the error detail) or
// kErrHandleRefused, the list as it was (the entity's streams stay the caller's).
i16 AddEntity(Drawing* drawing, StorageList* list, const EntityHeader& header, const EntityData& data);
// Stores a viewport-entity reference: first for identifier 1, last otherwise; 1 or 0.
i16 AddViewportEntityRef(Drawing* drawing, const Handle& handle, ListNode* node, u16 identifier);
// Frees the entity's streams that are not null, and clears their pointers; 1.
i16 FreeEntityStreams(Drawing* drawing, EntityHeader* header, EntityData* data);
// Frees the streams when asked, then unlinks and frees the node (the index is not touched); 1,
// or 0 with kErrEntityNotUnlinked.
i16 DeleteEntityNode(Drawing* drawing, StorageList* list, ListNode* node, EntityHeader* header, EntityData* data,
                     u16 freeStreams);
// Frees every entity of the list with its streams; the list stays, empty.
void FreeEntityList(Drawing* drawing, StorageList* list);
// Adds an INSERT to the reference list of the block it inserts, when the block keeps one; 1 or 0.
i16 AppendBlockReference(Drawing* drawing, const Handle& insert, const Handle& block);

}  // namespace toolkit
