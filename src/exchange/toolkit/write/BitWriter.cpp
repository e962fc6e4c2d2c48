/*
 * Packs bits, highest first, into a fixed buffer and builds coded numbers, points, texts and
 * Handles on top of that. The coded writers come down to WriteBit, WriteBitRawChar or
 * WriteBitBytes, which share the cursor, mask and free-byte count of the state set up by
 * BeginBitWriter, so that call has to come first. A full buffer goes to the state's target stream
 * or, without one, to SpillBuffer. Writers return 1 or -1, not 0, on failure. The two modular
 * encoders stand apart: they fill a caller's buffer and touch no state.
 */
#include "BitWriter.h"

#include <bit>
#include <cstring>

#include "ByteReader.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "ObjectFrames.h"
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
  // Restarting even after a failure keeps later writes inside the buffer; the failed flag stays
  // set until BeginBitWriter.
  state.cursor = state.buffer;
  state.bytesLeft = i16(kBitBufferSize);
  if (!passed) state.failed = 1;
  return passed;
}

// Appends a byte at the current bit offset when at least two bytes are free (the cursor moves
// one byte and the mask stays).
void PutByteFast(BitWriterState& state, u8 byte) {
  // With 3 bits used, byte 0xFF puts 0x1F into the current byte and 0xE0 into the next. The next
  // byte is assigned, not ORed, which clears its unused bits.
  const int used = BitsUsed(state.mask);
  if (used == 8) {
    *++state.cursor = byte;
  } else {
    *state.cursor = u8(*state.cursor | (byte >> used));
    *++state.cursor = used == 0 ? 0 : u8(byte << (8 - used));
  }
  --state.bytesLeft;
}

vlcore::ByteWriter LittleEndian() { return vlcore::ByteWriter(vlcore::ByteOrder::kLittleEndian); }

i16 WriteBytesOf(const vlcore::ByteWriter& bytes) { return WriteBitBytes(bytes.bytes().data(), u16(bytes.size())); }

i16 WritePrefix(u8 code) { return WriteBit(code >> 1) == 1 && WriteBit(code & 1) == 1 ? 1 : -1; }

}  // namespace

// The mask marks the bit written last: 0x80 means 1 used, 1 means 8 used, and 256 means none yet.
int BitsUsed(u16 mask) { return mask == 256 ? 0 : 8 - std::countr_zero(unsigned(mask)); }

void BeginBitWriter(Drawing* context, u32 startPosition) {
  ToolkitContext& toolkit = *gToolkitContext;
  BitWriterState& state = context->writer;
  // The buffer belongs to the toolkit context, not to the drawing, so the output of two drawings
  // cannot be interleaved.
  state.buffer = toolkit.outputBuffer;
  state.cursor = state.buffer;
  *state.cursor = 0;
  // The first WriteBit shifts 256 down to 0x80. Bits are ORed in, which is why the first byte is
  // zeroed beforehand.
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

i16 WriteBit(int bit) {
  BitWriterState& state = State();
  state.mask = u16(state.mask >> 1);
  if (state.mask == 0) return AdvanceBitWriter(bit);
  if (bit) *state.cursor = u8(*state.cursor | state.mask);
  return 1;
}

i16 AdvanceBitWriter(int bit) {
  BitWriterState& state = State();
  // The count includes the byte under the cursor, so reaching 0 means that byte was the buffer's
  // last.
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
  // An unaligned byte spills into the one after the cursor, so two must be free; otherwise the bit
  // loop passes the buffer on at the right bit.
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
    // With 10 bytes left, 8 of a 20-byte run are copied at once; single bytes then carry it over
    // the buffer's end, and copying resumes in the restarted buffer.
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
        for (u16 i = 0; i < n; ++i) {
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

i16 WriteBitRawLong(u32 value) {
  vlcore::ByteWriter bytes = LittleEndian();
  bytes.U32(value);
  return WriteBytesOf(bytes);
}

i16 WriteBitRawDouble(double value) {
  vlcore::ByteWriter bytes = LittleEndian();
  bytes.F64(value);
  return WriteBytesOf(bytes);
}

i16 WriteBit2dPoint(const double point[2]) {
  return WriteBitRawDouble(point[0]) == 1 && WriteBitRawDouble(point[1]) == 1 ? 1 : -1;
}

i16 WriteBitShort(u16 value) {
  // 5 takes 10 bits, 256 only its 2-bit prefix, and 300 takes 18: the prefix, then the bytes 2C 01
  // (hex).
  if (value == 0) return WritePrefix(kBitCodeZero);
  if (value == 256) return WritePrefix(kBitCode256);
  if (value < 256) return WritePrefix(kBitCodeByte) == 1 && WriteBitRawChar(u8(value)) == 1 ? 1 : -1;
  vlcore::ByteWriter bytes = LittleEndian();
  bytes.U16(value);
  return WritePrefix(kBitCodeFull) == 1 && WriteBytesOf(bytes) == 1 ? 1 : -1;
}

i16 WriteBitLong(u32 value) {
  // Unlike in WriteBitShort, 256 has no code of its own here and takes the full 34 bits.
  if (value == 0) return WritePrefix(kBitCodeZero);
  if (value < 256) return WritePrefix(kBitCodeByte) == 1 && WriteBitRawChar(u8(value)) == 1 ? 1 : -1;
  return WritePrefix(kBitCodeFull) == 1 && WriteBitRawLong(value) == 1 ? 1 : -1;
}

i16 WriteBitDouble(double value) {
  // Bit patterns are compared, not values, so -0.0 is not taken for zero and goes out in full with
  // its sign.
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  if (bits == std::bit_cast<std::uint64_t>(0.0)) return WritePrefix(kBitCodeZero);
  if (bits == std::bit_cast<std::uint64_t>(1.0)) return WritePrefix(kBitCodeByte);
  return WritePrefix(kBitCodeFull) == 1 && WriteBitRawDouble(value) == 1 ? 1 : -1;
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
  // The length must fit 16 bits: longer text is cut at 65535 characters. No terminating zero is
  // written.
  const u16 n = u16(length > 0xFFFF ? 0xFFFF : length);
  return WriteBitShort(n) == 1 && WriteBitBytes(text, n) == 1 ? 1 : -1;
}

i16 WriteBitHandle(const Handle& handle, u8 code) {
  // In hex, Handle 1A2 with code 5 goes out as 52 01 A2; a null Handle is the code byte alone,
  // with length 0.
  const int n = HandleSignificantBytes(handle);
  if (WriteBitRawChar(u8(code << 4 | n)) != 1) return -1;
  return WriteBitBytes(handle.bytes + (8 - n), u16(n));
}

i16 WriteBitHandleRef(const HandleRef& reference) {
  // Kinds 0 to 4 become codes 2 to 6; other kinds get code 0.
  const u8 code = reference.kind >= 0 && reference.kind <= 4 ? u8(reference.kind + 2) : 0;
  return WriteBitHandle(reference.handle, code);
}

i16 WriteBitHandleRelative(const Handle& handle, const Handle& object, u8 code) {
  Handle d{};
  HandleDifference(handle, object, &d);
  // The difference's top bit serves as its sign; when it is set, the operands are swapped to get
  // the distance.
  const bool below = (d.bytes[0] & 0x80) != 0;
  if (below) HandleDifference(object, handle, &d);
  const Handle one = HandleFromValue(1);
  // Only equal Handles use the caller's code; the other cases choose their own.
  if (d == Handle{}) return WriteBitRawChar(u8(code << 4));
  if (d == one) return WriteBitRawChar(below ? u8(kHandleCodePrevious << 4) : u8(kHandleCodeNext << 4));
  // Below the object, the distance is used only when smaller than the Handle itself. In hex, with
  // object 50, Handle 40 goes out as minus 10, but Handle 5 goes out whole, since the distance 4B
  // is larger.
  if (below) return d < handle ? WriteBitHandle(d, kHandleCodeMinus) : WriteBitHandle(handle, kHandleCodeSoftPointer);
  return HandleSignificantBytes(d) > HandleSignificantBytes(handle) ? WriteBitHandle(handle, kHandleCodeSoftPointer)
                                                                    : WriteBitHandle(d, kHandleCodePlus);
}

int EncodeModularChar(u8* buffer, i32 value) {
  const bool negative = value < 0;
  // Unsigned negation also works for the lowest i32, whose magnitude does not fit an i32. The
  // result takes at most 5 bytes, which the buffer must hold.
  std::uint32_t magnitude = negative ? 0u - std::uint32_t(value) : std::uint32_t(value);
  int n = 0;
  while (magnitude >= 0x80) {
    buffer[n++] = u8(0x80 | (magnitude & 0x7F));
    magnitude >>= 7;
  }
  // The last byte has 6 value bits, as 0x40 is the sign: -5 gives the single byte 45 (hex), while
  // 100 needs E4 00.
  if (magnitude & 0x40) {
    // The sign bit is taken: the group goes out whole and one more byte carries the sign.
    buffer[n++] = u8(0x80 | magnitude);
    buffer[n++] = negative ? 0x40 : 0;
  } else {
    buffer[n++] = u8(magnitude | (negative ? 0x40 : 0));
  }
  return n;
}

int EncodeModularHandle(u8* buffer, const Handle& handle) {
  std::uint64_t value = HandleValue(handle);
  int n = 0;
  // There is no sign bit here, so 300 gives AC 02 (hex). The body runs at least once, so zero
  // still takes one byte; the largest value takes ten.
  do {
    buffer[n] = u8(value & 0x7F);
    value >>= 7;
    if (value) buffer[n] |= 0x80;
    ++n;
  } while (value);
  return n;
}

}  // namespace toolkit
