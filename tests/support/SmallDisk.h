// A small disk of the test's own (a tmpfs of 64 KB) mounted on a folder for the length of a scope:
// filled to its last byte (or to `left` bytes less, whole pages), or mounted read-only once
// `prepare` has put what the test needs on it; or a disk that keeps no users' extended attributes
// (a ramfs: RamDisk).
// It is mounted in a mount namespace of the process's own, so that nothing outside the test sees
// it. Mounting needs the administrator; where it cannot be done, Mounted() is false and the test
// skips.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>

namespace vltest {

// The process in a mount namespace of its own, whose mounts nobody else sees: true when it is.
inline bool OwnMountNamespace() {
  static const bool own = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return own;
}

class SmallDisk {
 public:
  enum class State { kFull, kReadOnly };

  SmallDisk(const std::string& folder, State state, const std::function<void()>& prepare = {}, std::size_t left = 0)
      : folder_(folder) {
    if (!OwnMountNamespace() || mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) return;
    mounted_ = true;
    if (prepare) prepare();
    if (state == State::kFull) Fill(left);
    if (state == State::kReadOnly && mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      umount2(folder.c_str(), MNT_DETACH);
      mounted_ = false;
    }
  }
  ~SmallDisk() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  // The name of the file that fills a full disk.
  static constexpr const char* kFiller = "filler";

 private:
  void Fill(std::size_t left) const {
    const int fd = open((folder_ + "/" + kFiller).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string block(4096, 'f');
    off_t written = 0;
    for (;;) {
      const ssize_t n = write(fd, block.data(), block.size());
      if (n > 0) written += n;
      if (n > 0 || (n < 0 && errno == EINTR)) continue;
      break;
    }
    // Pages given back: a disk that cannot take them back stays full.
    if (left > 0) {
      const int truncated = ftruncate(fd, written > off_t(left) ? written - off_t(left) : 0);
      (void)truncated;
    }
    close(fd);
  }

  std::string folder_;
  bool mounted_ = false;
};

// A ramfs on the folder for the length of a scope: a disk that gives files second names and
// exchanges them, but keeps no extended attribute of a user ("user.*").
class RamDisk {
 public:
  explicit RamDisk(const std::string& folder) : folder_(folder) {
    mounted_ = OwnMountNamespace() && mount("ramfs", folder.c_str(), "ramfs", 0, "mode=0755") == 0;
  }
  ~RamDisk() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  RamDisk(const RamDisk&) = delete;
  RamDisk& operator=(const RamDisk&) = delete;

  bool Mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

}  // namespace vltest
