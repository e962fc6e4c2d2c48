#include "HandleIndex.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

#include "Refusal.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"

namespace toolkit {
namespace {

// Deeper than any index of 2^31 entries can grow.
constexpr int kMaxDepth = 32;

int Minimum(bool isRoot) { return isRoot ? 1 : kIndexOrder; }
// The kinds of node, as their leaf field holds them.
enum : i16 { kInner = 0, kFullLeaf = 1, kSmallLeaf = 2 };

bool IsLeaf(const IndexNode* node) { return node->leaf != kInner; }
IndexNode** Children(IndexNode* node) { return IndexChildren(node); }
std::size_t NodeBytes(i16 kind) {
  switch (kind) {
    case kInner: return sizeof(IndexInnerNode);
    case kSmallLeaf: return offsetof(IndexNode, entries) + sizeof(IndexEntry) * kSmallLeafEntries;
    default: return sizeof(IndexNode);
  }
}
int Room(const IndexNode* node) { return node->leaf == kSmallLeaf ? kSmallLeafEntries : kIndexMaxEntries; }
// The bytes of a node that hold something: a leaf's header and entries, an inner node whole.
std::size_t UsedBytes(const IndexNode* node) {
  return IsLeaf(node) ? offsetof(IndexNode, entries) + sizeof(IndexEntry) * std::size_t(node->count) : NodeBytes(kInner);
}

// The place of the first entry not less than the key (count when the key is beyond the last).
int Search(const IndexNode* node, std::uint64_t key) {
  const int count = node->count;
  if (count == 0 || key > node->entries[count - 1].key) return count;
  int i = 0;
  while (node->entries[i].key < key) ++i;
  return i;
}

IndexNode* NewNode(i16 kind) {
  const std::size_t bytes = NodeBytes(kind);
  void* block = ToolkitAlloc(u32(bytes));
  if (!block) return nullptr;
  std::memset(block, 0, bytes);
  IndexNode* node = kind == kInner ? new (block) IndexInnerNode{} : static_cast<IndexNode*>(block);
  node->count = 0;
  node->leaf = kind;
  return node;
}

// ---- Insertion ----

// Puts the entry and its right-hand child at place p of a node with room.
void InsertAt(IndexNode* node, int p, const IndexEntry& entry, IndexNode* right) {
  std::memmove(node->entries + p + 1, node->entries + p, sizeof(IndexEntry) * std::size_t(node->count - p));
  node->entries[p] = entry;
  if (!IsLeaf(node)) {
    IndexNode** children = Children(node);
    std::memmove(children + p + 2, children + p + 1, sizeof(IndexNode*) * std::size_t(node->count - p));
    children[p + 1] = right;
  }
  ++node->count;
}

// Splits a full node taking the entry at place p: entry 11 goes up (into *entry) and the node
// handed up beside it (*rightChild) holds entries 12-22. An inner node keeps entries 0-10 and
// hands up `fresh` (an inner node); a leaf moves entries 0-10 to `fresh` (a small leaf), which
// the caller puts in the leaf's place, and is itself handed up.
void Split(IndexNode* node, int p, IndexEntry* entry, IndexNode** rightChild, IndexNode* fresh) {
  IndexEntry entries[kIndexMaxEntries + 1];
  std::memcpy(entries, node->entries, sizeof(IndexEntry) * std::size_t(p));
  entries[p] = *entry;
  std::memcpy(entries + p + 1, node->entries + p, sizeof(IndexEntry) * std::size_t(kIndexMaxEntries - p));
  if (!IsLeaf(node)) {
    IndexNode* children[kIndexMaxEntries + 2];
    IndexNode** own = Children(node);
    std::memcpy(children, own, sizeof(IndexNode*) * std::size_t(p + 1));
    children[p + 1] = *rightChild;
    std::memcpy(children + p + 2, own + p + 1, sizeof(IndexNode*) * std::size_t(kIndexMaxEntries - p));
    std::memcpy(own, children, sizeof(IndexNode*) * (kIndexOrder + 1));
    std::memset(own + kIndexOrder + 1, 0, sizeof(IndexNode*) * (kIndexMaxEntries - kIndexOrder));
    std::memcpy(Children(fresh), children + kIndexOrder + 1, sizeof(IndexNode*) * (kIndexOrder + 1));
  }
  IndexNode* left = IsLeaf(node) ? fresh : node;
  IndexNode* right = IsLeaf(node) ? node : fresh;
  std::memcpy(left->entries, entries, sizeof(IndexEntry) * kIndexOrder);
  left->count = kIndexOrder;
  *entry = entries[kIndexOrder];
  std::memcpy(right->entries, entries + kIndexOrder + 1, sizeof(IndexEntry) * kIndexOrder);
  right->count = kIndexOrder;
  *rightChild = right;
}

// ---- Deletion ----

// Child p of the parent has one entry too few: it borrows from a sibling or is merged with one.
// Answers 3 when the parent is then below its own minimum, 1 otherwise. A merge of leaves into a
// small one goes into *spare (a full leaf), which takes its place; *spare is then null.
int Rebalance(IndexNode* parent, int p, bool parentIsRoot, IndexNode* work, IndexNode** spare) {
  IndexNode** siblings = Children(parent);
  IndexNode* child = siblings[p];
  IndexNode* left = p > 0 ? siblings[p - 1] : nullptr;
  IndexNode* right = p < parent->count ? siblings[p + 1] : nullptr;
  const bool leaves = IsLeaf(child);
  const bool useLeft = !right || (right->count == kIndexOrder && left && left->count > kIndexOrder);
  if (!useLeft && right->count > kIndexOrder) {
    // The separator comes down to the child's end; the right sibling's first entry goes up.
    child->entries[child->count] = parent->entries[p];
    if (!leaves) Children(child)[child->count + 1] = Children(right)[0];
    ++child->count;
    parent->entries[p] = right->entries[0];
    std::memmove(right->entries, right->entries + 1, sizeof(IndexEntry) * std::size_t(right->count - 1));
    if (!leaves) {
      IndexNode** children = Children(right);
      std::memmove(children, children + 1, sizeof(IndexNode*) * std::size_t(right->count));
      children[right->count] = nullptr;
    }
    --right->count;
    return 1;
  }
  if (useLeft && left->count > kIndexOrder) {
    // The separator comes down to the child's front; the left sibling's last entry goes up.
    std::memmove(child->entries + 1, child->entries, sizeof(IndexEntry) * std::size_t(child->count));
    child->entries[0] = parent->entries[p - 1];
    if (!leaves) {
      IndexNode** children = Children(child);
      std::memmove(children + 1, children, sizeof(IndexNode*) * std::size_t(child->count + 1));
      children[0] = Children(left)[left->count];
      Children(left)[left->count] = nullptr;
    }
    ++child->count;
    parent->entries[p - 1] = left->entries[left->count - 1];
    --left->count;
    return 1;
  }
  // The pair and their separator become one node of 22 entries, assembled in the work area.
  IndexNode* into = useLeft ? left : child;
  IndexNode* from = useLeft ? child : right;
  const int s = useLeft ? p - 1 : p;
  std::memcpy(work, into, UsedBytes(into));
  work->entries[work->count] = parent->entries[s];
  std::memcpy(work->entries + work->count + 1, from->entries, sizeof(IndexEntry) * std::size_t(from->count));
  if (!leaves)
    std::memcpy(Children(work) + work->count + 1, Children(from), sizeof(IndexNode*) * std::size_t(from->count + 1));
  work->count = i16(work->count + 1 + from->count);
  if (into->leaf == kSmallLeaf) {
    ToolkitFree(into);
    into = *spare;
    *spare = nullptr;
    siblings[s] = into;
    work->leaf = kFullLeaf;
  }
  std::memcpy(into, work, UsedBytes(work));
  ToolkitFree(from);
  std::memmove(parent->entries + s, parent->entries + s + 1, sizeof(IndexEntry) * std::size_t(parent->count - s - 1));
  std::memmove(siblings + s + 1, siblings + s + 2, sizeof(IndexNode*) * std::size_t(parent->count - s - 1));
  siblings[parent->count] = nullptr;
  --parent->count;
  return parent->count < Minimum(parentIsRoot) ? 3 : 1;
}

// 1 removed, 3 removed and the node is below its minimum, 4 absent.
int DeleteInNode(IndexNode* node, std::uint64_t key, bool isRoot, IndexNode* work, IndexNode** spare) {
  if (!node) return 4;
  const int p = Search(node, key);
  const bool here = p < node->count && node->entries[p].key == key;
  if (IsLeaf(node)) {
    if (!here) return 4;
    std::memmove(node->entries + p, node->entries + p + 1, sizeof(IndexEntry) * std::size_t(node->count - p - 1));
    --node->count;
    return node->count < Minimum(isRoot) ? 3 : 1;
  }
  if (here) {
    // The largest entry below takes the key's place, and the key goes to that leaf's end, where
    // the deletion below finds it.
    IndexNode* leaf = Children(node)[p];
    while (!IsLeaf(leaf)) leaf = Children(leaf)[leaf->count];
    std::swap(node->entries[p], leaf->entries[leaf->count - 1]);
  }
  const int result = DeleteInNode(Children(node)[p], key, false, work, spare);
  return result == 3 ? Rebalance(node, p, isRoot, work, spare) : result;
}

void FreeNodes(IndexNode* node) {
  if (!node) return;
  if (!IsLeaf(node))
    for (int i = 0; i <= node->count; ++i) FreeNodes(Children(node)[i]);
  ToolkitFree(node);
}

}  // namespace

void HandleIndexInit(HandleIndex* index) { index->root = nullptr; }

i16 HandleIndexInsert(HandleIndex* index, const Handle& handle, ListNode* value) {
  const std::uint64_t key = HandleValue(handle);
  // The path down to the leaf where the key belongs, and the place in each node.
  IndexNode* path[kMaxDepth];
  int places[kMaxDepth];
  int depth = 0;
  for (IndexNode* node = index->root; node && depth < kMaxDepth;) {
    const int p = Search(node, key);
    if (p < node->count && node->entries[p].key == key) {
      NoteHandleInErrorDetail(handle);
      gToolkitContext->error = kErrIndexDuplicate;
      return 2;
    }
    path[depth] = node;
    places[depth++] = p;
    node = IsLeaf(node) ? nullptr : Children(node)[p];
  }
  // Every full node from the leaf up splits, and a new root comes when they all do: the new
  // nodes are allocated first, so that running out of memory changes nothing. The first is a
  // leaf; the new root is one only in an empty index.
  // A small leaf with no room left grows into a full one instead (its last block).
  int splits = 0;
  while (splits < depth && path[depth - 1 - splits]->count == kIndexMaxEntries) ++splits;
  const bool grow = depth > 0 && splits == 0 && path[depth - 1]->count == Room(path[depth - 1]);
  const int wanted = splits + (splits == depth ? 1 : 0) + (grow ? 1 : 0);
  IndexNode* fresh[kMaxDepth + 1];
  for (int i = 0; i < wanted; ++i) {
    // The first is the leaf's: the lower half of a split leaf, or the grown leaf; the root of
    // an empty index is a full leaf; every other node is inner.
    const i16 kind = i > 0 ? kInner : grow || depth == 0 ? kFullLeaf : kSmallLeaf;
    fresh[i] = NewNode(kind);
    if (!fresh[i]) {
      for (int j = 0; j < i; ++j) ToolkitFree(fresh[j]);
      vlcore::NoteRefusal("no memory for the handle index");
      return FailOutOfMemory(kErrIndexNoMemoryInsert);
    }
  }
  // The node at a level of the path becomes `by` in its parent (or as the root).
  const auto replace = [&](int level, IndexNode* by) {
    if (level > 0)
      Children(path[level - 1])[places[level - 1]] = by;
    else
      index->root = by;
    path[level] = by;
  };
  if (grow) {
    IndexNode* leaf = path[depth - 1];
    std::memcpy(fresh[0], leaf, UsedBytes(leaf));
    fresh[0]->leaf = kFullLeaf;
    replace(depth - 1, fresh[0]);
    ToolkitFree(leaf);
  }
  IndexEntry rising{key, value};
  IndexNode* right = nullptr;
  int used = 0;
  for (int level = depth - 1; level >= 0; --level) {
    if (path[level]->count < kIndexMaxEntries) {
      InsertAt(path[level], places[level], rising, right);
      return 1;
    }
    IndexNode* node = path[level];
    Split(node, places[level], &rising, &right, fresh[used]);
    // A split leaf's lower half lies in the new small leaf, which takes its place.
    if (IsLeaf(node)) replace(level, fresh[used]);
    ++used;
  }
  IndexNode* root = fresh[used];
  root->count = 1;
  root->entries[0] = rising;
  if (index->root) {
    Children(root)[0] = index->root;
    Children(root)[1] = right;
  }
  index->root = root;
  return 1;
}

ListNode* HandleIndexLookup(const HandleIndex* index, const Handle& handle) {
  const std::uint64_t key = HandleValue(handle);
  for (const IndexNode* node = index->root; node;) {
    const int p = Search(node, key);
    if (p < node->count && node->entries[p].key == key) return node->entries[p].value;
    node = IsLeaf(node) ? nullptr : IndexChildren(node)[p];
  }
  return nullptr;
}

i16 HandleIndexDelete(HandleIndex* index, const Handle& handle) {
  auto* work = static_cast<IndexNode*>(ToolkitAlloc(sizeof(IndexInnerNode)));
  // A merge of two leaves into a small one needs a full block.
  IndexNode* spare = work ? NewNode(kFullLeaf) : nullptr;
  if (!spare) {
    ToolkitFree(work);
    vlcore::NoteRefusal("no memory for the handle index");
    FailOutOfMemory(kErrIndexNoMemoryDelete);
    return 5;
  }
  int result = DeleteInNode(index->root, HandleValue(handle), true, work, &spare);
  ToolkitFree(work);
  ToolkitFree(spare);
  if (result == 3) {
    // The root has no entry left: its only child, if any, becomes the root.
    IndexNode* old = index->root;
    index->root = IsLeaf(old) ? nullptr : Children(old)[0];
    ToolkitFree(old);
    result = 1;
  }
  return i16(result);
}

void HandleIndexFreeTree(HandleIndex* index) {
  FreeNodes(index->root);
  index->root = nullptr;
}

}  // namespace toolkit
