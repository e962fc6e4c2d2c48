/*
 * Moves extended-data groups between memory and an open TempStream, one group per call. The writer
 * derives the value's length from the group code and stores it in the head; the reader takes that
 * stored length, not the code, to find where the value ends.
 */
#include "XDataStream.h"

#include <cstring>

#include "ByteReader.h"
#include "Refusal.h"
#include "TempStream.h"

namespace toolkit {

u16 XDataValueLength(const XDataGroup& group) {
  switch (group.code) {
    // Stops at 255, which leaves room for the terminator the reader adds.
    case 1000: return u16(strnlen(group.value.text, kXDataValueSize - 1));
    case 1001:
    case 1003:
    case 1005:
      return 8;
    case 1002: return 1;
    case 1010: case 1011: case 1012: case 1013:
      return 24;
    case 1040: case 1041: case 1042:
      return 8;
    case 1070: return 2;
    case 1071: return 4;
    default:
      return group.length < kXDataValueSize ? group.length : u16(kXDataValueSize);
  }
}

i16 WriteXDataGroup(TempStream* stream, XDataGroup* group) {
  // Replaces the caller's length: a 1040 group just read has length 0 and still goes out with 8
  // bytes.
  group->length = XDataValueLength(*group);
  vlcore::ByteWriter head(vlcore::ByteOrder::kLittleEndian);
  head.U16(u16(group->code));
  head.U16(group->length);
  head.Zeros(4);
  TempStreamWrite(stream, head.bytes().data(), i16(head.size()));
  return TempStreamWrite(stream, group->value.bytes, i16(group->length));
}

i16 ReadXDataGroup(TempStream* stream, XDataGroup* group) {
  u8 head[8];
  if (!TempStreamRead(stream, head, sizeof head)) return 0;
  vlcore::ByteReader reader(head, sizeof head, vlcore::ByteOrder::kLittleEndian);
  const i16 code = reader.S16();
  const u16 length = reader.U16();
  // A value longer than the group's area does not fit any group: the stream is damaged.
  if (length >= kXDataValueSize) return vlcore::Refuse<i16>(0, "an extended-data group is longer than its area");
  if (length > 0 && !TempStreamRead(stream, group->value.bytes, length))
    return vlcore::Refuse<i16>(0, "an extended-data group runs past the end of its stream");
  group->code = code;
  group->length = 0;
  // Length is at most 255 here, so the terminator stays inside the area; an empty text gets it at
  // index 0.
  if (code == 1000) group->value.text[length] = 0;
  if (code == 1004) group->length = length;
  return 1;
}

}  // namespace toolkit
