// The names of a DXF file's BLOCK_RECORD entries, read again once the tables are loaded: the
// block headers of R13 and later take their Handles from these entries by name.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct BlockRecordEntry;
struct Drawing;

// Puts the input back at the first BLOCK_RECORD entry the DXF reader noted; 1.
i16 DxfStartBlockRecordNames(Drawing* drawing);
// The next entry's name (upper-cased), Handle and extension dictionary: 1 when the next entry
// is a BLOCK_RECORD entry, else 0 (the group read is put back). Its reactors and extended data
// are not kept. 0 as well when no BLOCK_RECORD table was noted.
i16 DxfReadBlockRecordName(Drawing* drawing, BlockRecordEntry* record);

}  // namespace toolkit
