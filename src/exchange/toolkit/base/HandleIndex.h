// The HandleIndex: a drawing's B-tree from each record's Handle to the StorageList node that
// holds the record, so that any record is reached by handle without walking its list. Order 11:
// every node but the root holds 11 to 22 entries, the root 1 to 22. A Handle is entered once.
// Nodes are read and written in place (the drawing keeps no cache of node images). A leaf's
// block ends after its entries: leaves are nearly all of the nodes, and their children would
// all be null. A leaf made by a split holds the lower half in a block with room for only
// kSmallLeafEntries (the higher half keeps the full block): handles come mostly in rising
// order, so nearly every leaf keeps its half for good, and a loaded drawing's index takes about
// half the memory. A small leaf that must take more grows into a full block first.
#pragma once

#include <cstdint>

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct ListNode;

inline constexpr int kIndexOrder = 11;
inline constexpr int kIndexMaxEntries = 2 * kIndexOrder;
inline constexpr int kSmallLeafEntries = kIndexOrder + 1;

struct IndexEntry {
  std::uint64_t key;  // the Handle as a number (HandleValue)
  ListNode* value;
};

// A leaf's whole block, and the first part of an inner node's.
struct IndexNode {
  i16 count;
  i16 leaf;                                     // 0 inner; a leaf, no children follow: 1 room for
                                                // kIndexMaxEntries, 2 for kSmallLeafEntries
  IndexEntry entries[kIndexMaxEntries];         // sorted, no two alike
};
struct IndexInnerNode : IndexNode {
  IndexNode* children[kIndexMaxEntries + 1];    // none null
};
// The children of an inner node (a leaf has none).
inline IndexNode** IndexChildren(IndexNode* node) { return static_cast<IndexInnerNode*>(node)->children; }
inline IndexNode* const* IndexChildren(const IndexNode* node) {
  return static_cast<const IndexInnerNode*>(node)->children;
}

// The index fields of a drawing.
struct HandleIndex {
  IndexNode* root;  // null while empty
};

void HandleIndexInit(HandleIndex* index);
// 1 entered; 2 already present (kErrIndexDuplicate, the Handle's halves in the error detail;
// nothing changes); 0 out of memory for a split or a new root (kErrIndexNoMemoryInsert, the
// error callback given kReasonOutOfMemory; nothing changes).
i16 HandleIndexInsert(HandleIndex* index, const Handle& handle, ListNode* value);
// The node stored for the Handle, or null.
ListNode* HandleIndexLookup(const HandleIndex* index, const Handle& handle);
// 1 removed; 4 not present; 5 out of memory for the deletion's work area (kErrIndexNoMemoryDelete;
// nothing changes).
i16 HandleIndexDelete(HandleIndex* index, const Handle& handle);
// Frees every node (children before their parent); the index is empty afterwards.
void HandleIndexFreeTree(HandleIndex* index);

}  // namespace toolkit
