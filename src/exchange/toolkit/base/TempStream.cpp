/*
 * Holds a sequence of bytes in memory, either behind the record's own header or as a list of
 * chunks, and moves data through a buffer of one chunk. The same struct serves as the record at
 * rest and as the open stream: opening makes a working copy with a buffer, and closing copies its
 * state back and frees it. Writes are stored when the buffer fills or on closing, so a writer must
 * be closed for its last bytes to be kept. Seeking and patching divide the offset by kChunkSize to
 * find a chunk, which needs each chunk but the last to be full.
 */
#include "TempStream.h"

#include <climits>
#include <cstring>
#include <new>

#include "Refusal.h"
#include "StorageList.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"

namespace toolkit {
namespace {

// Stores the full buffer as a chunk; false when it cannot be.
bool Flush(TempStream* stream) {
  // Here position is the number of bytes waiting in the buffer. When storing fails, neither it nor
  // length changes, so length counts stored chunks only.
  if (!StoreChunk(stream->buffer, u16(stream->position), stream->chunks)) return false;
  stream->length += stream->position;
  stream->position = 0;
  return true;
}

// The bytes a record keeps in its own block.
u8* InlineBytes(TempStream* record) { return reinterpret_cast<u8*>(record + 1); }

// Loads the chunk at the list's cursor into the buffer: min(remaining, kChunkSize) bytes. A
// record's own bytes are its one chunk.
bool FetchNext(TempStream* stream) {
  const i32 size = stream->remaining < kChunkSize ? stream->remaining : kChunkSize;
  if (size <= 0) return false;
  if (stream->inlined) {
    // The open stream is a copy of the header alone, so the bytes are taken from behind the
    // record; length - remaining is the offset reached so far.
    std::memcpy(stream->buffer, InlineBytes(stream->record) + (stream->length - stream->remaining), std::size_t(size));
  } else if (!FetchChunk(stream->chunks, stream->buffer, u32(size))) {
    return false;
  }
  stream->position = 0;
  stream->available = i16(size);
  return true;
}

// A record holding the count bytes (at most kChunkSize) in its own block, or null.
TempStream* NewInline(const void* data, u32 count) {
  void* block = ToolkitAlloc(u32(sizeof(TempStream)) + count);
  if (!block) return nullptr;
  auto* record = new (block) TempStream{};
  if (count) std::memcpy(InlineBytes(record), data, count);
  record->length = i32(count);
  record->inlined = 1;
  return record;
}

// A record's own bytes moved into a chunk list of its own (the block keeps them unused until it
// is freed); false when memory runs out, the record as it was.
bool MoveIntoChunk(TempStream* record) {
  if (!record->inlined) return true;
  StorageList* chunks = ListNew();
  if (!chunks) return false;
  if (record->length > 0 && !StoreChunk(InlineBytes(record), u16(record->length), chunks)) {
    ListFree(chunks);
    return false;
  }
  record->chunks = chunks;
  record->inlined = 0;
  return true;
}

// Both halves of an open: an open stream over a record and its chunk list, or null.
TempStream* OpenWithChunks(TempStream* record) {
  // Moving the bytes comes before attaching, because the stream copies the record's chunk list and
  // inlined flag as they stand at that moment.
  if (!record || !MoveIntoChunk(record)) return nullptr;
  TempStream* stream = TempStreamAttach(record);
  if (stream && !stream->chunks && !(stream->chunks = ListNew())) {
    TempStreamDetach(stream);
    return nullptr;
  }
  return stream;
}

i16 CloseWriting(TempStream* stream) {
  if (!stream) return 0;
  // The stream is detached even when this last flush fails, so the caller must not use it again;
  // the answer 0 tells that the buffered bytes were not stored.
  const bool stored = stream->position == 0 || Flush(stream);
  TempStreamDetach(stream);
  return stored ? 1 : 0;
}

}  // namespace

// ---- Records ----

TempStream* TempStreamNew() {
  void* block = ToolkitAlloc(sizeof(TempStream));
  if (!block) {
    // The numbers of opening a stream serve for making one too.
    vlcore::NoteRefusal("no memory for a stream");
    FailOutOfMemory(kErrNoMemoryStreamOpen);
    return nullptr;
  }
  return new (block) TempStream{};
}

TempStream* TempStreamFromBytes(const void* data, u32 count) {
  if (count <= u32(kChunkSize)) {
    TempStream* record = NewInline(data, count);
    if (!record) {
      vlcore::NoteRefusal("no memory for a stream");
      FailOutOfMemory(kErrNoMemoryStreamOpen);
    }
    return record;
  }
  TempStream* record = TempStreamNew();
  if (!record) return nullptr;
  record->chunks = ListNew();
  bool stored = record->chunks != nullptr;
  const auto* from = static_cast<const u8*>(data);
  for (u32 at = 0; stored && at < count; at += kChunkSize) {
    // A count of 2 * kChunkSize + 5 gives two full chunks and one of 5 bytes.
    const u32 n = count - at < u32(kChunkSize) ? count - at : u32(kChunkSize);
    stored = StoreChunk(from + at, u16(n), record->chunks) != nullptr;
  }
  if (!stored) {
    TempStreamFree(record);
    return nullptr;
  }
  record->length = i32(count);
  return record;
}

// Moves short contents back behind the header, so that they need no list or node. The caller must
// go on with the returned pointer, since the old record is freed on success; when memory is short
// the old record itself comes back.
TempStream* TempStreamCompact(TempStream* record) {
  if (!record || record->inlined || record->length > kChunkSize) return record;
  const ListNode* chunk = ListFirst(record->chunks);
  TempStream* compact = NewInline(chunk ? NodeData(const_cast<ListNode*>(chunk)) : nullptr, u32(record->length));
  if (!compact) return record;
  TempStreamFree(record);
  return compact;
}

i16 TempStreamFree(TempStream* record) {
  if (!record) return 0;
  if (record->chunks) ListFree(record->chunks);
  ToolkitFree(record);
  return 1;
}

i32 TempStreamStoredLength(const TempStream* record) { return record ? record->length : 0; }

i16 TempStreamPatch(TempStream* record, i32 offset, const void* data, u16 count) {
  // The sum is formed in 64 bits, so a large offset cannot wrap past the test. Patching replaces
  // stored bytes and never lengthens the record.
  if (!record || offset < 0 || i64(offset) + count > record->length) return 0;
  if (record->inlined) {
    std::memcpy(InlineBytes(record) + offset, data, count);
    return 1;
  }
  ListNode* chunk = ListFirst(record->chunks);
  for (i32 skip = offset / kChunkSize; skip > 0 && chunk; --skip) chunk = chunk->next;
  i32 within = offset % kChunkSize;
  auto* from = static_cast<const u8*>(data);
  // Ten bytes at offset kChunkSize - 4 are split into 4 at the end of one chunk and 6 at the start
  // of the next, for which within is back at 0.
  for (u16 left = count; left > 0 && chunk; chunk = chunk->next, within = 0) {
    const u16 n = u16(left < kChunkSize - within ? left : kChunkSize - within);
    std::memcpy(NodeData(chunk) + within, from, n);
    from += n;
    left = u16(left - n);
  }
  return 1;
}

TempStream* TempStreamOpenWrite(TempStream* record) {
  TempStream* stream = OpenWithChunks(record);
  if (!stream) return nullptr;
  ListFreeNodes(stream->chunks);  // the content starts empty
  stream->length = stream->remaining = 0;
  stream->mode = 1;
  stream->position = stream->available = 0;
  return stream;
}

TempStream* TempStreamOpenRead(TempStream* record) {
  TempStream* stream = record ? TempStreamAttach(record) : nullptr;
  if (stream) TempStreamRewind(stream);
  return stream;
}

TempStream* TempStreamOpenAppend(TempStream* record) {
  if (!record || !MoveIntoChunk(record)) return nullptr;
  if (ListCount(record->chunks) == 0) return TempStreamOpenWrite(record);
  TempStream* stream = TempStreamAttach(record);
  if (!stream) return nullptr;
  // The last chunk comes back into the buffer, and writing goes on after its last byte.
  const i32 size = stream->length - kChunkSize * (ListCount(stream->chunks) - 1);
  // With three chunks and a length of 2 * kChunkSize + 7, size is 7. Were the short chunk left in
  // the list, the chunks after it would no longer start at multiples of kChunkSize.
  ListNode* last = ListUnlinkLast(stream->chunks);
  std::memcpy(stream->buffer, NodeData(last), std::size_t(size));
  ToolkitFree(last);
  stream->length -= size;
  stream->remaining = 0;
  // When the last chunk was full, position equals kChunkSize here; the next write then copies
  // nothing on its first pass and flushes the buffer.
  stream->position = i16(size);
  stream->available = 0;
  stream->mode = 1;
  return stream;
}

i16 TempStreamCloseWrite(TempStream* stream) { return CloseWriting(stream); }
i16 TempStreamCloseAppend(TempStream* stream) { return CloseWriting(stream); }

i16 TempStreamCloseRead(TempStream* stream) { return stream ? TempStreamDetach(stream) : 0; }

// Chooses the ending by state: without a record the pointer is itself a record at rest and is
// freed, in mode 1 it is a writer whose buffer must still be stored, otherwise it is a reader.
void GiveBackStream::operator()(TempStream* stream) const {
  if (!stream->record)
    TempStreamFree(stream);
  else if (stream->mode == 1)
    TempStreamCloseWrite(stream);
  else
    TempStreamCloseRead(stream);
}

TempStream* TempStreamAttach(TempStream* record) {
  void* block = ToolkitAlloc(sizeof(TempStream));
  auto* buffer = static_cast<u8*>(ToolkitAlloc(kChunkSize));
  if (!block || !buffer) {
    ToolkitFree(block);
    ToolkitFree(buffer);
    vlcore::NoteRefusal("no memory to open a stream");
    FailOutOfMemory(kErrNoMemoryStreamOpen);
    return nullptr;
  }
  auto* stream = new (block) TempStream(*record);
  stream->buffer = buffer;
  stream->record = record;
  return stream;
}

i16 TempStreamDetach(TempStream* stream) {
  ToolkitFree(stream->buffer);
  TempStream* record = stream->record;
  *record = *stream;
  // The state just copied carries the stream's buffer, already freed, and its link to the record.
  // A record at rest has both null, and GiveBackStream tells the two kinds apart by that link.
  record->buffer = nullptr;
  record->record = nullptr;
  ToolkitFree(stream);
  return 1;
}

// ---- Open streams ----

i16 TempStreamWrite(TempStream* stream, const void* data, i16 count) {
  if (!stream || count < 0) return 0;
  // Stored, buffered and new bytes are added in 64 bits, because length is a signed 32-bit number.
  // The test comes before any copying, so a refusal here writes nothing.
  if (i64(stream->length) + stream->position + count > INT_MAX) {
    Fail(kErrNoMemoryChunk, "a stream would hold 2 GiB or more");
    return 0;
  }
  auto* from = static_cast<const u8*>(data);
  while (count > 0) {
    const i16 n = count < kChunkSize - stream->position ? count : i16(kChunkSize - stream->position);
    std::memcpy(stream->buffer + stream->position, from, std::size_t(n));
    stream->position = i16(stream->position + n);
    from += n;
    count = i16(count - n);
    // A full buffer is stored at once.
    if (stream->position == kChunkSize && !Flush(stream)) return 0;
  }
  return 1;
}

i16 TempStreamWriteByte(TempStream* stream, u8 byte) {
  // The short way stops one byte before the end: the byte that fills the buffer goes through
  // TempStreamWrite, which flushes it. A null stream also falls through and is refused there.
  if (stream && stream->position < kChunkSize - 1) {
    stream->buffer[stream->position++] = byte;
    return 1;
  }
  return TempStreamWrite(stream, &byte, 1);
}

// Answers 1 only when all the bytes were delivered; a short read still uses up what it copied. At
// the end of the stream the answer is 0 even for a count of 0.
i16 TempStreamRead(TempStream* stream, void* destination, u16 count) {
  if (!stream || stream->remaining <= 0) return 0;
  auto* to = static_cast<u8*>(destination);
  u32 copied = 0;
  while (copied < count && stream->remaining > 0) {
    if (stream->available == 0 && !FetchNext(stream)) break;
    const u32 wanted = count - copied;
    const u32 n = wanted < u32(stream->available) ? wanted : u32(stream->available);
    std::memcpy(to + copied, stream->buffer + stream->position, n);
    copied += n;
    stream->position = i16(stream->position + i16(n));
    stream->available = i16(stream->available - i16(n));
    stream->remaining -= i32(n);
    // The next chunk is fetched as soon as this one is used up.
    if (stream->available == 0 && stream->remaining > 0) FetchNext(stream);
  }
  return copied == count ? 1 : 0;
}

i16 TempStreamReadByte(TempStream* stream, u8* destination) { return TempStreamRead(stream, destination, 1); }

void TempStreamUnreadByte(TempStream* stream, u8 byte) {
  if (stream->position == 0) {
    // The chunk of that byte has left the buffer: it is fetched again.
    const i32 at = TempStreamTell(stream);
    if (at <= 0 || !TempStreamSeek(stream, at - 1)) return;
    stream->buffer[stream->position] = byte;
    return;
  }
  --stream->position;
  stream->buffer[stream->position] = byte;
  ++stream->available;
  ++stream->remaining;
}

// Starts reading from the first byte and counts the buffer as empty without storing it, so a
// writer has to be closed before its contents are read this way.
void TempStreamRewind(TempStream* stream) {
  stream->mode = 0;
  stream->remaining = stream->length;
  stream->position = stream->available = 0;
  ListRewind(stream->chunks);
}

i16 TempStreamSeek(TempStream* stream, i32 offset) {
  if (offset < 0 || offset > stream->length) return 0;
  // The bytes in the buffer lie from `start` on.
  const i32 buffered = stream->position + stream->available;
  const i32 start = TempStreamTell(stream) - stream->position;
  // Within the loaded bytes only the counters move. If the buffer starts at offset kChunkSize and
  // 10 of its bytes are read, seeking to kChunkSize + 4 sets position to 4. The list's cursor
  // stays on the next chunk, as FetchNext expects.
  if (buffered > 0 && offset >= start && offset <= start + buffered) {
    stream->position = i16(offset - start);
    stream->available = i16(buffered - stream->position);
    stream->remaining = stream->length - offset;
    return 1;
  }
  TempStreamRewind(stream);
  ListNode* chunk = ListFirst(stream->chunks);
  for (i32 skip = offset / kChunkSize; skip > 0 && chunk; --skip) chunk = chunk->next;
  ListAdvance(stream->chunks, chunk);
  // FetchNext takes its size and, for inlined bytes, its source from remaining, so this first
  // stands for the start of the chunk; the real value is set after the fetch. For offset 2 *
  // kChunkSize + 5 two chunks are skipped and position becomes 5.
  stream->remaining = stream->length - (offset / kChunkSize) * kChunkSize;
  const bool inChunk = stream->inlined ? offset < kChunkSize : chunk != nullptr;
  if (inChunk && FetchNext(stream)) {
    stream->position = i16(offset % kChunkSize);
    stream->available = i16(stream->available - stream->position);
  }
  stream->remaining = stream->length - offset;
  return 1;
}

i32 TempStreamTell(const TempStream* stream) { return stream->length - stream->remaining; }

i32 TempStreamLength(const TempStream* stream) {
  return stream->mode == 1 ? stream->length + stream->position : stream->length;
}

// A text is stored as a 16-bit length and its characters without the terminating zero: "abc" takes
// 2 + 3 bytes. One that is too long is refused before anything is written.
i16 TempStreamWriteString(TempStream* stream, const char* text) {
  const std::size_t length = std::strlen(text);
  if (length > 32767) return 0;
  return TempStreamPutShort(stream, i32(length)) && TempStreamWrite(stream, text, i16(length)) ? 1 : 0;
}

// The destination needs limit + 1 bytes, because the zeroing covers the terminator too.
i16 TempStreamReadString(TempStream* stream, char* destination, i16 limit) {
  i16 length = 0;
  if (!TempStreamGetShort(stream, &length)) return 0;
  if (length < 0 || length > limit) {
    vlcore::NoteRefusal("a stored text's length is out of range");
    ReportToCallback(kReasonLengthOutOfRange);
    return 0;
  }
  std::memset(destination, 0, std::size_t(length) + 1);
  // An empty text skips the read, since TempStreamRead answers 0 at the end of the stream even
  // when nothing is asked for.
  return length == 0 || TempStreamRead(stream, destination, u16(length)) ? 1 : 0;
}

// ---- Typed transfers ----

i16 TempStreamRead2(TempStream* stream, void* destination) { return TempStreamRead(stream, destination, 2); }
i16 TempStreamRead4(TempStream* stream, void* destination) { return TempStreamRead(stream, destination, 4); }
i16 TempStreamRead8(TempStream* stream, void* destination) { return TempStreamRead(stream, destination, 8); }
i16 TempStreamRead16(TempStream* stream, void* destination) { return TempStreamRead(stream, destination, 16); }
i16 TempStreamRead24(TempStream* stream, void* destination) { return TempStreamRead(stream, destination, 24); }
i16 TempStreamWrite2(TempStream* stream, const void* source) { return TempStreamWrite(stream, source, 2); }
i16 TempStreamWrite4(TempStream* stream, const void* source) { return TempStreamWrite(stream, source, 4); }
i16 TempStreamWrite8(TempStream* stream, const void* source) { return TempStreamWrite(stream, source, 8); }
i16 TempStreamWrite24(TempStream* stream, const void* source) { return TempStreamWrite(stream, source, 24); }

i16 TempStreamWrite16(TempStream* stream, const void* source) {
  // The 16-byte write and the handle transfers report a null stream as an error; the other sizes
  // just answer 0.
  if (!stream) return Fail(kErrNoStreamToWrite, "no stream to write to");
  return TempStreamWrite(stream, source, 16);
}

// The value is zeroed first, so a read at the end of the stream leaves 0 in it.
i16 TempStreamGetShort(TempStream* stream, i16* value) {
  *value = 0;
  return TempStreamRead(stream, value, 2);
}

i16 TempStreamGetLong(TempStream* stream, i32* value) {
  *value = 0;
  return TempStreamRead(stream, value, 4);
}

i16 TempStreamGetDouble(TempStream* stream, double* value) {
  *value = 0.0;
  return TempStreamRead(stream, value, 8);
}

i16 TempStreamGetPoint(TempStream* stream, double point[3]) {
  for (int i = 0; i < 3; ++i)
    if (!TempStreamGetDouble(stream, &point[i])) return 0;
  return 1;
}

i16 TempStreamPutShort(TempStream* stream, i32 value) {
  // Only the low 16 bits are kept: 65535 is stored as -1 and comes back so from
  // TempStreamGetShort.
  const i16 low = i16(value);
  return TempStreamWrite(stream, &low, 2);
}

i16 TempStreamPutLong(TempStream* stream, i32 value) { return TempStreamWrite(stream, &value, 4); }
i16 TempStreamPutDouble(TempStream* stream, double value) { return TempStreamWrite(stream, &value, 8); }

i16 TempStreamPutPoint(TempStream* stream, const double point[3]) {
  for (int i = 0; i < 3; ++i)
    if (!TempStreamPutDouble(stream, point[i])) return 0;
  return 1;
}

i16 TempStreamReadHandle(TempStream* stream, Handle* handle) {
  if (!stream) return Fail(kErrNoStreamToRead, "no stream to read from");
  return TempStreamRead(stream, handle->bytes, 8);
}

// The handle's 8 bytes go out in the order they are held, so TempStreamReadHandle restores the
// same handle.
i16 TempStreamWriteHandle(TempStream* stream, const Handle& handle) {
  if (!stream) return Fail(kErrNoStreamToWrite, "no stream to write to");
  return TempStreamWrite(stream, handle.bytes, 8);
}

}  // namespace toolkit
