/*
 * Finds the program's data, settings and system folders from the environment and the running
 * binary, and explains why a folder cannot be used. DataDir and ConfigDir build paths as text,
 * MakeFolders creates them, and CheckFolder walks a path to the name at fault.
 * PortFindSystemFolder turns a Mac folder type into such a path and returns its id from the folder
 * table.
 */
#include "Folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "FilePaths.h"

namespace fs = std::filesystem;

#ifndef VL_BUILD_DIR
#define VL_BUILD_DIR ""
#endif

namespace vlfiles {
namespace {

// Treats an unset variable and an empty one alike, so callers test only for empty.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// HOME wins; the user database is asked only when HOME gives nothing. The result is empty when
// neither knows a folder.
std::string HomeDir() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

}  // namespace

// The running binary does not change while it runs: it is looked up once.
std::string ExecutablePath() {
  // A failed lookup is kept as well, as an empty path, and the callers below test for that.
  static const std::string path = [] {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
  }();
  return path;
}

// The environment variable comes first, then the build tree, then the place beside the binary's
// folder: "/usr/bin/velmora" gives "/usr/share/velmora". The folder is not checked for existence.
std::string DataDir() {
  std::string env = Env("VELMORA_DATA_DIR");
  if (!env.empty()) return fs::absolute(env).lexically_normal().string();
  std::string exe = ExecutablePath();
  std::string build = VL_BUILD_DIR;
  // The slash is part of the comparison, so a binary in "/src/build2" is not taken for one in
  // "/src/build".
  if (!build.empty() && exe.compare(0, build.size() + 1, build + "/") == 0) return build + "/share/velmora";
  if (exe.empty()) return "share/velmora";
  return ParentFolder(ParentFolder(exe)) + "/share/velmora";
}

// Joins the data folder with the binary's own name; this is not where the binary lies, and no such
// file need exist.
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
  // The result is not checked: the path is returned even if the folder could not be made.
  if (create) MakeFolders(dir);
  return dir;
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Judged by what is there afterwards, not by the creation's error, so a folder that already
  // exists is a success.
  return fs::is_directory(folder, ec);
}

// Tests the whole path first and walks down from the root only if that fails. *at ends up as the
// path the fault belongs to, or the full path when there is none.
FolderFault CheckFolder(const std::string& folder, std::string* at) {
  const std::string full = NormalizedPath(folder);
  if (at) *at = full;
  // As the process's own opens will meet the folder: its effective user and capabilities.
  const auto closed = [](const std::string& path, int mode) {
    return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) != 0 && errno == EACCES;
  };
  struct stat st;
  if (stat(full.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) return FolderFault::kNotAFolder;
    if (closed(full, X_OK)) return FolderFault::kNoSearch;
    if (closed(full, W_OK)) return FolderFault::kNoWrite;
    // A disk mounted read-only takes no file, whoever asks.
    if (faccessat(AT_FDCWD, full.c_str(), W_OK, AT_EACCESS) != 0 && errno == EROFS) return FolderFault::kReadOnly;
    return FolderFault::kNone;
  }
  // errno is still that of the stat above; no other call may come between.
  if (errno == ELOOP) return FolderFault::kLinkLoop;
  if (errno == ENAMETOOLONG) return FolderFault::kPathTooLong;
  // Down the path from the root to the first name at fault.
  std::string way;
  // For "/a/b" this visits "/a" and then "/a/b"; from becomes 5, past the size of 4, and the loop
  // ends.
  for (std::size_t from = 1; from <= full.size();) {
    const std::size_t slash = std::min(full.find('/', from), full.size());
    way = full.substr(0, slash);
    from = slash + 1;
    if (at) *at = way;
    if (stat(way.c_str(), &st) != 0) {
      if (errno == ELOOP) return FolderFault::kLinkLoop;
      if (errno == ENAMETOOLONG) return FolderFault::kPathTooLong;
      if (errno == EACCES) {
        // EACCES from stat means a folder above could not be searched, so the parent is named, not
        // the entry.
        if (at) *at = ParentFolder(way);
        return FolderFault::kNoSearch;
      }
      return FolderFault::kMissing;
    }
    if (!S_ISDIR(st.st_mode)) return FolderFault::kNotAFolder;
    if (closed(way, X_OK)) return FolderFault::kNoSearch;
  }
  // Reached when the walk met no fault although the first stat failed, as when the folder appeared
  // in between.
  if (at) *at = full;
  return FolderFault::kMissing;
}

}  // namespace vlfiles

// The volume argument is ignored. Unknown folder types, and folders that neither exist nor get
// created, give fnfErr; both outputs may be null and are written only on success.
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
      // A relative TMPDIR is passed over, as its meaning would change with the current directory.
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
