// A drawing for the time of a test, with its model-space and paper-space lists, and records
// built the way the readers build them. Until the toolkit closes drawings itself, the helper
// frees everything a test leaves in one.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Drawing.h"
#include "DrawingTables.h"
#include "EntityLists.h"
#include "HandleIndex.h"
#include "StorageList.h"
#include "TempStream.h"
#include "ToolkitMemory.h"

namespace toolkittest {

// Gives a test a drawing that is released when the test ends, and short ways to put records in it.
// The layer and linetype helpers only build a record, which the test then adds through the
// toolkit; the block and text-style helpers store theirs directly in the drawing's table and
// handle index. What is stored belongs to the drawing, and TestDrawing's destructor releases what
// is still there, so a test must not free it as well.
inline toolkit::Handle H(std::uint64_t value) { return toolkit::HandleFromValue(value); }

class TestDrawing {
 public:
  TestDrawing() {
    drawing_ = toolkit::AllocDrawing();
    // The fatal ASSERT macros cannot be used in a constructor, so the failure is noted here and
    // the null is guarded by hand.
    EXPECT_NE(drawing_, nullptr);
    if (!drawing_) return;
    drawing_->modelSpace = toolkit::ListNew();
    drawing_->paperSpace = toolkit::ListNew();
  }
  // Fixtures declare their TestDrawing after StartedToolkit, so it is destroyed first and these
  // calls run before the toolkit member goes.
  ~TestDrawing() {
    using namespace toolkit;
    if (!drawing_) return;
    FreeEntityList(drawing_, drawing_->modelSpace);
    FreeEntityList(drawing_, drawing_->paperSpace);
    ListFree(drawing_->modelSpace);
    ListFree(drawing_->paperSpace);
    // The block headers are nodes of this table and hold the pointers to their entity lists, so
    // those lists are freed before the table itself.
    for (ListNode* node = ListFirst(drawing_->lists[kListBlock]); node; node = node->next) {
      FreeEntityList(drawing_, BlockHeaderOf(node)->extra.entities);
      ListFree(BlockHeaderOf(node)->extra.entities);
      TempStreamFree(BlockHeaderOf(node)->extra.xdata);
    }
    for (StorageList* list : drawing_->lists) ListFree(list);
    for (TempStream* stream : drawing_->pendingBlockReferences) TempStreamFree(stream);
    HandleIndexFreeTree(&drawing_->index);
    FreeDrawingFonts(drawing_->fonts);
    ToolkitFree(drawing_);
  }
  // A copy would free the same drawing a second time.
  TestDrawing(const TestDrawing&) = delete;
  TestDrawing& operator=(const TestDrawing&) = delete;
  toolkit::Drawing* operator->() const { return drawing_; }
  toolkit::Drawing* get() const { return drawing_; }

 private:
  toolkit::Drawing* drawing_ = nullptr;
};

inline toolkit::LayerRecord Layer(const char* name, std::uint64_t handle) {
  toolkit::LayerRecord record{};
  std::snprintf(record.name, sizeof record.name, "%s", name);
  record.handle = H(handle);
  record.colour = 7;
  return record;
}

inline toolkit::LinetypeRecord Linetype(const char* name, std::uint64_t handle) {
  toolkit::LinetypeRecord record{};
  std::snprintf(record.name, sizeof record.name, "%s", name);
  record.handle = H(handle);
  return record;
}

// Stores a block header with an empty entity list, as the loader does.
inline toolkit::ListNode* AddBlock(toolkit::Drawing* drawing, const char* name, std::uint64_t handle,
                                   toolkit::u8 flags = 0) {
  using namespace toolkit;
  StoredBlockHeader stored{};
  std::snprintf(stored.header.name, sizeof stored.header.name, "%s", name);
  stored.header.handle = H(handle);
  stored.header.flags = flags;
  stored.header.word = -1;
  stored.extra.entities = ListNew();
  ListNode* node = StoreTableRecord(stored.header.handle, &drawing->index, &stored, sizeof stored,
                                    drawing->lists[kListBlock], kAtEnd, nullptr);
  // A null node means that nothing was stored, so the entity list has no owner and is freed here.
  // Otherwise the node keeps the pointer.
  if (!node) ListFree(stored.extra.entities);
  return node;
}

inline toolkit::ListNode* AddTextStyle(toolkit::Drawing* drawing, const char* name, std::uint64_t handle,
                                       const std::string& font, toolkit::u8 flags) {
  using namespace toolkit;
  StoredRecord<TextStyleRecord> stored{};
  std::snprintf(stored.record.name, sizeof stored.record.name, "%s", name);
  std::snprintf(stored.record.fontFile, sizeof stored.record.fontFile, "%s", font.c_str());
  stored.record.handle = H(handle);
  stored.record.flags = flags;
  return StoreTableRecord(stored.record.handle, &drawing->index, &stored, sizeof stored, drawing->lists[kListStyle],
                          kAtEnd, nullptr);
}

// The names of a table's records, in list order.
template <typename Record>
std::vector<std::string> TableNames(toolkit::Drawing* drawing, int table) {
  std::vector<std::string> names;
  // Reads the nodes directly, so the table's cursor stays where the test left it.
  for (toolkit::ListNode* node = toolkit::ListFirst(drawing->lists[table]); node; node = node->next)
    names.emplace_back(toolkit::RecordOf<Record>(node)->name);
  return names;
}

}  // namespace toolkittest
