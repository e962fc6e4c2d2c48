#include "D3TMaterialPrefFile.h"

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
  // Read only from a regular file, opened without waiting: a named pipe nobody writes to would
  // hold the program. What the name leads to instead is said, naming the file.
  stream = reading ? vlfiles::OpenRegularStream(GetPath(), &err) : std::fopen(GetPath().c_str(), "a");
  if (err == notAFileErr) ThrowError(context, NotAFileRefusal(GetPath(), GetPath()));
  if (!stream) ThrowIfOSErr(ioErr, context);
}

void D3TMaterialPrefFile::Close() {
  if (stream) std::fclose(stream);
  stream = nullptr;
}
