// One entity of a drawing as DXF groups: the groups all entities share (name, Handle, owner
// dictionary and reactors, layer, linetype, colour, linetype scale, elevation, thickness, paper
// space and invisibility), then those of its type, then its extended data. The entity's names
// are resolved first (DxfResolveEntityNames, into the context's entity slots). LINE and POINT
// are written here; the other types' writers join DxfWriteEntity as they come, and until then
// an entity of such a type is refused before anything is written.
//
// Also the extended data being written: groups prepared by DxfPrepareXDataGroup (the
// application and layer of 1001 and 1003 as their names) wait in the context's write object
// buffer until DxfWriteXdata writes them.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct EntityData;
struct EntityHeader;
struct XDataGroup;

// The entity's DXF name: its type's, a known class's, the class record's for a custom-class
// entity (code 498, whose class number is the second value of its proxy data), or the proxy or
// zombie name for other class codes. Null when a custom-class entity's class number names no
// class record (or its proxy data cannot be read).
const char* DxfEntityName(Drawing* source, const EntityHeader* header, const EntityData* data, i16 version);

// Refuses (0, nothing written, no error number) a type the output version cannot hold: from
// 3DLINE (21) up for AC1002, from VIEWPORT (24) up before AC1009, and any type whose writer is
// not there yet. A custom-class entity whose class cannot be found is left out with the notice
// kDxfNoticeEntityLeftOut and counts as written (1).
i16 DxfWriteEntity(Drawing* source, Drawing* context, const EntityHeader* header, const EntityData* data);
// Group 0 and the common groups.
i16 DxfWriteEntityCommon(Drawing* source, Drawing* context, const EntityHeader* header, const EntityData* data);
// 210/220/230 as precise reals when the header flags the extrusion; nothing otherwise.
i16 DxfWriteExtrusion(Drawing* context, const EntityHeader* header);
i16 DxfWriteLine(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);
i16 DxfWritePointEntity(Drawing* context, i16 version, const EntityHeader* header, const EntityData* data);

// The prepared extended data: emptied, one group appended (1001 and 1003 with their name in
// value.text; 0 with kErrEntityXDataUnreadable when the buffer is full), written in order.
void DxfXDataOutClear();
i16 DxfXDataOutAppend(const XDataGroup& group);
i16 DxfWriteXdata(Drawing* context);
// One item: points always with their Z from AC1006, 1004 as a chunk, codes outside the table
// count as written.
i16 DxfWriteXdataGroup(Drawing* context, const XDataGroup& item);

}  // namespace toolkit
