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
// The file at a save's name is another user's in a sticky folder (a shared folder, /tmp or a
// group's), which only its owner or the folder's may replace (EPERM).
enum : OSErr { kLinkNotFollowedErr = -8501, kFileImmutableErr = -8502, kOthersFileErr = -8503 };
// The same of the resources (the sidecar "._NAME") a save brings along and that would replace
// those at its name: a folder there (EISDIR), resources marked immutable or append-only (EPERM),
// another user's in a sticky folder (EPERM).
enum : OSErr { kResourcesAFolderErr = -8505, kResourcesImmutableErr = -8506, kOthersResourcesErr = -8507 };
// The name of a writing's temporary file (or its resources') no longer names the file the writing
// made (it was moved or replaced, by a link for instance), or the file put in place is not the one
// written once there: the writing is not put in the target's place (errno ESTALE).
enum : OSErr { kTemporaryReplacedErr = -8504 };
// Another file was put at the writing's name (or its resources') after the look at it and before
// the rename: it is left there and nothing is replaced (errno EEXIST).
enum : OSErr { kNameTakenErr = -8508 };

namespace vlfiles {

// Links followed at a name before the resolution gives up, as the system does.
constexpr int kMostLinksFollowed = 40;

// The mode a file newly created by this process gets: 0666 less the process's umask.
mode_t CreationMode();

// The path of the link on the way to path's folder (a folder's, not the name's own) that a save
// of path does not follow (kLinkNotFollowedErr), as the disk shows it now; empty when none.
std::string LinkNotFollowed(const std::string& path);

// A replacement that can still be taken back (SaveTarget::Replace given one): the file replaced
// is not removed but kept beside its name, under a name of its own that no writing removes
// (KeptName: "NAME.old"), so that a set of files replaced one after another can all be put back
// when one of them cannot take its place; where the disk gives a file no second name, the
// finished file is moved to such a name first and exchanged with it there, so that it comes out
// at a name of its own, and where the disk cannot exchange either, a copy is kept.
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
  // True when every name was put back; otherwise NotPutBack() says what stands where. Nothing
  // afterwards.
  bool TakeBack();

  // A name a put-back left otherwise than it was: the file the replacement put there still
  // stands (or the name was changed since), and the file it replaced is kept as `keptAs`, beside
  // it in its folder (empty when the name was new, or the replaced file could not be kept).
  struct Left {
    std::string name, keptAs;
  };
  // What could not be put back since the replacement was made (by TakeBack, or by a failed
  // SaveTarget::Replace), in the order the names were taken.
  using NotPutBackList = std::vector<Left>;
  const std::vector<Left>& NotPutBack() const { return left_; }

  // One name's file moved into place: the file now at `to` in `toFolder` came from `from` in
  // `fromFolder`. The file it replaced waits as `keptAs` in `toFolder`, or, where that is empty
  // and `exchanged`, at `from`; else no file was replaced (`replacing` false) or it is gone.
  struct Move {
    int fromFolder = -1, toFolder = -1;  // held: duplicates
    std::string from, to, keptAs;
    bool replacing = false, exchanged = false;
    // Whether the file at `to` after the move (`moved`) is the one meant to go there.
    bool meant = false;
    struct stat moved {}, replaced {};
  };

 private:
  friend class SaveTarget;
  // Moves each file back where it came from (the replaced ones to their names, the new ones to
  // their former names), while the names still are those files; notes what it could not in
  // left_. True when all went back.
  bool PutBack();
  void Forget();
  std::vector<Move> moves_;  // in the order made
  std::vector<Left> left_;
};

// A folder resolved once for a writing of several files (a scene with its materials and project,
// the pictures of a study and its movie beside them): held open, so that every file of the set is
// made and put in place through it (SaveTarget::ResolveIn, TemporaryFile::MakeIn) and the whole set
// lands in the folder as it was when the writing started, whatever becomes of its path meanwhile
// (a folder on it moved aside, or swapped for a link to another folder). Links on the way are
// followed as a save's are (above).
class SaveFolder {
 public:
  SaveFolder() = default;
  // Closes the folder.
  ~SaveFolder();
  SaveFolder(const SaveFolder&) = delete;
  SaveFolder& operator=(const SaveFolder&) = delete;

  // Resolves the folder's path (any held folder is let go first), one name at a time. noErr;
  // dirNFErr where it (or one a link leads to) is missing or no folder; kLinkNotFollowedErr (errno
  // EACCES) for a link on the way not followed; ioErr (errno ELOOP) for links that go round or more
  // than kMostLinksFollowed of them; paramErr for an empty path; bdNamErr (errno ENAMETOOLONG) for
  // a path as long as the system's longest; else the system's answer (permErr for a folder that
  // cannot be searched). On failure errno holds the system's error and nothing is held.
  OSErr Resolve(const std::string& path);
  bool IsResolved() const { return fd_ >= 0; }
  // Lets the folder go.
  void Release();
  // The folder's descriptor (a path descriptor: for the *at calls); -1 when not resolved.
  int Descriptor() const { return fd_; }
  // The path as Resolve was given it, for messages and for writers that name files by path; PathOf
  // a name in the folder.
  const std::string& Path() const { return path_; }
  std::string PathOf(const std::string& name) const;

 private:
  int fd_ = -1;
  std::string path_;
};

// The name a replacement keeps a replaced file under beside `name` while it may be put back:
// "NAME.old", then "NAME.old-2", "NAME.old-3"... for the `n`th tried, NAME cut (on a character)
// so that the whole stays within the longest name a file system takes.
std::string KeptName(const std::string& name, int n = 1);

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
  // Resolves the file of that name (no '/' in it) in a folder resolved already, as Resolve
  // resolves the last name of a path (a link at the name followed as above, into whatever folder
  // it leads to), without resolving the folder's path again. As Resolve; paramErr when the folder
  // is not resolved or the name holds a '/'; bdNamErr when the folder's path and the name together
  // are as long as the system's longest path.
  OSErr ResolveIn(const SaveFolder& folder, const std::string& name);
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
  // for another user's file in a sticky folder, whoever else may write in it, where neither the
  // file nor the folder is the user's and the process may not override the checks of a file's
  // owner (the capability CAP_FOWNER, not the user id 0). paramErr when nothing is resolved.
  OSErr CheckReplaceable() const;
  // The same for the resources at the name (its sidecar "._NAME"), which a file that brings its
  // own replaces: kResourcesAFolderErr, kResourcesImmutableErr or kOthersResourcesErr.
  OSErr CheckResourcesReplaceable() const;

  // Puts a finished file in the target's place in one step: fromName (a name in fromFolder, or a path
  // with AT_FDCWD), open as fd, is flushed to the disk first, then, once the mode is known and
  // CheckReplaceable let it, renamed through the folder's descriptor to the name. Right before each
  // rename the name renamed must still be the file given (fd's, looked at without following a link),
  // and right after it the target's name must be that file: otherwise kTemporaryReplacedErr (errno
  // ESTALE), whatever was moved put back, so that no file put at the finished file's name meanwhile
  // takes the target's. The rename destroys nothing it did not look at: a new name is taken only while
  // it is free (RENAME_NOREPLACE), a file at the name is exchanged with the finished one
  // (RENAME_EXCHANGE) and what came out looked at; a file put at the name since the look is left there
  // (exchanged back) and the writing refused with kNameTakenErr (errno EEXIST). Where the file system
  // takes neither flag, a name is looked at right before a plain rename to it, which replaces a file
  // there in one step: the name holds a whole file, old or new, throughout, and only a file put at the
  // name within that instant is replaced unseen; a replaced file that must stay for a put-back is kept
  // by its second name, else as a copy of its bytes, mode and times. It stays private until then, and only once in
  // place takes the mode and group ModeForReplacement gives. The target's resources (its sidecar "._NAME") stay unless
  // the finished file brings its own, which take their place first under the same checks (CheckResourcesReplaceable
  // before), the old ones kept under KeptName meanwhile: when the file then cannot take its place,
  // they are put back, so that the old file keeps its old resources and a file never stands without
  // the resources it was written with. The file replaced is kept aside until the new one stands, and
  // then removed; with `kept`, it (and its resources) are kept as Replacement says for kept->Keep or
  // kept->TakeBack. A file and its resources are kept under one number ("NAME.old-2" and
  // "._NAME.old-2"), the first whose names are free for both. noErr; paramErr when nothing is
  // resolved; CheckReplaceable's and CheckResourcesReplaceable's errors; kTemporaryReplacedErr;
  // kNameTakenErr; else the system's error (errno too), the finished file and its resources where they
  // were, the target as it was (what could not be put back in kept->NotPutBack(), without `kept` in
  // *notPutBack when given, and a replaced file that could not be put back kept under KeptName).
  OSErr Replace(int fromFolder, const std::string& fromName, int fd, Replacement* kept = nullptr,
                Replacement::NotPutBackList* notPutBack = nullptr) const;
  // The same for a finished file whose resources are known: `resources` open on them (flushed and
  // given the mode with the file), -1 when it has none: a sidecar found beside it then stays
  // where it is.
  OSErr Replace(int fromFolder, const std::string& fromName, int fd, int resources, Replacement* kept,
                Replacement::NotPutBackList* notPutBack = nullptr) const;

 private:
  // Resolves the name in the folder (held: closed on failure, kept on success), whose path is
  // folderPath, with `links` links followed on the way to it already.
  OSErr ResolveName(int folder, std::string folderPath, std::string name, int links);

  int folder_ = -1;
  std::string name_;
  std::string folderPath_;
  std::string refusedLink_;
  bool existed_ = false;
  struct stat found_ {};
};

// Whether the open file bears the mark a put-back leaves on a file it could move off a temporary
// file's name to no name of its own (a folder frozen right then): the extended attribute
// "user.velmora.kept". The look for stale temporary files leaves a file so marked, which the
// refusal names as kept; one that cannot be marked (no such attribute on the disk, another user's
// file) is not told as kept. Never, where the file system keeps no such attribute.
bool IsMarkedKept(int fd);

// Test hook: each change of a name a replacement makes from now on (a rename, an exchange, a
// second name given: putting a file in place, keeping the replaced one aside, putting either
// back) first calls step with the two names as given to the call (from, to); an answer other than
// 0 fails that change with that errno value, nothing done, as a disk that refuses it (a folder
// made immutable: EPERM). An empty function ends it.
void StepAtRenames(std::function<int(const std::string& from, const std::string& to)> step);

// Test hook: from now on (while `without`), renameat2's flags are refused with EINVAL before the
// system is asked, as a file system that takes neither RENAME_NOREPLACE nor RENAME_EXCHANGE refuses
// them (some network and user-space ones).
void DiskWithoutRenameFlags(bool without);

// Test hook: each SaveFolder resolved from now on calls hook with its path right after it is
// resolved, before any file of its set is made, so that a test can move the folder or swap it for
// a link then. An empty function ends it.
void AfterFolderResolved(std::function<void(const std::string& path)> hook);

}  // namespace vlfiles
