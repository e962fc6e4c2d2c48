// A stand-in for a running Velmora at a socket: it takes one request whole, whatever it holds, and
// gives the answer it was made with (none: it closes the request unanswered). What a later start
// makes of each answer is tested against it.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>

#include "InstanceChannel.h"
#include "UnixSockets.h"

// What a start made of its request, by name in a test's messages.
inline void PrintTo(InstanceChannel::Sent sent, std::ostream* out) {
  static const char* const kNames[] = {"kTaken", "kNoListener", "kUnanswered", "kRefused",
                                       "kQuitting", "kElsewhere", "kFailed"};
  const auto index = static_cast<std::size_t>(sent);
  *out << (index < std::size(kNames) ? kNames[index] : "?");
}

class CannedInstance {
 public:
  // Listens at socketPath with the answer.
  CannedInstance(const std::string& socketPath, std::string answer) : answer_(std::move(answer)) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    listening_ = vltest::BindUnixSocket(listener_, socketPath, &why_);
    if (listening_ && ::listen(listener_, 4) != 0) {
      listening_ = false;
      why_ = socketPath + ": no listening";
    }
    if (listening_) thread_ = std::thread([this] { Serve(); });
  }
  CannedInstance(const CannedInstance&) = delete;
  CannedInstance& operator=(const CannedInstance&) = delete;
  ~CannedInstance() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }

  bool Listening() const { return listening_; }
  // Why it does not listen.
  const std::string& Why() const { return why_; }
  // The request's bytes, once one came; "" when none did.
  std::string Request() {
    if (thread_.joinable() && served_) thread_.join();
    return served_ ? request_ : std::string();
  }
  // Whether a request came.
  bool Served() const { return served_; }

 private:
  void Serve() {
    int fd = -1;
    while (!stop_ && fd < 0) {
      pollfd ready{listener_, POLLIN, 0};
      if (::poll(&ready, 1, 50) > 0) fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (fd < 0) return;
    char buffer[4096];
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) request_.append(buffer, std::size_t(got));
    // Noted before the answer goes, which the sender may act on at once.
    served_ = true;
    if (!answer_.empty()) ::send(fd, answer_.data(), answer_.size(), MSG_NOSIGNAL);
    ::close(fd);
  }

  std::string answer_;
  int listener_ = -1;
  bool listening_ = false;
  std::string why_;
  std::string request_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> served_{false};
  std::thread thread_;
};
