// The DWG reader's entity slots, for every version: the start of the layout entities (slot 24)
// and of a block's entities (slot 20), the entity read (slot 8) and the reading progress. Each
// takes the R12-family path for codes 0 to 4 and the R13/R14 path for codes 5 and 6.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct EntityData;
struct EntityHeader;

// Slot 8: 1 for an entity read; 0 at the end of the run or on failure (the error number set).
i16 DwgReadEntity(Drawing* drawing, EntityHeader* header, EntityData* data, u8* xdata);
// Slot 20: positions at the entities of the block whose header was read last; 1 or 0.
i16 DwgStartEntities(Drawing* drawing);
// Slot 24: positions at the first layout entity; 1 or 0.
i16 DwgStartLayoutEntities(Drawing* drawing);
// The reading progress through the entities in percent (0 to 100), never below the value
// given before.
i16 DwgEntityProgress(Drawing* drawing);

}  // namespace toolkit
