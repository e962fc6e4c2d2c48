/*
 * Decodes numbers and strings from two separate sources. The record functions consume the one
 * reader kept in the global context, so BeginRawRecord has to run first and each read starts where
 * the last ended. The functions given a Drawing take bytes from its file instead.
 */
#include "RawReaders.h"

#include <cstring>

#include "BitReader.h"
#include "BufferedFile.h"
#include "Drawing.h"
#include "ToolkitContext.h"

namespace toolkit {

void BeginRawRecord(u32 length) {
  ToolkitContext& context = *gToolkitContext;
  context.rawRecord =
      vlcore::ByteReader(context.inputBuffer, length < kInputBufferSize ? length : kInputBufferSize,
                         vlcore::ByteOrder::kLittleEndian);
}

bool RawRecordIntact() { return gToolkitContext->rawRecord.ok(); }

double ReadRawDouble() {
  u8 bytes[8];
  gToolkitContext->rawRecord.Read(bytes, 8);
  return CleanDouble(bytes);
}

void ReadRaw2dPoint(double target[2]) {
  for (int i = 0; i < 2; ++i) target[i] = ReadRawDouble();
}

void ReadRaw3dPoint(double target[3]) {
  for (int i = 0; i < 3; ++i) target[i] = ReadRawDouble();
}

i16 ReadCountedString(char* destination, i16 maximum) {
  vlcore::ByteReader& record = gToolkitContext->rawRecord;
  const i16 length = record.S16();
  // The ok() test is needed beside the range test: a length cut off by the record's end reads as 0
  // and would pass as an empty string. A real 0 stores just the terminator and answers 1.
  if (!record.ok() || length < 0 || length > maximum) {
    ReportToCallback(kReasonLengthOutOfRange);
    return 0;
  }
  const unsigned char* characters = record.Take(u32(length));
  if (!characters) {
    ReportToCallback(kReasonLengthOutOfRange);
    return 0;
  }
  std::memcpy(destination, characters, std::size_t(length));
  destination[length] = 0;
  return 1;
}

double ReadFileDouble(Drawing* drawing) {
  u8 bytes[8] = {};
  if (BufferedFileRead(bytes, 8, 1, drawing->file) != 1) return 0.0;
  return CleanDouble(bytes);
}

i32 ReadRawLong(Drawing* drawing) {
  u8 bytes[4] = {};
  if (BufferedFileRead(bytes, 4, 1, drawing->file) != 1) return 0;
  // Widening to u32 first keeps the top byte from being shifted into an int's sign bit; FF FF FF
  // FF gives -1.
  return i32(u32(bytes[0]) | u32(bytes[1]) << 8 | u32(bytes[2]) << 16 | u32(bytes[3]) << 24);
}

i16 ReadRawShort(Drawing* drawing) {
  u8 bytes[2] = {};
  if (BufferedFileRead(bytes, 2, 1, drawing->file) != 1) return 0;
  return i16(u16(bytes[0] | bytes[1] << 8));
}

}  // namespace toolkit
