// Storage: memory, a file by its path, or an open file descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "FileOps.h"
#include "TemporaryFile.h"
#include "internal/Classes.h"
#include "internal/Storage.h"

namespace q3d {
namespace {

// The largest storage the library reads or writes.
constexpr size_t kMaxStorage = size_t(0xFFFFFFFFu);

// The system's error of the last storage call that failed (Q3Error_PlatformGet).
int gSystemError = 0;

// A write failure armed by the test hook: the bytes let through first, and the error.
struct WriteFault {
  size_t afterBytes;
  int err;
};
// Holds one fault at most, and arming another replaces it. The next WriteFd takes it out,
// whichever storage that call writes for.
std::optional<WriteFault> gNextWriteFault;

struct MemoryStorage : StorageObject {
  using StorageObject::StorageObject;
  std::vector<TQ3Uns8> bytes;
  // The bytes are copied, so later changes to either storage do not show in the other.
  Ref Clone() const override {
    Ref copy(new MemoryStorage(cls));
    static_cast<MemoryStorage*>(copy.get())->bytes = bytes;
    return copy;
  }
  bool ReadAll(std::vector<TQ3Uns8>& out, size_t limit) override {
    if (bytes.size() > limit) return NoteSystemError(EFBIG);
    out = bytes;
    return true;
  }
  bool WriteAll(const std::vector<TQ3Uns8>& data) override {
    bytes = data;
    return true;
  }
  bool Size(size_t& size) override {
    size = bytes.size();
    return true;
  }
  bool Get(size_t offset, size_t size, TQ3Uns8* dst, size_t& got) override {
    // Bytes past the end are left out, not an error: of 10 bytes, offset 8 and size 4 give 2, and
    // offset 10 gives 0. Testing the offset first keeps the subtraction from wrapping below zero.
    got = offset < bytes.size() ? std::min(size, bytes.size() - offset) : 0;
    // With nothing to copy, dst may be null, which memcpy does not allow.
    if (got) std::memcpy(dst, bytes.data() + offset, got);
    return true;
  }
  bool Set(size_t offset, size_t size, const TQ3Uns8* src) override {
    // Writing past the end grows the bytes and fills the gap with zeros: 4 bytes set at offset 6
    // with size 2 become 8, with bytes 4 and 5 zero.
    if (offset + size > bytes.size()) bytes.resize(offset + size);
    if (size) std::memcpy(bytes.data() + offset, src, size);
    return true;
  }
};

// Reads until size bytes have come or the file ends. An early end is a success with a smaller got,
// so callers must look at got. pread leaves the descriptor's own position alone, which matters
// when it is shared with the program or a clone.
bool ReadFd(int fd, size_t offset, size_t size, TQ3Uns8* dst, size_t& got) {
  got = 0;
  while (got < size) {
    ssize_t n = pread(fd, dst + got, size - got, off_t(offset + got));
    // A signal came before any byte was read; the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return NoteSystemError(errno);
    if (n == 0) break;
    got += size_t(n);
  }
  return true;
}

// Writes all size bytes at offset or fails, going on after a short write from where it stopped.
// Like ReadFd it does not move the descriptor's position.
bool WriteFd(int fd, size_t offset, size_t size, const TQ3Uns8* src) {
  std::optional<WriteFault> fault;
  // The fault is taken out before anything is written, so it strikes once and the call below for
  // the bytes let through finds none.
  fault.swap(gNextWriteFault);
  // With a size of 10 and 4 bytes let through, 4 are written and the call fails with the armed
  // error. With a size of 4 or less the write succeeds, and the fault is used up all the same.
  if (fault && fault->afterBytes < size) {
    if (!WriteFd(fd, offset, fault->afterBytes, src)) return false;
    return NoteSystemError(fault->err);
  }
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd, src + done, size - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno. It counts as EIO, since going round again might never end.
    if (n <= 0) return NoteSystemError(n < 0 ? errno : EIO);
    done += size_t(n);
  }
  return true;
}

bool FdSize(int fd, size_t& size) {
  struct stat st;
  if (fstat(fd, &st) != 0) return NoteSystemError(errno);
  if (st.st_size < 0) return NoteSystemError(EIO);
  size = size_t(st.st_size);
  return true;
}

bool ReadAllFd(int fd, std::vector<TQ3Uns8>& out, size_t limit) {
  size_t size = 0;
  if (!FdSize(fd, size)) return false;
  // Told before anything is allocated: a sparse file may claim far more than the disk holds.
  if (size > std::min(limit, kMaxStorage)) return NoteSystemError(EFBIG);
  out.resize(size);
  size_t got = 0;
  if (!ReadFd(fd, 0, size, out.data(), got)) return false;
  // The file may have become shorter after its size was taken. The vector is cut to what was read,
  // so no zeros from the resize pass for content.
  out.resize(got);
  return true;
}

// Works on a descriptor the program opened. Nothing here closes it, so it has to stay open as long
// as the storage or a clone, which holds the same number, is used.
struct FdStorage : StorageObject {
  using StorageObject::StorageObject;
  int fd = -1;
  Ref Clone() const override {
    Ref copy(new FdStorage(cls));
    static_cast<FdStorage*>(copy.get())->fd = fd;
    return copy;
  }
  bool ReadAll(std::vector<TQ3Uns8>& out, size_t limit) override { return ReadAllFd(fd, out, limit); }
  bool WriteAll(const std::vector<TQ3Uns8>& data) override {
    if (!WriteFd(fd, 0, data.size(), data.data())) return false;
    // The cut follows the write and removes what is left of longer old content: 40 bytes written
    // over 100 leave 60 to drop. fsync then makes a failure to reach the disk show up here.
    if (ftruncate(fd, off_t(data.size())) != 0 || fsync(fd) != 0) return NoteSystemError(errno);
    return true;
  }
  bool Size(size_t& size) override { return FdSize(fd, size); }
  bool Get(size_t offset, size_t size, TQ3Uns8* dst, size_t& got) override {
    return ReadFd(fd, offset, size, dst, got);
  }
  bool Set(size_t offset, size_t size, const TQ3Uns8* src) override { return WriteFd(fd, offset, size, src); }
};

// Keeps only the path and opens the file afresh for each call. Every call therefore meets whatever
// file has that name at the time, and no descriptor stays open in between.
struct PathStorage : StorageObject {
  using StorageObject::StorageObject;
  std::string path;
  Ref Clone() const override {
    Ref copy(new PathStorage(cls));
    static_cast<PathStorage*>(copy.get())->path = path;
    return copy;
  }
  // Only a regular file, opened without waiting: a named pipe nobody writes to would hold the
  // program.
  template <class F>
  bool WithFd(int flags, F fn) {
    int fd = -1;
    if (vlfiles::OpenRegularFile(path, flags, &fd) != noErr) return NoteSystemError(errno);
    bool ok = fn(fd);
    // Some file systems report a failed write only at close, so a failing close makes the call
    // fail even when fn succeeded.
    if (close(fd) != 0) return NoteSystemError(errno);
    return ok;
  }
  bool ReadAll(std::vector<TQ3Uns8>& out, size_t limit) override {
    return WithFd(O_RDONLY, [&](int fd) { return ReadAllFd(fd, out, limit); });
  }
  // Written beside the file and renamed over it once complete and flushed.
  bool WriteAll(const std::vector<TQ3Uns8>& data) override {
    vlfiles::TemporaryFile temp;
    if (temp.Make(path) != noErr) return NoteSystemError(errno);
    const int fd = temp.Duplicate();
    if (fd < 0) return NoteSystemError(errno);
    bool ok = WriteFd(fd, 0, data.size(), data.data());
    // Closed before the commit, so that an error reported at close still stops the rename. If the
    // write had already failed, its error is kept as the one noted.
    if (close(fd) != 0 && ok) ok = NoteSystemError(errno);
    if (ok) {
      if (temp.Commit() != noErr) ok = NoteSystemError(errno);
    }
    return ok;
  }
  bool Size(size_t& size) override {
    return WithFd(O_RDONLY, [&](int fd) { return FdSize(fd, size); });
  }
  bool Get(size_t offset, size_t size, TQ3Uns8* dst, size_t& got) override {
    return WithFd(O_RDONLY, [&](int fd) { return ReadFd(fd, offset, size, dst, got); });
  }
  bool Set(size_t offset, size_t size, const TQ3Uns8* src) override {
    // O_CREAT makes a missing file, and without O_TRUNC the bytes outside the written range stay
    // as they were.
    return WithFd(O_WRONLY | O_CREAT, [&](int fd) { return WriteFd(fd, offset, size, src); });
  }
};

OpaqueTQ3Object* MakeMemory(ClassInfo* c) { return new MemoryStorage(c); }
OpaqueTQ3Object* MakePath(ClassInfo* c) { return new PathStorage(c); }
OpaqueTQ3Object* MakeFd(ClassInfo* c) { return new FdStorage(c); }

StorageObject* StorageOf(TQ3Object storage) { return As<StorageObject>(storage, kQ3SharedTypeStorage); }

}  // namespace

// Needs a storage that is not null, as it is asked for its type at once. An object of another type
// gives false without a system error being noted.
bool StorageBytes(TQ3Object storage, std::vector<TQ3Uns8>& out) {
  return storage->IsType(kQ3SharedTypeStorage) && static_cast<StorageObject*>(storage)->ReadAll(out, kMaxStorage);
}

// Keeps the error for Q3Error_PlatformGet. The result is false every time, so a failing method can
// note the error and return in one statement.
bool NoteSystemError(int err) {
  gSystemError = err;
  return false;
}

Ref NewMemoryStorage(std::vector<TQ3Uns8> bytes) {
  Ref storage = NewObject(kQ3StorageTypeMemory);
  if (storage) static_cast<MemoryStorage*>(storage.get())->bytes = std::move(bytes);
  return storage;
}

void RegisterStorageClasses() {
  // The storage class goes in before the three classes that name it as their parent.
  AddClass(kQ3ObjectTypeShared, kQ3SharedTypeStorage, "Storage", nullptr, nullptr, false);
  AddClass(kQ3SharedTypeStorage, kQ3StorageTypeMemory, "MemoryStorage", MakeMemory, nullptr, false);
  AddClass(kQ3SharedTypeStorage, kQ3StorageTypePath, "PathStorage", MakePath, nullptr, false);
  AddClass(kQ3SharedTypeStorage, kQ3StorageTypeWin32, "Win32Storage", MakeFd, nullptr, false);
  RegisterFileClasses();
}

}  // namespace q3d

using namespace q3d;

void Q3Storage_FailNextWriteAfter(TQ3Uns32 afterBytes, int errnoValue) {
  gNextWriteFault = WriteFault{afterBytes, errnoValue};
}

TQ3Uns32 Q3Error_PlatformGet(TQ3Boolean clear) {
  const TQ3Uns32 err = TQ3Uns32(gSystemError);
  if (clear) gSystemError = 0;
  return err;
}

// Answers with the class that Below finds for the storage type in the object's class, and
// kQ3ObjectTypeInvalid when there is none.
TQ3ObjectType Q3Storage_GetType(TQ3StorageObject storage) {
  if (!StorageOf(storage)) return kQ3ObjectTypeInvalid;
  const ClassInfo* below = storage->cls->Below(kQ3SharedTypeStorage);
  return below ? below->type : kQ3ObjectTypeInvalid;
}

TQ3Status Q3Storage_GetSize(TQ3StorageObject storage, TQ3Uns32* size) {
  StorageObject* s = StorageOf(storage);
  if (!s || !CheckPointer(size)) return kQ3Failure;
  size_t n = 0;
  // A larger size would lose its upper bits in the cast below: 5,368,709,120 bytes would be told
  // as 1,073,741,824. On failure *size is not written.
  if (!s->Size(n) || n > kMaxStorage) {
    PostError(kQ3ErrorUnixError);
    return kQ3Failure;
  }
  *size = TQ3Uns32(n);
  return kQ3Success;
}

// A read that meets the end of the storage succeeds with *sizeRead below dataSize, down to 0. data
// may be null when dataSize is 0.
TQ3Status Q3Storage_GetData(TQ3StorageObject storage, TQ3Uns32 offset, TQ3Uns32 dataSize, unsigned char* data,
                            TQ3Uns32* sizeRead) {
  StorageObject* s = StorageOf(storage);
  if (!s || !CheckPointer(sizeRead) || (dataSize && !CheckPointer(data))) return kQ3Failure;
  size_t got = 0;
  if (!s->Get(offset, dataSize, data, got)) {
    *sizeRead = 0;
    PostError(kQ3ErrorUnixError);
    return kQ3Failure;
  }
  *sizeRead = TQ3Uns32(got);
  return kQ3Success;
}

TQ3Status Q3Storage_SetData(TQ3StorageObject storage, TQ3Uns32 offset, TQ3Uns32 dataSize, const unsigned char* data,
                            TQ3Uns32* sizeWritten) {
  StorageObject* s = StorageOf(storage);
  if (!s || !CheckPointer(sizeWritten) || (dataSize && !CheckPointer(data))) return kQ3Failure;
  // Refused while the storage is marked in use, before any byte changes, so whoever marked it does
  // not see its content move.
  if (s->inUse) {
    PostError(kQ3ErrorStorageInUse);
    return kQ3Failure;
  }
  // Set either writes all dataSize bytes or returns false, which is why the count reported is
  // dataSize or 0 and nothing between.
  if (!s->Set(offset, dataSize, data)) {
    *sizeWritten = 0;
    PostError(kQ3ErrorUnixError);
    return kQ3Failure;
  }
  *sizeWritten = dataSize;
  return kQ3Success;
}

// Copies the buffer, so the caller may free it afterwards. A null buffer is accepted with a
// validSize of 0 and gives an empty storage.
TQ3StorageObject Q3MemoryStorage_New(const unsigned char* buffer, TQ3Uns32 validSize) {
  if (validSize && !CheckPointer(buffer)) return nullptr;
  std::vector<TQ3Uns8> bytes;
  if (validSize) bytes.assign(buffer, buffer + validSize);
  return NewMemoryStorage(std::move(bytes)).release();
}

TQ3Status Q3MemoryStorage_Set(TQ3StorageObject storage, const unsigned char* buffer, TQ3Uns32 validSize) {
  auto* s = As<MemoryStorage>(storage, kQ3StorageTypeMemory);
  if (!s || (validSize && !CheckPointer(buffer))) return kQ3Failure;
  if (s->inUse) {
    PostError(kQ3ErrorStorageInUse);
    return kQ3Failure;
  }
  s->bytes.assign(buffer, buffer + validSize);
  return kQ3Success;
}

// Hands out the storage's own bytes, not a copy: the pointer lasts until the storage is changed or
// released. Each of the three results may be null if not wanted, and an empty storage gives a null
// buffer.
TQ3Status Q3MemoryStorage_GetBuffer(TQ3StorageObject storage, unsigned char** buffer, TQ3Uns32* validSize,
                                    TQ3Uns32* bufferSize) {
  auto* s = As<MemoryStorage>(storage, kQ3StorageTypeMemory);
  if (!s) return kQ3Failure;
  if (buffer) *buffer = s->bytes.empty() ? nullptr : s->bytes.data();
  if (validSize) *validSize = TQ3Uns32(s->bytes.size());
  if (bufferSize) *bufferSize = TQ3Uns32(s->bytes.capacity());
  return kQ3Success;
}

TQ3StorageObject Q3PathStorage_New(const char* path) {
  if (!CheckPointer(path)) return nullptr;
  Ref storage = NewObject(kQ3StorageTypePath);
  if (storage) static_cast<PathStorage*>(storage.get())->path = path;
  return storage.release();
}

// The handle is a file descriptor, so 0 is valid and only negative values are refused. The storage
// does not take it over: closing it stays with the caller.
TQ3StorageObject Q3Win32Storage_New(TQ3Win32Handle handle) {
  if (handle < 0) {
    PostError(kQ3ErrorInvalidParameter);
    return nullptr;
  }
  Ref storage = NewObject(kQ3StorageTypeWin32);
  if (storage) static_cast<FdStorage*>(storage.get())->fd = handle;
  return storage.release();
}
