#include "VLANSIDataFile.h"

#include <cerrno>
#include <memory>
#include <new>
#include <string>

#include "DETException.h"
#include "FileOps.h"
#include "FileRefusals.h"
#include "FilePaths.h"
#include "FileTypes.h"
#include "Unwinding.h"

namespace {

constexpr OSType kTextType = FourCC("TEXT");

}  // namespace

void VLANSIDataFile::SpecifyFSSpec(const FSSpec* spec) {
  fileSpec = spec ? *spec : FSSpec();
  path.clear();
}

void VLANSIDataFile::GetName(StringPtr name) const { PStrCopy(name, fileSpec.name, 255); }

Boolean VLANSIDataFile::ExistsOnDisk() const {
  FInfo info;
  return PortFSpGetFInfo(&fileSpec, &info) == noErr;
}

void VLANSIDataFile::GetFolderPath(SInt32 dirID, StringPtr result) {
  std::string text;
  // Each level adds at least two characters, so a path of more levels cannot fit anyway.
  for (int level = 0; level <= 128; ++level) {
    Str63 name;
    CatalogInfo info;
    info.name = name;
    info.vRefNum = vlfiles::kVolumeRef;
    info.dirID = dirID;
    info.index = -1;
    ThrowIfOSErr(PortFileParamCall(&info, false), kDEErrorFileSystemError);
    text.insert(0, PStrToStd(name) + ":");
    if (text.size() > 255) ThrowIfOSErr(bdNamErr, kDEErrorFileSystemError);
    if (dirID == vlfiles::kRootDirID) {
      PStrFromStd(text, result, 255);
      return;
    }
    dirID = info.parID;
  }
  ThrowIfOSErr(bdNamErr, kDEErrorFileSystemError);
}

void VLANSIDataFile::GetFilePath(StringPtr result) {
  SInt32 folder = fileSpec.parID;
  if (folder == 0) {
    std::string folderPath;
    ThrowIfOSErr(vlfiles::ResolveFolder(fileSpec.vRefNum, 0, &folderPath), kDEErrorFileSystemError);
    folder = vlfiles::FolderIdForPath(folderPath);
  }
  GetFolderPath(folder, result);
}

void VLANSIDataFile::MakePath() {
  std::string full;
  ThrowIfOSErr(vlfiles::ResolvePath(fileSpec.vRefNum, fileSpec.parID, fileSpec.name, &full), kDEErrorFileSystemError);
  path = full;
}

void VLANSIDataFile::AppendString(Str255& destination, ConstStringPtr source) { PStrConcat(destination, source, 255); }

void VLANSIDataFile::CopyTerminated(TerminatedStr255& destination, ConstStringPtr source) {
  const int length = source ? source[0] : 0;
  destination[0] = static_cast<unsigned char>(length);
  for (int i = 1; i <= length; ++i) destination[i] = source[i];
  destination[length + 1] = 0;
}

VLANSIDataFile* VLANSIDataFile::MakeSaveTarget(Boolean* exists, OSType creator, const vlfiles::SaveFolder* folder) {
  if (exists) *exists = ExistsOnDisk();
  if (path.empty()) MakePath();
  // A new name too is written beside it and takes the name only when complete: a writing that
  // fails or is killed part-way leaves nothing under the name, only a temporary file that a later
  // writing there removes.
  Owned<VLANSIDataFile> target(new (std::nothrow) VLANSIDataFile);
  if (!target) ThrowIfOSErr(memFullErr, kDEErrorErrorWritingModelFile);
  target->temporary = std::make_unique<vlfiles::TemporaryFile>();
  if (const OSErr err =
          folder ? target->temporary->MakeIn(*folder, vlfiles::LeafName(path)) : target->temporary->Make(path)) {
    // The alert names the file and the folder that cannot take the temporary file, and why.
    DETException refused(kDEErrorErrorWritingModelFile, err);
    PStrCopy(gErrorMessage, WriteRefusal(err, path));
    throw refused;
  }
  // Reached through its descriptor only (OpenForWriting), never by a name: until it takes the
  // file's place it is named by no path, and by its folder alone.
  target->fileSpec = fileSpec;
  target->fileSpec.name[0] = 0;
  vlfiles::SetTypeAndCreator(target->temporary->Descriptor(), kTextType, creator);
  return target.release();
}

int VLANSIDataFile::OpenForWriting() const {
  if (!temporary) {
    errno = EBADF;
    return -1;
  }
  return temporary->Duplicate();
}

void VLANSIDataFile::ReplaceFile(const FSSpec* toReplace) {
  ThrowIfNil(toReplace);
  // Only the temporary file this object made takes a name, through the folder it was made in:
  // a file object without one (any other file, or this one once it took its name) moves nothing.
  if (!temporary) ThrowIfOSErr(paramErr, kDEErrorErrorWritingModelFile);
  std::string targetPath;
  ThrowIfOSErr(vlfiles::ResolvePath(toReplace->vRefNum, toReplace->parID, toReplace->name, &targetPath),
               kDEErrorErrorWritingModelFile);
  // A temporary file made beside one file replaces only that one.
  if (temporary->Target() != targetPath) ThrowIfOSErr(paramErr, kDEErrorErrorWritingModelFile);
  ThrowIfOSErr(temporary->Commit(), kDEErrorErrorWritingModelFile);
  temporary.reset();
  // The file is in place: nothing after this fails. The path is the one the temporary file was
  // made for, not resolved again (the folder may have moved since).
  FSSpec replaced = fileSpec;
  PStrCopy(replaced.name, toReplace->name, 63);
  replaced.vRefNum = toReplace->vRefNum;
  replaced.parID = toReplace->parID;
  SpecifyFSSpec(&replaced);
  path = targetPath;
}

void VLANSIDataFile::DeleteFile() {
  // Only a temporary file not yet in place goes; a name is never deleted, since the file under it
  // may be the one just written, or another put there since.
  if (!temporary) return;
  temporary->Abandon();
  temporary.reset();
}
