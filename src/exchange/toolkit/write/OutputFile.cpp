/*
 * Creates and frees the context of a save and moves its raw bytes either to a stdio stream or into
 * an OutputMemory. WriteBytes, OutputPosition and PatchOutput choose the destination on each call
 * through MemoryOf, so their callers work the same way for both. The number writers split values
 * low byte first and hand them to WriteBytes, which also deals with failures and the error
 * callback. Once outputClosed is set, further writes of one byte or more fail without asking the
 * callback again.
 */
#include "OutputFile.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

#include "Drawing.h"
#include "DwgFormat.h"
#include "DwgR13WriteState.h"
#include "Refusal.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "ToolkitFile.h"
#include "ToolkitMemory.h"

namespace toolkit {
namespace {

// The context over a stream opened already (null: the file at path is opened "w+b").
Drawing* OpenOutput(const char* path, std::FILE* stream, i16 code, u8 fileKind) {
  ToolkitContext& toolkit = *gToolkitContext;
  // The error number is set ahead of each step and cleared only after the last one, so a step that
  // fails leaves its own number behind.
  toolkit.error = kErrNoMemoryForDrawing;
  void* block = ToolkitAlloc(sizeof(Drawing));
  // The header is only asked for once the block is there, so on failure the block is the one thing
  // that can need freeing.
  void* header = block ? ToolkitAlloc(sizeof(HeaderRecord)) : nullptr;
  if (!block || !header) {
    ToolkitFree(block);
    vlcore::NoteRefusal("no memory for the write context");
    FailOutOfMemory(kErrNoMemoryForDrawing);
    return nullptr;
  }
  auto* context = new (block) Drawing{};
  context->header = new (header) HeaderRecord{};
  toolkit.error = kErrCannotOpenDrawing;
  context->output = stream ? stream : ToolkitFileOpen(path, "w+b");
  // CloseOutputFile reads this flag to decide between flushing and closing.
  context->outputBorrowed = stream ? 1 : 0;
  if (!context->output) {
    ToolkitFree(header);
    ToolkitFree(context);
    Fail(kErrCannotOpenDrawing, "the output file cannot be created");
    return nullptr;
  }
  toolkit.error = kErrNoMemoryOutputBuffer;
  context->workBuffer = static_cast<u8*>(ToolkitAlloc(u32(toolkit.outputFileBufferSize)));
  if (!context->workBuffer) {
    // Only a file opened here is closed; a stream passed in remains with its owner.
    if (!stream) ToolkitFileClose(context->output);
    ToolkitFree(header);
    ToolkitFree(context);
    vlcore::NoteRefusal("no memory for the output's work buffer");
    FailOutOfMemory(kErrNoMemoryOutputBuffer);
    return nullptr;
  }
  toolkit.error = kErrNone;
  context->outputVersion = code;
  context->fileKind = i8(fileKind);
  // Both DXF kinds, ASCII and binary, set this to 1.
  context->dxf = fileKind == 0 ? 0 : 1;
  context->noFile = 1;
  context->byLayerIndex = code <= kVersionAC1006 ? kByLayerOld : kByLayerNew;
  context->byBlockIndex = code <= kVersionAC1006 ? kByBlockOld : kByBlockNew;
  return context;
}

}  // namespace

Drawing* OpenOutputFile(const char* path, i16 code, u8 fileKind) { return OpenOutput(path, nullptr, code, fileKind); }

Drawing* OpenOutputStream(std::FILE* stream, i16 code, u8 fileKind) {
  // OpenOutput takes a null stream as the request to open path, which is null here, so this case
  // must be stopped first.
  if (!stream) return nullptr;
  return OpenOutput(nullptr, stream, code, fileKind);
}

void SetOutputVersion(Drawing* context, i16 code, char* acadver) {
  context->outputVersion = code;
  context->byLayerIndex = code <= kVersionAC1006 ? kByLayerOld : kByLayerNew;
  context->byBlockIndex = code <= kVersionAC1006 ? kByBlockOld : kByBlockNew;
  if (code == kVersionAC1012) {
    // Six characters and a terminator: acadver needs room for at least 7 bytes.
    std::strcpy(acadver, "AC1012");
  } else if (code == kVersionAC1014) {
    // The file itself says AC1014; the header copy keeps the stamp of the version's first form.
    std::strcpy(acadver, "AC1013");
  } else if (code >= kVersionAC1002 && code <= kVersionAC1009) {
    // code is used directly as the row index, which is why the branch tests both ends of the
    // range.
    const R12Layout& layout = kR12Layouts[code];
    std::memcpy(context->r12RecordSizes, layout.sizes, sizeof layout.sizes);
    std::strcpy(acadver, layout.version);
  }
}

namespace {

// Null selects the file; that is also the answer for a context that has no R13 state.
OutputMemory* MemoryOf(const Drawing* context) { return context->r13 ? context->r13->memory : nullptr; }

}  // namespace

OutputMemory::~OutputMemory() {
  for (u8* block : blocks_) ToolkitFree(block);
}

bool OutputMemory::Append(const void* data, u32 count) {
  const auto* p = static_cast<const u8*>(data);
  while (count > 0) {
    const u32 offset = size_ % kBlockSize;
    // A block is added only when the next byte falls at the start of one that does not exist yet:
    // at size 1048576 with one block, the index is 1 and equals the number of blocks.
    if (offset == 0 && size_ / kBlockSize == blocks_.size()) {
      u8* block = static_cast<u8*>(ToolkitAlloc(kBlockSize));
      // Bytes copied into earlier blocks before this failure stay counted in size_.
      if (!block) return false;
      blocks_.push_back(block);
    }
    const u32 n = count < kBlockSize - offset ? count : kBlockSize - offset;
    std::memcpy(blocks_[size_ / kBlockSize] + offset, p, n);
    size_ += n;
    p += n;
    count -= n;
  }
  return true;
}

u8* OutputMemory::Reserve(u32 count) {
  const u32 offset = size_ % kBlockSize;
  // At offset 0 there is no current block: either none exists or the last one is full, and
  // blocks_.back() would point at the wrong place. A count that does not fit is refused and not
  // split, because the caller gets one contiguous stretch.
  if (offset == 0 || count > kBlockSize - offset) return nullptr;
  u8* at = blocks_.back() + offset;
  size_ += count;
  return at;
}

// The range may cross blocks: 10 bytes at 1048570 go as 6 into the first block and 4 into the
// second. size_ does not change, and there is no range check here; PatchOutput makes it
// beforehand.
void OutputMemory::Overwrite(u32 at, const void* data, u32 count) {
  const auto* p = static_cast<const u8*>(data);
  while (count > 0) {
    const u32 offset = at % kBlockSize;
    const u32 n = count < kBlockSize - offset ? count : kBlockSize - offset;
    std::memcpy(blocks_[at / kBlockSize] + offset, p, n);
    at += n;
    p += n;
    count -= n;
  }
}

void OutputMemory::Read(u32 at, void* out, u32 count) const {
  auto* p = static_cast<u8*>(out);
  while (count > 0) {
    const u32 offset = at % kBlockSize;
    const u32 n = count < kBlockSize - offset ? count : kBlockSize - offset;
    std::memcpy(p, blocks_[at / kBlockSize] + offset, n);
    at += n;
    p += n;
    count -= n;
  }
}

// If the context still pointed to this memory, WriteBytes would append to it, size_ would grow
// with each piece and the loop would not reach its end.
i16 OutputMemory::CopyTo(Drawing* context) const {
  constexpr u32 kPiece = 0x8000;
  for (u32 at = 0; at < size_;) {
    const u32 offset = at % kBlockSize;
    u32 n = size_ - at < kBlockSize - offset ? size_ - at : kBlockSize - offset;
    // A piece is limited by the end of its block and by 0x8000 bytes, which fits the 16-bit count.
    if (n > kPiece) n = kPiece;
    if (!WriteBytes(blocks_[at / kBlockSize] + offset, u16(n), context)) return 0;
    at += n;
  }
  return 1;
}

u32 OutputPosition(Drawing* context) {
  if (const OutputMemory* memory = MemoryOf(context)) return memory->size();
  return context->output ? u32(ToolkitFileTell(context->output)) : 0;
}

u8* ReserveOutput(Drawing* context, u32 count) {
  OutputMemory* memory = MemoryOf(context);
  // A closed output gets no room, so the caller falls back to WriteBytes, which reports the
  // failure.
  return memory && !context->outputClosed ? memory->Reserve(count) : nullptr;
}

i16 PatchOutput(Drawing* context, u32 at, const void* data, u16 count) {
  if (OutputMemory* memory = MemoryOf(context)) {
    // The subtraction avoids the overflow that at + count could have; the first test keeps it from
    // going below zero.
    if (at > memory->size() || count > memory->size() - at) return Fail(kErrOutputWriteFailed, "a patch past the end");
    memory->Overwrite(at, data, count);
    return 1;
  }
  // The position on entry is taken as the end of the file. It is restored after the patch even if
  // the write failed, so that later output is still appended.
  const long end = ToolkitFileTell(context->output);
  if (ToolkitFileSeek(context->output, long(at), SEEK_SET) != 0) return Fail(kErrOutputWriteFailed, "cannot seek");
  const i16 written = WriteBytes(data, count, context);
  ToolkitFileSeek(context->output, end, SEEK_SET);
  return written;
}

i16 WriteBytes(const void* data, u16 count, Drawing* context) {
  if (count == 0) return 1;
  if (OutputMemory* memory = MemoryOf(context)) {
    if (context->outputClosed) return Fail(kErrOutputWriteFailed, "a write to the output file failed");
    // Running out of memory is reported at once; the callback's retry applies only to the file.
    return memory->Append(data, count) ? 1 : FailOutOfMemory(kErrNoMemoryForSave);
  }
  for (;;) {
    if (!context->outputClosed && context->output && ToolkitFileWrite(data, count, 1, context->output) == 1) return 1;
    Fail(kErrOutputWriteFailed, "a write to the output file failed");
    if (context->outputClosed || !gToolkitContext->errorCallback) return 0;
    const i16 answer = ReportToCallback(kReasonOutputWriteFailed);
    if (answer == kAnswerGiveUp) return 0;
    // An answer of 0 closes the output before the callback is told, and that is what makes later
    // writes fail at once.
    if (answer == 0) {
      CloseOutputFile(context);
      ReportToCallback(kReasonOutputGivenUp);
      return 0;
    }
  }
}

i16 WriteShort(Drawing* context, u16 value) {
  // Low byte first whatever the host's order: 0x1234 goes out as 34 12.
  const u8 bytes[2] = {u8(value), u8(value >> 8)};
  return WriteBytes(bytes, 2, context);
}

i16 WriteLong(Drawing* context, u32 value) {
  u8 bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = u8(value >> (8 * i));
  return WriteBytes(bytes, 4, context);
}

i16 WriteDouble(Drawing* context, double value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  u8 bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = u8(bits >> (8 * i));
  return WriteBytes(bytes, 8, context);
}

int CloseOutputFile(Drawing* context) {
  if (context->outputClosed || !context->output) return 0;
  // Set before the close, so a second call returns 0 and does nothing. FreeWriteContext can
  // therefore follow an explicit close.
  context->outputClosed = 1;
  // A borrowed stream is its owner's to close; what is buffered goes out now.
  if (context->outputBorrowed) return std::fflush(context->output) == 0 && !std::ferror(context->output) ? 0 : EOF;
  return ToolkitFileClose(context->output);
}

void FreeWriteContext(Drawing* context) {
  if (!context) return;
  // The result is dropped here. A caller that must know whether the last buffered bytes went out
  // has to call CloseOutputFile first.
  CloseOutputFile(context);
  // An object whose frame was never written leaves its spill behind.
  TempStreamCloseWrite(context->writer.spillWriter);
  TempStreamFree(context->writer.spill);
  ToolkitFree(context->workBuffer);
  ToolkitFree(context->r12.viewportOffsets);
  ToolkitFree(context->header);
  // The context goes last, since the lines above read their pointers from it.
  ToolkitFree(context);
}

}  // namespace toolkit
