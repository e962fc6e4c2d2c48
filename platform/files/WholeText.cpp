#include "WholeText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "FileOps.h"
#include "FilePaths.h"
#include "Refusal.h"

namespace vlfiles {

namespace {

// Each piece is looked through for a zero byte as it comes.
constexpr std::size_t kPiece = std::size_t(1) << 20;

std::function<void()>& AfterPieceHook() {
  static std::function<void()> hook;
  return hook;
}

// Reads the descriptor's bytes to their end into *text, which has room for the first `room`.
OSErr ReadPieces(int fd, std::size_t limit, std::size_t room, std::string* text) {
  for (;;) {
    const std::size_t at = text->size();
    // One byte past the bound tells a file that grew past it. While the room made for the file's
    // size lasts, a piece takes no more than is left of it: growing the text for a whole piece at
    // the end would copy it into twice its size. (A file whose size says nothing, of the
    // system's, is read in whole pieces: some take no other reads.)
    std::size_t want = std::min(kPiece, limit + 1 - at);
    if (at < room) want = std::min(want, room - at);
    text->resize(at + want);
    const ssize_t n = read(fd, text->data() + at, want);
    const int err = errno;
    text->resize(at + std::size_t(std::max<ssize_t>(n, 0)));
    AfterPieceForTest();
    if (n < 0 && err == EINTR) continue;
    if (n < 0) {
      errno = err;
      return ioErr;
    }
    if (n == 0) return noErr;
    if (text->size() > limit) return vlcore::Refuse(OSErr(kTextTooLargeErr), "the file grew past its bound");
    if (std::memchr(text->data() + at, 0, std::size_t(n)))
      return vlcore::Refuse(OSErr(kZeroByteErr), "the file holds a zero byte");
  }
}

}  // namespace

void SetAfterPieceForTest(std::function<void()> hook) { AfterPieceHook() = std::move(hook); }

void AfterPieceForTest() {
  if (AfterPieceHook()) AfterPieceHook()();
}

OSErr ReadTextFile(const std::string& path, std::size_t limit, std::string* text) {
  text->clear();
  limit = std::min(limit, text->max_size() - 1);
  int fd = -1;
  if (const OSErr err = OpenRegularFile(path, O_RDONLY, &fd)) return err;
  struct stat st;
  OSErr result = fstat(fd, &st) != 0 ? OSErr(ioErr) : OSErr(noErr);
  if (result == noErr && std::uint64_t(st.st_size) > limit)
    result = vlcore::Refuse(OSErr(kTextTooLargeErr), "the file is larger than its bound");
  if (result == noErr) {
    const std::size_t room = st.st_size > 0 ? std::size_t(st.st_size) + 1 : 0;
    text->reserve(room);
    result = ReadPieces(fd, limit, room, text);
  }
  const int err = errno;
  close(fd);
  if (result != noErr) {
    std::string().swap(*text);
    errno = err;
  }
  return result;
}

// The reason's words name the bound.
static_assert(kLargestTextFile == std::size_t(256) << 20);

const char* TextFileReason(OSErr err) {
  switch (err) {
    case kTextTooLargeErr: return "it is larger than 256 MB, more than such a file may hold: it was not read";
    case kZeroByteErr: return "it holds a zero byte, which no text file does: it is damaged or not text";
    default: return "";
  }
}

}  // namespace vlfiles
