// What an R13/R14 entity names besides itself: its object type number, its owner, the entities
// before and after it in its block, and for a POLYLINE or an INSERT with attributes the first
// and last of its VERTEX or ATTRIB records and its SEQEND. The entity lists are flat, so all of
// it is found by looking ahead in the list and by the chain state the writer keeps per block
// (DwgR13WriteState).
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct EntityData;
struct EntityHeader;
struct StorageList;

// The object type of an entity (an EntityTypeCode with its data); class codes unchanged. A
// 3DLINE is a LINE (19): R13/R14 have no type of its own for it.
i16 DwgR13ObjectType(i16 type, const EntityData& data);
// VERTEX and ATTRIB object types: the records that make a sub-entity chain.
bool IsR13SubEntity(i16 objectType);

// The list's cursor stands after a POLYLINE or INSERT: out[0] and out[1] the first and last
// record before the SEQEND (null when the SEQEND comes first), out[2] the SEQEND's Handle (null
// when the list ends first). The cursor is put back. The scratch records take the look-ahead.
void FindSubEntityRange(StorageList* list, EntityHeader* scratchHeader, EntityData* scratchData, Handle out[3]);

// Before an entity is written (the list's cursor after it): its type becomes its object type;
// the context's state (context->r13) gets its owner, previous and next entity, BYLAYER flag and
// sub-entity ranges; *mode its owner mode (1 paper space, 2 model space, 0 an owner reference).
// The cursor is put back. 1.
i16 DwgR13PrepareEntityLinks(Drawing* source, Drawing* context, StorageList* list, EntityHeader* header,
                             const EntityData& data, i16* mode);

}  // namespace toolkit
