/*
 * Reads a named file whole, or builds its replacement in memory and swaps it in at the end.
 * CreateNew makes the working file beside the path and empties the buffer; WriteSome and SetMark
 * then touch only that buffer, and Commit writes it out through a duplicated descriptor before the
 * rename. A path must be named first, and writing, adding resources and committing need a made
 * working file. Errors are raised, not returned.
 */
#include "CDataFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "CException.h"
#include "FileOps.h"
#include "FilePaths.h"
#include "FileTypes.h"
#include "Resources.h"
#include "SafeReplace.h"

CDataFile::~CDataFile() { Abandon(); }

void CDataFile::SpecifyFSSpec(const FSSpec* spec) {
  // A null spec ends as an empty path and fails before SpecifyPath, so the earlier path and any
  // working file stay.
  std::string path = spec ? vlfiles::PathFromSpec(*spec) : std::string();
  if (path.empty()) FailOSErr(fnfErr);
  SpecifyPath(path);
}

void CDataFile::SpecifyPath(const std::string& path) {
  // The working file was made for the old path, so it goes before the name changes.
  Abandon();
  path_ = path;
}

Boolean CDataFile::ExistsOnDisk() const {
  struct stat st;
  return !path_.empty() && stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// ---- Reading ----

void CDataFile::ReadAll(std::vector<unsigned char>* out, std::size_t limit) {
  out->clear();
  if (path_.empty()) FailOSErr(fnfErr);
  // Only a regular file, opened without waiting: a named pipe nobody writes to would hold the
  // program.
  if (const OSErr err = vlfiles::ReadRegularFile(path_, limit, out)) FailOSErr(err);
}

// ---- Writing ----

void CDataFile::CreateNew(OSType creator, OSType fileType) {
  Abandon();
  if (path_.empty()) FailOSErr(fnfErr);
  // Beside the target, so that the rename at the end stays on one file system.
  if (const OSErr err = working_.Make(path_)) FailOSErr(err);
  type_ = fileType;
  creator_ = creator;
  data_.bytes().clear();
  mark_ = 0;
}

void CDataFile::WriteSome(const void* bytes, long count) {
  if (!working_.IsMade() || count < 0 || (count > 0 && !bytes)) FailOSErr(paramErr);
  std::vector<unsigned char>& out = data_.bytes();
  const auto* b = static_cast<const unsigned char*>(bytes);
  // Splits the write at the end of the buffer: with 10 bytes held, the mark at 8 and count 5, 2
  // bytes are overwritten and 3 appended, leaving the mark at 13.
  const long overlap = std::min<long>(count, long(out.size()) - mark_);
  for (long i = 0; i < overlap; ++i) out[std::size_t(mark_ + i)] = b[i];
  if (count > overlap) data_.Bytes(b + overlap, std::size_t(count - overlap));
  mark_ += count;
}

void CDataFile::SetMark(long offset) {
  if (offset < 0 || offset > long(data_.size())) FailOSErr(posErr);
  mark_ = offset;
}

SInt16 CDataFile::CreateResources() {
  if (!working_.IsMade()) FailOSErr(paramErr);
  const int sidecar = working_.MakeSidecar();
  if (sidecar < 0) FailOSErr(errno == EEXIST ? OSErr(paramErr) : vlfiles::ErrFromErrno(errno));
  const SInt16 refNum = PortOpenResFileOn(sidecar);
  if (refNum < 0) FailOSErr(PortResError());
  return refNum;
}

void CDataFile::Commit() {
  if (!working_.IsMade()) FailOSErr(paramErr);
  const std::vector<unsigned char>& out = data_.bytes();
  // Through the file made, never by its name: a folder on the way may lead elsewhere by now.
  const int fd = working_.Duplicate();
  OSErr error = fd < 0 ? vlfiles::ErrFromErrno(errno) : OSErr(noErr);
  vlfiles::WriteStream stream(fd);
  if (stream.File() && !out.empty()) std::fwrite(out.data(), 1, out.size(), stream.File());
  if (error == noErr) error = stream.Close();
  if (error == noErr) {
    // Done before the rename, so the file has its type and creator from the moment it takes the
    // name.
    vlfiles::SetTypeAndCreator(working_.Descriptor(), type_, creator_);
    error = working_.Commit();
  }
  if (error != noErr) {
    // Comes first because FailOSErr raises and nothing after it would run.
    Abandon();
    FailOSErr(error);
  }
}

// Removes only the working file; the buffer and mark keep their values until CreateNew resets
// them.
void CDataFile::Abandon() { working_.Abandon(); }
