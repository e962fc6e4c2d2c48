/*
 * Cuts an open stream's unread bytes into zero-terminated text, by line or by fixed size, each
 * call resuming where the last stopped.
 */
#include "TempStreamLines.h"

#include "TempStream.h"

namespace toolkit {

i16 ReadTextLine(TempStream* stream, char* buffer, u32 capacity) {
  u8 byte = 0;
  if (capacity < 2 || !stream || !TempStreamReadByte(stream, &byte)) return 0;
  u32 length = 0;
  for (;;) {
    if (byte == '\r' || byte == '\n') {
      u8 next = 0;
      const u8 pair = byte == '\r' ? '\n' : '\r';
      // Only the pair's other half is swallowed: LF LF still yields an empty second line.
      if (TempStreamReadByte(stream, &next) && next != pair) TempStreamUnreadByte(stream, next);
      break;
    }
    buffer[length++] = char(byte);
    if (length == capacity - 1 || !TempStreamReadByte(stream, &byte)) break;
  }
  buffer[length] = 0;
  return 1;
}

i16 ReadStreamChunk(TempStream* stream, char* buffer) {
  if (!stream || stream->remaining <= 0) return 0;
  const i32 left = stream->remaining;
  // 300 bytes left come as 256, then 44.
  const u16 count = u16(left < kStreamChunkSize ? left : kStreamChunkSize);
  TempStreamRead(stream, buffer, count);
  buffer[count] = 0;
  return 1;
}

}  // namespace toolkit
