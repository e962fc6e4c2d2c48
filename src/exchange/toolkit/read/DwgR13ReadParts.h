// What the R13/R14 entity readers share: bit-coded values read as values, the check of a count
// against the bits left in its object, and a stream written while a scope lasts.
#pragma once

#include <cstdint>

#include "BitReader.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit::internal {

inline double ReadReal() {
  double value = 0;
  ReadBitDouble(&value);
  return value;
}

// True when `count` values of at least `bits` bits each can still be in the object; else the
// read fails with the reason, before anything is allocated for them.
inline bool CountFits(std::uint64_t count, std::uint64_t bits, const char* what) {
  if (!BitReaderFailed() && count * bits <= BitsRemaining()) return true;
  Fail(kErrR13Sections, what);
  return false;
}

// A new stream open for writing into *owner (who keeps it), closed when the scope ends; when it
// cannot be made or opened, *owner is null.
class StreamOut {
 public:
  explicit StreamOut(TempStream** owner) {
    *owner = TempStreamNew();
    writer_ = *owner ? TempStreamOpenWrite(*owner) : nullptr;
    if (!writer_) {
      TempStreamFree(*owner);
      *owner = nullptr;
    }
  }
  ~StreamOut() { TempStreamCloseWrite(writer_); }
  StreamOut(const StreamOut&) = delete;
  StreamOut& operator=(const StreamOut&) = delete;
  TempStream* get() const { return writer_; }
  bool ok() const { return writer_ != nullptr; }

 private:
  TempStream* writer_ = nullptr;
};

// A stream that cannot be made.
inline i16 NoStream() { return FailOutOfMemory(kErrNoMemoryChunk); }

}  // namespace toolkit::internal
