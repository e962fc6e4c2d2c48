// The extended data of a record as the drawing keeps it: a TempStream of groups, each an 8-byte
// head (code, 16-bit; length, 16-bit; four reserved bytes) and exactly length value bytes.
// Codes 1001 and 1003 hold a Handle, 1002 the character "{" or "}", 1010 to 1013 a point, 1040
// to 1042 a real, 1070 and 1071 a 16- and a 32-bit integer, 1000 a text and 1004 a binary chunk
// of their own lengths.
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct TempStream;

inline constexpr int kXDataValueSize = 256;

// One group as it is passed around.
struct XDataGroup {
  i16 code;        // 1000 to 1071
  u16 length;
  union {
    char text[kXDataValueSize];  // 1000, 1002, names
    u8 bytes[kXDataValueSize];   // 1004
    double point[3];             // 1010 to 1013
    double real;                 // 1040 to 1042
    i16 word;                    // 1070
    i32 longWord;                // 1071
    Handle handle;               // 1001, 1003, 1005
  } value;
};

// The length a group's value takes in the stream.
u16 XDataValueLength(const XDataGroup& group);
// Writes the head and the value to an open stream; 1.
i16 WriteXDataGroup(TempStream* stream, XDataGroup* group);
// Reads the next group of an open stream: 1, or 0 at its end (or when the group runs past it). A
// text gets its terminator; a chunk keeps its length; other groups have length 0 after reading.
i16 ReadXDataGroup(TempStream* stream, XDataGroup* group);

}  // namespace toolkit
