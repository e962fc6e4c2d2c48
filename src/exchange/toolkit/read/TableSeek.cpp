/*
 * Gathers a control object's entry Handles into a temporary stream, then walks it, moving the file
 * to one object per call. DwgSeekTable fills the stream and leaves a reader on it in the toolkit
 * context, ReadHandleAndSeek takes the next Handle through that reader, and EndTableSeek releases
 * both. The context holds a single stream and reader, so only one table can be followed at a time.
 */
#include "TableSeek.h"

#include <cstring>

#include "BitReader.h"
#include "BufferedFile.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "ObjectHeads.h"
#include "ObjectMap.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit {

namespace {

bool R13Family(const Drawing* drawing) { return drawing->version >= kVersionAC1012; }

}  // namespace

i16 DwgSeekTable(Drawing* drawing, u32 offset, const Handle& control, u32 count) {
  if (!R13Family(drawing)) {
    BufferedFileSeek(drawing->file, i32(offset), 0);
    return 1;
  }
  ToolkitContext& context = *gToolkitContext;
  EndTableSeek(drawing);
  if (!OpenControlObject(drawing, control)) return 0;
  HeldStream stream{TempStreamNew()};
  if (!stream) return 0;
  u32 taken = 0;
  {
    // The inner block ends the writer before the stream is opened for reading below.
    const HeldStream writer{TempStreamOpenWrite(stream.get())};
    if (!writer) return 0;
    while (taken < count) {
      Handle entry{};
      ReadBitHandle(&entry);
      if (BitReaderFailed()) break;
      const int n = HandleSignificantBytes(entry);
      if (n == 0) continue;  // a null entry stands for nothing
      TempStreamWriteByte(writer.get(), u8(n));
      // The value sits in the Handle's last bytes: with n = 2, the length byte 2 is followed by
      // bytes 6 and 7.
      TempStreamWrite(writer.get(), entry.bytes + 8 - n, i16(n));
      ++taken;
    }
  }
  // The control object ends before its entries: the stage's number stands.
  if (taken < count) return 0;
  // From here the context holds the stream, so EndTableSeek frees it even when the reader cannot
  // be opened.
  context.tableSeekStream = stream.release();
  context.tableSeekReader = TempStreamOpenRead(context.tableSeekStream);
  return context.tableSeekReader ? 1 : 0;
}

i16 ReadHandleAndSeek(Drawing* drawing, Handle* handle) {
  TempStream* reader = gToolkitContext->tableSeekReader;
  u8 n = 0;
  std::memset(handle->bytes, 0, 8);
  if (!reader || !TempStreamReadByte(reader, &n) || n == 0 || n > 8) return 0;
  if (!TempStreamRead(reader, handle->bytes + 8 - n, n)) return 0;
  return SeekObjectByHandle(drawing, *handle);
}

void EndTableSeek(Drawing* drawing) {
  ToolkitContext& context = *gToolkitContext;
  if (context.tableSeekReader) TempStreamCloseRead(context.tableSeekReader);
  if (context.tableSeekStream) TempStreamFree(context.tableSeekStream);
  // Cleared so that a second call does nothing and a late ReadHandleAndSeek returns 0.
  context.tableSeekReader = nullptr;
  context.tableSeekStream = nullptr;
}

}  // namespace toolkit
