/*
 * Builds an empty drawing record and answers simple queries on it. AllocDrawing constructs the
 * record in raw memory and has InitDrawingLists fill its list slots, handing it out only when both
 * succeed. SelectCurrentRecords reads the heads of those lists, so it belongs after the tables are
 * filled.
 */
#include "Drawing.h"

#include <new>

#include "DrawingTables.h"
#include "StorageList.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"

namespace toolkit {
namespace {

// The order the lists are made in.
constexpr DrawingTable kCreationOrder[kDrawingListCount] = {
    kListLayer,    kListLinetype, kListUcs,   kListView,  kListVport, kListViewportEntities,
    kListDimStyle, kListAppId,    kListBlock, kListClass, kListStyle, kListObjects};

// The Handle of the first record of a table.
template <typename Record>
Handle FirstHandle(const Drawing* drawing, DrawingTable table) {
  ListNode* node = ListFirst(drawing->lists[table]);
  return node ? RecordOf<Record>(node)->handle : Handle{};
}

}  // namespace

Drawing* AllocDrawing() {
  gToolkitContext->error = kErrNoMemoryForDrawing;
  void* block = ToolkitAlloc(sizeof(Drawing));
  if (!block) {
    FailOutOfMemory(kErrNoMemoryForDrawing);
    return nullptr;
  }
  // The block arrives uninitialised; the empty braces are what set the class numbers to 0 and the
  // list pointers to null.
  auto* drawing = new (block) Drawing{};
  if (!InitDrawingLists(drawing)) {
    // InitDrawingLists has already freed its lists, so only the record remains.
    ToolkitFree(drawing);
    return nullptr;
  }
  drawing->noFile = 1;
  HandleIndexInit(&drawing->index);
  gToolkitContext->error = kErrNone;
  return drawing;
}

i16 InitDrawingLists(Drawing* drawing) {
  for (int i = 0; i < kDrawingListCount; ++i) {
    StorageList* list = ListNew();
    if (!list) {
      // Undo follows kCreationOrder because it differs from slot order: if entry 10 (STYLE) fails,
      // entry 9 is CLASS, held in slot 10.
      for (int j = 0; j < i; ++j) {
        ListFree(drawing->lists[kCreationOrder[j]]);
        drawing->lists[kCreationOrder[j]] = nullptr;
      }
      return 0;
    }
    drawing->lists[kCreationOrder[i]] = list;
  }
  return 1;
}

i16 GetFileKind(const Drawing* drawing) { return drawing->fileKind; }
i16 GetVersionCode(const Drawing* drawing) { return drawing->version; }

// An empty table gives a default Handle and still the answer 1.
i16 SelectCurrentRecords(Drawing* drawing, CurrentRecordHandles* current) {
  current->textStyle = current->dimTextStyle = FirstHandle<TextStyleRecord>(drawing, kListStyle);
  current->layer = FirstHandle<LayerRecord>(drawing, kListLayer);
  current->linetype = FirstHandle<LinetypeRecord>(drawing, kListLinetype);
  current->dimStyle = FirstHandle<DimStyleRecord>(drawing, kListDimStyle);
  current->paperUcs = current->ucs = Handle{};
  return 1;
}

i16 NextHandle(Drawing* drawing, Handle* out) { return NextHandle(&drawing->handSeed, out); }

}  // namespace toolkit
