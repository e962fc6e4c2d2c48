/*
 * Builds one object at a time in the context's bit writer and sends it to the output as size
 * words, bytes and CRC. The calls run BeginObject, the object's own data, MarkHandleStream, the
 * handle references, FlushObject. BeginObject leaves a zero 32-bit field, MarkHandleStream works
 * out its value, and FlushObject patches it in before the CRC is taken. The state between these
 * calls sits in context->writer, so an object has to be flushed before the next one starts on that
 * context. Extended data is first encoded into a separate byte block, because its byte count
 * precedes it in the bit stream.
 */
#include "ObjectFrames.h"

#include <cstdint>
#include <cstring>

#include "BitWriter.h"
#include "Crc16.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "OutputFile.h"
#include "RecordBuffer.h"
#include "Refusal.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "XDataStream.h"

namespace toolkit {
namespace {

// The block is the toolkit context's writeObjectBuffer, so other use of that buffer would
// overwrite groups gathered but not yet written.
u8* XDataBlock() { return gToolkitContext->writeObjectBuffer; }

// The record cursor runs in the extended-data block while a group is encoded, and goes back to
// where it was afterwards.
struct XDataCursor {
  // The member initialisers run before the constructor body and in declaration order. So start,
  // cursor and end hold the caller's values before the body redirects the record cursor, and
  // context must be declared first because the other three read it.
  ToolkitContext& context = *gToolkitContext;
  u8* start = context.recordStart;
  u8* cursor = context.recordCursor;
  u8* end = context.recordEnd;
  XDataCursor() {
    // A null xdataCursor means nothing has been gathered yet, so filling starts at the head of the
    // block.
    if (!context.xdataCursor) context.xdataCursor = XDataBlock();
    context.recordStart = XDataBlock();
    context.recordEnd = XDataBlock() + kXDataBlockSize;
    context.recordCursor = context.xdataCursor;
  }
  ~XDataCursor() {
    // The fill point is kept before the caller's cursor is put back; the next group is then
    // appended behind this one.
    context.xdataCursor = context.recordCursor;
    context.recordStart = start;
    context.recordCursor = cursor;
    context.recordEnd = end;
  }
};

i16 PutByte(u8 byte) { return PutRecordBytes(&byte, 1); }

// A length byte and the characters (at most 255).
i16 PutShortText(const char* text) {
  // The cap keeps the length within its one byte and ends the scan after 255 characters when no
  // terminator turns up.
  const std::size_t length = strnlen(text, 255);
  return PutByte(u8(length)) && PutRecordBytes(text, u32(length));
}

// Full buffers already flushed, plus the whole bytes in the buffer, plus one for a byte that is
// only partly filled. A mask of 256 means the byte at the cursor has no bits yet: with no flush
// and the cursor 10 bytes in, the result is 10 for mask 256 and 11 for any other mask.
u32 ObjectBytes(const BitWriterState& state) {
  return u32(state.flushCount) * kBitBufferSize + u32(state.cursor - state.buffer) + (state.mask != 256 ? 1 : 0);
}

// The bytes of the object at offsets [at, at + n): in the spill stream (which then holds the
// whole object) or in the buffer.
bool ReadObjectBytes(const BitWriterState& state, u32 at, u8* out, u32 n) {
  if (!state.spill) {
    // Without a spill the buffer holds the object from its first byte, so an object offset is also
    // a buffer offset.
    std::memcpy(out, state.buffer + at, n);
    return true;
  }
  const HeldStream reader{TempStreamOpenRead(state.spill)};
  const bool read = reader && TempStreamSeek(reader.get(), i32(at)) && TempStreamRead(reader.get(), out, u16(n));
  return read;
}

void WriteObjectBytes(BitWriterState& state, u32 at, const u8* bytes, u32 n) {
  if (state.spill)
    TempStreamPatch(state.spill, i32(at), bytes, u16(n));
  else
    std::memcpy(state.buffer + at, bytes, n);
}

// Puts the object's bit size into the reserved field: 32 bits after the recorded mask, its four
// bytes low first, each most significant bit first.
bool PatchBitSize(BitWriterState& state, u32 objectBytes) {
  // The field's bit offset from the start of the object. With placeholderOffset 10 and 3 bits used
  // it is 83, which gives byteAt 10, shift 3 and a span of 5, since 32 bits that start inside a
  // byte touch five bytes.
  const u32 first = state.placeholderOffset * 8 + u32(BitsUsed(state.placeholderMask));
  const u32 byteAt = first / 8;
  const u32 span = (first % 8 == 0 ? 4 : 5) < objectBytes - byteAt ? (first % 8 == 0 ? 4 : 5) : objectBytes - byteAt;
  u8 bytes[5] = {};
  if (!ReadObjectBytes(state, byteAt, bytes, span)) return false;
  // The field as the top 32 bits after `shift` bits of a word over the five bytes.
  const u32 shift = first % 8;
  std::uint64_t word = 0;
  for (int i = 0; i < 5; ++i) word = word << 8 | bytes[i];
  // The five bytes now fill the top 40 bits of the word. The field mask ends at bit 25 at the
  // lowest (shift 7), so it stays inside them, and the bits before and after the field keep their
  // values.
  word <<= 24;
  const std::uint64_t field = std::uint64_t(0xFFFFFFFFu) << (32 - shift);
  // Swapping the bytes puts the low byte first when the word is read from its top: a bit size of
  // 0x123 becomes 0x23010000 and is stored as 23 01 00 00.
  word = (word & ~field) | std::uint64_t(__builtin_bswap32(state.objectBitSize)) << (32 - shift);
  for (int i = 0; i < 5; ++i) bytes[i] = u8(word >> (56 - 8 * i));
  WriteObjectBytes(state, byteAt, bytes, span);
  return true;
}

// The write side is closed before the stream under it is freed. Both pointers are cleared so that
// FreeWriteContext does not release them a second time.
void FreeSpill(BitWriterState& state) {
  if (state.spillWriter) TempStreamCloseWrite(state.spillWriter);
  TempStreamFree(state.spill);
  state.spill = state.spillWriter = nullptr;
}

// Writes bytes to the file and into the CRC.
bool WriteCounted(Drawing* context, const u8* bytes, u32 n, u16* crc) {
  *crc = Crc16(*crc, bytes, n);
  // WriteBytes takes a 16-bit count, so larger runs are cut up: 70000 bytes go out as 32768, 32768
  // and 4464.
  for (u32 at = 0; at < n; at += 0x8000) {
    const u32 piece = n - at < 0x8000 ? n - at : 0x8000;
    if (!WriteBytes(bytes + at, u16(piece), context)) return false;
  }
  return true;
}

}  // namespace

void StartObjectBits(Drawing* context) {
  BeginBitWriter(context, OutputPosition(context));
  // The pointers are cleared without being freed, so the previous object's spill has to be
  // released beforehand, as FlushObject does.
  context->writer.spill = context->writer.spillWriter = nullptr;
  context->writer.placeholderMask = 0;  // no reserved field until BeginObject makes one
}

i16 BeginObject(Drawing* context, u16 type, const Handle& handle, u8 code, TempStream* xdata, TempStream* graphics,
                bool entity) {
  StartObjectBits(context);
  // The chain stops at its first failure, yet the graphics bit and the size field below are still
  // attempted, and the field's place is recorded in either case.
  i16 result = WriteBitShort(type) == 1 && WriteBitHandle(handle, code) == 1 && WriteExtendedData(xdata, context) == 1
                   ? 1
                   : -1;
  if (entity) {
    if (WriteBit(graphics ? 1 : 0) != 1 || (graphics && WriteGraphicsData(graphics) != 1)) result = -1;
  }
  BitWriterState& state = context->writer;
  // The place is taken before the zero is written and is counted from the start of the object,
  // flushed buffers included, so it stays valid after the buffer has been emptied into a spill.
  state.placeholderOffset = u32(state.flushCount) * kBitBufferSize + u32(state.cursor - state.buffer);
  state.placeholderMask = state.mask;
  if (WriteBitRawLong(0) != 1) result = -1;
  return result;
}

void ResetXDataBuffer() { gToolkitContext->xdataCursor = XDataBlock(); }

const u8* XDataBufferBytes() { return XDataBlock(); }

u32 XDataBufferLength() {
  // A null cursor counts as an empty block.
  const u8* cursor = gToolkitContext->xdataCursor;
  return cursor ? u32(cursor - XDataBlock()) : 0;
}

i16 EncodeXDataText(Drawing* context, const char* text) {
  const std::size_t length = strnlen(text, 255);
  // The three head bytes are the length, a zero and the code page: "AB" becomes 2, 0, 12, 'A', 'B'
  // for AC1012. DXF output and older versions take the plain length byte instead.
  if (!context->dxf && context->outputVersion >= kVersionAC1012) {
    // R13/R14 texts carry their code page: 12 for AC1012, 30 for AC1014.
    const u8 head[3] = {u8(length), 0, context->outputVersion == kVersionAC1012 ? u8(12) : u8(30)};
    return PutRecordBytes(head, 3) && PutRecordBytes(text, u32(length));
  }
  return PutShortText(text);
}

i16 EncodeXDataGroup(Drawing* context, const XDataGroup& group) {
  // From here to whichever return is taken, the Put calls write into the extended-data block; the
  // destructor then gives the record cursor back.
  XDataCursor cursor;
  // Application and layer names and indexes come from the toolkit context and not from the group,
  // so they must be set there before a 1001 or 1003 group is encoded.
  const ToolkitContext& toolkit = *gToolkitContext;
  const bool dwg = !context->dxf;
  if (!PutByte(u8(group.code - 1000))) return 0;
  switch (group.code) {
    case 1000:
      return EncodeXDataText(context, group.value.text);
    case 1001:
      return dwg ? PutRecordShort(u16(toolkit.xdataApplicationIndex)) : PutShortText(toolkit.xdataApplicationName);
    case 1002:
      // An opening brace is stored as 0, any other text as 1.
      return PutByte(group.value.text[0] == '{' ? 0 : 1);
    case 1003:
      if (!dwg) return PutShortText(toolkit.xdataLayerName);
      // Versions up to AC1009 refer to a layer by its index, later ones by the 8 bytes of its
      // handle.
      if (context->outputVersion <= kVersionAC1009) return PutRecordShort(u16(toolkit.xdataLayerIndex));
      return PutRecordBytes(group.value.handle.bytes, 8);
    case 1004: {
      // Longer binary data is cut to 255 bytes so that its length fits the byte in front of it.
      const u8 length = u8(group.length < 255 ? group.length : 255);
      return PutByte(length) && PutRecordBytes(group.value.bytes, length);
    }
    case 1005:
      return PutRecordBytes(group.value.handle.bytes, 8);
    case 1010: case 1011: case 1012: case 1013:
      return PutRecord3dPoint(group.value.point);
    case 1040: case 1041: case 1042:
      return PutRecordDouble(group.value.real);
    case 1070:
      return PutRecordShort(u16(group.value.word));
    case 1071:
      return PutRecordLong(u32(group.value.longWord));
    default:
      return 1;
  }
}

// Groups are gathered until the next 1001 or the end of the stream and then written together under
// the application's handle. For 1001 A, 1070, 1001 B the arrival of B writes the block of A, a
// code byte and a 16-bit value; B has no groups and leaves nothing.
i16 WriteExtendedData(TempStream* xdata, Drawing* context) {
  if (!xdata) return WriteBitShort(0);
  const HeldStream reader{TempStreamOpenRead(xdata)};
  if (!reader) return -1;
  i16 result = 1;
  Handle application{};
  auto writeBlock = [&] {
    const u32 n = XDataBufferLength();
    // An empty block has to be skipped, since a count of 0 is what ends the extended data.
    if (n > 0 && (WriteBitShort(u16(n)) != 1 || WriteBitHandle(application, kHandleCodeHardPointer) != 1 ||
                  WriteBitBytes(XDataBlock(), u16(n)) != 1))
      result = -1;
    ResetXDataBuffer();
  };
  ResetXDataBuffer();
  XDataGroup group;
  while (ReadXDataGroup(reader.get(), &group)) {
    if (group.code == 1001) {
      writeBlock();
      // The 1001 group itself is not encoded into the block; its handle is kept and written
      // between the count and the bytes.
      application = group.value.handle;
    } else if (!EncodeXDataGroup(context, group)) {
      result = -1;
    }
  }
  writeBlock();
  // The closing 0 is written even when a group failed, and the failure is still returned.
  return WriteBitShort(0) == 1 ? result : -1;
}

i16 WriteGraphicsData(TempStream* graphics) {
  const i32 length = TempStreamStoredLength(graphics);
  const HeldStream reader{TempStreamOpenRead(graphics)};
  if (!reader) return -1;
  // The records after the 8-byte head, each beginning with its own length.
  u32 records = 0;
  if (length >= 8 && TempStreamSeek(reader.get(), 8)) {
    i32 size = 0;
    // A record's size includes its own four bytes. The walk stops at a size below 4 or one that
    // runs past the stream, so it cannot stand still or leave the data. With length 28 and records
    // of 12 and 8 bytes the count is 2.
    while (TempStreamGetLong(reader.get(), &size) && size >= 4 && size - 4 <= length - TempStreamTell(reader.get())) {
      ++records;
      TempStreamSeek(reader.get(), TempStreamTell(reader.get()) + size - 4);
    }
  }
  i16 result = WriteBitRawLong(u32(length));
  i32 from = 0;
  if (length >= 8) {
    if (WriteBitRawLong(u32(length)) != 1 || WriteBitRawLong(records) != 1) result = -1;
    // The stored head is replaced by the length and the record count, which also take 8 bytes, so
    // the data after the first length is still `length` bytes long. A stream shorter than 8 bytes
    // is copied as it stands.
    from = 8;
  }
  // Counting the records moved the reader, so it is set back before the copy.
  TempStreamSeek(reader.get(), from);
  u8 piece[4096];
  for (i32 at = from; at < length;) {
    const i32 n = length - at < i32(sizeof piece) ? length - at : i32(sizeof piece);
    TempStreamRead(reader.get(), piece, u16(n));
    if (WriteBitBytes(piece, u16(n)) != 1) result = -1;
    at += n;
  }
  return result;
}

void MarkHandleStream(Drawing* context) {
  BitWriterState& state = context->writer;
  state.handleMarkCursor = state.cursor;
  state.handleMarkMask = state.mask;
  state.handleMarkFlushCount = state.flushCount;
  // Bits from the start of the object to here: 20 whole bytes and 5 used bits give 165.
  // FlushObject stores this value, so the mark must be made after the last data bit and before the
  // first handle reference.
  state.objectBitSize = (u32(state.flushCount) * kBitBufferSize + u32(state.cursor - state.buffer)) * 8 +
                        u32(BitsUsed(state.mask));
}

i16 FlushObject(Drawing* context) {
  BitWriterState& state = context->writer;
  const u32 n = ObjectBytes(state);
  if (state.spill) {
    // The full buffers are in the spill already; only what is left in the buffer is appended. The
    // write side is then closed before the patch and the copy read the stream back.
    const u32 rest = n - u32(state.flushCount) * kBitBufferSize;
    const bool appended = SpillBuffer(context, rest) == 1 && TempStreamCloseWrite(state.spillWriter) == 1;
    state.spillWriter = nullptr;
    if (!appended) {
      FreeSpill(state);
      return Fail(kErrR13SpillFailed, "the last part of a large object cannot be kept");
    }
  }
  // A mask of 0 means the object was started without a reserved field. The size test makes sure
  // that the 32 bits lie inside the object.
  if (state.placeholderMask != 0 && state.placeholderOffset * 8 + u32(BitsUsed(state.placeholderMask)) + 32 <= n * 8)
    PatchBitSize(state, n);
  u8 words[4];
  u32 wordBytes = 2;
  if (n < kObjectPartSize) {
    words[0] = u8(n);
    words[1] = u8(n >> 8);
  } else {
    // For 70000 bytes the words are 4464 + 32768 = 37232 and 2. The top bit of the first word
    // shows that a second one follows.
    const u32 low = n % kObjectPartSize + kObjectPartSize, high = n / kObjectPartSize;
    const u8 both[4] = {u8(low), u8(low >> 8), u8(high), u8(high >> 8)};
    std::memcpy(words, both, 4);
    wordBytes = 4;
  }
  if (!state.spill) {
    // Straight into the file's memory when the frame fits where it stands.
    if (u8* frame = ReserveOutput(context, wordBytes + n + 2)) {
      std::memcpy(frame, words, wordBytes);
      std::memcpy(frame + wordBytes, state.buffer, n);
      const u16 crc = Crc16(kObjectCrcSeed, frame, wordBytes + n);
      frame[wordBytes + n] = u8(crc);
      frame[wordBytes + n + 1] = u8(crc >> 8);
      return 1;
    }
  }
  // The same CRC as above, carried from piece to piece because the frame does not lie in one
  // stretch of memory.
  u16 crc = kObjectCrcSeed;
  bool written = WriteCounted(context, words, wordBytes, &crc);
  if (written && !state.spill) {
    written = WriteCounted(context, state.buffer, n, &crc);
  } else if (written) {
    const HeldStream reader{TempStreamOpenRead(state.spill)};
    u8 piece[4096];
    for (u32 at = 0; written && at < n; at += sizeof piece) {
      const u32 size = n - at < sizeof piece ? n - at : u32(sizeof piece);
      written = reader && TempStreamRead(reader.get(), piece, u16(size)) && WriteCounted(context, piece, size, &crc);
    }
  }
  FreeSpill(state);
  // The CRC goes out low byte first and is not part of its own sum.
  return written && WriteShort(context, crc) ? 1 : 0;
}

i16 WriteTableEntryHandles(Drawing* context, const Handle& object, const Handle& owner, const Handle& xdict,
                           i32 reactorCount, TempStream* reactors) {
  i16 result = WriteBitHandleRelative(owner, object, kHandleCodeSoftPointer);
  // Without reactors the reader stays null and the loop below is skipped.
  const HeldStream reader{reactorCount > 0 ? TempStreamOpenRead(reactors) : nullptr};
  for (i32 i = 0; reader && i < reactorCount; ++i) {
    Handle reactor{};
    if (!TempStreamReadHandle(reader.get(), &reactor)) break;
    if (WriteBitHandle(reactor, kHandleCodeSoftPointer) != 1) result = -1;
  }
  // AC1012 gets a null handle in this place, so the external-reference handle keeps its position
  // in the sequence.
  const Handle dictionary = context->outputVersion == kVersionAC1012 ? Handle{} : xdict;
  if (WriteBitHandle(dictionary, kHandleCodeHardOwner) != 1) result = -1;
  if (WriteBitHandle(context->writer.externalReference, kHandleCodeHardPointer) != 1) result = -1;
  return result;
}

}  // namespace toolkit
