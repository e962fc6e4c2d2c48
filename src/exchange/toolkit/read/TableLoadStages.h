// The load stages that read a drawing's symbol tables, its classes and its non-graphical objects
// through the reader slots, and the header's references to table records, turned into Handles
// once the entities are in. Each stage returns 1, or 0 with its stage number (or a callee's more
// precise one) in the context and its own partial list freed; the loader frees the rest.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct HeaderRecord;
struct ObjectData;
struct ObjectHeader;

i16 LoadLinetypes(Drawing* drawing);
i16 LoadLayers(Drawing* drawing);
i16 LoadClasses(Drawing* drawing);
i16 LoadViewports(Drawing* drawing);
i16 LoadUcss(Drawing* drawing);
i16 LoadAppIds(Drawing* drawing);
i16 LoadViews(Drawing* drawing);
i16 LoadTextStyles(Drawing* drawing);
i16 LoadDimStyles(Drawing* drawing);
// Files of R13 and later only. An object that cannot be read ends the stage with the objects
// read so far kept (it is not stored).
i16 LoadObjects(Drawing* drawing);
// Reads one object of a custom class through the object slot into the record given, with its
// extended data when flagged, and stores it; 1, or 0 (with the objects freed when the store
// fails, and nothing stored when the read fails).
i16 ReadStoreCustomObject(Drawing* drawing, ObjectHeader* head, ObjectData* data, u8* xdataFlag);
// The header's current layer, linetype, styles and UCSs as Handles, from the R12-family indexes
// or the DXF names the header reader left in the context; a DXF current layer that is missing is
// created. 1, or 0 when that layer cannot be stored.
i16 FixHeaderReferences(Drawing* drawing, HeaderRecord* header);

// More than this many VPORT records announced fail the viewport stage before any is read.
inline constexpr i32 kMaxVportRecords = 5000;

}  // namespace toolkit
