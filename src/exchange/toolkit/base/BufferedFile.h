// BufferedFile: the paged random-access input file of every file the toolkit reads (drawings,
// the init data file, shape fonts). The file is read through a low-level descriptor in pages of
// 8192 bytes, up to eight kept per file; when a ninth is needed the least recently used page is
// replaced, by one use clock shared by all open files. A page load that follows a sequential
// read needs no seek. Reading on past a page's end, where the descriptor already lies, also
// loads the next few pages in the same call (into the least recently used descriptors), since
// each call to the system costs about as much as copying a page or two.
//
// Reads report nothing themselves: the end flag (BufferedFileAtEnd) is set once a read found no
// more data, and every caller tests it after reading. A seek clears it.
#pragma once

#include <memory>

#include "ToolkitTypes.h"

namespace toolkit {

inline constexpr int kPageCount = 8;
inline constexpr int kPageSize = 8192;
// A page read the descriptor refuses is tried this often before the file counts as ended.
inline constexpr int kPageReadAttempts = 3;

struct PageDescriptor {
  u8* buffer;       // kPageSize bytes, allocated at open
  long long offset; // file offset of the page; -1 while the descriptor is free
  u16 fill;         // bytes read into it
  i32 stamp;        // use clock at its last use; -1 at open
};

struct BufferedFile {
  u32 loadedEnd;     // file offset just after the last byte the descriptor delivered
  u32 pagePosition;  // file offset of the first byte of the current page
  int descriptor;
  i32 bytesLeft;     // bytes of the current page not yet consumed (negative past the end)
  u16 pageFill;      // valid bytes in the current page
  i32 readIndex;     // next byte to deliver, counted from the page start
  u8* pageStart;     // the current page's buffer
  i16 endFlag;       // 1 once a read found no more data; cleared by a seek
  i16 currentPage;   // index of the current page descriptor; -1 while none
  PageDescriptor pages[16];  // kPageCount of them used
  u32 serial;        // tells the files opened apart, whatever their addresses
};

// Opens the file for binary reading and loads its first page; null (with a refusal noted) when
// it cannot be opened, is not a regular file, is empty, is 4 GiB or larger, or its pages cannot
// be allocated (the error hook then gets 2).
BufferedFile* BufferedFileOpen(const char* name);
// Frees the pages and the file; the result of closing the descriptor (0, or -1).
i16 BufferedFileClose(BufferedFile* file);
// A file closed when its owner goes (an exception leaving the scope above all).
struct CloseBufferedFile {
  void operator()(BufferedFile* file) const { BufferedFileClose(file); }
};
using HeldBufferedFile = std::unique_ptr<BufferedFile, CloseBufferedFile>;
// The byte position of the next read.
inline u32 BufferedFileTell(const BufferedFile* file) { return file->pagePosition + u32(file->readIndex); }
// Origin 1: relative to the current position; any other value: absolute (there is no seek from
// the end). Clears the end flag. A target beyond the end is allowed: the next read finds the
// end. Offsets are taken modulo 2^32, as the file's positions are. Always 0.
i16 BufferedFileSeek(BufferedFile* file, i32 offset, i16 origin);
// The next byte; past the end 0 with the end flag set.
int BufferedFileGetByte(BufferedFile* file);
// Copies up to itemSize × count bytes; the number of whole items copied. A short read sets the
// end flag.
u32 BufferedFileRead(void* destination, u32 itemSize, u32 count, BufferedFile* file);
// Reads one line into destination (capacity bytes, the terminating zero included): the bytes up
// to and including the first CR or LF. A CR LF or LF CR pair ends one line, its second byte
// consumed and not stored. A line longer than capacity − 1 bytes is given in pieces of that
// many, none of its bytes lost. The position of the terminating zero; null when the end flag is
// already set or the capacity holds no byte of text (below 2). At the end of the file the
// last piece comes without a line end and with the end flag set.
char* BufferedFileReadLine(char* destination, u32 capacity, BufferedFile* file);
// BufferedFileReadLine without the copy, for lines whose text is not wanted: the bytes passed
// over (the line end included, so never more than capacity − 1), or -1 where BufferedFileReadLine
// gives null; *lineEnd is the CR or LF that ended the piece, 0 when none did.
i32 BufferedFileSkipLine(u32 capacity, BufferedFile* file, u8* lineEnd);
// The unread bytes of the current page, for a reader that scans them in place: their start, and
// their count in *count (0 when the page is used up or the end flag is set; the next page is not
// loaded). BufferedFileConsume(n) then passes over the first n of them (n ≤ *count).
inline const u8* BufferedFilePeek(const BufferedFile* file, u32* count) {
  *count = file->endFlag || file->bytesLeft <= 0 ? 0 : u32(file->bytesLeft);
  return file->pageStart ? file->pageStart + file->readIndex : nullptr;
}
// (The page in use is the file's most recently used one already: passing over bytes in it
// needs no new use stamp.)
inline void BufferedFileConsume(BufferedFile* file, u32 n) {
  file->readIndex += i32(n);
  file->bytesLeft -= i32(n);
}
// Pushes the byte back so that it is read next and clears the end flag; 1, or 0 at the very
// start of the file.
i16 BufferedFileUnreadByte(int byte, BufferedFile* file);
i16 BufferedFileAtEnd(const BufferedFile* file);
// The length of the file in bytes.
u32 BufferedFileLength(const BufferedFile* file);

// The layer's error hook: 1 a page read failed (it is tried again up to kPageReadAttempts times,
// then the file counts as ended), 2 no memory for the pages at open. None is installed in the
// program: the failures show as a short read or a refused open.
using BufferedFileErrorHook = void (*)(int code);
void SetBufferedFileErrorHook(BufferedFileErrorHook hook);

// Pages loaded ahead by one read, the page asked for included.
inline constexpr int kPagesReadAhead = 4;

// Test hook: how the layer reads and positions the descriptor (null restores the system's
// read, lseek and readv). read answers the bytes read, 0 at the end, -1 on failure; seek moves
// to an absolute offset and answers it, or -1; readPages reads into count buffers of pageSize
// bytes each in turn and answers as read (null: the read-ahead calls read for each page).
struct DescriptorCalls {
  long (*read)(int descriptor, void* buffer, unsigned long count);
  long long (*seek)(int descriptor, long long offset);
  long (*readPages)(int descriptor, u8* const* buffers, int count, unsigned long pageSize);
};
void SetDescriptorCallsForTesting(const DescriptorCalls* calls);

}  // namespace toolkit
