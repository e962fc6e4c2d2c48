// The two DXF drivers: what goes into a file, in which order. WriteDxfFileR12 writes AC1002 to
// AC1009 (HEADER, TABLES, BLOCKS, ENTITIES), WriteDxfFileR13 AC1012 and AC1014 (with CLASSES and
// OBJECTS, the layout blocks and BLOCK_RECORD). Both name references and prepare extended data
// as each record goes out (DxfReferenceNames.h), write a LWPOLYLINE as POLYLINE, VERTEX and SEQEND
// for targets before R14, leave out what the target cannot hold, and report progress. They
// answer 1 with the file complete and the context freed (*finished set), or 0 at the first
// failure; *finished tells whether the context was freed.
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct BlockRecordEntry;
struct Drawing;
struct EntityData;
struct EntityHeader;
struct SaveWork;

i16 WriteDxfFileR12(Drawing* source, Drawing* context, u8 r12Variables, SaveWork* work, i16 negativeZero, i16 precision,
                    i16 zOption, u8* finished);
i16 WriteDxfFileR13(Drawing* source, Drawing* context, SaveWork* work, i16 negativeZero, i16 precision, i16 zOption,
                    u8* finished);
// One entity; a LWPOLYLINE before R14 as POLYLINE, its vertices (Handles from the context's
// conversion Handle) and SEQEND.
i16 DxfWriteEntityRecord(Drawing* source, Drawing* context, EntityHeader* header, EntityData* data);
// The BLOCK_RECORD entry of a layout block; 0 when no block has the Handle (kErrBlockNotFound).
i16 DxfWriteSpaceBlockRecord(Drawing* source, Drawing* context, const Handle& block);
// The BLOCK and ENDBLK of a layout block, with the Handles kept for them; paper space's marked so.
i16 DxfWriteSpaceBlock(Drawing* source, Drawing* context, const Handle& block, const Handle& blockEntity,
                       const Handle& endEntity, i16 paperSpace);

}  // namespace toolkit
