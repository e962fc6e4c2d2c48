// Replacing a file without ever leaving it half written: the new contents go to a temporary file
// beside the target, which is flushed to the disk and checked, and only then renamed over the
// target. On any failure the temporary file is removed, the target is left exactly as it was and
// the error is returned. The replaced file keeps the target's permissions, type and creator; a
// target that is a symbolic link has the file it points to replaced. The temporary file is the
// one every writer uses (TemporaryFile.h): held locked while it is written, and made after the
// ones a replacement of the same target killed part-way left on this machine are removed.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "MacTypes.h"
#include "TemporaryFile.h"

namespace vlfiles {

// Calls writer with a stream on the temporary file. The writer must not close the stream; a
// writer error (non-zero), a stream error or a failed flush abandons the replacement. An
// exception from the writer removes the temporary file and passes on.
OSErr ReplaceFile(const std::string& target, const std::function<OSErr(std::FILE*)>& writer);
OSErr ReplaceFileBytes(const std::string& target, std::string_view bytes);

// The last step of the same road for a file the caller wrote and closed itself (a temporary file
// beside the target): flushes it to the disk and renames it over the target in one step, so that
// there is never a moment without the target. It takes the target's permissions. The target's
// resources (its sidecar) stay unless the finished file brings its own, which take their place
// first: a sidecar that cannot be moved fails the replacement with the target untouched, so a
// file never stands without the resources it was written with. On failure the finished file
// (and its sidecar) stay where they were, and errno holds the system's error.
OSErr ReplaceWith(const std::string& target, const std::string& finished);

// The file a replacement of target replaces: the file a symbolic link points to, else target.
std::string RealTarget(const std::string& target);

}  // namespace vlfiles
