/*
 * Points the drawing's bit reader at a TempStream and reads values through it. Opening overwrites
 * the context's input buffer, where a raw record would also lie, and makes this drawing the one
 * being read; the value functions take no drawing and depend on that.
 */
#include "StreamBitReader.h"

#include "BitReader.h"
#include "BitStreams.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit {

i16 OpenStreamBitReader(Drawing* drawing, TempStream* record) {
  if (!record) return Fail(kErrNoStreamToRead, "no stream to read bits from");
  TempStream* reader = TempStreamOpenRead(record);
  if (!reader) return 0;
  ToolkitContext& context = *gToolkitContext;
  BitReaderState& state = drawing->bits;
  const u32 length = u32(TempStreamStoredLength(record));
  // A record longer than the window is loaded in part and the rest counted in sourceLeft; a
  // shorter one leaves sourceLeft 0.
  const u32 first = length < kStreamWindowSize ? length : kStreamWindowSize;
  for (u32 at = 0; at < first;) {
    const u32 piece = first - at < kXDataBlockSize ? first - at : kXDataBlockSize;
    TempStreamRead(reader, context.inputBuffer + at, u16(piece));
    at += piece;
  }
  StartBitWindow(&state, first);
  state.source = reader;
  state.sourceLeft = length - first;
  state.objectStart = 0;
  state.partCount = 1;
  state.partIndex = 0;
  context.readingDrawing = drawing;
  return 1;
}

i16 CloseStreamBitReader(Drawing* drawing) {
  TempStreamCloseRead(drawing->bits.source);
  // Cleared so that the state does not keep pointing at the closed reader.
  drawing->bits.source = nullptr;
  return 1;
}

i16 StreamBitReadText(char* destination) {
  ReadBitText(destination, 65000);
  return 1;
}

i16 StreamBitReadHandle(Handle* handle) {
  ReadBitHandle(handle);
  return 1;
}

i16 StreamBitReadLong(u32* value) {
  *value = ReadBitLong();
  return 1;
}

i16 StreamBitReadShort(u16* value) {
  *value = ReadBitShort();
  return 1;
}

i16 StreamBitReadDouble(double* value) {
  ReadBitDouble(value);
  return 1;
}

i16 StreamBitRead3dPoint(double point[3]) {
  ReadBit3dPoint(point);
  return 1;
}

i16 TempStreamCopyFromBitStream(TempStream* stream, u32 count) {
  // Widened to 64 bits because count * 8 can wrap in 32: 0x20000000 bytes would give 0 and pass. A
  // count too large is refused before anything is written.
  if (std::uint64_t(count) * 8 > BitsRemaining()) return 0;
  u8 piece[kGraphicsPiece];
  for (u32 at = 0; at < count; at += kGraphicsPiece) {
    const u32 n = count - at < kGraphicsPiece ? count - at : kGraphicsPiece;
    ReadBitBytes(piece, n);
    if (!TempStreamWrite(stream, piece, i16(n))) return 0;
  }
  return BitReaderFailed() ? 0 : 1;
}

}  // namespace toolkit
