// TempStream: the toolkit's growable in-memory byte stream, the home of everything of variable
// size a record holds (extended data, reactors, vertex lists, binary data) and of the loader's
// and writers' work lists. Its data lie in a StorageList of chunks of kChunkSize bytes (every
// chunk but the last full), so a stream of any length needs no large block. A record points to
// its TempStream record; to read or write, a caller opens it, which gives an open stream with a
// buffer of one chunk, uses the operations on the open stream and closes it. At most one open
// stream exists per record at a time; the record is current again after the close. Numbers are
// stored little-endian, as in memory. A record made from at most one chunk's bytes at once
// (TempStreamFromBytes) keeps them in its own block, right after it, without a chunk list: most
// of a drawing's streams are that short, and the list and its node would take more room than
// the bytes. Writing or appending moves them into a chunk first.
//
// Failures store their number in the context: kErrNoMemoryStreamOpen when a stream cannot be
// opened, the storage's kErrNoMemoryChunk when a chunk cannot be stored, kErrNoStreamToRead or
// kErrNoStreamToWrite when a handle or 16-byte transfer is given no stream.
#pragma once

#include <memory>

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct StorageList;

inline constexpr int kChunkSize = 4096;

struct TempStream {
  u8* buffer;           // the open stream's chunk buffer
  StorageList* chunks;  // null until the stream is first written
  TempStream* record;   // in an open stream, the record it was opened from
  i32 length;           // bytes held in chunks (while writing, not those still in the buffer)
  i32 remaining;        // bytes still to read
  i16 mode;             // 1 writing or appending, 0 reading
  i16 position;         // next byte in the buffer
  i16 available;        // bytes in the buffer not yet read
  u8 inlined;           // 1: the `length` bytes follow the record in its block; chunks is null
};

// ---- Records ----
// A new empty record, or null (the error callback given kReasonOutOfMemory).
TempStream* TempStreamNew();
// A new record holding the count bytes without opening a stream (for contents made whole in
// memory): up to kChunkSize of them in the record's own block, more chunk by chunk; null when
// memory runs out (nothing is kept).
TempStream* TempStreamFromBytes(const void* data, u32 count);
// A closed record of at most kChunkSize bytes remade with them in its own block, the old record
// freed; the record itself when it is longer, already kept so, or memory runs out (nothing is
// reported: the record stays good).
TempStream* TempStreamCompact(TempStream* record);
// Frees the chunks, their list and the record; 1, or 0 for null.
i16 TempStreamFree(TempStream* record);
// The bytes the record holds (0 for null).
i32 TempStreamStoredLength(const TempStream* record);
// Overwrites count bytes of a closed stream from the offset on, across chunks; 1, or 0 when the
// bytes do not all lie inside the stream (nothing is written).
i16 TempStreamPatch(TempStream* record, i32 offset, const void* data, u16 count);
// An open stream writing a new, empty content (the old one is freed); null for a null record or
// when memory runs out.
TempStream* TempStreamOpenWrite(TempStream* record);
// An open stream reading from the first byte; null for a null record or when memory runs out.
TempStream* TempStreamOpenRead(TempStream* record);
// An open stream writing after the last byte.
TempStream* TempStreamOpenAppend(TempStream* record);
// Store the buffered bytes as the last chunk and close; 1, or 0 when the chunk cannot be stored
// (the stream is closed all the same).
i16 TempStreamCloseWrite(TempStream* stream);
i16 TempStreamCloseAppend(TempStream* stream);
// 1, or 0 for null.
i16 TempStreamCloseRead(TempStream* stream);
// The open stream over a record: a copy of it with a new buffer; null (kErrNoMemoryStreamOpen).
TempStream* TempStreamAttach(TempStream* record);
// Frees the buffer, copies the open stream's fields back into its record and frees it; 1.
i16 TempStreamDetach(TempStream* stream);

// ---- Open streams ----
// Appends count bytes (0 to 32767); 1, or 0 when a full buffer cannot be stored or the stream
// would pass 2^31 bytes.
i16 TempStreamWrite(TempStream* stream, const void* data, i16 count);
i16 TempStreamWriteByte(TempStream* stream, u8 byte);
// Copies count bytes; 1. With nothing remaining: 0, the destination untouched; with fewer
// remaining than asked: what remains is copied, 0.
i16 TempStreamRead(TempStream* stream, void* destination, u16 count);
i16 TempStreamReadByte(TempStream* stream, u8* destination);
// Gives back the byte just read, so that the next read returns it again.
void TempStreamUnreadByte(TempStream* stream, u8 byte);
// Back to the first byte, reading.
void TempStreamRewind(TempStream* stream);
// Moves the read position; 0 beyond the length, 1 otherwise.
i16 TempStreamSeek(TempStream* stream, i32 offset);
// The read position.
i32 TempStreamTell(const TempStream* stream);
// Reading: the length; writing: with the bytes still in the buffer.
i32 TempStreamLength(const TempStream* stream);
// A 2-byte length, then the text without its terminator; 1, or 0 for a text longer than 32767
// bytes (nothing written).
i16 TempStreamWriteString(TempStream* stream, const char* text);
// Reads a 2-byte length and that many bytes and adds a zero byte (destination: limit + 1 bytes);
// 1. A negative length or one above the limit: the error callback given
// kReasonLengthOutOfRange, 0.
i16 TempStreamReadString(TempStream* stream, char* destination, i16 limit);

// ---- Typed transfers ----
// Each moves its number of bytes through TempStreamRead or TempStreamWrite and answers its
// result. The Get forms clear the destination first; the Put forms of 2 and 4 bytes take the
// value. The point forms move three doubles one at a time and stop at the first failure.
i16 TempStreamRead2(TempStream* stream, void* destination);
i16 TempStreamRead4(TempStream* stream, void* destination);
i16 TempStreamRead8(TempStream* stream, void* destination);
i16 TempStreamRead16(TempStream* stream, void* destination);
i16 TempStreamRead24(TempStream* stream, void* destination);
i16 TempStreamWrite2(TempStream* stream, const void* source);
i16 TempStreamWrite4(TempStream* stream, const void* source);
i16 TempStreamWrite8(TempStream* stream, const void* source);
i16 TempStreamWrite16(TempStream* stream, const void* source);  // kErrNoStreamToWrite without one
i16 TempStreamWrite24(TempStream* stream, const void* source);
i16 TempStreamGetShort(TempStream* stream, i16* value);
i16 TempStreamGetLong(TempStream* stream, i32* value);
i16 TempStreamGetDouble(TempStream* stream, double* value);
i16 TempStreamGetPoint(TempStream* stream, double point[3]);
i16 TempStreamPutShort(TempStream* stream, i32 value);  // its low 16 bits
i16 TempStreamPutLong(TempStream* stream, i32 value);
i16 TempStreamPutDouble(TempStream* stream, double value);
i16 TempStreamPutPoint(TempStream* stream, const double point[3]);
// kErrNoStreamToRead / kErrNoStreamToWrite without a stream.
i16 TempStreamReadHandle(TempStream* stream, Handle* handle);
i16 TempStreamWriteHandle(TempStream* stream, const Handle& handle);

// ---- Owners ----
// Gives back what it holds when its owner goes, on every way out (an exception leaving the scope
// above all): an open stream is closed as it was opened (written bytes stored), a record freed.
// A caller that needs a writing stream's close to succeed closes it itself: release(), then
// TempStreamCloseWrite.
struct GiveBackStream {
  void operator()(TempStream* stream) const;
};
using HeldStream = std::unique_ptr<TempStream, GiveBackStream>;

}  // namespace toolkit
