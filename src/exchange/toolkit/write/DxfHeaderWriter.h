// The frame of a DXF file (the binary sentinel, SECTION and ENDSEC, the end of the file and the
// release of the write context) and its HEADER section: the header variables in their fixed
// order, each chosen by the output version, as group 9 with the name and its value groups. The
// names of the records the header refers to are the context's headerNames (ContextName order),
// which DxfResolveHeaderNames fills first. Every operation answers 1, or 0 at the first failed
// group (the groups before it stay in the file).
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct HeaderRecord;

// The section frames: 0 "SECTION" and 2 with the name; 0 "ENDTAB"; 0 "ENDSEC".
i16 DxfBeginSection(Drawing* context, const char* name);
i16 DxfBeginTablesSection(Drawing* context);
i16 DxfEndTable(Drawing* context);
i16 DxfWriteEndSection(Drawing* context);
// Also clears the context's count of entities written in the current block.
i16 DxfBeginBlocksSection(Drawing* context);
// Also clears the section's entity counters and the in-block flag and notes where the section
// starts.
i16 DxfBeginEntitiesSection(Drawing* context);
// 0 "ENDSEC", 0 "EOF" and the close, each tried even after one failed; then the write context is
// freed (unusable afterwards). 1 only when all three succeeded.
i16 DxfFinishFile(Drawing* context);

// The binary sentinel (binary DXF only), 0 "SECTION", 2 "HEADER", the variables, 0 "ENDSEC".
// The context's header mode: 2 leaves out $ACADVER and $ACADMAINTVER, 1 and 2 the early
// $DWGCODEPAGE and $INSBASE, and both end after $EXTMAX. r12 adds $PLINEGEN, $PSLTSCALE,
// $TREEDEPTH and $DWGCODEPAGE to an AC1009 header.
i16 DxfWriteHeaderSection(Drawing* context, const HeaderRecord* header, i16 r12);

// The variable writers: 9 and the name, then the value.
i16 DxfWriteHeaderString(Drawing* context, const char* name, i16 code, const char* text);
i16 DxfWriteHeaderShort(Drawing* context, const char* name, i16 code, i16 value);
i16 DxfWriteHeaderFlag(Drawing* context, const char* name, i16 value);        // 70
i16 DxfWriteHeaderReal(Drawing* context, const char* name, double value);     // 40
i16 DxfWriteHeaderAngle(Drawing* context, const char* name, double radians);  // 50, degrees
i16 DxfWriteHeaderPoint2(Drawing* context, const char* name, i16 code, const double* point);
i16 DxfWriteHeaderPoint3(Drawing* context, const char* name, i16 code, const double* point);
i16 DxfWriteHeaderPrecisePoint3(Drawing* context, const char* name, i16 code, const double* point);
// A date (day and milliseconds) as day + milliseconds / 86400000: ASCII with 9 decimals for kind
// 9 and 10 otherwise as a string group 40, untrimmed; binary as a real.
i16 DxfWriteHeaderDate(Drawing* context, const char* name, const i32* date, i16 kind);
// Copies the header's HANDLING into the context's handle flag and its HANDSEED into the
// context's seed, then writes $HANDSEED from the copy.
i16 DxfWriteHandseed(Drawing* context, const HeaderRecord* header);

}  // namespace toolkit
