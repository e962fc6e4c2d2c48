// The class library's data file: a file's data read whole, or written as a new file that takes the
// place of the named one only when it is complete.
//
// Writing goes to a new empty file beside the named one (a temporary file, vlfiles::TemporaryFile:
// hidden, locked while it is written, reached by its descriptor only), made by CreateNew with its
// type and creator; its resource part, when the caller gives it one (CreateResources), goes to
// that file's sidecar. The bytes are kept in memory (a bounded byte writer) and may be overwritten
// at any earlier mark; Commit writes them out and renames the new file, with its sidecar, over the
// named one in one step. A file that is disposed of, or fails, before Commit leaves no trace: the
// named file stays exactly as it was.
//
// Failures raise CException (FailOSErr) with the file system's error.
#pragma once

#include <string>
#include <vector>

#include "ByteReader.h"
#include "CCollaborator.h"
#include "MacTypes.h"
#include "TemporaryFile.h"

class CDataFile : public CCollaborator {
  VL_REGISTERED_CLASS(CDataFile, CCollaborator)

 public:
  CDataFile() = default;
  ~CDataFile() override;

  // Names the file. fnfErr (raised) when the FSSpec names no path a file can have.
  void SpecifyFSSpec(const FSSpec* spec);
  void SpecifyPath(const std::string& path);
  const std::string& GetPath() const { return path_; }
  Boolean ExistsOnDisk() const;

  // ---- Reading ----

  // The whole data of the named file, up to limit bytes; a longer file fails with memFullErr,
  // a missing one with fnfErr, a read error with ioErr.
  void ReadAll(std::vector<unsigned char>* out, std::size_t limit);

  // ---- Writing ----

  // Starts a new, empty file beside the named one with the type and creator. Fails with the file
  // system's error when the folder refuses it.
  void CreateNew(OSType creator, OSType fileType);
  // Writes count bytes at the mark, overwriting or extending, and moves the mark past them.
  // paramErr for a negative count or no new file.
  void WriteSome(const void* bytes, long count);
  // The mark: where the next write goes, from the start. posErr past the end or before the start.
  void SetMark(long offset);
  long GetMark() const { return mark_; }
  long GetLength() const { return long(data_.size()); }
  // Gives the new file a resource part, new and empty, opened in the resource chain and made
  // current for the caller's resources, which the caller closes (PortCloseResFile) before Commit:
  // its reference number. paramErr (raised) without a new file or when it has resources already;
  // the folder's refusal, or the resource chain's error, raised.
  SInt16 CreateResources();
  // Writes the bytes into the new file and puts it, with its sidecar, in the named file's place.
  // On failure the new file is removed and the named file is untouched; a new file whose name in
  // its folder names another file by then fails with kTemporaryReplacedErr.
  void Commit();
  // What the last Commit could not put back when it failed (vlfiles::TemporaryFile::NotPutBack),
  // for its refusal to tell.
  const vlfiles::Replacement::NotPutBackList& NotPutBack() const { return working_.NotPutBack(); }
  // Removes the new file and its sidecar, if any; the named file is untouched.
  void Abandon();

 private:
  std::string path_;
  vlfiles::TemporaryFile working_;
  OSType type_ = 0, creator_ = 0;
  vlcore::ByteWriter data_;
  long mark_ = 0;
};
