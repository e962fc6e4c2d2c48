// The code-page names by code-page number: the values of the header variable $DWGCODEPAGE,
// which DXF files carry as names.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

inline constexpr int kCodePageNameCount = 42;
// The name of code page `number` (0 "undefined" to 41 "ansi_950"); null outside that range.
const char* CodePageName(int number);

}  // namespace toolkit
