// The bit reader of R13/R14 data: bits taken most significant first from a window of bytes (the
// context's input buffer), loaded from the drawing's file one part of an object at a time or
// from a TempStream; every read takes its bits from the active state (DwgR13ReadObjectHead,
// OpenStreamBitReader make a state active). A read past the end of the data (the object's last
// part, or an exhausted stream) fails and stays failed, gives zeros and keeps the reason of its
// first failure; every count read from the data is checked against the bits left before
// anything is stored or allocated.
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct BitReaderState;
struct Drawing;
struct TempStream;

// Makes `state` the active reader over a window of `size` bytes already in the input buffer.
void StartBitWindow(BitReaderState* state, u32 size);
// True once a read went past the data; the reason then.
bool BitReaderFailed();
const char* BitReaderFailure();
// The bits left in the data: the window's, and those of the parts or stream still to load.
std::uint64_t BitsRemaining();

int ReadBit();
void SkipBits(u32 count);
u8 ReadBitRawChar();
u32 ReadBitRawLong();
// Exactly the bytes that count successive ReadBitRawChar calls give.
void ReadBitBytes(void* buffer, u32 count);
// 00: two bytes, low first; 01: one byte; 10: 0; 11: 256.
u16 ReadBitShort();
// 00: four bytes, low first; 01: one byte; 10 and 11: 0.
u32 ReadBitLong();
u32 ReadBitLongInto(i32* variable);
// 00: eight bytes, a little-endian double, cleaned; 01: 1.0; 10 and 11: 0.0.
void ReadBitDouble(double* target);
void ReadBitRawDouble(double* target);
void ReadBitRaw2dPoint(double target[2]);
void ReadBit3dPoint(double target[3]);
// A double whose exponent bits are all zero or all one (zeros, denormals, infinities, NaNs) is
// +0.0; any other is kept.
double CleanDouble(const u8 bytes[8]);
// A bit-coded short length and the characters, ended with a zero (buffer: limit + 1 bytes). A
// longer text calls the error callback with kReasonLengthOutOfRange and keeps `limit`
// characters; the rest of it is skipped.
void ReadBitText(char* buffer, u16 limit);
// A code byte whose low nibble n counts the handle bytes that follow; the handle is the big-end
// number they make. n above 8 calls the error callback with kReasonLengthOutOfRange: the first
// 8 bytes are kept and the rest skipped. The byte count kept.
int ReadBitHandle(Handle* handle);
// As ReadBitHandle; the code sets the reference's kind (2 to 6 give 0 to 4; others leave it).
int ReadBitHandleRef(HandleRef* reference);
// A handle relative to base: code 6 base + 1, 8 base - 1 (no bytes), 10 base + v, 12 base - v,
// 4 (and the other codes) the value itself; a code without bytes other than 6, 8, 10 and 12 is
// the null handle.
void ReadBitHandleRelative(const Handle& base, Handle* handle);
// The handles a table entry ends with: its owner (relative to base), `count` reactor handles
// into a new stream (null for none), its extension dictionary, and one more handle kept as the
// state's next handle. ReadBitHandle's result for the last.
int ReadBitHandleList(const Handle& base, Handle* owner, Handle* xdictionary, i32 count, TempStream** stream);

}  // namespace toolkit
