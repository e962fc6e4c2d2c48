// The process's memory as the system counts it, for the benchmarks of memory.
#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace vlbench {

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when it is not there.
inline double StatusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0 && line.size() > std::strlen(key) && line[std::strlen(key)] == ':')
      return std::atof(line.c_str() + std::strlen(key) + 1) * 1024.0;
  return 0.0;
}

}  // namespace vlbench
