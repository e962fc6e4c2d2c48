#include "SaveTarget.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "FileOps.h"
#include "FilePaths.h"
#include "Refusal.h"

namespace vlfiles {
namespace {

// Whether the system's protection of links would refuse to follow a link with this owner in a
// folder of this status: a sticky folder others may write in, a link of neither the user nor the
// folder's owner.
bool LinkRefused(const struct stat& link, const struct stat& folder) {
  const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return shared && link.st_uid != geteuid() && link.st_uid != folder.st_uid;
}

// The path of an open folder as the system names it; empty when it cannot say.
std::string PathOfFolder(int folder) {
  char buffer[4096];
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(folder)).c_str(), buffer, sizeof buffer);
  if (n <= 0 || std::size_t(n) >= sizeof buffer || buffer[0] != '/') return {};
  return std::string(buffer, std::size_t(n));
}

// Opens the folder at path (relative to `at`) for the *at calls; the system follows the links on
// the way. A missing name, or one that is no folder, is a missing folder.
int OpenFolder(int at, const std::string& path, OSErr* err) {
  const int fd = openat(at, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int why = errno;
    *err = why == ENOENT || why == ENOTDIR ? OSErr(dirNFErr) : ErrFromErrno(why);
    errno = why;
  }
  return fd;
}

// A name that can only name a folder ("", ".", "..").
bool NamesAFolder(const std::string& name) { return name.empty() || name == "." || name == ".."; }

// Fails with the error and errno, keeping errno through the clean-up.
OSErr Failed(OSErr err, int why) {
  errno = why;
  return err;
}

// Gives an open file the mode and, where the user may set it, the group (gid -1: none). A group
// the user may not give leaves the file's own: the save does not fail for it.
void TakeMode(int fd, mode_t mode, gid_t group) {
  struct stat st;
  if (group != gid_t(-1) && fstat(fd, &st) == 0 && st.st_gid != group) (void)!fchown(fd, uid_t(-1), group);
  // After the group: a change of group may clear the set-id bits.
  (void)!fchmod(fd, mode);
}

}  // namespace

mode_t CreationMode() {
  // The umask as the system keeps it for the process: asking umask() itself would change it for
  // a moment, under every other thread.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) != 0) continue;
    try {
      return mode_t(0666 & ~std::stoul(line.substr(6), nullptr, 8));
    } catch (...) {
      break;
    }
  }
  const mode_t mask = umask(022);
  umask(mask);
  return 0666 & ~mask;
}

SaveTarget::~SaveTarget() { Release(); }

void SaveTarget::Release() {
  if (folder_ >= 0) close(folder_);
  folder_ = -1;
  name_.clear();
  folderPath_.clear();
  existed_ = false;
}

std::string SaveTarget::PathOf(const std::string& name) const {
  return folderPath_ == "/" ? "/" + name : folderPath_ + "/" + name;
}

OSErr SaveTarget::Resolve(const std::string& path) {
  Release();
  if (path.empty()) return Failed(paramErr, EINVAL);
  OSErr err = noErr;
  std::string folderPath = ParentFolder(path);
  std::string name = LeafName(path);
  int folder = OpenFolder(AT_FDCWD, folderPath, &err);
  if (folder < 0) return err;
  const auto fail = [&](OSErr failure, int why) {
    close(folder);
    return Failed(failure, why);
  };
  for (int links = 0;; ++links) {
    if (NamesAFolder(name)) return fail(notAFileErr, EISDIR);
    struct stat st;
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // Nothing there yet: a new file of that name.
      if (errno == ENOENT) break;
      return fail(ErrFromErrno(errno), errno);
    }
    if (S_ISDIR(st.st_mode)) return fail(notAFileErr, EISDIR);
    if (!S_ISLNK(st.st_mode) && !S_ISREG(st.st_mode)) {
      // A named pipe, device or socket is not written over: the save would take its place (a
      // device node among them), or reading it for its type could act on it.
      vlcore::NoteRefusal(NotAFileReason(KindOfMode(st.st_mode)));
      return fail(notAFileErr, ENXIO);
    }
    if (!S_ISLNK(st.st_mode)) {
      existed_ = true;
      found_ = st;
      break;
    }
    if (links == kMostLinksFollowed) return fail(ioErr, ELOOP);
    struct stat holder;
    if (fstat(folder, &holder) != 0) return fail(ErrFromErrno(errno), errno);
    if (LinkRefused(st, holder)) {
      vlcore::NoteRefusal("a symbolic link another user made in a sticky folder others may write in is not followed");
      return fail(kLinkNotFollowedErr, EACCES);
    }
    char text[4096];
    const ssize_t n = readlinkat(folder, name.c_str(), text, sizeof text);
    if (n < 0) return fail(ErrFromErrno(errno), errno);
    if (std::size_t(n) >= sizeof text) return fail(bdNamErr, ENAMETOOLONG);
    const std::string led(text, std::size_t(n));
    // The link's text names the file from the link's own folder, as the system reads it.
    const std::string ledFolder = led.find('/') == std::string::npos ? std::string(".") : ParentFolder(led);
    const int next = OpenFolder(folder, ledFolder, &err);
    if (next < 0) return fail(err, errno);
    close(folder);
    folder = next;
    name = LeafName(led);
    const std::string named = PathOfFolder(folder);
    if (!named.empty())
      folderPath = named;
    else
      folderPath = NormalizedPath(ledFolder[0] == '/' ? ledFolder : folderPath + "/" + ledFolder);
  }
  folder_ = folder;
  name_ = name;
  folderPath_ = folderPath;
  return noErr;
}

void SaveTarget::ModeForReplacement(mode_t* mode, gid_t* group) const {
  // The file there now only when it is the one found when resolving (its owner may have changed
  // its mode since): a file put there since by someone else gives nothing.
  struct stat now;
  const struct stat* from = nullptr;
  if (existed_ && S_ISREG(found_.st_mode)) {
    from = &found_;
    if (fstatat(folder_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == found_.st_dev &&
        now.st_ino == found_.st_ino)
      from = &now;
  }
  // A file's resources are as private as the file: a new sidecar takes its file's mode.
  struct stat owner;
  if (!from && name_.rfind("._", 0) == 0 && name_.size() > 2 &&
      fstatat(folder_, name_.c_str() + 2, &owner, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(owner.st_mode))
    from = &owner;
  *mode = from ? from->st_mode & 07777 : CreationMode();
  *group = from ? from->st_gid : gid_t(-1);
}

OSErr SaveTarget::Replace(int fromFolder, const std::string& fromName, int fd) const {
  if (!IsResolved() || fd < 0 || fromName.empty()) return Failed(paramErr, EINVAL);
  if (fsync(fd) != 0) return Failed(ErrFromErrno(errno), errno);
  mode_t mode = 0;
  gid_t group = gid_t(-1);
  ModeForReplacement(&mode, &group);
  TakeMode(fd, mode, group);
  // The resources go first: a file must not take its place without them. They are as private
  // as the file. When the file cannot follow, its resources go back where they were.
  const std::string fromSidecar = SidecarPath(fromName);
  const std::string toSidecar = SidecarPath(name_);
  struct stat st;
  const bool sidecar = fstatat(fromFolder, fromSidecar.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (sidecar && S_ISREG(st.st_mode)) {
    const int resources = openat(fromFolder, fromSidecar.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (resources >= 0) {
      TakeMode(resources, mode, group);
      close(resources);
    }
  }
  if (sidecar && renameat(fromFolder, fromSidecar.c_str(), folder_, toSidecar.c_str()) != 0)
    return Failed(ErrFromErrno(errno), errno);
  if (renameat(fromFolder, fromName.c_str(), folder_, name_.c_str()) != 0) {
    const int why = errno;
    if (sidecar) renameat(folder_, toSidecar.c_str(), fromFolder, fromSidecar.c_str());
    return Failed(ErrFromErrno(why), why);
  }
  // The rename is on the disk only once the folder is.
  const int synced = openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (synced >= 0) {
    fsync(synced);
    close(synced);
  }
  return noErr;
}

}  // namespace vlfiles
