/*
 * Builds fixed-size records in the toolkit context's output buffer and hands them to the file.
 * StartR12Record puts the cursor at the block's start, the put functions encode values as
 * little-endian bytes for Append, and WriteR12Record writes the block from its start. The cursor
 * is shared through the context, so the order of the put calls is the order of the fields.
 */
#include "RecordBuffer.h"

#include <cstring>

#include "ByteReader.h"
#include "Crc16.h"
#include "DwgFormat.h"
#include "OutputFile.h"
#include "Refusal.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {

// The record cursor runs in the output buffer unless the extended-data encoder moved it.
void EnsureBlock(ToolkitContext& context) {
  if (!context.recordStart) {
    context.recordStart = context.recordCursor = context.outputBuffer;
    context.recordEnd = context.outputBuffer + kRecordBlockSize;
  }
}

i16 Append(const void* data, u32 count) {
  ToolkitContext& context = *gToolkitContext;
  EnsureBlock(context);
  // Compares with the room left: with 10 bytes left, a count of 10 fits and 11 fails with the
  // cursor unmoved.
  if (count > u32(context.recordEnd - context.recordCursor))
    return Fail(kErrOutputWriteFailed, "a record would pass the end of its block");
  // An empty writer may give a null pointer, which memcpy must not receive even for no bytes.
  if (count) std::memcpy(context.recordCursor, data, count);
  context.recordCursor += count;
  return 1;
}

i16 Append(const vlcore::ByteWriter& bytes) { return Append(bytes.bytes().data(), u32(bytes.size())); }

vlcore::ByteWriter LittleEndian() { return vlcore::ByteWriter(vlcore::ByteOrder::kLittleEndian); }

}  // namespace

i16 StartR12Record(u32 size) {
  ToolkitContext& context = *gToolkitContext;
  context.recordStart = context.recordCursor = context.outputBuffer;
  context.recordEnd = context.outputBuffer + kRecordBlockSize;
  // Must come before the memset, which would otherwise run past the block.
  if (size > kRecordBlockSize) return Fail(kErrOutputWriteFailed, "a record is larger than the record block");
  std::memset(context.recordStart, 0, size);
  return 1;
}

i16 PutRecordShort(u16 value) {
  vlcore::ByteWriter bytes = LittleEndian();
  bytes.U16(value);
  return Append(bytes);
}

i16 PutRecordLong(u32 value) {
  vlcore::ByteWriter bytes = LittleEndian();
  bytes.U32(value);
  return Append(bytes);
}

i16 PutRecordDouble(double value) {
  vlcore::ByteWriter bytes = LittleEndian();
  bytes.F64(value);
  return Append(bytes);
}

i16 PutRecord2dPoint(const double point[2]) {
  vlcore::ByteWriter bytes = LittleEndian();
  bytes.F64(point[0]);
  bytes.F64(point[1]);
  return Append(bytes);
}

i16 PutRecord3dPoint(const double point[3]) {
  vlcore::ByteWriter bytes = LittleEndian();
  for (int i = 0; i < 3; ++i) bytes.F64(point[i]);
  return Append(bytes);
}

i16 PutRecordString(const char* text) {
  const std::size_t length = std::strlen(text);
  if (length > 0xFFFF) return Fail(kErrOutputWriteFailed, "a record's text is longer than a counted string holds");
  vlcore::ByteWriter bytes = LittleEndian();
  // Length and characters go out in one append, so a text that does not fit leaves no stray length
  // behind; "ABC" takes 5 bytes.
  bytes.U16(unsigned(length));
  bytes.Bytes(text, length);
  return Append(bytes);
}

i16 PutRecordBytes(const void* data, u32 count) { return Append(data, count); }

i16 WriteR12Record(i16 code, u16 size, u16 seed, Drawing* context) {
  u8* record = gToolkitContext->outputBuffer;
  if (size > kRecordBlockSize) return Fail(kErrOutputWriteFailed, "a record is larger than the record block");
  // Done last because the CRC covers the finished fields.
  if (code >= kVersionAC1009) StoreBlockCrc(record, size, seed);
  return WriteBytes(record, size, context);
}

}  // namespace toolkit
