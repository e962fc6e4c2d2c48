// Opening a drawing file into a Drawing, once for both formats: the services the load's stages
// share (its progress, the current multiline style a DXF header names).
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;

// Opens a DWG or DXF file into a new Drawing: LoadDrawingFile's result. The program passes close
// flag 1 (the input file is closed once the drawing is loaded).
Drawing* OpenDrawing(const char* path, u8 closeFlag);
// Decides the file's kind and version from its first bytes, reads its header through the reader
// slots of that kind and runs the load stages in order. The drawing, or null with everything
// freed and the number of the step that failed (or a more precise one) in the context, its
// reason noted; *out receives the drawing as soon as it exists and is null again on failure.
Drawing* LoadDrawingFile(const char* path, u8 closeFlag, Drawing** out);

// Calls the context's load progress callback with the percentage, when one is installed.
void ReportLoadProgress(Drawing* drawing, i16 percent);
// The Handle of the first multiline style object whose name is the one the DXF header gave
// ($CMLSTYLE) into *destination: 1, or 0 (destination unchanged) when no object has it.
i16 FindStandardMlineStyle(Drawing* drawing, Handle* destination);

// After the entities of a file before AC1014: gives every external-reference block the stage
// recorded (its Handle and two reserved ones, in the second pending stream) its reference list,
// holding the INSERTs recorded for it (INSERT and block Handles, in the first) in their order.
// Both streams are freed. 1, or 0 when a list cannot be made or added to.
i16 BuildXrefBlockReferences(Drawing* drawing);

}  // namespace toolkit
