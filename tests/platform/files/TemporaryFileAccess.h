// A test's look at a temporary file from outside: where its descriptor's file is now, and bytes
// written into it through its descriptor as a writer puts them.
#pragma once

#include <unistd.h>

#include <string>

#include "TemporaryFile.h"

namespace vltest {

// The path the system gives the temporary file's descriptor now; empty when it is not made.
inline std::string PathOf(const vlfiles::TemporaryFile& temporary) {
  const std::string name = temporary.DescriptorName();
  if (name.empty()) return {};
  char path[4096];
  const ssize_t size = readlink(name.c_str(), path, sizeof path);
  return size > 0 ? std::string(path, std::size_t(size)) : std::string();
}

// Writes the bytes at the start of the open file, closing the descriptor: true when all went.
inline bool WriteInto(int fd, const std::string& bytes) {
  const bool written = fd >= 0 && pwrite(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size());
  if (fd >= 0) close(fd);
  return written;
}

}  // namespace vltest
