#include "ReplacingTextFile.h"

#include <fcntl.h>

#include <cerrno>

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
    writing_ = target_->MakeSaveTarget(&exists, creator);
    replacing_ = exists;
    if (writing_ != target_.get()) written_.reset(writing_);
  });
  const int fd = open(writing_->GetPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  const int openErr = errno;
  stream_ = std::make_unique<vlfiles::WriteStream>(fd);
  if (!stream_->File()) {
    stream_.reset();
    writing_->DeleteFile();
    RefuseWriting(path_, fd < 0 ? vlfiles::ErrFromErrno(openErr) : OSErr(memFullErr));
  }
}

ReplacingTextFile::~ReplacingTextFile() {
  if (committed_) return;
  stream_.reset();
  if (writing_) writing_->DeleteFile();
}

void ReplacingTextFile::Commit() {
  if (const OSErr closed = stream_->Close()) RefuseWriting(path_, closed);
  if (replacing_) {
    FSSpec spec;
    target_->GetFSSpec(&spec);
    AsWritingFailure(path_, [&] { writing_->ReplaceFile(&spec); });
  }
  committed_ = true;
}
