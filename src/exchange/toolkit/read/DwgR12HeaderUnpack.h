// The reading half of the R12-family DWG header block, from offset 0x1FC on: the header
// variables into the drawing's HeaderRecord, the current-record indexes and the table
// descriptors into the drawing's header state. The file's header reader has read the block up
// to the USERI fields into the input buffer and copied what lies before 0x1FC; the rest of the
// block is read here, and the header length the reader found decides which late fields the file
// holds (DwgR12HeaderLayout.h for the layout shared with the writer).
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct HeaderRecord;

// 1, or 0 with kErrR12HeaderBlock: the first flag byte is set and the block counts VX records;
// the rest length does not fit the input buffer; the file ends inside the block.
i16 DwgR12UnpackHeader(Drawing* drawing, HeaderRecord* header, u32 restLength);


// The layout's fields of the version that lie in [from, to), from the raw record.
void DwgR12ReadHeaderFields(i16 code, u16 from, u16 to, HeaderRecord* header);

}  // namespace toolkit
