#include "ReplacingTextFile.h"

#include "DETException.h"
#include "FilePaths.h"
#include "VLANSIDataFile.h"
#include "WritingFailure.h"

ReplacingTextFile::ReplacingTextFile(const std::string& path, OSType creator) {
  FSSpec spec;
  ThrowIfOSErr(PortPathToFileSpec(path.c_str(), &spec), kDEErrorErrorWritingFile);
  auto* target = new (std::nothrow) VLANSIDataFile;
  if (!target) ThrowIfOSErr(memFullErr, kDEErrorErrorWritingFile);
  target_.reset(target);
  AsWritingFailure([&] {
    target_->SpecifyFSSpec(&spec);
    target_->MakePath();
    // A name longer than an FSSpec holds would be cut: another file. Refused.
    if (target_->GetPath() != path) ThrowIfOSErr(bdNamErr, kDEErrorErrorWritingFile);
    Boolean exists = false;
    writing_ = target_->MakeSaveTarget(&exists, creator);
    replacing_ = exists;
    if (writing_ != target_.get()) written_.reset(writing_);
  });
  stream_.reset(std::fopen(writing_->GetPath().c_str(), "w"));
  if (!stream_) {
    writing_->DeleteFile();
    ThrowIfOSErr(ioErr, kDEErrorErrorWritingFile);
  }
}

ReplacingTextFile::~ReplacingTextFile() {
  if (committed_) return;
  stream_.reset();
  if (writing_) writing_->DeleteFile();
}

void ReplacingTextFile::Commit() {
  const bool failed = std::ferror(stream_.get()) != 0;
  const bool closed = std::fclose(stream_.release()) == 0;
  if (failed || !closed) ThrowIfOSErr(ioErr, kDEErrorErrorWritingFile);
  if (replacing_) {
    FSSpec spec;
    target_->GetFSSpec(&spec);
    AsWritingFailure([&] { writing_->ReplaceFile(&spec); });
  }
  committed_ = true;
}
