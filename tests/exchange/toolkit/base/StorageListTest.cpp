// Record storage: lists with a cursor, chains, stored records and table records with their
// handles in the index.
#include <gtest/gtest.h>

#include <vector>

#include "HandleIndex.h"
#include "StorageList.h"
#include "ToolkitMemory.h"
#include "ToolkitTestSupport.h"

using namespace toolkit;

namespace {

using toolkit::Handle;

// links must stay the first member: Values casts a ListNode pointer straight back to a Record.
// StoreRecord takes the whole struct as bytes, so the size passed has to include the link space.
struct Record {
  ListNode links;  // room for the node links, zeroed
  Handle handle;
  int value;
};

// Bound to the vector that the error callback appends to. Install empties it, so a test starts
// without reasons from an earlier one.
std::vector<i16>& gReasons = toolkittest::CallbackReasons::reasons;

// The members are public because the out-of-memory cases reach them through a StorageListTest
// pointer, which protected access from a derived test class would not allow. The constructor body
// runs after toolkit_ has started, and Install needs that running context.
class StorageListTest : public ::testing::Test {
 public:
  StorageListTest() { toolkittest::CallbackReasons::Install(); }
  ~StorageListTest() override {
    // Switches injected failures off, in case a test ended before doing so itself.
    FailToolkitAllocAfter(-1);
    ListFree(list_);
    ListFree(other_);
    HandleIndexFreeTree(&index_);
  }
  // The handle is made from the value, so equal values give equal handles. A null list means
  // list_, and the result is null when the record could not be stored.
  ListNode* Store(int value, u16 position = kAtEnd, ListNode* node = nullptr, StorageList* list = nullptr) {
    const Record record{{}, HandleFromValue(u64(value)), value};
    return StoreRecord(&record, sizeof record, list ? list : list_, position, node);
  }
  // The values in list order, checked against the links both ways and the count.
  std::vector<int> Values(StorageList* list) {
    std::vector<int> values;
    ListNode* previous = nullptr;
    for (ListNode* node = ListFirst(list); node; previous = node, node = node->next) {
      EXPECT_EQ(node->previous, previous);
      EXPECT_EQ(node->owner, list);
      values.push_back(reinterpret_cast<Record*>(node)->value);
    }
    // previous trails one node behind, so here it is the last node visited, or null for an empty
    // list. The same check covers both.
    EXPECT_EQ(ListLast(list), previous);
    EXPECT_EQ(ListCount(list), i32(values.size()));
    return values;
  }

  // Declared before the lists, so the toolkit starts before ListNew runs and ends only after the
  // destructor body has freed them.
  toolkittest::StartedToolkit toolkit_;
  StorageList* list_ = ListNew();
  StorageList* other_ = ListNew();
  HandleIndex index_{};
};

TEST_F(StorageListTest, TheCursorMovesOnlyWhereItIsTold) {
  ListNode* a = Store(1);
  EXPECT_EQ(ListCurrentData(list_), a) << "the first node of an empty list becomes the cursor";
  ListNode* b = Store(2);
  EXPECT_EQ(ListCurrentData(list_), a) << "appending to a list leaves the cursor";
  ListNode* foreign = Store(7, kAtEnd, nullptr, other_);
  EXPECT_EQ(ListAdvance(list_, foreign), kForeignNode);
  EXPECT_EQ(ListCurrentData(list_), a);
  EXPECT_EQ(ListAdvance(list_, b), 0);
  EXPECT_EQ(ListCurrentData(list_), b);
  // A null node is a valid target, unlike a foreign one: the call succeeds and leaves the list
  // without a current node until it is rewound.
  EXPECT_EQ(ListAdvance(list_, nullptr), 0);
  EXPECT_EQ(ListCurrentData(list_), nullptr);
  EXPECT_EQ(ListRewind(list_), 0);
  EXPECT_EQ(ListCurrentData(list_), a);
  EXPECT_EQ(ListAdvance(nullptr, a), kForeignNode);
  EXPECT_EQ(ListCount(nullptr), 0);
}

TEST_F(StorageListTest, PositionCodesPlaceNewNodes) {
  ListNode* two = Store(2);
  Store(3);
  Store(1, kAtFront);
  Store(0, kBeforeNode, ListFirst(list_));  // its predecessor is null: the front
  // two->next is the node of 3, so the order grows from 0, 1, 2, 3 to 0, 1, 2, 25, 3.
  Store(25, kBeforeNode, two->next);
  EXPECT_EQ(Values(list_), (std::vector<int>{0, 1, 2, 25, 3}));
  // Another code stores the record unlinked; a node of another list cannot be a position.
  ListNode* loose = Store(9, 0x1234);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->next, nullptr);
  // No list owns an unlinked record, so ListFree in the destructor would not reach it.
  ToolkitFree(loose);
  const long live = ToolkitLiveBlocks();
  ListNode* foreign = Store(8, kAtEnd, nullptr, other_);
  EXPECT_EQ(Store(7, kBeforeNode, foreign), nullptr);
  // The one extra block is the foreign node itself, stored after live was taken.
  EXPECT_EQ(ToolkitLiveBlocks(), live + 1) << "a record that cannot be linked is freed";
  EXPECT_EQ(Values(list_), (std::vector<int>{0, 1, 2, 25, 3}));
}

TEST_F(StorageListTest, UnlinkingKeepsTheListWhole) {
  ListNode* a = Store(1);
  // Unlinking hands the node to the caller, still allocated; that is why it is freed below. As it
  // was the only node, first, last and cursor must all become null.
  EXPECT_EQ(ListUnlinkNode(list_, a), a);
  EXPECT_EQ(ListFirst(list_), nullptr);
  EXPECT_EQ(ListCurrentData(list_), nullptr);
  EXPECT_EQ(ListLast(list_), nullptr);
  EXPECT_EQ(ListCount(list_), 0);
  ToolkitFree(a);

  std::vector<ListNode*> nodes;
  for (int i = 0; i < 6; ++i) nodes.push_back(Store(i));
  ListNode* last = ListUnlinkLast(list_);
  EXPECT_EQ(last, nodes[5]);
  EXPECT_EQ(ListLast(list_), nodes[4]);
  ToolkitFree(last);
  // A range whose last node does not follow its first is refused, the list unchanged.
  EXPECT_EQ(ListUnlinkRange(list_, nodes[3], nodes[1]), nullptr);
  EXPECT_EQ(Values(list_), (std::vector<int>{0, 1, 2, 3, 4}));
  // Both ends belong to the range: 1, 2 and 3 leave together, still chained to each other, and 0
  // and 4 become neighbours.
  ListNode* chain = ListUnlinkRange(list_, nodes[1], nodes[3]);
  ASSERT_EQ(chain, nodes[1]);
  EXPECT_EQ(nodes[3]->next, nullptr);
  EXPECT_EQ(Values(list_), (std::vector<int>{0, 4}));
  // The chain goes into another list before its cursor, then back to the front of this one.
  Store(9);
  ListAdvance(list_, ListLast(list_));
  // The cursor stands on 9, the last node, so the chain lands between 4 and 9. The result is the
  // number of nodes inserted.
  EXPECT_EQ(ListInsertChainBeforeCurrent(list_, chain), 3);
  EXPECT_EQ(Values(list_), (std::vector<int>{0, 4, 1, 2, 3, 9}));
  Store(8, kAtEnd, nullptr, other_);
  // The refusals differ: -2 for a chain whose node still belongs to another list, -1 for no list.
  // An empty chain is no error and inserts 0 nodes.
  EXPECT_EQ(ListInsertChainAfter(list_, ListFirst(other_), nullptr), -2);
  EXPECT_EQ(ListInsertChainAfter(nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(ListInsertChainAfter(list_, nullptr, nullptr), 0);
  EXPECT_EQ(ListUnlinkRange(other_, nodes[0], nodes[0]), nullptr);  // a node of another list
  EXPECT_EQ(ListFreeNodes(list_), 0);
  EXPECT_EQ(ListCount(list_), 0);
}

TEST_F(StorageListTest, ChunksAreStoredAndFetchedInOrder) {
  const char text[] = "abcdefgh";
  StoreChunk(text, 3, list_);
  StoreChunk(text + 3, 5, list_);
  char out[9] = {};
  // Fetching starts at the cursor, so it is put back on the first chunk.
  ListRewind(list_);
  EXPECT_EQ(FetchChunk(list_, out, 3), 1);
  EXPECT_EQ(FetchChunk(list_, out + 3, 5), 1);
  EXPECT_STREQ(out, "abcdefgh");
  // Both chunks have been passed, so nothing is left to fetch.
  EXPECT_EQ(FetchChunk(list_, out, 1), 0);
}

TEST_F(StorageListTest, RunningOutOfMemoryFailsWithTheStoragesNumbersAndLinksNothing) {
  // The comma operator stores the record first and then takes the snapshot, which is {1}.
  const std::vector<int> before = (Store(1), Values(list_));
  struct Case {
    const char* name;
    i32 error;
    // A plain function pointer: the lambdas capture nothing and get the fixture as their argument.
    bool (*attempt)(StorageListTest*);
  } cases[] = {
      {"ListNew", kErrNoMemoryList, [](StorageListTest*) { return ListNew() == nullptr; }},
      {"StoreChunk", kErrNoMemoryChunk, [](StorageListTest* t) { return StoreChunk("x", 1, t->list_) == nullptr; }},
      {"StoreRecord", kErrNoMemoryRecord, [](StorageListTest* t) { return t->Store(2) == nullptr; }},
      {"StoreTableRecord", kErrNoMemoryRecord,
       [](StorageListTest* t) {
         const Record record{{}, HandleFromValue(5), 5};
         return StoreTableRecord(record.handle, &t->index_, &record, sizeof record, t->list_, kAtEnd, nullptr) ==
                nullptr;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gReasons.clear();
    const long live = ToolkitLiveBlocks();
    // The argument is how many allocations still succeed, so 0 fails the very next one.
    FailToolkitAllocAfter(0);
    EXPECT_TRUE(c.attempt(this));
    FailToolkitAllocAfter(-1);
    EXPECT_EQ(gToolkitContext->error, c.error);
    EXPECT_EQ(gReasons, std::vector<i16>{kReasonOutOfMemory});
    EXPECT_EQ(ToolkitLiveBlocks(), live);
    EXPECT_EQ(Values(list_), before);
  }
  // The table record's handle, 5, must not stay in the index when its record was not stored.
  EXPECT_EQ(index_.root, nullptr);
}

TEST_F(StorageListTest, ATableRecordEntersItsHandleOnce) {
  const Record first{{}, HandleFromValue(0x0102030405060708ULL), 1};
  ListNode* stored = StoreTableRecord(first.handle, &index_, &first, sizeof first, list_, kAtEnd, nullptr);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(HandleIndexLookup(&index_, first.handle), stored);

  // The same Handle again: refused, its halves noted, its block freed, nothing changed.
  const Record again{{}, first.handle, 2};
  const long live = ToolkitLiveBlocks();
  EXPECT_EQ(StoreTableRecord(again.handle, &index_, &again, sizeof again, list_, kAtFront, nullptr), nullptr);
  EXPECT_EQ(gToolkitContext->error, kErrHandlePresent);
  // The upper 32 bits of the handle come first, then the lower 32.
  EXPECT_EQ(gToolkitContext->errorDetail[0], 0x01020304);
  EXPECT_EQ(gToolkitContext->errorDetail[1], 0x05060708);
  EXPECT_EQ(ToolkitLiveBlocks(), live);
  EXPECT_EQ(Values(list_), std::vector<int>{1});
  EXPECT_EQ(HandleIndexLookup(&index_, first.handle), stored);

  // The null Handle: refused before anything is allocated.
  const Record none{{}, Handle{}, 3};
  // Counts allocations made, not blocks alive: a block taken and freed again would not show in the
  // live count.
  const long allocations = ToolkitAllocCount();
  EXPECT_EQ(StoreTableRecord(none.handle, &index_, &none, sizeof none, list_, kAtEnd, nullptr), nullptr);
  EXPECT_EQ(gToolkitContext->error, kErrNullHandle);
  EXPECT_EQ(ToolkitAllocCount(), allocations);

  // A record that cannot be linked leaves the index as it was.
  const Record loose{{}, HandleFromValue(9), 4};
  // kBeforeNode without a node gives no place to link to, so the handle must not stay in the index
  // either.
  EXPECT_EQ(StoreTableRecord(loose.handle, &index_, &loose, sizeof loose, list_, kBeforeNode, nullptr), nullptr);
  EXPECT_EQ(HandleIndexLookup(&index_, loose.handle), nullptr);
  EXPECT_EQ(ToolkitLiveBlocks(), live);
}

}  // namespace
