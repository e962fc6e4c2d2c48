#include "HandleIndex.h"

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
bool IsLeaf(const IndexNode* node) { return node->children[0] == nullptr; }

// The place of the first entry not less than the key (count when the key is beyond the last).
int Search(const IndexNode* node, std::uint64_t key) {
  const int count = node->count;
  if (count == 0 || key > node->entries[count - 1].key) return count;
  int i = 0;
  while (node->entries[i].key < key) ++i;
  return i;
}

IndexNode* NewNode() {
  void* block = ToolkitAlloc(sizeof(IndexNode));
  return block ? new (block) IndexNode{} : nullptr;
}

// ---- Insertion ----

// Puts the entry and its right-hand child at place p of a node with room.
void InsertAt(IndexNode* node, int p, const IndexEntry& entry, IndexNode* right) {
  std::memmove(node->entries + p + 1, node->entries + p, sizeof(IndexEntry) * std::size_t(node->count - p));
  std::memmove(node->children + p + 2, node->children + p + 1, sizeof(IndexNode*) * std::size_t(node->count - p));
  node->entries[p] = entry;
  node->children[p + 1] = right;
  ++node->count;
}

// Splits a full node taking the entry at place p: entries 0-10 stay, entry 11 goes up (into
// *entry), entries 12-22 go to `right`, which is handed up beside it.
void Split(IndexNode* node, int p, IndexEntry* entry, IndexNode** rightChild, IndexNode* right) {
  IndexEntry entries[kIndexMaxEntries + 1];
  IndexNode* children[kIndexMaxEntries + 2];
  std::memcpy(entries, node->entries, sizeof(IndexEntry) * std::size_t(p));
  entries[p] = *entry;
  std::memcpy(entries + p + 1, node->entries + p, sizeof(IndexEntry) * std::size_t(kIndexMaxEntries - p));
  std::memcpy(children, node->children, sizeof(IndexNode*) * std::size_t(p + 1));
  children[p + 1] = *rightChild;
  std::memcpy(children + p + 2, node->children + p + 1, sizeof(IndexNode*) * std::size_t(kIndexMaxEntries - p));
  std::memcpy(node->entries, entries, sizeof(IndexEntry) * kIndexOrder);
  std::memcpy(node->children, children, sizeof(IndexNode*) * (kIndexOrder + 1));
  std::memset(node->children + kIndexOrder + 1, 0, sizeof(IndexNode*) * (kIndexMaxEntries - kIndexOrder));
  node->count = kIndexOrder;
  *entry = entries[kIndexOrder];
  std::memcpy(right->entries, entries + kIndexOrder + 1, sizeof(IndexEntry) * kIndexOrder);
  std::memcpy(right->children, children + kIndexOrder + 1, sizeof(IndexNode*) * (kIndexOrder + 1));
  right->count = kIndexOrder;
  *rightChild = right;
}

// ---- Deletion ----

// Child p of the parent has one entry too few: it borrows from a sibling or is merged with one.
// Answers 3 when the parent is then below its own minimum, 1 otherwise.
int Rebalance(IndexNode* parent, int p, bool parentIsRoot, IndexNode* work) {
  IndexNode* child = parent->children[p];
  IndexNode* left = p > 0 ? parent->children[p - 1] : nullptr;
  IndexNode* right = p < parent->count ? parent->children[p + 1] : nullptr;
  const bool useLeft = !right || (right->count == kIndexOrder && left && left->count > kIndexOrder);
  if (!useLeft && right->count > kIndexOrder) {
    // The separator comes down to the child's end; the right sibling's first entry goes up.
    child->entries[child->count] = parent->entries[p];
    child->children[child->count + 1] = right->children[0];
    ++child->count;
    parent->entries[p] = right->entries[0];
    std::memmove(right->entries, right->entries + 1, sizeof(IndexEntry) * std::size_t(right->count - 1));
    std::memmove(right->children, right->children + 1, sizeof(IndexNode*) * std::size_t(right->count));
    right->children[right->count] = nullptr;
    --right->count;
    return 1;
  }
  if (useLeft && left->count > kIndexOrder) {
    // The separator comes down to the child's front; the left sibling's last entry goes up.
    std::memmove(child->entries + 1, child->entries, sizeof(IndexEntry) * std::size_t(child->count));
    std::memmove(child->children + 1, child->children, sizeof(IndexNode*) * std::size_t(child->count + 1));
    child->entries[0] = parent->entries[p - 1];
    child->children[0] = left->children[left->count];
    left->children[left->count] = nullptr;
    ++child->count;
    parent->entries[p - 1] = left->entries[left->count - 1];
    --left->count;
    return 1;
  }
  // The pair and their separator become one node of 22 entries, assembled in the work area.
  IndexNode* into = useLeft ? left : child;
  IndexNode* from = useLeft ? child : right;
  const int s = useLeft ? p - 1 : p;
  *work = *into;
  work->entries[work->count] = parent->entries[s];
  std::memcpy(work->entries + work->count + 1, from->entries, sizeof(IndexEntry) * std::size_t(from->count));
  std::memcpy(work->children + work->count + 1, from->children, sizeof(IndexNode*) * std::size_t(from->count + 1));
  work->count = i16(work->count + 1 + from->count);
  *into = *work;
  ToolkitFree(from);
  std::memmove(parent->entries + s, parent->entries + s + 1, sizeof(IndexEntry) * std::size_t(parent->count - s - 1));
  std::memmove(parent->children + s + 1, parent->children + s + 2, sizeof(IndexNode*) * std::size_t(parent->count - s - 1));
  parent->children[parent->count] = nullptr;
  --parent->count;
  return parent->count < Minimum(parentIsRoot) ? 3 : 1;
}

// 1 removed, 3 removed and the node is below its minimum, 4 absent.
int DeleteInNode(IndexNode* node, std::uint64_t key, bool isRoot, IndexNode* work) {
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
    IndexNode* leaf = node->children[p];
    while (!IsLeaf(leaf)) leaf = leaf->children[leaf->count];
    std::swap(node->entries[p], leaf->entries[leaf->count - 1]);
  }
  const int result = DeleteInNode(node->children[p], key, false, work);
  return result == 3 ? Rebalance(node, p, isRoot, work) : result;
}

void FreeNodes(IndexNode* node) {
  if (!node) return;
  for (int i = 0; i <= node->count; ++i) FreeNodes(node->children[i]);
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
  for (IndexNode* node = index->root; node && depth < kMaxDepth; node = node->children[places[depth - 1]]) {
    const int p = Search(node, key);
    if (p < node->count && node->entries[p].key == key) {
      NoteHandleInErrorDetail(handle);
      gToolkitContext->error = kErrIndexDuplicate;
      return 2;
    }
    path[depth] = node;
    places[depth++] = p;
  }
  // Every full node from the leaf up splits, and a new root comes when they all do: the new
  // nodes are allocated first, so that running out of memory changes nothing.
  int splits = 0;
  while (splits < depth && path[depth - 1 - splits]->count == kIndexMaxEntries) ++splits;
  const int wanted = splits + (splits == depth ? 1 : 0);
  IndexNode* fresh[kMaxDepth + 1];
  for (int i = 0; i < wanted; ++i) {
    fresh[i] = NewNode();
    if (!fresh[i]) {
      for (int j = 0; j < i; ++j) ToolkitFree(fresh[j]);
      vlcore::NoteRefusal("no memory for the handle index");
      return FailOutOfMemory(kErrIndexNoMemoryInsert);
    }
  }
  IndexEntry entry{key, value};
  IndexNode* right = nullptr;
  int used = 0;
  for (int level = depth - 1; level >= 0; --level) {
    if (path[level]->count < kIndexMaxEntries) {
      InsertAt(path[level], places[level], entry, right);
      return 1;
    }
    Split(path[level], places[level], &entry, &right, fresh[used++]);
  }
  IndexNode* root = fresh[used];
  root->count = 1;
  root->entries[0] = entry;
  root->children[0] = index->root;
  root->children[1] = right;
  index->root = root;
  return 1;
}

ListNode* HandleIndexLookup(const HandleIndex* index, const Handle& handle) {
  const std::uint64_t key = HandleValue(handle);
  for (const IndexNode* node = index->root; node;) {
    const int p = Search(node, key);
    if (p < node->count && node->entries[p].key == key) return node->entries[p].value;
    node = node->children[p];
  }
  return nullptr;
}

i16 HandleIndexDelete(HandleIndex* index, const Handle& handle) {
  auto* work = static_cast<IndexNode*>(ToolkitAlloc(sizeof(IndexNode)));
  if (!work) {
    vlcore::NoteRefusal("no memory for the handle index");
    FailOutOfMemory(kErrIndexNoMemoryDelete);
    return 5;
  }
  int result = DeleteInNode(index->root, HandleValue(handle), true, work);
  ToolkitFree(work);
  if (result == 3) {
    // The root has no entry left: its only child, if any, becomes the root.
    IndexNode* old = index->root;
    index->root = old->children[0];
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
