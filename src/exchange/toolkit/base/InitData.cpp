/*
 * Fills the context's init data in one forward pass over a file or the stream callbacks.
 * ReadInitData opens the source, allocates the fixed-size font tables, then reads header, fonts
 * and code pages strictly in file order, since nothing here seeks. Integers go through the
 * ReadInit functions, whose buffers are cleared first, so short input becomes zeros instead of an
 * error. Tables are hung in the context as they are allocated, which lets Abandon free a
 * half-finished read through FreeInitData.
 */
#include "InitData.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "BufferedFile.h"
#include "ByteReader.h"
#include "Refusal.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"

namespace toolkit {
namespace {

using vlcore::ByteOrder;
using vlcore::ByteReader;

// Entries are decoded field by field because they lie packed in the file, while the struct may be
// padded in memory. The bytes 41 00 10 00 00 00 give number 65 and value 16.
void DecodeIndex(const u8* bytes, int entries, ShapeIndexEntry* index) {
  ByteReader reader(bytes, std::size_t(entries) * kIndexEntrySize, ByteOrder::kLittleEndian);
  for (int i = 0; i < entries; ++i) {
    index[i].number = reader.U16();
    index[i].value = reader.U32();
  }
}

// count 16-bit values, read and decoded a piece at a time.
void ReadValues(i16 useCallbacks, BufferedFile* file, u16* values, u32 count) {
  // A piece holds 2048 values, so the byte count always fits ReadInitBytes's 16-bit parameter,
  // which a whole table of 65535 values would not. A count of 5000 is read as 2048, 2048 and 904.
  u8 piece[4096];
  while (count > 0) {
    const u32 n = count < sizeof piece / 2 ? count : u32(sizeof piece / 2);
    ReadInitBytes(useCallbacks, piece, u16(2 * n), file);
    ByteReader reader(piece, 2 * n, ByteOrder::kLittleEndian);
    for (u32 i = 0; i < n; ++i) *values++ = reader.U16();
    count -= n;
  }
}

// The opened source of the init data, closed however the read ends.
class OpenSource {
 public:
  // Construct it only after the open has succeeded, because the destructor closes unconditionally.
  OpenSource(i16 useCallbacks, BufferedFile* file) : useCallbacks_(useCallbacks), file_(file) {}
  ~OpenSource() {
    if (useCallbacks_)
      gToolkitContext->initStream.close();
    else
      BufferedFileClose(file_);
  }
  // A copy would close the same source a second time.
  OpenSource(const OpenSource&) = delete;
  OpenSource& operator=(const OpenSource&) = delete;

 private:
  const i16 useCallbacks_;
  BufferedFile* const file_;
};

// Gives up the read: what was allocated is freed and the number stored (the source is closed by
// its owner).
i16 Abandon(i32 number, const char* reason, bool outOfMemory = false) {
  // Frees whatever part of the tables exists so far, so callers may give up at any step without
  // cleaning up themselves.
  FreeInitData();
  if (outOfMemory) {
    vlcore::NoteRefusal(reason);
    return FailOutOfMemory(number);
  }
  return Fail(number, reason);
}

// The result is raw memory or null, and the caller checks it. The largest request here is a
// double-byte table of 65535 values, 131070 bytes, so the 32-bit product does not overflow.
template <typename T>
T* Allocate(u32 count) {
  return static_cast<T*>(ToolkitAlloc(u32(sizeof(T)) * count));
}

// The reason for a file that cannot be opened names it (a missing data file is what a user can
// mend). Noted reasons are kept, not copied: it is kept here until the next such refusal.
char gOpenRefusal[4200];

// The opener's own reason is fetched first and goes into the text unless stat reports that nothing
// exists at the path; errno is meaningful only after stat has failed.
i16 RefuseUnopenedFile(const char* path) {
  const char* why = vlcore::LastRefusal();
  struct stat st;
  if (::stat(path, &st) != 0 && errno == ENOENT)
    std::snprintf(gOpenRefusal, sizeof gOpenRefusal, "the init data file %s is missing", path);
  else
    std::snprintf(gOpenRefusal, sizeof gOpenRefusal, "the init data file %s cannot be read: %s", path, why);
  return Fail(kErrInitDataUnreadable, gOpenRefusal);
}

// The font tables of step 2 of the layout; false when one cannot be allocated.
bool AllocateFontTables(InitData& data) {
  // Stops at the first failure and leaves the earlier tables in the context, where the caller's
  // Abandon finds them.
  data.fontAIndex = Allocate<ShapeIndexEntry>(kFontAEntries);
  if (!data.fontAIndex) return false;
  data.fontBIndex = Allocate<ShapeIndexEntry>(kFontBEntries);
  if (!data.fontBIndex) return false;
  data.fontAImage = Allocate<u8>(kFontAImageSize);
  if (!data.fontAImage) return false;
  data.fontBImage = Allocate<u8>(kFontBImageSize);
  return data.fontBImage != nullptr;
}

// The header text up to its 0 byte (the end of the file reads as 0); true when it ends in 'G'.
bool ReadHeader(i16 useCallbacks, BufferedFile* file) {
  // Starting at 0 makes an empty header fail the test.
  int last = 0;
  for (int c = ReadInitChar(useCallbacks, file); c != 0; c = ReadInitChar(useCallbacks, file)) last = c;
  return last == kInitHeaderLastCharacter;
}

// The code-page heads, each page's tables allocated as its head is read, then the bodies.
i16 ReadCodePages(i16 useCallbacks, BufferedFile* file) {
  InitData& data = gToolkitContext->initData;
  i16 count = 0;
  ReadInitShort(useCallbacks, file, &count);
  // The bound protects the fixed arrays pairCounts and codePageIds. The count is read as signed,
  // so 65535 arrives as -1 and is caught by the first test.
  if (count < 0 || count > kMaxCodePages)
    return Abandon(kErrInitDataHeader, "the init data announces more than 50 code pages");
  const u32 n = u32(count);
  data.singleByteTables = Allocate<u16*>(n);
  data.firstDoubleByteTables = Allocate<u16*>(n);
  data.secondDoubleByteTables = Allocate<u16*>(n);
  const char* noMemory = "no memory for the code-page tables of the init data";
  if (!data.singleByteTables || !data.firstDoubleByteTables || !data.secondDoubleByteTables)
    return Abandon(kErrNoMemoryCodePages, noMemory, true);
  // The rows must be null before codePageCount is set: from then on FreeInitData walks them, and
  // would otherwise free garbage after a failed allocation.
  for (u32 i = 0; i < n; ++i)
    data.singleByteTables[i] = data.firstDoubleByteTables[i] = data.secondDoubleByteTables[i] = nullptr;
  data.codePageCount = count;
  for (u32 i = 0; i < n; ++i) {
    i32 unused = 0;
    i16 id = 0, pairs = 0;
    ReadInitLong(useCallbacks, file, &unused);
    ReadInitShort(useCallbacks, file, &id);
    ReadInitShort(useCallbacks, file, &pairs);
    // The casts undo the signed read: a pair count of 40000 arrives as -25536 and becomes 40000
    // again.
    data.codePageIds[i] = u16(id);
    data.pairCounts[i] = u16(pairs);
    data.singleByteTables[i] = Allocate<u16>(kSingleByteEntries);
    if (!data.singleByteTables[i]) return Abandon(kErrNoMemoryCodePages, noMemory, true);
    // A page without pairs keeps null double-byte tables, so users of the tables must check the
    // pair count first.
    if (data.pairCounts[i] != 0) {
      data.firstDoubleByteTables[i] = Allocate<u16>(data.pairCounts[i]);
      data.secondDoubleByteTables[i] = Allocate<u16>(data.pairCounts[i]);
      if (!data.firstDoubleByteTables[i] || !data.secondDoubleByteTables[i])
        return Abandon(kErrNoMemoryCodePages, noMemory, true);
    }
  }
  // A second loop is needed because all heads precede all bodies. A page with 3 pairs takes 512 +
  // 6 + 6 = 524 bytes here.
  for (u32 i = 0; i < n; ++i) {
    ReadValues(useCallbacks, file, data.singleByteTables[i], kSingleByteEntries);
    if (data.pairCounts[i] != 0) {
      ReadValues(useCallbacks, file, data.firstDoubleByteTables[i], data.pairCounts[i]);
      ReadValues(useCallbacks, file, data.secondDoubleByteTables[i], data.pairCounts[i]);
    }
  }
  return 1;
}

}  // namespace

// Nothing reports a short read to the caller; the clearing beforehand is what gives missing bytes
// a defined value.
void ReadInitBytes(i16 useCallbacks, void* buffer, u16 count, BufferedFile* file) {
  std::memset(buffer, 0, count);
  if (useCallbacks)
    gToolkitContext->initStream.readBytes(buffer, count);
  else
    BufferedFileRead(buffer, 1, count, file);
}

int ReadInitChar(i16 useCallbacks, BufferedFile* file) {
  return useCallbacks ? gToolkitContext->initStream.nextChar() : BufferedFileGetByte(file);
}

void ReadInitLong(i16 useCallbacks, BufferedFile* file, i32* out) {
  *out = 0;
  u8 bytes[4];
  ReadInitBytes(useCallbacks, bytes, 4, file);
  *out = ByteReader(bytes, 4, ByteOrder::kLittleEndian).S32();
}

// The value is signed: the bytes FF FF give -1.
void ReadInitShort(i16 useCallbacks, BufferedFile* file, i16* out) {
  u8 bytes[2];
  ReadInitBytes(useCallbacks, bytes, 2, file);
  *out = ByteReader(bytes, 2, ByteOrder::kLittleEndian).S16();
}

void ReadBuiltinFontData(i16 useCallbacks, BufferedFile* file) {
  InitData& data = gToolkitContext->initData;
  // One buffer serves both indexes, sized for the larger one: 103 entries take 618 bytes, font A's
  // 100 only 600.
  u8 index[kFontBEntries * kIndexEntrySize];
  ReadInitBytes(useCallbacks, index, kFontAEntries * kIndexEntrySize, file);
  DecodeIndex(index, kFontAEntries, data.fontAIndex);
  ReadInitBytes(useCallbacks, data.fontAImage, kFontAImageSize, file);
  ReadInitBytes(useCallbacks, index, kFontBEntries * kIndexEntrySize, file);
  DecodeIndex(index, kFontBEntries, data.fontBIndex);
  ReadInitBytes(useCallbacks, data.fontBImage, kFontBImageSize, file);
}

// The init data must be empty on entry, because table pointers are overwritten without being
// freed.
i16 ReadInitData(const char* path, i16 useCallbacks) {
  ToolkitContext& context = *gToolkitContext;
  // This number stands until the header has been accepted, and is cleared below before the fonts
  // are read.
  context.error = kErrInitDataUnreadable;
  BufferedFile* file = nullptr;
  if (useCallbacks) {
    if (!context.initStream.open()) return Fail(kErrInitDataUnreadable, "the init data stream cannot be opened");
  } else {
    file = BufferedFileOpen(path);  // it notes why it refused
    if (!file) return RefuseUnopenedFile(path);
  }
  // From here on every return closes the source.
  const OpenSource source(useCallbacks, file);
  if (!AllocateFontTables(context.initData))
    return Abandon(kErrInitDataUnreadable, "no memory for the init data's font tables", true);
  if (!ReadHeader(useCallbacks, file)) return Abandon(kErrInitDataHeader, "the init data's header does not end in 'G'");
  context.error = kErrNone;
  i32 unused = 0;
  // The two values are read only to move past them.
  ReadInitLong(useCallbacks, file, &unused);
  ReadInitLong(useCallbacks, file, &unused);
  ReadBuiltinFontData(useCallbacks, file);
  // ReadCodePages has already freed the tables and stored its error number.
  if (!ReadCodePages(useCallbacks, file)) return 0;
  // Set last, so the flag is never up over partly read tables.
  context.initDataLoaded = 1;
  return 1;
}

// The built-in fonts point into these indexes and images without owning them, so they must not be
// used afterwards.
void FreeInitData() {
  InitData& data = gToolkitContext->initData;
  ToolkitFree(data.fontAIndex);
  ToolkitFree(data.fontAImage);
  ToolkitFree(data.fontBIndex);
  ToolkitFree(data.fontBImage);
  // Each page's tables go before the arrays that hold their pointers. If the read failed while
  // those arrays were being allocated, the count is still 0 and the loop is skipped.
  for (int i = 0; i < data.codePageCount; ++i) {
    if (data.singleByteTables) ToolkitFree(data.singleByteTables[i]);
    if (data.firstDoubleByteTables) ToolkitFree(data.firstDoubleByteTables[i]);
    if (data.secondDoubleByteTables) ToolkitFree(data.secondDoubleByteTables[i]);
  }
  ToolkitFree(data.singleByteTables);
  ToolkitFree(data.firstDoubleByteTables);
  ToolkitFree(data.secondDoubleByteTables);
  // Null pointers and a zero count make a repeated call harmless.
  data = InitData{};
  gToolkitContext->initDataLoaded = 0;
}

}  // namespace toolkit
