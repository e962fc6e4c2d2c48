#include "D3TMaterialPrefFile.h"

#include "DETException.h"
#include "FileRefusals.h"
#include "WholeText.h"

namespace {
std::size_t gLargestFileForTest = 0;
}

D3TMaterialPrefFile::~D3TMaterialPrefFile() { Close(); }

std::size_t D3TMaterialPrefFile::LargestFile() { return gLargestFileForTest ? gLargestFileForTest : vlfiles::kLargestTextFile; }
void D3TMaterialPrefFile::SetLargestFileForTest(std::size_t bytes) { gLargestFileForTest = bytes; }

void D3TMaterialPrefFile::Open(Permission) {
  Close();
  if (GetPath().empty()) MakePath();
  // Only a regular file, never waited on (a named pipe would hold the program), and whole and
  // bounded, so that a file of the system's (a link to /proc/self/pagemap) is not read for
  // ever: the start goes on without it, saying why.
  if (const OSErr err = vlfiles::ReadTextFile(GetPath(), LargestFile(), &text))
    ThrowError(kDEErrorErrorReadingMaterialPrefFile, ReadRefusal(err, GetPath()));
  stream = ::fmemopen(text.data(), text.size(), "r");
  if (!stream) ThrowIfOSErr(memFullErr, kDEErrorErrorReadingMaterialPrefFile);
}

void D3TMaterialPrefFile::Close() {
  if (stream) std::fclose(stream);
  stream = nullptr;
  std::string().swap(text);
}
