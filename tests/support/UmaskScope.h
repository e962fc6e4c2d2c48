// A umask for the length of a scope, put back when the scope ends (also when an assertion ends
// the test early).
#pragma once

#include <sys/stat.h>

namespace vltest {

class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : saved_(umask(mask)) {}
  ~UmaskScope() { umask(saved_); }
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;

 private:
  mode_t saved_;
};

}  // namespace vltest
