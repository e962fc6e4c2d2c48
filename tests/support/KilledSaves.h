// What a save killed part-way leaves, as tests make it: the host tag a temporary file's name
// carries on this machine, and the number of a process that has ended.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <string>

namespace vltest {

// This machine's host name as temporary files carry it: letters, digits, dots, dashes and
// underscores, the rest as underscores, at most 64 characters.
inline std::string HostTag() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  std::string tag = name;
  if (tag.size() > 64) tag.resize(64);
  for (char& c : tag)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') c = '_';
  return tag.empty() ? "host" : tag;
}

// The number of a process that has ended.
inline pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

}  // namespace vltest
