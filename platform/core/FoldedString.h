// A key for finding strings as the platform's string equality (PortEqualString) finds them equal.
// Implemented in PString.cpp, beside the comparison whose rule it keeps.
#pragma once

#include <string>

#include "MacTypes.h"

// The string with its ASCII letters in lower case: two strings are equal to PortEqualString
// exactly when these are the same.
std::string PortFoldedString(ConstStringPtr p);
