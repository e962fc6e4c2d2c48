// This thread's or the whole process's processor time, for benchmarks that time a piece of each
// iteration beside a baseline.
#pragma once

#include <ctime>

namespace vlbench {

// This thread's processor time in seconds: on a shared machine, wall time counts other programs.
inline double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The whole process's processor time in seconds: it also counts the threads a library works in
// for the caller (llvmpipe rasterises in threads of its own when LP_NUM_THREADS asks for them).
inline double ProcessSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

}  // namespace vlbench
