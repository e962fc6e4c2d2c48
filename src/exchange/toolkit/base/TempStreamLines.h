// Text lines and chunks read back from an open TempStream, for the writers that keep text in a
// stream before they emit it.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct TempStream;

// The next line into buffer (capacity bytes, the terminator included): the bytes up to a CR or
// LF, which ends the text and is consumed, with the LF or CR of a CR LF or LF CR pair. A line
// longer than capacity − 1 bytes comes in pieces of that many, none of its bytes lost. 0 when
// nothing is left to read (or capacity is below 2), 1 otherwise.
i16 ReadTextLine(TempStream* stream, char* buffer, u32 capacity);

inline constexpr int kStreamChunkSize = 256;
// Up to kStreamChunkSize bytes and a terminator (buffer: kStreamChunkSize + 1 bytes); 0 when
// nothing is left to read, 1 otherwise.
i16 ReadStreamChunk(TempStream* stream, char* buffer);

}  // namespace toolkit
