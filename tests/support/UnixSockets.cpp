/*
 * Binds or connects a Unix-domain socket through a descriptor on its folder, so that only the last
 * part of the path counts towards the address limit. Both public functions go through AtPath,
 * which differs between them in a single system call. Failures come back as false with the reason
 * in *why.
 */
#include "UnixSockets.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>

namespace vltest {

namespace {

enum class Use { kBind, kConnect };

bool AtPath(int fd, const std::string& path, Use use, std::string* why) {
  const std::filesystem::path whole(path);
  const std::string folder = whole.has_parent_path() ? whole.parent_path().string() : ".";
  const std::string name = whole.filename().string();
  // O_PATH only locates the folder, so no read permission on it is needed. The descriptor must
  // stay open until the bind or connect is done, since the address goes through its number.
  const int at = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (at < 0) {
    *why = folder + ": " + std::strerror(errno);
    return false;
  }
  const std::string shortPath = "/proc/self/fd/" + std::to_string(at) + "/" + name;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An equal size is refused too, because the terminating zero needs the last byte.
  if (shortPath.size() >= sizeof address.sun_path) {
    ::close(at);
    *why = path + ": the name " + name + " is too long for a socket's address";
    return false;
  }
  std::memcpy(address.sun_path, shortPath.c_str(), shortPath.size() + 1);
  const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + shortPath.size() + 1);
  const auto* generic = reinterpret_cast<const sockaddr*>(&address);
  const bool done = (use == Use::kBind ? ::bind(fd, generic, length) : ::connect(fd, generic, length)) == 0;
  // Kept before close, which may overwrite errno; the caller gets the socket call's own error.
  const int error = errno;
  ::close(at);
  if (!done) *why = path + ": " + std::strerror(error);
  errno = error;
  return done;
}

}  // namespace

bool BindUnixSocket(int fd, const std::string& path, std::string* why) { return AtPath(fd, path, Use::kBind, why); }

bool ConnectUnixSocket(int fd, const std::string& path, std::string* why) {
  return AtPath(fd, path, Use::kConnect, why);
}

}  // namespace vltest
