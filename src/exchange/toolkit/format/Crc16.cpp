/*
 * Builds the remainder table at compile time and folds data through it a byte at a time; the block
 * form runs that loop over all but the last two bytes.
 */
#include "Crc16.h"

#include <array>

namespace toolkit {
namespace {

constexpr std::array<u16, 256> MakeTable() {
  std::array<u16, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1;
    table[i] = u16(crc);
  }
  return table;
}
constexpr std::array<u16, 256> kTable = MakeTable();
static_assert(kTable[1] == 0xC0C1);

}  // namespace

const u16* Crc16Table() { return kTable.data(); }

u16 Crc16(u16 start, const void* data, u32 count) {
  const auto* p = static_cast<const u8*>(data);
  u16 crc = start;
  for (u32 i = 0; i < count; ++i) crc = u16(kTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8));
  return crc;
}

void StoreBlockCrc(u8* block, u32 size, u16 seed) {
  // Without this, size - 2 would wrap around for 0 or 1; such a block stays unchanged.
  if (size < 2) return;
  const u16 crc = u16(Crc16(0, block, size - 2) ^ seed);
  block[size - 2] = u8(crc);
  block[size - 1] = u8(crc >> 8);
}

}  // namespace toolkit
