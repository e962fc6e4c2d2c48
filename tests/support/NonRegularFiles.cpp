/*
 * Makes a FIFO and a bound socket through POSIX calls, and bounds calls that may block.
 * WithinSeconds forks and polls for the child's end, so only an exit status comes back: whatever
 * the call changes in memory is lost with the child.
 */
#include "NonRegularFiles.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "UnixSockets.h"

namespace vltest {

bool MakeNamedPipe(const std::string& path) { return mkfifo(path.c_str(), 0644) == 0; }

bool MakeSocketFile(const std::string& path, std::string* why) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *why = std::string("no socket can be made: ") + std::strerror(errno);
    return false;
  }
  const bool bound = BindUnixSocket(fd, path, why);
  close(fd);
  return bound;
}

int WithinSeconds(long seconds, const std::function<int()>& call) {
  // Empties the stdio buffers before the child inherits them, or pending output could be written
  // twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return kStillWaiting;
  // The mask keeps a result apart from kStillWaiting: -1 arrives as 255, and 256 as 0.
  if (child == 0) _exit(call() & 0xFF);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) return kStillWaiting;
    if (std::chrono::steady_clock::now() >= end) {
      kill(child, SIGKILL);
      // Reaps the killed child, which would otherwise stay a zombie.
      waitpid(child, &status, 0);
      return kStillWaiting;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : kStillWaiting;
}

}  // namespace vltest
