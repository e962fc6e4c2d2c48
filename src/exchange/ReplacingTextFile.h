// A text file an export writes: the text goes into a new file beside the one of that path and
// takes its name in one step once it is complete, whether or not a file of that name was there,
// so that a failure or a kill half-way leaves the old file as it was (or none) and no partial
// file under the name; a writing killed part-way leaves only a temporary file that a later
// writing there removes.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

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
  // The same for the file of that name in a folder resolved once for a set of files written
  // together (vlfiles::SaveFolder): made and put in place through it, its path not resolved
  // again, so that every file of the set lands in that folder.
  ReplacingTextFile(const vlfiles::SaveFolder& folder, const std::string& name, OSType creator);
  // Not committed: the stream closed and the file written deleted.
  ~ReplacingTextFile();
  ReplacingTextFile(const ReplacingTextFile&) = delete;
  ReplacingTextFile& operator=(const ReplacingTextFile&) = delete;

  // The stream (null once closed); it keeps the system's error of a failed write
  // (ThrowIfFileError tells it).
  std::FILE* Stream() const { return stream_ ? stream_->File() : nullptr; }
  // Closes the stream, the text whole on the disk beside the name: a write error the stream
  // held, or a failure to close, fails with kDEErrorErrorWritingFile, naming the file and why.
  // Nothing when closed already.
  void Close();
  // Closes the stream and puts the file in place; a failure to close or replace fails as Close
  // does and keeps the old file.
  void Commit();
  // The files of one command take their names together, all or none: each is closed; then each
  // name is checked (SaveTarget::CheckReplaceable) before any is taken; then each file takes its
  // name in order, the file it replaces kept aside, and when one cannot, those before it are put
  // back as they were (new names removed again, only while they are the files written here).
  // A failure is raised as Commit raises it, naming the file that could not take its name and
  // saying that the others were left as they were; or, where some could not be put back (a
  // folder made read-only meanwhile), which of them are new and the names their old files are
  // kept under beside them (vlfiles::KeptName), which no later writing removes.
  static void CommitTogether(std::initializer_list<ReplacingTextFile*> files);

 private:
  // Opens the file to write for the path, made in the folder when one is given.
  ReplacingTextFile(const std::string& path, OSType creator, const vlfiles::SaveFolder* folder);
  // The temporary file written; a file without one fails as Commit does.
  vlfiles::TemporaryFile& Temporary() const;
  // Fails with kDEErrorErrorWritingFile naming the file, why it could not take its name, and that
  // the other files of its set were left as they were, or, when `left` holds any, what could not
  // be put back and where the old files are kept.
  [[noreturn]] void RefuseInSet(OSErr err, const std::vector<vlfiles::Replacement::Left>& left) const;

  std::string path_;
  Owned<VLANSIDataFile> target_;   // names the path
  Owned<VLANSIDataFile> written_;  // the file beside it
  std::unique_ptr<vlfiles::WriteStream> stream_;
  bool committed_ = false;
};
