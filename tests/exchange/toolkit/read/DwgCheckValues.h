// The check values of DWG file bytes stamped again after a test or a fuzz entry changed them, as
// the writers stamp them, so that the change reaches the readers instead of the structure checks.
// Every offset and size is taken from the bytes and bounded by them: any bytes may be given.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Crc16.h"
#include "DwgFormat.h"
#include "DwgR12FileLayout.h"

namespace toolkittest {

namespace dwgcheck {

inline std::uint32_t U32(const std::vector<toolkit::u8>& b, std::size_t at) {
  if (at + 4 > b.size()) return 0;
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}
inline std::uint16_t U16(const std::vector<toolkit::u8>& b, std::size_t at) {
  return at + 2 > b.size() ? 0 : std::uint16_t(b[at] | b[at + 1] << 8);
}
inline void Put16(std::vector<toolkit::u8>& b, std::size_t at, std::uint16_t value) {
  if (at + 2 > b.size()) return;
  b[at] = toolkit::u8(value);
  b[at + 1] = toolkit::u8(value >> 8);
}
// An R12-family block of `size` bytes whose last two hold its CRC from the seed.
inline void StampBlock(std::vector<toolkit::u8>& b, std::size_t at, std::size_t size, toolkit::u16 seed) {
  if (size < 2 || at > b.size() || size > b.size() - at) return;
  b[at + size - 2] = b[at + size - 1] = 0;
  toolkit::StoreBlockCrc(&b[at], toolkit::u32(size), seed);
}
// The entity records from start to end, each stamped as long as it is a record.
inline void StampEntityRun(std::vector<toolkit::u8>& b, std::uint64_t start, std::uint64_t end) {
  for (std::uint64_t at = start; at + 4 <= end && at + 4 <= b.size();) {
    const int type = b[at] & 0x7F;
    const std::uint32_t length = U16(b, at + 2);
    if (type < 1 || type > 24 || length < (type == 18 ? 10u : 6u) || at + length > b.size()) return;
    const std::uint32_t covered = type == 18 ? 8 : length - 2;
    Put16(b, at + covered, toolkit::Crc16(toolkit::kObjectCrcSeed, &b[at], covered));
    at += length;
  }
}

}  // namespace dwgcheck

// An AC1009 file (the version byte 0xCD): its entity records, table records, trailer and header
// block.
inline void StampR12CheckValues(std::vector<toolkit::u8>& b) {
  using namespace dwgcheck;
  if (b.size() < 0x6BF || b[0x11] != 0xCD || b[0x12] != 0) return;
  const std::uint32_t entitiesStart = U32(b, 20), entitiesEnd = U32(b, 24), blocksStart = U32(b, 28);
  const std::uint64_t blocksEnd = std::uint64_t(blocksStart) + U32(b, 32) % 0x40000000u;
  std::uint64_t extrasStart = U32(b, 36);
  if (extrasStart == 0) extrasStart = blocksEnd + 32;
  const std::uint64_t extrasEnd = extrasStart + U32(b, 40) % 0x40000000u;
  StampEntityRun(b, entitiesStart, entitiesEnd);
  StampEntityRun(b, blocksStart, blocksEnd);
  StampEntityRun(b, extrasStart, extrasEnd);
  for (int t = 0; t < 10; ++t) {
    const std::size_t descriptor = toolkit::kR12DescriptorOffsets[t];
    const std::uint16_t size = U16(b, descriptor);
    const std::uint32_t count = U32(b, descriptor + 2), start = U32(b, descriptor + 6);
    for (std::uint64_t i = 0; size >= 2 && i < count && start + (i + 1) * size <= b.size(); ++i)
      StampBlock(b, std::size_t(start + i * size), size, toolkit::kR12TableSeeds[t]);
  }
  if (b.size() >= 154) StampBlock(b, b.size() - 154, 138, 0xA904);
  if (entitiesStart >= 16 + 2) StampBlock(b, 0, entitiesStart - 16, 0x6718);
}

// Where the objects of an R13/R14 file begin: the offset of the object map's first entry.
inline std::size_t R13FirstObject(const std::vector<toolkit::u8>& b) {
  std::size_t at = std::size_t(dwgcheck::U32(b, 0x2C)) + 2;
  std::size_t first = 0;
  // The first entry: a modular handle, then the modular offset.
  for (int shift = 0, handle = 1; at < b.size() && shift < 35; ++at) {
    const toolkit::u8 byte = b[at];
    if (handle) {
      if (!(byte & 0x80)) handle = 0;
      continue;
    }
    first |= std::size_t(byte & (byte & 0x80 ? 0x7F : 0x3F)) << shift;
    shift += 7;
    if (!(byte & 0x80)) break;
  }
  return first;
}

// An R13/R14 file: the file header's check value (for 4 or 5 locators), the header variables',
// the classes' and every object's up to the object map.
inline void StampR13CheckValues(std::vector<toolkit::u8>& b) {
  using namespace dwgcheck;
  if (b.size() < 0x46 + 2) return;
  const std::uint32_t locators = b[0x15];
  if (locators == 4 || locators == 5) {
    const std::size_t covered = 25 + 9 * std::size_t(locators);
    Put16(b, covered, std::uint16_t(toolkit::Crc16(0, b.data(), toolkit::u32(covered)) ^ (locators == 4 ? 0x8101 : 0x3CC4)));
  }
  const std::uint64_t header = std::uint64_t(U32(b, 0x1A)) + 16;
  const std::uint64_t headerSize = U32(b, std::size_t(header));
  if (header + 4 + headerSize + 2 <= b.size())
    Put16(b, std::size_t(header + 4 + headerSize), toolkit::Crc16(toolkit::kObjectCrcSeed, &b[header], toolkit::u32(4 + headerSize)));
  const std::uint64_t classes = U32(b, 0x23), classesSize = U32(b, 0x27);
  if (classesSize >= 34 && classes + classesSize <= b.size())
    Put16(b, std::size_t(classes + 16 + classesSize - 34),
          toolkit::Crc16(toolkit::kObjectCrcSeed, &b[classes + 16], toolkit::u32(classesSize - 34)));
  const std::uint64_t map = std::min<std::uint64_t>(U32(b, 0x2C), b.size());
  for (std::uint64_t object = R13FirstObject(b); object + 2 <= map;) {
    std::uint64_t size = std::uint64_t(b[object] | (b[object + 1] & 0x7F) << 8);
    std::uint64_t words = 2;
    if (b[object + 1] & 0x80) {
      if (object + 4 > map) break;
      size |= std::uint64_t(b[object + 2] | (b[object + 3] & 0x7F) << 8) << 15;
      words = 4;
    }
    if (object + words + size + 2 > map) break;
    Put16(b, std::size_t(object + words + size), toolkit::Crc16(toolkit::kObjectCrcSeed, &b[object], toolkit::u32(words + size)));
    object += words + size + 2;
  }
}

}  // namespace toolkittest
