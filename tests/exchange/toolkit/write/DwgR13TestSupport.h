// What the tests of the R13/R14 writers share: a write context with the writer's state, and the
// bits of written bytes read back through the toolkit's own bit reader.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BitReader.h"
#include "BitStreams.h"
#include "Drawing.h"
#include "DwgR13WriteState.h"
#include "DxfTextSupport.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "NewDrawing.h"
#include "ToolkitContext.h"
#include "WriterTestSupport.h"

namespace toolkittest {

// A write session whose context carries an R13/R14 writer state.
class R13Session : public WriteSession {
 public:
  explicit R13Session(toolkit::i16 code = 6) : WriteSession(code) {
    EXPECT_EQ(toolkit::InitDwgR13WriteState(&state_), 1);
    if (context()) context()->r13 = &state_;
  }
  ~R13Session() {
    toolkit::FreeDwgR13WriteState(&state_);
    if (context()) context()->r13 = nullptr;
  }
  toolkit::DwgR13WriteState& state() { return state_; }
  std::vector<toolkit::u8> Bytes() {
    const std::string bytes = Closed();
    return std::vector<toolkit::u8>(bytes.begin(), bytes.end());
  }

 private:
  toolkit::DwgR13WriteState state_{};
};

// Makes the toolkit's bit reader read `count` bytes from `from` (copied into the input buffer).
class BitsBack {
 public:
  BitsBack(const toolkit::u8* from, std::size_t count) {
    std::memcpy(toolkit::gToolkitContext->inputBuffer, from, count);
    toolkit::StartBitWindow(&state_, toolkit::u32(count));
  }

 private:
  toolkit::BitReaderState state_{};
};

// A handle reference read back: its code, the Handle into *handle.
inline int ReadCodedHandle(toolkit::Handle* handle) {
  const toolkit::u8 byte = toolkit::ReadBitRawChar();
  *handle = toolkit::Handle{};
  const int n = byte & 15;
  for (int i = 0; i < n && i < 8; ++i) handle->bytes[8 - n + i] = toolkit::ReadBitRawChar();
  return byte >> 4;
}

// One object of an R13/R14 file read back from its size word: the bit reader stands after its
// head (type, handle, extended data, for an entity the graphics bit, the bit size).
class ObjectBack {
 public:
  ObjectBack(const std::vector<toolkit::u8>& bytes, std::size_t at, bool entity = false)
      : size_(toolkit::u16(bytes[at] | bytes[at + 1] << 8)), back_(&bytes[at + 2], size_) {
    type = toolkit::ReadBitShort();
    handleCode = ReadCodedHandle(&handle);
    for (toolkit::u16 n = toolkit::ReadBitShort(); n != 0; n = toolkit::ReadBitShort()) {
      toolkit::Handle application;
      ReadCodedHandle(&application);
      for (toolkit::u16 i = 0; i < n; ++i) toolkit::ReadBitRawChar();
    }
    if (entity) graphics = toolkit::ReadBit();
    bitSize = toolkit::ReadBitRawLong();
    end = at + 2 + size_ + 2;
  }
  // The bits read so far, from the object's type on.
  std::uint64_t Used() const { return std::uint64_t(size_) * 8 - toolkit::BitsRemaining(); }
  // Moves the reader to the handle references.
  void ToHandles() {
    const std::uint64_t used = Used();
    if (bitSize > used) toolkit::SkipBits(toolkit::u32(bitSize - used));
  }
  toolkit::u16 type = 0;
  toolkit::Handle handle{};
  int handleCode = 0;
  int graphics = 0;
  toolkit::u32 bitSize = 0;
  std::size_t end = 0;  // where the next object starts

 private:
  toolkit::u16 size_;
  BitsBack back_;
};

// Paper-space VIEWPORTs of the handles and statuses (also their identifiers), listed as the
// readers list them, with the extended data the loader asks of them; `on` is their on flag. The
// i-th (from 0) is centred at (10 i, 5, 0) and 8 + i wide, 6 high.
inline void AddPaperViewports(toolkit::Drawing* drawing,
                              std::initializer_list<std::pair<std::uint64_t, toolkit::i16>> viewports,
                              toolkit::i16 on = 0) {
  using namespace toolkit;
  int i = 0;
  for (const auto& [handle, status] : viewports) {
    EntityHeader header = EntityHeaderTemplate();
    EntityData data{};
    SetEntityDefaults(drawing, &header, &data);
    header.type = kEntityViewport;
    header.handle = HandleFromValue(handle);
    header.flags = kEntityPaperSpace;
    header.xdata = ViewportXData(drawing);
    data.viewport.status = status;
    data.viewport.identifier = status;
    data.viewport.on = on;
    data.viewport.centre[0] = 10.0 * i;
    data.viewport.centre[1] = 5;
    data.viewport.width = 8 + i++;
    data.viewport.height = 6;
    ASSERT_EQ(AddEntity(drawing, drawing->paperSpace, header, data), 1);
  }
}

inline toolkit::u32 LittleU32(const std::vector<toolkit::u8>& b, std::size_t at) {
  return toolkit::u32(b[at]) | toolkit::u32(b[at + 1]) << 8 | toolkit::u32(b[at + 2]) << 16 |
         toolkit::u32(b[at + 3]) << 24;
}
inline toolkit::u16 LittleU16(const std::vector<toolkit::u8>& b, std::size_t at) {
  return toolkit::u16(b[at] | b[at + 1] << 8);
}

}  // namespace toolkittest
