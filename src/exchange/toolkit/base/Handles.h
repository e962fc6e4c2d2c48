// The toolkit's Handle: the identifier of a record within one drawing, eight bytes, most
// significant first, compared as unsigned bytes (their numeric order). All zero means no object.
// Leading zero bytes are not significant: files and packed records keep only the bytes after
// them. It lives in the toolkit's namespace, apart from the platform's memory handles.
//
// A drawing gives out Handles from its counter HANDSEED, mirrored in its header's HANDSEED
// variable; the drawing record passes both fields to the seed operations below.
#pragma once

#include <cstring>

#include "ToolkitTypes.h"

namespace toolkit {

struct Handle {
  u8 bytes[8];
};

inline bool operator==(const Handle& a, const Handle& b) { return std::memcmp(a.bytes, b.bytes, 8) == 0; }
inline bool operator<(const Handle& a, const Handle& b) { return std::memcmp(a.bytes, b.bytes, 8) < 0; }

// A reference to a record: its Handle and the kind of reference (1 soft pointer, 2 hard
// pointer, 3 soft owner, 4 hard owner).
struct HandleRef {
  Handle handle;
  i8 kind;
};

// The Handle as a number, and back.
std::uint64_t HandleValue(const Handle& handle);
Handle HandleFromValue(std::uint64_t value);

// sum = a + b over the eight bytes; the carry out of the top byte.
int HandleAdd(const Handle& a, const Handle& b, Handle* sum);
// h = -h (two's complement over the eight bytes), in place.
void HandleNegate(Handle* h);
// difference = a - b over the eight bytes.
void HandleDifference(const Handle& a, const Handle& b, Handle* difference);

// Adds 1 in place, carrying from the last byte to the first; 1, or 0 when all eight bytes
// wrapped to zero.
i16 IncrementHandle(Handle* handle);
// out = seed, then the seed is incremented; IncrementHandle's result.
i16 NextHandle(Handle* seed, Handle* out);
// Both counters (the drawing's and its header's) take the value.
void SetHandSeed(Handle* drawingSeed, Handle* headerSeed, const Handle& value);
// Both counters start again at 1, and the header's HANDLING variable becomes 1.
void ResetHandSeed(Handle* drawingSeed, Handle* headerSeed, i16* handling);
// 8 minus the number of leading zero bytes; 0 for the null Handle.
int HandleSignificantBytes(const Handle& handle);

// Upper-case hexadecimal of the significant bytes without leading zeros ("A1F"; "0" for the
// null Handle) and a terminating zero: at most 17 bytes.
inline constexpr int kHandleTextSize = 17;
void HandleToHex(const Handle& handle, char text[kHandleTextSize]);
// Two upper-case digits a byte, then a zero byte (text holds 2 × count + 1 bytes).
void FormatHandleBytes(const u8* bytes, u16 count, char* text);
// 0-9 for '0'-'9', 10-15 for 'A'-'F' and 'a'-'f', 0 for anything else.
int HexDigitValue(char c);
// Hexadecimal text to bytes, high digit first; an odd number of digits reads as if a '0' stood
// in front. At most `capacity` bytes are written (the first ones); *count is the number written.
void HexToBytes(const char* text, u8* bytes, u16* count, u16 capacity);
// Hexadecimal text to a Handle, its bytes at the end and zeros in front; only the last 16 digits
// count (leading zeros are common in files). The number of bytes given, at most 8.
u16 HexToHandle(const char* text, Handle* handle);
// 'a'-'z' to 'A'-'Z' in place; nothing else changes.
void UpperCaseName(char* name);

}  // namespace toolkit
