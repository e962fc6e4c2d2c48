// The temporary file every writer puts a new file's bytes in beside the file it replaces, and the
// removal of those that writings killed part-way left.
//
// A temporary file is made new in the folder of its target as resolved once, when it is made
// (SaveTarget.h: a link at the target's name followed only as the system's protection of links
// would; for a file of a set written together, when the set's folder was: SaveFolder),
// private (0600, whatever the umask) and held under an exclusive lock (flock) from the
// moment it is made until its name is gone: renamed through that folder to the target's name
// (Commit, where it takes the replaced file's mode) or removed (Abandon, and the destructor).
// Writers reach it through its descriptor only, never by a name: a folder on its path moved or
// swapped for a link meanwhile leads a name elsewhere, while the descriptor stays the file made.
// Its name tells whose it is: this machine's host name and machine id, the writing process and a
// number ("HOST-MACHINE-PID-N"). Before a new one is made, the ones a killed writing of this
// machine left for the same target are removed: a file of that name whose process no longer runs
// (one this process may not signal runs), that nobody holds locked and that nobody wrote to in the
// last minute (a writer locks its file right after making it), unless it is an old file a
// put-back left there as kept (IsMarkedKept). Files of other machines sharing
// the folder (another machine id, whatever their host name), of earlier versions (names without a
// machine id: ".NAME.tmp-HOST-PID-N", "VL Temp N", bare numbers) and of running writers stay.
// Where no machine id can be read, nothing is taken for stale.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "MacTypes.h"
#include "SaveTarget.h"

namespace vlfiles {

// How a temporary file's name begins, before the tag. kHidden ".NAME.tmp-" (NAME the target's
// name, cut to 100 bytes): what every writer by path uses. kSceneFile "VL Temp ", the scene
// document's temporary file, whose whole name stays within an FSSpec's 63
// characters (the host name in it is cut to leave room); a later writing of any file in that
// folder removes the stale ones.
enum class TemporaryName { kHidden, kSceneFile };

// A temporary file is taken for stale only once nobody has written to it for this long.
constexpr int kStaleTemporarySeconds = 60;

// This machine as temporary file names carry it: "HOST-MACHINE", the host name in letters,
// digits, dots, dashes and underscores (the rest as underscores; at most 64), and the machine id
// (/etc/machine-id, else /var/lib/dbus/machine-id, else this boot's id), 32 hex digits; "HOST-"
// when none can be read.
const std::string& MachineTag();

// Removes the temporary files of target (resolved as a writing resolves it) that writings killed
// part-way left on this machine (see above), with their resources (sidecars). The number removed.
int RemoveStaleTemporaries(const std::string& target, TemporaryName form = TemporaryName::kHidden);

class TemporaryFile {
 public:
  TemporaryFile() = default;
  // Removes the file unless it was committed.
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Makes the temporary file for a replacement of target, after resolving target once and
  // removing the stale ones of that target: new, empty, private (0600), locked, in the folder
  // resolved. noErr; SaveTarget::Resolve's errors (kLinkNotFollowedErr for a link not followed,
  // dirNFErr where the folder is missing or no folder, notAFileErr where the target is a folder,
  // ioErr for symbolic links in a loop, ...), or the disk's answer for the folder (permErr,
  // wPrErr, bdNamErr for a name too long, ...); dirFulErr when every name tried is taken.
  // paramErr when this one is already made. On failure errno holds the system's error (EEXIST
  // when every name was taken).
  OSErr Make(const std::string& target, TemporaryName form = TemporaryName::kHidden);
  // Makes it as Make does for the file of that name in a folder resolved already, the folder's
  // path not resolved again (SaveTarget::ResolveIn): the way each file of a set written together
  // is made, so that all of them are made and put in place in that one folder. As Make;
  // paramErr also when the folder is not resolved or the name holds a '/'.
  OSErr MakeIn(const SaveFolder& folder, const std::string& name, TemporaryName form = TemporaryName::kHidden);
  bool IsMade() const { return fd_ >= 0; }
  // The target as Make was given it (MakeIn: the folder's path and the name).
  const std::string& Target() const { return target_; }
  // The target as Make resolved it, until Commit or Abandon.
  const SaveTarget& Resolved() const { return resolved_; }
  // The open descriptor (read and write) that holds the lock: write through Duplicate (so that
  // closing one's own checks its errors), never close it. -1 when not made.
  int Descriptor() const { return fd_; }
  // A descriptor of its own on the file (sharing the offset), close-on-exec as the first, for a
  // writer that closes what it writes through: -1 when not made or when the system has none to
  // give (errno).
  int Duplicate() const;
  // A name that leads to the file made whatever became of its folder since (the descriptor's
  // entry under /proc/self/fd), for a library that opens files only by name; empty when not made.
  // It names the file only while this one is made.
  std::string DescriptorName() const;
  // Makes the file's resources (its sidecar, "._" and its name) beside it, new, empty and as
  // private as the file, and answers a descriptor on them (read and write) that the caller
  // closes; Commit takes them along and Abandon removes them. -1 when not made, when they are made
  // already, or when the folder refuses them (errno).
  int MakeSidecar();

  // Puts the finished file in the target's place through the folder resolved, resolving nothing
  // again (SaveTarget::Replace: flushed first, then each name looked at right before its rename
  // and the target's right after it, private until in place, then the mode and group
  // ModeForReplacement gives, the resources that came with it). Its name there, and its
  // sidecar's when it made one, must name the files made (looked at without following a link),
  // and no sidecar it did not make may stand beside it: otherwise kTemporaryReplacedErr
  // (SaveTarget.h), the target as it was. noErr, after which the file is the target's and
  // nothing is left to remove; otherwise the error (errno the system's), the file still here for
  // Abandon when its name still names it. With `kept`, the replaced file is kept for kept->Keep
  // or kept->TakeBack (SaveTarget::Replace).
  OSErr Commit(Replacement* kept = nullptr);
  // What the last Commit without `kept` could not put back when it failed (Replacement::NotPutBack
  // says what stands where): this writing's own, for its refusal to tell. Empty after a Commit
  // that put everything back or succeeded; kept through Abandon.
  const Replacement::NotPutBackList& NotPutBack() const { return notPutBack_; }
  // Removes the file and its resources, while it is still locked, then lets go of the lock. A
  // name that no longer names the file made (or its sidecar) stays: it is someone else's now.
  // Nothing when it is not made or was committed.
  void Abandon();

 private:
  // Makes the file in the target resolved (resolved_): Make's steps after the resolving, the
  // fault armed by FailNextTemporaryFile taken.
  OSErr MakeResolved(const std::string& target, TemporaryName form, std::optional<int> fault);
  // Lets go of the file (the lock with it) and of the folder.
  void Forget();
  // The name in the folder resolved is the file made (a link there is not followed).
  bool NamesMade(const std::string& name, const struct stat& made) const;

  std::string target_;
  SaveTarget resolved_;
  std::string name_;  // in the folder resolved
  int fd_ = -1;
  // The sidecar made, by device and inode; st_ino 0 when none.
  struct stat sidecar_ {};
  Replacement::NotPutBackList notPutBack_;
};

// A write stream on a descriptor that keeps the first error the system gave (a full disk stays a
// full disk, not the stream's bare error flag), and takes the fault FailNextReplaceAfter arms.
class WriteStream {
 public:
  // Takes the descriptor: closed by Close or the destructor.
  explicit WriteStream(int fd);
  // Closes without reporting.
  ~WriteStream();
  WriteStream(const WriteStream&) = delete;
  WriteStream& operator=(const WriteStream&) = delete;

  // The stream; null when it could not be made (no memory, or no descriptor given).
  std::FILE* File() const { return file_; }
  // The first system error of a write (an errno value); 0 when none came.
  int Error() const { return sink_.err; }
  // Flushes what is buffered, puts the file on the disk and closes it: noErr; kTextTooLargeErr
  // when a write would have passed the stream's bound (LimitStream); else the first error as the
  // toolbox's code (dskFulErr for a full disk), ioErr for a failure without one, memFullErr when
  // there was no stream.
  OSErr Close();

  // The descriptor's end: counts bytes, keeps the first error, fails on purpose when armed.
  struct Sink {
    int fd = -1;
    std::size_t written = 0;
    bool armed = false;
    std::size_t failAfter = 0;
    int failWith = 0;
    int err = 0;
    std::size_t limit = SIZE_MAX;  // the most bytes the file may take (LimitStream)
    bool passed = false;           // a write was refused for passing it
  };

 private:
  Sink sink_;
  std::FILE* file_ = nullptr;
};

// The first system error of a write to a stream a WriteStream made and has not closed (an errno
// value); 0 for any other stream, or when none came.
int StreamError(std::FILE* stream);
// Bounds the file a write stream that a WriteStream made (ReplaceFile's, ReplacingTextFile's) and
// has not closed writes to `limit` bytes, the most its reader takes: the first write that would
// pass it fails (errno EFBIG) with nothing of it written, and the stream's Close answers
// kTextTooLargeErr, so that the replacement stops before it replaces anything. False, nothing
// done, for any other stream.
bool LimitStream(std::FILE* stream, std::size_t limit);

// Test hook: the next write stream made (ReplaceFile's, a WriteStream's) fails with errnoValue
// once afterBytes bytes have reached the file, as a full disk would.
void FailNextReplaceAfter(std::size_t afterBytes, int errnoValue = ENOSPC);
// Test hook: the next temporary file cannot be made and Make fails with errnoValue, as in a
// folder that refuses new files; EEXIST as in a folder where every name tried is taken.
void FailNextTemporaryFile(int errnoValue = EACCES);

}  // namespace vlfiles
