// Bit-coded data held in a TempStream (proxy graphics and proxy data) read through the drawing's
// bit reader, whose window is loaded from the stream a piece at a time.
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct TempStream;

// Opens the record for reading and makes the drawing's reader read it; 1, or 0 with
// kErrNoStreamToRead for a null record.
i16 OpenStreamBitReader(Drawing* drawing, TempStream* record);
// Closes the stream under the drawing's reader; 1.
i16 CloseStreamBitReader(Drawing* drawing);
// Each reads one value from the active reader; 1.
i16 StreamBitReadText(char* destination);   // at most 65000 characters and the terminator
i16 StreamBitReadHandle(Handle* handle);
i16 StreamBitReadLong(u32* value);
i16 StreamBitReadShort(u16* value);
i16 StreamBitReadDouble(double* value);
i16 StreamBitRead3dPoint(double point[3]);
// Copies count raw bytes from the active reader into an open stream, 512 at a time; 1, or 0 when
// the stream cannot take them or the reader ends first.
i16 TempStreamCopyFromBitStream(TempStream* stream, u32 count);

}  // namespace toolkit
