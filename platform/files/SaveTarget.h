// The file a writing replaces, resolved once when the writing starts: the folder that holds it,
// held open, and its name in that folder. Everything the writing does afterwards (making its
// temporary file, renaming it and its resources into place, taking the replaced file's mode) goes
// through that folder's descriptor to that name and resolves nothing again, so that a link planted
// at the name meanwhile is replaced by the file rather than followed.
//
// The folders on the way to the name are opened by the system. A symbolic link at the name itself
// is followed only as the system's protection of links would follow it, whatever that protection's
// setting: in a sticky folder that others may write in, a link owned by neither this user nor the
// folder's owner is refused, since anyone could have planted it there; anywhere else, and for a
// link of the user's own, the link is followed and the file it names is the one replaced (a link
// that names nothing yet names the new file). Each link of a chain is judged in its own folder.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "MacTypes.h"

// A symbolic link at a save's name that another user made in a sticky folder others may write
// in: not followed (errno EACCES).
enum : OSErr { kLinkNotFollowedErr = -8501 };

namespace vlfiles {

// Links followed at a name before the resolution gives up, as the system does.
constexpr int kMostLinksFollowed = 40;

// The mode a file newly created by this process gets: 0666 less the process's umask.
mode_t CreationMode();

class SaveTarget {
 public:
  SaveTarget() = default;
  // Closes the folder.
  ~SaveTarget();
  SaveTarget(const SaveTarget&) = delete;
  SaveTarget& operator=(const SaveTarget&) = delete;

  // Resolves the path of the file to write (any held folder is let go first). noErr; dirNFErr
  // where its folder (or one a link leads to) is missing or no folder; notAFileErr (errno EISDIR)
  // where the name is a folder; kLinkNotFollowedErr (errno EACCES) for a link not followed (see
  // above); ioErr (errno ELOOP) for links that go round or more than kMostLinksFollowed of them;
  // paramErr for an empty path; else the system's answer (permErr for a folder that cannot be
  // searched, bdNamErr for a name too long). On failure errno holds the system's error and
  // nothing is held.
  OSErr Resolve(const std::string& path);
  bool IsResolved() const { return folder_ >= 0; }
  // Lets the folder go; nothing is resolved afterwards.
  void Release();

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

  // The mode and group a file put in the target's place takes: those of the file there now, when
  // it is a plain file; else those of the file found there when resolving; else, for a new name,
  // CreationMode() and no group (gid -1) of its own. A new sidecar ("._NAME") is as private as
  // its file NAME there: it takes that file's mode and group.
  void ModeForReplacement(mode_t* mode, gid_t* group) const;

  // Puts a finished file in the target's place in one step: fromName (a name in fromFolder, or a
  // path with AT_FDCWD), open as fd, is flushed to the disk, takes the mode and group
  // ModeForReplacement gives, and is renamed through the folder's descriptor to the name. The
  // target's resources (its sidecar "._NAME") stay unless the finished file brings its own, which
  // take the same mode and their place first: resources that cannot be moved fail the
  // replacement with the target untouched, so that a file never stands without the resources it
  // was written with. noErr; paramErr when nothing is resolved; else the system's error (errno
  // too), the finished file and its resources where they were.
  OSErr Replace(int fromFolder, const std::string& fromName, int fd) const;

 private:
  int folder_ = -1;
  std::string name_;
  std::string folderPath_;
  bool existed_ = false;
  struct stat found_ {};
};

}  // namespace vlfiles
