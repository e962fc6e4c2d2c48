#include "ReplacingTextFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <system_error>

#include "DETException.h"
#include "FilePaths.h"
#include "ImportNotice.h"
#include "VLANSIDataFile.h"
#include "WritingFailure.h"

ReplacingTextFile::ReplacingTextFile(const std::string& path, OSType creator) : path_(path) {
  AsWritingFailure(path_, [&] {
    FSSpec spec;
    ThrowIfOSErr(PortPathToFileSpec(path.c_str(), &spec), kDEErrorErrorWritingFile);
    auto* target = new (std::nothrow) VLANSIDataFile;
    if (!target) ThrowIfOSErr(memFullErr, kDEErrorErrorWritingFile);
    target_.reset(target);
    target_->SpecifyFSSpec(&spec);
    target_->MakePath();
    // A name longer than an FSSpec holds would be cut: another file. Refused.
    if (target_->GetPath() != path) ThrowIfOSErr(bdNamErr, kDEErrorErrorWritingFile);
    Boolean exists = false;
    written_.reset(target_->MakeSaveTarget(&exists, creator));
    existed_ = exists;
  });
  const int fd = written_->OpenForWriting();
  const int openErr = errno;
  stream_ = std::make_unique<vlfiles::WriteStream>(fd);
  if (!stream_->File()) {
    stream_.reset();
    RefuseWriting(path_, fd < 0 ? vlfiles::ErrFromErrno(openErr) : OSErr(memFullErr));
  }
}

ReplacingTextFile::~ReplacingTextFile() {
  stream_.reset();
  if (!committed_ && written_) written_->DeleteFile();
}

void ReplacingTextFile::Close() {
  if (!stream_) return;
  const OSErr closed = stream_->Close();
  stream_.reset();
  if (closed != noErr) RefuseWriting(path_, closed);
}

void ReplacingTextFile::Commit() {
  Close();
  FSSpec spec;
  target_->GetFSSpec(&spec);
  AsWritingFailure(path_, [&] { written_->ReplaceFile(&spec); });
  committed_ = true;
}

void ReplacingTextFile::CommitTogether(std::initializer_list<ReplacingTextFile*> files) {
  for (ReplacingTextFile* file : files) file->Close();
  for (ReplacingTextFile* file : files) {
    CatchFailures([file] { file->Commit(); },
                  [&](std::exception_ptr failure) {
                    for (ReplacingTextFile* done : files) {
                      if (done == file) break;
                      if (done->existed_) continue;
                      // The file it made: where a link of the user's own at the name leads, the
                      // link stays as it was.
                      std::error_code error;
                      const std::filesystem::path made = std::filesystem::canonical(done->path_, error);
                      unlink(error ? done->path_.c_str() : made.c_str());
                    }
                    std::rethrow_exception(failure);
                  });
  }
}
