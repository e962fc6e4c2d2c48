// Replacing a file without ever leaving it half written: the new contents go to a temporary file
// beside the target, which is flushed to the disk and checked, and only then renamed over the
// target. Its name is looked at right before the rename and the target's right after it (nothing
// slow between): a file or link put at its name meanwhile never stands in the target's place, the
// writing is refused (kTemporaryReplacedErr) with whatever was moved put back. On any failure the
// temporary file is removed, the target is left exactly as it was and the error is returned.
//
// The target is resolved once, when the writing starts (SaveTarget.h): a symbolic link on the way
// or at its name is followed only as the system's protection of links would follow it (a link
// another user planted in a shared sticky folder is refused with kLinkNotFollowedErr), and the
// temporary file is made in the folder resolved then and renamed through it to the name resolved
// then, so that a link planted meanwhile is replaced, not followed. A file at the name that cannot
// be replaced (marked immutable, another user's in a shared sticky folder) is refused saying so.
// The temporary file is private (0600) until it has taken the target's place; it then takes the
// replaced file's read and write bits and, where that file was the user's own, its group (where
// the user may give it); the type and creator stay unless the writing gives its own. A new file,
// or one replacing another user's, takes the mode a file made there gets (0666 less the umask).
// The temporary file is the one every writer uses (TemporaryFile.h): held locked while it is
// written, and made after the ones a replacement of the same target killed part-way left on this
// machine are removed.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "MacTypes.h"
#include "SaveTarget.h"
#include "TemporaryFile.h"

namespace vlfiles {

// The type and creator a replacement gives its file. They are set on the temporary file, through
// its descriptor, before it takes the name: never by the name, which may lead elsewhere by then.
// forNewFileOnly leaves a replaced file's own codes in place and gives these only to a new file.
struct FileCodes {
  OSType type = 0;
  OSType creator = 0;
  bool forNewFileOnly = false;
};

// Calls writer with a stream on the temporary file. The writer must not close the stream; a
// writer error (non-zero), a stream error or a failed flush abandons the replacement. An
// exception from the writer removes the temporary file and passes on. Fails before writing with
// TemporaryFile::Make's errors (a refused link, a folder that refuses the file, a target that is
// a folder: notAFileErr). Without codes the file keeps the replaced file's type and creator.
// When the replacement fails and cannot put back all it moved, *notPutBack (when given) says what
// stands where (TemporaryFile::NotPutBack), for this writing's refusal to tell.
OSErr ReplaceFile(const std::string& target, const std::function<OSErr(std::FILE*)>& writer,
                  const std::optional<FileCodes>& codes = std::nullopt,
                  Replacement::NotPutBackList* notPutBack = nullptr);
OSErr ReplaceFileBytes(const std::string& target, std::string_view bytes,
                       const std::optional<FileCodes>& codes = std::nullopt,
                       Replacement::NotPutBackList* notPutBack = nullptr);
// The same for the file of that name in a folder resolved already, for a set of files written
// together (SaveFolder): made and put in place through that folder, its path not resolved again
// (TemporaryFile::MakeIn and its errors).
OSErr ReplaceFile(const SaveFolder& folder, const std::string& name, const std::function<OSErr(std::FILE*)>& writer,
                  const std::optional<FileCodes>& codes = std::nullopt,
                  Replacement::NotPutBackList* notPutBack = nullptr);
OSErr ReplaceFileBytes(const SaveFolder& folder, const std::string& name, std::string_view bytes,
                       const std::optional<FileCodes>& codes = std::nullopt,
                       Replacement::NotPutBackList* notPutBack = nullptr);

// The last step of the same road for a file the caller wrote and closed itself (a temporary file
// beside the target): the target is resolved as above, and the finished file flushed to the disk
// and renamed over it in one step (SaveTarget::Replace), so that there is never a moment without
// the target; kTemporaryReplacedErr when its name is another file's by the rename, or the
// target's another file's right after it, whatever was moved put back. It takes the mode and
// group SaveTarget::ModeForReplacement gives, once in place. The target's resources (its sidecar)
// stay unless the finished file brings its own, which take their place first: a sidecar that
// cannot be moved fails the replacement with the target untouched, so a file never stands
// without the resources it was written with, and a file that then cannot take its place leaves
// the target with its own. fnfErr when the finished file is missing,
// notAFileErr when it or the target is a folder, SaveTarget::Resolve's errors for the target. On
// failure the finished file (and its sidecar) stay where they were (one the folder no longer lets
// back from the kept name it waited at is removed), errno holds the system's error and
// *notPutBack (when given) what could not be put back.
OSErr ReplaceWith(const std::string& target, const std::string& finished,
                  Replacement::NotPutBackList* notPutBack = nullptr);

}  // namespace vlfiles
