// This thread's processor time, for benchmarks that time a piece of each iteration beside a
// baseline.
#pragma once

#include <ctime>

namespace vlbench {

// This thread's processor time in seconds: on a shared machine, wall time counts other programs.
inline double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

}  // namespace vlbench
