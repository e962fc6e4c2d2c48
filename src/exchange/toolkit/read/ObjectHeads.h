// The head every R13/R14 object opens with, read into the drawing's bit reader: the object's
// size words, its window, type, handle, extended data, graphics and data size.
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct TempStream;

// Reads the head of the object at the file's position; its type, or 0 at the end of the
// objects (the map's offset) or for an object that cannot be read (BitReaderFailed() then
// says why: a window larger than the input buffer, extended data larger than its buffer, a
// file that ends inside the object, both with the error callback given
// kReasonInconsistentData). Objects of type 0 are stepped over. The extended data goes to the
// read object buffer (xdata set when there is any); an entity's graphics into a new stream.
u16 DwgR13ReadObjectHead(Drawing* drawing, Handle* handle, u8* xdata, bool entity, TempStream** graphics);
// Positions at a table's control object and reads it up to its entry handles; 1 or 0.
i16 OpenControlObject(Drawing* drawing, const Handle& handle);
// After a control object's head and entry count: reads its owner and extension dictionary and
// then `count` entry handles, lowering the count for every null one.
void CountControlEntries(i32* count);
// The file offset of the byte the active reader reads.
u32 BitReaderFilePosition();

}  // namespace toolkit
