// The file a writing replaces, resolved once when the writing starts: the folder that holds it,
// held open, and its name in that folder. Everything the writing does afterwards (making its
// temporary file, renaming it and its resources into place, taking the replaced file's mode) goes
// through that folder's descriptor to that name and resolves nothing again, so that a link planted
// at the name meanwhile is replaced by the file rather than followed.
//
// Every symbolic link on the way, the folders' as well as one at the name itself, is followed
// only as the system's protection of links would follow a link at a name, whatever that
// protection's setting: in a sticky folder that others may write in, a link owned by neither this
// user nor the folder's owner is refused, since anyone could have planted it there; anywhere else,
// and for a link of the user's own, the link is followed (a link at the name that names nothing
// yet names the new file). Each link of a chain is judged in its own folder.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "MacTypes.h"

// A symbolic link on the way to a save's name, or at it, that another user made in a sticky
// folder others may write in: not followed (errno EACCES).
// The file at a save's name is marked immutable or append-only: nobody may replace it (EPERM).
// The file at a save's name is another user's in a sticky folder others may write in, which only
// its owner or the folder's may replace (EPERM).
enum : OSErr { kLinkNotFollowedErr = -8501, kFileImmutableErr = -8502, kOthersFileErr = -8503 };

namespace vlfiles {

// Links followed at a name before the resolution gives up, as the system does.
constexpr int kMostLinksFollowed = 40;

// The mode a file newly created by this process gets: 0666 less the process's umask.
mode_t CreationMode();

// The path of the link on the way to path's folder (a folder's, not the name's own) that a save
// of path does not follow (kLinkNotFollowedErr), as the disk shows it now; empty when none.
std::string LinkNotFollowed(const std::string& path);

// A replacement that can still be taken back (SaveTarget::Replace given one): the file replaced
// is not removed but kept under the finished file's former name, so that a set of files replaced
// one after another can all be put back when one of them cannot take its place.
class Replacement {
 public:
  Replacement() = default;
  // Keeps the replacement (Keep).
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // The replacement stands: the replaced file and resources kept aside are removed (each only
  // while its name still is that file). Nothing afterwards.
  void Keep();
  // Puts back what the replacement took the place of: the replaced file and resources at their
  // names, and removes the new ones; a name that was new loses the file put there. Only while
  // each name still is the file the replacement put or kept there: what was changed since stays.
  // Nothing afterwards.
  void TakeBack();

  // One name's file moved into place: the file now at `to` in `toFolder` came from `from` in
  // `fromFolder`; when `exchanged`, the file replaced is at `from` now.
  struct Move {
    int fromFolder = -1, toFolder = -1;  // held: duplicates
    std::string from, to;
    bool exchanged = false;
    struct stat moved {}, replaced {};
  };

 private:
  friend class SaveTarget;
  // Moves each file back where it came from (the replaced ones to their names, the new ones to
  // their former names), while the names still are those files.
  void PutBack();
  void Forget();
  std::vector<Move> moves_;  // in the order made
};

class SaveTarget {
 public:
  SaveTarget() = default;
  // Closes the folder.
  ~SaveTarget();
  SaveTarget(const SaveTarget&) = delete;
  SaveTarget& operator=(const SaveTarget&) = delete;

  // Resolves the path of the file to write (any held folder is let go first), one name at a
  // time. noErr; dirNFErr where its folder (or one a link leads to) is missing or no folder;
  // notAFileErr (errno EISDIR) where the name is a folder; kLinkNotFollowedErr (errno EACCES) for
  // a link not followed, on the way or at the name (see above); ioErr
  // (errno ELOOP) for links that go round or more than kMostLinksFollowed of them; paramErr for an
  // empty path; bdNamErr (errno ENAMETOOLONG) for a path as long as the system's longest or a name
  // too long; else the system's answer (permErr for a folder that cannot be searched). On failure
  // errno holds the system's error and nothing is held.
  OSErr Resolve(const std::string& path);
  bool IsResolved() const { return folder_ >= 0; }
  // Lets the folder go; nothing is resolved afterwards.
  void Release();
  // The path of the link on the way to a folder that the last Resolve did not follow
  // (kLinkNotFollowedErr); empty otherwise, and for a link at the name itself.
  const std::string& RefusedLink() const { return refusedLink_; }

  // The folder's descriptor (a path descriptor: for the *at calls, not for reading); -1 when not
  // resolved.
  int Folder() const { return folder_; }
  // The file's name in that folder.
  const std::string& Name() const { return name_; }
  // The folder's path: the path's own folder where no link was followed, else the folder a link
  // led to; for messages and for writers that name files by path.
  const std::string& FolderPath() const { return folderPath_; }
  // The file's path: FolderPath, "/", Name; PathOf another name in that folder.
  std::string Path() const { return PathOf(name_); }
  std::string PathOf(const std::string& name) const;

  // The mode and group a file put in the target's place takes: the read and write bits of the
  // file there now, when it is a plain file (else of the file found there when resolving), and
  // its group, when that file is the user's own; else, for a new name or a file of another owner,
  // CreationMode() and no group (gid -1) of its own. A new sidecar ("._NAME") is as private as
  // its file NAME there: it takes what that file would give.
  void ModeForReplacement(mode_t* mode, gid_t* group) const;

  // Whether the file at the name can be replaced, as far as can be known before trying: noErr
  // for a plain file, a link or nothing; notAFileErr (errno EISDIR) for a folder;
  // kFileImmutableErr (EPERM) for a file marked immutable or append-only; kOthersFileErr (EPERM)
  // for another user's file in a sticky folder others may write in, where neither the file nor
  // the folder is the user's (and the user is not the administrator). paramErr when nothing is
  // resolved.
  OSErr CheckReplaceable() const;

  // Puts a finished file in the target's place in one step: fromName (a name in fromFolder, or a
  // path with AT_FDCWD), open as fd, is flushed to the disk and renamed through the folder's
  // descriptor to the name (CheckReplaceable first); it stays private until then, and only once
  // in place takes the mode and group ModeForReplacement gives. The target's resources (its
  // sidecar "._NAME") stay unless the finished file brings its own, which are exchanged with
  // them first: when the file then cannot take its place, they are exchanged back, so that the
  // old file keeps its old resources and a file never stands without the resources it was
  // written with. With `kept`, the file replaced (and its resources) are kept under the finished
  // file's former names for kept->Keep or kept->TakeBack; without, they are removed. noErr;
  // paramErr when nothing is resolved; CheckReplaceable's errors; else the system's error (errno
  // too), the finished file and its resources where they were, the target as it was.
  OSErr Replace(int fromFolder, const std::string& fromName, int fd, Replacement* kept = nullptr) const;

 private:
  int folder_ = -1;
  std::string name_;
  std::string folderPath_;
  std::string refusedLink_;
  bool existed_ = false;
  struct stat found_ {};
};

// Test hook: each change of a name a replacement makes from now on (a rename, an exchange, a
// second name given: putting a file in place, keeping the replaced one aside, putting either
// back) first calls step with the two names as given to the call (from, to); an answer other than
// 0 fails that change with that errno value, nothing done, as a disk that refuses it (a folder
// made immutable: EPERM). An empty function ends it.
void StepAtRenames(std::function<int(const std::string& from, const std::string& to)> step);

}  // namespace vlfiles
