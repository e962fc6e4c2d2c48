// Record storage: every record a drawing holds (table records, entities, objects, classes) and
// every chunk of a TempStream lives in a StorageList, a doubly linked list of single heap nodes.
// A node begins with the three node links (ListNode) and goes on with the record's own bytes; a
// record to be stored begins with room for the links, zeroed. The list keeps a cursor, so the
// table and entity walks need no iterator. StoreRecord and StoreTableRecord are the only ways
// records enter a list; the second also enters the record's Handle in the drawing's HandleIndex.
//
// Failures store their number in the context (ToolkitErrors.h); running out of memory also
// calls the error callback with kReasonOutOfMemory.
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct StorageList;
struct HandleIndex;

struct ListNode {
  ListNode* next;       // null for the last node
  ListNode* previous;   // null for the first node
  StorageList* owner;   // the list the node belongs to
};

struct StorageList {
  i32 count;
  ListNode* first;
  ListNode* cursor;     // null after the last node
  ListNode* last;
};

// The record bytes of a node.
inline u8* NodeData(ListNode* node) { return reinterpret_cast<u8*>(node + 1); }

// Where StoreRecord, StoreTableRecord and the entity packer put a new node; any other code
// stores the record without linking it.
enum : u16 {
  kAtFront = 0xFFFF,
  kAtEnd = 0xFFFE,
  kBeforeNode = 0xFFFD,
};
// ListAdvance's answer for a null list or a node of another list.
inline constexpr i32 kForeignNode = 0xFFFF;

// A new empty list, or null (kErrNoMemoryList).
StorageList* ListNew();
i32 ListCount(const StorageList* list);  // 0 for a null list
ListNode* ListFirst(const StorageList* list);
ListNode* ListLast(const StorageList* list);
// Cursor = the first node; answers as ListAdvance.
i32 ListRewind(StorageList* list);
// The node at the cursor, null at the end; its record starts after the node links.
ListNode* ListCurrentData(const StorageList* list);
// Cursor = node (null: past the end); 0, or kForeignNode (the cursor left as it was) for a null
// list or a node of another list.
i32 ListAdvance(StorageList* list, ListNode* node);
// Links the node after the last one (in an empty list it becomes first, last and cursor); 1, 0
// for a null node, -1 for a null list.
i32 ListAppendNode(StorageList* list, ListNode* node);
// Inserts a chain (nodes linked by their next links, the last one's null) after the position
// node, or at the front without one. The cursor changes only when the list was empty. The
// number of nodes inserted; 0 for an empty chain, -1 for a null list, -2 for a position of
// another list.
i32 ListInsertChainAfter(StorageList* list, ListNode* position, ListNode* chain);
i32 ListInsertChainFirst(StorageList* list, ListNode* chain);
i32 ListInsertChainLast(StorageList* list, ListNode* chain);
// Before the cursor node (-1 when the cursor is null), or before a given node (-1 for null, -2
// for a node of another list).
i32 ListInsertChainBeforeCurrent(StorageList* list, ListNode* chain);
i32 ListInsertChainBefore(StorageList* list, ListNode* node, ListNode* chain);
// Unlinks the nodes from first to last (last reached from first by the next links) and makes
// them a chain of their own; first, or null when an argument is null, the list is empty, a node
// belongs to another list or last does not follow first. Unlinking everything clears the cursor;
// otherwise the cursor is left where it was.
ListNode* ListUnlinkRange(StorageList* list, ListNode* first, ListNode* last);
ListNode* ListUnlinkNode(StorageList* list, ListNode* node);
ListNode* ListUnlinkLast(StorageList* list);
// Unlinks and frees every node; 0.
i32 ListFreeNodes(StorageList* list);
// ListFreeNodes, then the list itself; 0.
i32 ListFree(StorageList* list);

// A node of the node links and count data bytes, appended; null (kErrNoMemoryChunk) when memory
// runs out.
ListNode* StoreChunk(const void* data, u16 count, StorageList* list);
// Copies count bytes of the cursor node's record and moves the cursor on; 1, or 0 when the
// cursor is null.
i16 FetchChunk(StorageList* list, void* destination, u32 count);
// Copies the record (byteCount bytes, the node links' room first and zeroed) into a new node
// and links it by the position code (node: the one kBeforeNode puts it before). The node, or
// null: kErrNoMemoryRecord when memory runs out; when it cannot be linked the node is freed.
ListNode* StoreRecord(const void* record, u16 byteCount, StorageList* list, u16 position, ListNode* node);
// StoreRecord with the record's Handle entered in the index. The null Handle is refused
// (kErrNullHandle) before anything is allocated; a Handle already present fails with
// kErrHandlePresent (its halves in the context's error detail), any other refusal of the index
// with kErrHandleRefused; then nothing is left stored.
ListNode* StoreTableRecord(const Handle& handle, HandleIndex* index, const void* record, u16 byteCount,
                           StorageList* list, u16 position, ListNode* node);

}  // namespace toolkit
