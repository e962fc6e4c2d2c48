// The load stages that bring in the block headers and the entities: of model space and paper
// space, of every block definition, and the links of DWG viewport-entity records. LoadEntity
// reads one entity through the reader slot, gives it its Handle and turns the references an
// R12-family DWG file gives by index and a DXF file by name into Handles, gathers each plain 2D
// POLYLINE with its VERTEX records and SEQEND into one LWPOLYLINE, and stores it.
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct StorageList;

// Reads and stores the next entity into list A, or list B when it is in paper space. The type
// read (also for a POLYLINE or VERTEX held back for gathering), or 0 at the end of the entities
// or on failure: the drawing's entityError then says which (0 at the end). A reader that refuses
// an entity (its slot answering 0 with a new error number) is a failure, not the end.
i16 LoadEntity(Drawing* drawing, StorageList* listA, StorageList* listB, u8 giveHandles, u8 blockMode);
// Entities to their end (in block mode, to the block's ENDBLK) or until the load is told to stop;
// 1, or 0 with both lists emptied and the entity error in the context.
i16 LoadEntityRange(Drawing* drawing, StorageList* listA, StorageList* listB, u8 giveHandles, u8 blockMode);
i16 LoadLayoutEntities(Drawing* drawing);
i16 LoadBlockEntities(Drawing* drawing);
i16 LoadBlockHeaders(Drawing* drawing);
i16 LoadViewportEntityRefs(Drawing* drawing);
i16 LinkViewportEntitiesR12(Drawing* drawing);
i16 LinkViewportEntitiesR13(Drawing* drawing);
// Frees the records held back for gathering with their streams (a load that failed).
void DropGatheredPolyline(Drawing* drawing);
// The Handle of the first layer record of the name in the drawing's layer table, or found false.
// A table of more than a few records is looked up through an index of its names kept while the
// drawing loads (the layer stage and a DXF file's entities ask for every name they read: a walk
// of the table each time would make n layers cost n * n); records added at the table's end are
// taken in at the next call. Without memory for the index the table is walked.
Handle FindLayerNamed(Drawing* drawing, const char* name, bool* found);
// Frees that index; the loader calls it as a load ends, whichever way.
void FreeLayerNameIndex(Drawing* drawing);

}  // namespace toolkit
