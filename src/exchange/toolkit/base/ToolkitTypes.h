// The widths the drawing-file toolkit stores and passes its values in. The toolkit is plain
// procedural code: its operations answer 1 (or a record) for success and 0 for failure and leave
// an error number in the toolkit context (ToolkitContext.h).
#pragma once

#include <cstdint>

namespace toolkit {

using i8 = std::int8_t;
using u8 = std::uint8_t;
using i16 = std::int16_t;
using u16 = std::uint16_t;
using i32 = std::int32_t;
using u32 = std::uint32_t;
using i64 = std::int64_t;
using u64 = std::uint64_t;

}  // namespace toolkit
