// A stand-in for a running Velmora at a socket: it takes one request whole, whatever it holds, and
// gives the answer it was made with (none: it closes the request unanswered). What a later start
// makes of each answer is tested against it.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>

#include "InstanceChannel.h"

// What a start made of its request, by name in a test's messages.
inline void PrintTo(InstanceChannel::Sent sent, std::ostream* out) {
  static const char* const kNames[] = {"kTaken", "kNoListener", "kUnanswered", "kRefused",
                                       "kQuitting", "kElsewhere", "kFailed"};
  const auto index = static_cast<std::size_t>(sent);
  *out << (index < std::size(kNames) ? kNames[index] : "?");
}

class CannedInstance {
 public:
  // Listens at socketPath (which must fit a socket address) with the answer.
  CannedInstance(const std::string& socketPath, std::string answer) : answer_(std::move(answer)) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    listening_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(listener_, 4) == 0;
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
  std::string request_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> served_{false};
  std::thread thread_;
};
