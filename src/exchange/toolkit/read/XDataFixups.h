// A record's extended data read into its stream, and the application and layer references in
// it, which name records of tables that may not be loaded yet: each is noted with its key (a
// DXF name, an R12-family table index or an R13/R14 Handle) and patched with the record's
// Handle once the tables are loaded; a reference to no record becomes the null Handle.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct TempStream;

enum : u8 { kFixupApplication = 0, kFixupLayer = 1 };

// Every extended-data group of the record just read into a new stream (*stream); 1, or 0 with
// *stream null.
i16 ReadXDataToStream(Drawing* drawing, TempStream** stream);
// The drawing's fix-up stream, made and opened for writing when it does not exist; 1 or 0.
i16 OpenXDataFixups(Drawing* drawing);
// Notes that the 8 bytes at `position` of the stream are to hold the Handle of the record the
// context's extended-data reference (or, for R13/R14, the Handle given) names; 1 or 0.
i16 AddXDataFixup(Drawing* drawing, u8 kind, TempStream* stream, u32 position, const u8 handle[8]);
// Patches every noted reference and frees the fix-up stream; 1, or 0 (kErrNoMemoryChunk) when
// there is no memory to read it back (it is freed all the same).
i16 ResolveXDataFixups(Drawing* drawing);
// Frees the fix-up stream without patching (a load that failed).
void FreeXDataFixups(Drawing* drawing);

}  // namespace toolkit
