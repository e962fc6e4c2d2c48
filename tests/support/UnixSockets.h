// Binding and connecting a Unix-domain socket at a test's path, whatever the depth of the folder
// the test runs in. A socket's address holds a path of fewer than 108 bytes, which a build folder
// in a checkout at an ordinary depth passes; so the address is the short /proc/self/fd/N/NAME of
// a descriptor on the socket's folder, as the program binds its own. A name that does not fit even
// so is refused with the reason, never cut to another name.
#pragma once

#include <string>

namespace vltest {

// Binds the socket fd at path (a socket's file is made there). False with *why when it cannot.
bool BindUnixSocket(int fd, const std::string& path, std::string* why);
// Connects the socket fd to the socket at path. False with *why when it cannot.
bool ConnectUnixSocket(int fd, const std::string& path, std::string* why);

}  // namespace vltest
