#include "SafeReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "FileOps.h"
#include "FilePaths.h"
#include "FileTypes.h"

namespace vlfiles {
namespace {

void SyncFolderOf(const std::string& path) {
  int fd = open(ParentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

}  // namespace

std::string RealTarget(const std::string& target) {
  struct stat st;
  if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
  std::error_code ec;
  std::filesystem::path real = std::filesystem::weakly_canonical(target, ec);
  return ec ? target : real.string();
}

OSErr ReplaceFile(const std::string& target, const std::function<OSErr(std::FILE*)>& writer) {
  if (target.empty() || !writer) return paramErr;
  const std::string real = RealTarget(target);
  struct stat original;
  const bool exists = stat(real.c_str(), &original) == 0;
  if (exists && S_ISDIR(original.st_mode)) return notAFileErr;

  TemporaryFile temp;
  if (const OSErr err = temp.Make(real)) return err;
  if (exists) fchmod(temp.Descriptor(), original.st_mode & 07777);
  // The stream writes through a descriptor of its own, so that its close is checked; the
  // temporary file's own descriptor keeps the lock until the name is gone. A writer that throws
  // leaves the stream to close and the temporary file to go.
  WriteStream stream(dup(temp.Descriptor()));
  if (!stream.File()) return memFullErr;
  const OSErr written = writer(stream.File());
  const OSErr closed = stream.Close();
  if (written != noErr) return written == ioErr && closed != noErr ? closed : written;
  if (closed != noErr) return closed;
  if (exists) CopyTypeAndCreator(real, temp.Path());
  return temp.Commit();
}

OSErr ReplaceWith(const std::string& target, const std::string& finished) {
  if (target.empty() || finished.empty()) return paramErr;
  std::string real = RealTarget(target);
  struct stat st;
  if (stat(finished.c_str(), &st) != 0) return ErrFromErrno(errno);
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return notAFileErr;
  }
  int fd = open(finished.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrFromErrno(errno);
  int rc = fsync(fd);
  int syncErr = errno;
  close(fd);
  errno = syncErr;
  if (rc != 0) return ErrFromErrno(syncErr);

  struct stat original;
  if (stat(real.c_str(), &original) == 0) {
    if (S_ISDIR(original.st_mode)) {
      errno = EISDIR;
      return notAFileErr;
    }
    chmod(finished.c_str(), original.st_mode & 07777);
  }
  // The resources go first: a file must not take its place without them. When the file cannot
  // follow, its resources go back where they were.
  const bool sidecar = stat(SidecarPath(finished).c_str(), &st) == 0;
  if (sidecar && std::rename(SidecarPath(finished).c_str(), SidecarPath(real).c_str()) != 0) return ErrFromErrno(errno);
  if (std::rename(finished.c_str(), real.c_str()) != 0) {
    const int renameErr = errno;
    if (sidecar) std::rename(SidecarPath(real).c_str(), SidecarPath(finished).c_str());
    errno = renameErr;
    return ErrFromErrno(renameErr);
  }
  SyncFolderOf(real);
  return noErr;
}

OSErr ReplaceFileBytes(const std::string& target, std::string_view bytes) {
  return ReplaceFile(target, [&](std::FILE* f) -> OSErr {
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return ioErr;
    return noErr;
  });
}

}  // namespace vlfiles
