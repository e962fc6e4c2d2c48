/*
 * Appends lines through one descriptor, which is opened again only when the path differs from the
 * one last tried.
 */
#include "AppendingLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "FileOps.h"
#include "Folders.h"

namespace vlfiles {

AppendingLog::~AppendingLog() {
  if (fd_ >= 0) close(fd_);
}

std::string AppendingLog::Path() const {
  const std::string folder = ConfigDir();
  return folder.empty() ? std::string() : folder + "/" + name_;
}

bool AppendingLog::Append(std::string_view line) {
  const std::string path = Path();
  if (path.empty()) return false;
  if (path != tried_) {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    // Recorded before opening, so a failed open is not repeated for the same path.
    tried_ = path;
    MakeFolders(ConfigDir());
    OpenRegularFile(path, O_WRONLY | O_CREAT | O_APPEND, &fd_);
  }
  if (fd_ < 0) return false;
  std::string whole(line);
  whole += '\n';
  ssize_t written;
  // A signal may interrupt the write before any byte is taken; it is then repeated.
  do {
    written = write(fd_, whole.data(), whole.size());
  } while (written < 0 && errno == EINTR);
  return written == ssize_t(whole.size());
}

}  // namespace vlfiles
