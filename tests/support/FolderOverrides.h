// Root may look into and write in any folder, whatever its permissions, through two capabilities
// (CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH). Without them it meets a folder's permissions as its
// owner does, so that a test run as root still sees a locked folder refuse it.
#pragma once

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace vltest {

constexpr std::uint32_t kFolderOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// Takes the overrides from this process for good, and from what it runs: for a child about to
// run a program. True when they are gone; false where the system keeps them (no CAP_SETPCAP).
inline bool DropFolderOverrides() {
  for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
    if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) return false;
  prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  data[0].effective &= ~kFolderOverrides;
  data[0].permitted &= ~kFolderOverrides;
  data[0].inheritable &= ~kFolderOverrides;
  return syscall(SYS_capset, &header, data) == 0;
}

// While it lives, the calling thread goes without the overrides in effect (they stay permitted
// and come back when it goes), so that a test's locked folders refuse it as they refuse a user.
class WithoutFolderOverrides {
 public:
  WithoutFolderOverrides() {
    if (syscall(SYS_capget, &header_, before_) != 0) return;
    __user_cap_data_struct without[2] = {before_[0], before_[1]};
    without[0].effective &= ~kFolderOverrides;
    dropped_ = syscall(SYS_capset, &header_, without) == 0;
  }
  ~WithoutFolderOverrides() {
    if (dropped_) syscall(SYS_capset, &header_, before_);
  }
  WithoutFolderOverrides(const WithoutFolderOverrides&) = delete;
  WithoutFolderOverrides& operator=(const WithoutFolderOverrides&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct before_[2] = {};
  bool dropped_ = false;
};

}  // namespace vltest
