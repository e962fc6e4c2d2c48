// Names that lead to no regular file, as a hostile or unlucky user gives them to the program: a
// named pipe nobody writes to (opening it to read would wait for a writer for ever) and a socket.
// A call that might wait on one runs in a child process with a bound, so that a fault fails the
// test instead of hanging it.
#pragma once

#include <functional>
#include <string>

namespace vltest {

// Makes a named pipe at path; false when it cannot.
bool MakeNamedPipe(const std::string& path);
// Makes a socket at path (bound and closed: the name stays), at any depth; false with *why when it
// cannot.
bool MakeSocketFile(const std::string& path, std::string* why);

// What WithinSeconds answers for a call it ended after its time.
constexpr int kStillWaiting = -1;
// Runs call in a child process and answers what it returned (0 to 255), or kStillWaiting when it
// had not returned within the seconds (the child is then killed) or ended otherwise.
int WithinSeconds(long seconds, const std::function<int()>& call);

}  // namespace vltest
