// The DXF reader's entity routine: one entity per call from the ENTITIES section or a block's
// entities into an EntityHeader and an EntityData. The names it gives for its layer, linetype,
// styles and block go to the context's entity scratch, upper-cased and cut to 32 characters; the
// loader turns them into Handles.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct EntityData;
struct EntityHeader;

// 1 for an entity, 0 at "ENDSEC", at the noted end of ENTITIES (entity mode 0), at the end of
// the file, or for a group the group reader refuses (its number set). An entity whose name is
// neither built in nor a declared class is passed over whole. Extended-data groups go to the
// extended-data buffer and set *hasXData. The input is left before the next entity's group 0.
i16 DxfReadEntity(Drawing* drawing, EntityHeader* header, EntityData* data, u8* hasXData);

}  // namespace toolkit
