// The bit writer of R13/R14 output: values packed most significant bit first, without byte
// alignment, in a 16384-byte buffer (the context's record block) that is passed on whenever it
// fills: to the state's target stream when one is set, else to the write context's spill stream.
// Every operation writes to the current state (BeginBitWriter, StartObjectBits make it current)
// and returns 1, or -1 when a full buffer could not be passed on.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;

// The state of `context` made current, empty, its start position recorded and no target.
void BeginBitWriter(Drawing* context, u32 startPosition);
i16 WriteBit(int bit);
// Starts the next byte with the bit, passing the buffer on when it is full.
i16 AdvanceBitWriter(int bit);
i16 WriteBitRawChar(u8 byte);
i16 WriteBitBytes(const void* data, u16 count);
i16 WriteBitRawLong(u32 value);             // 4 bytes, low first
i16 WriteBitRawDouble(double value);        // its 8 bytes, low first
i16 WriteBit2dPoint(const double point[2]); // two raw doubles
// 0 "10"; 256 "11"; a value below 256 "01" and a byte; any other "00" and two bytes.
i16 WriteBitShort(u16 value);
// 0 "10"; a value below 256 (unsigned) "01" and a byte; any other "00" and four bytes.
i16 WriteBitLong(u32 value);
// 0.0 (its bytes; -0.0 is not) "10"; 1.0 "01"; any other "00" and its 8 bytes.
i16 WriteBitDouble(double value);
i16 WriteBit2dCodedPoint(const double point[2]);
i16 WriteBit3dPoint(const double point[3]);
// A bit-coded short length, then the characters (at most 65535; no terminator).
i16 WriteBitText(const char* text);
// One byte: the code in the high nibble with the significant byte count, then those bytes.
i16 WriteBitHandle(const Handle& handle, u8 code);
// The code from the reference's kind: 0 to 4 give 2 to 6, any other 0.
i16 WriteBitHandleRef(const HandleRef& reference);
// The shortest of the absolute and relative forms of `handle` seen from `object`; `code` when
// the two are equal.
i16 WriteBitHandleRelative(const Handle& handle, const Handle& object, u8 code);

// Appends the first `count` bytes of the bit buffer to the context's spill stream (made on first
// use); 1 or 0.
i16 SpillBuffer(Drawing* context, u32 count);

// Signed modular chars: 7 bits a byte, least significant first, 0x80 while bytes follow, 0x40 of
// the last byte the sign. The bytes written.
int EncodeModularChar(u8* buffer, i32 value);
// An unsigned 64-bit handle in up to ten 7-bit groups; the null handle gives one 0 byte.
int EncodeModularHandle(u8* buffer, const Handle& handle);
// The same for a number.
int EncodeModularNumber(u8* buffer, std::uint64_t value);

// The Handle as a number (HandleValue), read as one word.
inline std::uint64_t HandleNumber(const Handle& handle) {
  std::uint64_t number;
  std::memcpy(&number, handle.bytes, 8);
  if constexpr (std::endian::native == std::endian::little) number = __builtin_bswap64(number);
  return number;
}

// The bits used in the current byte for a mask: 0 for 256 (empty), 1 for 0x80 ... 8 for 1.
inline int BitsUsed(u16 mask) { return mask == 256 ? 0 : 8 - std::countr_zero(unsigned(mask)); }

}  // namespace toolkit
