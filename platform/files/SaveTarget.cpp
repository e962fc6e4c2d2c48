#include "SaveTarget.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "FileOps.h"
#include "FilePaths.h"
#include "FileTypes.h"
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

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The path of an open folder as the system names it; empty when it cannot say.
std::string PathOfFolder(int folder) {
  char buffer[4096];
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(folder)).c_str(), buffer, sizeof buffer);
  if (n <= 0 || std::size_t(n) >= sizeof buffer || buffer[0] != '/') return {};
  return std::string(buffer, std::size_t(n));
}

// The path of a name in a folder.
std::string Joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// A name that can only name a folder ("", ".", "..").
bool NamesAFolder(const std::string& name) { return name.empty() || name == "." || name == ".."; }

// Fails with the error and errno, keeping errno through the clean-up.
OSErr Failed(OSErr err, int why) {
  errno = why;
  return err;
}

// A folder's failure to open: a missing name, or one that is no folder, is a missing folder. errno
// stays the system's.
OSErr FolderErr(int why) {
  errno = why;
  return why == ENOENT || why == ENOTDIR ? OSErr(dirNFErr) : ErrFromErrno(why);
}

// Closes a descriptor this code holds (AT_FDCWD and -1 are none).
void CloseHeld(int fd) {
  if (fd >= 0) close(fd);
}

// The link at name in folder, opened without following it, as the system's protection of links
// judges it: its text when it may be followed; kLinkNotFollowedErr with *refused its path when
// not; ioErr (ELOOP) past kMostLinksFollowed links in all.
OSErr FollowedLink(int folder, const std::string& name, int link, const struct stat& st, int* links,
                   std::string* refused, std::string* text) {
  if (++*links > kMostLinksFollowed) return Failed(ioErr, ELOOP);
  struct stat holder;
  if (fstat(folder, &holder) != 0) return Failed(ErrFromErrno(errno), errno);
  if (LinkRefused(st, holder)) {
    const std::string where = PathOfFolder(folder);
    *refused = (where == "/" ? "" : where) + "/" + name;
    vlcore::NoteRefusal("a symbolic link another user made in a sticky folder others may write in is not followed");
    return Failed(kLinkNotFollowedErr, EACCES);
  }
  char buffer[4096];
  const ssize_t n = readlinkat(link, "", buffer, sizeof buffer);
  if (n < 0) return Failed(ErrFromErrno(errno), errno);
  if (std::size_t(n) >= sizeof buffer) return Failed(bdNamErr, ENAMETOOLONG);
  text->assign(buffer, std::size_t(n));
  return noErr;
}

// Opens the folder at path (relative to `at`) for the *at calls, one name at a time: a folder is
// opened without following a link, and a link on the way is followed only as FollowedLink judges
// it, so that no link is followed that a save would refuse at its name. A missing name, or one
// that is no folder, is a missing folder.
int OpenFolder(int at, const std::string& path, int* links, std::string* refused, OSErr* err) {
  std::vector<std::string> pending;  // the names left, the next one last
  const auto take = [&pending](const std::string& text) {
    std::vector<std::string> names;
    for (std::size_t from = 0; from <= text.size();) {
      const std::size_t slash = std::min(text.find('/', from), text.size());
      if (slash > from && text.compare(from, slash - from, ".") != 0) names.push_back(text.substr(from, slash - from));
      from = slash + 1;
    }
    pending.insert(pending.end(), names.rbegin(), names.rend());
  };
  const auto open = [](int from, const std::string& text) {
    return openat(from, text[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  };
  int folder = open(at, path.empty() ? std::string(".") : path);
  take(path);
  while (folder >= 0 && !pending.empty()) {
    const std::string name = pending.back();
    pending.pop_back();
    const int next = openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (next < 0 || fstat(next, &st) != 0) {
      const int why = errno;
      CloseHeld(next);
      close(folder);
      *err = FolderErr(why);
      return -1;
    }
    if (S_ISDIR(st.st_mode)) {
      close(folder);
      folder = next;
      continue;
    }
    std::string text;
    const OSErr judged = S_ISLNK(st.st_mode) ? FollowedLink(folder, name, next, st, links, refused, &text)
                                              : Failed(dirNFErr, ENOTDIR);
    const int why = errno;
    close(next);
    if (judged != noErr) {
      close(folder);
      *err = judged;
      errno = why;
      return -1;
    }
    // The link's text names its file from the link's own folder, as the system reads it.
    if (!text.empty() && text[0] == '/') {
      close(folder);
      folder = open(AT_FDCWD, text);
    }
    take(text);
  }
  if (folder < 0) *err = FolderErr(errno);
  return folder;
}

// Gives an open file the mode and, where the user may set it, the group (gid -1: none). A group
// the user may not give leaves the file's own: the save does not fail for it.
void TakeMode(int fd, mode_t mode, gid_t group) {
  struct stat st;
  if (group != gid_t(-1) && fstat(fd, &st) == 0 && st.st_gid != group) (void)!fchown(fd, uid_t(-1), group);
  (void)!fchmod(fd, mode);
}

// Whether the name is the file.
bool Still(int folder, const std::string& name, const struct stat& file) {
  struct stat now;
  return fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, file);
}

// Removes the name while it still is that file.
void RemoveIfStill(int folder, const std::string& name, const struct stat& file) {
  if (Still(folder, name, file)) unlinkat(folder, name.c_str(), 0);
}

std::function<int(const std::string&, const std::string&)> gRenameStep;
bool gNoRenameFlags = false;

// Changes a name as renameat2 does with the flags (renameat without), unless the test hook
// refuses it: 0, else the system's error (errno too). Made a disk that takes no flags (test
// hook), any flag is refused with EINVAL, as such a disk refuses it.
int RenameAt(int fromFolder, const std::string& from, int toFolder, const std::string& to, unsigned flags = 0) {
  int failed = gRenameStep ? gRenameStep(from, to) : 0;
  if (failed == 0 && flags != 0 && gNoRenameFlags) failed = EINVAL;
  if (failed == 0) {
    const int done = flags != 0 ? renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), flags)
                                : renameat(fromFolder, from.c_str(), toFolder, to.c_str());
    failed = done == 0 ? 0 : errno;
  }
  if (failed != 0) errno = failed;
  return failed;
}

// Whether renameat2 refused its flags: a file system that takes neither (some network and
// user-space ones).
bool FlagsRefused(int why) { return why == EINVAL || why == ENOSYS; }

// The disks (by device) whose file system refused to exchange names: a writing there goes
// straight to a plain rename, without moving the file written to a kept name first for an
// exchange that cannot come.
struct NoExchange {
  std::mutex lock;
  std::set<dev_t> disks;
};
NoExchange& DisksWithoutExchange() {
  static NoExchange known;
  return known;
}
bool ExchangesNames(dev_t disk) {
  const std::lock_guard<std::mutex> held(DisksWithoutExchange().lock);
  return !DisksWithoutExchange().disks.contains(disk);
}

// Renames without replacing a file at `to`: EEXIST when there is one. Where the file system
// cannot promise that in one step, a name found free is taken.
int RenameToFree(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
  const int failed = RenameAt(fromFolder, from, toFolder, to, RENAME_NOREPLACE);
  if (!FlagsRefused(failed)) return failed;
  struct stat st;
  if (fstatat(toFolder, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return errno = EEXIST;
  return RenameAt(fromFolder, from, toFolder, to);
}

// Swaps the files of two names on one disk in one step: 0, else the system's error (FlagsRefused
// where the file system cannot), both names as they were.
int ExchangeNames(int aFolder, const std::string& a, int bFolder, const std::string& b) {
  return RenameAt(aFolder, a, bFolder, b, RENAME_EXCHANGE);
}

// Renames `from` over the file at `to`, which right before must still be `looked` (else EEXIST,
// nothing done): where names cannot be exchanged, the one step that leaves a whole file at `to`
// throughout. Only a file put at `to` within that instant is replaced unseen.
int RenameOver(int fromFolder, const std::string& from, int toFolder, const std::string& to,
               const struct stat& looked) {
  if (!Still(toFolder, to, looked)) return errno = EEXIST;
  return RenameAt(fromFolder, from, toFolder, to);
}

// Names tried in order for a kept file ("NAME.old" ... "NAME.old-100"), and after them names of
// a number drawn at random, which nobody can have taken beforehand to leave a kept file none.
constexpr int kKeptNameTries = 100;
constexpr int kDrawnKeptNameTries = 20;

// The number of the `n`th name tried for a kept file.
int KeptNumber(int n) {
  if (n <= kKeptNameTries) return n;
  static std::mt19937 drawn{std::random_device{}()};
  return kKeptNameTries + 1 + int(drawn() % 900000000u);
}

// The first kept number whose names are free for the file and for its resources both, so that
// the two are kept under one name ("NAME.old-2" and "._NAME.old-2"); 0 when none is.
int FreeKeptNumber(int folder, const std::string& name) {
  struct stat st;
  for (int n = 1; n <= kKeptNameTries + kDrawnKeptNameTries; ++n) {
    const int number = KeptNumber(n);
    if (fstatat(folder, KeptName(name, number).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
        fstatat(folder, KeptName(SidecarPath(name), number).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return number;
  }
  return 0;
}

// Gives the file at `name` the second name `other`, so that it stays whatever takes `name`:
// true, else false (errno) when the disk gives none or the name is taken.
bool SecondName(int folder, const std::string& name, int otherFolder, const std::string& other) {
  int failed = gRenameStep ? gRenameStep(name, other) : 0;
  if (failed == 0) failed = linkat(folder, name.c_str(), otherFolder, other.c_str(), 0) == 0 ? 0 : errno;
  errno = failed;
  return failed == 0;
}

// The first of the kept names beside `to` (KeptName, `first` tried first when given) that
// take(name) takes: 0 for taken, EEXIST for a name not free, else an error that ends the search.
// That name, or empty (errno) when none was taken.
std::string FirstKeptName(const std::string& to, const std::string& first,
                          const std::function<int(const std::string&)>& take) {
  for (int n = first.empty() ? 1 : 0; n <= kKeptNameTries + kDrawnKeptNameTries; ++n) {
    const std::string kept = n == 0 ? first : KeptName(to, KeptNumber(n));
    const int failed = take(kept);
    if (failed == 0) return kept;
    if (failed != EEXIST) {
      errno = failed;
      return {};
    }
  }
  errno = EEXIST;
  return {};
}

// Moves the file at `from` on to a name of its own beside `to` (FirstKeptName), one free until
// then, which no writing removes: that name, or empty (errno) when it cannot be moved.
std::string MoveAside(int fromFolder, const std::string& from, int toFolder, const std::string& to,
                      const std::string& first = {}) {
  return FirstKeptName(to, first,
                       [&](const std::string& kept) { return RenameToFree(fromFolder, from, toFolder, kept); });
}

// Writes a copy of the open file `in` (of status st) into the new file `out`: its bytes, mode,
// type and creator and times, flushed to the disk. 0, else the system's error.
int CopyFile(int in, const struct stat& st, int out) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t written = write(out, buffer + done, std::size_t(n - done));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return written < 0 ? errno : EIO;
      done += written;
    }
  }
  CopyTypeAndCreator(in, out);
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (fchmod(out, st.st_mode & 0777) != 0 || futimens(out, times) != 0 || fsync(out) != 0) return errno;
  return 0;
}

// Keeps a copy of the file at `name` (still `looked`, else EEXIST) beside it under a kept name
// (FirstKeptName, `first` tried first), new: what a replacement keeps for a put-back where the
// disk can neither give the file a second name nor exchange it. That name with *copy the copy;
// else empty (errno), no copy left.
std::string CopyAside(int folder, const std::string& name, const std::string& first, const struct stat& looked,
                      struct stat* copy) {
  const int in = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (in < 0) return {};
  struct stat st;
  if (fstat(in, &st) != 0 || !SameFile(st, looked) || !S_ISREG(st.st_mode)) {
    close(in);
    errno = EEXIST;
    return {};
  }
  const std::string kept = FirstKeptName(name, first, [&](const std::string& candidate) {
    const int out = openat(folder, candidate.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) return errno;
    const int failed = fstat(out, copy) != 0 ? errno : CopyFile(in, st, out);
    close(out);
    if (failed != 0) RemoveIfStill(folder, candidate, *copy);
    // Only a name already taken sends the copy on to the next one.
    return failed == EEXIST ? EIO : failed;
  });
  const int why = errno;
  close(in);
  errno = why;
  return kept;
}

constexpr char kKeptMark[] = "user.velmora.kept";

// Marks the file at the name as kept (IsMarkedKept): a file the folder lets no name change leave
// at a temporary file's name. False where the file system keeps no such mark or the user may not
// set it (another user's file).
bool MarkKept(int folder, const std::string& name) {
  const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool marked = fsetxattr(fd, kKeptMark, "1", 1, 0) == 0;
  close(fd);
  return marked;
}

// The descriptor held again (AT_FDCWD stays itself).
int Held(int fd) { return fd == AT_FDCWD ? fd : fcntl(fd, F_DUPFD_CLOEXEC, 0); }

// Notes that the file written no longer is at its name: ESTALE.
int NoLongerWritten() {
  vlcore::NoteRefusal("the temporary file's name no longer names the file written");
  return errno = ESTALE;
}

// Puts the finished file `file`, at from, in the place of the file `looked` at `to`, which
// `move` notes (with its second name as move.keptAs where it was given one). The file that comes
// out of an exchange is looked at, and exchanged back when it is not the one looked at (EEXIST).
// Without a second name, the finished file goes on to the kept name first and is exchanged from
// there, so that the replaced file comes out at a name of its own, never at a temporary file's,
// which a later writing would remove. Where the file system cannot exchange names, the finished
// file is renamed over the one looked at (RenameOver), and a replaced file to `keep` for a
// put-back is kept by its second name, else as a copy (CopyAside): the name holds a whole file
// throughout. 0, *stuck set where what came out could not go back (it waits where move says);
// else the error, nothing moved.
int PutInPlace(Replacement::Move& move, const struct stat& looked, int fromFolder, const std::string& from,
               const struct stat& file, int toFolder, const std::string& to, const std::string& kept, bool keep,
               int* stuck) {
  if (keep && move.keptAs.empty() && kept.empty()) return errno = EEXIST;
  const bool exchanging = ExchangesNames(looked.st_dev);
  const bool waits = exchanging && move.keptAs.empty() && !kept.empty();
  // Where the finished file waits, when it does; no name is copied once the second name stands.
  std::string aside;
  int sourceFolder = fromFolder;
  if (waits) {
    aside = MoveAside(fromFolder, from, toFolder, to, kept);
    if (aside.empty()) return errno;
    sourceFolder = toFolder;
  }
  const std::string& source = waits ? aside : from;
  // Back at its own name when it cannot take the target's; where the folder lets it go back no
  // more, it goes, not to stand at a kept name as if it were the old file (the writing is
  // refused, and nothing of it stays).
  const auto back = [&](int why) {
    if (waits && RenameToFree(toFolder, source, fromFolder, from) != 0) RemoveIfStill(toFolder, source, file);
    return errno = why;
  };
  if (waits && !Still(toFolder, source, file)) return back(NoLongerWritten());
  const int exchanged = exchanging ? ExchangeNames(sourceFolder, source, toFolder, to) : EINVAL;
  if (exchanged == 0) {
    struct stat out {};
    const bool right = fstatat(sourceFolder, source.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(out, looked) &&
                       (out.st_mode & S_IFMT) == (looked.st_mode & S_IFMT);
    // From the exchange on nothing may fail for memory: the names move, never copy.
    if (right && waits) {
      move.keptAs = std::move(aside);
    } else if (right) {
      // Kept under its second name (or not to be kept): the first one is the temporary file's now.
      RemoveIfStill(fromFolder, from, looked);
    } else if (ExchangeNames(sourceFolder, source, toFolder, to) == 0) {
      return back(EEXIST);
    } else {
      vlcore::NoteRefusal("another file was put at the name while the file was written");
      if (!move.keptAs.empty()) RemoveIfStill(toFolder, move.keptAs, move.replaced);
      if (waits)
        move.keptAs = std::move(aside);
      else
        move.keptAs.clear();
      move.exchanged = !waits;
      move.replaced = out;
      *stuck = EEXIST;
    }
    return 0;
  }
  if (!FlagsRefused(exchanged)) return back(exchanged);
  if (exchanging) {
    const std::lock_guard<std::mutex> held(DisksWithoutExchange().lock);
    DisksWithoutExchange().disks.insert(looked.st_dev);
  }
  if (waits && RenameToFree(toFolder, source, fromFolder, from) != 0) return back(errno);
  if (keep && move.keptAs.empty()) {
    move.keptAs = CopyAside(toFolder, to, kept, looked, &move.replaced);
    if (move.keptAs.empty()) return errno;
  }
  // The copy may have taken a while: the file written is looked at again.
  if (!Still(fromFolder, from, file)) return NoLongerWritten();
  return RenameOver(fromFolder, from, toFolder, to, looked);
}

// Moves the finished file `file`, at from, into to's place and notes the move. A rename destroys
// nothing it did not look at: a new name is taken only while it is free (EEXIST when a file was
// put there since the look), and a file at the name is put in place as PutInPlace says. The file
// replaced is kept under `kept` (KeptName) first, a second name given before the last look, so
// that nothing slow stands between that look and the rename; where the disk gives no second
// name, PutInPlace brings it to `kept` (or a later kept name) by the exchange itself. `keep`:
// the replaced file must stay for a put-back (a set's, or resources a file follows), which a disk
// that neither gives a second name nor exchanges keeps as a copy. Right before the rename from
// must be `file` (else ESTALE) and right after it `to` must be (else ESTALE, the move noted, for
// PutBack). 0 or the system's error, nothing moved unless noted. A folder at `to` is not taken
// (EISDIR).
int MoveInto(int fromFolder, const std::string& from, const struct stat& file, int toFolder, const std::string& to,
             const std::string& kept, bool keep, std::vector<Replacement::Move>* moves) {
  // What the move notes is made before anything is moved: from the second name on, nothing left
  // to do (the rename, the file's mode, the old file's removal) may fail for memory, or the
  // writing would be refused with the old file kept beside it, or the new one in place still
  // private.
  moves->reserve(moves->size() + 1);
  Replacement::Move move;
  move.from = from;
  move.to = to;
  std::string keptName = kept;
  move.replacing = fstatat(toFolder, to.c_str(), &move.replaced, AT_SYMLINK_NOFOLLOW) == 0;
  if (move.replacing && S_ISDIR(move.replaced.st_mode)) return errno = EISDIR;
  // The second name names what stands at `to` by then: that is the file looked at.
  if (move.replacing && !kept.empty() && SecondName(toFolder, to, toFolder, kept)) {
    move.keptAs = std::move(keptName);
    if (fstatat(toFolder, kept.c_str(), &move.replaced, AT_SYMLINK_NOFOLLOW) != 0) move.keptAs.clear();
  }
  const struct stat looked = move.replaced;
  const auto unkeep = [&](int why) {
    if (!move.keptAs.empty()) RemoveIfStill(toFolder, move.keptAs, move.replaced);
    return errno = why;
  };
  if (!Still(fromFolder, from, file)) return unkeep(NoLongerWritten());
  int failed = 0, stuck = 0;
  if (!move.replacing)
    failed = RenameToFree(fromFolder, from, toFolder, to);
  else
    failed = PutInPlace(move, looked, fromFolder, from, file, toFolder, to, kept, keep, &stuck);
  if (failed == EEXIST) vlcore::NoteRefusal("another file was put at the name while the file was written");
  if (failed != 0) return unkeep(failed);
  const bool there = fstatat(toFolder, to.c_str(), &move.moved, AT_SYMLINK_NOFOLLOW) == 0;
  move.meant = there && SameFile(move.moved, file);
  move.fromFolder = Held(fromFolder);
  move.toFolder = Held(toFolder);
  const bool meant = move.meant;
  moves->push_back(std::move(move));
  if (!meant) {
    vlcore::NoteRefusal("the file at the name once renamed is not the file written");
    return errno = ESTALE;
  }
  return stuck != 0 ? errno = stuck : 0;
}

// Whether this process may replace other users' files in a sticky folder: the capability to
// override the checks of a file's owner, which the administrator usually has but may lack (a
// container's root) and another user may be given.
bool MayOverrideOwnership() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  return (data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
}

// Whether only the file's owner, the folder's owner or a process that may override them may
// replace or remove the file, as the system judges a name in a sticky folder: the sticky bit
// alone decides, whoever else may write in the folder (a group's shared folder as well as /tmp).
bool OnlyItsOwnerMayReplace(const struct stat& file, const struct stat& folder) {
  const uid_t me = geteuid();
  return (folder.st_mode & S_ISVTX) && file.st_uid != me && folder.st_uid != me && !MayOverrideOwnership();
}

// Whether the file can be replaced by nobody: marked immutable or append-only.
bool Immutable(int folder, const std::string& name) {
  const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  struct stat st;
  const bool marked = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                      (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
  close(fd);
  return marked;
}

// Whether the name in the folder can be replaced, as far as can be known before trying (see
// SaveTarget::CheckReplaceable): noErr, notAFileErr, kFileImmutableErr or kOthersFileErr.
OSErr NameReplaceable(int folder, const std::string& name) {
  struct stat st;
  if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return noErr;
  if (S_ISDIR(st.st_mode)) return Failed(notAFileErr, EISDIR);
  if (Immutable(folder, name)) {
    vlcore::NoteRefusal("the file is marked immutable or append-only");
    return Failed(kFileImmutableErr, EPERM);
  }
  struct stat holder;
  if (fstat(folder, &holder) == 0 && OnlyItsOwnerMayReplace(st, holder)) {
    vlcore::NoteRefusal("another user's file in a sticky folder is replaced only by its owner");
    return Failed(kOthersFileErr, EPERM);
  }
  return noErr;
}

}  // namespace

// ---- Replacements that can be taken back ----

Replacement::~Replacement() { Keep(); }

void Replacement::Forget() {
  for (Move& move : moves_) {
    CloseHeld(move.fromFolder);
    CloseHeld(move.toFolder);
  }
  moves_.clear();
}

void Replacement::Keep() {
  for (const Move& move : moves_) {
    if (!move.keptAs.empty())
      RemoveIfStill(move.toFolder, move.keptAs, move.replaced);
    else if (move.exchanged)
      RemoveIfStill(move.fromFolder, move.from, move.replaced);
  }
  Forget();
}

bool Replacement::PutBack() {
  bool all = true;
  // Noted in the order the names were taken: each one before those noted after it.
  const std::size_t first = left_.size();
  for (auto move = moves_.rbegin(); move != moves_.rend(); ++move) {
    // Where the replaced file waits, when it was kept.
    const bool aside = move->replacing && (!move->keptAs.empty() || move->exchanged);
    const int asideFolder = move->keptAs.empty() ? move->fromFolder : move->toFolder;
    const std::string& asideName = move->keptAs.empty() ? move->from : move->keptAs;
    const bool ours = Still(move->toFolder, move->to, move->moved);
    bool back = false;
    if (ours && aside && Still(asideFolder, asideName, move->replaced)) {
      const int exchanged = ExchangeNames(asideFolder, asideName, move->toFolder, move->to);
      back = exchanged == 0;
      // What came out must be the file put there: another put at its name meanwhile goes back.
      if (back && !Still(asideFolder, asideName, move->moved)) {
        ExchangeNames(asideFolder, asideName, move->toFolder, move->to);
        back = false;
      }
      // What was put there goes back to its former name.
      if (back && !move->keptAs.empty()) RenameToFree(move->toFolder, move->keptAs, move->fromFolder, move->from);
      // Where names cannot be exchanged, the kept file is renamed over the one put there, which
      // keeps its former name where the disk gives it a second one.
      if (FlagsRefused(exchanged) && !move->keptAs.empty()) {
        SecondName(move->toFolder, move->to, move->fromFolder, move->from);
        back = RenameOver(move->toFolder, move->keptAs, move->toFolder, move->to, move->moved) == 0;
      }
    } else if (ours && !move->replacing) {
      back = RenameToFree(move->toFolder, move->to, move->fromFolder, move->from) == 0;
    }
    // A name changed since is someone else's now: only the replaced file is looked after.
    if (back || (!ours && !move->replacing)) continue;
    all = false;
    Left left{move->to, {}};
    if (aside && Still(asideFolder, asideName, move->replaced)) {
      // Waiting at a temporary file's name, which a later writing would remove: on to its own.
      if (move->keptAs.empty()) move->keptAs = MoveAside(move->fromFolder, move->from, move->toFolder, move->to);
      left.keptAs = move->keptAs.empty() ? move->from : move->keptAs;
      // Told as kept only where no later writing takes it for a killed one's and removes it:
      // marked so (where the disk keeps no mark, or the user may not set it, not told as kept).
      if (move->keptAs.empty() && !MarkKept(move->fromFolder, move->from)) left.keptAs.clear();
      // Kept now, not to be removed with what the replacement leaves.
      move->exchanged = false;
      move->keptAs.clear();
    }
    left_.insert(left_.begin() + std::ptrdiff_t(first), std::move(left));
  }
  return all;
}

bool Replacement::TakeBack() {
  const bool all = PutBack();
  for (const Move& move : moves_) {
    if (!move.meant) continue;
    RemoveIfStill(move.fromFolder, move.from, move.moved);
    if (!move.keptAs.empty()) RemoveIfStill(move.toFolder, move.keptAs, move.moved);
  }
  Forget();
  return all;
}

std::string KeptName(const std::string& name, int n) {
  const std::string tail = n <= 1 ? ".old" : ".old-" + std::to_string(n);
  std::size_t keep = std::min<std::size_t>(name.size(), NAME_MAX - tail.size());
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.substr(0, keep) + tail;
}

bool IsMarkedKept(int fd) { return fgetxattr(fd, kKeptMark, nullptr, 0) >= 0; }

void StepAtRenames(std::function<int(const std::string& from, const std::string& to)> step) {
  gRenameStep = std::move(step);
}

void DiskWithoutRenameFlags(bool without) {
  gNoRenameFlags = without;
  // What was learnt of the disks under the hook is not theirs.
  const std::lock_guard<std::mutex> held(DisksWithoutExchange().lock);
  DisksWithoutExchange().disks.clear();
}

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

std::string SaveTarget::PathOf(const std::string& name) const { return Joined(folderPath_, name); }

std::string LinkNotFollowed(const std::string& path) {
  SaveTarget target;
  return target.Resolve(path) == kLinkNotFollowedErr ? target.RefusedLink() : std::string();
}

OSErr SaveTarget::Resolve(const std::string& path) {
  Release();
  refusedLink_.clear();
  if (path.empty()) return Failed(paramErr, EINVAL);
  // As the system measures a path it is given: walking it a name at a time would take any length.
  if (path.size() >= PATH_MAX) return Failed(bdNamErr, ENAMETOOLONG);
  OSErr err = noErr;
  int links = 0;
  const std::string folderPath = ParentFolder(path);
  const int folder = OpenFolder(AT_FDCWD, folderPath, &links, &refusedLink_, &err);
  if (folder < 0) return err;
  return ResolveName(folder, folderPath, LeafName(path), links);
}

OSErr SaveTarget::ResolveIn(const SaveFolder& in, const std::string& name) {
  Release();
  refusedLink_.clear();
  if (!in.IsResolved() || name.find('/') != std::string::npos) return Failed(paramErr, EINVAL);
  // As Resolve measures the path it is given.
  if (in.PathOf(name).size() >= PATH_MAX) return Failed(bdNamErr, ENAMETOOLONG);
  const int folder = fcntl(in.Descriptor(), F_DUPFD_CLOEXEC, 0);
  if (folder < 0) return Failed(ErrFromErrno(errno), errno);
  return ResolveName(folder, in.Path(), name, 0);
}

OSErr SaveTarget::ResolveName(int folder, std::string folderPath, std::string name, int links) {
  OSErr err = noErr;
  const auto fail = [&](OSErr failure, int why) {
    close(folder);
    return Failed(failure, why);
  };
  for (;;) {
    if (NamesAFolder(name)) return fail(notAFileErr, EISDIR);
    // Opened without following a link, so that the link judged is the one read.
    const int named = openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (named < 0 || fstat(named, &st) != 0) {
      const int why = errno;
      CloseHeld(named);
      // Nothing there yet: a new file of that name.
      if (why == ENOENT) break;
      return fail(ErrFromErrno(why), why);
    }
    if (S_ISDIR(st.st_mode) || !S_ISLNK(st.st_mode)) close(named);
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
    std::string led, atTheName;  // a link refused here is the file's name itself
    const OSErr judged = FollowedLink(folder, name, named, st, &links, &atTheName, &led);
    const int why = errno;
    close(named);
    if (judged != noErr) return fail(judged, why);
    const std::string ledFolder = led.find('/') == std::string::npos ? std::string(".") : ParentFolder(led);
    const int next = OpenFolder(folder, ledFolder, &links, &refusedLink_, &err);
    if (next < 0) return fail(err, errno);
    close(folder);
    folder = next;
    name = LeafName(led);
    const std::string where = PathOfFolder(folder);
    if (!where.empty())
      folderPath = where;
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
    if (fstatat(folder_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, found_)) from = &now;
  }
  // A file's resources are as private as the file: a new sidecar takes its file's mode.
  struct stat owner;
  if (!from && name_.rfind("._", 0) == 0 && name_.size() > 2 &&
      fstatat(folder_, name_.c_str() + 2, &owner, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(owner.st_mode))
    from = &owner;
  // Only what the user's own file asked for is taken, and of it only who may read and write: the
  // set-id, sticky and execute bits of a document would make it a program, and another user's
  // file gives nothing of its own (its mode chosen by that user, its group perhaps not the user's).
  if (from && from->st_uid != geteuid()) from = nullptr;
  *mode = from ? from->st_mode & 0666 : CreationMode();
  *group = from ? from->st_gid : gid_t(-1);
}

OSErr SaveTarget::CheckReplaceable() const {
  if (!IsResolved()) return Failed(paramErr, EINVAL);
  return NameReplaceable(folder_, name_);
}

OSErr SaveTarget::CheckResourcesReplaceable() const {
  if (!IsResolved()) return Failed(paramErr, EINVAL);
  switch (const OSErr err = NameReplaceable(folder_, SidecarPath(name_))) {
    case notAFileErr: return Failed(kResourcesAFolderErr, errno);
    case kFileImmutableErr: return Failed(kResourcesImmutableErr, errno);
    case kOthersFileErr: return Failed(kOthersResourcesErr, errno);
    default: return err;
  }
}

OSErr SaveTarget::Replace(int fromFolder, const std::string& fromName, int fd, Replacement* kept,
                          Replacement::NotPutBackList* notPutBack) const {
  if (!IsResolved() || fd < 0 || fromName.empty()) return Failed(paramErr, EINVAL);
  // The resources beside the finished file, when it brings its own.
  const std::string fromSidecar = SidecarPath(fromName);
  struct stat st;
  int resources = -1;
  if (fstatat(fromFolder, fromSidecar.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
    resources = openat(fromFolder, fromSidecar.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (resources < 0) return Failed(ErrFromErrno(errno), errno);
  }
  const OSErr err = Replace(fromFolder, fromName, fd, resources, kept, notPutBack);
  const int why = errno;
  CloseHeld(resources);
  errno = why;
  return err;
}

OSErr SaveTarget::Replace(int fromFolder, const std::string& fromName, int fd, int resources, Replacement* kept,
                          Replacement::NotPutBackList* notPutBack) const {
  if (!IsResolved() || fd < 0 || fromName.empty()) return Failed(paramErr, EINVAL);
  // What is slow comes first: only a look at a name stands between it and its rename, so that
  // nothing put at the name meanwhile goes unseen for long.
  if (fsync(fd) != 0 || (resources >= 0 && fsync(resources) != 0)) return Failed(ErrFromErrno(errno), errno);
  struct stat file, sidecar;
  if (fstat(fd, &file) != 0 || (resources >= 0 && fstat(resources, &sidecar) != 0))
    return Failed(ErrFromErrno(errno), errno);
  mode_t mode = 0;
  gid_t group = gid_t(-1);
  ModeForReplacement(&mode, &group);
  if (const OSErr err = CheckReplaceable()) return err;
  if (resources >= 0)
    if (const OSErr err = CheckResourcesReplaceable()) return err;
  Replacement own;
  Replacement& done = kept ? *kept : own;
  done.Forget();
  done.left_.clear();
  if (notPutBack) notPutBack->clear();
  const auto fail = [&](int why, bool ofResources) {
    // What the caller keeps no Replacement of goes back with this writing's answer.
    if (!done.PutBack() && !kept && notPutBack) *notPutBack = done.left_;
    done.Forget();
    OSErr err = why == ESTALE ? OSErr(kTemporaryReplacedErr) : why == EEXIST ? OSErr(kNameTakenErr) : ErrFromErrno(why);
    // A refusal the check could not foresee (a flag set since) is told as the check tells it.
    if (ofResources && (why == EPERM || why == EACCES || why == EISDIR)) {
      if (const OSErr now = CheckResourcesReplaceable()) err = now;
    } else if (why == EPERM || why == EACCES) {
      const OSErr now = CheckReplaceable();
      if (now == kFileImmutableErr || now == kOthersFileErr) err = now;
    }
    return Failed(err, why);
  };
  // The resources go first, so that the file never takes its place without them and the old file
  // keeps its own when it cannot be replaced. The old resources are kept under a name of their
  // own until then: were they left at the temporary's name when they cannot be put back, a later
  // writing would take them for what a killed one left and remove them.
  // The file and its resources are kept under one number, so that kept resources are never
  // taken for those of another file of that name (the user's own "NAME.old").
  const int number = FreeKeptNumber(folder_, name_);
  const auto keptName = [number](const std::string& name) { return number > 0 ? KeptName(name, number) : std::string(); };
  // The old resources must stay for a put-back until the file stands; the old file, for a set.
  if (resources >= 0)
    if (const int why = MoveInto(fromFolder, SidecarPath(fromName), sidecar, folder_, SidecarPath(name_),
                                 keptName(SidecarPath(name_)), true, &done.moves_))
      return fail(why, true);
  if (const int why =
          MoveInto(fromFolder, fromName, file, folder_, name_, keptName(name_), kept != nullptr, &done.moves_))
    return fail(why, false);
  // Private until here: nobody could read the file while it might not take its place.
  TakeMode(fd, mode, group);
  if (resources >= 0) TakeMode(resources, mode, group);
  // What it replaced goes, now that the new one stands (with `kept`, once the caller says).
  own.Keep();
  // The rename is on the disk only once the folder is.
  const int synced = openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (synced >= 0) {
    fsync(synced);
    close(synced);
  }
  return noErr;
}

// ---- Folders resolved once ----

SaveFolder::~SaveFolder() { Release(); }

void SaveFolder::Release() {
  CloseHeld(fd_);
  fd_ = -1;
  path_.clear();
}

std::string SaveFolder::PathOf(const std::string& name) const { return Joined(path_, name); }

namespace {

std::function<void(const std::string&)>& AfterFolderResolvedHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

}  // namespace

OSErr SaveFolder::Resolve(const std::string& path) {
  Release();
  if (path.empty()) return Failed(paramErr, EINVAL);
  if (path.size() >= PATH_MAX) return Failed(bdNamErr, ENAMETOOLONG);
  OSErr err = noErr;
  int links = 0;
  std::string refused;
  const int fd = OpenFolder(AT_FDCWD, path, &links, &refused, &err);
  if (fd < 0) return err;
  fd_ = fd;
  path_ = path;
  if (AfterFolderResolvedHook()) AfterFolderResolvedHook()(path);
  return noErr;
}

void AfterFolderResolved(std::function<void(const std::string& path)> hook) { AfterFolderResolvedHook() = std::move(hook); }

}  // namespace vlfiles
