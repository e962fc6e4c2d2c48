// Sections: failing, windows, bits and bytes, bit codes, handles.
#include "BitReader.h"

#include <bit>
#include <cstring>

#include "BitStreams.h"
#include "BufferedFile.h"
#include "ByteReader.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "Refusal.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {

// Needs a current reader, which StartBitWindow sets; the pointer is not checked here.
BitReaderState& State() { return *gToolkitContext->bitReader; }

// ---- Failing ----

void FailReader(BitReaderState& state, const char* reason) {
  // Only the first reason is kept and noted; what fails afterwards is a consequence of it.
  if (!state.failure) {
    state.failure = reason;
    vlcore::NoteRefusal(reason);
  }
  state.bytesLeft = 0;
}

// ---- Windows ----

// Loads the next window: the object's next part from the file, or the next piece of the source
// stream. False, the reader failed, when there is none.
bool Refill(BitReaderState& state) {
  if (state.failure) return false;
  ToolkitContext& context = *gToolkitContext;
  u32 loaded = 0;
  if (state.source) {
    const u32 n = state.sourceLeft < kStreamWindowSize ? state.sourceLeft : kStreamWindowSize;
    // The stream is read in pieces of at most 16384 bytes, so a full window of 65504 takes three
    // whole pieces and one of 16352. A piece that fails ends the loop, and the pieces before it
    // still count.
    for (u32 at = 0; at < n;) {
      const u32 piece = n - at < kXDataBlockSize ? n - at : kXDataBlockSize;
      if (!TempStreamRead(state.source, state.window + at, u16(piece))) break;
      at += piece;
      loaded = at;
    }
    state.sourceLeft -= loaded;
  } else if (state.partIndex + 1 < state.partCount && context.readingDrawing && context.readingDrawing->file) {
    ++state.partIndex;
    const bool last = state.partIndex == state.partCount - 1;
    const u32 size = kObjectPartSize + (last ? kObjectCrcSize : 0);
    // partIndex has just been raised, so part 1 starts right after the first part's bytes and part
    // 2 another 32768 bytes on. Only the last part is read with the two CRC bytes behind it.
    const u32 at = state.dataStart + state.firstSizeWord + (u32(state.partIndex) - 1) * kObjectPartSize;
    BufferedFile* file = context.readingDrawing->file;
    BufferedFileSeek(file, i32(at), 0);
    loaded = BufferedFileRead(state.window, 1, size, file);
  }
  if (loaded == 0) {
    FailReader(state, "the data ends inside a value");
    return false;
  }
  state.current = state.window;
  // Both window sizes, 65504 and at most 32770, fit in 16 bits. The mask is left alone, as the
  // callers set the bit position.
  state.bytesLeft = u16(loaded);
  return true;
}

// Steps to the next byte of the data (loading the next window at the end of this one).
bool NextByte(BitReaderState& state) {
  if (state.failure) return false;
  // bytesLeft includes the current byte, so a next one is in the window only when it is above 1.
  if (state.bytesLeft > 1) {
    --state.bytesLeft;
    ++state.current;
    return true;
  }
  return Refill(state);
}

// The bits of the current byte not yet read.
int BitsLeftInByte(int mask) { return mask == 256 ? 8 : std::countr_zero(unsigned(mask)); }

// ---- Bit codes ----

u8 PrefixBits() {
  // The first bit is read in a statement of its own because C++ does not fix which operand of | is
  // evaluated first.
  const int first = ReadBit();
  return u8(first << 1 | ReadBit());
}

}  // namespace

// Makes the state the current reader over bytes already in the context's input buffer. The state
// must outlive the reading, since only its address is kept, and size must fit in 16 bits. The
// source and part fields are not touched, so the caller has to set them for Refill.
void StartBitWindow(BitReaderState* state, u32 size) {
  ToolkitContext& context = *gToolkitContext;
  state->window = context.inputBuffer;
  state->current = state->window;
  state->bytesLeft = u16(size);
  // 256 means that no bit of the current byte is taken; the mask is 128 after the first bit and 1
  // after the eighth.
  state->mask = 256;
  state->failure = nullptr;
  context.bitReader = state;
}

bool BitReaderFailed() { return gToolkitContext->bitReader && gToolkitContext->bitReader->failure; }
const char* BitReaderFailure() { return gToolkitContext->bitReader ? gToolkitContext->bitReader->failure : nullptr; }

std::uint64_t BitsRemaining() {
  const BitReaderState& state = State();
  if (state.failure) return 0;
  // The current byte counts only its unread bits: 3 bytes left with mask 128 give 2 * 8 + 7 = 23.
  std::uint64_t bits = state.bytesLeft == 0 ? 0 : std::uint64_t(state.bytesLeft - 1) * 8 + BitsLeftInByte(state.mask);
  if (state.source) {
    bits += std::uint64_t(state.sourceLeft) * 8;
  } else if (state.partIndex + 1 < state.partCount) {
    // Parts still to load count in full, so this is an upper bound when the file ends early.
    bits += (std::uint64_t(state.partCount - 1 - state.partIndex) * kObjectPartSize + kObjectCrcSize) * 8;
  }
  return bits;
}

// ---- Bits and bytes ----

int ReadBit() {
  BitReaderState& state = State();
  if (state.failure) return 0;
  // Lets a reader start with an empty window and load its first bytes on demand.
  if (state.mask == 256 && state.bytesLeft == 0 && !Refill(state)) return 0;
  state.mask = i16(state.mask >> 1);
  // The next byte is fetched only when a bit of it is wanted, so a value that ends with the data's
  // last bit does not fail the reader.
  if (state.mask == 0) {
    if (!NextByte(state)) return 0;
    state.mask = 128;
  }
  return (*state.current & state.mask) ? 1 : 0;
}

void SkipBits(u32 count) {
  // Whole bytes go a byte at a time; a reader that failed reads nothing more.
  const BitReaderState& state = State();
  for (; count >= 8 && !state.failure; count -= 8) ReadBitRawChar();
  for (; count > 0 && !state.failure; --count) ReadBit();
}

u8 ReadBitRawChar() {
  BitReaderState& state = State();
  if (state.failure) return 0;
  // Near the window's end the value may continue in the next window, which only ReadBit can cross
  // into; the direct paths below need the following byte at hand.
  if (state.bytesLeft < 4) {
    int value = 0;
    for (int i = 0; i < 8; ++i) value = value << 1 | ReadBit();
    return state.failure ? 0 : u8(value);
  }
  u8 value;
  if (state.mask == 256) {
    value = *state.current++;
  } else if (state.mask == 1) {
    value = *++state.current;
  } else {
    const int shift = std::countr_zero(unsigned(state.mask));
    // With mask 16 the high four bits are used up and shift is 4: bytes 0xA5 and 0x3C give 0xA53C
    // >> 4, cut to 0x53. The mask stays, as the next value starts at the same bit of the next
    // byte.
    value = u8(((state.current[0] << 8) | state.current[1]) >> shift);
    ++state.current;
  }
  --state.bytesLeft;
  return value;
}

u32 ReadBitRawLong() {
  u8 bytes[4];
  ReadBitBytes(bytes, 4);
  return vlcore::ByteReader(bytes, 4, vlcore::ByteOrder::kLittleEndian).U32();
}

void ReadBitBytes(void* buffer, u32 count) {
  BitReaderState& state = State();
  auto* out = static_cast<u8*>(buffer);
  while (count > 0) {
    // The rest is zeroed so that callers never decode uninitialised bytes.
    if (state.failure) {
      std::memset(out, 0, count);
      return;
    }
    // Runs the window holds (with its byte after) are taken at once.
    const u32 run = state.bytesLeft > 5 ? (count < u32(state.bytesLeft) - 5 ? count : u32(state.bytesLeft) - 5) : 0;
    // At least five bytes are held back from a run: with 10 bytes left and 8 wanted, 5 go at once
    // and the last 3 singly, which can load the next window.
    if (run < 3) {
      *out++ = ReadBitRawChar();
      --count;
      continue;
    }
    const u8* p = state.current;
    if (state.mask == 256) {
      std::memcpy(out, p, run);
    } else if (state.mask == 1) {
      std::memcpy(out, p + 1, run);
    } else {
      const int shift = std::countr_zero(unsigned(state.mask));
      u32 i = 0;
      // Sixteen bytes at a time: each output byte is the low bits of one byte and the high bits
      // of the next (the window holds the byte after the run).
      using Bytes16 = u8 __attribute__((vector_size(16)));
      // Masks 256 and 1 are dealt with above, so shift is 1 to 7 and neither vector shift reaches
      // the full 8 bits.
      const u8 left = u8(8 - shift), right = u8(shift);
      auto join16 = [&](u32 at) {
        Bytes16 here, next;
        std::memcpy(&here, p + at, 16);
        std::memcpy(&next, p + at + 1, 16);
        const Bytes16 joined = (here << left) | (next >> right);
        std::memcpy(out + at, &joined, 16);
      };
      for (; i + 64 <= run; i += 64) {
        join16(i);
        join16(i + 16);
        join16(i + 32);
        join16(i + 48);
      }
      for (; i + 16 <= run; i += 16) join16(i);
      for (; i < run; ++i) out[i] = u8(((p[i] << 8) | p[i + 1]) >> shift);
    }
    state.current += run;
    state.bytesLeft = u16(state.bytesLeft - run);
    out += run;
    count -= run;
  }
}

u16 ReadBitShort() {
  // Once the reader has failed both prefix bits read as 0, so the full form is taken and its
  // zeroed bytes give 0.
  switch (PrefixBits()) {
    case kBitCodeFull: {
      u8 bytes[2];
      ReadBitBytes(bytes, 2);
      return vlcore::ByteReader(bytes, 2, vlcore::ByteOrder::kLittleEndian).U16();
    }
    case kBitCodeByte: return ReadBitRawChar();
    case kBitCodeZero: return 0;
    default: return 256;
  }
}

u32 ReadBitLong() {
  switch (PrefixBits()) {
    case kBitCodeFull: return ReadBitRawLong();
    case kBitCodeByte: return ReadBitRawChar();
    default: return 0;
  }
}

u32 ReadBitLongInto(i32* variable) {
  const u32 value = ReadBitLong();
  *variable = i32(value);
  return value;
}

// Zeros, subnormals, infinities and NaNs all become 0.0, recognised by an exponent of all zeros or
// all ones with the sign ignored. 1.0 has 0x3F and 0xF0 as its top bytes and passes.
double CleanDouble(const u8 bytes[8]) {
  const bool zeroExponent = (bytes[7] & 0x7F) == 0 && bytes[6] < 0x10;
  const bool fullExponent = (bytes[7] & 0x7F) == 0x7F && (bytes[6] & 0xF0) == 0xF0;
  if (zeroExponent || fullExponent) return 0.0;
  return vlcore::ByteReader(bytes, 8, vlcore::ByteOrder::kLittleEndian).F64();
}

void ReadBitRawDouble(double* target) {
  u8 bytes[8];
  ReadBitBytes(bytes, 8);
  *target = CleanDouble(bytes);
}

void ReadBitRaw2dPoint(double target[2]) {
  ReadBitRawDouble(&target[0]);
  ReadBitRawDouble(&target[1]);
}

void ReadBitDouble(double* target) {
  switch (PrefixBits()) {
    case kBitCodeFull: ReadBitRawDouble(target); return;
    case kBitCodeByte: *target = 1.0; return;
    default: *target = 0.0; return;
  }
}

// Each coordinate has its own prefix, so the point (0, 0, 1) takes only six bits.
void ReadBit3dPoint(double target[3]) {
  for (int i = 0; i < 3; ++i) ReadBitDouble(&target[i]);
}

// The buffer must hold limit + 1 bytes, for the closing zero.
void ReadBitText(char* buffer, u16 limit) {
  const u16 length = ReadBitShort();
  if (std::uint64_t(length) * 8 > BitsRemaining()) {
    FailReader(State(), "a text is longer than the data that holds it");
    buffer[0] = 0;
    return;
  }
  u16 kept = length;
  if (length > limit) {
    vlcore::NoteRefusal("a text is longer than its field");
    ReportToCallback(kReasonLengthOutOfRange);
    kept = limit;
  }
  ReadBitBytes(buffer, kept);
  buffer[kept] = 0;
  // The cut part is still consumed, so the next value starts at the right bit: length 40 with
  // limit 31 skips 72 bits.
  SkipBits(u32(length - kept) * 8);
}

// ---- Handles ----

namespace {

// The n bytes of a handle, the first 8 kept right-aligned.
void ReadHandleBytes(int n, Handle* handle) {
  *handle = Handle{};
  if (std::uint64_t(n) * 8 > BitsRemaining()) {
    FailReader(State(), "a handle is longer than the data that holds it");
    return;
  }
  const int kept = n > 8 ? 8 : n;
  if (n > 8) {
    vlcore::NoteRefusal("a handle has more than 8 bytes");
    ReportToCallback(kReasonLengthOutOfRange);
  }
  // Two bytes go to bytes[6] and bytes[7], and those before them stay zero.
  ReadBitBytes(handle->bytes + (8 - kept), u32(kept));
  SkipBits(u32(n - kept) * 8);
}

}  // namespace

int ReadBitHandle(Handle* handle) {
  const int n = ReadBitRawChar() & 15;
  ReadHandleBytes(n, handle);
  return n > 8 ? 8 : n;
}

int ReadBitHandleRef(HandleRef* reference) {
  const u8 code = ReadBitRawChar();
  const int n = code & 15;
  ReadHandleBytes(n, &reference->handle);
  const int kind = code >> 4;
  // Codes 2 to 6 become kinds 0 to 4; with another code the kind keeps the value the caller gave
  // it.
  if (kind >= kHandleCodeSoftOwner && kind <= kHandleCodeNext) reference->kind = i8(kind - kHandleCodeSoftOwner);
  return n > 8 ? 8 : n;
}

void ReadBitHandleRelative(const Handle& base, Handle* handle) {
  const u8 byte = ReadBitRawChar();
  const int code = byte >> 4, n = byte & 15;
  const Handle one = HandleFromValue(1);
  if (n == 0) {
    // Without bytes only the relative codes say something; an absolute code names no object.
    if (code == kHandleCodeNext)
      HandleAdd(base, one, handle);
    else if (code == kHandleCodePrevious)
      HandleDifference(base, one, handle);
    else if (code == kHandleCodePlus || code == kHandleCodeMinus)
      *handle = base;
    else
      *handle = Handle{};
    return;
  }
  Handle value{};
  ReadHandleBytes(n, &value);
  if (code == kHandleCodeMinus)
    HandleDifference(base, value, handle);
  else if (code == kHandleCodePlus || code == kHandleCodeNext || code == kHandleCodePrevious)
    HandleAdd(base, value, handle);
  else
    *handle = value;
}

// Reads in stored order: the owner relative to base, count reactors, the extension dictionary and
// the next link. The stream stays null when count is 0 or less; otherwise the caller receives it.
int ReadBitHandleList(const Handle& base, Handle* owner, Handle* xdictionary, i32 count, TempStream** stream) {
  ReadBitHandleRelative(base, owner);
  *stream = nullptr;
  if (count > 0) {
    // Each handle takes at least its code byte.
    if (std::uint64_t(count) * 8 > BitsRemaining()) {
      FailReader(State(), "a count of handles is larger than the data that holds them");
    } else if ((*stream = TempStreamNew()) != nullptr) {
      const HeldStream writer{TempStreamOpenWrite(*stream)};
      for (i32 i = 0; i < count && writer && !BitReaderFailed(); ++i) {
        Handle reactor{};
        ReadBitHandle(&reactor);
        TempStreamWriteHandle(writer.get(), reactor);
      }
    }
  }
  ReadBitHandle(xdictionary);
  // The last handle goes into the reader state's next, and the result is its byte count, 0 for a
  // handle without bytes.
  return ReadBitHandle(&State().next);
}

}  // namespace toolkit
