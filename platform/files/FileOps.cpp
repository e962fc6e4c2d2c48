/*
 * Carries out spec-based file calls with POSIX calls. A spec is first resolved to a disk path;
 * opening then enters the descriptor in one process-wide table under a small reference number, and
 * the calls for reading, writing, sizing, positioning and closing look that number up. The mark is
 * the descriptor's own file offset, so no second position has to be kept in step. Opening existing
 * data goes through OpenRegularFile, while the catalog calls only look at names with stat. The
 * table is plain static state without a lock, so calls are expected one at a time.
 */
#include "FileOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DateTime.h"
#include "FileTypes.h"
#include "Folders.h"
#include "PString.h"
#include "Refusal.h"

namespace vlfiles {
namespace {

// Not a table entry: NewRefNum starts one above it and wraps back to there, so a number handed out
// cannot equal it.
constexpr SInt16 kApplicationRef = 1000;
constexpr SInt16 kFirstRefNum = 1001;

// The entry owns fd until the number is closed. path is empty for a file entered by descriptor
// alone, and canWrite records how the descriptor was really opened, not what the caller asked for.
struct OpenFile {
  int fd = -1;
  std::string path;
  bool canWrite = false;
};

// A static inside the function is built at first use, so static initializers elsewhere can already
// call it.
std::map<SInt16, OpenFile>& Files() {
  static std::map<SInt16, OpenFile> files;
  return files;
}
// 0 means that no extra number is set.
SInt16 gExtraApplicationRef = 0;

// The pointer holds until this entry is erased; adding or erasing other entries does not move it,
// as the map is node-based.
OpenFile* Find(SInt16 refNum) {
  auto it = Files().find(refNum);
  return it == Files().end() ? nullptr : &it->second;
}

// Numbers run from 1001 to 32767 and then start over, passing those in use, so a number just
// closed is not handed out again at once. The tries exceed the 31767 possible numbers, so 0 means
// all are taken. The number is reserved only when the caller enters it in the table.
SInt16 NewRefNum() {
  static SInt16 next = kFirstRefNum;
  for (int tries = 0; tries < 32767; ++tries) {
    SInt16 candidate = next;
    next = next == 32767 ? kFirstRefNum : SInt16(next + 1);
    if (!Files().count(candidate)) return candidate;
  }
  return 0;
}

// The error for a failed call on path: a missing folder is told apart from a missing file.
OSErr PathErr(const std::string& path, int err) {
  if (err == ENOENT) {
    // This stat may overwrite errno, which is why the caller's error comes in as a value.
    struct stat st;
    if (stat(ParentFolder(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return dirNFErr;
  }
  return ErrFromErrno(err);
}

OSErr SpecPath(const FSSpec* spec, std::string* path) {
  if (!spec) return paramErr;
  if (spec->parID == kRootParID) return bdNamErr;  // the root folder itself
  return ResolvePath(spec->vRefNum, spec->parID, spec->name, path);
}

// The path of an existing file (not a folder) a spec names.
OSErr ExistingFilePath(const FSSpec* spec, std::string* path) {
  if (OSErr err = SpecPath(spec, path)) return err;
  struct stat st;
  // stat follows symbolic links: a link to a file counts as that file, and one leading nowhere
  // counts as missing.
  if (stat(path->c_str(), &st) != 0) return PathErr(*path, errno);
  return S_ISDIR(st.st_mode) ? OSErr(notAFileErr) : OSErr(noErr);
}

// Compares path text as kept in the table; entries made from a bare descriptor have an empty path
// and do not match.
bool IsOpen(const std::string& path) {
  for (const auto& [ref, file] : Files())
    if (file.path == path) return true;
  return false;
}

OSErr DeletePath(const std::string& path) {
  struct stat st;
  // lstat, so that a symbolic link is itself deleted and not judged by its target.
  if (lstat(path.c_str(), &st) != 0) return PathErr(path, errno);
  if (S_ISDIR(st.st_mode)) return rmdir(path.c_str()) == 0 ? OSErr(noErr) : ErrFromErrno(errno);
  if (IsOpen(path)) return fBsyErr;
  if (unlink(path.c_str()) != 0) return ErrFromErrno(errno);
  // Comes after the file is gone, so that a failed unlink leaves file and sidecar together. The
  // result is dropped because a file need not have a sidecar.
  unlink(SidecarPath(path).c_str());
  return noErr;
}

// Renames without replacing an existing file.
int RenameNoReplace(const std::string& from, const std::string& to) {
  // The kernel checks the new name and renames in one step. The answer here is an errno value, 0
  // for success, not an OSErr.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // EINVAL can mean that the file system lacks the flag, ENOSYS that the kernel lacks the call;
  // only then is the check made separately below.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  struct stat st;
  if (lstat(to.c_str(), &st) == 0) return EEXIST;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Both names are kept because sorting and answering use the Mac form, while the path must be built
// from the form on disk.
struct Entry {
  std::string mac;
  std::string disk;
};

std::vector<Entry> ListFolder(const std::string& folder) {
  std::vector<Entry> entries;
  // Closed however the listing ends: a name that cannot be kept (memory run out) throws.
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  // A folder that cannot be opened lists as empty, so a lookup by index then ends in fnfErr.
  if (!dir) return entries;
  while (const dirent* d = readdir(dir.get())) {
    std::string disk = d->d_name;
    std::string mac;
    // The dot test leaves out "." and ".." and also the "._" sidecars.
    if (disk.empty() || disk[0] == '.' || !NameFromDisk(disk, &mac)) continue;
    entries.push_back({std::move(mac), std::move(disk)});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    Str255 pa(a.mac), pb(b.mac);
    int order = PortCompareStrings(pa, pb);
    // Names equal but for case are ordered by their bytes, "A" before "a". The list is rebuilt for
    // each call, so an index needs a fixed order to mean the same entry again.
    return order != 0 ? order < 0 : a.mac < b.mac;
  });
  return entries;
}

OSErr FillEntry(const std::string& path, const std::string& mac, CatalogInfo* info) {
  struct stat st;
  // For a link that leads nowhere stat fails but lstat succeeds, so a listed entry is still
  // described, by the link's own data.
  if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) return PathErr(path, errno);
  bool folder = S_ISDIR(st.st_mode);
  info->attributes = folder ? kFolderAttribute : 0;
  // All three write bits must be off: mode 0444 is locked, 0644 is not. Whether this process may
  // write plays no part.
  if (!folder && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) info->attributes |= kLockedAttribute;
  info->entryDirID = folder ? FolderIdForPath(path) : 0;
  info->parID = path == "/" ? kRootParID : FolderIdForPath(ParentFolder(path));
  info->fileType = info->creator = 0;
  if (!folder) GetTypeAndCreator(path, &info->fileType, &info->creator);
  info->dataLength = folder ? 0 : long(st.st_size);
  info->modDate = MacSecondsFromUnix(static_cast<long long>(st.st_mtime));
  if (info->name) PStrFromStd(mac, info->name, 63);
  return noErr;
}

// Refuses what is no regular file, saying which kind it is.
OSErr RefuseKind(FileKind kind) {
  errno = kind == FileKind::kFolder ? EISDIR : ENXIO;
  // The name can be gone, or be a regular file, by the time it is looked at again. Those kinds
  // have no reason text, so the general wording stands in.
  const bool special = kind != FileKind::kNone && kind != FileKind::kRegular;
  return vlcore::Refuse(OSErr(notAFileErr), NotAFileReason(special ? kind : FileKind::kOther));
}

}  // namespace

// ---- Opening by name ----

FileKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kFolder;
  if (S_ISFIFO(mode)) return FileKind::kNamedPipe;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::kDevice;
  if (S_ISSOCK(mode)) return FileKind::kSocket;
  return FileKind::kOther;
}

FileKind KindOfFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? KindOfMode(st.st_mode) : FileKind::kNone;
}

const char* FileKindWords(FileKind kind) {
  switch (kind) {
    case FileKind::kFolder: return "a folder";
    case FileKind::kNamedPipe: return "a named pipe";
    case FileKind::kDevice: return "a device";
    case FileKind::kSocket: return "a socket";
    case FileKind::kOther: return "a special file";
    default: return "";
  }
}

const char* NotAFileReason(FileKind kind) {
  // Literals: a noted reason is kept, never copied.
  switch (kind) {
    case FileKind::kFolder: return "it is a folder, not a file";
    case FileKind::kNamedPipe: return "it is a named pipe, not a file";
    case FileKind::kDevice: return "it is a device, not a file";
    case FileKind::kSocket: return "it is a socket, not a file";
    case FileKind::kOther: return "it is a special file, not a file";
    default: return "";
  }
}

namespace {

std::function<void(const std::string&)>& AfterNameLookedAtHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

}  // namespace

void AfterNameLookedAt(std::function<void(const std::string& path)> hook) { AfterNameLookedAtHook() = std::move(hook); }

OSErr OpenRegularFile(const std::string& path, int flags, int* fd, unsigned mode) {
  *fd = -1;
  // Opening a device may act on it (a tape rewinds): the name is looked at first.
  const FileKind named = KindOfFile(path);
  // kNone passes, since O_CREAT may be about to make the file; otherwise open itself gives the
  // exact error.
  if (named != FileKind::kNone && named != FileKind::kRegular) return RefuseKind(named);
  if (AfterNameLookedAtHook()) AfterNameLookedAtHook()(path);
  const int opened = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode_t(mode));
  if (opened < 0) {
    const int err = errno;
    // A pipe without a reader (for writing) or a socket refuses to be opened at all.
    if (err == ENXIO || err == EISDIR) return RefuseKind(err == EISDIR ? FileKind::kFolder : KindOfFile(path));
    const OSErr result = PathErr(path, err);
    // PathErr may have called stat, so the errno of open is put back for the caller.
    errno = err;
    return result;
  }
  struct stat st;
  const int status = fcntl(opened, F_GETFL);
  // fstat judges what was opened, whatever the name leads to now. Only O_NONBLOCK is cleared; the
  // other status flags, such as O_APPEND, are written back as read.
  if (fstat(opened, &st) != 0 || status < 0 || fcntl(opened, F_SETFL, status & ~O_NONBLOCK) != 0) {
    const int err = errno;
    close(opened);
    return ErrFromErrno(err);
  }
  if (!S_ISREG(st.st_mode)) {
    close(opened);
    return RefuseKind(KindOfMode(st.st_mode));
  }
  *fd = opened;
  return noErr;
}

std::FILE* OpenRegularStream(const std::string& path, OSErr* err) {
  int fd = -1;
  OSErr result = OpenRegularFile(path, O_RDONLY, &fd);
  std::FILE* stream = result == noErr ? fdopen(fd, "rb") : nullptr;
  // On success the stream owns fd and fclose closes it. When fdopen fails fd is still held here,
  // and errno is read before close can change it.
  if (result == noErr && !stream) {
    result = ErrFromErrno(errno);
    close(fd);
  }
  if (err) *err = result;
  return stream;
}

OSErr ReadRegularFile(const std::string& path, std::size_t limit, std::vector<unsigned char>* bytes) {
  bytes->clear();
  // Keeps limit + 1 below from wrapping to 0 for the largest possible limit.
  limit = std::min(limit, std::numeric_limits<std::size_t>::max() - 1);
  int fd = -1;
  if (const OSErr err = OpenRegularFile(path, O_RDONLY, &fd)) return err;
  struct stat st;
  // A file already too large is refused before memory is taken for it.
  OSErr result = fstat(fd, &st) != 0 ? OSErr(ioErr) : std::uint64_t(st.st_size) > limit ? OSErr(memFullErr) : OSErr(noErr);
  if (result == noErr) {
    // Room for one byte past the size taken, so that the end is met in the same pass.
    bytes->resize(std::min<std::uint64_t>(std::uint64_t(st.st_size), limit) + 1);
    std::size_t got = 0;
    // A file of 100 bytes gets a buffer of 101: the first read can bring 100, the next brings 0
    // and ends the loop without growing.
    for (;;) {
      // A full buffer means the file held more than fstat told. With limit 100, a 101st byte gives
      // memFullErr; below the limit the buffer at least doubles, by no less than 65536 bytes, but
      // stops at limit + 1 so that an excess byte still shows.
      if (got == bytes->size()) {
        if (got > limit) {
          result = memFullErr;
          break;
        }
        bytes->resize(std::min(limit + 1, got + std::max<std::size_t>(got, 65536)));
      }
      const ssize_t n = read(fd, bytes->data() + got, bytes->size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) result = ioErr;
      if (n <= 0) break;
      got += std::size_t(n);
    }
    bytes->resize(got);
  }
  close(fd);
  if (result != noErr) bytes->clear();
  return result;
}

SInt16 ApplicationFileRef() { return kApplicationRef; }
void SetApplicationFileRef(SInt16 refNum) { gExtraApplicationRef = refNum; }

// "/a/b.txt" gives "/a/._b.txt"; a bare "b.txt" gives "._b.txt".
std::string SidecarPath(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "._" + path;
  return path.substr(0, slash + 1) + "._" + path.substr(slash + 1);
}

void CloseAllFiles() {
  for (auto& [ref, file] : Files()) close(file.fd);
  Files().clear();
}

}  // namespace vlfiles

using namespace vlfiles;

OSErr PortFSpCreate(const FSSpec* spec, OSType creator, OSType fileType, SInt16) {
  std::string path;
  if (OSErr err = SpecPath(spec, &path)) return err;
  // O_EXCL makes the test for an existing name and the creation one step; a symbolic link standing
  // there counts as existing too.
  int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return PathErr(path, errno);
  // Through the file made: its name may lead elsewhere by now.
  SetTypeAndCreator(fd, fileType, creator);
  close(fd);
  return noErr;
}

OSErr PortFSpDelete(const FSSpec* spec) {
  std::string path;
  if (OSErr err = SpecPath(spec, &path)) return err;
  return DeletePath(path);
}

OSErr PortHDelete(SInt16 vRefNum, SInt32 dirID, ConstStringPtr name) {
  std::string path;
  if (OSErr err = ResolvePath(vRefNum, dirID, name, &path)) return err;
  return DeletePath(path);
}

OSErr PortFSpRename(const FSSpec* spec, ConstStringPtr newName) {
  std::string from;
  if (OSErr err = SpecPath(spec, &from)) return err;
  std::string disk;
  if (!newName || !NameToDisk(PStrToStd(newName), &disk)) return bdNamErr;
  std::string folder = ParentFolder(from);
  // The root already ends in a slash: "/" gives "/b", "/a" gives "/a/b".
  std::string to = folder == "/" ? "/" + disk : folder + "/" + disk;
  // Must come before the rename, which would find the name taken by the file itself.
  if (to == from) return noErr;
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return PathErr(from, errno);
  if (int err = RenameNoReplace(from, to)) return ErrFromErrno(err);
  // Moved only after the file. A plain rename, so a stale sidecar at the new name is replaced.
  if (lstat(SidecarPath(from).c_str(), &st) == 0) std::rename(SidecarPath(from).c_str(), SidecarPath(to).c_str());
  // Descriptors survive a rename, but the busy test, the writer test and PortFileOp806 go by the
  // stored path.
  for (auto& [ref, file] : Files())
    if (file.path == from) file.path = to;
  return noErr;
}

OSErr PortFSpGetFInfo(const FSSpec* spec, FInfo* info) {
  std::string path;
  if (!info) return paramErr;
  if (OSErr err = ExistingFilePath(spec, &path)) return err;
  *info = FInfo();
  GetTypeAndCreator(path, &info->fdType, &info->fdCreator);
  return noErr;
}

OSErr PortFSpSetFInfo(const FSSpec* spec, const FInfo* info) {
  std::string path;
  if (!info) return paramErr;
  if (OSErr err = ExistingFilePath(spec, &path)) return err;
  // Only type and creator are passed on; fdFlags is not looked at.
  return SetTypeAndCreator(path, info->fdType, info->fdCreator) ? noErr : fnfErr;
}

OSErr PortFSpOpenDF(const FSSpec* spec, SInt8 permission, SInt16* refNum) {
  if (!refNum) return paramErr;
  *refNum = 0;
  std::string path;
  if (OSErr err = SpecPath(spec, &path)) return err;
  // wantsWrite fails without write access; mayWrite alone tries for it and settles for reading.
  bool wantsWrite = permission == fsWrPerm || permission == fsRdWrPerm;
  bool mayWrite = wantsWrite || permission == fsCurPerm || permission == fsRdWrShPerm;
  if (permission < fsCurPerm || permission > fsRdWrShPerm) return paramErr;
  // The shared permission skips this scan, so it can add a second writer. Otherwise one writer per
  // path is allowed: a second gets the first one's number with opWrErr, and fsCurPerm drops to
  // reading.
  if (permission != fsRdWrShPerm) {
    for (const auto& [ref, file] : Files()) {
      if (file.path != path || !file.canWrite) continue;
      if (wantsWrite) {
        *refNum = ref;
        return opWrErr;
      }
      mayWrite = false;  // another opening writes it; this one only reads
    }
  }
  int fd = -1;
  bool canWrite = false;
  if (mayWrite) {
    // fsWrPerm also opens for both, so its number can be read as well.
    const OSErr err = OpenRegularFile(path, O_RDWR, &fd);
    canWrite = err == noErr;
    // Only a refusal of write access falls through to reading, and only when writing was optional.
    // fd is then still -1, which starts the second opening below.
    if (err != noErr && (wantsWrite || (err != permErr && err != wPrErr))) return err;
  }
  if (fd < 0) {
    if (const OSErr err = OpenRegularFile(path, O_RDONLY, &fd)) return err;
  }
  SInt16 ref = NewRefNum();
  if (ref == 0) {
    close(fd);
    return tmfoErr;
  }
  Files()[ref] = OpenFile{fd, path, canWrite};
  *refNum = ref;
  return noErr;
}

OSErr PortFSOpenDescriptor(int fd, SInt16* refNum) {
  if (refNum) *refNum = 0;
  if (fd < 0 || !refNum) {
    if (fd >= 0) close(fd);
    return paramErr;
  }
  const SInt16 ref = NewRefNum();
  if (ref == 0) {
    close(fd);
    return tmfoErr;
  }
  // The access mode is a small value and not separate bits (O_RDONLY is 0), so it is masked and
  // compared.
  const int access = fcntl(fd, F_GETFL) & O_ACCMODE;
  // No path: no opening by name meets it.
  Files()[ref] = OpenFile{fd, std::string(), access == O_RDWR || access == O_WRONLY};
  *refNum = ref;
  return noErr;
}

OSErr PortFSRead(SInt16 refNum, long* count, void* buffer) {
  OpenFile* f = Find(refNum);
  if (!f) return rfNumErr;
  if (!count || *count < 0 || (*count > 0 && !buffer)) return paramErr;
  long want = *count, got = 0;
  // read may bring less than asked, so the loop goes on until the count is met or the end is
  // reached. Asking for 100 with 60 left sets *count to 60 and answers eofErr; asking for 0
  // answers noErr even at the end.
  while (got < want) {
    ssize_t n = read(f->fd, static_cast<char*>(buffer) + got, std::size_t(want - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *count = got;
      return ioErr;
    }
    if (n == 0) break;
    got += long(n);
  }
  *count = got;
  return got < want ? eofErr : noErr;
}

OSErr PortFSWrite(SInt16 refNum, long* count, const void* buffer) {
  OpenFile* f = Find(refNum);
  if (!f) return rfNumErr;
  if (!count || *count < 0 || (*count > 0 && !buffer)) return paramErr;
  if (!f->canWrite) {
    *count = 0;
    return wrPermErr;
  }
  long want = *count, done = 0;
  while (done < want) {
    ssize_t n = write(f->fd, static_cast<const char*>(buffer) + done, std::size_t(want - done));
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes ends as ioErr, since retrying could loop forever. *count tells how much
    // had gone out before the failure.
    if (n <= 0) {
      *count = done;
      return n < 0 ? ErrFromErrno(errno) : OSErr(ioErr);
    }
    done += long(n);
  }
  *count = done;
  return noErr;
}

OSErr PortFSClose(SInt16 refNum) {
  auto it = Files().find(refNum);
  if (it == Files().end()) return rfNumErr;
  int rc = close(it->second.fd);
  // Erased even when close fails: Linux has released the descriptor by then and may give its
  // number to another file.
  Files().erase(it);
  return rc == 0 ? noErr : ioErr;
}

int PortGetFileDescriptor(SInt16 refNum) {
  const OpenFile* f = Find(refNum);
  return f ? f->fd : -1;
}

OSErr PortGetEOF(SInt16 refNum, long* logicalEOF) {
  OpenFile* f = Find(refNum);
  if (!f) return rfNumErr;
  if (!logicalEOF) return paramErr;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return ioErr;
  *logicalEOF = long(st.st_size);
  return noErr;
}

OSErr PortSetEOF(SInt16 refNum, long logicalEOF) {
  OpenFile* f = Find(refNum);
  if (!f) return rfNumErr;
  if (logicalEOF < 0) return posErr;
  if (!f->canWrite) return wrPermErr;
  if (ftruncate(f->fd, off_t(logicalEOF)) != 0) return ErrFromErrno(errno);
  // ftruncate leaves the mark alone. With the mark at 500 and a cut to 200 it is moved to 200, so
  // that the next write leaves no gap of zeros.
  if (lseek(f->fd, 0, SEEK_CUR) > off_t(logicalEOF)) lseek(f->fd, off_t(logicalEOF), SEEK_SET);
  return noErr;
}

OSErr PortGetFPos(SInt16 refNum, long* position) {
  OpenFile* f = Find(refNum);
  if (!f) return rfNumErr;
  if (!position) return paramErr;
  off_t at = lseek(f->fd, 0, SEEK_CUR);
  if (at < 0) return ioErr;
  *position = long(at);
  return noErr;
}

OSErr PortSetFPos(SInt16 refNum, SInt16 posMode, long offset) {
  OpenFile* f = Find(refNum);
  if (!f) return rfNumErr;
  struct stat st;
  off_t mark = lseek(f->fd, 0, SEEK_CUR);
  if (fstat(f->fd, &st) != 0 || mark < 0) return ioErr;
  long long target;
  switch (posMode) {
    case fsAtMark: return noErr;
    case fsFromStart: target = offset; break;
    case fsFromLEOF: target = static_cast<long long>(st.st_size) + offset; break;
    case fsFromMark: target = static_cast<long long>(mark) + offset; break;
    default: return paramErr;
  }
  // A negative target leaves the mark where it was.
  if (target < 0) return posErr;
  // In a file of 100 bytes a target of 100 is allowed, as the end itself; 101 puts the mark at 100
  // and answers eofErr.
  if (target > static_cast<long long>(st.st_size)) {
    lseek(f->fd, 0, SEEK_END);
    return eofErr;
  }
  lseek(f->fd, off_t(target), SEEK_SET);
  return noErr;
}

OSErr PortFileParamCall(CatalogInfo* info, Boolean) {
  if (!info) return paramErr;
  std::string folder;
  if (info->index < 0) {
    if (OSErr err = ResolveFolder(info->vRefNum, info->dirID, &folder)) return err;
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return dirNFErr;
    // The root has no last path part to name it, so it answers with the volume's name.
    std::string mac = kVolumeName;
    if (folder != "/" && !NameFromDisk(folder.substr(folder.rfind('/') + 1), &mac)) return bdNamErr;
    return FillEntry(folder, mac, info);
  }
  if (info->index == 0) {
    std::string path;
    if (OSErr err = ResolvePath(info->vRefNum, info->dirID, info->name, &path)) return err;
    // The name is copied to a string first, because FillEntry writes the answer into the same
    // buffer.
    return FillEntry(path, PStrToStd(info->name), info);
  }
  if (OSErr err = ResolveFolder(info->vRefNum, info->dirID, &folder)) return err;
  std::vector<Entry> entries = ListFolder(folder);
  // Indexes count from 1: of three entries, 3 is the last and 4 gives fnfErr, which ends a
  // caller's walk through the folder.
  if (std::size_t(info->index) > entries.size()) return fnfErr;
  const Entry& e = entries[std::size_t(info->index - 1)];
  return FillEntry(folder == "/" ? "/" + e.disk : folder + "/" + e.disk, e.mac, info);
}

OSErr PortFileOp806(SInt16 refNum, SInt16 index, SInt16* vRefNum, SInt32* parID, StringPtr name) {
  if (index != 0) return paramErr;
  std::string path;
  // The test against 0 keeps an unset extra number from matching refNum 0. These numbers are tried
  // before the table, so the extra one wins over an open file with the same number.
  if (refNum == kApplicationRef || (refNum != 0 && refNum == gExtraApplicationRef)) {
    path = ProgramPath();
  } else if (const OpenFile* f = Find(refNum)) {
    path = f->path;
  } else {
    return rfNumErr;
  }
  FSSpec spec;
  if (!SpecFromPath(path, &spec)) return bdNamErr;
  if (vRefNum) *vRefNum = spec.vRefNum;
  if (parID) *parID = spec.parID;
  if (name) PStrCopy(name, spec.name, 63);
  return noErr;
}
