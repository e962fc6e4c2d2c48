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
  if (!state->scratchHeader || !state->scratchData) {
    FreeDwgR13WriteState(state);
    return FailOutOfMemory(kErrNoMemoryForSave);
  }
  *state->scratchHeader = EntityHeaderTemplate();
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
}

}  // namespace toolkit
