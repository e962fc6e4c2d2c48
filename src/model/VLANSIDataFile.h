// The file object of a native document: a data file named by volume, folder and name, with the
// file's full native path so that the document can open it with the runtime library's streams,
// and the operations that let a save go through a temporary file beside the document. It holds
// no open stream: the document opens and closes the streams.
#pragma once

#include <memory>
#include <string>

#include "CCollaborator.h"
#include "MacTypes.h"
#include "PString.h"
#include "TemporaryFile.h"

// A length-prefixed string of up to 255 characters with room for a zero byte after them.
using TerminatedStr255 = unsigned char[257];

class VLANSIDataFile : public CCollaborator {
  VL_REGISTERED_CLASS(VLANSIDataFile, CCollaborator)

 public:
  VLANSIDataFile() = default;

  // Names the file (the class library's specify operation); the path is made by MakePath.
  void SpecifyFSSpec(const FSSpec* spec);
  void GetFSSpec(FSSpec* spec) const { *spec = fileSpec; }
  void GetName(StringPtr name) const;
  // True when the file exists on the disk.
  Boolean ExistsOnDisk() const;

  // The Macintosh-style path of a folder: each folder's name and ":" from the root folder down
  // ("Root:home:ann:"). A file-system error, or a path longer than 255 characters, fails with
  // kDEErrorFileSystemError.
  virtual void GetFolderPath(SInt32 dirID, StringPtr path);
  // The same for the folder that holds the file.
  virtual void GetFilePath(StringPtr path);
  // Builds the native full path of the file into the path field; a name no file can have fails
  // with kDEErrorFileSystemError.
  virtual void MakePath();
  // Appends as much of the source as fits in 255 characters.
  virtual void AppendString(Str255& destination, ConstStringPtr source);
  // Copies the source with its length byte and puts a zero byte after its last character.
  virtual void CopyTerminated(TerminatedStr255& destination, ConstStringPtr source);
  // Where a save writes: a new file object for a temporary file beside the file
  // (vlfiles::TemporaryFile: locked while it is written, removed with the object unless it took
  // the file's place), which the caller disposes, whether or not the file exists yet (*exists
  // says which), so that nothing stands under the name before ReplaceFile. The target is created
  // on the disk with type 'TEXT' and the creator; it has no path (GetPath is empty) and is
  // written through OpenForWriting. A file-system error fails with kDEErrorErrorWritingModelFile.
  // Given the file's folder resolved already (for one of a set of files written together), the
  // temporary file is made in it and its path is not resolved again (TemporaryFile::MakeIn).
  virtual VLANSIDataFile* MakeSaveTarget(Boolean* exists, OSType creator, const vlfiles::SaveFolder* folder = nullptr);
  // A save target's file open for writing (read and write, at its start), through the file made
  // rather than any name: a descriptor the caller closes. -1 for a file that is no save target,
  // or when the system has no descriptor to give (errno).
  int OpenForWriting() const;
  // Called on a finished save target (MakeSaveTarget): its temporary file takes the place of the
  // file to replace (or its name, when there was none) in one step, through the folder it was
  // made in (TemporaryFile::Commit), so that there is never a moment without that file, and this
  // object names it from then on; once in place nothing fails. Nothing is moved by a name: a file
  // object without a temporary file (any other, or a target that took its name or was deleted)
  // fails with paramErr, as does a file to replace other than the one the target was made for. A
  // failure leaves the file to replace as it was and fails with the file-system error and the
  // context kDEErrorErrorWritingModelFile.
  virtual void ReplaceFile(const FSSpec* toReplace);
  // Deletes a save target's temporary file that has not taken its name; reports nothing. Nothing
  // else is deleted: not a file object's name, since the file under it may be one just written,
  // or another put there since.
  virtual void DeleteFile();

  // The native path made by MakePath (empty before).
  const std::string& GetPath() const { return path; }
  // The temporary file of a save target (MakeSaveTarget) until ReplaceFile or DeleteFile; null
  // for any other file.
  vlfiles::TemporaryFile* Temporary() const { return temporary.get(); }

 protected:
  FSSpec fileSpec;
  // A native path is not cut to 255 characters: a cut path would name another file.
  std::string path;

 private:
  // The temporary file this object names, for a save target made beside an existing file.
  std::unique_ptr<vlfiles::TemporaryFile> temporary;
};
