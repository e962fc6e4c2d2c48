// The image library's work done apart from the program, in a child process of its own.
//
// The library ends the process it runs in when it cannot go on: a failed allocation in most of
// its steps calls its fatal error handler, which must not return into it (the library's state is
// broken by then: half-made structures, semaphores still held), and others fail its own
// assertions or crash. Neither a longjmp nor an exception out of that handler is sound: both
// leave through the library's C frames, skipping their clean-up, and the library would be used
// again in that state. So the program's own process never calls the library: each decoding and
// encoding runs in a child forked for it, whose fatal handler ends the child alone (_exit), and
// whose answer comes back through a pipe. The program is told a failure in words and goes on.
#pragma once

#include <functional>
#include <string>

#include "MacTypes.h"

namespace vlimage {

// Runs `work` in a child process and answers the bytes it returned. noErr with *answer set;
// memFullErr with the reason noted when the child cannot be made (fork or pipe refused) or the
// library (or the child) ran out of memory; kImageDamagedErr with the reason noted when the
// library ended the child otherwise (another fatal error, an assertion, a crash). In the child
// the library is set up (SetUpImageLibrary) before `work` runs; what `work` raises ends the child
// as memory running out does when it is std::bad_alloc, otherwise as another failure.
OSErr RunLibraryApart(const std::function<std::string()>& work, std::string* answer);

}  // namespace vlimage
