// A text file an export writes: the text goes into a new file beside the one of that path (or
// into that path when nothing is there yet) and takes its place in one step once it is complete,
// so that a failure half-way leaves the old file as it was and no stray file behind.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "MacTypes.h"
#include "TemporaryFile.h"
#include "Unwinding.h"

class VLANSIDataFile;

class ReplacingTextFile {
 public:
  // Opens the file to write for the path (absolute, as the file system makes paths), created
  // with the type 'TEXT' and the creator. A path the file system cannot name as it stands (a
  // name too long among them), or a file that cannot be made or opened, fails with
  // kDEErrorErrorWritingFile, naming the file and why (RefuseWriting).
  ReplacingTextFile(const std::string& path, OSType creator);
  // Not committed: the stream closed and the file written deleted.
  ~ReplacingTextFile();
  ReplacingTextFile(const ReplacingTextFile&) = delete;
  ReplacingTextFile& operator=(const ReplacingTextFile&) = delete;

  // The stream; it keeps the system's error of a failed write (ThrowIfFileError tells it).
  std::FILE* Stream() const { return stream_ ? stream_->File() : nullptr; }
  // Closes the stream and puts the file in place; a write error the stream held, or a failure
  // to close or replace, fails with kDEErrorErrorWritingFile, naming the file and why, and keeps
  // the old file.
  void Commit();

 private:
  std::string path_;
  Owned<VLANSIDataFile> target_;   // names the path
  Owned<VLANSIDataFile> written_;  // a file beside it, when the path was taken
  VLANSIDataFile* writing_ = nullptr;
  std::unique_ptr<vlfiles::WriteStream> stream_;
  bool replacing_ = false;
  bool committed_ = false;
};
