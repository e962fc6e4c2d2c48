// Reading back the proxy data ProxyEncoding.h writes, for the writers that turn it into groups
// again: bit-coded shorts, longs, doubles and points, and texts, most significant bit first,
// from a TempStream read byte by byte. A read past the end of the data fails, stays failed and
// gives zeros; a text is cut to the caller's buffer, the rest of it passed over.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

struct TempStream;

class ProxyDataReader {
 public:
  // Opens the stream for reading (a null stream reads as empty).
  explicit ProxyDataReader(TempStream* stream);
  ~ProxyDataReader();
  ProxyDataReader(const ProxyDataReader&) = delete;
  ProxyDataReader& operator=(const ProxyDataReader&) = delete;

  i16 BitShort();
  i32 BitLong();
  double BitDouble();
  void BitPoint(double point[3]);
  // The text into text (capacity bytes with its terminator); its length as stored.
  u16 BitText(char* text, u16 capacity);
  // Whether every read so far found its bits.
  bool ok() const { return ok_; }

 private:
  u32 Bits(int count);
  double RawDouble();

  TempStream* reader_ = nullptr;
  u8 byte_ = 0;
  int left_ = 0;  // bits of byte_ not yet read
  bool ok_ = true;
};

}  // namespace toolkit
