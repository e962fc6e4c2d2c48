#include "BufferedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>

#include "FileOps.h"
#include "Refusal.h"
#include "ToolkitMemory.h"

namespace toolkit {
namespace {

constexpr u8 kCR = 13;
constexpr u8 kLF = 10;
// The descriptor's position is not known (after a failed read): the next load seeks.
constexpr u32 kUnknownPosition = 0xFFFFFFFFu;
// Offsets are 32-bit; a file must end early enough that no page position wraps.
constexpr long long kLargestFile = 0xFFFFE000LL;

// One clock for all open files: every use of a page stamps it.
u32 gUseClock = 0;
u32 gOpened = 0;
BufferedFileErrorHook gErrorHook = nullptr;

long SystemRead(int descriptor, void* buffer, unsigned long count) {
  return long(::read(descriptor, buffer, count));
}
long long SystemSeek(int descriptor, long long offset) {
  return ::lseek(descriptor, off_t(offset), SEEK_SET);
}
long SystemReadPages(int descriptor, u8* const* buffers, int count, unsigned long pageSize) {
  iovec pieces[kPagesReadAhead];
  if (count > kPagesReadAhead) count = kPagesReadAhead;
  for (int i = 0; i < count; ++i) pieces[i] = iovec{buffers[i], pageSize};
  return long(::readv(descriptor, pieces, count));
}
const DescriptorCalls kSystemCalls{SystemRead, SystemSeek, SystemReadPages};
const DescriptorCalls* gCalls = &kSystemCalls;

void ReportError(int code) {
  if (gErrorHook) gErrorHook(code);
}

i32 NextStamp() { return i32(gUseClock++); }

void FreePages(BufferedFile* file) {
  for (PageDescriptor& page : file->pages) {
    ToolkitFree(page.buffer);
    page.buffer = nullptr;
    page.offset = -1;
  }
}

// Up to a page from the descriptor at the page position: the bytes read, 0 at the end. A read
// the descriptor refuses is reported and tried again, then counts as the end.
long ReadPageBytes(BufferedFile* file, u8* buffer) {
  for (int attempt = 0; attempt < kPageReadAttempts; ++attempt) {
    bool failed = false;
    if (file->loadedEnd != file->pagePosition && gCalls->seek(file->descriptor, file->pagePosition) < 0) failed = true;
    long got = 0;
    while (!failed && got < kPageSize) {
      const long n = gCalls->read(file->descriptor, buffer + got, static_cast<unsigned long>(kPageSize - got));
      if (n < 0) failed = true;
      if (n <= 0) break;
      got += n;
    }
    if (!failed) {
      file->loadedEnd = file->pagePosition + u32(got);
      return got;
    }
    file->loadedEnd = kUnknownPosition;
    ReportError(1);
  }
  return -1;
}

// The descriptor to load a new page into: the first free one, else the least recently used.
int ChoosePage(BufferedFile* file) {
  int chosen = -1;
  for (int i = 0; i < kPageCount; ++i) {
    PageDescriptor& page = file->pages[i];
    if (page.offset < 0) return i;
    // A clock that has wrapped must not pin a page.
    if (page.stamp < 0) page.stamp = 0;
    if (chosen < 0 || page.stamp < file->pages[chosen].stamp) chosen = i;
  }
  return chosen;
}

void MakeCurrent(BufferedFile* file, int index) {
  PageDescriptor& page = file->pages[index];
  file->currentPage = i16(index);
  file->pageStart = page.buffer;
  file->pageFill = page.fill;
  file->bytesLeft = page.fill;
  file->readIndex = 0;
  page.stamp = NextStamp();
}

// Makes the page at the page position current, from a kept page or from the descriptor.
void LoadPage(BufferedFile* file) {
  file->currentPage = -1;
  for (int i = 0; i < kPageCount; ++i) {
    if (file->pages[i].offset == (long long)file->pagePosition) {
      MakeCurrent(file, i);  // the end flag stays as it was
      return;
    }
  }
  const int index = ChoosePage(file);
  PageDescriptor& page = file->pages[index];
  const long got = ReadPageBytes(file, page.buffer);
  // A page that could not be read is not kept: a later visit tries again.
  page.offset = got < 0 ? -1 : (long long)file->pagePosition;
  page.fill = u16(got < 0 ? 0 : got);
  MakeCurrent(file, index);
  file->endFlag = page.fill == 0 ? 1 : 0;
}

// Reads up to count pages from the descriptor's position into the buffers: the bytes read, 0 at
// the end, -1 on failure.
long ReadPagesFromDescriptor(int descriptor, u8* const* buffers, int count) {
  if (gCalls->readPages) {
    long got = 0;
    // A read may stop short of what was asked before the end: the rest is asked for again.
    while (got < long(count) * kPageSize) {
      const int first = int(got / kPageSize);
      if (got % kPageSize != 0) {
        const long n = gCalls->read(descriptor, buffers[first] + got % kPageSize,
                                    static_cast<unsigned long>(kPageSize - got % kPageSize));
        if (n < 0) return -1;
        if (n == 0) break;
        got += n;
        continue;
      }
      const long n = gCalls->readPages(descriptor, buffers + first, count - first, kPageSize);
      if (n < 0) return -1;
      if (n == 0) break;
      got += n;
    }
    return got;
  }
  long got = 0;
  while (got < long(count) * kPageSize) {
    const long n = gCalls->read(descriptor, buffers[got / kPageSize] + got % kPageSize,
                                static_cast<unsigned long>(kPageSize - got % kPageSize));
    if (n < 0) return -1;
    if (n == 0) break;
    got += n;
  }
  return got;
}

// Loads the page at the page position together with the pages after it that no descriptor
// holds, up to kPagesReadAhead in all, in one read from where the descriptor lies. The pages
// ahead go to the least recently used descriptors (never the current one) and count as used
// now, in file order, so none is replaced before the reading reaches it. False when the
// descriptor lies elsewhere, the page is kept already or the read fails (the descriptors it was
// to fill are then free, whatever it left in them); the ordinary page load then reads, tries
// again and reports.
bool LoadPagesAhead(BufferedFile* file) {
  if (file->loadedEnd != file->pagePosition) return false;
  const auto kept = [&](long long offset) {
    for (int i = 0; i < kPageCount; ++i)
      if (file->pages[i].offset == offset) return true;
    return false;
  };
  if (kept((long long)file->pagePosition)) return false;
  int chosen[kPagesReadAhead];
  u8* buffers[kPagesReadAhead];
  int count = 0;
  while (count < kPagesReadAhead) {
    const long long offset = (long long)file->pagePosition + (long long)count * kPageSize;
    if (count > 0 && (offset + kPageSize > kLargestFile || kept(offset))) break;
    int pick = -1;
    for (int i = 0; i < kPageCount; ++i) {
      if (i == file->currentPage || std::find(chosen, chosen + count, i) != chosen + count) continue;
      const PageDescriptor& page = file->pages[i];
      if (page.offset < 0) {
        pick = i;
        break;
      }
      if (pick < 0 || std::max(page.stamp, 0) < std::max(file->pages[pick].stamp, 0)) pick = i;
    }
    if (pick < 0) break;
    chosen[count] = pick;
    buffers[count] = file->pages[pick].buffer;
    ++count;
  }
  if (count < 2) return false;
  const long got = ReadPagesFromDescriptor(file->descriptor, buffers, count);
  if (got < 0) {
    file->loadedEnd = kUnknownPosition;
    for (int k = 0; k < count; ++k) file->pages[chosen[k]].offset = -1;
    return false;
  }
  file->loadedEnd = file->pagePosition + u32(got);
  for (int k = 0; k < count; ++k) {
    PageDescriptor& page = file->pages[chosen[k]];
    const long fill = std::clamp(got - long(k) * kPageSize, 0L, long(kPageSize));
    // A page past the end is not kept: the first one's emptiness is the end.
    page.offset = k == 0 || fill > 0 ? (long long)file->pagePosition + (long long)k * kPageSize : -1;
    page.fill = u16(fill);
    page.stamp = NextStamp();
  }
  file->currentPage = -1;
  MakeCurrent(file, chosen[0]);
  file->endFlag = file->pageFill == 0 ? 1 : 0;
  return true;
}

// Moves on to the page after the current one; false when there is none (the end flag is set).
bool NextPage(BufferedFile* file) {
  const u32 before = file->pagePosition;
  file->pagePosition += file->pageFill;
  if (file->pagePosition == before) {
    file->endFlag = 1;
    return false;
  }
  if (!LoadPagesAhead(file)) LoadPage(file);
  if (file->bytesLeft > 0) return true;
  // The empty page past the last byte may be a kept one, which leaves the flag as it was.
  file->endFlag = 1;
  return false;
}

void Touch(BufferedFile* file) {
  if (file->currentPage >= 0) file->pages[file->currentPage].stamp = NextStamp();
}

// The index of the first CR or LF among the n bytes, or n: eight bytes at a time, a byte equal
// to either found by the zero-byte test on the word exclusive-or'd with it.
u32 FindLineEnd(const u8* p, u32 n) {
  u32 i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      const std::uint64_t lf = word ^ (kOnes * kLF), cr = word ^ (kOnes * kCR);
      const std::uint64_t found = ((lf - kOnes) & ~lf & kHigh) | ((cr - kOnes) & ~cr & kHigh);
      // Only bytes after a true find can be false finds, so the lowest one is exact.
      if (found) return i + u32(std::countr_zero(found) >> 3);
    }
  }
  for (; i < n; ++i)
    if (p[i] == kLF || p[i] == kCR) return i;
  return n;
}

}  // namespace

BufferedFile* BufferedFileOpen(const char* name) {
  void* block = ToolkitAlloc(sizeof(BufferedFile));
  if (!block) {
    ReportError(2);
    return vlcore::Refuse<BufferedFile*>(nullptr, "no memory for the file's pages");
  }
  auto* file = new (block) BufferedFile{};
  file->serial = ++gOpened;
  file->descriptor = -1;
  file->currentPage = -1;
  for (PageDescriptor& page : file->pages) page = PageDescriptor{nullptr, -1, 0, -1};
  // Closed again whichever way the open ends without it, a failure raised on the way included
  // (memory that could not hold the name or a reason).
  HeldBufferedFile held(file);
  const auto refuse = [&held](const char* reason) {
    held.reset();
    return vlcore::Refuse<BufferedFile*>(nullptr, reason);
  };
  // Only a regular file, opened without waiting: a named pipe nobody writes to would hold the
  // program.
  const OSErr opened = name ? vlfiles::OpenRegularFile(name, O_RDONLY, &file->descriptor) : OSErr(fnfErr);
  struct stat st;
  if (opened == notAFileErr) return refuse("the file is not a regular file");
  if (opened != noErr || ::fstat(file->descriptor, &st) != 0) return refuse("the file cannot be opened");
  if (st.st_size >= kLargestFile) return refuse("the file is 4 GiB or larger");
  for (int i = 0; i < kPageCount; ++i) {
    file->pages[i].buffer = static_cast<u8*>(ToolkitAlloc(kPageSize));
    if (!file->pages[i].buffer) {
      ReportError(2);
      return refuse("no memory for the file's pages");
    }
  }
  BufferedFileSeek(file, 0, 0);
  if (file->endFlag) return refuse("the file is empty");
  return held.release();
}

i16 BufferedFileClose(BufferedFile* file) {
  if (!file) return -1;
  FreePages(file);
  const int result = file->descriptor >= 0 ? ::close(file->descriptor) : 0;
  ToolkitFree(file);
  return i16(result == 0 ? 0 : -1);
}

i16 BufferedFileSeek(BufferedFile* file, i32 offset, i16 origin) {
  const u32 target = origin == 1 ? BufferedFileTell(file) + u32(offset) : u32(offset);
  file->endFlag = 0;
  if (file->currentPage >= 0 && target >= file->pagePosition && target - file->pagePosition < file->pageFill) {
    const i32 distance = i32(target - file->pagePosition);
    file->readIndex = distance;
    file->bytesLeft = file->pageFill - distance;
    return 0;
  }
  file->pagePosition = target - target % kPageSize;
  LoadPage(file);
  const i32 distance = i32(target - file->pagePosition);
  file->readIndex = distance;
  file->bytesLeft = file->pageFill - distance;
  return 0;
}

int BufferedFileGetByte(BufferedFile* file) {
  Touch(file);
  if (file->bytesLeft <= 0 && !NextPage(file)) return 0;
  --file->bytesLeft;
  return file->pageStart[file->readIndex++];
}

u32 BufferedFileRead(void* destination, u32 itemSize, u32 count, BufferedFile* file) {
  const unsigned long long total = (unsigned long long)itemSize * count;
  if (total < 1) return 0;
  auto* out = static_cast<u8*>(destination);
  unsigned long long copied = 0;
  Touch(file);
  while (copied < total && !file->endFlag) {
    if (file->bytesLeft <= 0 && !NextPage(file)) break;
    const unsigned long long n = std::min<unsigned long long>(u32(file->bytesLeft), total - copied);
    std::memcpy(out + copied, file->pageStart + file->readIndex, std::size_t(n));
    copied += n;
    file->readIndex += i32(n);
    file->bytesLeft -= i32(n);
  }
  return u32(copied / itemSize);
}

namespace {

// One line, or a piece of one, up to capacity − 1 bytes, copied to destination unless it is null;
// the bytes taken (the line end included), or -1 when the end flag is already set or the capacity
// holds no byte of text. *last is the line end that stopped it, 0 for none.
i32 TakeLine(char* destination, u32 capacity, BufferedFile* file, u8* last) {
  *last = 0;
  if (capacity < 2 || file->endFlag) return -1;
  // The n-th byte of a long line is never read: it starts the next piece.
  const u32 room = capacity - 1;
  u32 copied = 0;
  Touch(file);
  while (copied < room) {
    if (file->bytesLeft <= 0) {
      const int c = BufferedFileGetByte(file);
      if (file->endFlag) break;
      if (destination) destination[copied] = char(c);
      ++copied;
      if (c == kCR || c == kLF) {
        *last = u8(c);
        break;
      }
      continue;
    }
    // Straight from the page: up to the line end, the page end or the room.
    const u8* p = file->pageStart + file->readIndex;
    const u32 available = std::min(u32(file->bytesLeft), room - copied);
    const u32 end = FindLineEnd(p, available);
    const u32 take = end < available ? end + 1 : available;
    if (destination) std::memcpy(destination + copied, p, take);
    copied += take;
    file->readIndex += i32(take);
    file->bytesLeft -= i32(take);
    if (end < available) {
      *last = p[end];
      break;
    }
  }
  // CR LF and LF CR end one line: the partner is consumed; the end of the file right after the
  // line end leaves the line read normally.
  if (*last && !file->endFlag) {
    const u8 partner = *last == kCR ? kLF : kCR;
    if (file->bytesLeft > 0) {
      if (file->pageStart[file->readIndex] == partner) {
        ++file->readIndex;
        --file->bytesLeft;
      }
    } else {
      const int c = BufferedFileGetByte(file);
      if (file->endFlag)
        file->endFlag = 0;
      else if (c != partner)
        BufferedFileUnreadByte(c, file);
    }
  }
  return i32(copied);
}

}  // namespace

char* BufferedFileReadLine(char* destination, u32 capacity, BufferedFile* file) {
  u8 last = 0;
  const i32 copied = TakeLine(destination, capacity, file, &last);
  if (copied < 0) return nullptr;
  destination[copied] = 0;
  return destination + copied;
}

i32 BufferedFileSkipLine(u32 capacity, BufferedFile* file, u8* lineEnd) { return TakeLine(nullptr, capacity, file, lineEnd); }

i16 BufferedFileUnreadByte(int byte, BufferedFile* file) {
  if (file->currentPage < 0) return 0;
  if (file->readIndex <= 0) {
    // At the start of a page the byte belongs to the page before.
    const u32 position = BufferedFileTell(file);
    if (position == 0) return 0;
    BufferedFileSeek(file, i32(position - 1), 0);
    if (file->bytesLeft <= 0) return 0;
    file->pageStart[file->readIndex] = u8(byte);
    return 1;
  }
  --file->readIndex;
  file->pageStart[file->readIndex] = u8(byte);
  ++file->bytesLeft;
  file->endFlag = 0;
  return 1;
}

i16 BufferedFileAtEnd(const BufferedFile* file) { return file->endFlag; }

u32 BufferedFileLength(const BufferedFile* file) {
  struct stat st;
  return ::fstat(file->descriptor, &st) == 0 ? u32(st.st_size) : 0;
}

void SetBufferedFileErrorHook(BufferedFileErrorHook hook) { gErrorHook = hook; }

void SetDescriptorCallsForTesting(const DescriptorCalls* calls) { gCalls = calls ? calls : &kSystemCalls; }

}  // namespace toolkit
