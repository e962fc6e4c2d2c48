#include "TemporaryFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "FileOps.h"
#include "FilePaths.h"
#include "Refusal.h"
#include "WholeText.h"

namespace vlfiles {
namespace {

struct Fault {
  std::size_t afterBytes;
  int err;
};
std::optional<Fault> gNextWriteFault;
std::optional<int> gNextTemporaryFault;

// Names tried before a search for a free one gives up: a folder of real files never has that
// many taken in a row.
constexpr int kNameTries = 10000;
// The room a name keeps for "PID-N": a process number of up to 7 digits (the system's largest),
// a dash and a number of up to 5 (the numbers go round after kLastNumber).
constexpr std::size_t kProcessRoom = 13;
constexpr UInt32 kLastNumber = 99999;
// The longest name a file system takes, and the longest an FSSpec holds.
constexpr std::size_t kLongestName = 255;
constexpr std::size_t kLongestSpecName = 63;
constexpr char kSceneFileStem[] = "VL Temp ";

// A number new to this process for each name tried: with the process's number beside it, a name
// no other writer of this machine makes while this process runs.
UInt32 NextNumber() {
  static UInt32 number = 0;
  number = number >= kLastNumber ? 1 : number + 1;
  return number;
}

// This machine's host name as a part of a file name.
std::string HostName() {
  char name[256] = {};
  std::string made = gethostname(name, sizeof name - 1) == 0 ? name : "";
  if (made.size() > 64) made.resize(64);
  for (char& c : made)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') c = '_';
  return made.empty() ? std::string("host") : made;
}

// The first line of the file when it is an id of 32 hex digits (dashes left out, as a boot id
// writes them); empty otherwise.
std::string IdIn(const char* path) {
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line)) return {};
  std::string id;
  for (char c : line)
    if (c != '-') id += char(std::tolower(static_cast<unsigned char>(c)));
  const bool hex = std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
  // An id of zeros is the one a system not yet set up writes.
  return id.size() == 32 && hex && id.find_first_not_of('0') != std::string::npos ? id : std::string();
}

// This machine's id; empty when none can be read. The boot's id serves where the system keeps no
// machine id (a container): it is this machine's too, only it changes at each start, so that
// what a writing of an earlier start left stays.
const std::string& MachineId() {
  static const std::string id = [] {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id", "/proc/sys/kernel/random/boot_id"})
      if (std::string found = IdIn(path); !found.empty()) return found;
    return std::string();
  }();
  return id;
}

// Where names of the form begin in the target's folder, up to and with the dash before "PID-N":
// the stem, then this machine's tag, its host name cut to leave room for the rest.
std::string NamePrefix(const std::string& leaf, TemporaryName form) {
  std::string stem;
  std::size_t longest = kLongestName;
  if (form == TemporaryName::kSceneFile) {
    stem = kSceneFileStem;
    longest = kLongestSpecName;
  } else {
    // The target's name, cut on a character to leave room for the rest.
    std::size_t keep = std::min<std::size_t>(leaf.size(), 100);
    while (keep > 0 && keep < leaf.size() && (static_cast<unsigned char>(leaf[keep]) & 0xC0) == 0x80) --keep;
    stem = "." + leaf.substr(0, keep) + ".tmp-";
  }
  std::string host = HostName();
  const std::size_t rest = stem.size() + 1 + MachineId().size() + 1 + kProcessRoom;
  host.resize(rest >= longest ? 0 : std::min(host.size(), longest - rest));
  return stem + host + "-" + MachineId() + "-";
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

// Nanoseconds since the epoch.
long long Nanoseconds(const timespec& t) { return (long long)t.tv_sec * 1000000000LL + t.tv_nsec; }

// The file of that name in the folder when it is a stale temporary file: a plain file nobody
// wrote to lately and nobody holds locked, not an old file a put-back left there as kept
// (IsMarkedKept). It is removed, with its resources, while this process holds the lock, and only
// when the name still names the file that was locked.
bool RemoveIfStale(int folder, const std::string& name, long long now) {
  const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat held, named;
  bool removed = false;
  if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && !IsMarkedKept(fd) &&
      now - Nanoseconds(held.st_mtim) >= kStaleTemporarySeconds * 1000000000LL && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
      named.st_ino == held.st_ino) {
    removed = unlinkat(folder, name.c_str(), 0) == 0;
    if (removed) unlinkat(folder, SidecarPath(name).c_str(), 0);
  }
  close(fd);
  return removed;
}

// Removes the stale temporary files of the resolved target whose names begin with the form's
// prefix; the number removed.
int RemoveStale(const SaveTarget& target, TemporaryName form) {
  // Without this machine's id no name tells a file of this machine from one of another.
  if (MachineId().empty()) return 0;
  const std::string prefix = NamePrefix(target.Name(), form);
  // A folder that cannot be listed has nothing to remove that this process could find.
  const int listing = openat(target.Folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return 0;
  DIR* dir = fdopendir(listing);
  if (!dir) {
    close(listing);
    return 0;
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  int removed = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    const pid_t pid = name.starts_with(prefix) ? ProcessOfSuffix(name.substr(prefix.size())) : 0;
    if (pid == 0 || ProcessRuns(pid)) continue;
    if (RemoveIfStale(target.Folder(), std::string(name), Nanoseconds(now))) ++removed;
  }
  closedir(dir);
  return removed;
}

ssize_t SinkWrite(void* cookie, const char* data, std::size_t size) {
  auto* s = static_cast<WriteStream::Sink*>(cookie);
  std::size_t done = 0;
  while (done < size) {
    std::size_t chunk = size - done;
    // Nothing past the bound reaches the file: the writing stops at the first write that would
    // pass it, however much the writer still had to say.
    if (chunk > s->limit - s->written) {
      s->passed = true;
      if (s->err == 0) s->err = EFBIG;
      errno = EFBIG;
      return -1;
    }
    if (s->armed) {
      if (s->written >= s->failAfter) {
        s->err = s->err ? s->err : s->failWith;
        errno = s->failWith;
        return done > 0 ? ssize_t(done) : -1;
      }
      chunk = std::min(chunk, s->failAfter - s->written);
    }
    const ssize_t n = write(s->fd, data + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      if (s->err == 0) s->err = err;
      errno = err;
      return done > 0 ? ssize_t(done) : -1;
    }
    done += std::size_t(n);
    s->written += std::size_t(n);
  }
  return ssize_t(done);
}

int SinkClose(void*) { return 0; }  // the descriptor is closed by WriteStream::Close after fsync

}  // namespace

void FailNextReplaceAfter(std::size_t afterBytes, int errnoValue) { gNextWriteFault = Fault{afterBytes, errnoValue}; }

void FailNextTemporaryFile(int errnoValue) { gNextTemporaryFault = errnoValue; }

const std::string& MachineTag() {
  static const std::string tag = HostName() + "-" + MachineId();
  return tag;
}

// ---- Stale temporary files ----

int RemoveStaleTemporaries(const std::string& target, TemporaryName form) {
  SaveTarget resolved;
  return resolved.Resolve(target) == noErr ? RemoveStale(resolved, form) : 0;
}

// ---- The temporary file ----

TemporaryFile::~TemporaryFile() { Abandon(); }

OSErr TemporaryFile::Make(const std::string& target, TemporaryName form) {
  std::optional<int> fault;
  fault.swap(gNextTemporaryFault);
  if (IsMade() || target.empty()) return paramErr;
  // Resolved once: the file is made in that folder, and renamed through it to that name.
  if (const OSErr err = resolved_.Resolve(target)) return err;
  return MakeResolved(target, form, fault);
}

OSErr TemporaryFile::MakeIn(const SaveFolder& folder, const std::string& name, TemporaryName form) {
  std::optional<int> fault;
  fault.swap(gNextTemporaryFault);
  if (IsMade() || name.empty()) return paramErr;
  if (const OSErr err = resolved_.ResolveIn(folder, name)) return err;
  return MakeResolved(folder.PathOf(name), form, fault);
}

OSErr TemporaryFile::MakeResolved(const std::string& target, TemporaryName form, std::optional<int> fault) {
  // What a writing killed part-way left beside the file goes first: it may be what fills the disk.
  RemoveStale(resolved_, form);
  if (fault) {
    resolved_.Release();
    errno = *fault;
    return *fault == EEXIST ? OSErr(dirFulErr) : ErrFromErrno(*fault);
  }
  const std::string prefix = NamePrefix(resolved_.Name(), form) + std::to_string(getpid()) + "-";
  // Copied before the file is made: once it is, nothing may fail for memory and leave it behind.
  std::string targetCopy = target;
  for (int tries = 0; tries < kNameTries; ++tries) {
    std::string name = prefix + std::to_string(NextNumber());
    const int fd = openat(resolved_.Folder(), name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      // Any answer but "taken" comes again for every name: the folder's (one removed since it
      // was resolved is missing).
      const int err = errno;
      resolved_.Release();
      errno = err;
      return err == ENOENT ? OSErr(dirNFErr) : ErrFromErrno(err);
    }
    // Exactly 0600: a umask that takes the owner's bits too would leave a file that a library
    // given its descriptor's name (the movie's) cannot open for writing.
    fchmod(fd, 0600);
    // A file system without locks leaves the file unlocked: no remover can lock it either.
    flock(fd, LOCK_EX | LOCK_NB);
    target_ = std::move(targetCopy);
    name_ = std::move(name);
    fd_ = fd;
    return noErr;
  }
  resolved_.Release();
  errno = EEXIST;
  return dirFulErr;
}

int TemporaryFile::Duplicate() const {
  if (!IsMade()) {
    errno = EBADF;
    return -1;
  }
  return fcntl(fd_, F_DUPFD_CLOEXEC, 0);
}

std::string TemporaryFile::DescriptorName() const {
  return IsMade() ? "/proc/self/fd/" + std::to_string(fd_) : std::string();
}

int TemporaryFile::MakeSidecar() {
  if (!IsMade() || sidecar_.st_ino != 0) {
    errno = !IsMade() ? EBADF : EEXIST;
    return -1;
  }
  const int fd =
      openat(resolved_.Folder(), SidecarPath(name_).c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  fchmod(fd, 0600);
  if (fstat(fd, &sidecar_) != 0) {
    const int err = errno;
    close(fd);
    unlinkat(resolved_.Folder(), SidecarPath(name_).c_str(), 0);
    sidecar_ = {};
    errno = err;
    return -1;
  }
  return fd;
}

bool TemporaryFile::NamesMade(const std::string& name, const struct stat& made) const {
  struct stat named;
  return fstatat(resolved_.Folder(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == made.st_dev &&
         named.st_ino == made.st_ino;
}

OSErr TemporaryFile::Commit(Replacement* kept) {
  notPutBack_.clear();
  if (!IsMade()) return paramErr;
  // The rename goes by name: the name must still be the file written (and its resources, the
  // ones made), or someone else's file or link would take the target's place. Looked at here,
  // before anything is flushed, and by Replace again right before each rename and after it.
  struct stat made;
  if (fstat(fd_, &made) != 0) return ErrFromErrno(errno);
  const std::string sidecar = SidecarPath(name_);
  struct stat found;
  // Resources it did not make would go along with it too.
  const bool sidecarRight =
      sidecar_.st_ino != 0 || fstatat(resolved_.Folder(), sidecar.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0;
  const auto refuse = [] {
    vlcore::NoteRefusal("the temporary file's name no longer names the file written");
    errno = ESTALE;
    return OSErr(kTemporaryReplacedErr);
  };
  if (!NamesMade(name_, made) || !sidecarRight) return refuse();
  // The resources made, as Replace takes them along: through a descriptor of their own, which
  // must be on the ones made (the one look at them: what was opened is what goes).
  int resources = -1;
  if (sidecar_.st_ino != 0) {
    resources = openat(resolved_.Folder(), sidecar.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (resources < 0 || fstat(resources, &found) != 0 || found.st_dev != sidecar_.st_dev ||
        found.st_ino != sidecar_.st_ino) {
      if (resources >= 0) close(resources);
      return refuse();
    }
  }
  const OSErr err = resolved_.Replace(resolved_.Folder(), name_, fd_, resources, kept, &notPutBack_);
  const int why = errno;
  if (resources >= 0) close(resources);
  errno = why;
  if (err != noErr) return err;
  // The name is the target's now: the lock goes, and nothing is left to remove.
  Forget();
  return noErr;
}

void TemporaryFile::Abandon() {
  if (!IsMade()) return;
  // Removed while it is still locked, so that no other writer takes it for one whose writer is
  // gone. A name that is another file's now stays.
  struct stat made;
  if (fstat(fd_, &made) == 0 && NamesMade(name_, made)) unlinkat(resolved_.Folder(), name_.c_str(), 0);
  if (sidecar_.st_ino != 0 && NamesMade(SidecarPath(name_), sidecar_))
    unlinkat(resolved_.Folder(), SidecarPath(name_).c_str(), 0);
  Forget();
}

void TemporaryFile::Forget() {
  name_.clear();
  sidecar_ = {};
  close(fd_);
  fd_ = -1;
  resolved_.Release();
}

// ---- The write stream ----

namespace {

// The open write streams' ends, so that a writer that sees only a stream's error flag can ask
// for the error itself.
std::map<std::FILE*, WriteStream::Sink*>& OpenStreams() {
  static std::map<std::FILE*, WriteStream::Sink*> streams;
  return streams;
}

}  // namespace

int StreamError(std::FILE* stream) {
  const auto found = OpenStreams().find(stream);
  return found == OpenStreams().end() ? 0 : found->second->err;
}

WriteStream::WriteStream(int fd) {
  std::optional<Fault> fault;
  fault.swap(gNextWriteFault);
  sink_.fd = fd;
  if (fault) {
    sink_.armed = true;
    sink_.failAfter = fault->afterBytes;
    sink_.failWith = fault->err;
  }
  if (fd >= 0) file_ = fopencookie(&sink_, "w", cookie_io_functions_t{nullptr, SinkWrite, nullptr, SinkClose});
  if (file_) OpenStreams()[file_] = &sink_;
}

WriteStream::~WriteStream() {
  if (file_) {
    OpenStreams().erase(file_);
    std::fclose(file_);
  }
  if (sink_.fd >= 0) close(sink_.fd);
}

OSErr WriteStream::Close() {
  if (!file_) {
    if (sink_.fd >= 0) close(sink_.fd);
    sink_.fd = -1;
    return memFullErr;
  }
  bool failed = std::fflush(file_) != 0;
  failed = std::ferror(file_) != 0 || failed;
  OpenStreams().erase(file_);
  std::fclose(file_);
  file_ = nullptr;
  if (!failed && fsync(sink_.fd) != 0 && sink_.err == 0) sink_.err = errno;
  // A file system may say only now that the bytes did not reach the disk.
  if (close(sink_.fd) != 0 && sink_.err == 0 && !failed) sink_.err = errno;
  sink_.fd = -1;
  if (sink_.passed) return vlcore::Refuse(OSErr(kTextTooLargeErr), "the file would pass the bound its reader takes");
  if (sink_.err != 0) return ErrFromErrno(sink_.err);
  return failed ? OSErr(ioErr) : OSErr(noErr);
}

bool LimitStream(std::FILE* stream, std::size_t limit) {
  const auto found = OpenStreams().find(stream);
  if (found == OpenStreams().end()) return false;
  found->second->limit = limit;
  return true;
}

}  // namespace vlfiles
