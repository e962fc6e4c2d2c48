// Positioning at the records of a symbol table. An R12-family file keeps a table's records one
// after another at an offset its header gives; an R13/R14 file lists them as entry Handles in
// the table's control object, which are gathered first (as counted Handles: a length byte and
// the Handle's significant bytes) and then followed one record at a time.
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;

// R12 family: seeks the file to the offset; 1. R13/R14: reads the control object and gathers
// `count` entry Handles that are not null (null ones are passed over); 1, or 0 when the control
// object cannot be read or ends before that many.
i16 DwgSeekTable(Drawing* drawing, u32 offset, const Handle& control, u32 count);
// The next gathered Handle into *handle, and the file positioned at its object: 1, or 0 when
// none is left or the object is not in the map.
i16 ReadHandleAndSeek(Drawing* drawing, Handle* handle);
// Frees the gathered Handles (R13/R14); every table stage calls it when it ends.
void EndTableSeek(Drawing* drawing);

}  // namespace toolkit
