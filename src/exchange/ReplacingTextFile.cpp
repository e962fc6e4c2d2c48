#include "ReplacingTextFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <memory>
#include <vector>

#include "DETException.h"
#include "FilePaths.h"
#include "ImportNotice.h"
#include "VLANSIDataFile.h"
#include "WritingFailure.h"

namespace {

// Told after why one file of a set could not take its name.
constexpr char kOthersKept[] = "The other files written with it were left as they were.";

// The names quoted and joined: "“a”", "“a” and “b”", "“a”, “b” and “c”".
std::string Listed(const std::vector<std::string>& names) {
  std::string listed;
  for (std::size_t i = 0; i < names.size(); ++i)
    listed += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + QuotedFileName(names[i]);
  return listed;
}

// What stands where once a set's files could not all be put back: the names that are new, and
// the names the old files are kept under.
std::string NotPutBackSentence(const std::vector<vlfiles::Replacement::Left>& left) {
  std::vector<std::string> names, replaced, kept;
  for (const auto& name : left) {
    names.push_back(name.name);
    if (name.keptAs.empty()) continue;
    replaced.push_back(name.name);
    kept.push_back(name.keptAs);
  }
  std::string sentence = "Of the files written with it, " + Listed(names) + (names.size() == 1 ? " is new" : " are new");
  if (kept.empty()) return sentence + ".";
  const bool one = kept.size() == 1;
  sentence += "; the old " + (kept.size() == names.size() ? std::string(one ? "one" : "ones") : Listed(replaced));
  return sentence + (one ? " is" : " are") + " kept as " + Listed(kept) + ".";
}

}  // namespace

ReplacingTextFile::ReplacingTextFile(const std::string& path, OSType creator)
    : ReplacingTextFile(path, creator, nullptr) {}

ReplacingTextFile::ReplacingTextFile(const vlfiles::SaveFolder& folder, const std::string& name, OSType creator)
    : ReplacingTextFile(folder.PathOf(name), creator, &folder) {}

ReplacingTextFile::ReplacingTextFile(const std::string& path, OSType creator, const vlfiles::SaveFolder* folder)
    : path_(path) {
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
    written_.reset(target_->MakeSaveTarget(nullptr, creator, folder));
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
  CatchFailures([&] { written_->ReplaceFile(&spec); },
                [&](std::exception_ptr failure) {
                  // What this writing could not put back, told with its refusal.
                  const vlfiles::TemporaryFile* temporary = written_->Temporary();
                  RethrowAsWritingFailure(failure, path_,
                                          temporary ? temporary->NotPutBack() : vlfiles::Replacement::NotPutBackList());
                });
  committed_ = true;
}

void ReplacingTextFile::CommitTogether(std::initializer_list<ReplacingTextFile*> files) {
  // Every file whole on the disk before any takes its name.
  for (ReplacingTextFile* file : files) file->Close();
  // What can be known before a name is taken: each name can take its file.
  for (ReplacingTextFile* file : files)
    if (const OSErr err = file->Temporary().Resolved().CheckReplaceable()) file->RefuseInSet(err, {});
  // Each replaced file is kept aside until every name has taken its file, so that one that still
  // cannot puts back those before it: the names are all old or all new.
  // Their records are made before the first name is taken: memory that runs out between two
  // names would leave the set half replaced.
  std::vector<std::unique_ptr<vlfiles::Replacement>> kept;
  kept.reserve(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) kept.push_back(std::make_unique<vlfiles::Replacement>());
  std::size_t next = 0;
  for (ReplacingTextFile* file : files) {
    if (const OSErr err = file->Temporary().Commit(kept[next++].get())) {
      for (auto done = kept.rbegin(); done != kept.rend(); ++done) (*done)->TakeBack();
      // A name that could not be put back is told, with where its old file is kept.
      std::vector<vlfiles::Replacement::Left> left;
      for (const auto& done : kept) left.insert(left.end(), done->NotPutBack().begin(), done->NotPutBack().end());
      file->RefuseInSet(err, left);
    }
  }
  for (ReplacingTextFile* file : files) file->committed_ = true;
}

vlfiles::TemporaryFile& ReplacingTextFile::Temporary() const {
  vlfiles::TemporaryFile* temporary = written_ ? written_->Temporary() : nullptr;
  if (!temporary || !temporary->IsMade()) RefuseWriting(path_, paramErr);
  return *temporary;
}

void ReplacingTextFile::RefuseInSet(OSErr err, const std::vector<vlfiles::Replacement::Left>& left) const {
  // Where the old files are comes first when there is any to tell, so that a long reason cut to
  // what the alert holds does not take it away.
  const std::string why = WriteFailureSentence(err, path_, Temporary().NotPutBack());
  RefuseImport(path_, left.empty() ? why + " " + kOthersKept : NotPutBackSentence(left) + " " + why,
               kDEErrorErrorWritingFile);
}
