// The R12 record buffer: a fixed byte record of an R12-family DWG file (a table record, the
// header block, an entity record) is assembled in the context's record block and written in one
// piece, with its CRC in its last two bytes from AC1009 on. The append operations also serve
// the extended-data encoder, which runs the cursor in its own block. Values are little-endian;
// a counted string is a 16-bit length and the characters, without a terminator. An append that
// would pass the end of the block the cursor runs in writes nothing and fails
// (kErrOutputWriteFailed).
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;

// Starts a record of `size` bytes: the cursor at the block's start, the size zeroed; 0 when the
// record does not fit the block.
i16 StartR12Record(u32 size);
i16 PutRecordShort(u16 value);
i16 PutRecordLong(u32 value);
i16 PutRecordDouble(double value);
i16 PutRecord2dPoint(const double point[2]);
i16 PutRecord3dPoint(const double point[3]);
i16 PutRecordString(const char* text);
// Bytes and fixed-width fields stored at the cursor.
i16 PutRecordBytes(const void* data, u32 count);
// Writes the first `size` bytes of the block, with the CRC XOR seed in the last two for codes 4
// and above; 1 or 0.
i16 WriteR12Record(i16 code, u16 size, u16 seed, Drawing* context);

}  // namespace toolkit
