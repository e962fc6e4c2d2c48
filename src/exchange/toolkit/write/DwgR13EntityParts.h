// What the R13/R14 object writers share: a collector of write results, the closing of an object
// into the file and the map, a reader of an entity's value streams and the end of an entity's
// data.
#pragma once

#include "BitWriter.h"
#include "Drawing.h"
#include "DwgR13ObjectMap.h"
#include "DwgR13Entity.h"
#include "EntityRecords.h"
#include "ObjectFrames.h"
#include "TempStream.h"

namespace toolkit::internal {

// Collects write results; false once any failed.
class R13Calls {
 public:
  R13Calls& operator<<(i16 result) {
    if (result != 1) ok_ = false;
    return *this;
  }
  R13Calls& operator<<(bool result) { return *this << i16(result ? 1 : 0); }
  bool ok() const { return ok_; }
  void Fail() { ok_ = false; }

 private:
  bool ok_ = true;
};

// Writes the object's frame and enters it in the map at the offset where it starts; 1, or 0
// (also when an earlier write failed: nothing is written then).
inline i16 FinishR13Object(Drawing* context, const Handle& handle, bool ok) {
  if (!ok) return 0;
  const u32 start = context->writer.startPosition;
  return FlushObject(context) && AddHandleOffset(context, handle, start) ? 1 : 0;
}

// The values of an entity stream in its stored sizes; every read false at the end or without a
// stream, and the stream closed on every way out.
class R13Values {
 public:
  explicit R13Values(TempStream* stream) : reader_(stream ? TempStreamOpenRead(stream) : nullptr) {}
  ~R13Values() { TempStreamCloseRead(reader_); }
  R13Values(const R13Values&) = delete;
  R13Values& operator=(const R13Values&) = delete;
  TempStream* get() const { return reader_; }
  bool Double(double* value) { return reader_ && TempStreamGetDouble(reader_, value); }
  bool Pair(double* pair) { return Double(&pair[0]) && Double(&pair[1]); }
  bool Point(double* point) { return reader_ && TempStreamGetPoint(reader_, point); }
  bool Word(i16* value) { return reader_ && TempStreamGetShort(reader_, value); }
  bool LongWord(i32* value) { return reader_ && TempStreamGetLong(reader_, value); }
  bool Byte(u8* value) { return reader_ && TempStreamReadByte(reader_, value); }
  bool Handle(toolkit::Handle* handle) { return reader_ && TempStreamReadHandle(reader_, handle); }
  bool Bytes(void* out, u16 n) { return reader_ && TempStreamRead(reader_, out, n); }

 private:
  TempStream* reader_;
};

// Marks the end of the data and writes the common handles.
inline void EndR13Data(R13Calls& w, Drawing* context, const EntityHeader& h, i32 mode) {
  MarkHandleStream(context);
  w << DwgR13WriteEntityCommon(context, h, mode);
}

// A u8 field written as a short, its sign extended.
inline u16 SignExtended(u8 value) { return u16(i16(i8(value))); }

}  // namespace toolkit::internal
