#include "file/DUMetaFile.h"

#include "CException.h"
#include "DETException.h"
#include "FilePaths.h"
#include "FileTypes.h"
#include "VLApplication.h"

namespace {

// Closes the file when an opening step fails after the file itself was opened.
class OpenGuard {
 public:
  explicit OpenGuard(DUMetaFile& file) : file_(&file) {}
  ~OpenGuard() {
    if (file_) file_->Close(false);
  }
  OpenGuard(const OpenGuard&) = delete;
  OpenGuard& operator=(const OpenGuard&) = delete;
  void Keep() { file_ = nullptr; }

 private:
  DUMetaFile* file_;
};

bool IsLocked(const FSSpec& spec) {
  CatalogInfo info;
  Str255 name;
  PStrCopy(name, spec.name, 63);
  info.name = name;
  info.vRefNum = spec.vRefNum;
  info.dirID = spec.parID;
  return PortFileParamCall(&info, false) == noErr && (info.attributes & kLockedAttribute) != 0;
}

}  // namespace

DUMetaFile::DUMetaFile() : fileObject(Q3File_New()) {
  ThrowIfNilWithMessage(fileObject.Get(), Str255("DUMetaFile::DUMetaFile"));
}

DUMetaFile::~DUMetaFile() { DUMetaFile::Close(false); }

void DUMetaFile::Open(SInt8 permission) {
  Close(false);
  readOnly = false;
  const SInt8 asked = permission == kNoPermission ? SInt8(fsRdWrPerm) : permission;
  OSErr err = noErr;
  bool locked = false;
  if (asked != fsRdPerm) {
    SInt16 opened = 0;
    err = PortFSpOpenDF(&fileSpec, asked, &opened);
    if (err == noErr) {
      refNum = opened;
      // The file system may let a locked file be opened for writing (its owner may); the
      // program treats it as refused.
      locked = IsLocked(fileSpec);
      if (locked) {
        CFile::Close(false);
        err = afpAccessDenied;
      }
    } else {
      locked = IsLocked(fileSpec);
    }
  }
  if ((err == permErr || err == afpAccessDenied) && permission == kNoPermission) {
    OpenReadOnlyAfterRefusal(locked);
  } else if (asked == fsRdPerm) {
    CFile::Open(fsRdPerm);
  } else {
    FailIfError16(err);
  }
  OpenGuard guard(*this);
  AttachStorage();
  guard.Keep();
}

void DUMetaFile::OpenReadOnlyAfterRefusal(Boolean locked) {
  CFile::Open(fsRdPerm);
  OpenGuard guard(*this);
  Str255 name;
  GetName(name);
  auto* application = dynamic_cast<VLApplication*>(gApplication);
  // Without an application to ask (a tool run), reading is what was wanted.
  if (application && !application->ConfirmWithAlert(name, locked)) ThrowError(kDEErrorNone, Str255("DUMetaFile::Open"));
  guard.Keep();
  readOnly = true;
}

void DUMetaFile::AttachStorage() {
  D3Object storage(Q3Win32Storage_New(PortGetFileDescriptor(refNum)));
  ThrowIfNilWithMessage(storage.Get(), Str255("DUMetaFile::Open"));
  if (Q3File_SetStorage(fileObject.Get(), storage.Get()) != kQ3Success)
    ThrowError(kDEErrorFileSystemError, Str255("DUMetaFile::Open"));
}

void DUMetaFile::OpenRead(SInt8 permission) {
  Open(permission);
  OpenGuard guard(*this);
  TQ3FileMode found = kQ3FileModeNormal;
  if (Q3File_OpenRead(fileObject.Get(), &found) != kQ3Success)
    ThrowError(kDEErrorErrorReadingModelFile, Str255("DUMetaFile::OpenRead"));
  fileMode = found;
  guard.Keep();
}

void DUMetaFile::OpenWrite(SInt8 permission) {
  Open(permission);
  OpenGuard guard(*this);
  if (Q3File_OpenWrite(fileObject.Get(), fileMode) != kQ3Success)
    ThrowError(kDEErrorErrorWritingModelFile, Str255("DUMetaFile::OpenWrite"));
  guard.Keep();
}

void DUMetaFile::StartWriting() {
  OpenGuard guard(*this);
  AttachStorage();
  if (Q3File_OpenWrite(fileObject.Get(), fileMode) != kQ3Success)
    ThrowError(kDEErrorErrorWritingModelFile, Str255("DUMetaFile::OpenWrite"));
  guard.Keep();
}

void DUMetaFile::Close(Boolean reportErrors) {
  if (refNum == 0) return;
  Q3Error_PlatformGet(kQ3True);
  const SInt16 closing = refNum;
  refNum = 0;
  bool failed = false;
  TQ3StorageObject storage = nullptr;
  if (Q3File_GetStorage(fileObject.Get(), &storage) == kQ3Success && storage) {
    Q3Object_Dispose(storage);
    TQ3Boolean isOpen = kQ3False;
    // A file being written goes onto the disk here; whatever the scene library reports, the
    // file itself is still closed below.
    try {
      if (Q3File_IsOpen(fileObject.Get(), &isOpen) == kQ3Success && isOpen && Q3File_Close(fileObject.Get()) != kQ3Success)
        failed = true;
    } catch (const DETException&) {
      failed = true;
    }
    Q3File_SetStorage(fileObject.Get(), nullptr);
  }
  // The storage syncs what it writes to the disk, so nothing is left to flush after the close.
  OSErr err = PortFSClose(closing);
  if (err != noErr) failed = true;
  if (!failed || !reportErrors) return;
  // The system's reason, when a storage call failed (a full disk), goes with the error.
  if (const TQ3Uns32 systemError = Q3Error_PlatformGet(kQ3True)) err = vlfiles::ErrFromErrno(int(systemError));
  if (err != noErr) ThrowIfOSErr(err, kDEErrorFileSystemError);
  ThrowError(kDEErrorFileSystemError, Str255("DUMetaFile::Close"));
}

void DUMetaFile::OpenWriteTemporary(const vlfiles::TemporaryFile& temporary, const FSSpec& target, OSType creator,
                                    OSType fileType) {
  SpecifyFSSpec(&target);
  readOnly = false;
  // Through the file made, never by its name: a folder on the way may lead elsewhere by now.
  const int fd = temporary.Duplicate();
  if (fd < 0) ThrowIfOSErr(vlfiles::ErrFromErrno(errno), kDEErrorErrorWritingModelFile);
  vlfiles::SetTypeAndCreator(fd, fileType, creator);
  SInt16 opened = 0;
  ThrowIfOSErr(PortFSOpenDescriptor(fd, &opened), kDEErrorErrorWritingModelFile);
  refNum = opened;
  StartWriting();
}
