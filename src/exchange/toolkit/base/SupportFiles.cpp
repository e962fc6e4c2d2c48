/*
 * Turns a file name into a path by asking the file system whether candidates exist, first the bare
 * name, then the name under each listed folder. The name is copied into result before the search,
 * so the returns that find nothing leave it there as the answer.
 */
#include "SupportFiles.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace toolkit {
namespace {

// Candidate paths are built in an area twice the result's size.
constexpr std::size_t kWorkSize = 2 * kSupportPathSize;

bool Exists(const char* path) { return ::access(path, F_OK) == 0; }

// Copies text into result when it fits; false (the result untouched) otherwise.
bool CopyWhenItFits(const char* text, std::size_t length, char* result) {
  // One byte is kept for the terminating zero, so 127 characters is the longest path that fits.
  if (length >= std::size_t(kSupportPathSize)) return false;
  std::memcpy(result, text, length);
  result[length] = 0;
  return true;
}

}  // namespace

void DefaultFindFile(char* name, char* result, i32 /*value*/) {
  for (char* p = name; *p; ++p)
    if (*p == '\\') *p = '/';
  const std::size_t nameLength = std::strlen(name);
  if (!CopyWhenItFits(name, nameLength, result)) {
    result[0] = 0;
    return;
  }
  if (std::strchr(name, '/') || Exists(name)) return;
  const char* folders = std::getenv("ACAD");
  if (!folders) return;
  char candidate[kWorkSize];
  for (const char* entry = folders; *entry;) {
    const char* end = std::strchr(entry, ';');
    const std::size_t length = end ? std::size_t(end - entry) : std::strlen(entry);
    if (length > 0) {
      const bool endsInSeparator = entry[length - 1] == '/';
      const std::size_t total = length + (endsInSeparator ? 0 : 1) + nameLength;
      // For the folder "fonts" and the name "txt.shx" total is 5 + 1 + 7 = 13; the limit also
      // keeps the candidate inside its work area.
      if (total < kSupportPathSize) {
        std::memcpy(candidate, entry, length);
        std::size_t at = length;
        if (!endsInSeparator) candidate[at++] = '/';
        std::memcpy(candidate + at, name, nameLength + 1);
        if (Exists(candidate) && CopyWhenItFits(candidate, total, result)) return;
      }
    }
    if (!end) break;
    entry = end + 1;
  }
}

}  // namespace toolkit
