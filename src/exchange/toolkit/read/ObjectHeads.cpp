/*
 * Reads the opening fields of R13/R14 objects through the drawing's bit reader, and the control
 * objects of tables on top of that. DwgR13ReadObjectHead loads the first part of an object into
 * the shared input buffer and leaves the reader just after the head, so the caller goes on with
 * the object's own data. A head that cannot be accepted goes through Refuse, which records the
 * reason in the reader state and ends the window.
 */
#include "ObjectHeads.h"

#include <cstring>

#include "BitReader.h"
#include "BitStreams.h"
#include "BufferedFile.h"
#include "ByteReader.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "ObjectMap.h"
#include "Refusal.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {

// Keeps the first reason when several refusals follow each other. It returns 0, so a caller
// reading a type can return the call itself.
u16 Refuse(BitReaderState& state, const char* reason) {
  if (!state.failure) state.failure = reason;
  state.bytesLeft = 0;
  vlcore::NoteRefusal(reason);
  ReportToCallback(kReasonInconsistentData);
  return 0;
}

// The object's extended data into the read object buffer: per application its length, the
// handle's code byte and bytes, and the data, ended by a zero length. False when it does not
// fit the buffer.
bool ReadExtendedData(BitReaderState& state, u8* xdata) {
  ToolkitContext& context = *gToolkitContext;
  u8* buffer = context.readObjectBuffer;
  u32 at = 0;
  *xdata = 0;
  for (;;) {
    const u16 length = ReadBitShort();
    if (BitReaderFailed()) return false;
    if (length == 0) break;
    const u8 code = ReadBitRawChar();
    // The low four bits of the code byte give the number of handle bytes that follow.
    const u32 n = code & 15;
    // Tested before anything is copied: 2 length bytes, the code, the handle, the data and 2 bytes
    // kept back for the end mark. With n = 1 and length = 10 the entry takes 14 bytes, and 16 must
    // be free.
    if (n > 8 || at + 2 + 1 + n + length + 2 > kXDataBlockSize || std::uint64_t(n + length) * 8 > BitsRemaining()) {
      Refuse(state, "an object's extended data does not fit its buffer");
      return false;
    }
    vlcore::ByteWriter size(vlcore::ByteOrder::kLittleEndian);
    size.U16(length);
    std::memcpy(buffer + at, size.bytes().data(), 2);
    buffer[at + 2] = code;
    ReadBitBytes(buffer + at + 3, n + length);
    at += 3 + n + length;
    *xdata = 1;
  }
  buffer[at] = buffer[at + 1] = 0;
  // The stored length counts the two zero bytes of the end mark, so it is 2 when there is no
  // extended data.
  context.xdataLength = u16(at + 2);
  return true;
}

// An entity's graphics: their size, then that many bytes into a new stream.
bool ReadGraphics(BitReaderState& state, TempStream** graphics) {
  const u32 size = ReadBitRawLong();
  // Multiplied in 64 bits, as a damaged size times 8 could wrap in 32 bits and pass the test.
  if (std::uint64_t(size) * 8 > BitsRemaining()) {
    Refuse(state, "an entity's graphics are larger than the object");
    return false;
  }
  *graphics = TempStreamNew();
  HeldStream writer{*graphics ? TempStreamOpenWrite(*graphics) : nullptr};
  if (!writer) {
    TempStreamFree(*graphics);
    *graphics = nullptr;
    return false;
  }
  u8 piece[kGraphicsPiece];
  for (u32 at = 0; at < size; at += kGraphicsPiece) {
    const u32 n = size - at < kGraphicsPiece ? size - at : kGraphicsPiece;
    ReadBitBytes(piece, n);
    TempStreamWrite(writer.get(), piece, i16(n));
  }
  // The writer is released from its holder as it is closed, so that it is not closed a second time
  // on return.
  TempStreamCloseWrite(writer.release());
  return true;
}

}  // namespace

u16 DwgR13ReadObjectHead(Drawing* drawing, Handle* handle, u8* xdata, bool entity, TempStream** graphics) {
  ToolkitContext& context = *gToolkitContext;
  BitReaderState& state = drawing->bits;
  BufferedFile* file = drawing->file;
  context.readingDrawing = drawing;
  if (graphics) *graphics = nullptr;
  *xdata = 0;
  for (;;) {
    StartBitWindow(&state, 0);
    state.source = nullptr;
    state.objectStart = BufferedFileTell(file);
    // The object map begins where the objects end, so reaching it is the normal end and no reason
    // is noted.
    if (state.objectStart >= drawing->objectMap.mapOffset) return 0;
    u8 words[2];
    if (BufferedFileRead(words, 1, 2, file) != 2) return Refuse(state, "the file ends inside an object's size");
    const u16 first = vlcore::ByteReader(words, 2, vlcore::ByteOrder::kLittleEndian).U16();
    u16 parts = 1;
    if (first & kTwoWordSizeFlag) {
      if (BufferedFileRead(words, 1, 2, file) != 2) return Refuse(state, "the file ends inside an object's size");
      parts = vlcore::ByteReader(words, 2, vlcore::ByteOrder::kLittleEndian).U16();
      if (parts == 0) return Refuse(state, "an object's size is damaged");
    }
    // A one-part object is loaded with its check value. Of a longer one only the first part is
    // loaded here, and its size word is used whole, flag bit included.
    const u32 window = parts == 1 ? u32(first) + kObjectCrcSize : first;
    if (window > kRecordBlockSize) return Refuse(state, "an object's first part is larger than the read buffer");
    state.dataStart = BufferedFileTell(file);
    const u32 loaded = BufferedFileRead(context.inputBuffer, 1, window, file);
    if (loaded < window) return Refuse(state, "the file ends inside an object");
    StartBitWindow(&state, loaded);
    // Set from the size words, these let BitReaderFilePosition turn a place in the window back
    // into a file offset.
    state.partCount = i16(parts);
    state.partIndex = 0;
    state.twoWordSize = (first & kTwoWordSizeFlag) ? 1 : 0;
    state.firstSizeWord = first;
    const u16 type = ReadBitShort();
    ReadBitHandle(handle);
    if (BitReaderFailed()) return 0;
    if (type == 0) {
      // An unused object: on to the one after it.
      const u32 size = parts == 1 ? first : u32(first) + (u32(parts) - 1) * kObjectPartSize;
      BufferedFileSeek(file, i32(state.dataStart + size + kObjectCrcSize), 0);
      continue;
    }
    if (!ReadExtendedData(state, xdata)) return 0;
    state.graphicPresent = 0;
    if (entity) {
      state.graphicPresent = u8(ReadBit());
      if (state.graphicPresent && !ReadGraphics(state, graphics)) return 0;
    }
    state.bitSize = ReadBitRawLong();
    // The reactor count is read here for non-entities only; for an entity this field stays unread
    // and the count is 0.
    state.reactorCount = entity ? 0 : i32(ReadBitLong());
    return BitReaderFailed() ? 0 : type;
  }
}

i16 OpenControlObject(Drawing* drawing, const Handle& handle) {
  if (!SeekObjectByHandle(drawing, handle)) return 0;
  Handle own{};
  u8 xdata = 0;
  if (!DwgR13ReadObjectHead(drawing, &own, &xdata, false, nullptr)) return 0;
  // The entry count, then the owner and extension dictionary, are read only to get past them to
  // the entry handles.
  ReadBitLong();
  Handle dropped{};
  ReadBitHandle(&dropped);
  ReadBitHandle(&dropped);
  return BitReaderFailed() ? 0 : 1;
}

void CountControlEntries(i32* count) {
  Handle dropped{};
  ReadBitHandle(&dropped);
  ReadBitHandle(&dropped);
  // The bound is copied because *count falls inside the loop. A count of 5 with two null handles
  // still reads 5 handles and leaves 3.
  const i32 entries = *count;
  for (i32 i = 0; i < entries && !BitReaderFailed(); ++i) {
    Handle entry{};
    ReadBitHandle(&entry);
    if (entry == Handle{}) --*count;
  }
}

u32 BitReaderFilePosition() {
  const BitReaderState& state = *gToolkitContext->bitReader;
  // The size words lie between the object's start and its data. With objectStart 1000 and the
  // reader 10 bytes into the window, the result is 1012, or 1014 with two size words.
  u32 position = state.objectStart + 2 + (state.twoWordSize ? 2 : 0) + u32(state.current - state.window);
  // Parts already passed are added: the first has the length in its size word, and the later ones
  // kObjectPartSize each. At partIndex 3 that is firstSizeWord + 2 * kObjectPartSize.
  if (state.partIndex >= 1) position += state.firstSizeWord;
  if (state.partIndex >= 2) position += kObjectPartSize * u32(state.partIndex - 1);
  return position;
}

}  // namespace toolkit
