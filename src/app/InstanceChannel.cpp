/*
 * Carries one request and one answer over a Unix-domain socket between a starting program and the
 * one already running. Send checks and builds the request, connects, writes it, ends its sending
 * side and waits for the answer. On the other side Listen makes the socket, Wakes tells the event
 * loop what to watch and until when, and Take accepts, reads, answers and closes connections
 * without blocking. A connection's bytes gather in connections_ across calls of Take until the
 * sender ends its side; only then does AnswerTo judge them. Take and Wakes do nothing before
 * Listen succeeds or after Close.
 */
#include "InstanceChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "Folders.h"
#include "Refusal.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kSocketName[] = "velmora.socket";
constexpr int kBacklog = 16;
// The longest answer a start reads: "another display " and a display's name.
constexpr std::size_t kMaxAnswerBytes = 512;

std::string SystemReason(int err) { return std::strerror(err); }

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// A descriptor of an open file, closed when it goes.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int fd) : fd(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  // Hands the descriptor to the caller, who must close it from then on; the destructor then sees
  // -1 and leaves it open.
  int Release() { return std::exchange(fd, -1); }
};

// The address of a file reached through a descriptor (/proc/self/fd/N[/NAME]): short whatever the
// folder's path, and nothing in the path is looked up again.
bool AddressOf(int fd, const char* name, sockaddr_un* address, socklen_t* length) {
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (name) path += std::string("/") + name;
  // A path exactly as long as sun_path is refused too, since its closing NUL would not fit.
  if (path.size() >= sizeof address->sun_path) return false;
  *address = sockaddr_un{};
  address->sun_family = AF_UNIX;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  *length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return true;
}

// The result is empty when no folder was given and ConfigDir has none, so callers check it before
// use. Listen asks for the folder to be created; Send does not, as a folder that is missing has no
// listener in it.
std::string Folder(const std::string& folder, bool create) { return folder.empty() ? vlfiles::ConfigDir(create) : folder; }

// What is at the socket's name when it is not the user's own socket; "" when it is.
std::string NotOwnSocket(const struct stat& info) {
  if (S_ISLNK(info.st_mode)) return "is a symbolic link";
  if (S_ISREG(info.st_mode)) return "is a regular file";
  if (S_ISDIR(info.st_mode)) return "is a folder";
  if (!S_ISSOCK(info.st_mode)) return "is no socket";
  if (info.st_uid != ::geteuid()) return "is the socket of another user";
  return {};
}

std::string LeftAlone(const std::string& path, const std::string& what) {
  return path + " " + what + ", not Velmora's socket: it is left alone";
}

// Compares the effective user the kernel recorded for the peer, not anything the request says.
// When the credentials cannot be read the peer counts as another user.
bool SameUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

bool ValidPath(const std::string& path) {
  return !path.empty() && path[0] == '/' && path.size() <= InstanceChannel::kMaxPathBytes &&
         path.find('\0') == std::string::npos;
}

bool ValidDisplay(const std::string& display) {
  // The length 2 is given because a plain literal would end at its NUL, leaving only the newline
  // in the set. An empty name passes.
  return display.size() <= InstanceChannel::kMaxDisplayBytes && display.find_first_of(std::string("\n\0", 2)) == std::string::npos;
}

// An X display name taken apart: the server it reaches, the screen left out.
struct XDisplay {
  bool local = false;  // the local socket
  std::string host;    // for another connection, lower case
  unsigned long number = 0;
};

// At most nine digits, so that the value fits an unsigned long and std::stoul cannot throw in
// ParseXDisplay.
bool IsDigits(std::string_view text) {
  return !text.empty() && text.size() <= 9 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// [PROTOCOL/]HOST:NUMBER[.SCREEN]; false for a name of another form.
bool ParseXDisplay(const std::string& name, XDisplay* display) {
  std::string rest = name;
  std::string protocol;
  if (const std::size_t slash = rest.find('/'); slash != std::string::npos) {
    protocol = Lower(rest.substr(0, slash));
    if (protocol != "unix" && protocol != "local" && protocol != "tcp" && protocol != "inet" && protocol != "inet6")
      return false;
    rest = rest.substr(slash + 1);
  }
  // The last colon is the one before the number, so a host that holds colons itself stays whole:
  // "::1:0" is host "::1", display 0.
  const std::size_t colon = rest.rfind(':');
  if (colon == std::string::npos) return false;
  std::string_view number = std::string_view(rest).substr(colon + 1);
  if (const std::size_t dot = number.find('.'); dot != std::string_view::npos) {
    if (!IsDigits(number.substr(dot + 1))) return false;
    number = number.substr(0, dot);
  }
  if (!IsDigits(number)) return false;
  const std::string host = Lower(rest.substr(0, colon));
  // An empty host means the local socket only when no protocol is named: ":0" is local, "tcp/:0"
  // is not, and SameDisplay keeps the two apart.
  display->local = protocol == "unix" || protocol == "local" || (protocol.empty() && (host.empty() || host == "unix"));
  display->host = display->local ? std::string() : host;
  display->number = std::stoul(std::string(number));
  return true;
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

// Never negative, because poll takes a negative timeout as a wait without end.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : int(left);
}

// Rounds up, so that a short wait is not reported as zero: 1 ms and 1000 ms give "1 second", 1500
// ms gives "2 seconds".
std::string Seconds(std::chrono::milliseconds wait) {
  return std::to_string((wait.count() + 999) / 1000) + (wait.count() > 1000 ? " seconds" : " second");
}

}  // namespace

InstanceChannel::~InstanceChannel() { Close(); }

std::string InstanceChannel::SocketPath() {
  const std::string folder = vlfiles::ConfigDir(false);
  return folder.empty() ? std::string() : folder + "/" + kSocketName;
}

bool InstanceChannel::SameDisplay(const std::string& a, const std::string& b) {
  XDisplay x, y;
  // Both names must parse for the servers to be compared. ":0" and "unix:0.1" are then one
  // display, while an X name and a name of another form can match only as equal text, which they
  // never are.
  if (ParseXDisplay(a, &x) && ParseXDisplay(b, &y)) return x.local == y.local && x.host == y.host && x.number == y.number;
  return a == b;
}

bool InstanceChannel::ReadRequest(const std::string& bytes, Request* request) {
  if (bytes.size() > kMaxRequestBytes) return vlcore::Refuse(false, "the request is longer than 1 MB");
  // Filled apart from *request, which therefore stays as it was when a later part of the bytes
  // breaks the rules.
  Request read;
  std::size_t at = 0;
  // from must not lie past the end of bytes, or compare throws. It holds here because at moves
  // only over text already found.
  const auto startsWith = [&bytes](std::size_t from, std::string_view text) {
    return bytes.compare(from, text.size(), text) == 0;
  };
  if (startsWith(0, kRequestHead)) {
    at = std::string_view(kRequestHead).size();
    if (!startsWith(at, kDisplayLine)) return vlcore::Refuse(false, "the request has no display line");
    at += std::string_view(kDisplayLine).size();
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) return vlcore::Refuse(false, "the request's display line has no end");
    // For "velmora open 2\ndisplay :0\n" the name starts at 23 and the newline is at 25, so the
    // display is ":0" and the paths begin at 26. The name ends at the first newline, so
    // ValidDisplay can fail only on its length or a NUL.
    read.display = bytes.substr(at, end - at);
    if (!ValidDisplay(read.display))
      return vlcore::Refuse(false, "the request's display is longer than 255 bytes or holds a NUL byte");
    read.hasDisplay = true;
    at = end + 1;
  } else if (startsWith(0, kRequestHeadV1)) {
    at = std::string_view(kRequestHeadV1).size();
  } else {
    return vlcore::Refuse(false, "the request has no head line");
  }
  while (at < bytes.size()) {
    // Each path needs its own closing NUL, so a request cut off inside a path is refused as a
    // whole and none of its paths is used. Two NULs in a row make an empty path, which ValidPath
    // refuses.
    const std::size_t end = bytes.find('\0', at);
    if (end == std::string::npos) return vlcore::Refuse(false, "a path of the request has no end");
    std::string path = bytes.substr(at, end - at);
    if (!ValidPath(path)) return vlcore::Refuse(false, "a path of the request is no absolute path of at most 4096 bytes");
    read.paths.push_back(std::move(path));
    at = end + 1;
  }
  *request = std::move(read);
  return true;
}

// ---- The running program's side ----

bool InstanceChannel::Listen(std::string* error, const std::string& display, const std::string& folder) {
  Close();
  const std::string dir = Folder(folder, true);
  if (dir.empty()) return Fail(error, "there is no settings folder");
  const std::string path = dir + "/" + kSocketName;
  Descriptor where(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (where.fd < 0) return Fail(error, "the settings folder cannot be opened: " + SystemReason(errno));
  sockaddr_un address{};
  socklen_t length = 0;
  if (!AddressOf(where.fd, kSocketName, &address, &length)) return Fail(error, "the socket's path is too long");
  // A socket of the user's left there belongs to a program that ended: this one holds the lock.
  // Anything else is not the program's to remove.
  struct stat left{};
  // The old name has to go before bind, which fails on a name that exists.
  if (::fstatat(where.fd, kSocketName, &left, AT_SYMLINK_NOFOLLOW) == 0) {
    if (const std::string what = NotOwnSocket(left); !what.empty()) return Fail(error, LeftAlone(path, what));
    ::unlinkat(where.fd, kSocketName, 0);
  }
  Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (fd.fd < 0) return Fail(error, "no socket can be made: " + SystemReason(errno));
  // The socket's file takes the socket's mode: only this user may connect.
  ::fchmod(fd.fd, S_IRUSR | S_IWUSR);
  if (::bind(fd.fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd.fd, kBacklog) != 0)
    return Fail(error, path + ": " + SystemReason(errno));
  struct stat made{};
  // Device and inode are noted so that Close can tell this socket from one made later under the
  // same name.
  if (::fstatat(where.fd, kSocketName, &made, AT_SYMLINK_NOFOLLOW) == 0) {
    device_ = made.st_dev;
    inode_ = made.st_ino;
  }
  // The members take over the descriptors only after the last step that can fail; until then an
  // early return closes both, and listener_ stays -1 from the Close above.
  listener_ = fd.Release();
  folder_ = where.Release();
  display_ = display;
  return true;
}

void InstanceChannel::Close() {
  // Senders still waiting see the connection end without an answer, which Send reports as
  // kNoListener.
  for (Connection& connection : connections_) ::close(connection.fd);
  connections_.clear();
  if (listener_ < 0) return;
  ::close(listener_);
  listener_ = -1;
  // Only the socket this listener made: whatever took the name since stays.
  struct stat now{};
  if (::fstatat(folder_, kSocketName, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == device_ && now.st_ino == inode_)
    ::unlinkat(folder_, kSocketName, 0);
  ::close(folder_);
  folder_ = -1;
}

// The order of the tests decides the answer: a broken request is refused even while quitting, and
// quitting goes before the display. A request without a display line skips the comparison and is
// taken whatever display_ is.
std::string InstanceChannel::AnswerTo(const std::string& bytes, bool quitting, Request* request) const {
  if (!ReadRequest(bytes, request)) return kAnswerRefused;
  // An earlier start knows only "taken" and "refused".
  if (quitting) return request->hasDisplay ? kAnswerQuitting : kAnswerRefused;
  if (request->hasDisplay && !SameDisplay(request->display, display_))
    return kAnswerElsewhere + display_ + "\n";
  return kAnswerTaken;
}

bool InstanceChannel::Take(std::vector<std::string>* paths, bool quitting) {
  if (listener_ < 0) return false;
  const Clock::time_point now = Clock::now();
  for (;;) {
    // Accepts until none is waiting. The non-blocking flag on each new descriptor is what lets
    // ReadSome return kMore instead of stalling the event loop.
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      break;
    }
    // The count covers requests kept from earlier calls and those accepted just now, none of which
    // has been read in this call. A ninth is closed even if one of the eight is about to be
    // finished.
    if (connections_.size() >= kMaxOpenRequests || !SameUser(fd)) {
      ::close(fd);
      continue;
    }
    connections_.push_back(Connection{fd, {}, now});
  }
  bool taken = false;
  for (std::size_t i = 0; i < connections_.size();) {
    Connection& connection = connections_[i];
    const Reading reading = ReadSome(connection.fd, &connection.bytes);
    // Only an unfinished request still within its time is kept for the next call. One that is late
    // or broken falls through to the close without an answer; a whole one is answered even when
    // its time has passed.
    if (reading == Reading::kMore && now - connection.since < kRequestTime) {
      ++i;
      continue;
    }
    if (reading == Reading::kWhole) {
      Request request;
      const std::string answer = AnswerTo(connection.bytes, quitting, &request);
      // Taken only once the answer is out: a sender that gave up waiting has said that nothing
      // opens its files.
      if (::send(connection.fd, answer.data(), answer.size(), MSG_NOSIGNAL) == ssize_t(answer.size()) &&
          answer == kAnswerTaken) {
        paths->insert(paths->end(), request.paths.begin(), request.paths.end());
        taken = true;
      }
    }
    ::close(connection.fd);
    // Connection does not close its descriptor itself, hence the close first. i stays put, as the
    // next connection moves into this place.
    connections_.erase(connections_.begin() + std::ptrdiff_t(i));
  }
  return taken;
}

void InstanceChannel::Wakes(std::vector<int>* descriptors, Clock::time_point* due) const {
  if (listener_ < 0) return;
  descriptors->push_back(listener_);
  for (const Connection& connection : connections_) {
    descriptors->push_back(connection.fd);
    *due = std::min(*due, connection.since + kRequestTime);
  }
}

// ---- A later start's side ----

InstanceChannel::Sent InstanceChannel::Send(const std::vector<std::string>& paths, const std::string& display,
                                            std::chrono::milliseconds wait, std::string* reason,
                                            const std::string& folder) {
  const auto fail = [reason](Sent sent, const std::string& why) {
    if (reason) *reason = why;
    return sent;
  };
  // A timeout of zero would be none at all.
  wait = std::max(wait, std::chrono::milliseconds(1));
  const Clock::time_point deadline = Clock::now() + wait;
  if (!ValidDisplay(display))
    return fail(Sent::kFailed, "the display's name is longer than 255 bytes or holds a newline");
  std::string request = kRequestHead;
  request += kDisplayLine + display + "\n";
  // All checks on the paths come before the socket is touched, so one bad path means that nothing
  // is sent. No path at all is fine and leaves just the two lines.
  for (const std::string& path : paths) {
    if (!ValidPath(path)) return fail(Sent::kFailed, "\"" + path + "\" is no absolute path of at most 4096 bytes");
    request += path;
    request += '\0';
  }
  if (request.size() > kMaxRequestBytes) return fail(Sent::kFailed, "the files' names come to more than 1 MB");

  const std::string dir = Folder(folder, false);
  if (dir.empty()) return fail(Sent::kNoListener, "there is no settings folder");
  const std::string socket = dir + "/" + kSocketName;
  // The name is looked at without following a link, and the connection goes to the file looked at.
  Descriptor where(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  // With O_PATH and O_NOFOLLOW a symbolic link is opened itself, so NotOwnSocket can name it. When
  // the folder could not be opened, errno still holds that failure, and a missing folder counts as
  // no listener.
  Descriptor named(where.fd < 0 ? -1 : ::openat(where.fd, kSocketName, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (named.fd < 0) {
    const int err = errno;
    if (err == ENOENT) return fail(Sent::kNoListener, "nothing listens on " + socket);
    return fail(Sent::kFailed, socket + ": " + SystemReason(err));
  }
  struct stat info{};
  if (::fstat(named.fd, &info) != 0) return fail(Sent::kFailed, socket + ": " + SystemReason(errno));
  if (const std::string what = NotOwnSocket(info); !what.empty()) return fail(Sent::kFailed, LeftAlone(socket, what));
  sockaddr_un address{};
  socklen_t length = 0;
  if (!AddressOf(named.fd, nullptr, &address, &length)) return fail(Sent::kFailed, "the socket's path is too long");
  Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.fd < 0) return fail(Sent::kFailed, "no socket can be made: " + SystemReason(errno));
  // A listener too busy to take the connection, or the request's bytes, holds them no longer
  // than the wait.
  timeval limit{};
  // 1500 ms becomes 1 second and 500000 microseconds.
  limit.tv_sec = long(wait.count() / 1000);
  limit.tv_usec = long(wait.count() % 1000) * 1000;
  ::setsockopt(fd.fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (::connect(fd.fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    const int err = errno;
    // ECONNREFUSED means that the socket's file is there but no program listens on it, as after
    // one that ended without removing it.
    if (err == ENOENT || err == ECONNREFUSED) return fail(Sent::kNoListener, "nothing listens on " + socket);
    if (err == EAGAIN || err == ETIMEDOUT || err == EINPROGRESS)
      return fail(Sent::kUnanswered, "it took no request within " + Seconds(wait));
    return fail(Sent::kFailed, socket + ": " + SystemReason(err));
  }
  for (std::size_t at = 0; at < request.size();) {
    // A stream socket may take only part of the request, so at moves by what was taken.
    // MSG_NOSIGNAL turns a closed peer into EPIPE instead of a signal that would end the program.
    const ssize_t put = ::send(fd.fd, request.data() + at, request.size() - at, MSG_NOSIGNAL);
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
  ::shutdown(fd.fd, SHUT_WR);
  std::string answer;
  // Reads up to the end of the stream, which comes when Take closes the connection, because an
  // answer may arrive in pieces. A read error also ends the loop, and what has arrived by then is
  // judged below.
  for (;;) {
    pollfd readable{fd.fd, POLLIN, 0};
    const int ready = ::poll(&readable, 1, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return fail(Sent::kUnanswered, "it did not answer within " + Seconds(wait));
    char buffer[256];
    const ssize_t got = ::recv(fd.fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    answer.append(buffer, std::size_t(got));
    if (answer.size() > kMaxAnswerBytes) break;
  }
  if (answer == kAnswerTaken) return Sent::kTaken;
  // Closed unanswered: the program stopped listening (it is ending), or took no more requests.
  if (answer.empty()) return fail(Sent::kNoListener, "it closed the request unanswered");
  if (answer == kAnswerQuitting) return fail(Sent::kQuitting, "it is quitting");
  const std::string_view elsewhere = kAnswerElsewhere;
  // The closing newline shows that the line was not cut short. "another display :1\n" is 19 bytes
  // with a 16-byte prefix, so substr takes 2 bytes, ":1". A name that ValidDisplay refuses ends as
  // an unknown answer.
  if (answer.size() > elsewhere.size() && answer.compare(0, elsewhere.size(), elsewhere) == 0 && answer.back() == '\n') {
    const std::string other = answer.substr(elsewhere.size(), answer.size() - elsewhere.size() - 1);
    if (ValidDisplay(other)) return fail(Sent::kElsewhere, other);
  }
  if (answer == kAnswerRefused) return fail(Sent::kRefused, "it refused the request");
  return fail(Sent::kRefused, "it gave an answer this start does not know");
}
