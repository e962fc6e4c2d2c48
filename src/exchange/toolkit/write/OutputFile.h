// The write context of a save and the lowest output layer: the output file, the target version
// stamped into the context, raw bytes and little-endian numbers, and CRC-16 (Crc16.h).
#pragma once

#include <cstdio>
#include <vector>

#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;

// A new write context (a second Drawing) writing to path, opened "w+b", with its header copy
// and work buffer; null on failure, the error number of the step that failed left:
// kErrNoMemoryForDrawing (context or header copy), kErrCannotOpenDrawing (the file),
// kErrNoMemoryOutputBuffer (the work buffer). fileKind: 0 DWG, 1 ASCII DXF, 2 binary DXF.
Drawing* OpenOutputFile(const char* path, i16 code, u8 fileKind);
// The same over a stream the caller opened and will close (a safe replacement's): closing the
// output flushes it and leaves it open. Null for a null stream.
Drawing* OpenOutputStream(std::FILE* stream, i16 code, u8 fileKind);
// Stores the target code and stamps the version into acadver (the header copy's $ACADVER):
// "AC1012" for 5, "AC1013" for 6, the layout row's string for 0 to 4, whose record sizes and
// linetype indexes the context takes too. Any other code is only stored.
void SetOutputVersion(Drawing* context, i16 code, char* acadver);
// Writes count bytes to the context's output; 1, or 0 on failure: kErrOutputWriteFailed, the
// error callback asked (kReasonOutputWriteFailed): kAnswerGiveUp gives up; 0 abandons the file,
// closing the output and telling the callback kReasonOutputGivenUp; any other answer retries.
// Without a callback the write fails at once. A count of 0 writes nothing and succeeds.
i16 WriteBytes(const void* data, u16 count, Drawing* context);
i16 WriteShort(Drawing* context, u16 value);
i16 WriteLong(Drawing* context, u32 value);
i16 WriteDouble(Drawing* context, double value);
// The context's position: the bytes assembled in memory, else the output file's position.
u32 OutputPosition(Drawing* context);
// Overwrites count bytes at `at`, already written, and stays at the end; 1, or 0
// (kErrOutputWriteFailed).
i16 PatchOutput(Drawing* context, u32 at, const void* data, u16 count);
// Room for count bytes appended to a file assembled in memory, when its current block has it:
// the caller fills them. Null otherwise (write them with WriteBytes).
u8* ReserveOutput(Drawing* context, u32 count);
// Closes the output unless it is closed already (a borrowed stream is flushed); 0, or EOF when
// the close failed.
int CloseOutputFile(Drawing* context);
// Closes the output if open and frees the context, its header copy and its work buffer.
void FreeWriteContext(Drawing* context);

// A file assembled in memory for a stream that cannot seek: appended in blocks that never move
// as it grows, patched in place, then copied out whole. While a writer's state points to one
// (DwgR13WriteState::memory), WriteBytes, OutputPosition and PatchOutput work on it.
class OutputMemory {
 public:
  OutputMemory() = default;
  ~OutputMemory();
  OutputMemory(const OutputMemory&) = delete;
  OutputMemory& operator=(const OutputMemory&) = delete;
  // false when no block could be had.
  bool Append(const void* data, u32 count);
  // The next count bytes, counted as appended, when the current block holds them; else null.
  u8* Reserve(u32 count);
  u32 size() const { return size_; }
  // Within the bytes appended.
  void Overwrite(u32 at, const void* data, u32 count);
  void Read(u32 at, void* out, u32 count) const;
  // Writes everything to the context's output (which must not be this); 1 or 0 as WriteBytes.
  i16 CopyTo(Drawing* context) const;

 private:
  static constexpr u32 kBlockSize = 1u << 20;
  std::vector<u8*> blocks_;
  u32 size_ = 0;
};

}  // namespace toolkit
