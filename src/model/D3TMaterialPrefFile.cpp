#include "D3TMaterialPrefFile.h"

#include <fcntl.h>
#include <unistd.h>

#include "DETException.h"
#include "FileOps.h"
#include "FileRefusals.h"

D3TMaterialPrefFile::~D3TMaterialPrefFile() { Close(); }

void D3TMaterialPrefFile::Open(SInt16 permission) {
  const bool reading = permission != kWrite;
  const std::int32_t context = reading ? kDEErrorErrorReadingMaterialPrefFile : kDEErrorErrorWritingMaterialPrefFile;
  Close();
  if (GetPath().empty()) MakePath();
  OSErr err = noErr;
  // Only a regular file, opened without waiting: a named pipe would hold the program. What the
  // name leads to instead is said, naming the file.
  if (reading) {
    stream = vlfiles::OpenRegularStream(GetPath(), &err);
  } else {
    int fd = -1;
    err = vlfiles::OpenRegularFile(GetPath(), O_WRONLY | O_CREAT | O_APPEND, &fd);
    if (err == noErr && !(stream = ::fdopen(fd, "a"))) ::close(fd);
  }
  if (err == notAFileErr) ThrowError(context, NotAFileRefusal(GetPath(), GetPath()));
  if (!stream) ThrowIfOSErr(ioErr, context);
}

void D3TMaterialPrefFile::Close() {
  if (stream) std::fclose(stream);
  stream = nullptr;
}
