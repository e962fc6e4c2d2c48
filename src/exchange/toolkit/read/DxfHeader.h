// The variables of a DXF HEADER section, read into a drawing's HeaderRecord and the context's
// name buffers (the variables that name the current records).
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct HeaderRecord;

// Reads the variables from the group after the section's name up to the group 0 "ENDSEC" into
// the header (which the caller has reset) and the context's name buffers; variables it does not
// know are stepped over, texts are cut to their fields. Then sets the drawing's VersionCode from
// $ACADVER ("AC2.1..." read as "AC1002"; a version it does not know is AC1009) and the context's
// reference numbers of the named records (the current linetype's 32767 for BYLAYER, 32766 for
// BYBLOCK; the others 0). 1; 0 when the file ends first (kErrDxfHeaderVariable) or a group
// cannot be read (the group reader's number).
i16 DxfReadHeaderVariable(Drawing* drawing, HeaderRecord* header);

}  // namespace toolkit
