// Finding a support file (a text style's shape font) by name: the toolkit's default
// find-support-file callback.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

inline constexpr int kSupportPathSize = 128;

// Fills result (kSupportPathSize bytes) with the path to open for name. Every '\' of the name is
// first turned into '/' (in place). A name holding '/' comes back as given, not looked for; a
// name that exists as it stands comes back as it is; otherwise each folder of the environment
// variable "ACAD" (separated by ';', empty ones passed over) is tried in order, as the folder,
// '/' unless it ends in one, and the name, and the first path that exists is the result. When
// none exists the result is the name. A path that does not fit the result is never used: a name
// too long for it gives an empty result. value is not used.
void DefaultFindFile(char* name, char* result, i32 value);

}  // namespace toolkit
