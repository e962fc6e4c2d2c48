/*
 * Copies VIEW, VPORT and viewport-entity records out one at a time. VIEW and VPORT move the cursor
 * kept in the list itself, so a walk starts with a rewind and two walks of one list cannot
 * overlap. The VX walk keeps its place in context->r13 instead.
 */
#include "DwgR13TableCursors.h"

#include "Drawing.h"
#include "DrawingTables.h"
#include "DwgR13Header.h"
#include "DwgR13WriteState.h"
#include "EntityLists.h"
#include "StorageList.h"

namespace toolkit {
namespace {

template <typename Record>
i16 Next(Drawing* drawing, DrawingTable table, Record* record) {
  StorageList* list = drawing->lists[table];
  ListNode* node = ListCurrentData(list);
  if (!node) return 0;
  *record = *RecordOf<Record>(node);
  ListAdvance(list, node->next);
  return 1;
}

}  // namespace

i16 RewindViewList(Drawing* drawing) { return ListRewind(drawing->lists[kListView]) == 0 ? 1 : 0; }
i16 GetNextViewRecord(Drawing* drawing, ViewRecord* record) { return Next(drawing, kListView, record); }
i32 CountViewRecords(const Drawing* drawing) { return ListCount(drawing->lists[kListView]); }
i16 RewindVports(Drawing* drawing) { return ListRewind(drawing->lists[kListVport]) == 0 ? 1 : 0; }
i16 GetNextVport(Drawing* drawing, VportRecord* record) { return Next(drawing, kListVport, record); }
i32 CountVports(const Drawing* drawing) { return ListCount(drawing->lists[kListVport]); }

i16 RewindVxRefs(Drawing* source, Drawing* context) {
  StorageList* refs = source->lists[kListViewportEntities];
  context->r13->vxCursor = ListFirst(refs);
  // With no references the extra entry counts as given, so an empty list yields nothing, while two
  // references yield three entries.
  context->r13->vxExtraGiven = ListCount(refs) == 0;
  return 1;
}

i16 GetNextVxRef(Drawing*, Drawing* context, VxRef* record) {
  DwgR13WriteState& state = *context->r13;
  record->deleted = 0;
  if (state.vxCursor) {
    DwgR13TranslateHandle(state, reinterpret_cast<const ViewportEntityRef*>(state.vxCursor)->handle, &record->handle);
    state.vxCursor = state.vxCursor->next;
    return 1;
  }
  if (state.vxExtraGiven) return 0;
  state.vxExtraGiven = 1;
  // The closing entry takes the second Handle of the first pair, or a null Handle when there are
  // no pairs.
  record->handle = state.vxCount > 0 ? state.vxPairs[0][1] : Handle{};
  return 1;
}

}  // namespace toolkit
