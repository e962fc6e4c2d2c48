// What a writing killed part-way leaves, as tests make it: the number of a process that has ended,
// a file whose last write lies that long ago, and a writing really killed part-way.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

namespace vltest {

// The number of a process that has ended.
inline pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// Runs the writing in a child process that the system kills, as it kills any process writing a
// file past its size limit (SIGXFSZ), once a file it writes passes that many bytes: what the
// writing leaves is then what a kill or a crash at that point leaves. True when the writing was
// killed so; false when it ended by itself (the limit lies past all it writes) or could not run.
inline bool KilledPartWay(rlim_t bytes, const std::function<void()>& writing) {
  const pid_t child = fork();
  if (child == 0) {
    const rlimit none{0, 0}, limit{bytes, bytes};
    setrlimit(RLIMIT_CORE, &none);
    setrlimit(RLIMIT_FSIZE, &limit);
    // The child never goes back into the test: a failure ends it too.
    try {
      writing();
    } catch (...) {
      _exit(2);
    }
    _exit(0);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

// Sets the file's last write that long before now.
inline void WrittenAgo(const std::string& path, std::chrono::nanoseconds ago) {
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - ago);
}

// A process that holds a file locked, as a writing in another process namespace would, until it
// goes; Holds() false when it could not be started.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      close(release[1]);
      const int fd = open(path.c_str(), O_RDONLY);
      const char locked = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 1 : 0;
      (void)!write(ready[1], &locked, 1);
      char end;
      (void)!read(release[0], &end, 1);
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char locked = 0;
    if (read(ready[0], &locked, 1) != 1 || !locked) child_ = 0;
    close(ready[0]);
  }
  ~LockHolder() {
    if (release_ >= 0) close(release_);
    if (child_ > 0) waitpid(child_, nullptr, 0);
  }
  bool Holds() const { return child_ > 0; }

 private:
  pid_t child_ = 0;
  int release_ = -1;
};

}  // namespace vltest
