/*
 * Builds and releases the working state of one R13/R14 save. Clearing comes first, so the release
 * can also take a half-built state: pointers not yet filled are null. Each freed pointer is nulled
 * again, and the scratch data records, unlike the headers, get no template.
 */
#include "DwgR13WriteState.h"

#include "DwgR13ObjectMap.h"
#include "EntityRecords.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"

namespace toolkit {

i16 InitDwgR13WriteState(DwgR13WriteState* state) {
  *state = DwgR13WriteState{};
  state->scratchHeader = static_cast<EntityHeader*>(ToolkitAlloc(u32(sizeof(EntityHeader))));
  state->scratchData = static_cast<EntityData*>(ToolkitAlloc(u32(sizeof(EntityData))));
  state->aheadHeader = static_cast<EntityHeader*>(ToolkitAlloc(u32(sizeof(EntityHeader))));
  state->aheadData = static_cast<EntityData*>(ToolkitAlloc(u32(sizeof(EntityData))));
  if (!state->scratchHeader || !state->scratchData || !state->aheadHeader || !state->aheadData) {
    // Some of the four may have been obtained; they go back here, so a failed start leaves nothing
    // held.
    FreeDwgR13WriteState(state);
    return FailOutOfMemory(kErrNoMemoryForSave);
  }
  *state->scratchHeader = EntityHeaderTemplate();
  *state->aheadHeader = EntityHeaderTemplate();
  return 1;
}

void FreeDwgR13WriteState(DwgR13WriteState* state) {
  FreeObjectMapRuns(state);
  ToolkitFree(state->vxPairs);
  state->vxPairs = nullptr;
  state->vxCount = 0;
  ToolkitFree(state->scratchHeader);
  ToolkitFree(state->scratchData);
  state->scratchHeader = nullptr;
  state->scratchData = nullptr;
  ToolkitFree(state->aheadHeader);
  ToolkitFree(state->aheadData);
  state->aheadHeader = nullptr;
  state->aheadData = nullptr;
  // A node left set would claim that the freed ahead records still hold its entity.
  state->aheadNode = nullptr;
}

}  // namespace toolkit
