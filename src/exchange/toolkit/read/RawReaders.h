// The raw readers: little-endian values of an R12-family record held in the input buffer, taken
// in order through the context's record reader, and the same values straight from a drawing's
// input file (binary DXF). Doubles come cleaned: zeros, denormals, infinities and NaNs read as
// +0.0. A reader never passes the record's end or the file's: a value that is not all there
// reads as 0.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;

// Makes the first `length` bytes of the input buffer (at most its size) the record the raw
// readers take their values from.
void BeginRawRecord(u32 length);
// False once a raw read ran past the record's end.
bool RawRecordIntact();

double ReadRawDouble();
void ReadRaw2dPoint(double target[2]);
void ReadRaw3dPoint(double target[3]);
// A 16-bit length, then that many characters, stored with a terminator (destination: maximum + 1
// bytes). A negative length or one above the maximum calls the error callback with
// kReasonLengthOutOfRange and answers 0, copying nothing; so do characters that run past the
// record. 1 otherwise.
i16 ReadCountedString(char* destination, i16 maximum);

// From the drawing's input file at its position.
double ReadFileDouble(Drawing* drawing);
i32 ReadRawLong(Drawing* drawing);
i16 ReadRawShort(Drawing* drawing);

}  // namespace toolkit
