// The parts of an R12-family DWG file around its header block that the writer lays out and the
// reader checks: the tables in file order, their records' CRC seeds, the trailer and where the
// file header holds the tables' descriptors.
#pragma once

#include "ToolkitTypes.h"

namespace toolkit {

// The tables in file order, as the context's record sizes and the header state keep them.
enum R12Table : int {
  kR12Block, kR12Layer, kR12Style, kR12Linetype, kR12View, kR12Ucs, kR12Vport, kR12AppId, kR12DimStyle, kR12Vx,
};

// The CRC seeds of the tables' records, and where the file header holds their descriptors, by
// R12Table.
extern const u16 kR12TableSeeds[10];
inline constexpr u16 kR12TrailerSize = 138;
inline constexpr u16 kR12TrailerSeed = 0xA904;
inline constexpr u32 kR12DescriptorOffsets[10] = {44, 54, 64, 74, 84, 1007, 1280, 1298, 1314, 1695};

}  // namespace toolkit
