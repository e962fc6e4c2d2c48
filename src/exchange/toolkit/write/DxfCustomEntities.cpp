// Sections: stream writers.
#include "DxfCustomEntities.h"

#include "Drawing.h"
#include "DxfGroupOutput.h"
#include "Handles.h"
#include "Objects.h"
#include "Refusal.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit {

// ---- Stream writers ----

i16 DxfWriteBinaryChunks(TempStream* stream, Drawing* context, i16 code, u16 chunkSize) {
  if (!stream) return 1;
  if (chunkSize == 0 || chunkSize > kDxfChunkMax) return 0;
  TempStream* reader = TempStreamOpenRead(stream);
  if (!reader) return 0;
  u8 bytes[kDxfChunkMax];
  i16 done = 1;
  for (i32 left = TempStreamLength(reader); done && left > 0;) {
    const u16 n = u16(left < chunkSize ? left : chunkSize);
    done = TempStreamRead(reader, bytes, n) && DxfWriteChunkGroup(context, code, bytes, n);
    left -= n;
  }
  TempStreamCloseRead(reader);
  return done;
}

i16 DxfWriteObjectRefs(TempStream* stream, i32 count, Drawing* context) {
  if (count <= 0) return 1;
  TempStream* reader = stream ? TempStreamOpenRead(stream) : nullptr;
  if (!reader) return Fail(kErrNoStreamToRead, "object references without their stream");
  i16 done = 1;
  for (i32 i = 0; done && i < count; ++i) {
    HandleRef reference{};
    if (!ReadHandleRefItem(reader, &reference)) {
      done = Fail(kErrNoStreamToRead, "the object references end before their count");
      break;
    }
    done = DxfWriteHandleGroup(context, i16((reference.kind + 32) * 10), &reference.handle);
  }
  TempStreamCloseRead(reader);
  return done;
}

}  // namespace toolkit
