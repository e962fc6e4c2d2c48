// A file marked immutable for the length of a scope (as `chattr +i` marks it), the mark taken off
// when the scope ends, so that the test's folder can go. Marking needs the administrator and a file
// system that keeps the mark; where either is missing, Marked() is false and the test skips.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace vltest {

class ImmutableMark {
 public:
  explicit ImmutableMark(const std::string& path) : path_(path) { marked_ = Set(true); }
  ~ImmutableMark() {
    if (marked_) Set(false);
  }
  ImmutableMark(const ImmutableMark&) = delete;
  ImmutableMark& operator=(const ImmutableMark&) = delete;

  bool Marked() const { return marked_; }

 private:
  bool Set(bool on) const {
    const int fd = open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool set = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    set = set && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return set;
  }

  std::string path_;
  bool marked_ = false;
};

}  // namespace vltest
