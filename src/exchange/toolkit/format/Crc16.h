// CRC-16 with the reflected polynomial 0x8005 (the catalogue's CRC-16/ARC), table-driven.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

// The 256 entries; entry 1 is 0xC0C1.
const u16* Crc16Table();
// The CRC of count bytes from the start value; count 0 gives start.
u16 Crc16(u16 start, const void* data, u32 count);
// Stores Crc16(0, the first size - 2 bytes) XOR seed in the block's last two bytes, low byte
// first.
void StoreBlockCrc(u8* block, u32 size, u16 seed);

}  // namespace toolkit
