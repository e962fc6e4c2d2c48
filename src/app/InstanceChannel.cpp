#include "InstanceChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Folders.h"
#include "Refusal.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kSocketName[] = "velmora.socket";
constexpr int kBacklog = 16;

std::string SystemReason(int err) { return std::strerror(err); }

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// The socket's address. A path longer than an address holds is reached through an open
// descriptor of its folder (/proc/self/fd/N/NAME), kept open while the address is in use.
class SocketAddress {
 public:
  SocketAddress() = default;
  SocketAddress(const SocketAddress&) = delete;
  SocketAddress& operator=(const SocketAddress&) = delete;
  ~SocketAddress() {
    if (folderFd_ >= 0) ::close(folderFd_);
  }

  bool Make(const std::string& folder, std::string* error) {
    std::string path = folder + "/" + kSocketName;
    if (path.size() >= sizeof address_.sun_path) {
      folderFd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (folderFd_ < 0) return Fail(error, "the settings folder cannot be opened: " + SystemReason(errno));
      path = "/proc/self/fd/" + std::to_string(folderFd_) + "/" + kSocketName;
      if (path.size() >= sizeof address_.sun_path) return Fail(error, "the socket's path is too long");
    }
    address_.sun_family = AF_UNIX;
    std::memcpy(address_.sun_path, path.c_str(), path.size() + 1);
    length_ = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
  }
  const char* Path() const { return address_.sun_path; }
  const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&address_); }
  socklen_t Length() const { return length_; }

 private:
  sockaddr_un address_{};
  socklen_t length_ = 0;
  int folderFd_ = -1;
};

std::string Folder(const std::string& folder, bool create) { return folder.empty() ? vlfiles::ConfigDir(create) : folder; }

bool SameUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

bool ValidPath(const std::string& path) {
  return !path.empty() && path[0] == '/' && path.size() <= InstanceChannel::kMaxPathBytes &&
         path.find('\0') == std::string::npos;
}

enum class Reading { kMore, kWhole, kBroken };

// Reads what the sender wrote so far, without waiting.
Reading ReadSome(int fd, std::string* bytes) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got > 0) {
      bytes->append(buffer, std::size_t(got));
      if (bytes->size() > InstanceChannel::kMaxRequestBytes) return Reading::kBroken;
      continue;
    }
    if (got == 0) return Reading::kWhole;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? Reading::kMore : Reading::kBroken;
  }
}

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : int(left);
}

std::string Seconds(std::chrono::milliseconds wait) {
  return std::to_string((wait.count() + 999) / 1000) + (wait.count() > 1000 ? " seconds" : " second");
}

}  // namespace

InstanceChannel::~InstanceChannel() { Close(); }

std::string InstanceChannel::SocketPath() {
  const std::string folder = vlfiles::ConfigDir(false);
  return folder.empty() ? std::string() : folder + "/" + kSocketName;
}

bool InstanceChannel::ReadRequest(const std::string& bytes, std::vector<std::string>* paths) {
  const std::string head = kRequestHead;
  if (bytes.size() > kMaxRequestBytes) return vlcore::Refuse(false, "the request is longer than 1 MB");
  if (bytes.compare(0, head.size(), head) != 0) return vlcore::Refuse(false, "the request has no head line");
  std::vector<std::string> read;
  for (std::size_t at = head.size(); at < bytes.size();) {
    const std::size_t end = bytes.find('\0', at);
    if (end == std::string::npos) return vlcore::Refuse(false, "a path of the request has no end");
    std::string path = bytes.substr(at, end - at);
    if (!ValidPath(path)) return vlcore::Refuse(false, "a path of the request is no absolute path of at most 4096 bytes");
    read.push_back(std::move(path));
    at = end + 1;
  }
  paths->insert(paths->end(), read.begin(), read.end());
  return true;
}

// ---- The running program's side ----

bool InstanceChannel::Listen(std::string* error, const std::string& folder) {
  Close();
  const std::string dir = Folder(folder, true);
  if (dir.empty()) return Fail(error, "there is no settings folder");
  SocketAddress address;
  if (!address.Make(dir, error)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(error, "no socket can be made: " + SystemReason(errno));
  // The socket's file takes the socket's mode: only this user may connect.
  ::fchmod(fd, S_IRUSR | S_IWUSR);
  // A socket left there belongs to a program that ended: this one holds the lock.
  struct stat left{};
  if (::lstat(address.Path(), &left) == 0 && S_ISSOCK(left.st_mode)) ::unlink(address.Path());
  if (::bind(fd, address.Get(), address.Length()) != 0 || ::listen(fd, kBacklog) != 0) {
    const int err = errno;
    ::close(fd);
    return Fail(error, dir + "/" + kSocketName + ": " + SystemReason(err));
  }
  listener_ = fd;
  path_ = dir + "/" + kSocketName;
  return true;
}

void InstanceChannel::Close() {
  for (Request& request : requests_) ::close(request.fd);
  requests_.clear();
  if (listener_ < 0) return;
  ::close(listener_);
  listener_ = -1;
  ::unlink(path_.c_str());
  path_.clear();
}

bool InstanceChannel::Take(std::vector<std::string>* paths) {
  if (listener_ < 0) return false;
  const Clock::time_point now = Clock::now();
  for (;;) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      break;
    }
    if (requests_.size() >= kMaxOpenRequests || !SameUser(fd)) {
      ::close(fd);
      continue;
    }
    requests_.push_back(Request{fd, {}, now});
  }
  bool taken = false;
  for (std::size_t i = 0; i < requests_.size();) {
    Request& request = requests_[i];
    const Reading reading = ReadSome(request.fd, &request.bytes);
    if (reading == Reading::kMore && now - request.since < kRequestTime) {
      ++i;
      continue;
    }
    std::vector<std::string> sent;
    if (reading == Reading::kWhole && !ReadRequest(request.bytes, &sent)) {
      ::send(request.fd, kAnswerRefused, sizeof kAnswerRefused - 1, MSG_NOSIGNAL);
    } else if (reading == Reading::kWhole &&
               ::send(request.fd, kAnswerTaken, sizeof kAnswerTaken - 1, MSG_NOSIGNAL) ==
                   ssize_t(sizeof kAnswerTaken - 1)) {
      // Taken only once the answer is out: a sender that gave up waiting has said that nothing
      // opens its files.
      paths->insert(paths->end(), sent.begin(), sent.end());
      taken = true;
    }
    ::close(request.fd);
    requests_.erase(requests_.begin() + std::ptrdiff_t(i));
  }
  return taken;
}

void InstanceChannel::Wakes(std::vector<int>* descriptors, Clock::time_point* due) const {
  if (listener_ < 0) return;
  descriptors->push_back(listener_);
  for (const Request& request : requests_) {
    descriptors->push_back(request.fd);
    *due = std::min(*due, request.since + kRequestTime);
  }
}

// ---- A later start's side ----

InstanceChannel::Sent InstanceChannel::Send(const std::vector<std::string>& paths, std::chrono::milliseconds wait,
                                            std::string* reason, const std::string& folder) {
  const auto fail = [reason](Sent sent, const std::string& why) {
    if (reason) *reason = why;
    return sent;
  };
  // A timeout of zero would be none at all.
  wait = std::max(wait, std::chrono::milliseconds(1));
  const Clock::time_point deadline = Clock::now() + wait;
  std::string request = kRequestHead;
  for (const std::string& path : paths) {
    if (!ValidPath(path)) return fail(Sent::kFailed, "\"" + path + "\" is no absolute path of at most 4096 bytes");
    request += path;
    request += '\0';
  }
  if (request.size() > kMaxRequestBytes) return fail(Sent::kFailed, "the files' names come to more than 1 MB");

  const std::string dir = Folder(folder, false);
  if (dir.empty()) return fail(Sent::kNoListener, "there is no settings folder");
  SocketAddress address;
  std::string error;
  if (!address.Make(dir, &error)) return fail(Sent::kFailed, error);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(Sent::kFailed, "no socket can be made: " + SystemReason(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // A listener too busy to take the connection, or the request's bytes, holds them no longer
  // than the wait.
  timeval limit{};
  limit.tv_sec = long(wait.count() / 1000);
  limit.tv_usec = long(wait.count() % 1000) * 1000;
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  const std::string socket = dir + "/" + kSocketName;
  if (::connect(fd, address.Get(), address.Length()) != 0) {
    const int err = errno;
    if (err == ENOENT || err == ECONNREFUSED) return fail(Sent::kNoListener, "nothing listens on " + socket);
    if (err == EAGAIN || err == ETIMEDOUT || err == EINPROGRESS)
      return fail(Sent::kUnanswered, "it took no request within " + Seconds(wait));
    return fail(Sent::kFailed, socket + ": " + SystemReason(err));
  }
  for (std::size_t at = 0; at < request.size();) {
    const ssize_t put = ::send(fd, request.data() + at, request.size() - at, MSG_NOSIGNAL);
    if (put > 0) {
      at += std::size_t(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return fail(Sent::kUnanswered, "it took no request within " + Seconds(wait));
    if (put < 0 && (errno == EPIPE || errno == ECONNRESET))
      return fail(Sent::kNoListener, "it closed the request unanswered");
    return fail(Sent::kFailed, socket + ": " + SystemReason(errno));
  }
  ::shutdown(fd, SHUT_WR);
  std::string answer;
  for (;;) {
    pollfd readable{fd, POLLIN, 0};
    const int ready = ::poll(&readable, 1, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return fail(Sent::kUnanswered, "it did not answer within " + Seconds(wait));
    char buffer[16];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    answer.append(buffer, std::size_t(got));
    if (answer.size() > sizeof buffer) break;
  }
  if (answer == kAnswerTaken) return Sent::kTaken;
  // Closed unanswered: the program stopped listening (it is ending), or took no more requests.
  if (answer.empty()) return fail(Sent::kNoListener, "it closed the request unanswered");
  return fail(Sent::kUnanswered, "it refused the request");
}
