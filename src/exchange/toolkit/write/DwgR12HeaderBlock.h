// The header block that opens an R12-family DWG file (codes 0 to 4): the header variables at
// their fixed offsets (DwgR12HeaderLayout.h), the current-record indexes and the table
// descriptors the context holds, and the version's constants. The section addresses and the
// descriptors are rewritten when the file is finished; an AC1009 block carries its CRC in its
// last two bytes, stamped again then.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct HeaderRecord;

// Builds the block of the context's code in the record block and writes it; records the
// length in the context. 1, or 0: kErrOutputWriteFailed (the write, or a code outside 0 to 4).
i16 DwgR12WriteHeaderBlock(Drawing* context, const HeaderRecord* header);

}  // namespace toolkit
