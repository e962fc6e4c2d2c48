#include "Folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>

#include "FilePaths.h"

namespace fs = std::filesystem;

#ifndef VL_BUILD_DIR
#define VL_BUILD_DIR ""
#endif

namespace vlfiles {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string HomeDir() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

UInt32 NextSerial() {
  static UInt32 serial = UInt32(std::time(nullptr)) ^ (UInt32(getpid()) << 16);
  return ++serial;
}

// Names tried before a search for a free one gives up: a folder of real files never has that
// many taken in a row.
constexpr int kNameTries = 10000;
// A temporary file written to less than this long ago may be one whose writer has not locked it
// yet (it locks it right after making it): it is never taken for stale.
constexpr std::time_t kStaleAfterSeconds = 60;

// The first of the names name(serial) gives that names nothing on the disk, in *path; 0, or the
// errno that ended the search. Only a name something already has is passed over: any other answer
// than "no such file" (a folder that is a file or cannot be looked into, links in a loop, a path
// too long) would come again for every name, and a run of taken names ends the search too.
int FindFreeName(const std::function<std::string(UInt32)>& name, std::string* path) {
  for (int tries = 0; tries < kNameTries; ++tries) {
    *path = name(NextSerial());
    struct stat st;
    if (lstat(path->c_str(), &st) == 0) continue;
    return errno == ENOENT ? 0 : errno;
  }
  return EEXIST;
}

// The leaf of a temporary file's name after its dot: the target's name, cut on a character to
// leave room for the suffix within the file system's name limit.
std::string TemporaryStem(const std::string& target) {
  const std::string leaf = LeafName(target);
  std::size_t keep = std::min<std::size_t>(leaf.size(), 100);
  while (keep > 0 && keep < leaf.size() && (static_cast<unsigned char>(leaf[keep]) & 0xC0) == 0x80) --keep;
  return ParentFolder(target) + "/." + leaf.substr(0, keep) + ".tmp-";
}

// This machine's host name as a part of a file name: letters, digits, dots, dashes and
// underscores, the rest as underscores.
const std::string& HostTag() {
  static const std::string tag = [] {
    char name[256] = {};
    std::string made = gethostname(name, sizeof name - 1) == 0 ? name : "";
    if (made.size() > 64) made.resize(64);
    for (char& c : made)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') c = '_';
    return made.empty() ? std::string("host") : made;
  }();
  return tag;
}

// The process number of "PID-N" (decimal digits both), or 0 when the text is not of that form.
pid_t ProcessOfSuffix(std::string_view suffix) {
  const std::size_t dash = suffix.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == suffix.size() || dash > 9) return 0;
  const auto digits = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(suffix.substr(0, dash)) || !digits(suffix.substr(dash + 1)) || suffix.size() - dash - 1 > 10) return 0;
  return pid_t(std::stol(std::string(suffix.substr(0, dash))));
}

// A process runs by that number here (one that may not be signalled runs too).
bool ProcessRuns(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

// The file at path when it is a stale temporary file: a plain file not written lately that
// nobody holds locked. It is removed while this process holds the lock, and only when the name
// still names the file that was locked.
bool RemoveIfStale(const std::string& path, std::time_t now) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat held, named;
  bool removed = false;
  if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && now - held.st_mtime >= kStaleAfterSeconds &&
      flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
      named.st_ino == held.st_ino)
    removed = unlink(path.c_str()) == 0;
  close(fd);
  return removed;
}

}  // namespace

// The running binary does not change while it runs: it is looked up once.
std::string ExecutablePath() {
  static const std::string path = [] {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
  }();
  return path;
}

std::string DataDir() {
  std::string env = Env("VELMORA_DATA_DIR");
  if (!env.empty()) return fs::absolute(env).lexically_normal().string();
  std::string exe = ExecutablePath();
  std::string build = VL_BUILD_DIR;
  if (!build.empty() && exe.compare(0, build.size() + 1, build + "/") == 0) return build + "/share/velmora";
  if (exe.empty()) return "share/velmora";
  return ParentFolder(ParentFolder(exe)) + "/share/velmora";
}

std::string ProgramPath() {
  std::string exe = ExecutablePath();
  return DataDir() + "/" + (exe.empty() ? std::string("velmora") : LeafName(exe));
}

std::string ConfigDir(bool create) {
  std::string base = Env("XDG_CONFIG_HOME");
  // Relative values are to be ignored.
  if (base.empty() || base[0] != '/') {
    std::string home = HomeDir();
    if (home.empty()) return {};
    base = home + "/.config";
  }
  std::string dir = base + "/velmora";
  if (create) MakeFolders(dir);
  return dir;
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  fs::create_directories(folder, ec);
  return fs::is_directory(folder, ec);
}

int CreateTemporaryBeside(const std::string& target, std::string* path) {
  const std::string stem = TemporaryStem(target) + HostTag() + "-" + std::to_string(getpid()) + "-";
  for (int tries = 0; tries < kNameTries; ++tries) {
    if (const int err = FindFreeName([&](UInt32 n) { return stem + std::to_string(n); }, path)) {
      errno = err;
      return -1;
    }
    const int fd = open(path->c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;  // made by another process since the look
    // A file system without locks leaves the file unlocked: the cleaner cannot lock it either.
    if (fd >= 0) flock(fd, LOCK_EX | LOCK_NB);
    return fd;
  }
  errno = EEXIST;
  return -1;
}

int RemoveStaleTemporaries(const std::string& target) {
  const std::string stem = TemporaryStem(target);
  const std::string folder = ParentFolder(stem);
  const std::string prefix = LeafName(stem) + HostTag() + "-";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  const std::time_t now = std::time(nullptr);
  int removed = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    const pid_t pid = name.starts_with(prefix) ? ProcessOfSuffix(name.substr(prefix.size())) : 0;
    if (pid == 0 || ProcessRuns(pid)) continue;
    if (RemoveIfStale(folder + "/" + std::string(name), now)) ++removed;
  }
  closedir(dir);
  return removed;
}

OSErr TemporaryNumber(SInt16 vRefNum, SInt32 dirID, std::string_view prefix, UInt32* number) {
  if (!number) return paramErr;
  std::string folder, disk;
  if (OSErr err = ResolveFolder(vRefNum, dirID, &folder)) return err;
  if (!NameToDisk(std::string(prefix) + "0", &disk)) return bdNamErr;
  if (folder != "/") folder += "/";
  UInt32 found = 0;
  std::string path;
  const int err = FindFreeName(
      [&](UInt32 n) {
        found = n;
        NameToDisk(std::string(prefix) + std::to_string(n), &disk);
        return folder + disk;
      },
      &path);
  if (err == EEXIST) return dupFNErr;
  if (err != 0) return ErrFromErrno(err);
  *number = found;
  return noErr;
}

FolderFault CheckFolder(const std::string& folder, std::string* at) {
  const std::string full = NormalizedPath(folder);
  if (at) *at = full;
  const auto closed = [](const std::string& path, int mode) { return access(path.c_str(), mode) != 0 && errno == EACCES; };
  struct stat st;
  if (stat(full.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) return FolderFault::kNotAFolder;
    if (closed(full, X_OK)) return FolderFault::kNoSearch;
    if (closed(full, W_OK)) return FolderFault::kNoWrite;
    return FolderFault::kNone;
  }
  if (errno == ELOOP) return FolderFault::kLinkLoop;
  if (errno == ENAMETOOLONG) return FolderFault::kPathTooLong;
  // Down the path from the root to the first name at fault.
  std::string way;
  for (std::size_t from = 1; from <= full.size();) {
    const std::size_t slash = std::min(full.find('/', from), full.size());
    way = full.substr(0, slash);
    from = slash + 1;
    if (at) *at = way;
    if (stat(way.c_str(), &st) != 0) {
      if (errno == ELOOP) return FolderFault::kLinkLoop;
      if (errno == ENAMETOOLONG) return FolderFault::kPathTooLong;
      if (errno == EACCES) {
        if (at) *at = ParentFolder(way);
        return FolderFault::kNoSearch;
      }
      return FolderFault::kMissing;
    }
    if (!S_ISDIR(st.st_mode)) return FolderFault::kNotAFolder;
    if (closed(way, X_OK)) return FolderFault::kNoSearch;
  }
  if (at) *at = full;
  return FolderFault::kMissing;
}

}  // namespace vlfiles

OSErr PortFindSystemFolder(SInt16, OSType folderType, Boolean create, SInt16* foundVRefNum, SInt32* foundDirID) {
  using namespace vlfiles;
  std::string folder;
  switch (folderType) {
    case kExtensionFolderType:
    case kPreferencesFolderType: {
      folder = ConfigDir();
      if (folder.empty()) return fnfErr;
      if (folderType == kExtensionFolderType) folder += "/Extensions";
      break;
    }
    case kTemporaryFolderType: {
      folder = Env("TMPDIR");
      if (folder.empty() || folder[0] != '/') folder = "/tmp";
      break;
    }
    default: return fnfErr;
  }
  std::error_code ec;
  if (!fs::is_directory(folder, ec) && !(create && MakeFolders(folder))) return fnfErr;
  if (foundVRefNum) *foundVRefNum = kVolumeRef;
  if (foundDirID) *foundDirID = FolderIdForPath(folder);
  return noErr;
}
