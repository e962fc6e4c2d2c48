// Proxy data: the values of an entity or object whose layout the toolkit does not know, written
// with the DWG bit codes into a fresh TempStream, so that a DWG writer can store them as they
// are. Full bit buffers go into the stream as the values come, so a proxy of any size keeps
// every bit.
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct TempStream;

// The drawing's bit writer, writing into a new stream; 1, or 0 when no stream can be made.
i16 BeginProxyEncoding(Drawing* drawing);
i16 ProxyWriteText(const char* text);          // bit-coded short length and the characters
i16 ProxyWriteHandle(const Handle& handle);    // 0x40 plus the byte count, then the bytes
i16 ProxyWriteLong(i32 value);
i16 ProxyWriteShort(i16 value);
i16 ProxyWriteDouble(double value);
i16 ProxyWrite3dPoint(const double point[3]);
// Writes the bytes holding bits and closes the stream: the stream, and the number of bits in
// *bits; null when the stream could not take them.
TempStream* EndProxyEncoding(Drawing* drawing, i32* bits);

}  // namespace toolkit
