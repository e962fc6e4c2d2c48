#include "BitWriter.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "Drawing.h"
#include "DwgFormat.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {

BitWriterState& State() { return *gToolkitContext->bitWriter; }

// Passes the full buffer on and starts again at its start.
bool PassBufferOn(BitWriterState& state) {
  bool passed;
  if (state.target) {
    passed = TempStreamWrite(state.target, state.buffer, i16(kBitBufferSize)) == 1;
  } else {
    ++state.flushCount;
    passed = SpillBuffer(gToolkitContext->writeContext, kBitBufferSize) == 1;
  }
  state.cursor = state.buffer;
  state.bytesLeft = i16(kBitBufferSize);
  if (!passed) state.failed = 1;
  return passed;
}

// Appends a byte at the current bit offset when at least two bytes are free (the cursor moves
// one byte and the mask stays).
void PutByteFast(BitWriterState& state, u8 byte) {
  const int used = BitsUsed(state.mask);
  if (used == 8) {
    *++state.cursor = byte;
  } else {
    *state.cursor = u8(*state.cursor | (byte >> used));
    *++state.cursor = used == 0 ? 0 : u8(byte << (8 - used));
  }
  --state.bytesLeft;
}

// Free bytes a whole-word write needs: it stores eight bytes from the current one and may leave
// the cursor on a new empty byte after them.
constexpr int kWordRoom = 10;

void StoreBigEndian(u8* at, std::uint64_t value) {
  if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
  std::memcpy(at, &value, 8);
}

std::uint64_t LoadBigEndian(const u8* at) {
  std::uint64_t value;
  std::memcpy(&value, at, 8);
  if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
  return value;
}

// Appends the low `count` bits of value (at most 56), most significant first. Away from the
// buffer's end they go in as one word; near it bit by bit, so that the buffer is passed on
// exactly where single bits pass it on.
[[gnu::always_inline]] inline i16 PutBits(std::uint64_t value, int count) {
  BitWriterState& state = State();
  if (state.bytesLeft < kWordRoom) {
    i16 result = 1;
    for (int bit = count - 1; bit >= 0; --bit)
      if (WriteBit(int(value >> bit) & 1) != 1) result = -1;
    return result;
  }
  int used = BitsUsed(state.mask);
  u8* at = state.cursor;
  std::uint64_t word = 0;
  if (used == 8) {
    ++at;  // the current byte is full: start on the next, whatever it holds
    used = 0;
  } else {
    word = std::uint64_t(*at & u8(0xFF00 >> used)) << 56;
  }
  const int end = used + count;
  word |= (value & ((std::uint64_t(1) << count) - 1)) << (64 - end);
  StoreBigEndian(at, word);
  at += end / 8;
  const int left = end % 8;
  state.bytesLeft = i16(state.bytesLeft - (at - state.cursor));
  state.cursor = at;
  state.mask = u16(0x100 >> left);
  return 1;
}

// Free bytes PutWide needs: up to ten bytes from the current one.
constexpr int kWideRoom = 12;

// Appends the low `count` bits of head (at most 8), then the 64 bits of body, most significant
// first: a coded or raw double in one go away from the buffer's end.
[[gnu::always_inline]] inline i16 PutWide(u32 head, int count, std::uint64_t body) {
  BitWriterState& state = State();
  if (state.bytesLeft < kWideRoom) {
    const bool written = (count == 0 || PutBits(head, count) == 1) && PutBits(body >> 32, 32) == 1 &&
                         PutBits(body & 0xFFFFFFFFu, 32) == 1;
    return written ? 1 : -1;
  }
  int used = BitsUsed(state.mask);
  u8* at = state.cursor;
  u32 kept = 0;
  if (used == 8) {
    ++at;  // the current byte is full: start on the next, whatever it holds
    used = 0;
  } else {
    kept = *at & u8(0xFF00 >> used);
  }
  // The bits before the body, at the top of 16: the current byte's, then the head's.
  const int lead = used + count;
  const u32 prefix = kept << 8 | (head & ((1u << count) - 1)) << (16 - lead);
  StoreBigEndian(at, std::uint64_t(prefix) << 48 | body >> lead);
  // The body's last `lead` bits go into the two bytes after the word (zeros when there are none).
  const std::uint64_t tail = lead == 0 ? 0 : body << (64 - lead);
  at[8] = u8(tail >> 56);
  at[9] = u8(tail >> 48);
  const int end = lead + 64;
  at += end / 8;
  state.bytesLeft = i16(state.bytesLeft - (at - state.cursor));
  state.cursor = at;
  state.mask = u16(0x100 >> (end % 8));
  return 1;
}

// The bytes a Handle's number needs.
int KeyBytes(std::uint64_t key) { return key == 0 ? 0 : (71 - std::countl_zero(key)) / 8; }

// A handle reference: the code in the high nibble with the byte count, then those bytes.
i16 PutHandle(std::uint64_t key, u8 code) {
  const int n = KeyBytes(key);
  const u8 head = u8(code << 4 | n);
  if (n <= 6) return PutBits(std::uint64_t(head) << (8 * n) | key, 8 + 8 * n);
  return PutBits(head, 8) == 1 && PutBits(key >> 32, 8 * n - 32) == 1 && PutBits(key & 0xFFFFFFFFu, 32) == 1 ? 1 : -1;
}

// A value's bytes low first: the bits of its byte-swapped form.
i16 PutLittleEndian32(u32 value) { return PutBits(__builtin_bswap32(value), 32); }

i16 PutLittleEndian64(std::uint64_t value) { return PutWide(0, 0, __builtin_bswap64(value)); }

}  // namespace

void BeginBitWriter(Drawing* context, u32 startPosition) {
  ToolkitContext& toolkit = *gToolkitContext;
  BitWriterState& state = context->writer;
  state.buffer = toolkit.outputBuffer;
  state.cursor = state.buffer;
  *state.cursor = 0;
  state.mask = 256;
  state.bytesLeft = i16(kBitBufferSize);
  state.bufferSize = i16(kBitBufferSize);
  state.flushCount = 0;
  state.target = nullptr;
  state.failed = 0;
  state.startPosition = startPosition;
  toolkit.writeContext = context;
  toolkit.bitWriter = &state;
}

i16 SpillBuffer(Drawing* context, u32 count) {
  BitWriterState& state = context->writer;
  if (!state.spill) {
    state.spill = TempStreamNew();
    state.spillWriter = state.spill ? TempStreamOpenWrite(state.spill) : nullptr;
    if (!state.spillWriter) {
      TempStreamFree(state.spill);
      state.spill = nullptr;
      return 0;
    }
  }
  return count == 0 || TempStreamWrite(state.spillWriter, state.buffer, i16(count)) ? 1 : 0;
}

i16 WriteBit(int bit) {
  BitWriterState& state = State();
  state.mask = u16(state.mask >> 1);
  if (state.mask == 0) return AdvanceBitWriter(bit);
  if (bit) *state.cursor = u8(*state.cursor | state.mask);
  return 1;
}

i16 AdvanceBitWriter(int bit) {
  BitWriterState& state = State();
  --state.bytesLeft;
  bool passed = true;
  if (state.bytesLeft > 0)
    ++state.cursor;
  else
    passed = PassBufferOn(state);
  *state.cursor = bit ? 0x80 : 0;
  state.mask = 0x80;
  return passed ? 1 : -1;
}

i16 WriteBitRawChar(u8 byte) {
  BitWriterState& state = State();
  if (state.bytesLeft >= 2) {
    PutByteFast(state, byte);
    return 1;
  }
  i16 result = 1;
  for (int bit = 7; bit >= 0; --bit)
    if (WriteBit((byte >> bit) & 1) != 1) result = -1;
  return result;
}

i16 WriteBitBytes(const void* data, u16 count) {
  BitWriterState& state = State();
  const auto* p = static_cast<const u8*>(data);
  i16 result = 1;
  while (count > 0) {
    // Runs go straight into the buffer while it has room for them and two bytes more; the bytes
    // at a buffer's end go one at a time, so that a run may straddle buffers.
    const int room = state.bytesLeft - 2;
    if (room >= 5) {
      const u16 n = u16(count < room ? count : room);
      const int used = BitsUsed(state.mask);
      if (used == 8) {
        std::memcpy(state.cursor + 1, p, n);
        state.cursor += n;
      } else if (used == 0) {
        std::memcpy(state.cursor, p, n);
        state.cursor += n;
        *state.cursor = 0;
      } else {
        // Seven bytes at a time as one word with the current byte's bits in front; its eighth
        // byte, inside the run's room, becomes the new current byte.
        u16 i = 0;
        std::uint64_t head = std::uint64_t(*state.cursor & u8(0xFF00 >> used)) << 56;
        for (; i + 8 <= n; i = u16(i + 7)) {
          const std::uint64_t word = head | (LoadBigEndian(p + i) >> 8) << (8 - used);
          StoreBigEndian(state.cursor, word);
          state.cursor += 7;
          head = std::uint64_t(*state.cursor) << 56;
        }
        for (; i < n; ++i) {
          *state.cursor = u8(*state.cursor | (p[i] >> used));
          *++state.cursor = u8(p[i] << (8 - used));
        }
      }
      state.bytesLeft = i16(state.bytesLeft - n);
      p += n;
      count = u16(count - n);
    } else {
      if (WriteBitRawChar(*p++) != 1) result = -1;
      --count;
    }
  }
  return result;
}

i16 WriteBitRawLong(u32 value) { return PutLittleEndian32(value); }

i16 WriteBitRawDouble(double value) { return PutLittleEndian64(std::bit_cast<std::uint64_t>(value)); }

i16 WriteBit2dPoint(const double point[2]) {
  return WriteBitRawDouble(point[0]) == 1 && WriteBitRawDouble(point[1]) == 1 ? 1 : -1;
}

// The two-bit codes go in with what follows them: a byte after "01", two bytes low first after
// "00".
i16 WriteBitShort(u16 value) {
  if (value == 0) return PutBits(kBitCodeZero, 2);
  if (value == 256) return PutBits(kBitCode256, 2);
  if (value < 256) return PutBits(std::uint64_t(kBitCodeByte) << 8 | value, 10);
  return PutBits(std::uint64_t(kBitCodeFull) << 16 | u16(value << 8 | value >> 8), 18);
}

i16 WriteBitLong(u32 value) {
  if (value == 0) return PutBits(kBitCodeZero, 2);
  if (value < 256) return PutBits(std::uint64_t(kBitCodeByte) << 8 | value, 10);
  return PutBits(std::uint64_t(kBitCodeFull) << 32 | __builtin_bswap32(value), 34);
}

i16 WriteBitDouble(double value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  if (bits == std::bit_cast<std::uint64_t>(0.0)) return PutBits(kBitCodeZero, 2);
  if (bits == std::bit_cast<std::uint64_t>(1.0)) return PutBits(kBitCodeByte, 2);
  return PutWide(kBitCodeFull, 2, __builtin_bswap64(bits));
}

i16 WriteBit2dCodedPoint(const double point[2]) {
  return WriteBitDouble(point[0]) == 1 && WriteBitDouble(point[1]) == 1 ? 1 : -1;
}

i16 WriteBit3dPoint(const double point[3]) {
  i16 result = 1;
  for (int i = 0; i < 3; ++i)
    if (WriteBitDouble(point[i]) != 1) result = -1;
  return result;
}

i16 WriteBitText(const char* text) {
  const std::size_t length = std::strlen(text);
  const u16 n = u16(length > 0xFFFF ? 0xFFFF : length);
  return WriteBitShort(n) == 1 && WriteBitBytes(text, n) == 1 ? 1 : -1;
}

i16 WriteBitHandle(const Handle& handle, u8 code) { return PutHandle(HandleNumber(handle), code); }

i16 WriteBitHandleRef(const HandleRef& reference) {
  const u8 code = reference.kind >= 0 && reference.kind <= 4 ? u8(reference.kind + 2) : 0;
  return WriteBitHandle(reference.handle, code);
}

i16 WriteBitHandleRelative(const Handle& handle, const Handle& object, u8 code) {
  // Handles are 64-bit numbers; the difference is taken modulo 2^64 and read as signed.
  const std::uint64_t value = HandleNumber(handle), base = HandleNumber(object);
  const bool below = ((value - base) >> 63) != 0;
  const std::uint64_t d = below ? base - value : value - base;
  if (d == 0) return WriteBitRawChar(u8(code << 4));
  if (d == 1) return WriteBitRawChar(below ? u8(kHandleCodePrevious << 4) : u8(kHandleCodeNext << 4));
  if (below) return d < value ? PutHandle(d, kHandleCodeMinus) : PutHandle(value, kHandleCodeSoftPointer);
  return KeyBytes(d) > KeyBytes(value) ? PutHandle(value, kHandleCodeSoftPointer) : PutHandle(d, kHandleCodePlus);
}

int EncodeModularChar(u8* buffer, i32 value) {
  const bool negative = value < 0;
  std::uint32_t magnitude = negative ? 0u - std::uint32_t(value) : std::uint32_t(value);
  int n = 0;
  while (magnitude >= 0x80) {
    buffer[n++] = u8(0x80 | (magnitude & 0x7F));
    magnitude >>= 7;
  }
  if (magnitude & 0x40) {
    // The sign bit is taken: the group goes out whole and one more byte carries the sign.
    buffer[n++] = u8(0x80 | magnitude);
    buffer[n++] = negative ? 0x40 : 0;
  } else {
    buffer[n++] = u8(magnitude | (negative ? 0x40 : 0));
  }
  return n;
}

int EncodeModularHandle(u8* buffer, const Handle& handle) { return EncodeModularNumber(buffer, HandleNumber(handle)); }

int EncodeModularNumber(u8* buffer, std::uint64_t value) {
  int n = 0;
  do {
    buffer[n] = u8(value & 0x7F);
    value >>= 7;
    if (value) buffer[n] |= 0x80;
    ++n;
  } while (value);
  return n;
}

}  // namespace toolkit
