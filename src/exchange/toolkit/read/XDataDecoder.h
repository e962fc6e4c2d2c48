// Decoding the extended data of the record read last from its raw form in the read object
// buffer into groups. Each group is a code byte c (code 1000 + c) and its value; R12-family DWG
// records name applications and layers by index, DXF records by name (both through the
// context's extended-data references, resolved after the load), R13/R14 DWG records by Handle
// and wrap their groups in application blocks (a 16-bit size, 0 for the end, and the
// application's Handle). Every read stays inside the buffer's extended data (the context's
// xdataLength): a group that runs past it ends the data.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct XDataGroup;

// Puts the decoder at the start of the record's extended data.
void BeginXDataRead(Drawing* drawing);
// The next group: 1, or 0 at the end. A 1001 or 1003 group of an R12-family DWG or DXF record
// leaves the group's value as it was and puts the index or the name into the context's
// extended-data references.
i16 DecodeXDataGroup(Drawing* drawing, XDataGroup* group);

}  // namespace toolkit
