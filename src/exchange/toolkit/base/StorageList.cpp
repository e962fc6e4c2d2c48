/*
 * Keeps records in doubly linked heap nodes, each holding its links and its bytes in one block.
 * Chain insertions end in ListInsertChainAfter and unlinking ends in ListUnlinkRange, so the
 * count, both ends and the neighbours' links are settled there; ListAppendNode does the same for a
 * single node. The storing functions copy the record first, then link the copy, and undo their
 * steps when one is refused. Reading goes through the list's one cursor, which FetchChunk moves
 * on.
 */
#include "StorageList.h"

#include <new>

#include "HandleIndex.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"

namespace toolkit {
namespace {

bool Owns(const StorageList* list, const ListNode* node) { return node && node->owner == list; }

// Links a new single node by the position code; false when it cannot be linked (nothing
// changed). Codes other than the three leave the node unlinked, as asked.
bool LinkByPosition(StorageList* list, ListNode* node, u16 position, ListNode* before) {
  // The insert functions count a chain by following next, and the copied record's first bytes lie
  // over this link, so it is cleared to make the node a chain of one.
  node->next = nullptr;
  switch (position) {
    case kAtFront:
      return ListInsertChainFirst(list, node) == 1;
    case kAtEnd:
      return ListInsertChainLast(list, node) == 1;
    case kBeforeNode:
      return ListInsertChainBefore(list, before, node) == 1;
    default:
      return true;
  }
}

// A new node holding a copy of the record; null (kErrNoMemoryRecord) when memory runs out.
ListNode* CopyIntoNode(const void* record, u16 byteCount) {
  auto* stored = static_cast<ListNode*>(ToolkitAlloc(byteCount));
  if (!stored) {
    FailOutOfMemory(kErrNoMemoryRecord);
    return nullptr;
  }
  ToolkitMemCopy(stored, record, byteCount);
  return stored;
}

}  // namespace

StorageList* ListNew() {
  void* block = ToolkitAlloc(sizeof(StorageList));
  if (!block) {
    FailOutOfMemory(kErrNoMemoryList);
    return nullptr;
  }
  return new (block) StorageList{};
}

i32 ListCount(const StorageList* list) { return list ? list->count : 0; }
ListNode* ListFirst(const StorageList* list) { return list ? list->first : nullptr; }
ListNode* ListLast(const StorageList* list) { return list ? list->last : nullptr; }
ListNode* ListCurrentData(const StorageList* list) { return list ? list->cursor : nullptr; }

// An empty list has a null first node, which ListAdvance accepts, so rewinding it answers 0 and
// leaves the cursor null.
i32 ListRewind(StorageList* list) { return list ? ListAdvance(list, list->first) : kForeignNode; }

i32 ListAdvance(StorageList* list, ListNode* node) {
  if (!list || (node && node->owner != list)) return kForeignNode;
  list->cursor = node;
  return 0;
}

i32 ListAppendNode(StorageList* list, ListNode* node) {
  if (!list) return -1;
  if (!node) return 0;
  node->owner = list;
  node->next = nullptr;
  node->previous = list->last;
  if (list->last)
    list->last->next = node;
  else
    list->first = list->cursor = node;
  list->last = node;
  ++list->count;
  return 1;
}

i32 ListInsertChainAfter(StorageList* list, ListNode* position, ListNode* chain) {
  if (!list) return -1;
  if (position && position->owner != list) return -2;
  if (!chain) return 0;
  i32 inserted = 0;
  ListNode* tail = chain;
  // This walk claims the nodes, counts them and finds the tail. Only the head's previous and the
  // tail's next are set below, so the links inside the chain must already be right in both
  // directions.
  for (ListNode* node = chain; node; node = node->next) {
    node->owner = list;
    tail = node;
    ++inserted;
  }
  list->count += inserted;
  if (!list->first) {
    chain->previous = nullptr;
    tail->next = nullptr;
    list->first = list->cursor = chain;
    list->last = tail;
  } else if (position) {
    // With A, B in the list and X, Y inserted after A: X points back to A, Y on to B, B back to Y,
    // and A on to X last, because position->next is still needed until then.
    chain->previous = position;
    tail->next = position->next;
    if (position->next)
      position->next->previous = tail;
    else
      list->last = tail;
    position->next = chain;
  } else {
    chain->previous = nullptr;
    tail->next = list->first;
    list->first->previous = tail;
    list->first = chain;
  }
  return inserted;
}

i32 ListInsertChainFirst(StorageList* list, ListNode* chain) { return ListInsertChainAfter(list, nullptr, chain); }

i32 ListInsertChainLast(StorageList* list, ListNode* chain) {
  return list ? ListInsertChainAfter(list, list->last, chain) : -1;
}

i32 ListInsertChainBeforeCurrent(StorageList* list, ListNode* chain) {
  if (!list || !list->cursor) return -1;
  return ListInsertChainBefore(list, list->cursor, chain);
}

i32 ListInsertChainBefore(StorageList* list, ListNode* node, ListNode* chain) {
  if (!list || !node) return -1;
  if (node->owner != list) return -2;
  // The first node has no previous one, and a null position means the front, which is just the
  // place before it.
  return ListInsertChainAfter(list, node->previous, chain);
}

ListNode* ListUnlinkRange(StorageList* list, ListNode* first, ListNode* last) {
  if (!list || !first || !last || !list->first || !Owns(list, first) || !Owns(list, last)) return nullptr;
  // The range is counted before anything changes: a last node that does not follow the first
  // leaves the list as it was.
  i32 count = 1;
  ListNode* node = first;
  while (node != last) {
    node = node->next;
    if (!node) return nullptr;
    ++count;
  }
  // For B to C out of A, B, C, D the count drops by 2 and A and D are joined; a missing neighbour
  // means the range touched an end, so the list's first or last moves instead.
  list->count -= count;
  ListNode* before = first->previous;
  ListNode* after = last->next;
  if (before)
    before->next = after;
  else
    list->first = after;
  if (after)
    after->previous = before;
  else
    list->last = before;
  if (!list->first) list->cursor = nullptr;
  first->previous = nullptr;
  last->next = nullptr;
  return first;
}

ListNode* ListUnlinkNode(StorageList* list, ListNode* node) { return ListUnlinkRange(list, node, node); }

ListNode* ListUnlinkLast(StorageList* list) { return list ? ListUnlinkRange(list, list->last, list->last) : nullptr; }

i32 ListFreeNodes(StorageList* list) {
  if (!list || !list->first) return 0;
  // The whole chain is unlinked first, so the list is already empty and consistent while its nodes
  // are freed.
  ListNode* node = ListUnlinkRange(list, list->first, list->last);
  while (node) {
    ListNode* next = node->next;
    ToolkitFree(node);
    node = next;
  }
  return 0;
}

i32 ListFree(StorageList* list) {
  ListFreeNodes(list);
  ToolkitFree(list);
  return 0;
}

ListNode* StoreChunk(const void* data, u16 count, StorageList* list) {
  void* block = ToolkitAlloc(u32(sizeof(ListNode)) + count);
  if (!block) {
    FailOutOfMemory(kErrNoMemoryChunk);
    return nullptr;
  }
  auto* node = new (block) ListNode{};
  ToolkitMemCopy(NodeData(node), data, count);
  if (ListAppendNode(list, node) != 1) {
    ToolkitFree(node);
    return nullptr;
  }
  return node;
}

i16 FetchChunk(StorageList* list, void* destination, u32 count) {
  if (!list || !list->cursor) return 0;
  ListNode* node = list->cursor;
  // A node does not record its size, so count must not exceed the bytes stored in it.
  ToolkitMemCopy(destination, NodeData(node), u16(count));
  list->cursor = node->next;
  return 1;
}

ListNode* StoreRecord(const void* record, u16 byteCount, StorageList* list, u16 position, ListNode* node) {
  // The links are written over the start of the copy, so a smaller block could not hold them. This
  // refusal sets no error number.
  if (byteCount < sizeof(ListNode)) return nullptr;
  ListNode* stored = CopyIntoNode(record, byteCount);
  if (!stored) return nullptr;
  if (!LinkByPosition(list, stored, position, node)) {
    ToolkitFree(stored);
    return nullptr;
  }
  return stored;
}

ListNode* StoreTableRecord(const Handle& handle, HandleIndex* index, const void* record, u16 byteCount,
                           StorageList* list, u16 position, ListNode* node) {
  if (handle == gToolkitContext->nullHandle) {
    Fail(kErrNullHandle, "a table record has the null handle");
    return nullptr;
  }
  if (byteCount < sizeof(ListNode)) return nullptr;
  ListNode* stored = CopyIntoNode(record, byteCount);
  if (!stored) return nullptr;
  // The index is given the copy's address, so the copy has to exist first. The answer 1 means
  // entered, and 2 is reported as a handle already present.
  const i16 entered = HandleIndexInsert(index, handle, stored);
  if (entered != 1) {
    ToolkitFree(stored);
    if (entered == 2) {
      NoteHandleInErrorDetail(handle);
      Fail(kErrHandlePresent, "a table record's handle is already in the drawing");
    } else {
      gToolkitContext->error = kErrHandleRefused;
    }
    return nullptr;
  }
  if (!LinkByPosition(list, stored, position, node)) {
    // The entry goes before the node, so that the index is not left with the address of freed
    // memory.
    HandleIndexDelete(index, handle);
    ToolkitFree(stored);
    return nullptr;
  }
  return stored;
}

}  // namespace toolkit
