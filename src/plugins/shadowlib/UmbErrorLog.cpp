#include "UmbErrorLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "UmbLibrary.h"
#include "UmbModule.h"

namespace shadowlib {

namespace {

struct ErrorRow {
  std::uint16_t code;
  const char* message;  // Shift-JIS
};

// Searched in this order. Codes 0 and 1 end their first sentence with the full-width full stop,
// 7 and 8 with an ASCII one.
constexpr ErrorRow kRows[] = {
    // Memory allocation failed.
    {0, "\x83\x81\x83\x82\x83\x8A\x8A\x6D\x95\xDB\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x44"},
    // Writing to the disk failed. Please check the free disk space
    {1,
     "\x83\x66\x83\x42\x83\x58\x83\x4E\x82\xCC\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC"
     "\x82\xB5\x82\xBD\x81\x44\x83\x66\x83\x42\x83\x58\x83\x4E\x97\x65\x97\xCA\x82\xF0\x83\x60\x83\x46\x83\x62\x83\x4E"
     "\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2"},
    // Reading from the disk failed
    {2,
     "\x83\x66\x83\x42\x83\x58\x83\x4E\x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC"
     "\x82\xB5\x82\xBD"},
    // There are too many blocks or too many block vertices
    {3,
     "\x83\x75\x83\x8D\x83\x62\x83\x4E\x90\x94\x82\xDC\x82\xBD\x82\xCD\x83\x75\x83\x8D\x83\x62\x83\x4E\x82\xCC\x92\xB8"
     "\x93\x5F\x82\xAA\x91\xBD\x82\xB7\x82\xAC\x82\xDC\x82\xB7"},
    // A site edge was too small, so the regulation line could not be drawn
    {4,
     "\x95\x7E\x92\x6E\x95\xD3\x82\xAA\x8F\xAC\x82\xB3\x82\xAD\x82\xC4\x8B\x4B\x90\xA7\x83\x89\x83\x43\x83\x93\x82\xF0"
     "\x95\x60\x89\xE6\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD"},
    // The calculation is too large. It exceeded the numbers that can be represented internally
    {6,
     "\x8C\x76\x8E\x5A\x97\xCA\x82\xAA\x91\xBD\x82\xB7\x82\xAC\x82\xDC\x82\xB7\x81\x44\x93\xE0\x95\x94\x82\xC5\x95\x5C"
     "\x8C\xBB\x82\xC5\x82\xAB\x82\xE9\x90\x94\x92\x6C\x82\xF0\x83\x49\x81\x5B\x83\x6F\x81\x5B\x82\xB5\x82\xDC\x82\xB5"
     "\x82\xBD"},
    // The calculation was interrupted.
    {7, "\x8C\x76\x8E\x5A\x82\xF0\x92\x86\x92\x66\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x2E"},
    // Opening the file failed.
    {8,
     "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC"
     "\x82\xB5\x82\xBD\x2E"},
};

std::string gFolder;

void PutShort(std::uint8_t* at, std::uint16_t v) {
  at[0] = std::uint8_t(v & 0xFF);
  at[1] = std::uint8_t(v >> 8);
}

// Removes the old log from the folder and makes the code's record anew there. The name is only
// ever made new (never opened through a link or onto a file that stands there), and private:
// where the old name cannot be removed (a folder the user may not write in, another user's file
// in a sticky folder) or something is put there meanwhile, nothing is written and no file
// changes. Removing a link at the name removes the link, not what it leads to.
void WriteRecord(int folder, std::uint16_t code, std::uint16_t detail) {
  if (unlinkat(folder, kUmbErrorLogName, 0) != 0 && errno != ENOENT) return;
  const char* message = UmbErrorMessage(code);
  if (!message) return;
  const int file = openat(folder, kUmbErrorLogName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (file < 0) return;
  std::string record(7, '\0');
  record += message;
  PutShort(reinterpret_cast<std::uint8_t*>(record.data()) + 1, code);
  PutShort(reinterpret_cast<std::uint8_t*>(record.data()) + 3, detail);
  PutShort(reinterpret_cast<std::uint8_t*>(record.data()) + 5, std::uint16_t(record.size() - 7));
  // A short write is not reported: the flag tells the caller all the same.
  const ssize_t written = write(file, record.data(), record.size());
  static_cast<void>(written);
  close(file);
}

}  // namespace

void UmbSetErrorLogFolder(const char* folder) { gFolder = folder ? folder : ""; }

std::string UmbErrorLogPath() {
  if (gFolder.empty()) return kUmbErrorLogName;
  return gFolder + (gFolder.back() == '/' ? "" : "/") + kUmbErrorLogName;
}

const char* UmbErrorMessage(std::uint16_t code) {
  for (const ErrorRow& row : kRows)
    if (row.code == code) return row.message;
  return nullptr;
}

void UmbLogError(std::FILE* stream, std::uint32_t code, std::uint32_t detail) {
  // Taken before the log's own calls change it.
  const int system = errno;
  if (stream) {
    std::fclose(stream);
    if (stream == gUmb.openStream) gUmb.openStream = nullptr;
  }
  gUmb.errorFlag = 1;
  gUmb.errorCode = code & 0xFFFF;
  gUmb.errorDetail = detail & 0xFFFF;
  const std::uint32_t shown = code & 0xFFFF;
  gUmb.errorSystem = shown == 1 || shown == 2 || shown == 8 ? system : 0;
  // The folder is held open, so that the name is removed and made again in the one folder.
  const int folder = open(gFolder.empty() ? "." : gFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  WriteRecord(folder, std::uint16_t(code & 0xFFFF), std::uint16_t(detail & 0xFFFF));
  close(folder);
  errno = system;
}

void UmbClearErrorFlag() { gUmb.errorFlag = 0; }
std::uint32_t UmbGetErrorFlag() { return gUmb.errorFlag; }

int UmbLastSystemError() { return gUmb.errorFlag ? gUmb.errorSystem : 0; }

bool UmbLastError(std::uint32_t* code, std::uint32_t* detail) {
  if (!gUmb.errorFlag) return false;
  *code = gUmb.errorCode;
  *detail = gUmb.errorDetail;
  return true;
}

}  // namespace shadowlib
