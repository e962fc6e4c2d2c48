// The toolkit's Handle: the identifier of a record within one drawing, eight bytes, most
// significant first, compared as unsigned bytes (their numeric order). All zero means no object.
// It lives in the toolkit's namespace, apart from the platform's memory handles.
#pragma once

#include <cstring>

#include "ToolkitTypes.h"

namespace toolkit {

struct Handle {
  u8 bytes[8];
};

inline bool operator==(const Handle& a, const Handle& b) { return std::memcmp(a.bytes, b.bytes, 8) == 0; }
inline bool operator<(const Handle& a, const Handle& b) { return std::memcmp(a.bytes, b.bytes, 8) < 0; }

}  // namespace toolkit
