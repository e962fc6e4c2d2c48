// Storage objects and the file and view classes. Private to the library.
#pragma once

#include "internal/Core.h"

namespace q3d {

struct StorageObject : OpaqueTQ3Object {
  using OpaqueTQ3Object::OpaqueTQ3Object;
  // The whole storage; false when it cannot be read or holds more than limit bytes (then nothing
  // is read and the system error is EFBIG).
  virtual bool ReadAll(std::vector<TQ3Uns8>& out, size_t limit) = 0;
  virtual bool WriteAll(const std::vector<TQ3Uns8>& data) = 0;
  virtual bool Size(size_t& size) = 0;
  virtual bool Get(size_t offset, size_t size, TQ3Uns8* dst, size_t& got) = 0;
  virtual bool Set(size_t offset, size_t size, const TQ3Uns8* src) = 0;
  bool inUse = false;  // a file has it open
};

void RegisterFileClasses();

// Notes the system's error of a storage call that failed (Q3Error_PlatformGet answers it); answers false.
bool NoteSystemError(int err);

}  // namespace q3d
