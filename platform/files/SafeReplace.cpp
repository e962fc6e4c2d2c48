#include "SafeReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "FileOps.h"
#include "FilePaths.h"
#include "FileTypes.h"

namespace vlfiles {

namespace {

// Writes the temporary file made and puts it in place.
OSErr WriteAndCommit(TemporaryFile& temp, const std::function<OSErr(std::FILE*)>& writer,
                     const std::optional<FileCodes>& codes, Replacement::NotPutBackList* notPutBack) {
  // The replaced file's type and creator, read from the file resolved: a link planted at its name
  // since is not followed.
  const SaveTarget& resolved = temp.Resolved();
  const int replaced = openat(resolved.Folder(), resolved.Name().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  const bool replacing = replaced >= 0 || errno != ENOENT;
  if (replaced >= 0) {
    CopyTypeAndCreator(replaced, temp.Descriptor());
    close(replaced);
  }
  if (codes && !(codes->forNewFileOnly && replacing))
    SetTypeAndCreator(temp.Descriptor(), codes->type, codes->creator);
  // The stream writes through a descriptor of its own (close-on-exec, as every one the program
  // holds), so that its close is checked; the temporary file's own descriptor keeps the lock until
  // the name is gone. A writer that throws leaves the stream to close and the temporary file to go.
  WriteStream stream(temp.Duplicate());
  if (!stream.File()) return memFullErr;
  const OSErr written = writer(stream.File());
  const OSErr closed = stream.Close();
  if (written != noErr) return written == ioErr && closed != noErr ? closed : written;
  if (closed != noErr) return closed;
  const OSErr err = temp.Commit();
  if (notPutBack) *notPutBack = temp.NotPutBack();
  return err;
}

// A writer of the bytes.
std::function<OSErr(std::FILE*)> BytesWriter(std::string_view bytes) {
  return [bytes](std::FILE* f) -> OSErr {
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return ioErr;
    return noErr;
  };
}

}  // namespace

OSErr ReplaceFile(const std::string& target, const std::function<OSErr(std::FILE*)>& writer,
                  const std::optional<FileCodes>& codes, Replacement::NotPutBackList* notPutBack) {
  if (notPutBack) notPutBack->clear();
  if (target.empty() || !writer) return paramErr;
  TemporaryFile temp;
  if (const OSErr err = temp.Make(target)) return err;
  return WriteAndCommit(temp, writer, codes, notPutBack);
}

OSErr ReplaceWith(const std::string& target, const std::string& finished, Replacement::NotPutBackList* notPutBack) {
  if (target.empty() || finished.empty()) return paramErr;
  struct stat st;
  if (stat(finished.c_str(), &st) != 0) return ErrFromErrno(errno);
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return notAFileErr;
  }
  SaveTarget resolved;
  if (const OSErr err = resolved.Resolve(target)) return err;
  const int fd = open(finished.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrFromErrno(errno);
  const OSErr err = resolved.Replace(AT_FDCWD, finished, fd, nullptr, notPutBack);
  const int why = errno;
  close(fd);
  errno = why;
  return err;
}

OSErr ReplaceFileBytes(const std::string& target, std::string_view bytes, const std::optional<FileCodes>& codes,
                       Replacement::NotPutBackList* notPutBack) {
  return ReplaceFile(target, BytesWriter(bytes), codes, notPutBack);
}

OSErr ReplaceFile(const SaveFolder& folder, const std::string& name, const std::function<OSErr(std::FILE*)>& writer,
                  const std::optional<FileCodes>& codes, Replacement::NotPutBackList* notPutBack) {
  if (notPutBack) notPutBack->clear();
  if (name.empty() || !writer) return paramErr;
  TemporaryFile temp;
  if (const OSErr err = temp.MakeIn(folder, name)) return err;
  return WriteAndCommit(temp, writer, codes, notPutBack);
}

OSErr ReplaceFileBytes(const SaveFolder& folder, const std::string& name, std::string_view bytes,
                       const std::optional<FileCodes>& codes, Replacement::NotPutBackList* notPutBack) {
  return ReplaceFile(folder, name, BytesWriter(bytes), codes, notPutBack);
}

}  // namespace vlfiles
