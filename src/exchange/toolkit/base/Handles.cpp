/*
 * Does arithmetic on handles and converts them to and from numbers and hex text. A handle is eight
 * bytes, highest first, so carries run from index 7 down to 0 and all sums wrap modulo 2^64.
 * Subtraction is built from negation and addition, and handing out handles from a seed rests on
 * the increment.
 */
#include "Handles.h"

#include <bit>
#include <cstdio>

namespace toolkit {

std::uint64_t HandleValue(const Handle& handle) {
  std::uint64_t value = 0;
  for (u8 byte : handle.bytes) value = (value << 8) | byte;
  return value;
}

Handle HandleFromValue(std::uint64_t value) {
  Handle handle;
  for (int i = 7; i >= 0; --i, value >>= 8) handle.bytes[i] = u8(value);
  return handle;
}

// Returns the carry out of the top byte, 0 or 1. Each place is read before it is written, so sum
// may be a or b itself.
int HandleAdd(const Handle& a, const Handle& b, Handle* sum) {
  int carry = 0;
  for (int i = 7; i >= 0; --i) {
    const int total = a.bytes[i] + b.bytes[i] + carry;
    sum->bytes[i] = u8(total);
    carry = total >> 8;
  }
  return carry;
}

// Two's complement: invert every byte, then add one; zero stays zero.
void HandleNegate(Handle* h) {
  for (u8& byte : h->bytes) byte = u8(~byte);
  IncrementHandle(h);
}

void HandleDifference(const Handle& a, const Handle& b, Handle* difference) {
  Handle negated = b;
  HandleNegate(&negated);
  HandleAdd(a, negated, difference);
}

// A byte that becomes 0 carries into the next higher one; 0 is returned only when all eight wrap.
i16 IncrementHandle(Handle* handle) {
  for (int i = 7; i >= 0; --i)
    if (++handle->bytes[i] != 0) return 1;
  return 0;
}

i16 NextHandle(Handle* seed, Handle* out) {
  *out = *seed;
  return IncrementHandle(seed);
}

void SetHandSeed(Handle* drawingSeed, Handle* headerSeed, const Handle& value) {
  *drawingSeed = value;
  *headerSeed = value;
}

void ResetHandSeed(Handle* drawingSeed, Handle* headerSeed, i16* handling) {
  SetHandSeed(drawingSeed, headerSeed, HandleFromValue(1));
  *handling = 1;
}

// Zero gives 0 bytes; 0x1FF has 55 leading zero bits, so (71 - 55) / 8 = 2.
int HandleSignificantBytes(const Handle& handle) {
  // The bytes from the highest one set down: one count of the value's leading zero bits.
  return (71 - std::countl_zero(HandleValue(handle))) / 8;
}

void HandleToHex(const Handle& handle, char text[kHandleTextSize]) {
  // The number itself, in upper-case digits without leading zeros, is exactly that text.
  std::snprintf(text, kHandleTextSize, "%llX", static_cast<unsigned long long>(HandleValue(handle)));
}

void FormatHandleBytes(const u8* bytes, u16 count, char* text) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (u16 i = 0; i < count; ++i) {
    *text++ = kDigits[bytes[i] >> 4];
    *text++ = kDigits[bytes[i] & 15];
  }
  *text = 0;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

void HexToBytes(const char* text, u8* bytes, u16* count, u16 capacity) {
  const std::size_t digits = std::strlen(text);
  std::size_t at = 0;
  u16 n = 0;
  // An odd count: the first digit stands alone, as if a '0' were before it.
  if (digits % 2 == 1 && n < capacity) bytes[n++] = u8(HexDigitValue(text[at++]));
  // An even number of digits remains here, so at + 1 stays inside the text. "1A3" becomes 01 A3.
  while (at < digits && n < capacity) {
    bytes[n++] = u8(HexDigitValue(text[at]) << 4 | HexDigitValue(text[at + 1]));
    at += 2;
  }
  *count = n;
}

// Keeps the last 16 digits of longer text. The count includes leading zeros: "0001" gives 2.
u16 HexToHandle(const char* text, Handle* handle) {
  const std::size_t digits = std::strlen(text);
  const char* last = digits > 16 ? text + (digits - 16) : text;
  u8 bytes[8];
  u16 count = 0;
  HexToBytes(last, bytes, &count, 8);
  *handle = Handle{};
  std::memcpy(handle->bytes + (8 - count), bytes, count);
  return count;
}

void UpperCaseName(char* name) {
  for (; *name; ++name)
    if (*name >= 'a' && *name <= 'z') *name = char(*name - 'a' + 'A');
}

}  // namespace toolkit
