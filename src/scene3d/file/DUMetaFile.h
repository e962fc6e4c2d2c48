// The scene document's file: the class library's file with a 3DMF file object on it, so that the
// scene model file reads and writes 3DMF through the open file. The file object is made with the
// file and lives as long as it; opening attaches a storage on the open file to it, closing closes
// the file object and detaches the storage before the file itself is closed.
#pragma once

#include <string>

#include "CFile.h"
#include "D3Object.h"
#include "Q3Storage.h"
#include "TemporaryFile.h"

class DUMetaFile : public CFile {
  VL_REGISTERED_CLASS(DUMetaFile, CFile)

 public:
  // The permission of Open when the caller gives none: read and write, falling back to reading
  // after the user agrees.
  static constexpr SInt8 kNoPermission = -1;

  // Closed, binary mode, a new file object. Raises the scene library's error when it cannot be made.
  DUMetaFile();
  // Closes without reporting.
  ~DUMetaFile() override;

  // Opens the file (see DUMetaFile.cpp): with kNoPermission read and write, or, when that is
  // refused (permErr, afpAccessDenied, or a locked file), read-only once the user agrees to it
  // (the application's confirmation with the file's name, forced for a locked file): refusing
  // raises kDEErrorNone (silent) with nothing open. Another permission is used as it stands and
  // its refusal raised. Any other error is raised by the class library (CException). On success
  // a storage on the open file is attached to the file object.
  void Open(SInt8 permission) override;
  void Open() { Open(kNoPermission); }
  // Open, then the file object opened for reading; the mode found (text or binary) is kept. A
  // file the scene library cannot open raises kDEErrorErrorReadingModelFile ("DUMetaFile::OpenRead")
  // with the file closed again.
  void OpenRead(SInt8 permission = kNoPermission);
  // Open, then the file object opened for writing in the kept mode. Failure: kDEErrorErrorWritingModelFile
  // ("DUMetaFile::OpenWrite"), the file closed again.
  void OpenWrite(SInt8 permission = kNoPermission);
  // When open: closes the file object (a file being written is put on the disk now), detaches
  // the storage, closes the file and flushes its volume. The file is closed afterwards whatever
  // failed; with reportErrors a failure raises kDEErrorFileSystemError (-9991) with the system's
  // error when there was one (a full disk), otherwise nothing.
  void Close(Boolean reportErrors) override;
  // Opens the temporary file of a writing (made and held by a vlfiles::TemporaryFile, which
  // removes it on failure) for writing through its descriptor, never by a name, and gives it the
  // creator and type a new file gets; the file is named as the target it is to become. The
  // system's error of reaching the file raises kDEErrorErrorWritingModelFile; the rest as
  // OpenWrite.
  void OpenWriteTemporary(const vlfiles::TemporaryFile& temporary, const FSSpec& target, OSType creator,
                          OSType fileType);

  // The file object the model file reads from and writes to (owned by this file).
  TQ3FileObject FileObject() const { return fileObject.Get(); }
  // The file was opened read-only after the read/write open was refused; the scene document
  // does not save over it then.
  Boolean IsReadOnly() const { return readOnly; }
  TQ3FileMode GetFileMode() const { return fileMode; }
  // kQ3FileModeNormal (binary) or kQ3FileModeText.
  void SetFileMode(TQ3FileMode mode) { fileMode = mode; }

 private:
  // Opens the file read-only after the refusal of the read/write open; the user's answer decides.
  void OpenReadOnlyAfterRefusal(Boolean locked);
  void AttachStorage();
  // Attaches the storage and opens the file object for writing on the open file.
  void StartWriting();

  Boolean readOnly = false;
  TQ3FileMode fileMode = kQ3FileModeNormal;
  D3Object fileObject;
};
