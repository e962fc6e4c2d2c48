/*
 * Decodes bit-coded numbers, points and text from a TempStream, high bit first, through one byte
 * held between calls. The other reads go through Bits, so a null stream or a read past the end
 * clears ok_, and later numbers come out as 0.
 */
#include "ProxyDataReader.h"

#include <bit>
#include <cstdint>

#include "DwgFormat.h"
#include "TempStream.h"

namespace toolkit {

ProxyDataReader::ProxyDataReader(TempStream* stream) : reader_(stream ? TempStreamOpenRead(stream) : nullptr) {
  ok_ = reader_ != nullptr;
}

ProxyDataReader::~ProxyDataReader() { TempStreamCloseRead(reader_); }

u32 ProxyDataReader::Bits(int count) {
  u32 value = 0;
  for (int i = 0; i < count; ++i) {
    if (left_ == 0) {
      if (!ok_ || !TempStreamReadByte(reader_, &byte_)) {
        ok_ = false;
        return 0;
      }
      left_ = 8;
    }
    --left_;
    // For a byte 0xA0, Bits(2) gives 2 and a following Bits(3) gives 4.
    value = (value << 1) | ((byte_ >> left_) & 1u);
  }
  return value;
}

i16 ProxyDataReader::BitShort() {
  switch (Bits(2)) {
    case kBitCodeFull: {
      // The low byte is read in its own statement because the operands of | have no fixed order of
      // evaluation.
      const u32 low = Bits(8);
      return ok_ ? i16(low | Bits(8) << 8) : i16(0);
    }
    case kBitCodeByte:
      return i16(Bits(8));
    case kBitCodeZero:
      return 0;
    default:
      // The remaining code stands for 256 and has no further bits.
      return ok_ ? i16(256) : i16(0);
  }
}

i32 ProxyDataReader::BitLong() {
  switch (Bits(2)) {
    case kBitCodeFull: {
      u32 value = 0;
      for (int i = 0; i < 4; ++i) value |= Bits(8) << (8 * i);
      return ok_ ? i32(value) : 0;
    }
    case kBitCodeByte:
      return i32(Bits(8));
    default:
      return 0;
  }
}

double ProxyDataReader::RawDouble() {
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value |= std::uint64_t(Bits(8)) << (8 * i);
  return ok_ ? std::bit_cast<double>(value) : 0.0;
}

double ProxyDataReader::BitDouble() {
  switch (Bits(2)) {
    case kBitCodeFull:
      return RawDouble();
    case kBitCodeByte:
      return ok_ ? 1.0 : 0.0;
    default:
      return 0.0;
  }
}

void ProxyDataReader::BitPoint(double point[3]) {
  for (int i = 0; i < 3; ++i) point[i] = BitDouble();
}

u16 ProxyDataReader::BitText(char* text, u16 capacity) {
  const u16 length = u16(BitShort());
  u16 kept = 0;
  for (u16 i = 0; i < length && ok_; ++i) {
    const char c = char(Bits(8));
    // Characters that do not fit are still read, which leaves the reader behind the text. With
    // capacity 5, a text of 8 keeps 4 and returns 8.
    if (kept + 1 < capacity) text[kept++] = c;
  }
  if (capacity > 0) text[kept] = 0;
  return ok_ ? length : u16(0);
}

}  // namespace toolkit
