#include "LibraryApart.h"

#include <Magick++.h>
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <new>

#include "ImageFileReader.h"
#include "Refusal.h"

namespace vlimage {

namespace {

// How a child ends, beside 0 for an answer sent whole.
constexpr int kOutOfMemoryStatus = 70;
constexpr int kFailedStatus = 71;
// The status the library's own fatal handler exits with after a failed allocation
// (ResourceLimitFatalError, 702, as an exit status).
constexpr int kLibraryOutOfMemoryStatus = MagickLib::ResourceLimitFatalError & 0xFF;

// The library after a fatal error is not to be used again: the child ends at once, without the
// program's exit handlers, telling by its status whether memory ran out.
void EndChildOnFatalError(const MagickLib::ExceptionType severity, const char*, const char*) MAGICK_FUNC_NORETURN;
void EndChildOnFatalError(const MagickLib::ExceptionType severity, const char*, const char*) {
  _exit(severity == MagickLib::ResourceLimitFatalError ? kOutOfMemoryStatus : kFailedStatus);
}

// The library's errors come back as exceptions as well: nothing is printed.
void IgnoreError(const MagickLib::ExceptionType, const char*, const char*) {}

void TakeLibraryErrors() {
  MagickLib::SetFatalErrorHandler(EndChildOnFatalError);
  MagickLib::SetErrorHandler(IgnoreError);
}

void ExitAtOnce(int status, void*) { _exit(status); }

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= std::size_t(written);
  }
  return true;
}

[[noreturn]] void RunChild(const std::function<std::string()>& work, int fd) {
  // A signal meant for the program (an interrupt, a hang-up) ends the child plainly: the
  // program's own handlers would act for it.
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2}) signal(number, SIG_DFL);
  // Where the library exits by itself (its own fatal handler before ours is in place, a library
  // it uses) the child ends with that status at once: the program's exit handlers, and those of
  // the tools it is built with, are the program's to run.
  on_exit(ExitAtOnce, nullptr);
  int status = kFailedStatus;
  try {
    // The handlers are the library's to keep once it is set up; a fatal error before then exits
    // with its own status for memory run out (kLibraryOutOfMemoryStatus).
    SetUpImageLibrary();
    TakeLibraryErrors();
    const std::string answer = work();
    status = WriteAll(fd, answer.data(), answer.size()) ? 0 : kFailedStatus;
  } catch (const std::bad_alloc&) {
    status = kOutOfMemoryStatus;
  } catch (...) {
    status = kFailedStatus;
  }
  _exit(status);
}

// The child while the parent reads its answer: however the reading ends, the pipe is closed and
// the child waited for, so that none is left behind.
struct Child {
  pid_t pid = -1;
  int fd = -1;
  int status = -1;
  ~Child() { Finish(); }
  void Finish() {
    if (fd >= 0) close(fd);
    fd = -1;
    if (pid <= 0) return;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
  }
};

}  // namespace

OSErr RunLibraryApart(const std::function<std::string()>& work, std::string* answer) {
  answer->clear();
  int ends[2];
  if (pipe(ends) != 0) return vlcore::Refuse(OSErr(memFullErr), "there is no room for the image library to work");
  Child child;
  child.pid = fork();
  if (child.pid < 0) {
    close(ends[0]);
    close(ends[1]);
    return vlcore::Refuse(OSErr(memFullErr), "there is no room for the image library to work");
  }
  if (child.pid == 0) {
    close(ends[0]);
    RunChild(work, ends[1]);
  }
  close(ends[1]);
  child.fd = ends[0];
  bool whole = true;
  try {
    char block[65536];
    for (;;) {
      const ssize_t count = read(child.fd, block, sizeof block);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) whole = false;
      if (count <= 0) break;
      answer->append(block, std::size_t(count));
    }
  } catch (const std::bad_alloc&) {
    // The child, its pipe closed, ends when it next writes.
    child.Finish();
    answer->clear();
    return vlcore::Refuse(OSErr(memFullErr), "there is no memory for the picture the image library made");
  }
  child.Finish();
  if (whole && WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) return noErr;
  answer->clear();
  if (WIFEXITED(child.status) &&
      (WEXITSTATUS(child.status) == kOutOfMemoryStatus || WEXITSTATUS(child.status) == kLibraryOutOfMemoryStatus))
    return vlcore::Refuse(OSErr(memFullErr), "the image library ran out of memory");
  return vlcore::Refuse(OSErr(kImageDamagedErr), "the image library failed on the picture");
}

}  // namespace vlimage
