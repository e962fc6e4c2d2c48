// A test tool loaded into the program (LD_PRELOAD) that lets a whole-program test act between a
// writing's steps, as another process or user could: a shell command run once right after the
// writing's temporary file is first created; one run once right before it is put in place: at the
// first look at its name after that (fstatat, as a writer looks before renaming) or at its first
// rename, whichever comes first; one run once at the rename itself: right before the first
// rename of the temporary file's name (renameat, renameat2, rename), after every look the writing
// makes before it; and one run once right after it has been put in place: after its first rename
// that succeeded, once the writing has looked at the name it took (at that look's return, or
// before the writing's next call here, whichever comes first).
//
// Environment: VL_STEP_PREFIX, how the temporary file's name begins (".plan.cad.tmp-", "VL Temp
// "; a sidecar "._" before it counts too); VL_STEP_ON_CREATE, VL_STEP_BEFORE_RENAME,
// VL_STEP_AT_RENAME and VL_STEP_AFTER_RENAME, the commands (/bin/sh -c), each given the temporary
// file's name in VL_STEP_TEMP. Without a prefix the tool does nothing. It is built without the
// sanitizers: it runs before their runtime is set up.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool gCreated = false;  // a temporary file of the prefix was made
bool gCreateRun = false;
bool gRenameRun = false;
bool gAtRenameRun = false;
bool gRenamedRun = false;
// The step after the rename, waiting for the writing's look at the name it took.
bool gRenamedPending = false;
char gRenamedTemp[256];  // the temporary file's name
char gRenamedTo[256];    // the name it took

// The temporary file's own name when the path names it or its sidecar ("._" and its name).
const char* TemporaryLeaf(const char* path) {
  const char* prefix = getenv("VL_STEP_PREFIX");
  // A step's own commands (which inherit the tool) take no steps.
  if (!path || !prefix || !*prefix || getenv("VL_STEP_RUNNING")) return nullptr;
  const char* slash = strrchr(path, '/');
  const char* leaf = slash ? slash + 1 : path;
  const char* bare = strncmp(leaf, "._", 2) == 0 ? leaf + 2 : leaf;
  return strncmp(bare, prefix, strlen(prefix)) == 0 ? bare : nullptr;
}

// The last part of a path.
const char* LeafOf(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// Runs the command of the variable once, flag set, with the temporary file's name; waits for it.
void RunStep(const char* variable, bool* done, const char* leaf) {
  const char* command = getenv(variable);
  if (*done || !command || !*command) return;
  *done = true;
  setenv("VL_STEP_TEMP", leaf, 1);
  setenv("VL_STEP_RUNNING", "1", 1);
  const char* argv[] = {"/bin/sh", "-c", command, nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ);
  unsetenv("VL_STEP_RUNNING");
  if (spawned != 0) {
    fprintf(stderr, "writing steps: %s could not be run\n", variable);
    return;
  }
  int status = 0;
  pid_t waited = 0;
  do {
    waited = waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  // A program that lets its children go unwaited (SIGCHLD ignored) has no status to give.
  if (waited == child && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
    fprintf(stderr, "writing steps: %s failed\n", variable);
}

void Created(const char* path) {
  const char* leaf = TemporaryLeaf(path);
  if (!leaf) return;
  gCreated = true;
  RunStep("VL_STEP_ON_CREATE", &gCreateRun, leaf);
}

void RunRenamed();

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int OpenAt(const char* name, int dir, const char* path, int flags, mode_t mode) {
  using Real = int (*)(int, const char*, int, ...);
  static Real real = Next<Real>(name);
  RunRenamed();
  const int fd = real(dir, path, flags, mode);
  if (fd >= 0 && (flags & O_CREAT)) Created(path);
  return fd;
}

int Open(const char* name, const char* path, int flags, mode_t mode) {
  using Real = int (*)(const char*, int, ...);
  static Real real = Next<Real>(name);
  RunRenamed();
  const int fd = real(path, flags, mode);
  if (fd >= 0 && (flags & O_CREAT)) Created(path);
  return fd;
}

mode_t ModeOf(int flags, va_list args) { return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0; }

// The step after the rename, when it waits: run now, errno kept.
void RunRenamed() {
  if (!gRenamedPending) return;
  gRenamedPending = false;
  const int saved = errno;
  RunStep("VL_STEP_AFTER_RENAME", &gRenamedRun, gRenamedTemp);
  errno = saved;
}

void BeforeRename(const char* from) {
  if (const char* leaf = TemporaryLeaf(from)) RunStep("VL_STEP_BEFORE_RENAME", &gRenameRun, leaf);
}

// Right before a rename: the look before it first, then the step at the rename itself.
void AtRename(const char* from) {
  RunRenamed();
  BeforeRename(from);
  if (const char* leaf = TemporaryLeaf(from)) RunStep("VL_STEP_AT_RENAME", &gAtRenameRun, leaf);
}

// The leaf is taken before the rename: the name may be freed by it. The step after it waits for
// the writing's look at the name it took.
int AfterRename(const char* leaf, const char* to, int result) {
  if (leaf && result == 0 && !gRenamedRun && !gRenamedPending && getenv("VL_STEP_AFTER_RENAME")) {
    snprintf(gRenamedTemp, sizeof gRenamedTemp, "%s", leaf);
    snprintf(gRenamedTo, sizeof gRenamedTo, "%s", LeafOf(to));
    gRenamedPending = true;
  }
  return result;
}

}  // namespace

extern "C" {

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenAt("openat", dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenAt("openat64", dir, path, flags, mode);
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  return Open("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  return Open("open64", path, flags, mode);
}

int fstatat(int dir, const char* path, struct stat* st, int flags) {
  using Real = int (*)(int, const char*, struct stat*, int);
  static Real real = Next<Real>("fstatat");
  if (gRenamedPending && strcmp(LeafOf(path), gRenamedTo) == 0) {
    const int result = real(dir, path, st, flags);
    RunRenamed();
    return result;
  }
  RunRenamed();
  if (gCreated) BeforeRename(path);
  return real(dir, path, st, flags);
}

int fstatat64(int dir, const char* path, struct stat64* st, int flags) {
  using Real = int (*)(int, const char*, struct stat64*, int);
  static Real real = Next<Real>("fstatat64");
  if (gRenamedPending && strcmp(LeafOf(path), gRenamedTo) == 0) {
    const int result = real(dir, path, st, flags);
    RunRenamed();
    return result;
  }
  RunRenamed();
  if (gCreated) BeforeRename(path);
  return real(dir, path, st, flags);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  using Real = int (*)(int, const char*, int, const char*);
  static Real real = Next<Real>("renameat");
  AtRename(from);
  return AfterRename(TemporaryLeaf(from), to, real(fromDir, from, toDir, to));
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  using Real = int (*)(int, const char*, int, const char*, unsigned);
  static Real real = Next<Real>("renameat2");
  AtRename(from);
  return AfterRename(TemporaryLeaf(from), to, real(fromDir, from, toDir, to, flags));
}

int rename(const char* from, const char* to) {
  using Real = int (*)(const char*, const char*);
  static Real real = Next<Real>("rename");
  AtRename(from);
  return AfterRename(TemporaryLeaf(from), to, real(from, to));
}

}  // extern "C"
