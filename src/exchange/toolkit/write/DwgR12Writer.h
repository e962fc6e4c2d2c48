// The R12-family DWG writer (codes 0 to 4): the order of the file and what goes into it. The
// header block, the entities of paper space then model space, the BLOCK, LAYER, STYLE, LTYPE and
// VIEW tables, UCS and VPORT from AC1006, APPID, DIMSTYLE and VX for AC1009, then every block's
// entities (a placeholder pair for a deleted one) and the finish. References travel as table
// indexes (DwgR12Indexes.h); Handles are reserved for the placeholders (three per deleted
// block) and for the LWPOLYLINE conversions after them, all below the file's $HANDSEED.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct EntityData;
struct EntityHeader;
struct SaveWork;

// 1 with the file complete and its output closed (the caller frees the context); 0 at the first
// failure with its number: kErrWriteHeader (58), 59 to 64 from the header's references, 66 to 69
// and 75 from an entity's, 71 and 72 from extended data, kErrWriterBlockWithoutList (74), or a
// writer's own (kErrOutputWriteFailed).
i16 WriteDwgR12(Drawing* source, Drawing* context, SaveWork* work);
// One entity, a LWPOLYLINE as POLYLINE, VERTEX records and SEQEND with the conversion Handles.
i16 DwgR12WriteEntityRecord(Drawing* source, Drawing* context, EntityHeader* header, EntityData* data);

}  // namespace toolkit
