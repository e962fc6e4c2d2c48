// Files named by specs: create, delete and rename with type and creator, the data of a file
// through reference numbers, the catalog of a folder and what is known of an open file.
//
// A file's resources live in its AppleDouble sidecar "._name" beside it; deleting or renaming
// the file takes the sidecar along. Names that start with a dot are not listed in a folder.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FilePaths.h"

// Finder information of a file.
struct FInfo {
  OSType fdType = 0;
  OSType fdCreator = 0;
  UInt16 fdFlags = 0;
};

// Permissions for opening a file's data.
enum : SInt8 { fsCurPerm = 0, fsRdPerm = 1, fsWrPerm = 2, fsRdWrPerm = 3, fsRdWrShPerm = 4 };
// Position modes.
enum : SInt16 { fsAtMark = 0, fsFromStart = 1, fsFromLEOF = 2, fsFromMark = 3 };

// Creates an empty file with type and creator; dupFNErr when one exists by that name.
OSErr PortFSpCreate(const FSSpec* spec, OSType creator, OSType fileType, SInt16 scriptTag = 0);
// Deletes a file (with its sidecar) or an empty folder. fBsyErr while the file is open here or
// the folder is not empty.
OSErr PortFSpDelete(const FSSpec* spec);
OSErr PortHDelete(SInt16 vRefNum, SInt32 dirID, ConstStringPtr name);
// Renames a file or folder in its folder; dupFNErr when the new name is taken.
OSErr PortFSpRename(const FSSpec* spec, ConstStringPtr newName);
OSErr PortFSpGetFInfo(const FSSpec* spec, FInfo* info);
OSErr PortFSpSetFInfo(const FSSpec* spec, const FInfo* info);

// Opens a file's data. fsCurPerm and the shared permission open for reading and writing when the
// file allows it, else for reading. Opening for writing a file already open for writing here
// gives opWrErr and the reference number already open.
OSErr PortFSpOpenDF(const FSSpec* spec, SInt8 permission, SInt16* refNum);
// Gives an open descriptor a reference number: a file reached by its descriptor only (a writing's
// temporary file), read and written as the descriptor allows. The number takes the descriptor: it
// is closed with the number, or at once when this fails (paramErr for none, tmfoErr when no
// number is free).
OSErr PortFSOpenDescriptor(int fd, SInt16* refNum);
// Reads up to *count bytes; *count becomes the number read, eofErr when fewer were there.
OSErr PortFSRead(SInt16 refNum, long* count, void* buffer);
OSErr PortFSWrite(SInt16 refNum, long* count, const void* buffer);
OSErr PortFSClose(SInt16 refNum);
OSErr PortGetEOF(SInt16 refNum, long* logicalEOF);
OSErr PortSetEOF(SInt16 refNum, long logicalEOF);
OSErr PortGetFPos(SInt16 refNum, long* position);
// eofErr for a position past the end (the mark goes to the end), posErr before the start.
OSErr PortSetFPos(SInt16 refNum, SInt16 posMode, long offset);

// Catalog information of one entry of a folder.
constexpr UInt8 kLockedAttribute = 0x01;  // a file nobody may write (no write permission bits)
constexpr UInt8 kFolderAttribute = 0x10;
struct CatalogInfo {
  // In.
  StringPtr name = nullptr;  // in when index is 0; the entry's name comes back here (64 bytes)
  SInt16 vRefNum = 0;        // volume or folder reference
  SInt32 dirID = 0;          // the folder to look in
  SInt16 index = 0;          // > 0: that entry of the folder in name order; 0: by name; < 0: the folder itself
  // Out.
  UInt8 attributes = 0;      // kFolderAttribute for a folder, kLockedAttribute for a locked file
  SInt32 entryDirID = 0;     // a folder's own id; 0 for a file
  SInt32 parID = 0;          // the folder holding the entry
  OSType fileType = 0;
  OSType creator = 0;
  long dataLength = 0;
  UInt32 modDate = 0;
};
// fnfErr when the entry (or the index-th entry) does not exist. Entries are ordered by name,
// ignoring ASCII case; hidden names and names without a Mac form are left out.
OSErr PortFileParamCall(CatalogInfo* info, Boolean async);

// What is known of an open file: its volume, the folder holding it and its name (when name is not
// null). index must be 0. The program's own file answers for vlfiles::ApplicationFileRef().
OSErr PortFileOp806(SInt16 refNum, SInt16 index, SInt16* vRefNum, SInt32* parID, StringPtr name = nullptr);

// The descriptor under an open file's reference number, for storages that read and write the
// open file themselves (they neither open nor close it); -1 when the number names no open file.
int PortGetFileDescriptor(SInt16 refNum);

namespace vlfiles {
// ---- Opening by name ----
// What a name leads to, as far as reading it goes.
enum class FileKind { kNone, kRegular, kFolder, kNamedPipe, kDevice, kSocket, kOther };
// The kind of what path names now, symbolic links followed; kNone when nothing is there or it
// cannot be looked at. It only looks (stat): nothing is opened.
FileKind KindOfFile(const std::string& path);
// The kind of a file of that mode (st_mode).
FileKind KindOfMode(mode_t mode);
// A kind in words for a sentence: "a folder", "a named pipe", "a device", "a socket", "a special
// file"; "" for kNone and kRegular.
const char* FileKindWords(FileKind kind);
// Why a name of that kind is not opened, as OpenRegularFile notes it: "it is a named pipe, not a
// file"; "" for kNone and kRegular.
const char* NotAFileReason(FileKind kind);

// Opens path with the open(2) flags (O_RDONLY, O_WRONLY or O_RDWR, with O_CREAT, O_APPEND,
// O_TRUNC as wanted; O_CLOEXEC and O_NOCTTY are added) only when it is a regular file, and without
// waiting on what it names: a named pipe nobody writes to would hold the program in open(2), and
// a device or socket may never answer. A name that leads to anything else is refused before it is
// opened; the descriptor is checked again (the name may have changed meanwhile) and then made to
// wait for the disk as usual. noErr with *fd, which the caller closes; else *fd is -1 and the
// answer is notAFileErr for a folder, named pipe, device or socket (the reason noted says which;
// errno is EISDIR or ENXIO, as open(2) gives them), or the error of open(2) (errno kept).
OSErr OpenRegularFile(const std::string& path, int flags, int* fd, unsigned mode = 0666);
// Test hook: each OpenRegularFile from now on calls hook with its path after the name is looked
// at and before it is opened, so that a test can change what the name leads to then. An empty
// function ends it.
void AfterNameLookedAt(std::function<void(const std::string& path)> hook);
// OpenRegularFile for reading, as a C stream ("rb"); null with *err (when err is not null).
std::FILE* OpenRegularStream(const std::string& path, OSErr* err = nullptr);
// A C stream closed when its owner goes (an exception leaving the scope above all).
struct CloseCStream {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using HeldCStream = std::unique_ptr<std::FILE, CloseCStream>;
// The whole of a regular file opened so into *bytes: memFullErr (nothing kept) for one of more
// than `limit` bytes, also one that grows past it while it is read; ioErr when reading fails;
// else as OpenRegularFile.
OSErr ReadRegularFile(const std::string& path, std::size_t limit, std::vector<unsigned char>* bytes);

// The reference number that stands for the program's own file (ProgramPath()).
SInt16 ApplicationFileRef();
// Lets another number stand for the program's file too (the one the application holds).
void SetApplicationFileRef(SInt16 refNum);
// The AppleDouble sidecar path of a file.
std::string SidecarPath(const std::string& path);
// Closes every open file. For tests.
void CloseAllFiles();
}  // namespace vlfiles
