// Cursors over the VIEW and VPORT lists and the paper-space viewport references, the tables that
// have no cursor of the drawing's own: each copies the next record out and moves on (0 at the
// end). The VX cursor gives each reference's Handle through the viewport-entity-header
// translation, and after the last reference one more entry, the empty header.
#pragma once

#include "Handles.h"
#include "TableRecords.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;

i16 RewindViewList(Drawing* drawing);
i16 GetNextViewRecord(Drawing* drawing, ViewRecord* record);
i32 CountViewRecords(const Drawing* drawing);
i16 RewindVports(Drawing* drawing);
i16 GetNextVport(Drawing* drawing, VportRecord* record);
i32 CountVports(const Drawing* drawing);

// One VX control entry: the (translated) Handle, never deleted.
struct VxRef {
  Handle handle;
  u8 deleted;
};
// Uses the write context's state (context->r13) for the translation.
i16 RewindVxRefs(Drawing* source, Drawing* context);
i16 GetNextVxRef(Drawing* source, Drawing* context, VxRef* record);

}  // namespace toolkit
