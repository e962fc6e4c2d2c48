// The object map of an R13/R14 file: every object's Handle with the file offset of its object,
// in ascending Handle order, delta-coded in sections of at most about 2 KB with check values.
// Objects come in the order the file is walked, so the entries are gathered 1365 at a time,
// each full run sorted and stored away, and the runs merged as the map is encoded: memory stays
// one run plus one slot per run, whatever the size of the drawing.
#pragma once

#include "DwgR13WriteState.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;

// Makes the run buffer and the run list of the context's state (context->r13); count and total
// 0. 1, or 0: kErrObjectMapNoMemory210 (the error callback told), or the list's error (the
// buffer freed again).
i16 BeginObjectMap(Drawing* context);
// Appends an entry, flushing a full run first; 1, or 0 when the flush fails.
i16 AddHandleOffset(Drawing* context, const Handle& handle, u32 offset);
// Sorts the run's entries and stores them as one chunk of the run list; the total grows by the
// count and the count becomes 0. 1 (also for an empty run), or 0 (kErrNoMemoryChunk).
i16 FlushObjectMapRun(Drawing* context);
// -1, 0, 1: the Handles' unsigned order, most significant byte first.
int CompareObjectMapEntries(const ObjectMapEntry& a, const ObjectMapEntry& b);
// Merges the runs (a waiting run must be flushed first) into sections at the output file's
// position, then the closing empty section 00 02 01 D0. The number of entries written, or 0:
// kErrObjectMapNoMemory211, kErrObjectMapDuplicate for a Handle entered twice (the Handle in
// the error detail), a write's error. The runs and the buffer are freed in every case.
u32 DwgR13WriteObjectMap(Drawing* context);
// Writes the first `size` bytes of the output buffer as one section: the size (big-endian) into
// its first two bytes, the CRC-16 from 0xC0C1 of those `size` bytes after them (big-endian).
// 1 or 0.
i16 WriteObjectMapSection(Drawing* context, u16 size);
// Frees what BeginObjectMap made (nothing when it has been freed already).
void FreeObjectMapRuns(DwgR13WriteState* state);

}  // namespace toolkit
