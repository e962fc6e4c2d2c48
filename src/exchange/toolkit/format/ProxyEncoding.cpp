#include "ProxyEncoding.h"

#include "BitWriter.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "TempStream.h"
#include "ToolkitContext.h"

// The stream being written is kept in the bit writer's spill field (a writer with a target
// never spills) and its open writer is the target.
namespace toolkit {

i16 BeginProxyEncoding(Drawing* drawing) {
  BeginBitWriter(drawing, 0);
  TempStream* stream = TempStreamNew();
  TempStream* writer = stream ? TempStreamOpenWrite(stream) : nullptr;
  if (!writer) {
    TempStreamFree(stream);
    return 0;
  }
  drawing->writer.spill = stream;
  drawing->writer.target = writer;
  return 1;
}

// The bit writer's results are not passed on: a stream that cannot grow shows at the end.
i16 ProxyWriteText(const char* text) { return WriteBitText(text), 1; }
i16 ProxyWriteHandle(const Handle& handle) { return WriteBitHandle(handle, kHandleCodeSoftPointer), 1; }
i16 ProxyWriteLong(i32 value) { return WriteBitLong(u32(value)), 1; }
i16 ProxyWriteShort(i16 value) { return WriteBitShort(u16(value)), 1; }
i16 ProxyWriteDouble(double value) { return WriteBitDouble(value), 1; }
i16 ProxyWrite3dPoint(const double point[3]) { return WriteBit3dPoint(point), 1; }

TempStream* EndProxyEncoding(Drawing* drawing, i32* bits) {
  BitWriterState& state = drawing->writer;
  TempStream* writer = state.target;
  TempStream* stream = state.spill;
  state.spill = nullptr;
  state.target = nullptr;
  // The whole bytes, and the byte begun last.
  const i32 used = i32(state.cursor - state.buffer) + (state.mask != 256 ? 1 : 0);
  const int tail = BitsUsed(state.mask);
  const i32 flushed = TempStreamLength(writer);
  bool kept = !state.failed && (used == 0 || TempStreamWrite(writer, state.buffer, i16(used)) == 1);
  kept = TempStreamCloseWrite(writer) == 1 && kept;
  if (!kept) {
    TempStreamFree(stream);
    *bits = 0;
    return nullptr;
  }
  // A full last byte counts its eight bits as a whole byte; a begun one its own bits.
  *bits = (flushed + i32(state.cursor - state.buffer)) * 8 + (state.mask == 256 ? 0 : tail);
  return stream;
}

}  // namespace toolkit
