// The peer the DXF and DWG reading benchmarks compare with: python3-ezdxf reading a file in a
// child process, its start-up timed apart and left out.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>

namespace vlbench {

// Seconds python3-ezdxf takes to read the file (ezdxf.readfile), its start-up left out; negative
// when it cannot run.
inline double EzdxfSeconds(const std::string& path) {
  const auto run = [](const std::string& script) {
    const std::string command = "/usr/bin/python3 -c \"" + script + "\" 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1.0;
    double seconds = -1.0;
    if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1.0;
    ::pclose(pipe);
    return seconds;
  };
  const double reading = run("import time; t = time.process_time(); import ezdxf; d = ezdxf.readfile('" + path +
                             "'); print(time.process_time() - t)");
  if (reading < 0) return -1.0;
  return reading - std::max(0.0, run("import time; t = time.process_time(); import ezdxf; print(time.process_time() - t)"));
}

}  // namespace vlbench
