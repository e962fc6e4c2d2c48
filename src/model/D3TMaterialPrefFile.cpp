#include "D3TMaterialPrefFile.h"

#include <fcntl.h>
#include <unistd.h>

#include "DETException.h"
#include "FileOps.h"
#include "FileRefusals.h"
#include "WholeText.h"

D3TMaterialPrefFile::~D3TMaterialPrefFile() { Close(); }

void D3TMaterialPrefFile::Open(SInt16 permission) {
  Close();
  if (GetPath().empty()) MakePath();
  if (permission != kWrite) {
    // Only a regular file, never waited on (a named pipe would hold the program), and whole and
    // bounded, so that a file of the system's (a link to /proc/self/pagemap) is not read for
    // ever: the start goes on without it, saying why.
    if (const OSErr err = vlfiles::ReadTextFile(GetPath(), vlfiles::kLargestTextFile, &text))
      ThrowError(kDEErrorErrorReadingMaterialPrefFile, ReadRefusal(err, GetPath()));
    stream = ::fmemopen(text.data(), text.size(), "r");
    if (!stream) ThrowIfOSErr(memFullErr, kDEErrorErrorReadingMaterialPrefFile);
    return;
  }
  int fd = -1;
  const OSErr err = vlfiles::OpenRegularFile(GetPath(), O_WRONLY | O_CREAT | O_APPEND, &fd);
  if (err == noErr && !(stream = ::fdopen(fd, "a"))) ::close(fd);
  if (err == notAFileErr) ThrowError(kDEErrorErrorWritingMaterialPrefFile, NotAFileRefusal(GetPath(), GetPath()));
  if (!stream) ThrowIfOSErr(ioErr, kDEErrorErrorWritingMaterialPrefFile);
}

void D3TMaterialPrefFile::Close() {
  if (stream) std::fclose(stream);
  stream = nullptr;
  std::string().swap(text);
}
